#ifndef GDSLIBRARY_H
#define GDSLIBRARY_H

// A GDSII library of one cell (structure) holding boundaries and text
// labels, and its writer. Coordinates are integers in database units.

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>

// A layer number and a data type (or text type), both 0 to 32767.
struct cGdsLayer
{
    int layer = 0;
    int datatype = 0;

    bool operator==(const cGdsLayer& other) const { return layer == other.layer && datatype == other.datatype; }
    bool operator!=(const cGdsLayer& other) const { return !(*this == other); }
};

// A closed polygon: the last point repeats the first.
struct cGdsBoundary
{
    cGdsLayer layer;
    QList<QPoint> points;
};

struct cGdsText
{
    cGdsLayer layer; // layer and text type
    QPoint position;
    QString text;
};

struct cGdsLibrary
{
    QString libraryName;
    QString cellName;
    double userUnitsPerDatabaseUnit = 1e-3; // user unit 1 um, database unit 1 nm
    double metresPerDatabaseUnit = 1e-9;
    QList<cGdsBoundary> boundaries;
    QList<cGdsText> texts;
};

// The whole stream: HEADER (version 600), BGNLIB, LIBNAME, UNITS, one
// structure with its BOUNDARY and TEXT elements, ENDLIB. The modification
// and access dates are fixed (1 January 2000), so the same library always
// gives the same bytes.
QByteArray gdsLibraryBytes(const cGdsLibrary& library);

#endif
