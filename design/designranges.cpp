#include "designranges.h"

#include <QSet>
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

// The largest count of units a range end or step may have once scaled to
// the finest number of decimals among the three: far inside int64, so that
// start + count * step never overflows.
constexpr std::int64_t unitLimit = 1000000000000000000LL; // 10^18

// units * 10^(to - from), false when it would pass unitLimit.
bool scaled(std::int64_t units, int from, int to, std::int64_t* result)
{
    for (int i = from; i < to; ++i) {
        if (units > unitLimit / 10 || units < -unitLimit / 10)
            return false;
        units *= 10;
    }
    *result = units;
    return true;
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
    // Duplicates by value (0 and -0 are one), found in constant time.
    QSet<double> seen;
    auto add = [&range, &seen](double v) {
        if (v == 0)
            v = 0; // -0 prints as "-0"
        if (!seen.contains(v)) {
            seen.insert(v);
            range.values << v;
        }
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
            if (range.values.size() > designRangeLimit) {
                range.error = QStringLiteral("the list has more than %1 values").arg(designRangeLimit);
                return range;
            }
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
                range.error = QStringLiteral("'%1' in the range '%2' is not a decimal number of at most 15 digits "
                                             "before and 9 after the point")
                                  .arg(parts.at(k).trimmed(), item.trimmed());
                return range;
            }
        }
        const int digits = qMax(d[0], qMax(d[1], d[2]));
        std::int64_t start = 0;
        std::int64_t stop = 0;
        std::int64_t step = 0;
        if (!scaled(u[0], d[0], digits, &start) || !scaled(u[1], d[1], digits, &stop)
            || !scaled(u[2], d[2], digits, &step)) {
            range.error = QStringLiteral("the range '%1' has more digits than its steps can be counted exactly "
                                         "(at most 18 in all, counting the decimals of the finest of its numbers)")
                              .arg(item.trimmed());
            return range;
        }
        if (step <= 0) {
            range.error = QStringLiteral("the step of '%1' is not positive").arg(item.trimmed());
            return range;
        }
        if (stop < start) {
            range.error = QStringLiteral("the range '%1' ends before it starts").arg(item.trimmed());
            return range;
        }
        // Both ends lie within +-10^18, so the difference fits int64.
        if ((stop - start) / step >= designRangeLimit - range.values.size()) {
            range.error = QStringLiteral("the range '%1' has more than %2 values").arg(item.trimmed()).arg(designRangeLimit);
            return range;
        }
        const std::int64_t count = (stop - start) / step;
        for (std::int64_t k = 0; k <= count; ++k)
            add(toDouble(start + k * step, digits));
    }
    return range;
}
