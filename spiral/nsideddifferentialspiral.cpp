#include "nsideddifferentialspiral.h"

#include "nsidedspiral.h"
#include "spiralestimate.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <utility>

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
    if (angles45Active() && g.p > 0)
        return g.cy - grid.axis(int(std::llround((r - g.w / 2 - g.b) / g.p))) * grid.g;
    return g.cy - apexDistance(r);
}

double cNSidedDifferentialSpiral::apexBottomY(double r, const cFrame& g)
{
    if (angles45Active() && g.p > 0)
        return g.cy + grid.axis(int(std::llround((r - g.w / 2 - g.b) / g.p))) * grid.g;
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

// The 45-degree layout's sizes in grid steps: track and gaps rounded up to
// whole steps on each kind of side (w and s across the axis-parallel sides,
// w sqrt 2 and s sqrt 2 along an axis on the slanted ones), the inner edges
// of turn 0 rounded to the grid. The crossings jog by one pitch; their
// slanted edges are on the grid when the jog starts half a step off the
// middle for some parities. The feed gap is even, so that the two feeds
// mirror each other on the grid; the centre tap has the track's parity, so
// that its branches' edges are on the grid where the track's centre is.
// A centre line through points given in grid steps.
cSonAuxPath cNSidedDifferentialSpiral::cSteps::path(double width,
                                                    std::initializer_list<std::pair<double, double>> points) const
{
    cSonAuxPath line(width);
    for (const auto& [x, y] : points)
        line.addVertex(point(x, y));
    return line;
}

cNSidedDifferentialSpiral::cSteps cNSidedDifferentialSpiral::steps(cSonProject* project) const
{
    cSteps t;
    t.g = gridStep > 0 ? gridStep : spiralManufacturingGrid(*project);
    t.cx = project->geo.box.xWidth / 2;
    t.cy = project->geo.box.yWidth / 2;
    const double g = t.g;
    auto up = [g](double length) { return (long long)(std::ceil(length / g - 1e-9)); };
    const double root2 = std::sqrt(2.0);
    t.w = std::max(1LL, up(spiralWidth));
    t.ws = std::max(1LL, up(spiralWidth * root2));
    const long long space = std::max(1LL, up(spacing));
    t.p = t.w + space;
    t.ps = t.ws + std::max(1LL, up(spacing * root2));
    t.wb = std::max(1LL, up(bridgeWidth));
    if ((t.wb - t.w) % 2 != 0)
        ++t.wb;
    t.f = std::max(2LL, up(feedSpacingAuto ? spacing : feedSpacing));
    t.f += t.f % 2;
    t.a0 = double(std::llround(radius / g)) + double(t.w) / 2;
    t.l0 = double(std::llround(radius * root2 / g)) + double(t.ws) / 2;
    t.y1 = double(t.p) / 2 + ((space + t.ws) % 2 != 0 ? 0.5 : 0);
    const double e = std::max(spiralWidth / (2 * root2), project->geo.box.cellSizeY()) / g;
    t.band = (long long)(std::ceil(t.y1 + e - 1e-9));
    return t;
}

void cNSidedDifferentialSpiral::addToSonnet(cSonProject* project)
{
    if (angles45Active()) {
        gridStep = spiralManufacturingGrid(*project);
        grid = steps(project);
    }
    cDifferentialSpiral::addToSonnet(project);
}

cConductorPath cNSidedDifferentialSpiral::conductorPath(cSonProject* project)
{
    if (angles45Active()) {
        gridStep = spiralManufacturingGrid(*project);
        grid = steps(project);
    }
    return cDifferentialSpiral::conductorPath(project);
}

double cNSidedDifferentialSpiral::getRefLength(cSonProject* project)
{
    if (!angles45Active())
        return cDifferentialSpiral::getRefLength(project);
    const cSteps t = steps(project);
    const int n = frame(project).n;
    return project->geo.box.xWidth / 2 - (t.axis(n - 1) + double(t.w) / 2) * t.g;
}

// The pieces of cDifferentialSpiral::BuildListOfPathes, in its order, on
// the lines of the 45-degree layout: half-turns from the band's edge round
// the polygon's corners, crossings that jog at 45 degrees, the inner link,
// the feed stubs and the feeds.
void cNSidedDifferentialSpiral::BuildListOfPathes(cSonProject* project)
{
    if (!angles45Active()) {
        cDifferentialSpiral::BuildListOfPathes(project);
        return;
    }
    grid = steps(project);
    const cSteps& t = grid;
    const int n = frame(project).n;
    const double band = double(t.band);
    auto path = [&t](double width, std::initializer_list<std::pair<double, double>> points) {
        return t.path(width, points);
    };
    for (int k = 0; k < n; ++k) {
        const double a = t.axis(k);
        const double l = t.slanted(k);
        for (const double sign : {-1.0, 1.0}) {
            cSonAuxPath half = sides == 8 ? path(spiralWidth, {{a, sign * band},
                                                               {a, sign * (l - a)},
                                                               {l - a, sign * a},
                                                               {a - l, sign * a},
                                                               {-a, sign * (l - a)},
                                                               {-a, sign * band}})
                                          : path(spiralWidth, {{a, sign * band}, {a, sign * a}, {-a, sign * a},
                                                               {-a, sign * band}});
            spiralPaths.append(half);
        }
    }
    const double linkX = n % 2 ? t.axis(0) : -t.axis(0);
    spiralPaths.append(path(spiralWidth, {{linkX, band}, {linkX, -band}}));

    const double p = double(t.p);
    auto addCrossing = [&](double x) {
        spiralPaths.append(path(spiralWidth, {{x, band}, {x, t.y1}, {x + p, t.y1 - p}, {x + p, -band}}));
        bridgePaths.append(path(spiralWidth, {{x, -band}, {x, -t.y1}, {x + p, p - t.y1}, {x + p, band}}));
    };
    for (int i = 0; i < n - 1; i += 2)
        addCrossing(n % 2 ? t.axis(i + 1) : t.axis(i));
    for (int j = 1; j < n - 1; j += 2)
        addCrossing(n % 2 ? -t.axis(j) : -t.axis(j + 1));

    const double xo = -t.axis(n - 1);
    const double w = double(t.w);
    const double feedEdge = double(t.f) / 2 + w;
    if (band > feedEdge) {
        spiralPaths.append(path(spiralWidth, {{xo, band}, {xo, feedEdge}}));
        spiralPaths.append(path(spiralWidth, {{xo, -band}, {xo, -feedEdge}}));
    }
    const double wall = -t.cx / t.g;
    spiralPaths.append(path(spiralWidth, {{xo + w / 2, feedEdge - w / 2}, {wall, feedEdge - w / 2}}));
    spiralPaths.append(path(spiralWidth, {{xo + w / 2, w / 2 - feedEdge}, {wall, w / 2 - feedEdge}}));

    if (centerTap)
        BuildCenterTap(project);
}

// cDifferentialSpiral::BuildCenterTap on the grid: the branches pass the
// band half their width (rounded up) beyond its edge; pieces along the
// symmetry line of an odd number of steps lie half a step below it.
void cNSidedDifferentialSpiral::BuildCenterTap(cSonProject* project)
{
    if (!angles45Active()) {
        cDifferentialSpiral::BuildCenterTap(project);
        return;
    }
    const cSteps& t = grid;
    const int n = frame(project).n;
    auto path = [&t](double width, std::initializer_list<std::pair<double, double>> points) {
        return t.path(width, points);
    };
    const double w = double(t.w), wb = double(t.wb), p = double(t.p);
    const double a0 = t.axis(0);
    const double tapY = double(t.w % 2) / 2;
    const double wall = (project->geo.box.xWidth - t.cx) / t.g;
    if (n > 1) {
        const int m = n - n % 2 + 1;
        double xt = a0;
        if (n % 2 == 0) {
            const double y = double(t.wb % 2) / 2;
            centerTapPaths.append(path(bridgeWidth, {{-a0 - w / 2, y}, {a0 - p - wb / 2, y}}));
            xt = a0 - p;
        }
        const double xm = xt + m * p;
        const double below = double(t.band) + double((t.wb + 1) / 2) + wb / 2;
        centerTapPaths.append(path(bridgeWidth, {{xt, 0}, {xt, below}, {xm, below}, {xm, 0}}));
        centerTapPaths.append(path(bridgeWidth, {{xt, 0}, {xt, -below}, {xm, -below}, {xm, 0}}));
        centerTapPaths.append(path(spiralWidth, {{xm + wb / 2, tapY}, {wall, tapY}}));
    } else {
        const double middle = a0 + double(t.w % 2) / 2;
        centerTapPaths.append(path(spiralWidth, {{middle, tapY}, {a0 + w / 2, tapY}}));
        centerTapPaths.append(path(spiralWidth, {{middle, tapY}, {a0 - w / 2, tapY}}));
        centerTapPaths.append(path(spiralWidth, {{a0 + std::min(wb, w) / 2, tapY}, {wall, tapY}}));
    }
}

namespace {

// A line n . q = level with an integer normal (axis-parallel or diagonal).
struct cStepLine
{
    double nx, ny, level;
};

bool meetLines(const cStepLine& a, const cStepLine& b, double* x, double* y)
{
    const double det = a.nx * b.ny - a.ny * b.nx;
    if (det == 0)
        return false;
    *x = (a.level * b.ny - b.level * a.ny) / det;
    *y = (a.nx * b.level - b.nx * a.level) / det;
    return true;
}

double sign(double v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

} // namespace

// The outline of a path whose segments are all at multiples of 45 degrees:
// each edge the line half the track (w or ws steps) to each side of its
// segment, each vertex where two edges meet, square ends; the order of
// cSonAuxPath::appendOutline (forward on the +pi/2 side, back on the other,
// closed). Vertices a whole number of steps from the centre are put on it
// exactly.
void cNSidedDifferentialSpiral::pathOutline(const cSonAuxPath& path, QList<cSonVertex>* outline) const
{
    if (!angles45Active() || grid.g <= 0) {
        cDifferentialSpiral::pathOutline(path, outline);
        return;
    }
    const cSteps& t = grid;
    const bool tap = path.width == bridgeWidth && bridgeWidth != spiralWidth;
    const double halfAxis = double(tap ? t.wb : t.w) / 2;
    const double halfSlanted = double(tap ? t.wb : t.ws) / 2;
    // The centre line in steps, repeated and collinear points left out.
    QList<QPointF> points;
    for (const cSonVertex& v : path.points) {
        const QPointF q((v.x - t.cx) / t.g, (v.y - t.cy) / t.g);
        if (!points.isEmpty() && std::hypot(q.x() - points.last().x(), q.y() - points.last().y()) < 1e-6)
            continue;
        if (points.size() >= 2) {
            const QPointF& a = points.at(points.size() - 2);
            const QPointF& b = points.last();
            if (sign(b.x() - a.x()) == sign(q.x() - b.x()) && sign(b.y() - a.y()) == sign(q.y() - b.y()))
                points.removeLast();
        }
        points.append(q);
    }
    if (points.size() < 2) {
        cDifferentialSpiral::pathOutline(path, outline);
        return;
    }
    auto onGrid = [&t](double x, double y) {
        const double rx = std::round(x), ry = std::round(y);
        return t.point(std::fabs(x - rx) < 1e-6 ? rx : x, std::fabs(y - ry) < 1e-6 ? ry : y);
    };
    const int segments = int(points.size()) - 1;
    auto edge = [&](int i, double side) {
        const QPointF& a = points.at(i);
        const QPointF& b = points.at(i + 1);
        const double dx = sign(b.x() - a.x()), dy = sign(b.y() - a.y());
        const cStepLine line {-dy, dx, -dy * a.x() + dx * a.y()};
        const double half = dx != 0 && dy != 0 ? halfSlanted : halfAxis;
        return cStepLine {line.nx, line.ny, line.level + side * half};
    };
    auto cap = [&](int i, bool atEnd) {
        const QPointF& a = points.at(i);
        const QPointF& b = points.at(i + 1);
        const double dx = sign(b.x() - a.x()), dy = sign(b.y() - a.y());
        const QPointF& at = atEnd ? b : a;
        return cStepLine {dx, dy, dx * at.x() + dy * at.y()};
    };
    auto side = [&](double s) {
        QList<cSonVertex> vertices;
        double x = 0, y = 0;
        if (meetLines(cap(0, false), edge(0, s), &x, &y))
            vertices.append(onGrid(x, y));
        for (int i = 0; i + 1 < segments; ++i) {
            if (meetLines(edge(i, s), edge(i + 1, s), &x, &y))
                vertices.append(onGrid(x, y));
        }
        if (meetLines(cap(segments - 1, true), edge(segments - 1, s), &x, &y))
            vertices.append(onGrid(x, y));
        return vertices;
    };
    const QList<cSonVertex> plus = side(1);
    const QList<cSonVertex> minus = side(-1);
    outline->append(plus);
    for (int i = int(minus.size()) - 1; i >= 0; --i)
        outline->append(minus.at(i));
    outline->append(plus.first());
}

// The vias are drawn from the track's centre lines, one cell in from its
// sides: in the 45-degree layout their corners are put on the grid too.
void cNSidedDifferentialSpiral::placedVias(cSonProject* project, int first)
{
    if (!angles45Active() || grid.g <= 0)
        return;
    for (int i = first; i < project->geo.polygons.size(); ++i) {
        for (cSonVertex& v : project->geo.polygons[i].vertices)
            v = grid.point(std::round((v.x - grid.cx) / grid.g), std::round((v.y - grid.cy) / grid.g));
    }
}
