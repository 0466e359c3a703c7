#include "designranges.h"

#include <QStringList>
#include <cmath>
#include <cstdint>

namespace {

// A plain decimal number as an integer count of 10^-digits; false for
// anything else (exponents, "inf", empty). At most 9 decimal digits, and a
// value that fits 10^15 units, so that steps stay exact in int64.
bool readDecimal(const QString& text, std::int64_t* units, int* digits)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        negative = t.at(i++) == QLatin1Char('-');
    std::int64_t value = 0;
    int decimals = 0;
    bool point = false;
    bool anyDigit = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('.') && !point) {
            point = true;
        } else if (c.isDigit() && c.unicode() < 128) {
            if (value > 100000000000000LL || (point && decimals == 9))
                return false;
            value = value * 10 + (c.unicode() - '0');
            decimals += point ? 1 : 0;
            anyDigit = true;
        } else {
            return false;
        }
    }
    if (!anyDigit)
        return false;
    *units = negative ? -value : value;
    *digits = decimals;
    return true;
}

std::int64_t scaled(std::int64_t units, int from, int to)
{
    for (int i = from; i < to; ++i)
        units *= 10;
    return units;
}

double toDouble(std::int64_t units, int digits)
{
    // Division by an exact power of ten gives the double nearest to the
    // decimal, the same double the text "0.3" reads as.
    return double(units) / std::pow(10.0, digits);
}

} // namespace

cDesignRange designParseRange(const QString& text)
{
    cDesignRange range;
    auto add = [&range](double v) {
        if (!range.values.contains(v))
            range.values << v;
    };
    const QStringList items = text.split(QLatin1Char(','));
    for (const QString& item : items) {
        const QStringList parts = item.split(QLatin1Char(':'));
        if (parts.size() == 1) {
            bool ok = false;
            const double v = item.trimmed().toDouble(&ok);
            if (!ok || !std::isfinite(v)) {
                range.error = QStringLiteral("'%1' is not a number").arg(item.trimmed());
                return range;
            }
            add(v);
            continue;
        }
        if (parts.size() != 3) {
            range.error = QStringLiteral("'%1' is not a range start:stop:step").arg(item.trimmed());
            return range;
        }
        std::int64_t u[3];
        int d[3];
        for (int k = 0; k < 3; ++k) {
            if (!readDecimal(parts.at(k), &u[k], &d[k])) {
                range.error = QStringLiteral("'%1' in the range '%2' is not a decimal number")
                                  .arg(parts.at(k).trimmed(), item.trimmed());
                return range;
            }
        }
        const int digits = qMax(d[0], qMax(d[1], d[2]));
        const std::int64_t start = scaled(u[0], d[0], digits);
        const std::int64_t stop = scaled(u[1], d[1], digits);
        const std::int64_t step = scaled(u[2], d[2], digits);
        if (step <= 0) {
            range.error = QStringLiteral("the step of '%1' is not positive").arg(item.trimmed());
            return range;
        }
        if (stop < start) {
            range.error = QStringLiteral("the range '%1' ends before it starts").arg(item.trimmed());
            return range;
        }
        if ((stop - start) / step + range.values.size() >= designRangeLimit) {
            range.error = QStringLiteral("the range '%1' has more than %2 values").arg(item.trimmed()).arg(designRangeLimit);
            return range;
        }
        for (std::int64_t v = start; v <= stop; v += step)
            add(toDouble(v, digits));
    }
    return range;
}
