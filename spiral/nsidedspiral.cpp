#include "nsidedspiral.h"

#include "designrules.h"
#include "layoutexport.h"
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
// Outward normals of the sides in grid steps, box coordinates (y down),
// clockwise on screen from the RIGHT side; a slanted side's normal is
// (+-1, +-1), so that its line x +- y = L has L in grid steps.
constexpr int normalX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int normalY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

struct cGridLine
{
    int mx, my;
    long long level; // m . p in grid steps
};

// Where two lines meet; the slanted ones meet the axis-parallel ones on the
// grid, and two perpendicular slanted ones when their levels have one parity.
void meet(const cGridLine& a, const cGridLine& b, long long* x, long long* y)
{
    const long long det = a.mx * b.my - a.my * b.mx;
    *x = (a.level * b.my - b.level * a.my) / det;
    *y = (a.mx * b.level - b.mx * a.level) / det;
}

} // namespace

double spiralManufacturingGrid(const cSonProject& project)
{
    const double grid = designRulesOf(project).grid;
    return (grid > 0 ? grid : 0.001) * 1000 / layoutNanometresPerUnit(project.dimensions.lng);
}

void cNSidedSpiral::addToSonnet(cSonProject* project)
{
    if (angles45Active())
        gridStep = spiralManufacturingGrid(*project);
    cRoundSpiral::addToSonnet(project);
}

cConductorPath cNSidedSpiral::conductorPath(cSonProject* project)
{
    if (angles45Active())
        gridStep = spiralManufacturingGrid(*project);
    return cRoundSpiral::conductorPath(project);
}

// The 45-degree walk: every side is a line whose level (its distance from
// the centre, times sqrt 2 on the slanted sides) is a whole number of grid
// steps, and a vertex is where two lines meet. The outer edge's level grows
// by one pitch per turn, spread evenly over the sides and rounded to the
// grid; a turn on is exactly one pitch further. Track and gap are whole grid
// steps, rounded up, on each kind of side: w and s on the axis-parallel
// sides, w sqrt 2 and s sqrt 2 along the axes on the slanted ones, so that
// no track is narrower and no gap smaller than asked. The ends are the
// half sides of the walk: at the start the line through the centre along x,
// at the end the one across the last side.
void cNSidedSpiral::addSpiral45ToSonnet(cSonProject* project, int* nextId, int level, int metal)
{
    const double cx = project->geo.box.xWidth / 2;
    const double cy = project->geo.box.yWidth / 2;
    const double g = gridStep > 0 ? gridStep : spiralManufacturingGrid(*project);
    const int n = sides;
    const double segsReal = std::floor(n * turns);
    const int segs = std::isfinite(segsReal) && std::fabs(segsReal) < 1e8 ? int(segsReal) : 0;
    const int lastSide = segs + 1;
    auto steps = [g](double length) { return (long long)(std::ceil(length / g - 1e-9)); };
    const int stride = 8 / n;
    auto slanted = [stride](int k) { return ((k - 1) * stride) % 2 != 0; };
    const long long widthAxis = steps(spiralWidth);
    long long widthSlanted = steps(spiralWidth * std::sqrt(2.0));
    // A cap across a slanted side meets both of its edges on the grid only
    // when the track is an even number of steps wide along the axes.
    if (slanted(lastSide) && widthSlanted % 2 != 0)
        ++widthSlanted;
    const long long pitchAxis = widthAxis + steps(spacing);
    const long long pitchSlanted = widthSlanted + steps(spacing * std::sqrt(2.0));
    const double start = (radius + spiralWidth / 2) / g;

    auto outer = [&](int k) {
        const int e = ((k - 1) * stride) % 8;
        const bool s = slanted(k);
        const long long pitch = s ? pitchSlanted : pitchAxis;
        // The first turn rounded, the later ones whole pitches beyond it.
        const int first = (k - 1) % n;
        const long long level = std::llround((s ? std::sqrt(2.0) : 1.0) * start + first * double(pitch) / n)
                                + (k - 1) / n * pitch;
        return cGridLine {normalX[e], normalY[e], level};
    };
    auto inner = [&](int k) {
        cGridLine line = outer(k);
        line.level -= slanted(k) ? widthSlanted : widthAxis;
        return line;
    };
    // The line across the last side through the centre (or half a slanted
    // step beside it, for the parity of its corners).
    const cGridLine last = outer(lastSide);
    const cGridLine cap {last.my, -last.mx, slanted(lastSide) ? (last.level % 2 + 2) % 2 : 0};
    const cGridLine startCap {0, 1, 0};

    QList<cSonVertex> outerPoints;
    QList<cSonVertex> innerPoints;
    auto point = [&](long long x, long long y) { return cSonVertex(cx + double(x) * g, cy + double(y) * g); };
    for (const bool isOuter : {true, false}) {
        auto line = [&](int k) { return isOuter ? outer(k) : inner(k); };
        QList<cSonVertex>& points = isOuter ? outerPoints : innerPoints;
        long long x = 0, y = 0;
        meet(startCap, line(1), &x, &y);
        points << point(x, y);
        for (int k = 1; k < lastSide; ++k) {
            meet(line(k), line(k + 1), &x, &y);
            points << point(x, y);
        }
        meet(line(lastSide), cap, &x, &y);
        points << point(x, y);
    }
    const long long middle = outer(1).level - widthAxis / 2;

    cSonPolygon track(*nextId, level, metal, n == 4 ? QStringLiteral("N") : QStringLiteral("V"));
    track.vertices.append(point(middle, 0));
    track.vertices.append(outerPoints);
    for (int i = int(innerPoints.size()) - 1; i >= 0; --i)
        track.vertices.append(innerPoints.at(i));
    track.vertices.append(point(middle, 0));
    endX = innerPoints.last().x;
    endY = innerPoints.last().y;
    project->geo.polygons.append(track);
    ++*nextId;
    addLandingPad(project, nextId, level, metal);
}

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
    if (angles45Active()) {
        addSpiral45ToSonnet(project, nextId, level, metal);
        return;
    }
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
