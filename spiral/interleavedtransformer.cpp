#include "interleavedtransformer.h"

#include "nsidedspiral.h"
#include "spiralrefplanes.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.141592653589793;

cSonVertex turned(const cSonVertex& v, double cx, double cy)
{
    return cSonVertex(2 * cx - v.x, 2 * cy - v.y);
}

// A polygonal spiral whose k-th side lies at the distance b + k (w + s) / n
// from the centre, its normal at k 360 / n degrees: the distance grows by
// the same step on every side, so the spiral turned by half a turn lies
// half a pitch from itself on every side (the n-sided walk grows in steps
// that do not interleave). Sides 0 and nN are halves, from and to the foot
// of their normals; whole turns end on the RIGHT side. The track outline,
// landing pad, feed, underpass and via follow cRoundSpiral's layout, so its
// conductor path and addToSonnet serve unchanged.
class cApothemSpiral : public cNSidedSpiral
{
public:
    using cNSidedSpiral::cNSidedSpiral;

    // Where the lines of sides k and k + 1, moved out by `offset`, meet.
    cSonVertex corner(double cx, double cy, int k, double offset) const
    {
        const double delta = 2 * pi / sides;
        const double step = (spiralWidth + spacing) / sides;
        const double t0 = k * delta;
        const double t1 = (k + 1) * delta;
        const double a0 = radius + k * step + offset;
        const double a1 = radius + (k + 1) * step + offset;
        const double det = std::sin(t1 - t0);
        const double x = (a0 * std::sin(t1) - a1 * std::sin(t0)) / det;
        const double y = (a1 * std::cos(t0) - a0 * std::cos(t1)) / det;
        return cSonVertex(cx + x, cy - y);
    }
    cSonVertex foot(double cx, double cy, int k, double offset) const
    {
        const double a = radius + k * (spiralWidth + spacing) / sides + offset;
        const double t = k * 2 * pi / sides;
        return cSonVertex(cx + a * std::cos(t), cy - a * std::sin(t));
    }
    int lastSide() const
    {
        const double n = std::floor(sides * turns + 0.5);
        return std::isfinite(n) && std::fabs(n) < 1e8 ? int(n) : 0;
    }

    void addSpiralToSonnet(cSonProject* project, int* nextId, int level, int metal) override
    {
        const double cx = project->geo.box.xWidth / 2;
        const double cy = project->geo.box.yWidth / 2;
        const double h = spiralWidth / 2;
        const int last = lastSide();
        QList<cSonVertex> outer;
        QList<cSonVertex> inner;
        for (int side = 0; side <= last; ++side) {
            if (side == 0) {
                outer << foot(cx, cy, 0, h);
                inner << foot(cx, cy, 0, -h);
            }
            if (side < last) {
                outer << corner(cx, cy, side, h);
                inner << corner(cx, cy, side, -h);
            } else {
                outer << foot(cx, cy, last, h);
                inner << foot(cx, cy, last, -h);
            }
        }
        cSonPolygon track(*nextId, level, metal, sides == 4 ? QStringLiteral("N") : QStringLiteral("V"));
        track.vertices << cSonVertex(cx + radius, cy) << outer;
        for (auto v = inner.crbegin(); v != inner.crend(); ++v)
            track.vertices << *v;
        track.vertices << cSonVertex(cx + radius, cy);
        project->geo.polygons.append(track);
        ++*nextId;
        addLandingPad(project, nextId, level, metal);
        const cSonVertex end = foot(cx, cy, last, 0);
        endX = end.x;
        endY = end.y;
    }
    // Whole turns: from the end's foot straight to the RIGHT wall.
    void addFeedToSonnet(cSonProject* project, int* nextId, int level, int metal) override
    {
        addLineToSonnet(project, nextId, level, metal, endX, endY, project->geo.box.xWidth - spiralWidth / 2, endY,
                        spiralWidth);
        project->geo.ports.append(cSonPort(1, *nextId - 1, 2));
    }
    // To the corners of the outer turn, which reach beyond its sides.
    double getRefLength(cSonProject* project) override
    {
        return project->geo.box.xWidth / 2 - outerRadius() / std::cos(pi / sides);
    }
};

} // namespace

namespace {

std::unique_ptr<cRoundSpiral> makeWinding(int sides, double turns, double radius, double spiralWidth, double gap,
                                          double bridgeWidth, QStringList* metalNames, QStringList* functions)
{
    if (sides > 0)
        return std::make_unique<cApothemSpiral>(sides, turns, radius, spiralWidth, gap, bridgeWidth, metalNames,
                                                functions);
    return std::make_unique<cRoundSpiral>(turns, radius, spiralWidth, gap, bridgeWidth, metalNames, functions);
}

} // namespace

cInterleavedTransformer::cInterleavedTransformer(QStringList* metalNames, QStringList* layerFunctions)
    : cRoundSpiral(0, 0, 0, 0, 0, metalNames, layerFunctions)
{
}

cInterleavedTransformer::cInterleavedTransformer(int sides, double turns, double radius, double spiralWidth,
                                                 double spacing, double bridgeWidth, QStringList* metalNames,
                                                 QStringList* layerFunctions, double secondaryTurns)
    : cRoundSpiral(turns, radius, spiralWidth, spacing, bridgeWidth, metalNames, layerFunctions)
    , sides(sides)
{
    maskFunctions(false);
    // One winding's gap holds the other's track: w + 2 s. The winding of
    // fewer turns starts whole pitches further out, so that both outer ends
    // lie on the outer turn, half a turn apart.
    const double windingGap = spiralWidth + 2 * spacing;
    const double pitch = spiralWidth + windingGap;
    const double n2 = secondaryTurns > 0 ? secondaryTurns : turns;
    winding = makeWinding(sides, turns, radius + std::max(0.0, n2 - turns) * pitch, spiralWidth, windingGap,
                          bridgeWidth, metalNames, &primaryFunctions);
    secondaryWinding = makeWinding(sides, n2, radius + std::max(0.0, turns - n2) * pitch, spiralWidth, windingGap,
                                   bridgeWidth, metalNames, &secondaryFunctions);
}

std::unique_ptr<cInterleavedTransformer> cInterleavedTransformer::stacked(int sides, double turns,
                                                                          double secondaryTurns, double radius,
                                                                          double spiralWidth, double spacing,
                                                                          double bridgeWidth, QStringList* metalNames,
                                                                          QStringList* layerFunctions)
{
    std::unique_ptr<cInterleavedTransformer> t(new cInterleavedTransformer(metalNames, layerFunctions));
    t->turns = turns;
    t->radius = radius;
    t->spiralWidth = spiralWidth;
    t->spacing = spacing;
    t->bridgeWidth = bridgeWidth;
    t->sides = sides;
    t->maskFunctions(true);
    const double n2 = secondaryTurns > 0 ? secondaryTurns : turns;
    t->winding = makeWinding(sides, turns, radius, spiralWidth, spacing, bridgeWidth, metalNames, &t->primaryFunctions);
    t->secondaryWinding = makeWinding(sides, n2, radius + (spiralWidth + spacing) / 2, spiralWidth, spacing,
                                      bridgeWidth, metalNames, &t->secondaryFunctions);
    return t;
}

void cInterleavedTransformer::maskFunctions(bool stackedSecondary)
{
    primaryFunctions.clear();
    secondaryFunctions.clear();
    const QString none = QStringLiteral("none");
    const QString spiral = QStringLiteral("spiral");
    for (const QString& f : layerFunctions ? *layerFunctions : QStringList()) {
        const bool secondary = f == QLatin1String("secondary");
        primaryFunctions << (secondary ? none : f);
        if (stackedSecondary)
            secondaryFunctions << (secondary ? spiral : f == spiral ? none : f);
        else
            secondaryFunctions << (secondary ? none : f);
    }
}

void cInterleavedTransformer::addToSonnet(cSonProject* project)
{
    const int firstPolygon = int(project->geo.polygons.size());
    const int firstPort = int(project->geo.ports.size());

    // Each winding as the single spiral draws it, into a copy that knows
    // the template's metals; the secondary's pieces then turned.
    cSonProject drawn[2] = {*project, *project};
    for (int k = 0; k < 2; ++k) {
        drawn[k].geo.polygons.clear();
        drawn[k].geo.ports.clear();
        drawn[k].geo.refPlanes.clear();
        (k == 0 ? winding : secondaryWinding)->addToSonnet(&drawn[k]);
    }

    const double cx = project->geo.box.xWidth / 2;
    const double cy = project->geo.box.yWidth / 2;
    int nextId = 10;
    QHash<int, int> ids[2];
    for (int k = 0; k < 2; ++k) {
        for (cSonPolygon polygon : drawn[k].geo.polygons) {
            ids[k].insert(polygon.polygonId, nextId);
            if (k == 1) {
                for (cSonVertex& v : polygon.vertices)
                    v = turned(v, cx, cy);
            }
            polygon.polygonId = nextId++;
            project->geo.polygons.append(polygon);
        }
    }
    for (int k = 0; k < 2; ++k) {
        for (cSonPort port : drawn[k].geo.ports) {
            port.link.polygonId = ids[k].value(port.link.polygonId);
            port.portNumber += 2 * k;
            project->geo.ports.append(port);
        }
    }

    // Each plane stops at the windings; the shorter feed sets the length.
    const double length = std::min(winding->getRefLength(&drawn[0]), secondaryWinding->getRefLength(&drawn[1]));
    spiralSetRefPlane(&project->geo, QStringLiteral("LEFT"), length, firstPolygon, firstPort);
    spiralSetRefPlane(&project->geo, QStringLiteral("RIGHT"), length, firstPolygon, firstPort);
}

double cInterleavedTransformer::getDiameter()
{
    return std::max(winding->getDiameter(), secondaryWinding->getDiameter());
}

double cInterleavedTransformer::getSizeX()
{
    return std::max(winding->getSizeX(), secondaryWinding->getSizeX());
}

double cInterleavedTransformer::getSizeY()
{
    return std::max(winding->getSizeY(), secondaryWinding->getSizeY());
}

cConductorPath cInterleavedTransformer::conductorPath(cSonProject* project)
{
    return winding->conductorPath(project);
}

cConductorPath cInterleavedTransformer::secondaryPath(cSonProject* project)
{
    cConductorPath path = secondaryWinding->conductorPath(project);
    const double cx = project->geo.box.xWidth / 2;
    const double cy = project->geo.box.yWidth / 2;
    for (cConductorSegment& s : path.segments) {
        const cSonVertex a = turned(cSonVertex(s.x1, s.y1), cx, cy);
        const cSonVertex b = turned(cSonVertex(s.x2, s.y2), cx, cy);
        s.x1 = a.x;
        s.y1 = a.y;
        s.x2 = b.x;
        s.y2 = b.y;
        if (s.port != 0)
            s.port += 2;
    }
    return path;
}

QString cInterleavedTransformer::estimatedInductanceText(double lengthScale, double inductanceScale)
{
    return winding->estimatedInductanceText(lengthScale, inductanceScale);
}
