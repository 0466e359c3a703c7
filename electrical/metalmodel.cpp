#include "metalmodel.h"

#include "partialinductance.h"

#include <QStringList>
#include <cmath>
#include <limits>

namespace {
constexpr double pi = 3.141592653589793;

QList<double> numbers(const QString& text, bool* ok)
{
    QList<double> values;
    *ok = true;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool good = false;
        values << word.toDouble(&good);
        if (!good)
            *ok = false;
    }
    return values;
}
} // namespace

double skinDepth(double conductivity, double frequency)
{
    return std::sqrt(1 / (conductivity * pi * frequency * mu0));
}

// Normal metal, conductivity sigma, thickness t, rho = 1/sigma, skin depth
// delta = sqrt(rho / (pi f mu0)):
//     R = rho l / (w delta (1 - exp(-t / delta)))
// the current in a layer of depth delta under one surface, which tends to
// the DC value rho l / (w t) as delta grows past t. Per square: l = w.
// General metal: DC sheet resistance Rdc and skin coefficient Rrf (ohm/sq at
// 1 Hz, growing with sqrt f); both limits are the simulator's, the
// transition sqrt(Rdc^2 + Rrf^2 f) between them is this model's choice.
double cSheetMetal::sheetResistance(double frequency) const
{
    switch (kind) {
    case lossless:
        return 0;
    case resistor:
        return rdc;
    case general:
        return std::sqrt(rdc * rdc + rrf * rrf * std::max(frequency, 0.0));
    case normal: {
        const double rho = 1 / conductivity;
        if (frequency <= 0)
            return rho / thickness;
        const double delta = skinDepth(conductivity, frequency);
        return rho / (delta * -std::expm1(-thickness / delta));
    }
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

cSheetMetal sheetMetal(const QList<cSonMetal>& metals, const QString& name, double lengthFactor)
{
    cSheetMetal m;
    m.name = name;
    const cSonMetal* found = nullptr;
    for (const cSonMetal& metal : metals) {
        if (metal.name == name) {
            found = &metal;
            break;
        }
    }
    if (!found) {
        if (name == QLatin1String("Lossless")) {
            m.kind = cSheetMetal::lossless;
            m.model = QStringLiteral("SUP");
        } else {
            m.problem = QStringLiteral("metal \"%1\" is not in the template").arg(name);
        }
        return m;
    }
    m.model = found->model;
    bool ok = false;
    const QList<double> p = numbers(found->parameters, &ok);
    const QString model = found->model.toUpper();
    auto fail = [&m, name](const QString& why) {
        m.kind = cSheetMetal::unknown;
        m.problem = QStringLiteral("metal \"%1\": %2").arg(name, why);
        return m;
    };
    for (double v : p) {
        if (!std::isfinite(v)) {
            m.impossible = true;
            return fail(QStringLiteral("its values %1 are not all finite numbers").arg(found->parameters.simplified()));
        }
    }
    if (model == QLatin1String("NOR") || model == QLatin1String("TMM")) {
        if (!ok || p.size() < 3)
            return fail(QStringLiteral("%1 needs conductivity, current ratio and thickness").arg(model));
        m.kind = cSheetMetal::normal;
        m.conductivity = p.at(0);
        m.thickness = p.at(2) * lengthFactor;
        if (!(m.conductivity > 0) || !std::isfinite(m.conductivity))
            return fail(QStringLiteral("conductivity %1 is not positive").arg(p.at(0)));
        if (!(m.thickness > 0))
            return fail(QStringLiteral("a normal metal without thickness has no resistance this model can give"));
        // A kilometre of metal is a number that cannot be right (a metre
        // is still what a template renamed to metres says).
        m.impossible = !(m.thickness <= 1e3);
        if (m.impossible)
            return fail(QStringLiteral("thickness %1 (%2 m)").arg(p.at(2)).arg(m.thickness));
        return m;
    }
    if (model == QLatin1String("RES")) {
        if (!ok || p.isEmpty() || p.at(0) < 0)
            return fail(QStringLiteral("RES needs its ohms per square"));
        m.kind = cSheetMetal::resistor;
        m.rdc = p.at(0);
        return m;
    }
    if (model == QLatin1String("SUP")) {
        if (!ok || p.size() < 4)
            return fail(QStringLiteral("SUP needs Rdc, Rrf, Xdc and Ls"));
        m.kind = p.at(0) == 0 && p.at(1) == 0 ? cSheetMetal::lossless : cSheetMetal::general;
        m.rdc = p.at(0);
        m.rrf = p.at(1);
        m.xdc = p.at(2);
        m.ls = p.at(3) * 1e-12;
        if (m.xdc != 0)
            m.problem = QStringLiteral("metal \"%1\": its reactance Xdc is not in the model").arg(name);
        return m;
    }
    if (model == QLatin1String("SEN")) {
        m.kind = cSheetMetal::lossless;
        m.problem = QStringLiteral("metal \"%1\": a sense metal; its reactance is not in the model").arg(name);
        return m;
    }
    return fail(QStringLiteral("the metal model %1 is not one this program reads").arg(found->model));
}
