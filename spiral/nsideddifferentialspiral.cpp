#include "nsideddifferentialspiral.h"

#include "spiralestimate.h"

#include <cmath>

namespace {
constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;
} // namespace

cNSidedDifferentialSpiral::cNSidedDifferentialSpiral(double turns, int sides, double radius, double spiralWidth,
                                                     double spacing, double bridgeWidth, bool feedSpacingAuto,
                                                     double feedSpacing, bool centerTap, QStringList* metalNames,
                                                     QStringList* layerFunctions)
    : cDifferentialSpiral(turns, radius, spiralWidth, spacing, bridgeWidth, feedSpacingAuto, feedSpacing, centerTap,
                          metalNames, layerFunctions)
    , sides(sides)
{
}

void cNSidedDifferentialSpiral::addConnection(cSonAuxPath* path, bool mirror, double centreX, double centreY,
                                              double radius, double offset)
{
    const double cornerRadius = radius / std::cos(pi / sides);
    const double sign = mirror ? -1 : 1;
    const int corners = sides / 2;
    const double step = twoPi / sides;

    path->addPoint(centreX + radius, centreY + sign * (radius * 0 + offset));
    double a = step * 0.5;
    for (int j = 0; j < corners; ++j) {
        path->addPoint(centreX + cornerRadius * std::cos(a), centreY + sign * cornerRadius * std::sin(a));
        a += step;
    }
    path->addPoint(centreX + radius * std::cos(pi), centreY + sign * (radius * std::sin(pi) + offset));
}

void cNSidedDifferentialSpiral::addHalfTurn(cSonAuxPath* path, bool mirror, double r, const cFrame& g)
{
    addConnection(path, mirror, g.cx, g.cy, r, g.p / 2 + 2 * g.e);
}

double cNSidedDifferentialSpiral::apexDistance(double r) const
{
    return sides % 4 == 0 ? r : r / std::cos(pi / sides);
}

double cNSidedDifferentialSpiral::apexTopY(double r, const cFrame& g)
{
    return g.cy - apexDistance(r);
}

double cNSidedDifferentialSpiral::apexBottomY(double r, const cFrame& g)
{
    return g.cy + apexDistance(r);
}

double cNSidedDifferentialSpiral::getSizeX()
{
    return 2 * ((turns + 0.5) * spiralWidth + radius + turns * spacing);
}

double cNSidedDifferentialSpiral::getSizeY()
{
    return getSizeX();
}

QString cNSidedDifferentialSpiral::estimatedInductanceText(double lengthScale, double inductanceScale)
{
    // Negative side counts select the last coefficient row, as any number
    // outside 4 to 11 does.
    const cSpiralCoefficients k = spiralCoefficients(sides);
    const double dOut = getDiameter() * lengthScale;
    const double dIn = 2 * radius * lengthScale;
    const double dAvg = 0.5 * (dOut + dIn);
    const double rho = (dOut - dIn) / (dOut + dIn);
    const double currentSheet = inductanceScale * (std::log(k.c2 / rho) + k.c3 * rho + k.c4 * rho * rho) * k.c1
        * turns * turns * currentSheetFactor * dAvg;
    const double wheeler = inductanceScale * dAvg * k.k1Mu0 * turns * turns / (1 + k.k2 * rho);
    return estimateRangeText(currentSheet, wheeler);
}

double cNSidedDifferentialSpiral::minimumRadius(double spiralWidth, double spacing, int sides, double cellSize)
{
    const double e = qMax(spiralWidth * 0.5 / 1.4142135623730951, cellSize);
    const double angle = pi / sides;
    return (4 * e + spiralWidth + spacing) / (2 * (std::sin(angle) / std::cos(angle)));
}
