#ifndef SONTECHNOLOGY_H
#define SONTECHNOLOGY_H

// Technology records of a Sonnet GEO block: metal types and the cover
// metals, the box with its dielectric layers, and reference planes at the box
// walls. Lengths are in the project's length unit.

#include "songeometry.h"

#include <QString>
#include <QTextStream>
#include <optional>

// A metal line: MET (a metal type), TMET or BMET (the box covers). The
// parameters after the model are kept as text, each word with a leading blank.
class cSonMetal
{
public:
    cSonMetal() = default;
    explicit cSonMetal(QString keyword);

    QString keyword;
    QString name;
    unsigned int number = 0;
    QString model;
    QString parameters;
};

// The simulation box; the spiral is centred at (xWidth / 2, yWidth / 2).
class cSonBox
{
public:
    // Cell size in y: yWidth over the cell count, which the record stores
    // doubled (halved by integer division first). Infinite for fewer than two.
    double cellSizeY() const { return yWidth / (yCells2 / 2); }

    double xWidth = 0;
    double yWidth = 0;
    int xCells2 = 0;
    int yCells2 = 0;
    int nSubs = 0;
    double eEff = 0;
};

// One dielectric layer of the box, top to bottom.
class cSonLayer
{
public:
    double thickness = 0;
    double erel = 0;
    double mrel = 0;
    double dielLossTan = 0;
    double magnLossTan = 0;
    double dielCond = 0;
    int nzPart = 0;
    QString name = QStringLiteral("abcd");
};

// A reference plane on one wall ("LEFT", "RIGHT", "TOP", "BOTTOM"): "FIX" at a
// distance from the wall, any other type tied to a polygon edge.
class cSonRefPlane
{
public:
    cSonRefPlane() = default;
    cSonRefPlane(QString side, double length);

    QString side = QStringLiteral("LEFT");
    QString type = QStringLiteral("FIX");
    double length = 0;
    std::optional<cSonPolyLink> link;
};

Q_DECLARE_TYPEINFO(cSonMetal, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(cSonLayer, Q_RELOCATABLE_TYPE);

cSonWriter& operator<<(cSonWriter& out, const cSonMetal& metal);
cSonReader& operator>>(cSonReader& in, cSonMetal& metal);
cSonWriter& operator<<(cSonWriter& out, const cSonBox& box);
cSonReader& operator>>(cSonReader& in, cSonBox& box);
cSonWriter& operator<<(cSonWriter& out, const cSonLayer& layer);
cSonReader& operator>>(cSonReader& in, cSonLayer& layer);
cSonWriter& operator<<(cSonWriter& out, const cSonRefPlane& plane);
cSonReader& operator>>(cSonReader& in, cSonRefPlane& plane);

QTextStream& operator<<(QTextStream& out, cSonMetal metal);
QTextStream& operator>>(QTextStream& in, cSonMetal& metal);
QTextStream& operator<<(QTextStream& out, cSonBox box);
QTextStream& operator>>(QTextStream& in, cSonBox& box);
QTextStream& operator<<(QTextStream& out, cSonLayer layer);
QTextStream& operator>>(QTextStream& in, cSonLayer& layer);
QTextStream& operator<<(QTextStream& out, cSonRefPlane plane);
QTextStream& operator>>(QTextStream& in, cSonRefPlane& plane);

#endif
