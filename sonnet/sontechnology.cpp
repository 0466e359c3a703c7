#include "sontechnology.h"

#include "sonnetstream.h"

cSonMetal::cSonMetal(QString keyword)
    : keyword(keyword)
{
}

cSonRefPlane::cSonRefPlane(QString side, double length)
    : side(side)
    , length(length)
{
}

QTextStream& operator<<(QTextStream& out, cSonMetal metal)
{
    return out << metal.keyword << " \"" << metal.name << "\" " << metal.number << ' ' << metal.model
               << metal.parameters << Qt::endl;
}

QTextStream& operator>>(QTextStream& in, cSonMetal& metal)
{
    QString rest = sonnetReadLine(in);
    QTextStream line(&rest, QIODevice::ReadOnly);

    // A quoted name may hold blanks: gather words until its closing quote,
    // or to the end of the line when the quote is never closed.
    QString name = sonnetReadWord(line);
    while (name.count(QLatin1Char('"')) == 1 && !sonnetAtEnd(line))
        name += QLatin1Char(' ') + sonnetReadWord(line);
    metal.name = name.remove(QLatin1Char('"'));

    metal.number = sonnetReadUInt(line);
    metal.model = sonnetReadWord(line);
    metal.parameters.clear();
    while (!sonnetAtEnd(line))
        metal.parameters += QLatin1Char(' ') + sonnetReadWord(line);
    return in;
}

QTextStream& operator<<(QTextStream& out, cSonBox box)
{
    return out << ' ' << box.xWidth << ' ' << box.yWidth << ' ' << box.xCells2 << ' ' << box.yCells2 << ' '
               << box.nSubs << ' ' << box.eEff;
}

QTextStream& operator>>(QTextStream& in, cSonBox& box)
{
    QString rest = sonnetReadLine(in);
    QTextStream line(&rest, QIODevice::ReadOnly);
    box.xWidth = sonnetReadDouble(line);
    box.yWidth = sonnetReadDouble(line);
    box.xCells2 = sonnetReadInt(line);
    box.yCells2 = sonnetReadInt(line);
    box.nSubs = sonnetReadInt(line);
    box.eEff = sonnetReadDouble(line);
    return in;
}

QTextStream& operator<<(QTextStream& out, cSonLayer layer)
{
    return out << "      " << layer.thickness << ' ' << layer.erel << ' ' << layer.mrel << ' ' << layer.dielLossTan
               << ' ' << layer.magnLossTan << ' ' << layer.dielCond << ' ' << layer.nzPart << " \"" << layer.name
               << '"';
}

QTextStream& operator>>(QTextStream& in, cSonLayer& layer)
{
    QString text = sonnetReadLine(in);
    QTextStream line(&text, QIODevice::ReadOnly);
    layer.thickness = sonnetReadDouble(line);
    layer.erel = sonnetReadDouble(line);
    layer.mrel = sonnetReadDouble(line);
    layer.dielLossTan = sonnetReadDouble(line);
    layer.magnLossTan = sonnetReadDouble(line);
    layer.dielCond = sonnetReadDouble(line);
    layer.nzPart = sonnetReadInt(line);
    layer.name = line.readAll().remove(QLatin1Char('"')).trimmed();
    return in;
}

QTextStream& operator<<(QTextStream& out, cSonRefPlane plane)
{
    out << "DRP1 " << plane.side << ' ' << plane.type << ' ';
    if (plane.type == QLatin1String("FIX"))
        return out << plane.length;
    if (plane.link)
        return out << *plane.link;
    // A plane tied to no edge: a word that the reader drops, so that reading
    // it back does not take the next record's first word as the link.
    return out << "NONE";
}

QTextStream& operator>>(QTextStream& in, cSonRefPlane& plane)
{
    plane.side = sonnetReadWord(in);
    plane.type = sonnetReadWord(in);
    plane.link.reset();
    if (plane.type == QLatin1String("FIX")) {
        plane.length = sonnetReadDouble(in);
    } else if (sonnetReadWord(in) == QLatin1String("POLY")) {
        cSonPolyLink link;
        in >> link;
        plane.link = link;
    }
    return in;
}
