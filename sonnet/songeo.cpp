#include "songeo.h"

#include "sonnetstream.h"

namespace {

// Newer Sonnet versions put blocks into GEO that close with END lines of their
// own (technology layers, dimension labels, parameters, port groups), some of
// them nested. Such a block is dropped whole: it runs up to the next line that
// begins with a record keyword of the GEO block or is its END GEO line.
bool opensSubBlock(const QString& word)
{
    return word == QLatin1String("TECHLAY") || word == QLatin1String("DIM") || word == QLatin1String("GEOVAR")
        || word == QLatin1String("CUPGRP");
}

bool startsGeoRecord(const QString& line)
{
    const QStringList words = line.simplified().split(QLatin1Char(' '));
    const QString& first = words.first();
    if (first == QLatin1String("END"))
        return words.size() > 1 && words.at(1) == QLatin1String("GEO");
    static const QStringList keywords = {
        QStringLiteral("MET"),  QStringLiteral("TMET"), QStringLiteral("BMET"),  QStringLiteral("DRP1"),
        QStringLiteral("BOX"),  QStringLiteral("EVIA"), QStringLiteral("EVIAS"), QStringLiteral("POR1"),
        QStringLiteral("NUM"),
    };
    return keywords.contains(first) || opensSubBlock(first);
}

void skipSubBlock(QTextStream& in)
{
    sonnetSkipLine(in);
    while (!sonnetAtEnd(in) && !startsGeoRecord(sonnetPeekLine(in)))
        sonnetSkipLine(in);
}

} // namespace

void cSonGeo::readBoxParams(QTextStream& in)
{
    const int levels = sonnetReadInt(in);
    in >> box;
    for (qint64 i = 0; i <= levels && !sonnetAtEnd(in); ++i) {
        cSonLayer layer;
        in >> layer;
        layers.append(layer);
    }
}

void cSonGeo::readPolygons(QTextStream& in)
{
    const int count = sonnetReadInt(in);
    sonnetSkipLine(in);
    for (int i = 0; i < count && !sonnetAtEnd(in); ++i) {
        cSonPolygon polygon;
        in >> polygon;
        polygons.append(polygon);
    }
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

QTextStream& operator>>(QTextStream& in, cSonGeo& geo)
{
    sonnetSkipLine(in);
    for (;;) {
        const QString word = sonnetReadWord(in);
        if (word == QLatin1String("MET")) {
            cSonMetal metal(word);
            in >> metal;
            geo.metals.append(metal);
        } else if (word == QLatin1String("TMET")) {
            geo.topMetal = cSonMetal(word);
            in >> geo.topMetal;
        } else if (word == QLatin1String("BMET")) {
            geo.bottomMetal = cSonMetal(word);
            in >> geo.bottomMetal;
        } else if (word == QLatin1String("DRP1")) {
            cSonRefPlane plane;
            in >> plane;
            geo.refPlanes.append(plane);
        } else if (word == QLatin1String("BOX")) {
            geo.readBoxParams(in);
        } else if (word == QLatin1String("EVIA") || word == QLatin1String("EVIAS")) {
            cSonVia via;
            in >> via;
            geo.vias.append(via);
        } else if (word == QLatin1String("POR1")) {
            cSonPort port;
            in >> port;
            geo.ports.append(port);
        } else if (word == QLatin1String("NUM")) {
            geo.readPolygons(in);
        } else if (opensSubBlock(word)) {
            skipSubBlock(in);
        }
        if (word == QLatin1String("END") || sonnetAtEnd(in))
            break;
    }
    sonnetSkipLine(in);
    return in;
}

QTextStream& operator<<(QTextStream& out, cSonGeo geo)
{
    out << "GEO" << Qt::endl;
    // A template without TMET or BMET line has covers without a keyword;
    // those are left out rather than written as a line the simulator cannot read.
    if (!geo.topMetal.keyword.isEmpty())
        out << geo.topMetal;
    if (!geo.bottomMetal.keyword.isEmpty())
        out << geo.bottomMetal;
    for (const cSonMetal& metal : geo.metals)
        out << metal;
    out << "BOX " << geo.layers.size() - 1 << geo.box << Qt::endl;
    for (const cSonLayer& layer : geo.layers)
        out << layer << Qt::endl;
    for (const cSonRefPlane& plane : geo.refPlanes)
        out << plane << Qt::endl;
    for (const cSonPort& port : geo.ports)
        out << port << Qt::endl;
    out << "NUM " << geo.polygons.size() << Qt::endl;
    for (const cSonPolygon& polygon : geo.polygons)
        out << polygon << Qt::endl;
    return out << "END GEO" << Qt::endl;
}
