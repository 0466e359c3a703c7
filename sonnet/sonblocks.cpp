#include "sonblocks.h"

#include "sonnetstream.h"

#include <string>
#include <utility>

const char sonControlKeyword[] = "CONTROL";
const char sonFrequencyKeyword[] = "FREQ";
const char sonOptimizationKeyword[] = "OPT";
const char sonVarSwpKeyword[] = "VARSWP";
const char sonQsgKeyword[] = "QSG";
const char sonFileOutKeyword[] = "FILEOUT";

namespace {

// The first entry whose text the unit name contains, ignoring case, wins:
// "mil" must be tested before "m", "mH" before "H".
double unitFactor(const QString& unit, std::initializer_list<std::pair<const char*, double>> table, double fallback)
{
    for (const auto& [text, factor] : table) {
        if (unit.contains(QLatin1String(text), Qt::CaseInsensitive))
            return factor;
    }
    return fallback;
}

// An empty unit is written as the unit it stands for, so that the written
// line never ends after its keyword (a reader would take the next keyword as
// the unit): mil and nH as the factors assume, Sonnet's defaults otherwise.
QString unitOrDefault(const QString& unit, const char* fallback)
{
    return unit.isEmpty() ? QString::fromLatin1(fallback) : unit;
}

} // namespace

double cSonDimensions::lengthFactor()
{
    return unitFactor(lng, {{"mil", 2.54e-5}, {"in", 0.0254}, {"cm", 0.01}, {"mm", 0.001}, {"um", 1e-6}, {"m", 1.0}},
                      2.54e-5);
}

double cSonDimensions::inductanceFactor()
{
    return unitFactor(ind, {{"fH", 1e-15}, {"pH", 1e-12}, {"nH", 1e-9}, {"uH", 1e-6}, {"mH", 0.001}, {"H", 1.0}},
                      1e-9);
}

cSonReader& operator>>(cSonReader& in, cSonHeader& header)
{
    header.lines.clear();
    in.skipLine();
    while (in.position() < in.size()) {
        const std::string_view line = in.readLineView();
        if (sonnetTrimmedEnd(line) == "END HEADER")
            break;
        header.lines.append(in.text(line));
    }
    return in;
}

cSonWriter& operator<<(cSonWriter& out, const cSonHeader& header)
{
    if (header.lines.isEmpty())
        return out;
    out << "HEADER\n";
    for (const QString& line : header.lines)
        out << line << '\n';
    return out << "END HEADER\n";
}

cSonReader& operator>>(cSonReader& in, cSonDimensions& dimensions)
{
    const std::pair<const char*, QString*> fields[] = {
        {"FREQ", &dimensions.freq}, {"IND", &dimensions.ind}, {"LNG", &dimensions.lng}, {"ANG", &dimensions.ang},
        {"CON", &dimensions.con},   {"CAP", &dimensions.cap}, {"RES", &dimensions.res},
    };
    for (std::string_view word = in.readWordView(); !word.empty(); word = in.readWordView()) {
        if (word == "END") {
            in.skipLine();
            break;
        }
        for (const auto& [keyword, field] : fields) {
            if (word == keyword) {
                *field = in.readWord();
                break;
            }
        }
    }
    return in;
}

cSonWriter& operator<<(cSonWriter& out, const cSonDimensions& dimensions)
{
    return out << "DIM\n"
               << "FREQ " << unitOrDefault(dimensions.freq, "GHZ") << '\n'
               << "IND " << unitOrDefault(dimensions.ind, "NH") << '\n'
               << "LNG " << unitOrDefault(dimensions.lng, "MIL") << '\n'
               << "ANG " << unitOrDefault(dimensions.ang, "DEG") << '\n'
               << "CON " << unitOrDefault(dimensions.con, "/OH") << '\n'
               << "CAP " << unitOrDefault(dimensions.cap, "PF") << '\n'
               << "RES " << unitOrDefault(dimensions.res, "OH") << '\n'
               << "END DIM\n";
}

QStringList sonnetReadRawBlock(cSonReader& in, const char* keyword)
{
    const std::string closing = std::string("END ") + keyword;
    QStringList lines;
    in.skipLine();
    while (in.position() < in.size()) {
        const std::string_view line = in.readLineView();
        lines.append(in.text(line));
        if (sonnetTrimmedEnd(line) == closing)
            return lines;
    }
    // A file that ends inside the block: close it, so that it is written
    // back as a complete block.
    lines.append(QString::fromLatin1(closing.data(), qsizetype(closing.size())));
    return lines;
}

void sonnetWriteRawBlock(cSonWriter& out, const char* keyword, const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    out << keyword << '\n';
    for (const QString& line : lines)
        out << line << '\n';
}

QTextStream& operator>>(QTextStream& in, cSonHeader& header)
{
    return sonnetStreamRead(in, header);
}

QTextStream& operator<<(QTextStream& out, cSonHeader header)
{
    return sonnetStreamWrite(out, header);
}

QTextStream& operator>>(QTextStream& in, cSonDimensions& dimensions)
{
    return sonnetStreamRead(in, dimensions);
}

QTextStream& operator<<(QTextStream& out, cSonDimensions dimensions)
{
    return sonnetStreamWrite(out, dimensions);
}
