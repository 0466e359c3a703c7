#include "windingsreport.h"

#include "windingselectrical.h"

#include <limits>

QList<cWindingsField> windingsFields(const cSonProject* project, const cSpiralParameters& parameters,
                                     const QStringList& metalNames, const QStringList& layerFunctions,
                                     double frequency, QString* problem)
{
    if (!project || !spiralHasWindings(parameters.shape))
        return {};
    const cWindingsModel model = spiralWindingsModel(*project, parameters, metalNames, layerFunctions);
    const double none = std::numeric_limits<double>::quiet_NaN();
    if (!model.valid)
        *problem = model.invalidReason;
    auto value = [&](double v) { return model.valid ? v : none; };
    return {
        {QStringLiteral("inductance_primary"), QStringLiteral("primary inductance (secondary open)"), "H",
         value(model.inductancePrimary)},
        {QStringLiteral("inductance_secondary"), QStringLiteral("secondary inductance (primary open)"), "H",
         value(model.inductanceSecondary)},
        {QStringLiteral("mutual_inductance"), QStringLiteral("mutual inductance"), "H", value(model.mutualInductance)},
        {QStringLiteral("coupling"), QStringLiteral("coupling k"), QString(), value(model.coupling)},
        {QStringLiteral("resistance_primary"), QStringLiteral("primary resistance"), "ohm",
         value(model.resistancePrimary(frequency))},
        {QStringLiteral("resistance_secondary"), QStringLiteral("secondary resistance"), "ohm",
         value(model.resistanceSecondary(frequency))},
        {QStringLiteral("quality_factor_primary"), QStringLiteral("primary Q"), QString(),
         value(model.qualityPrimary(frequency))},
        {QStringLiteral("quality_factor_secondary"), QStringLiteral("secondary Q"), QString(),
         value(model.qualitySecondary(frequency))},
        {QStringLiteral("capacitance_windings"), QStringLiteral("capacitance between the windings"), "F",
         value(model.capacitance)},
    };
}
