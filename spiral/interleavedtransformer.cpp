#include "interleavedtransformer.h"

#include "nsidedspiral.h"
#include "spiralestimate.h"
#include "spiralrefplanes.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>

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
    if (taps)
        addTapsToSonnet(project, firstPolygon, firstPort);
}

bool cInterleavedTransformer::tapPoints(cSonProject* project, cTap out[2])
{
    const double cx = project->geo.box.xWidth / 2;
    const double cy = project->geo.box.yWidth / 2;
    for (int k = 0; k < 2; ++k) {
        double x = 0;
        double y = 0;
        if (!conductorTrackMiddle((k == 0 ? winding : secondaryWinding)->conductorPath(project), &x, &y))
            return false;
        cSonVertex point(x, y);
        if (k == 1)
            point = turned(point, cx, cy);
        out[k].point = point;
        // On the axis itself the primary's lead goes up and the secondary's
        // down, as their turned positions would have them.
        out[k].top = k == 0 ? point.y <= cy : point.y < cy;
    }
    return true;
}

cConductorSegment cInterleavedTransformer::tapLead(cSonProject* project, const cTap& tap, int port) const
{
    cConductorSegment s;
    s.x1 = s.x2 = tap.point.x;
    s.y1 = tap.point.y;
    s.y2 = tap.top ? 0 : project->geo.box.yWidth;
    s.width = bridgeWidth;
    s.level = conductorLevels(layerFunctions, "bridge").value(0, -1);
    s.role = conductorOnBridge;
    s.kind = conductorCenterTap;
    s.port = port;
    return s;
}

QString cInterleavedTransformer::tapProblem(cSonProject* project, const QString& unit, QVector<QPointF>* where)
{
    const double tiny = 1e-9 * std::max(project->geo.box.xWidth, project->geo.box.yWidth);
    auto length = [&](double v) {
        v = std::fabs(v) < tiny ? 0 : v;
        return unit.isEmpty() ? estimateNumberText(v) : estimateNumberText(v) + QLatin1Char(' ') + unit;
    };
    cTap tap[2];
    if (!taps || !tapPoints(project, tap))
        return QString();
    const double cy = project->geo.box.yWidth / 2;
    const char* const names[] = {"primary", "secondary"};
    // The underpasses and their vias lie on the axis, max(w, bw) / 2 to
    // either side; each lead's near end reaches bw / 2 beyond its tap.
    const double axis = std::max(spiralWidth, bridgeWidth) / 2;
    for (int k = 0; k < 2; ++k) {
        const double clearance = std::fabs(tap[k].point.y - cy) - bridgeWidth / 2 - axis;
        if (tap[k].top != (tap[k].point.y < cy) || clearance < spacing) {
            if (where)
                *where << QPointF(tap[k].point.x, tap[k].point.y);
            return QStringLiteral("The %1's centre tap, at half its turns' length, lies %2 from the horizontal axis, "
                                  "where the underpasses run: its lead on the bridge level needs %3 to keep a "
                                  "spacing from them. Change the turns, radius, width or spacing so that the tap "
                                  "moves away from the axis, or leave the centre taps out.")
                .arg(QLatin1String(names[k]))
                .arg(length(std::fabs(tap[k].point.y - cy)), length(bridgeWidth / 2 + axis + spacing));
        }
    }
    if (tap[0].top == tap[1].top && std::fabs(tap[0].point.x - tap[1].point.x) < bridgeWidth + spacing) {
        if (where)
            *where << QPointF(tap[0].point.x, tap[0].point.y) << QPointF(tap[1].point.x, tap[1].point.y);
        return QStringLiteral("The centre taps' leads both run to the %1 wall, %2 apart: they need %3 (the bridge "
                              "width and a spacing). Change the turns, radius, width or spacing, or leave the "
                              "centre taps out.")
            .arg(tap[0].top ? QStringLiteral("TOP") : QStringLiteral("BOTTOM"))
            .arg(length(std::fabs(tap[0].point.x - tap[1].point.x)), length(bridgeWidth + spacing));
    }
    return QString();
}

void cInterleavedTransformer::addTapsToSonnet(cSonProject* project, int firstPolygon, int firstPort)
{
    cTap tap[2];
    if (!tapPoints(project, tap))
        return;
    QList<int> bridgeRows;
    int lo = rowCount();
    int hi = -1;
    for (int i = 0; i < rowCount(); ++i) {
        const QString f = rowFunction(i);
        if (f == QLatin1String("bridge"))
            bridgeRows << i;
        if (f == QLatin1String("bridge") || f == QLatin1String("spiral")) {
            lo = std::min(lo, i);
            hi = std::max(hi, i);
        }
    }
    int nextId = 10;
    for (const cSonPolygon& polygon : project->geo.polygons)
        nextId = std::max(nextId, polygon.polygonId + 1);
    const double boxY = project->geo.box.yWidth;
    const double bw = bridgeWidth;
    bool planes[2] = {false, false}; // TOP, BOTTOM
    for (int k = 0; k < 2; ++k) {
        const cSonVertex& t = tap[k].point;
        for (int row : bridgeRows) {
            addLineToSonnet(project, &nextId, row, rowMetal(project, row), t.x, t.y, t.x,
                            tap[k].top ? bw / 2 : boxY - bw / 2, bw);
            if (row == bridgeRows.first())
                project->geo.ports.append(cSonPort(5 + k, nextId - 1, 2));
        }
        // The via fits the track at any angle and the lead's end.
        if (hi > lo) {
            cSonPolygon via(t.x, t.y, std::min(spiralWidth / std::sqrt(2.0), bw) / 2, static_cast<unsigned int>(lo),
                            static_cast<unsigned int>(hi));
            via.polygonId = nextId++;
            project->geo.polygons.append(via);
        }
        planes[tap[k].top ? 0 : 1] = true;
    }
    // Each plane stops at the windings' nearest vertex to its wall.
    const double far = std::numeric_limits<double>::infinity();
    if (planes[0])
        spiralSetRefPlane(&project->geo, QStringLiteral("TOP"), far, firstPolygon, firstPort);
    if (planes[1])
        spiralSetRefPlane(&project->geo, QStringLiteral("BOTTOM"), far, firstPolygon, firstPort);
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
    cConductorPath path = winding->conductorPath(project);
    cTap tap[2];
    if (taps && tapPoints(project, tap))
        path.centerTap << tapLead(project, tap[0], 5);
    return path;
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
    cTap tap[2];
    if (taps && tapPoints(project, tap))
        path.centerTap << tapLead(project, tap[1], 6);
    return path;
}

QString cInterleavedTransformer::estimatedInductanceText(double lengthScale, double inductanceScale)
{
    return winding->estimatedInductanceText(lengthScale, inductanceScale);
}
