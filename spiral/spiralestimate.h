#ifndef SPIRALESTIMATE_H
#define SPIRALESTIMATE_H

// Closed-form inductance estimates for planar spirals: the current-sheet
// expression and the modified Wheeler expression, with the published
// coefficient sets for square, hexagonal, octagonal and circular spirals.
// Diameters in metres, inductances in henries.

#include <QString>

struct cSpiralCoefficients
{
    double c1, c2, c3, c4; // current-sheet
    double k1Mu0, k2;      // modified Wheeler, K1 already times mu0 (H/m)
};

// 4, 5 sides: square; 6, 7: hexagonal; 8 to 11: octagonal; any other
// number: circular current-sheet set with the octagonal Wheeler set.
cSpiralCoefficients spiralCoefficients(int sides);

// mu0 / 2 = 2 pi 1e-7 H/m, the factor of the current-sheet expression.
constexpr double currentSheetFactor = 6.283185307179586e-7;

// A number as the estimate shows it: 6 significant digits, trailing zeros
// dropped, exponent form below 1e-4 and from 1e6 (a text stream's default).
QString estimateNumberText(double value);

// The two estimates of a range, smaller first; equal values show wheeler first.
QString estimateRangeText(double currentSheet, double wheeler);

#endif
