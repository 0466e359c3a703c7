#include "songeometry.h"

#include "sonnetstream.h"

#include <cmath>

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

cSonWriter& operator<<(cSonWriter& out, const cSonVertex& vertex)
{
    return out << vertex.x << ' ' << vertex.y;
}

cSonReader& operator>>(cSonReader& in, cSonVertex& vertex)
{
    vertex.x = in.readDouble();
    vertex.y = in.readDouble();
    return in;
}

cSonWriter& operator<<(cSonWriter& out, const cSonPolyLink& link)
{
    return out << "POLY " << link.polygonId << ' ' << link.count << '\n' << link.vertex;
}

cSonReader& operator>>(cSonReader& in, cSonPolyLink& link)
{
    link.polygonId = in.readInt();
    link.count = in.readInt();
    link.vertex = in.readInt();
    in.skipLine();
    return in;
}

cSonWriter& operator<<(cSonWriter& out, const cSonPolygon& polygon)
{
    if (!polygon.type.isEmpty())
        out << polygon.type << '\n';
    out << polygon.level << ' ' << qint64(polygon.vertices.size()) << ' ' << polygon.metalType << ' '
        << polygon.fillType << ' ' << polygon.polygonId << ' ' << polygon.xMin << ' ' << polygon.yMin << ' '
        << polygon.xMax << ' ' << polygon.yMax << ' ' << polygon.conMax << ' ' << polygon.reserved1 << ' '
        << polygon.reserved2 << ' ' << polygon.edgeMesh << '\n';
    if (polygon.type == QLatin1String("VIA POLYGON"))
        out << "TOLEVEL " << polygon.toLevel << polygon.toLevelWords << '\n';
    for (const cSonVertex& v : polygon.vertices)
        out.fixed(v.x, v.y).endl();
    return out << "END";
}

namespace {

// Fill and edge letters are one of a few words: share their text instead of
// holding a copy in every polygon.
// A header cut short gets the letter `missing`, the default, so that it is
// written as a word of its own and read back the same.
QString sharedWord(const cSonReader& in, std::string_view word, char missing)
{
    if (word.empty())
        word = std::string_view(&missing, 1);
    static const QString n = QStringLiteral("N"), v = QStringLiteral("V"), y = QStringLiteral("Y"),
                         d = QStringLiteral("D");
    if (word.size() == 1) {
        switch (word.front()) {
        case 'N':
            return n;
        case 'V':
            return v;
        case 'Y':
            return y;
        case 'D':
            return d;
        default:
            break;
        }
    }
    return in.text(word);
}

} // namespace

cSonReader& operator>>(cSonReader& in, cSonPolygon& polygon)
{
    std::string_view header = in.readLineView();
    cSonReader first(header);
    const std::string_view keyword = first.readWordView();
    if (keyword == "MET" || keyword == "BRI" || keyword == "VIA") {
        polygon.type = in.text(header);
        header = in.readLineView();
    } else {
        polygon.type.clear();
    }

    cSonReader line(header, in.encoding());
    polygon.level = line.readUInt();
    const int count = line.readInt();
    polygon.metalType = line.readInt();
    polygon.fillType = sharedWord(in, line.readWordView(), 'N');
    polygon.polygonId = line.readInt();
    polygon.xMin = line.readInt();
    polygon.yMin = line.readInt();
    polygon.xMax = line.readInt();
    polygon.yMax = line.readInt();
    polygon.conMax = line.readInt();
    polygon.reserved1 = line.readInt();
    polygon.reserved2 = line.readInt();
    polygon.edgeMesh = sharedWord(in, line.readWordView(), 'Y');

    // Between the header and the vertices: a via polygon's TOLEVEL line and,
    // in newer files, a TLAYNAM line. A line that begins with a word which is
    // neither a number nor END cannot be a vertex line; the vertex lines
    // start at the first line that can.
    polygon.toLevelWords.clear();
    for (std::string_view word = in.peekWordView(); !word.empty() && word != "END" && !sonnetIsNumber(word);
         word = in.peekWordView()) {
        cSonReader line(in.readLineView(), in.encoding());
        if (line.readWordView() == "TOLEVEL") {
            polygon.toLevel = line.readUInt();
            while (!line.atEnd()) {
                polygon.toLevelWords += QLatin1Char(' ');
                polygon.toLevelWords += line.readWord();
            }
        }
    }

    // A pair that meets a word (the END keyword of a short record) reads as
    // (0, 0) and consumes nothing; every further pair would read the same, so
    // the list stops there instead of spinning through a damaged count. The
    // list is reserved for no more pairs than the rest of the input can hold,
    // and given back what a damaged count left unused.
    polygon.vertices.reserve(
        qMin<qsizetype>(qMin(qMax(count, 0), 1 << 16), qsizetype(in.size() - in.position()) / 4 + 1));
    for (int i = 0; i < count && !in.atEnd(); ++i) {
        const bool stuck = !sonnetIsNumber(in.peekWordView());
        cSonVertex v;
        in >> v;
        polygon.vertices.append(v);
        if (stuck)
            break;
    }

    if (polygon.vertices.capacity() > 2 * polygon.vertices.size() + 16)
        polygon.vertices.squeeze();

    in.readWordView(); // END
    in.skipLine();
    return in;
}

cSonWriter& operator<<(cSonWriter& out, const cSonVia& via)
{
    return out << via.keyword << ' ' << via.first << ' ' << via.second << ' ' << via.number << '\n';
}

cSonReader& operator>>(cSonReader& in, cSonVia& via)
{
    via.first = in.readInt();
    via.second = in.readInt();
    via.number = in.readUInt();
    return in;
}

cSonWriter& operator<<(cSonWriter& out, const cSonPort& port)
{
    out << "POR1 " << port.type << '\n'
        << port.link << '\n'
        << port.portNumber << ' ' << port.resistance << ' ' << port.reactance << ' ' << port.inductance << ' '
        << port.capacitance << ' ' << port.x << ' ' << port.y;
    if (port.type == QLatin1String("AGND"))
        out << ' ' << port.refType << ' ' << port.refLength;
    return out;
}

cSonReader& operator>>(cSonReader& in, cSonPort& port)
{
    port.type = in.readWord();
    // Cut off by the end of the input: the default type, written as a word
    // that reads back (an empty one would take the next line's POLY).
    if (port.type.isEmpty())
        port.type = cSonPort().type;
    in.readWordView(); // POLY
    in >> port.link;
    port.portNumber = in.readInt();
    port.resistance = in.readDouble();
    port.reactance = in.readDouble();
    port.inductance = in.readDouble();
    port.capacitance = in.readDouble();
    port.x = in.readDouble();
    port.y = in.readDouble();
    if (port.type == QLatin1String("AGND")) {
        port.refType = in.readWord();
        port.refLength = in.readDouble();
        // Cut off by the end of the input: a fixed plane of the length read
        // (zero), written as a word that reads back.
        if (port.refType.isEmpty())
            port.refType = QStringLiteral("FIX");
    } else {
        port.refType.clear();
        port.refLength = 0;
    }
    return in;
}

bool sonnetEdgeMidpoint(const cSonPolygon& polygon, int edge, double* x, double* y)
{
    const qsizetype count = polygon.vertices.size();
    if (edge < 0 || edge >= count)
        return false;
    // From the coordinates as they are written (7 decimals), so that an edge
    // on x = 0 gives 0 and not a rounding residue such as 3e-16.
    auto written = [](double v) { return std::fabs(v) < 1e8 ? std::round(v * 1e7) / 1e7 : v; };
    const cSonVertex& a = polygon.vertices.at(edge);
    const cSonVertex& b = polygon.vertices.at(edge + 1 < count ? edge + 1 : 0);
    *x = (written(a.x) + written(b.x)) / 2;
    *y = (written(a.y) + written(b.y)) / 2;
    return true;
}

QTextStream& operator<<(QTextStream& out, cSonVertex vertex)
{
    return sonnetStreamWrite(out, vertex);
}

QTextStream& operator>>(QTextStream& in, cSonVertex& vertex)
{
    return sonnetStreamRead(in, vertex);
}

QTextStream& operator<<(QTextStream& out, cSonPolyLink link)
{
    return sonnetStreamWrite(out, link);
}

QTextStream& operator>>(QTextStream& in, cSonPolyLink& link)
{
    return sonnetStreamRead(in, link);
}

QTextStream& operator<<(QTextStream& out, cSonPolygon polygon)
{
    return sonnetStreamWrite(out, polygon);
}

QTextStream& operator>>(QTextStream& in, cSonPolygon& polygon)
{
    return sonnetStreamRead(in, polygon);
}

QTextStream& operator<<(QTextStream& out, cSonVia via)
{
    return sonnetStreamWrite(out, via);
}

QTextStream& operator>>(QTextStream& in, cSonVia& via)
{
    return sonnetStreamRead(in, via);
}

QTextStream& operator<<(QTextStream& out, cSonPort port)
{
    return sonnetStreamWrite(out, port);
}

QTextStream& operator>>(QTextStream& in, cSonPort& port)
{
    return sonnetStreamRead(in, port);
}
