#ifndef DESIGNRANGES_H
#define DESIGNRANGES_H

// Lists and ranges of option values, as the sweep and design commands take
// them: "a,b,c", "start:stop:step" (both ends included) or a mix of the two
// ("2,3:5:0.5"). Steps are counted in exact decimal digits, so 0:1:0.1 gives
// eleven values that print as 0, 0.1, ... 1 with no drift.

#include <QString>
#include <QVector>

struct cDesignRange
{
    QVector<double> values; // in the order given, duplicates removed
    QString error;          // empty when the text was read completely
};

// The most values one option may expand to.
constexpr int designRangeLimit = 100000;

cDesignRange designParseRange(const QString& text);

#endif
