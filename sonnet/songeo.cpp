#include "songeo.h"

#include "sonnetstream.h"

#include <QHash>

namespace {

// Newer Sonnet versions put blocks into GEO that close with END lines of their
// own (technology layers, dimension labels, parameters, port groups), some of
// them nested. Such a block is dropped whole: it runs up to the next line that
// begins with a record keyword of the GEO block or is its END GEO line.
bool opensSubBlock(std::string_view word)
{
    return word == "TECHLAY" || word == "DIM" || word == "GEOVAR" || word == "CUPGRP";
}

bool startsGeoRecord(std::string_view line)
{
    cSonReader words(line);
    const std::string_view first = words.readWordView();
    if (first == "END")
        return words.readWordView() == "GEO";
    for (const char* keyword : {"MET", "TMET", "BMET", "DRP1", "BOX", "EVIA", "EVIAS", "POR1", "NUM"}) {
        if (first == keyword)
            return true;
    }
    return opensSubBlock(first);
}

void skipSubBlock(cSonReader& in)
{
    in.skipLine();
    while (!in.atEnd() && !startsGeoRecord(in.peekLineView()))
        in.skipLine();
}

} // namespace

void cSonGeo::readBoxParams(cSonReader& in)
{
    const int levels = in.readInt();
    in >> box;
    for (qint64 i = 0; i <= levels && !in.atEnd(); ++i) {
        cSonLayer layer;
        in >> layer;
        layers.append(layer);
    }
}

void cSonGeo::readBoxParams(QTextStream& in)
{
    cSonStreamReader adapter(in);
    readBoxParams(adapter.reader());
}

void cSonGeo::readPolygons(cSonReader& in)
{
    const int count = in.readInt();
    in.skipLine();
    // A record takes at least a header line and an END line, some 30 bytes.
    polygons.reserve(polygons.size() + qMin<qsizetype>(qMax(count, 0), qsizetype(in.size() - in.position()) / 30));
    for (int i = 0; i < count && !in.atEnd(); ++i) {
        cSonPolygon polygon;
        in >> polygon;
        polygons.append(std::move(polygon));
        in.checkpoint();
    }
    if (polygons.capacity() > 2 * polygons.size() + 16)
        polygons.squeeze();
}

void cSonGeo::readPolygons(QTextStream& in)
{
    cSonStreamReader adapter(in);
    readPolygons(adapter.reader());
}

void cSonGeo::setFixRefPlane(QString side, double length)
{
    for (int i = 0; i < refPlanes.size(); ++i) {
        if (refPlanes.at(i).side == side) {
            refPlanes.removeAt(i);
            break;
        }
    }
    refPlanes.append(cSonRefPlane(side, length));
}

cSonReader& operator>>(cSonReader& in, cSonGeo& geo)
{
    in.skipLine();
    for (;;) {
        const std::string_view word = in.readWordView();
        const bool last = word == "END";
        if (word == "MET") {
            cSonMetal metal(QStringLiteral("MET"));
            in >> metal;
            geo.metals.append(metal);
        } else if (word == "TMET") {
            geo.topMetal = cSonMetal(QStringLiteral("TMET"));
            in >> geo.topMetal;
        } else if (word == "BMET") {
            geo.bottomMetal = cSonMetal(QStringLiteral("BMET"));
            in >> geo.bottomMetal;
        } else if (word == "DRP1") {
            cSonRefPlane plane;
            in >> plane;
            // Only the end of the input leaves a plane without side or type;
            // such a plane could not be written so that it reads back.
            if (!plane.side.isEmpty() && !plane.type.isEmpty())
                geo.refPlanes.append(plane);
        } else if (word == "BOX") {
            geo.readBoxParams(in);
        } else if (word == "EVIA" || word == "EVIAS") {
            cSonVia via;
            via.keyword = in.text(word);
            in >> via;
            geo.vias.append(via);
        } else if (word == "POR1") {
            cSonPort port;
            in >> port;
            geo.ports.append(port);
        } else if (word == "NUM") {
            geo.readPolygons(in);
        } else if (opensSubBlock(word)) {
            skipSubBlock(in);
        }
        if (last || in.atEnd())
            break;
        in.checkpoint();
    }
    in.skipLine();
    return in;
}

QTextStream& operator>>(QTextStream& in, cSonGeo& geo)
{
    return sonnetStreamRead(in, geo);
}

cSonWriter& operator<<(cSonWriter& out, const cSonGeo& geo)
{
    out << "GEO\n";
    // A template without TMET or BMET line has covers without a keyword;
    // those are left out rather than written as a line the simulator cannot read.
    if (!geo.topMetal.keyword.isEmpty())
        out << geo.topMetal;
    if (!geo.bottomMetal.keyword.isEmpty())
        out << geo.bottomMetal;
    for (const cSonMetal& metal : geo.metals)
        out << metal;
    out << "BOX " << qint64(geo.layers.size() - 1) << geo.box << '\n';
    for (const cSonLayer& layer : geo.layers)
        out << layer << '\n';
    for (const cSonRefPlane& plane : geo.refPlanes)
        out << plane << '\n';
    // Each port at the midpoint of its edge, for readers that place ports
    // by these fields; a port whose polygon or edge is not in the block
    // keeps its own.
    QHash<int, const cSonPolygon*> byId;
    if (!geo.ports.isEmpty()) {
        for (const cSonPolygon& polygon : geo.polygons)
            if (!byId.contains(polygon.polygonId)) // the first polygon of an id
                byId.insert(polygon.polygonId, &polygon);
    }
    for (const cSonPort& port : geo.ports) {
        const cSonPolygon* polygon = byId.value(port.link.polygonId);
        cSonPort placed = port;
        if (polygon)
            sonnetEdgeMidpoint(*polygon, port.link.vertex, &placed.x, &placed.y);
        out << placed << '\n';
    }
    for (const cSonVia& via : geo.vias)
        out << via;
    out << "NUM " << qint64(geo.polygons.size()) << '\n';
    for (const cSonPolygon& polygon : geo.polygons)
        out << polygon << '\n';
    return out << "END GEO\n";
}

QTextStream& operator<<(QTextStream& out, cSonGeo geo)
{
    return sonnetStreamWrite(out, geo);
}
