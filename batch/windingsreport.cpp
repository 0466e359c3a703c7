#include "windingsreport.h"

#include "windingselectrical.h"

#include <limits>

QList<cWindingsField> windingsFields(const cSonProject* project, const cSpiralParameters& parameters,
                                     const QStringList& metalNames, const QStringList& layerFunctions,
                                     double frequency, QString* problem, bool solve)
{
    if (!project || !spiralHasWindings(parameters.shape))
        return {};
    const cWindingsModel model = spiralWindingsModel(*project, parameters, metalNames, layerFunctions);
    const double none = std::numeric_limits<double>::quiet_NaN();
    if (!model.valid)
        *problem = model.invalidReason;
    cWindingsAtFrequency solved;
    if (model.valid && solve) {
        solved = windingsAtFrequency(model, frequency);
        if (!solved.solved)
            *problem = QStringLiteral("no filament solve of the windings (%1): R and Q from the metals' sheet model")
                           .arg(solved.reason);
    }
    auto value = [&](double v) { return model.valid ? v : none; };
    auto atFrequency = [&](double v) { return solved.solved ? v : none; };
    const bool s = solved.solved;
    return {
        {QStringLiteral("inductance_primary"), QStringLiteral("primary inductance (secondary open)"), "H",
         value(model.inductancePrimary)},
        {QStringLiteral("inductance_secondary"), QStringLiteral("secondary inductance (primary open)"), "H",
         value(model.inductanceSecondary)},
        {QStringLiteral("mutual_inductance"), QStringLiteral("mutual inductance"), "H", value(model.mutualInductance)},
        {QStringLiteral("coupling"), QStringLiteral("coupling k"), QString(), value(model.coupling)},
        {QStringLiteral("resistance_primary"), QStringLiteral("primary resistance"), "ohm",
         value(s ? solved.resistancePrimary : model.resistancePrimary(frequency))},
        {QStringLiteral("resistance_secondary"), QStringLiteral("secondary resistance"), "ohm",
         value(s ? solved.resistanceSecondary : model.resistanceSecondary(frequency))},
        {QStringLiteral("quality_factor_primary"), QStringLiteral("primary Q"), QString(),
         value(s ? solved.qualityPrimary : model.qualityPrimary(frequency))},
        {QStringLiteral("quality_factor_secondary"), QStringLiteral("secondary Q"), QString(),
         value(s ? solved.qualitySecondary : model.qualitySecondary(frequency))},
        {QStringLiteral("capacitance_windings"), QStringLiteral("capacitance between the windings"), "F",
         value(model.capacitance)},
        {QStringLiteral("inductance_primary_at_frequency"), QStringLiteral("primary inductance (filament solve)"), "H",
         atFrequency(solved.inductancePrimary)},
        {QStringLiteral("inductance_secondary_at_frequency"), QStringLiteral("secondary inductance (filament solve)"),
         "H", atFrequency(solved.inductanceSecondary)},
        {QStringLiteral("mutual_inductance_at_frequency"), QStringLiteral("mutual inductance (filament solve)"), "H",
         atFrequency(solved.mutualInductance)},
        {QStringLiteral("coupling_at_frequency"), QStringLiteral("coupling k (filament solve)"), QString(),
         atFrequency(solved.coupling)},
    };
}
