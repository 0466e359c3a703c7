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

cSonWriter& operator<<(cSonWriter& out, const cSonMetal& metal)
{
    return out << metal.keyword << " \"" << metal.name << "\" " << metal.number << ' ' << metal.model
               << metal.parameters << '\n';
}

cSonReader& operator>>(cSonReader& in, cSonMetal& metal)
{
    cSonReader line(in.readLineView(), in.encoding());

    // A quoted name may hold blanks: gather words until its closing quote,
    // or to the end of the line when the quote is never closed.
    // The quotes are counted word by word, so that a long line with an
    // unclosed quote takes linear time.
    QString name = line.readWord();
    qsizetype quotes = name.count(QLatin1Char('"'));
    while (quotes == 1 && !line.atEnd()) {
        const QString word = line.readWord();
        quotes += word.count(QLatin1Char('"'));
        name += QLatin1Char(' ');
        name += word;
    }
    metal.name = name.remove(QLatin1Char('"'));

    metal.number = line.readUInt();
    metal.model = line.readWord();
    metal.parameters.clear();
    while (!line.atEnd())
        metal.parameters += QLatin1Char(' ') + line.readWord();
    return in;
}

cSonWriter& operator<<(cSonWriter& out, const cSonBox& box)
{
    return out << ' ' << box.xWidth << ' ' << box.yWidth << ' ' << box.xCells2 << ' ' << box.yCells2 << ' '
               << box.nSubs << ' ' << box.eEff;
}

cSonReader& operator>>(cSonReader& in, cSonBox& box)
{
    cSonReader line(in.readLineView(), in.encoding());
    box.xWidth = line.readDouble();
    box.yWidth = line.readDouble();
    box.xCells2 = line.readInt();
    box.yCells2 = line.readInt();
    box.nSubs = line.readInt();
    box.eEff = line.readDouble();
    return in;
}

cSonWriter& operator<<(cSonWriter& out, const cSonLayer& layer)
{
    return out << "      " << layer.thickness << ' ' << layer.erel << ' ' << layer.mrel << ' ' << layer.dielLossTan
               << ' ' << layer.magnLossTan << ' ' << layer.dielCond << ' ' << layer.nzPart << " \"" << layer.name
               << '"';
}

cSonReader& operator>>(cSonReader& in, cSonLayer& layer)
{
    cSonReader line(in.readLineView(), in.encoding());
    layer.thickness = line.readDouble();
    layer.erel = line.readDouble();
    layer.mrel = line.readDouble();
    layer.dielLossTan = line.readDouble();
    layer.magnLossTan = line.readDouble();
    layer.dielCond = line.readDouble();
    layer.nzPart = line.readInt();
    layer.name = line.text(line.rest()).remove(QLatin1Char('"')).trimmed();
    return in;
}

cSonWriter& operator<<(cSonWriter& out, const cSonRefPlane& plane)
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

cSonReader& operator>>(cSonReader& in, cSonRefPlane& plane)
{
    plane.side = in.readWord();
    plane.type = in.readWord();
    plane.link.reset();
    if (plane.type == QLatin1String("FIX")) {
        plane.length = in.readDouble();
    } else if (in.readWordView() == "POLY") {
        cSonPolyLink link;
        in >> link;
        plane.link = link;
    }
    return in;
}

QTextStream& operator<<(QTextStream& out, cSonMetal metal)
{
    return sonnetStreamWrite(out, metal);
}

QTextStream& operator>>(QTextStream& in, cSonMetal& metal)
{
    return sonnetStreamRead(in, metal);
}

QTextStream& operator<<(QTextStream& out, cSonBox box)
{
    return sonnetStreamWrite(out, box);
}

QTextStream& operator>>(QTextStream& in, cSonBox& box)
{
    return sonnetStreamRead(in, box);
}

QTextStream& operator<<(QTextStream& out, cSonLayer layer)
{
    return sonnetStreamWrite(out, layer);
}

QTextStream& operator>>(QTextStream& in, cSonLayer& layer)
{
    return sonnetStreamRead(in, layer);
}

QTextStream& operator<<(QTextStream& out, cSonRefPlane plane)
{
    return sonnetStreamWrite(out, plane);
}

QTextStream& operator>>(QTextStream& in, cSonRefPlane& plane)
{
    return sonnetStreamRead(in, plane);
}
