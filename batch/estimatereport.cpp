#include "estimatereport.h"

#include "sonnetstream.h"
#include "spiralchecks.h"
#include "spiralelectrical.h"
#include "spiralestimate.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <memory>

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();

struct cEstimateRecord
{
    QStringList classicLines; // the first lines of the text form, as before
    double inductanceLow = notANumber;
    double inductanceHigh = notANumber;
    double inductance = notANumber;
    double resistanceDc = notANumber;
    double resistanceAc = notANumber;
    double qualityFactor = notANumber;
    double selfResonance = notANumber;
    double frequency = notANumber;
    double sizeX = notANumber;
    double sizeY = notANumber;
    double extentX = notANumber;
    double extentY = notANumber;
    QStringList problems;
    QStringList notes;
    QString inductanceUnit;
    double inductanceFactor = 1e-9;
    QString lengthUnit;
    double lengthFactor = 1;
};

// The problems the checking function finds in the drawn spiral, each as
// "error: ...", "warning: ..." or "note: ...".
// The units are the renamed one and the template's own, so that renaming
// warns here as create warns.
QStringList spiralProblems(const cSonProject& project, const cSpiralParameters& parameters,
                           const QStringList& metalNames, const QStringList& layerFunctions,
                           const QString& templateLengthUnit)
{
    static const char* const severities[] = {"error: ", "warning: ", "note: "};
    QStringList texts;
    const QString unit = project.dimensions.lng;
    for (const cSpiralProblem& problem :
         spiralCheck(&project, parameters, metalNames, layerFunctions, unit, templateLengthUnit))
        texts << QLatin1String(severities[problem.severity]) + problem.text;
    return texts;
}

// The classic range back from the text the window shows ("a" or "a to b"),
// in henries.
void classicRange(const QString& text, double factor, double* low, double* high)
{
    const QStringList parts = text.split(QLatin1String(" to "));
    bool ok = false;
    const double a = parts.value(0).toDouble(&ok);
    if (!ok)
        return;
    *low = a * factor;
    *high = parts.size() > 1 ? parts.at(1).toDouble() * factor : *low;
}

cEstimateRecord makeRecord(const cSonProject* project, cSonDimensions dim, const QString& templateLengthUnit,
                           const cSpiralParameters& p, const QStringList& metalNames,
                           const QStringList& layerFunctions, double frequency)
{
    cEstimateRecord r;
    r.frequency = frequency;
    QStringList metals = metalNames;
    QStringList functions = layerFunctions;
    std::unique_ptr<cRoundSpiral> spiral = spiralGenerator(p, &metals, &functions);

    r.lengthUnit = dim.lng;
    r.lengthFactor = dim.lengthFactor();
    r.inductanceUnit = dim.ind;
    r.inductanceFactor = dim.inductanceFactor();

    if (project) {
        const QString classic = spiral->estimatedInductanceText(r.lengthFactor, 1 / r.inductanceFactor);
        r.classicLines << classic + QLatin1Char(' ') + dim.ind;
        classicRange(classic, r.inductanceFactor, &r.inductanceLow, &r.inductanceHigh);
    } else {
        r.classicLines << QStringLiteral("n/a");
    }
    r.classicLines << spiralSizeText(p, *spiral) + QLatin1Char(' ') + dim.lng;
    if (p.shape == spiralNSidedDifferential)
        r.classicLines << QLatin1String("(min > ") + estimateNumberText(spiralMinimumRadius(p, project))
                + QLatin1Char(')');
    const bool round = p.shape == spiralRound;
    r.sizeX = (round ? spiral->getDiameter() : spiral->getSizeX()) * r.lengthFactor;
    r.sizeY = (round ? spiral->getDiameter() : spiral->getSizeY()) * r.lengthFactor;

    if (!project) {
        r.notes << QStringLiteral("no template: the electrical model needs its technology");
        return r;
    }
    cSonProject built = spiralBuildProject(*project, p, metalNames, layerFunctions);
    conductorPathExtent(spiral->conductorPath(&built), &r.extentX, &r.extentY);
    r.extentX *= r.lengthFactor;
    r.extentY *= r.lengthFactor;

    const cElectricalModel model = spiralElectricalModel(*project, p, metalNames, layerFunctions);
    r.problems = spiralProblems(*project, p, metalNames, layerFunctions, templateLengthUnit);
    if (!model.valid) {
        r.notes << model.invalidReason;
        return r;
    }
    r.inductance = model.inductance;
    r.resistanceDc = model.resistance(0);
    r.resistanceAc = model.resistance(frequency);
    r.qualityFactor = model.qualityFactor(frequency);
    r.selfResonance = model.selfResonance();
    r.notes = model.notes;
    return r;
}

QString number(double v)
{
    return QString::number(v, 'g', 10);
}

QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString jsonString(const QString& text)
{
    QString s = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            s += QLatin1Char('\\') + c;
        else if (c.unicode() < 0x20)
            s += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            s += c;
    }
    return s + QLatin1Char('"');
}

QString jsonList(const QStringList& items)
{
    QStringList quoted;
    for (const QString& item : items)
        quoted << jsonString(item);
    return QLatin1Char('[') + quoted.join(QLatin1String(", ")) + QLatin1Char(']');
}

// A number in a unit for the text form, or what stands in for none.
QString shown(double v, double factor, const QString& unit, const char* none = "n/a")
{
    if (std::isnan(v))
        return QLatin1String(none);
    if (std::isinf(v))
        return QStringLiteral("unbounded");
    return sonnetNumberText(v / factor) + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit);
}

QString hertzText(double hz)
{
    if (std::isnan(hz))
        return QStringLiteral("none found below 10 THz");
    static const std::pair<double, const char*> prefixes[] = {{1e12, "THz"}, {1e9, "GHz"}, {1e6, "MHz"}, {1e3, "kHz"}};
    for (const auto& [factor, unit] : prefixes) {
        if (hz >= factor)
            return sonnetNumberText(hz / factor) + QLatin1Char(' ') + QLatin1String(unit);
    }
    return sonnetNumberText(hz) + QLatin1String(" Hz");
}

} // namespace

bool parseEstimateFormat(const QString& text, cEstimateFormat* format)
{
    if (text == QLatin1String("text"))
        *format = estimateText;
    else if (text == QLatin1String("csv"))
        *format = estimateCsv;
    else if (text == QLatin1String("json"))
        *format = estimateJson;
    else
        return false;
    return true;
}

const QStringList& estimateFieldNames()
{
    static const QStringList names = {"inductance_low", "inductance_high", "inductance",   "resistance_dc",
                                      "resistance_ac",  "quality_factor",  "self_resonance", "frequency",
                                      "size_x",         "size_y",          "extent_x",     "extent_y",
                                      "problems",       "notes"};
    return names;
}

void printEstimate(QTextStream& out, cEstimateFormat format, const cSonProject* project, cSonDimensions dimensions,
                   const QString& templateLengthUnit,
                   const cSpiralParameters& parameters, const QStringList& metalNames,
                   const QStringList& layerFunctions, double frequency)
{
    const cEstimateRecord r = makeRecord(project, dimensions, templateLengthUnit, parameters, metalNames, layerFunctions, frequency);
    const double numbers[] = {r.inductanceLow, r.inductanceHigh, r.inductance, r.resistanceDc,
                              r.resistanceAc,  r.qualityFactor,  r.selfResonance, r.frequency,
                              r.sizeX,         r.sizeY,          r.extentX,     r.extentY};
    if (format == estimateCsv) {
        QStringList fields;
        for (double v : numbers)
            fields << (std::isfinite(v) ? number(v) : QString());
        fields << csvField(r.problems.join(QLatin1String("; "))) << csvField(r.notes.join(QLatin1String("; ")));
        out << estimateFieldNames().join(QLatin1Char(',')) << Qt::endl << fields.join(QLatin1Char(',')) << Qt::endl;
        return;
    }
    if (format == estimateJson) {
        QStringList members;
        const QStringList& names = estimateFieldNames();
        for (int i = 0; i < 12; ++i)
            members << jsonString(names.at(i)) + QLatin1String(": ")
                    + (std::isfinite(numbers[i]) ? number(numbers[i]) : QStringLiteral("null"));
        members << jsonString(names.at(12)) + QLatin1String(": ") + jsonList(r.problems);
        members << jsonString(names.at(13)) + QLatin1String(": ") + jsonList(r.notes);
        out << "{" << members.join(QLatin1String(", ")) << "}" << Qt::endl;
        return;
    }
    for (const QString& line : r.classicLines)
        out << line << Qt::endl;
    const QString at = QLatin1String(" at ") + hertzText(frequency);
    out << "inductance from the geometry: " << shown(r.inductance, r.inductanceFactor, r.inductanceUnit) << Qt::endl;
    out << "resistance (DC): " << shown(r.resistanceDc, 1, QStringLiteral("ohm")) << Qt::endl;
    out << "resistance" << at << ": " << shown(r.resistanceAc, 1, QStringLiteral("ohm")) << Qt::endl;
    out << "quality factor" << at << ": " << shown(r.qualityFactor, 1, QString()) << Qt::endl;
    out << "self-resonance: " << (project ? hertzText(r.selfResonance) : QStringLiteral("n/a")) << Qt::endl;
    out << "extent (x / y): " << shown(r.extentX, r.lengthFactor, QString()) << " / "
        << shown(r.extentY, r.lengthFactor, r.lengthUnit) << Qt::endl;
    out << "problems: " << (r.problems.isEmpty() ? QStringLiteral("none") : r.problems.join(QLatin1String("; ")))
        << Qt::endl;
    for (const QString& note : r.notes)
        out << "note: " << note << Qt::endl;
}
