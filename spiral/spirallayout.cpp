#include "spirallayout.h"

#include "designrules.h"
#include "layoutcell.h"
#include "layoutexport.h"
#include "spiralrefplanes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

enum cWall { wallLeft, wallRight, wallTop, wallBottom, wallNone };
const char* const wallNames[] = {"LEFT", "RIGHT", "TOP", "BOTTOM"};

double fromWall(const cSonBox& box, cWall wall, const cSonVertex& v)
{
    return spiralDistanceFromWall(box, int(wall), v);
}

// Along the wall's normal (x for LEFT and RIGHT) and along the wall.
bool normalIsX(cWall wall)
{
    return wall == wallLeft || wall == wallRight;
}
double normal(cWall wall, const cSonVertex& v)
{
    return normalIsX(wall) ? v.x : v.y;
}
double along(cWall wall, const cSonVertex& v)
{
    return normalIsX(wall) ? v.y : v.x;
}
cSonVertex vertexAt(cWall wall, double n, double t)
{
    return normalIsX(wall) ? cSonVertex(n, t) : cSonVertex(t, n);
}

// The polygon's vertices without the closing repeat.
QList<cSonVertex> ring(const cSonPolygon& polygon)
{
    QList<cSonVertex> points = polygon.vertices;
    if (points.size() > 1 && points.first().x == points.last().x && points.first().y == points.last().y)
        points.removeLast();
    return points;
}

void setRing(cSonPolygon* polygon, QList<cSonVertex> points)
{
    if (!points.isEmpty())
        points.append(points.first());
    polygon->vertices = points;
}

int polygonIndex(const cSonGeo& geo, int polygonId)
{
    for (int i = 0; i < geo.polygons.size(); ++i) {
        if (geo.polygons.at(i).polygonId == polygonId)
            return i;
    }
    return -1;
}

// The wall the port's edge lies on, wallNone for none.
cWall portWall(const cSonGeo& geo, const cSonPort& port)
{
    const int index = polygonIndex(geo, port.link.polygonId);
    if (index < 0)
        return wallNone;
    const QList<cSonVertex>& v = geo.polygons.at(index).vertices;
    const int i = port.link.vertex;
    if (i < 0 || i + 1 >= v.size())
        return wallNone;
    const double tolerance = 1e-9 * std::max({1.0, std::fabs(geo.box.xWidth), std::fabs(geo.box.yWidth)});
    for (int w = wallLeft; w < wallNone; ++w) {
        const cWall wall = cWall(w);
        if (std::fabs(fromWall(geo.box, wall, v.at(i))) <= tolerance
            && std::fabs(fromWall(geo.box, wall, v.at(i + 1))) <= tolerance)
            return wall;
    }
    return wallNone;
}

// The part of the ring within distance `cut` of the wall removed
// (Sutherland-Hodgman against one line; points on the line are set exactly).
QList<cSonVertex> clipAt(const QList<cSonVertex>& points, const cSonBox& box, cWall wall, double cut)
{
    QList<cSonVertex> kept;
    const int n = int(points.size());
    // The cut line's coordinate along the normal.
    const double line = wall == wallLeft ? cut : wall == wallRight ? box.xWidth - cut : wall == wallTop ? cut
                                                                                                       : box.yWidth - cut;
    for (int i = 0; i < n; ++i) {
        const cSonVertex& a = points.at(i);
        const cSonVertex& b = points.at((i + 1) % n);
        const double da = fromWall(box, wall, a) - cut;
        const double db = fromWall(box, wall, b) - cut;
        if (da >= 0)
            kept << a;
        if ((da >= 0) != (db >= 0) && da != 0 && db != 0) {
            const double s = da / (da - db);
            const double t = along(wall, a) + s * (along(wall, b) - along(wall, a));
            kept << vertexAt(wall, line, t);
        }
    }
    // No repeated points.
    QList<cSonVertex> clean;
    for (const cSonVertex& v : kept) {
        if (clean.isEmpty() || clean.last().x != v.x || clean.last().y != v.y)
            clean << v;
    }
    while (clean.size() > 1 && clean.first().x == clean.last().x && clean.first().y == clean.last().y)
        clean.removeLast();
    return clean;
}

struct cLead
{
    int port = -1;    // index in geo.ports
    int polygon = -1; // index in geo.polygons
    cWall wall = wallNone;
    double t0 = 0, t1 = 0; // the lead end along the wall
    double end = 0;        // the cut line along the normal
};

// The bounding box of a ring along and across a wall.
void extent(cWall wall, const QList<cSonVertex>& points, double* n0, double* n1, double* t0, double* t1)
{
    *n0 = *t0 = std::numeric_limits<double>::infinity();
    *n1 = *t1 = -std::numeric_limits<double>::infinity();
    for (const cSonVertex& v : points) {
        *n0 = std::min(*n0, normal(wall, v));
        *n1 = std::max(*n1, normal(wall, v));
        *t0 = std::min(*t0, along(wall, v));
        *t1 = std::max(*t1, along(wall, v));
    }
}

// A ring that is a rectangle with its edges along the axes.
bool isAxisRectangle(const QList<cSonVertex>& points)
{
    if (points.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        const cSonVertex& a = points.at(i);
        const cSonVertex& b = points.at((i + 1) % 4);
        if (a.x != b.x && a.y != b.y)
            return false;
    }
    return true;
}

QList<cSonVertex> rectangle(cWall wall, double n0, double n1, double t0, double t1)
{
    return {vertexAt(wall, n0, t0), vertexAt(wall, n1, t0), vertexAt(wall, n1, t1), vertexAt(wall, n0, t1)};
}

// Routes lead `moved` out beside lead `fixed` (both ending on one wall, on
// different levels): its end band shifted along the wall to `gap` beyond
// the fixed lead's end, joined to its inner end by a jog as wide as the via
// there. False when the moved lead is not a straight rectangle.
bool routeBeside(cSonProject* cell, const cLead& moved, const cLead& fixed, double gap)
{
    cSonGeo& geo = cell->geo;
    cSonPolygon& lead = geo.polygons[moved.polygon];
    const QList<cSonVertex> points = ring(lead);
    if (!isAxisRectangle(points))
        return false;
    double n0, n1, t0, t1;
    extent(moved.wall, points, &n0, &n1, &t0, &t1);
    // The inner end is the end away from the cut.
    const bool innerLow = std::fabs(n1 - moved.end) < std::fabs(n0 - moved.end);
    const double width = t1 - t0;
    // The via at the inner end gives the jog its length across the wall.
    double j0 = innerLow ? n0 : n1 - width;
    double j1 = innerLow ? n0 + width : n1;
    for (const cSonPolygon& via : geo.polygons) {
        if (via.type != QLatin1String("VIA POLYGON"))
            continue;
        double vn0, vn1, vt0, vt1;
        extent(moved.wall, ring(via), &vn0, &vn1, &vt0, &vt1);
        const double inner = innerLow ? n0 : n1;
        if (vt0 >= t0 - 1e-9 && vt1 <= t1 + 1e-9 && vn0 <= inner + width && vn1 >= inner - width) {
            j0 = vn0;
            j1 = vn1;
            break;
        }
    }
    // The band on the side of smaller coordinates, beyond the fixed lead.
    const double b1 = fixed.t0 - gap;
    const double b0 = b1 - width;
    const double bandN0 = innerLow ? j0 : moved.end;
    const double bandN1 = innerLow ? moved.end : j1;
    setRing(&lead, rectangle(moved.wall, bandN0, bandN1, b0, b1));
    // The port's edge is the band's edge on the cut line.
    const QList<cSonVertex> band = ring(lead);
    for (int i = 0; i < band.size(); ++i) {
        if (normal(moved.wall, band.at(i)) == moved.end && normal(moved.wall, band.at((i + 1) % band.size())) == moved.end)
            geo.ports[moved.port].link.vertex = i;
    }
    cSonPolygon jog = lead;
    int id = 0;
    for (const cSonPolygon& polygon : geo.polygons)
        id = std::max(id, polygon.polygonId);
    jog.polygonId = id + 1;
    setRing(&jog, rectangle(moved.wall, j0, j1, b0, t1));
    geo.polygons.append(jog);
    return true;
}

// The smallest spacing rule of a level in the project's unit (0 for none).
double spacingRule(const cDesignRules& rules, unsigned int level, double unitsPerUm)
{
    return rules.metal(int(level)).spacing * unitsPerUm;
}

// Even-odd: the point lies inside the ring.
bool inside(const QList<cSonVertex>& points, double x, double y)
{
    bool in = false;
    const int n = int(points.size());
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const cSonVertex& a = points.at(i);
        const cSonVertex& b = points.at(j);
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

// Whether a metal polygon (no via) of the level holds all of the points.
bool levelHolds(const cSonGeo& geo, unsigned int level, const QList<cSonVertex>& points)
{
    for (const cSonPolygon& polygon : geo.polygons) {
        if (polygon.type == QLatin1String("VIA POLYGON") || polygon.level != level)
            continue;
        const QList<cSonVertex> outline = ring(polygon);
        if (std::all_of(points.begin(), points.end(), [&](const cSonVertex& v) { return inside(outline, v.x, v.y); }))
            return true;
    }
    return false;
}

// A crossing's via is a thin strip where the underpass ends at a turn, too
// thin for any cut. In the layout it becomes a via as long as one cut with
// its enclosure needs, under the turn's start, and the underpass is
// lengthened under it by as much. Strips whose turn cannot be found stay.
void lengthenCrossingVias(cSonProject* cell, const cDesignRules& rules, double unitsPerUm, double trackWidth)
{
    cSonGeo& geo = cell->geo;
    const int count = int(geo.polygons.size());
    for (int i = 0; i < count; ++i) {
        cSonPolygon via = geo.polygons.at(i);
        if (via.type != QLatin1String("VIA POLYGON") || via.level == via.toLevel)
            continue;
        const unsigned int low = std::min(via.level, via.toLevel);
        const cViaRule rule = rules.via(int(low));
        const double grid = rules.grid > 0 ? rules.grid * unitsPerUm : 0;
        double need = rule.narrowestArea() * unitsPerUm;
        if (grid > 0)
            need = std::ceil(need / grid - 1e-9) * grid + grid;
        const QList<cSonVertex> points = ring(via);
        if (rule.size <= 0 || !isAxisRectangle(points))
            continue;
        double x0, x1, y0, y1;
        extent(wallLeft, points, &x0, &x1, &y0, &y1); // n = x, t = y
        const bool thinInY = y1 - y0 < x1 - x0;
        const cWall axis = thinInY ? wallTop : wallLeft; // normal along the thin side
        double a0, a1, b0, b1;
        extent(axis, points, &a0, &a1, &b0, &b1);
        if (a1 - a0 >= need || b1 - b0 < need * (1 - 1e-9))
            continue;
        for (const int side : {+1, -1}) {
            const double from = side > 0 ? a1 : a0 - need;
            const double to = side > 0 ? a1 + need : a0;
            bool done = false;
            // Round turns bend away from the straight via: give up some width.
            for (int step = 0; step <= 8 && !done; ++step) {
                const double inset = step * (b1 - b0 - need) / 16;
                const QList<cSonVertex> region = rectangle(axis, from, to, b0 + inset, b1 - inset);
                unsigned int landing = 0;
                int holding = 0;
                for (const unsigned int level : {via.level, via.toLevel}) {
                    if (levelHolds(geo, level, region)) {
                        landing = level;
                        ++holding;
                    }
                }
                if (holding != 1)
                    continue;
                const unsigned int other = landing == via.level ? via.toLevel : via.level;
                setRing(&geo.polygons[i], region);
                // The other level reaches under the new via, as wide as the track end it meets.
                cSonPolygon patch;
                int id = 0;
                for (const cSonPolygon& polygon : geo.polygons)
                    id = std::max(id, polygon.polygonId);
                for (const cSonPolygon& polygon : geo.polygons) {
                    if (polygon.type != QLatin1String("VIA POLYGON") && polygon.level == other) {
                        patch = polygon;
                        break;
                    }
                }
                patch.polygonId = id + 1;
                patch.level = other;
                const double widen = std::max(0.0, (trackWidth - (b1 - b0)) / 2);
                setRing(&patch, rectangle(axis, side > 0 ? a0 : from, side > 0 ? to : a1, b0 - widen, b1 + widen));
                geo.polygons.append(patch);
                done = true;
            }
            if (done)
                break;
        }
    }
}

// The round differential spiral's crossings meet its half-turns at the
// edges of the crossing band, one level on each side of a via strip: the
// half-turn's free end runs straight for only e = max(w / (2 sqrt 2), one
// cell) before its arc bends inwards, and the crossing's end on the other
// level for e and the half miter of its 45-degree jog before that bends. A
// width check sees the end facing the bent edge closer than the rule there.
// Both ends are lengthened across the strip, each as far as the rule and
// two grid steps need: the half-turn's into the band, the crossing's under
// the half-turn. (The crossing-gap and centre-tap checks keep room for it:
// the crossing's reach stays below the lengthened via's.)
struct cCrossingEnd
{
    double x0 = 0, x1 = 0; // across the track
    double edge = 0;       // the band edge (y)
    double inward = 0;     // +1 or -1: towards the band's middle
    unsigned int turn = 0; // the half-turn's level
    unsigned int crossing = 0;
};

// The strips as drawn, before lengthenCrossingVias moves them.
QList<cCrossingEnd> crossingEnds(const cSonProject& cell, double w)
{
    const cSonGeo& geo = cell.geo;
    const double e = std::max(w / (2 * std::sqrt(2.0)), geo.box.cellSizeY());
    const double cy = geo.box.yWidth / 2;
    QList<cCrossingEnd> ends;
    for (const cSonPolygon& via : geo.polygons) {
        if (via.type != QLatin1String("VIA POLYGON") || via.level == via.toLevel)
            continue;
        const QList<cSonVertex> points = ring(via);
        if (!isAxisRectangle(points))
            continue;
        cCrossingEnd end;
        double x0, x1, y0, y1;
        extent(wallLeft, points, &x0, &x1, &y0, &y1);
        // The strips lie in the middle of a track at a band edge, thin in y.
        if (!(y1 - y0 < 0.5 * (x1 - x0)))
            continue;
        end.x0 = (x0 + x1) / 2 - w / 2;
        end.x1 = (x0 + x1) / 2 + w / 2;
        // The strip lies inside the band, its outer side on the band's edge.
        end.inward = (y0 + y1) / 2 < cy ? 1 : -1;
        end.edge = end.inward > 0 ? y0 : y1;
        // The level of the half-turn holds the track just outside the band.
        const double probe = std::min(w / 4, e / 2);
        const QList<cSonVertex> outside = rectangle(wallLeft, end.x0 + w / 4, end.x1 - w / 4,
                                                    std::min(end.edge - end.inward * probe, end.edge - end.inward * probe / 2),
                                                    std::max(end.edge - end.inward * probe, end.edge - end.inward * probe / 2));
        int holding = 0;
        for (const unsigned int level : {via.level, via.toLevel}) {
            if (levelHolds(geo, level, outside)) {
                end.turn = level;
                ++holding;
            }
        }
        if (holding != 1)
            continue;
        end.crossing = end.turn == via.level ? via.toLevel : via.level;
        ends << end;
    }
    return ends;
}

void lengthenCrossingEnds(cSonProject* cell, const QList<cCrossingEnd>& ends, const cDesignRules& rules,
                          double unitsPerUm, double w)
{
    cSonGeo& geo = cell->geo;
    const double e = std::max(w / (2 * std::sqrt(2.0)), geo.box.cellSizeY());
    const double grid = rules.grid * unitsPerUm;
    int id = 0;
    for (const cSonPolygon& polygon : geo.polygons)
        id = std::max(id, polygon.polygonId);
    for (const cCrossingEnd& end : ends) {
        const double turnReach = rules.metal(int(end.turn)).width * unitsPerUm + 2 * grid - e;
        const double crossingReach =
            rules.metal(int(end.crossing)).width * unitsPerUm + 2 * grid - (e + w / 2 * std::tan(M_PI / 8));
        for (const auto& [level, reach, sign] :
             {std::tuple<unsigned int, double, double> {end.turn, turnReach, end.inward},
              std::tuple<unsigned int, double, double> {end.crossing, crossingReach, -end.inward}}) {
            if (reach <= 0)
                continue;
            cSonPolygon patch;
            for (const cSonPolygon& polygon : geo.polygons) {
                if (polygon.type != QLatin1String("VIA POLYGON") && polygon.level == level) {
                    patch = polygon;
                    break;
                }
            }
            patch.polygonId = ++id;
            patch.level = level;
            const double b = end.edge + sign * reach;
            setRing(&patch, rectangle(wallLeft, end.x0, end.x1, std::min(end.edge, b), std::max(end.edge, b)));
            geo.polygons.append(patch);
        }
    }
}

} // namespace

QMap<int, QString> spiralPortLabels(int shape)
{
    QMap<int, QString> labels {{1, QStringLiteral("P1")}, {2, QStringLiteral("P2")}};
    if (spiralIsDifferential(shape))
        labels.insert(3, QStringLiteral("CT"));
    if (spiralIsTransformer(shape)) {
        // Primary and secondary, each from its outer end to its underpass.
        labels.insert(3, QStringLiteral("S1"));
        labels.insert(4, QStringLiteral("S2"));
    }
    if (shape == spiralBalun)
        labels.insert(5, QStringLiteral("CT"));
    if (shape == spiralTransformer) {
        // The interleaved transformer's centre taps, when it has them.
        labels.insert(5, QStringLiteral("CT1"));
        labels.insert(6, QStringLiteral("CT2"));
    }
    return labels;
}

bool spiralCellProject(const cSonProject& built, const cSpiralParameters& parameters,
                       const cSpiralCellOptions& options, cSonProject* cell, QString* problem)
{
    cSonProject result = built;
    cSonGeo& geo = result.geo;
    const QList<cSpiralRefPlane> planes = spiralRefPlanes(built);
    QList<cLead> leads;
    for (int p = 0; p < geo.ports.size(); ++p) {
        cLead lead;
        lead.port = p;
        lead.wall = portWall(geo, geo.ports.at(p));
        lead.polygon = polygonIndex(geo, geo.ports.at(p).link.polygonId);
        if (lead.wall == wallNone || lead.polygon < 0)
            continue;
        const QString side = QLatin1String(wallNames[lead.wall]);
        double cut = 0;
        if (options.leadLength >= 0) {
            cut = spiralWallClearance(built.geo, side) - options.leadLength;
        } else {
            cut = spiralWallClearance(built.geo, side);
            for (const cSpiralRefPlane& plane : planes) {
                if (plane.side == side)
                    cut = plane.length;
            }
            if (!options.leadsReach.isNull()) {
                const QRectF& r = options.leadsReach;
                const double edge = lead.wall == wallLeft ? r.left() : lead.wall == wallRight ? built.geo.box.xWidth - r.right()
                                  : lead.wall == wallTop ? r.top() : built.geo.box.yWidth - r.bottom();
                cut = std::min(cut, edge);
            }
        }
        if (!std::isfinite(cut) || cut <= 0)
            cut = 0;
        cSonPolygon& polygon = geo.polygons[lead.polygon];
        // A plane at the lead's very start (the centre tap's) would leave
        // nothing: a stub half the lead's width long stays as its pin.
        double deepest = 0;
        for (const cSonVertex& v : polygon.vertices)
            deepest = std::max(deepest, fromWall(geo.box, lead.wall, v));
        const int e = geo.ports.at(p).link.vertex;
        const double portWidth = std::hypot(polygon.vertices.at(e + 1).x - polygon.vertices.at(e).x,
                                            polygon.vertices.at(e + 1).y - polygon.vertices.at(e).y);
        if (cut > deepest - portWidth / 2)
            cut = std::max(0.0, deepest - portWidth / 2);
        const QList<cSonVertex> clipped = clipAt(ring(polygon), geo.box, lead.wall, cut);
        int edge = -1;
        for (int i = 0; i < clipped.size(); ++i) {
            const cSonVertex& a = clipped.at(i);
            const cSonVertex& b = clipped.at((i + 1) % clipped.size());
            if (std::fabs(fromWall(geo.box, lead.wall, a) - cut) <= 1e-9 * std::max(1.0, cut)
                && std::fabs(fromWall(geo.box, lead.wall, b) - cut) <= 1e-9 * std::max(1.0, cut)) {
                edge = i;
                break;
            }
        }
        if (clipped.size() < 3 || edge < 0) {
            *problem = QStringLiteral("The lead of port %1 cannot be cut %2 from the %3 wall.")
                           .arg(geo.ports.at(p).portNumber)
                           .arg(cut)
                           .arg(side);
            return false;
        }
        setRing(&polygon, clipped);
        geo.ports[p].link.vertex = edge;
        lead.end = normal(lead.wall, clipped.at(edge));
        lead.t0 = std::min(along(lead.wall, clipped.at(edge)), along(lead.wall, clipped.at((edge + 1) % clipped.size())));
        lead.t1 = std::max(along(lead.wall, clipped.at(edge)), along(lead.wall, clipped.at((edge + 1) % clipped.size())));
        leads << lead;
    }
    // Two leads ending on one another: the later port's lead goes beside.
    const double unitsPerUm = 1000 / layoutNanometresPerUnit(built.dimensions.lng);
    if (!options.rules.isEmpty()) {
        const QList<cCrossingEnd> ends = parameters.shape == spiralDifferential || parameters.shape == spiralNSidedDifferential
                                             ? crossingEnds(result, parameters.spiralWidth)
                                             : QList<cCrossingEnd>();
        lengthenCrossingVias(&result, options.rules, unitsPerUm, parameters.spiralWidth);
        lengthenCrossingEnds(&result, ends, options.rules, unitsPerUm, parameters.spiralWidth);
    }
    for (int i = 0; i < leads.size(); ++i) {
        for (int j = i + 1; j < leads.size(); ++j) {
            const cLead& a = leads.at(i);
            const cLead& b = leads.at(j);
            if (a.wall != b.wall || std::fabs(a.end - b.end) > 1e-9 * std::max(1.0, std::fabs(a.end))
                || std::min(a.t1, b.t1) <= std::max(a.t0, b.t0))
                continue;
            const unsigned int la = geo.polygons.at(a.polygon).level;
            const unsigned int lb = geo.polygons.at(b.polygon).level;
            const double gap = std::max({parameters.spacing, spacingRule(options.rules, la, unitsPerUm),
                                         spacingRule(options.rules, lb, unitsPerUm)});
            if (la == lb || !routeBeside(&result, b, a, gap)) {
                *problem = QStringLiteral("The leads of ports %1 and %2 end on one another at the %3 wall and "
                                          "cannot be routed apart.")
                               .arg(geo.ports.at(a.port).portNumber)
                               .arg(geo.ports.at(b.port).portNumber)
                               .arg(QLatin1String(wallNames[a.wall]));
                return false;
            }
        }
    }
    *cell = result;
    return true;
}

bool spiralLayoutLibrary(const cSonProject& project, const cSpiralParameters& parameters,
                         const QStringList& metalNames, const QStringList& layerFunctions, const cGdsLayerMap& layers,
                         const QString& fileName, cGdsLibrary* library, QString* problem,
                         const cSpiralCellOptions& options)
{
    const cSonProject built = spiralBuildProject(project, parameters, metalNames, layerFunctions);
    const QString cause = spiralBuiltGeometryProblem(built, parameters);
    if (!cause.isEmpty()) {
        *problem = cause;
        return false;
    }
    cSpiralCellOptions cellOptions = options;
    QRectF footprint;
    if (parameters.guardRing.active()
        && spiralFootprintRect(built, parameters, metalNames, layerFunctions, &footprint)) {
        // The pins outside the guard ring: the leads reach its outer edge.
        cellOptions.leadsReach = guardRingOuter(built, footprint, parameters.shield, parameters.guardRing,
                                                parameters.spiralWidth, parameters.spacing);
    }
    cSonProject cell;
    if (!spiralCellProject(built, parameters, cellOptions, &cell, problem))
        return false;
    const QString name = options.cellName.isEmpty() ? layoutCellName(fileName) : options.cellName;
    cGdsLibrary result;
    if (!layoutFromProject(cell, layers, name, spiralPortLabels(parameters.shape), &result, problem))
        return false;
    if (!layoutFinishCell(&result, cell, layers, options.rules, problem))
        return false;
    *library = result;
    return true;
}

bool spiralViaArrayProject(cSonProject* built, const cSpiralParameters& parameters, QString* problem)
{
    const cDesignRules rules = designRulesOf(*built);
    const bool cutRule = std::any_of(rules.vias.begin(), rules.vias.end(), [](const cViaRule& r) { return r.size > 0; });
    if (!cutRule) {
        *problem = QStringLiteral("Via arrays need the design rules' cut size (store the rules with the template, "
                                  "or give --rules).");
        return false;
    }
    const cGdsLayerMap layers = gdsTemplateLayers(*built);
    cSonProject arrays = *built;
    const double unitsPerUm = 1000 / layoutNanometresPerUnit(built->dimensions.lng);
    lengthenCrossingVias(&arrays, rules, unitsPerUm, parameters.spiralWidth);
    cGdsLibrary library;
    if (!layoutFromProject(arrays, layers, QStringLiteral("VIAS"), spiralPortLabels(parameters.shape), &library,
                           problem)
        || !layoutFinishCell(&library, arrays, layers, rules, problem))
        return false;

    // The vias as they were, by their lower level, for what a cut keeps of them.
    QMap<int, cSonPolygon> drawn;
    QList<cSonPolygon> kept;
    int id = 0;
    for (const cSonPolygon& polygon : arrays.geo.polygons) {
        id = std::max(id, polygon.polygonId);
        if (polygon.type != QLatin1String("VIA POLYGON")) {
            kept << polygon;
            continue;
        }
        const int low = int(std::min(polygon.level, polygon.toLevel));
        const int high = int(std::max(polygon.level, polygon.toLevel));
        for (int k = low; k < std::max(high, low + 1); ++k) {
            if (!drawn.contains(k))
                drawn.insert(k, polygon);
        }
    }
    const double scale = layoutNanometresPerUnit(built->dimensions.lng);
    const double cx = built->geo.box.xWidth / 2;
    const double cy = built->geo.box.yWidth / 2;
    for (const cGdsBoundary& boundary : library.boundaries) {
        int k = -1;
        for (int v = 0; v < layers.vias.size(); ++v) {
            if (layers.via(v) == boundary.layer && !(layers.level(v) == boundary.layer))
                k = v;
        }
        if (k < 0 || !drawn.contains(k))
            continue;
        // A square cut, drawn as the via squares are.
        int left = boundary.points.first().x(), right = left, bottom = boundary.points.first().y(), top = bottom;
        for (const QPoint& p : boundary.points) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            bottom = std::min(bottom, p.y());
            top = std::max(top, p.y());
        }
        const cSonPolygon square(cx + (left + right) / 2.0 / scale, cy - (bottom + top) / 2.0 / scale,
                                 (right - left) / 2.0 / scale, unsigned(k), unsigned(k + 1));
        cSonPolygon cut = drawn.value(k);
        cut.polygonId = ++id;
        cut.setVia(unsigned(k), unsigned(k + 1));
        cut.vertices = square.vertices;
        kept << cut;
    }
    built->geo.polygons = kept;
    return true;
}

cSpiralLayoutResult spiralExportLayout(const cSonProject& project, const cSpiralParameters& parameters,
                                       const QStringList& metalNames, const QStringList& layerFunctions,
                                       const cGdsLayerMap& layers, const QString& fileName, QString* problem,
                                       const cSpiralCellOptions& options)
{
    cGdsLibrary library;
    QString cause;
    if (!spiralLayoutLibrary(project, parameters, metalNames, layerFunctions, layers, fileName, &library, &cause,
                             options)) {
        if (problem)
            *problem = cause;
        return spiralLayoutGeometryProblem;
    }
    return layoutWriteFile(fileName, library, problem) == 0 ? spiralLayoutWritten : spiralLayoutCannotWrite;
}
