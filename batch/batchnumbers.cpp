#include "batchnumbers.h"

#include "sonblocks.h"
#include "sontemplate.h"

#include <QRegularExpression>
#include <cmath>

namespace {

cBatchNumber refused(const QString& reason)
{
    cBatchNumber n;
    n.error = reason;
    return n;
}

double metresPer(const QString& unit)
{
    cSonDimensions dimensions;
    dimensions.lng = unit;
    return dimensions.lengthFactor();
}

} // namespace

cBatchNumber batchReadNumber(const QString& text, cBatchQuantity quantity, const QString& projectLengthUnit)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("\\s*([-+]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][-+]?[0-9]+)?)\\s*(\\S*)\\s*")));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return refused(QStringLiteral("'%1' is not a number").arg(text));
    // A decimal number in the C locale: "1,5" is not one and a half.
    bool ok = false;
    const double number = m.captured(1).toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return refused(QStringLiteral("'%1' is not a finite number").arg(text));
    const QString suffix = m.captured(2);
    cBatchNumber n;
    n.value = number;
    n.hasUnit = !suffix.isEmpty();
    double factor = 1;
    switch (quantity) {
    case batchPlain:
        if (!suffix.isEmpty())
            return refused(QStringLiteral("'%1' is not a number (nothing may follow it)").arg(text));
        break;
    case batchFrequency: {
        QString prefix = suffix;
        if (prefix.endsWith(QLatin1String("hz"), Qt::CaseInsensitive))
            prefix.chop(2);
        if (prefix == QLatin1String("m"))
            return refused(QStringLiteral("'%1' is ambiguous: m is milli to SPICE and mega to others; write M or MEG "
                                          "for megahertz")
                               .arg(text));
        const QString p = prefix.toLower();
        factor = p.isEmpty()                     ? 1
                 : p == QLatin1String("k")       ? 1e3
                 : p == QLatin1String("m") || p == QLatin1String("meg") ? 1e6
                 : p == QLatin1String("g")       ? 1e9
                 : p == QLatin1String("t")       ? 1e12
                                                 : 0;
        if (factor == 0)
            return refused(QStringLiteral("'%1' is not a positive frequency in Hz (k, M or MEG, G, T allowed; Hz "
                                          "may follow)")
                               .arg(text));
        break;
    }
    case batchInductance: {
        QString prefix = suffix;
        if (prefix.endsWith(QLatin1Char('h'), Qt::CaseInsensitive))
            prefix.chop(1);
        if (prefix == QLatin1String("M"))
            return refused(QStringLiteral("'%1' is ambiguous: M is mega, not an inductance one writes; write m for "
                                          "millihenries")
                               .arg(text));
        const QString p = prefix.toLower();
        factor = p.isEmpty()                                      ? 1
                 : p == QLatin1String("m")                         ? 1e-3
                 : p == QLatin1String("u") || p == QStringLiteral("\u00b5") ? 1e-6
                 : p == QLatin1String("n")                         ? 1e-9
                 : p == QLatin1String("p")                         ? 1e-12
                 : p == QLatin1String("f")                         ? 1e-15
                                                                   : 0;
        if (factor == 0)
            return refused(QStringLiteral("'%1' is not an inductance (a number, with f, p, n, u or m; H may follow)")
                               .arg(text));
        break;
    }
    case batchLength: {
        if (suffix.isEmpty())
            break;
        QString unit = suffix;
        if (unit.startsWith(QStringLiteral("\u00b5")))
            unit = QLatin1Char('u') + unit.mid(1);
        const QStringList& units = sonnetLengthUnits();
        qsizetype found = -1;
        for (qsizetype i = 0; i < units.size(); ++i) {
            if (units.at(i).compare(unit, Qt::CaseInsensitive) == 0)
                found = i;
        }
        if (found < 0)
            return refused(QStringLiteral("'%1' is not a number in the project's length unit or with one of %2")
                               .arg(text, units.join(QLatin1String(", "))));
        factor = metresPer(units.at(found)) / metresPer(projectLengthUnit);
        break;
    }
    }
    // A converted value as the decimal it is meant to be: 0.01 mm is 10 um,
    // not 10.000000000000002.
    n.value = factor == 1 ? number : QString::number(number * factor, 'g', 12).toDouble();
    if (!std::isfinite(n.value))
        return refused(QStringLiteral("'%1' is out of range").arg(text));
    return n;
}
