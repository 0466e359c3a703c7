#ifndef SONGEO_H
#define SONGEO_H

// The GEO block of a Sonnet project: the technology (covers, metal types,
// box and dielectric layers) and the circuit (polygons, via records, ports,
// reference planes). Lengths are in the project's length unit.

#include "songeometry.h"
#include "sontechnology.h"

#include <QList>
#include <QTextStream>

class cSonGeo
{
public:
    cSonGeo() = default;

    // The rest of a BOX line and the layer lines after it.
    void readBoxParams(cSonReader& in);
    void readBoxParams(QTextStream& in);
    // The rest of a NUM line and the polygon records after it.
    void readPolygons(cSonReader& in);
    void readPolygons(QTextStream& in);
    // Puts a "FIX" plane at one wall, replacing the first plane of that side;
    // the new plane goes to the end of the list.
    void setFixRefPlane(QString side, double length);

    cSonMetal topMetal;
    cSonMetal bottomMetal;
    cSonBox box;
    QList<cSonLayer> layers;
    QList<cSonMetal> metals; // a polygon's metalType indexes this list
    QList<cSonPolygon> polygons;
    QList<cSonVia> vias;
    QList<cSonPort> ports;
    QList<cSonRefPlane> refPlanes;
};

// Reads after the word GEO, up to and including the END GEO line.
cSonReader& operator>>(cSonReader& in, cSonGeo& geo);
QTextStream& operator>>(QTextStream& in, cSonGeo& geo);
cSonWriter& operator<<(cSonWriter& out, const cSonGeo& geo);
// Writes the block from its GEO line to its END GEO line, in a fixed order.
QTextStream& operator<<(QTextStream& out, cSonGeo geo);

#endif
