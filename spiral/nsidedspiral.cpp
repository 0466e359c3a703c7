#include "nsidedspiral.h"

#include "spiralestimate.h"

#include <cmath>

namespace {
constexpr double pi = 3.141592653589793;
constexpr double halfPi = 1.5707963267948966;
constexpr double twoPi = 6.283185307179586;

// A walk along polygon sides from (a, 0): the first side is half a polygon
// side long, the middle ones whole sides of an apothem growing by dr per
// side, the last again half a side. Headings in box coordinates (y down),
// starting towards the TOP wall and turning anticlockwise as seen on screen.
struct cSideWalk
{
    int segs;
    double dr;
    double delta;
    double t;

    double heading(int k) const { return 3 * pi / 2 - (k - 1) * delta; }
    double length(double a, int k) const
    {
        if (k == 1)
            return t * a;
        if (k <= segs)
            return 2 * t * (a + (k - 1) * dr);
        return t * (a + segs * dr);
    }
};
} // namespace

cNSidedSpiral::cNSidedSpiral(int sides, double turns, double radius, double spiralWidth, double spacing,
                             double bridgeWidth, QStringList* metalNames, QStringList* layerFunctions)
    : cRoundSpiral(turns, radius, spiralWidth, spacing, bridgeWidth, metalNames, layerFunctions)
    , sides(sides)
{
}

// The outer edge walks the polygon sides from the inner end outwards; the
// inner edge is the same walk w further in, walked back from the end cap.
void cNSidedSpiral::addSpiralToSonnet(cSonProject* project, int* nextId, int level, int metal)
{
    const double cx = project->geo.box.xWidth / 2;
    const double cy = project->geo.box.yWidth / 2;
    const double b = radius;
    const double w = spiralWidth;
    const int n = sides;
    const double segsReal = std::floor(n * turns);
    const int segs = std::isfinite(segsReal) && std::fabs(segsReal) < 1e8 ? int(segsReal) : 0;
    const double delta = twoPi / n;
    const cSideWalk walk {segs, (w + spacing) / n, delta, std::tan(delta / 2)};
    const double r0 = b + w / 2;
    const int lastSide = segs + 1;

    cSonPolygon track(*nextId, level, metal, n == 4 ? QStringLiteral("N") : QStringLiteral("V"));
    track.vertices.append(cSonVertex(cx + b, cy));
    double x = cx + r0;
    double y = cy;
    track.vertices.append(cSonVertex(x, y));
    for (int k = 1; k <= lastSide; ++k) {
        const double length = walk.length(r0, k);
        x += length * std::cos(walk.heading(k));
        y += length * std::sin(walk.heading(k));
        track.vertices.append(cSonVertex(x, y));
    }
    const double across = walk.heading(lastSide) - halfPi;
    x += w * std::cos(across);
    y += w * std::sin(across);
    track.vertices.append(cSonVertex(x, y));
    endX = x;
    endY = y;
    for (int k = lastSide; k >= 1; --k) {
        const double length = walk.length(r0 - w, k);
        x -= length * std::cos(walk.heading(k));
        y -= length * std::sin(walk.heading(k));
        track.vertices.append(cSonVertex(x, y));
    }
    track.vertices.append(cSonVertex(cx + b, cy));
    project->geo.polygons.append(track);
    ++*nextId;
    addLandingPad(project, nextId, level, metal);
}

// From the end cap of the track to the wall its last side faces.
void cNSidedSpiral::addFeedToSonnet(cSonProject* project, int* nextId, int level, int metal)
{
    const double boxX = project->geo.box.xWidth;
    const double boxY = project->geo.box.yWidth;
    const double w = spiralWidth;
    const double xe = endX;
    const double ye = endY;

    switch (feedQuadrant()) {
    case 0:
        addLineToSonnet(project, nextId, level, metal, xe + w / 2, ye, boxX - w / 2, ye, w);
        break;
    case 1:
        addLineToSonnet(project, nextId, level, metal, xe + w / 2, ye - w / 2, xe + w / 2, w / 2, w);
        break;
    case 2:
        addLineToSonnet(project, nextId, level, metal, xe - w / 2, ye - w / 2, w / 2, ye - w / 2, w);
        break;
    default:
        addLineToSonnet(project, nextId, level, metal, xe - w / 2, ye + w / 2, xe - w / 2, boxY - w / 2, w);
        break;
    }
    project->geo.ports.append(cSonPort(1, *nextId - 1, 2));
}

// From the outer edge of the track's end to the feed wall.
double cNSidedSpiral::getRefLength(cSonProject* project)
{
    const double w = spiralWidth;
    switch (feedQuadrant()) {
    case 0:
        return project->geo.box.xWidth - endX - w;
    case 1:
        return endY - w;
    case 2:
        return endX - w;
    default:
        return project->geo.box.yWidth - endY - w;
    }
}

void cNSidedSpiral::estimatedInductances(double lengthScale, double* currentSheet, double* wheeler)
{
    const cSpiralCoefficients k = spiralCoefficients(sides);
    const double dOut = getDiameter() * lengthScale;
    const double dIn = 2 * radius * lengthScale;
    const double rho = (dOut - dIn) / (dOut + dIn);
    const double dAvg = 0.5 * (dOut + dIn);
    const double n2 = turns * turns;
    *currentSheet = k.c1 * n2 * currentSheetFactor * dAvg * (std::log(k.c2 / rho) + k.c3 * rho + k.c4 * rho * rho);
    *wheeler = k.k1Mu0 * n2 * dAvg / (1 + k.k2 * rho);
}

QString cNSidedSpiral::estimatedInductanceText(double lengthScale, double inductanceScale)
{
    double currentSheet = 0;
    double wheeler = 0;
    estimatedInductances(lengthScale, &currentSheet, &wheeler);
    return estimateRangeText(currentSheet * inductanceScale, wheeler * inductanceScale);
}
