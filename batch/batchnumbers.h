#ifndef BATCHNUMBERS_H
#define BATCHNUMBERS_H

// The one reader of numbers on volutor-batch's command line: a decimal
// number in the C locale, then what the quantity allows, as engineers write
// it. Frequencies take k, M or MEG, G, T, with or without Hz, in either case
// ("2.4GHz", "900K", "2.4g"); m is refused, being milli to SPICE and mega to
// others. Inductances take f, p, n, u, m, with or without H ("2.5n", "2.5nH",
// "500PH"); M is refused for the same reason. Lengths take a unit by name
// (mil, in, um, mm, cm, m) and are converted to the project's length unit.
// Plain numbers take nothing after them.

#include <QString>

enum cBatchQuantity { batchPlain, batchLength, batchFrequency, batchInductance };

struct cBatchNumber
{
    double value = 0;    // in Hz, in henries, in the project's length unit, or as written
    bool hasUnit = false; // a prefix or unit was given (an inductance without one is in the template's unit)
    QString error;        // why the text is not a number of the quantity; empty when it is
};

// projectLengthUnit names the unit lengths are converted to (lengths only).
cBatchNumber batchReadNumber(const QString& text, cBatchQuantity quantity,
                             const QString& projectLengthUnit = QString());

#endif
