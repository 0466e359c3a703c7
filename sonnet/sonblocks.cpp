#include "sonblocks.h"

#include "sonnetstream.h"

#include <utility>

const char sonControlKeyword[] = "CONTROL";
const char sonFrequencyKeyword[] = "FREQ";
const char sonOptimizationKeyword[] = "OPT";
const char sonVarSwpKeyword[] = "VARSWP";
const char sonQsgKeyword[] = "QSG";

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

QTextStream& operator>>(QTextStream& in, cSonHeader& header)
{
    header.lines.clear();
    sonnetSkipLine(in);
    while (!in.atEnd()) {
        const QString line = sonnetReadLine(in);
        if (line == QLatin1String("END HEADER"))
            break;
        header.lines.append(line);
    }
    return in;
}

QTextStream& operator<<(QTextStream& out, cSonHeader header)
{
    if (header.lines.isEmpty())
        return out;
    out << "HEADER" << Qt::endl;
    for (const QString& line : header.lines)
        out << line << Qt::endl;
    return out << "END HEADER" << Qt::endl;
}

QTextStream& operator>>(QTextStream& in, cSonDimensions& dimensions)
{
    const std::pair<const char*, QString*> fields[] = {
        {"FREQ", &dimensions.freq}, {"IND", &dimensions.ind}, {"LNG", &dimensions.lng}, {"ANG", &dimensions.ang},
        {"CON", &dimensions.con},   {"CAP", &dimensions.cap}, {"RES", &dimensions.res},
    };
    for (QString word = sonnetReadWord(in); !word.isEmpty(); word = sonnetReadWord(in)) {
        if (word == QLatin1String("END")) {
            sonnetSkipLine(in);
            break;
        }
        for (const auto& [keyword, field] : fields) {
            if (word == QLatin1String(keyword)) {
                *field = sonnetReadWord(in);
                break;
            }
        }
    }
    return in;
}

QTextStream& operator<<(QTextStream& out, cSonDimensions dimensions)
{
    return out << "DIM" << Qt::endl
               << "FREQ " << unitOrDefault(dimensions.freq, "GHZ") << Qt::endl
               << "IND " << unitOrDefault(dimensions.ind, "NH") << Qt::endl
               << "LNG " << unitOrDefault(dimensions.lng, "MIL") << Qt::endl
               << "ANG " << unitOrDefault(dimensions.ang, "DEG") << Qt::endl
               << "CON " << unitOrDefault(dimensions.con, "/OH") << Qt::endl
               << "CAP " << unitOrDefault(dimensions.cap, "PF") << Qt::endl
               << "RES " << unitOrDefault(dimensions.res, "OH") << Qt::endl
               << "END DIM" << Qt::endl;
}

QStringList sonnetReadRawBlock(QTextStream& in, const QString& keyword)
{
    const QString closing = QLatin1String("END ") + keyword;
    QStringList lines;
    sonnetSkipLine(in);
    while (!in.atEnd()) {
        lines.append(sonnetReadLine(in));
        if (lines.last() == closing)
            return lines;
    }
    // A file that ends inside the block: close it, so that it is written
    // back as a complete block.
    lines.append(closing);
    return lines;
}

void sonnetWriteRawBlock(QTextStream& out, const QString& keyword, const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    out << keyword << Qt::endl;
    for (const QString& line : lines)
        out << line << Qt::endl;
}
