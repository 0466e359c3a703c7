#include "stackedspiral.h"

#include "spiralestimate.h"
#include "spiralrefplanes.h"

#include <algorithm>
#include <cmath>

namespace {

cSonVertex mirrored(const cSonVertex& v, double cy)
{
    return cSonVertex(v.x, 2 * cy - v.y);
}

// The sides a feed of feedQuadrant q reaches: 1 TOP, 3 BOTTOM.
QString wallOf(int quadrant)
{
    return quadrant == 1 ? QStringLiteral("TOP") : QStringLiteral("BOTTOM");
}

} // namespace

cStackedSpiral::cStackedSpiral(int sides, double turns, double radius, double spiralWidth, double spacing,
                               QStringList* metalNames, QStringList* layerFunctions)
    : cNSidedSpiral(sides, turns, radius, spiralWidth, spacing, spiralWidth, metalNames, layerFunctions)
{
}

bool cStackedSpiral::turnsAllowed(double turns)
{
    const double quarters = 4 * turns;
    if (!std::isfinite(quarters) || std::fabs(quarters - std::round(quarters)) > 1e-9)
        return false;
    return std::fmod(std::fabs(std::round(quarters)), 2.0) == 1;
}

void cStackedSpiral::addMirroredToSonnet(cSonProject* project, int* nextId, int level, int metal)
{
    cSonProject scratch;
    scratch.geo.box = project->geo.box;
    int id = 0;
    addSpiralToSonnet(&scratch, &id, level, metal);
    addFeedToSonnet(&scratch, &id, level, metal);
    const double cy = project->geo.box.yWidth / 2;
    for (cSonPolygon polygon : scratch.geo.polygons) {
        for (cSonVertex& v : polygon.vertices)
            v = mirrored(v, cy);
        polygon.polygonId = (*nextId)++;
        project->geo.polygons.append(polygon);
    }
    // The feed is drawn last; its cap at the wall keeps its vertex index.
    project->geo.ports.append(cSonPort(2, *nextId - 1, 2));
}

void cStackedSpiral::addToSonnet(cSonProject* project)
{
    int nextId = 10;
    const int firstPolygon = int(project->geo.polygons.size());
    const int firstPort = int(project->geo.ports.size());
    const int rows = rowCount();
    for (int i = 0; i < rows; ++i) {
        const int metal = rowMetal(project, i);
        if (rowFunction(i) == QLatin1String("bridge")) {
            addMirroredToSonnet(project, &nextId, i, metal);
        } else if (rowFunction(i) == QLatin1String("spiral")) {
            addSpiralToSonnet(project, &nextId, i, metal);
            addFeedToSonnet(project, &nextId, i, metal);
        }
    }
    if (rows >= 1)
        addViaToSonnet(project, &nextId);

    // Both feeds run the same length to their walls, the mirror's to the
    // opposite one.
    const double length = getRefLength(project);
    const int q = feedQuadrant();
    spiralSetRefPlane(&project->geo, wallOf(q), length, firstPolygon, firstPort);
    spiralSetRefPlane(&project->geo, wallOf(q == 1 ? 3 : 1), length, firstPolygon, firstPort);
}

cConductorPath cStackedSpiral::conductorPath(cSonProject* project)
{
    // The upper spiral as the n-sided one reads it, without its underpass,
    // then the same pieces mirrored and walked back out on the lower level.
    cConductorPath path = cNSidedSpiral::conductorPath(project);
    if (!path.segments.isEmpty() && path.segments.last().kind == conductorBridge)
        path.segments.removeLast();
    const int lowerLevel = path.bridgeLevels.value(0, -1);
    const double cy = project->geo.box.yWidth / 2;
    for (int i = int(path.segments.size()) - 1; i >= 0; --i) {
        cConductorSegment s = path.segments.at(i);
        const cSonVertex from = mirrored(cSonVertex(s.x2, s.y2), cy);
        const cSonVertex to = mirrored(cSonVertex(s.x1, s.y1), cy);
        s.x1 = from.x;
        s.y1 = from.y;
        s.x2 = to.x;
        s.y2 = to.y;
        s.level = lowerLevel;
        s.role = conductorOnBridge;
        s.port = s.port == 1 ? 2 : s.port;
        path.segments.append(s);
    }
    return path;
}

QString cStackedSpiral::estimatedInductanceText(double lengthScale, double inductanceScale)
{
    double currentSheet = 0;
    double wheeler = 0;
    estimatedInductances(lengthScale, &currentSheet, &wheeler);
    return estimateRangeText(2 * std::min(currentSheet, wheeler) * inductanceScale,
                             4 * std::max(currentSheet, wheeler) * inductanceScale);
}
