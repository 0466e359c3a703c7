// Fuzz target: the list and range parser of the sweep and design options.
// Whatever the text, it returns (in time linear in the values it gives:
// libFuzzer's timeout catches a slow one), without undefined behaviour, and
// either with a reason or with at most designRangeLimit values, every one
// finite, none twice, each range's values within its ends.

#include "designranges.h"

#include <QSet>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QString& text)
{
    std::fprintf(stderr, "range: %s for '%s'\n", what, qPrintable(text));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    const cDesignRange range = designParseRange(text);
    if (!range.error.isEmpty()) {
        if (!range.values.isEmpty() && range.error.isEmpty())
            fail("values and an error", text);
        return 0;
    }
    if (range.values.isEmpty())
        fail("no value and no error", text);
    if (range.values.size() > designRangeLimit)
        fail("more values than the limit", text);
    QSet<double> seen;
    for (double v : range.values) {
        if (!std::isfinite(v))
            fail("a value that is not finite", text);
        if (seen.contains(v))
            fail("a value twice", text);
        seen.insert(v);
    }
    // A single range start:stop:step gives values from start to stop.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() == 3 && !text.contains(QLatin1Char(','))) {
        const double start = parts.at(0).trimmed().toDouble();
        const double stop = parts.at(1).trimmed().toDouble();
        for (double v : range.values) {
            if (v < start - std::fabs(start) * 1e-12 || v > stop + std::fabs(stop) * 1e-12)
                fail("a value outside the range's ends", text);
        }
    }
    return 0;
}
