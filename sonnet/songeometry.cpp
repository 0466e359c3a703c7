#include "songeometry.h"

#include "sonnetstream.h"

cSonVertex::cSonVertex(double x, double y)
    : x(x)
    , y(y)
{
}

cSonPolyLink::cSonPolyLink(int polygonId, int vertex)
    : polygonId(polygonId)
    , vertex(vertex)
{
}

cSonPolygon::cSonPolygon(double cx, double cy, double h)
{
    addSquare(cx, cy, h);
}

cSonPolygon::cSonPolygon(double cx, double cy, double h, unsigned int level, unsigned int toLevel)
{
    setVia(level, toLevel);
    addSquare(cx, cy, h);
}

cSonPolygon::cSonPolygon(int polygonId, int level, int metalType, QString fillType)
    : level(static_cast<unsigned int>(level))
    , metalType(metalType)
    , fillType(fillType)
    , polygonId(polygonId)
{
}

void cSonPolygon::setVia(unsigned int level, unsigned int toLevel)
{
    type = QStringLiteral("VIA POLYGON");
    this->level = level;
    this->toLevel = toLevel;
}

// Closed square, counter-clockwise on screen starting at the lower right
// corner; the edge from the third to the fourth vertex lies at y = cy - h.
void cSonPolygon::addSquare(double cx, double cy, double h)
{
    vertices << cSonVertex(cx + h, cy + h) << cSonVertex(cx - h, cy + h) << cSonVertex(cx - h, cy - h)
             << cSonVertex(cx + h, cy - h) << cSonVertex(cx + h, cy + h);
}

cSonVia::cSonVia(unsigned int number, int first, int second)
    : number(number)
    , first(first)
    , second(second)
{
}

cSonPort::cSonPort(int portNumber, int polygonId, int vertex)
    : link(polygonId, vertex)
    , portNumber(portNumber)
{
}

QTextStream& operator<<(QTextStream& out, cSonVertex vertex)
{
    return out << vertex.x << ' ' << vertex.y;
}

QTextStream& operator>>(QTextStream& in, cSonVertex& vertex)
{
    vertex.x = sonnetReadDouble(in);
    vertex.y = sonnetReadDouble(in);
    return in;
}

QTextStream& operator<<(QTextStream& out, cSonPolyLink link)
{
    return out << "POLY " << link.polygonId << ' ' << link.count << Qt::endl << link.vertex;
}

QTextStream& operator>>(QTextStream& in, cSonPolyLink& link)
{
    link.polygonId = sonnetReadInt(in);
    link.count = sonnetReadInt(in);
    link.vertex = sonnetReadInt(in);
    sonnetSkipLine(in);
    return in;
}

QTextStream& operator<<(QTextStream& out, cSonPolygon polygon)
{
    if (!polygon.type.isEmpty())
        out << polygon.type << Qt::endl;
    out << polygon.level << ' ' << polygon.vertices.size() << ' ' << polygon.metalType << ' ' << polygon.fillType
        << ' ' << polygon.polygonId << ' ' << polygon.xMin << ' ' << polygon.yMin << ' ' << polygon.xMax << ' '
        << polygon.yMax << ' ' << polygon.conMax << ' ' << polygon.reserved1 << ' ' << polygon.reserved2 << ' '
        << polygon.edgeMesh << Qt::endl;
    if (polygon.type == QLatin1String("VIA POLYGON"))
        out << "TOLEVEL " << polygon.toLevel << Qt::endl;

    const QTextStream::RealNumberNotation notation = out.realNumberNotation();
    const int precision = out.realNumberPrecision();
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(7);
    for (const cSonVertex& v : polygon.vertices)
        out << v << Qt::endl;
    out.setRealNumberNotation(notation);
    out.setRealNumberPrecision(precision);
    return out << "END";
}

QTextStream& operator>>(QTextStream& in, cSonPolygon& polygon)
{
    QString header = sonnetReadLine(in);
    const QString first = header.simplified().section(QLatin1Char(' '), 0, 0);
    if (first == QLatin1String("MET") || first == QLatin1String("BRI") || first == QLatin1String("VIA")) {
        polygon.type = header;
        header = sonnetReadLine(in);
    } else {
        polygon.type.clear();
    }

    QTextStream line(&header, QIODevice::ReadOnly);
    polygon.level = sonnetReadUInt(line);
    const int count = sonnetReadInt(line);
    polygon.metalType = sonnetReadInt(line);
    polygon.fillType = sonnetReadWord(line);
    polygon.polygonId = sonnetReadInt(line);
    polygon.xMin = sonnetReadInt(line);
    polygon.yMin = sonnetReadInt(line);
    polygon.xMax = sonnetReadInt(line);
    polygon.yMax = sonnetReadInt(line);
    polygon.conMax = sonnetReadInt(line);
    polygon.reserved1 = sonnetReadInt(line);
    polygon.reserved2 = sonnetReadInt(line);
    polygon.edgeMesh = sonnetReadWord(line);

    // The line after the header: a via polygon's TOLEVEL line, a TLAYNAM line
    // in newer files, or (for a record without either) the first vertex line.
    sonnetSkipLine(in);
    // Newer files put a second annotation line there (a via polygon has both
    // TOLEVEL and TLAYNAM); a line that begins with a word which is neither a
    // number nor END cannot be a vertex line.
    for (QString word = sonnetPeekWord(in); !word.isEmpty() && word != QLatin1String("END") && !sonnetIsNumber(word);
         word = sonnetPeekWord(in))
        sonnetSkipLine(in);

    // A pair that meets a word (the END keyword of a short record) reads as
    // (0, 0) and consumes nothing; every further pair would read the same, so
    // the list stops there instead of spinning through a damaged count.
    for (int i = 0; i < count && !sonnetAtEnd(in); ++i) {
        const bool stuck = !sonnetIsNumber(sonnetPeekWord(in));
        cSonVertex v;
        in >> v;
        polygon.vertices.append(v);
        if (stuck)
            break;
    }

    sonnetReadWord(in); // END
    sonnetSkipLine(in);
    return in;
}

QTextStream& operator<<(QTextStream& out, cSonVia via)
{
    return out << "EVIA " << via.first << ' ' << via.second << ' ' << via.number << Qt::endl;
}

QTextStream& operator>>(QTextStream& in, cSonVia& via)
{
    via.first = sonnetReadInt(in);
    via.second = sonnetReadInt(in);
    via.number = sonnetReadUInt(in);
    return in;
}

QTextStream& operator<<(QTextStream& out, cSonPort port)
{
    out << "POR1 " << port.type << Qt::endl
        << port.link << Qt::endl
        << port.portNumber << ' ' << port.resistance << ' ' << port.reactance << ' ' << port.inductance << ' '
        << port.capacitance << ' ' << port.x << ' ' << port.y;
    if (port.type == QLatin1String("AGND"))
        out << ' ' << port.refType << ' ' << port.refLength;
    return out;
}

QTextStream& operator>>(QTextStream& in, cSonPort& port)
{
    port.type = sonnetReadWord(in);
    sonnetReadWord(in); // POLY
    in >> port.link;
    port.portNumber = sonnetReadInt(in);
    port.resistance = sonnetReadDouble(in);
    port.reactance = sonnetReadDouble(in);
    port.inductance = sonnetReadDouble(in);
    port.capacitance = sonnetReadDouble(in);
    port.x = sonnetReadDouble(in);
    port.y = sonnetReadDouble(in);
    if (port.type == QLatin1String("AGND")) {
        port.refType = sonnetReadWord(in);
        port.refLength = sonnetReadDouble(in);
    } else {
        port.refType.clear();
        port.refLength = 0;
    }
    return in;
}
