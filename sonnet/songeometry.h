#ifndef SONGEOMETRY_H
#define SONGEOMETRY_H

// Geometry records of a Sonnet GEO block: points, polygon edge links,
// polygons, via records and ports. Coordinates are in the project's length
// unit (the LNG unit of the DIM block); x runs from the left box wall, y from
// the top wall. The records carry values, they never check or convert them.

#include "sonnetstream.h"

#include <QList>
#include <QString>
#include <QTextStream>

class cSonVertex
{
public:
    cSonVertex() = default;
    cSonVertex(double x, double y);

    double x = 0;
    double y = 0;
};

// One edge of one polygon, as a port or a reference plane names it.
class cSonPolyLink
{
public:
    cSonPolyLink() = default;
    cSonPolyLink(int polygonId, int vertex);

    int polygonId = 0;
    int vertex = 0; // edge number in the simulator's numbering
    int count = 1;
};

class cSonPolygon
{
public:
    cSonPolygon() = default;
    // Square of side 2h centred on (cx, cy): a plain metal polygon.
    cSonPolygon(double cx, double cy, double h);
    // The same square as a via polygon from level to toLevel.
    cSonPolygon(double cx, double cy, double h, unsigned int level, unsigned int toLevel);
    // An empty polygon with the given id, level, metal index and fill letter.
    cSonPolygon(int polygonId, int level, int metalType, QString fillType);

    void setVia(unsigned int level, unsigned int toLevel);

    QString type;             // "", "VIA POLYGON", or a type line read from a file
    unsigned int level = 0;
    unsigned int toLevel = 0; // the level a via polygon reaches
    QString toLevelWords;     // the words after it on the TOLEVEL line (meshing, covers), each after a blank
    int metalType = -1;       // index into the GEO block's metals, -1 for none
    QString fillType = QStringLiteral("N");
    int polygonId = 0;
    int xMin = 1;
    int yMin = 1;
    int xMax = 100;
    int yMax = 100;
    int conMax = 0;
    int reserved1 = 0;
    int reserved2 = 0;
    QString edgeMesh = QStringLiteral("Y");
    QList<cSonVertex> vertices;

private:
    void addSquare(double cx, double cy, double h);
};

// A via record of the GEO block (keyword EVIA or EVIAS); carried, never
// interpreted, written back with its keyword.
class cSonVia
{
public:
    cSonVia() = default;
    cSonVia(unsigned int number, int first, int second);

    QString keyword = QStringLiteral("EVIA");
    unsigned int number = 0;
    int first = 0;
    int second = 0;
};

class cSonPort
{
public:
    cSonPort() = default;
    cSonPort(int portNumber, int polygonId, int vertex);

    QString type = QStringLiteral("STD");
    cSonPolyLink link;
    int portNumber = 0;
    double resistance = 50;
    double reactance = 0;
    double inductance = 0;
    double capacitance = 0;
    double x = 0; // written as the midpoint of the port's edge when the block holds its polygon
    double y = 0;
    QString refType;      // only for "AGND" ports
    double refLength = 0; // only for "AGND" ports
};

Q_DECLARE_TYPEINFO(cSonVertex, Q_PRIMITIVE_TYPE);
Q_DECLARE_TYPEINFO(cSonPolyLink, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(cSonPolygon, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(cSonVia, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(cSonPort, Q_RELOCATABLE_TYPE);

// The midpoint of edge `edge` of the polygon (from vertex edge to the next,
// the last edge back to the first vertex); false when it has no such edge.
bool sonnetEdgeMidpoint(const cSonPolygon& polygon, int edge, double* x, double* y);

// The text forms, on the byte reader and writer of sonnetstream.h ...
cSonWriter& operator<<(cSonWriter& out, const cSonVertex& vertex);
cSonReader& operator>>(cSonReader& in, cSonVertex& vertex);
cSonWriter& operator<<(cSonWriter& out, const cSonPolyLink& link);
cSonReader& operator>>(cSonReader& in, cSonPolyLink& link);
cSonWriter& operator<<(cSonWriter& out, const cSonPolygon& polygon);
cSonReader& operator>>(cSonReader& in, cSonPolygon& polygon);
cSonWriter& operator<<(cSonWriter& out, const cSonVia& via);
cSonReader& operator>>(cSonReader& in, cSonVia& via);
cSonWriter& operator<<(cSonWriter& out, const cSonPort& port);
cSonReader& operator>>(cSonReader& in, cSonPort& port);

// ... and on text streams.
QTextStream& operator<<(QTextStream& out, cSonVertex vertex);
QTextStream& operator>>(QTextStream& in, cSonVertex& vertex);
QTextStream& operator<<(QTextStream& out, cSonPolyLink link);
QTextStream& operator>>(QTextStream& in, cSonPolyLink& link);
QTextStream& operator<<(QTextStream& out, cSonPolygon polygon);
QTextStream& operator>>(QTextStream& in, cSonPolygon& polygon);
QTextStream& operator<<(QTextStream& out, cSonVia via);
QTextStream& operator>>(QTextStream& in, cSonVia& via);
QTextStream& operator<<(QTextStream& out, cSonPort port);
QTextStream& operator>>(QTextStream& in, cSonPort& port);

#endif
