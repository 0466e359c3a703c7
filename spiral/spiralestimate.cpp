#include "spiralestimate.h"

#include "sonnetstream.h"

cSpiralCoefficients spiralCoefficients(int sides)
{
    switch (sides) {
    case 4:
    case 5:
        return {1.27, 2.07, 0.18, 0.13, 2.9405307237600463e-06, 2.75};
    case 6:
    case 7:
        return {1.09, 2.23, 0, 0.17, 2.9279643531456875e-06, 3.82};
    case 8:
    case 9:
    case 10:
    case 11:
        return {1.07, 2.29, 0, 0.19, 2.8274333882308137e-06, 3.55};
    default:
        return {1.0, 2.46, 0, 0.2, 2.8274333882308137e-06, 3.55};
    }
}

QString estimateNumberText(double value)
{
    return sonnetNumberText(value);
}

QString estimateRangeText(double currentSheet, double wheeler)
{
    if (wheeler > currentSheet)
        return estimateNumberText(currentSheet) + QLatin1String(" to ") + estimateNumberText(wheeler);
    return estimateNumberText(wheeler) + QLatin1String(" to ") + estimateNumberText(currentSheet);
}
