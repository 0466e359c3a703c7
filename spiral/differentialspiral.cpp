#include "differentialspiral.h"

#include "spiralrefplanes.h"

#include <cmath>

namespace {
constexpr double pi = 3.141592653589793;
constexpr double sqrt2 = 1.4142135623730951;

cSonAuxPath line(double width, std::initializer_list<cSonVertex> points)
{
    cSonAuxPath path(width);
    for (const cSonVertex& v : points)
        path.addVertex(v);
    return path;
}

// The cosines and sines of a half turn's 32 points, from 0 to pi in 31
// equal steps (the step rounded to a float, the angle summed step by step):
// every half turn of every spiral shares them.
struct cHalfTurnAngles
{
    double cosine[32];
    double sine[32];
};

const cHalfTurnAngles& halfTurnAngles()
{
    static const cHalfTurnAngles angles = [] {
        cHalfTurnAngles t {};
        const double step = (pi - 0) / 31.0f;
        double a = 0;
        for (int j = 0; j < 32; ++j) {
            t.cosine[j] = std::cos(a);
            t.sine[j] = std::sin(a);
            a += step;
        }
        return t;
    }();
    return angles;
}

void appendPolygon(cSonProject* project, int* nextId, int level, int metal, const QString& fill,
                   const QList<cSonVertex>& outline)
{
    cSonPolygon polygon(*nextId, level, metal, fill);
    polygon.vertices = outline;
    project->geo.polygons.append(polygon);
    ++*nextId;
}

} // namespace

void cDifferentialSpiral::pathOutline(const cSonAuxPath& path, QList<cSonVertex>* outline) const
{
    path.appendOutline(outline);
}

cDifferentialSpiral::cDifferentialSpiral(double turns, double radius, double spiralWidth, double spacing,
                                         double bridgeWidth, bool feedSpacingAuto, double feedSpacing, bool centerTap,
                                         QStringList* metalNames, QStringList* layerFunctions)
    : cRoundSpiral(turns, radius, spiralWidth, spacing, bridgeWidth, metalNames, layerFunctions)
    , feedSpacingAuto(feedSpacingAuto)
    , centerTap(centerTap)
    , feedSpacing(feedSpacing)
{
}

cDifferentialSpiral::cFrame cDifferentialSpiral::frame(cSonProject* project) const
{
    cFrame g {};
    const double whole = std::trunc(turns);
    g.n = std::isfinite(whole) && std::fabs(whole) < 1e8 ? int(whole) : 0;
    g.b = radius;
    g.w = spiralWidth;
    g.s = spacing;
    g.bw = bridgeWidth;
    g.p = g.w + g.s;
    g.boxX = project->geo.box.xWidth;
    g.boxY = project->geo.box.yWidth;
    g.cx = g.boxX / 2;
    g.cy = g.boxY / 2;
    g.c = project->geo.box.cellSizeY();
    g.e = g.w / (2 * sqrt2);
    if (g.e <= g.c)
        g.e = g.c;
    g.f = feedSpacingAuto ? g.s : feedSpacing;
    return g;
}

void cDifferentialSpiral::addHalfTurn(cSonAuxPath* path, bool mirror, double r, const cFrame& g)
{
    const double centreY = mirror ? g.cy - g.p / 2 - 2 * g.e : g.cy + g.p / 2 + 2 * g.e;
    const cHalfTurnAngles& angles = halfTurnAngles();
    path->points.reserve(path->points.size() + 33);
    for (int j = 0; j < 32; ++j) {
        const double dy = r * angles.sine[j];
        path->addPoint(g.cx + r * angles.cosine[j], mirror ? centreY - dy : centreY + dy);
    }
}

double cDifferentialSpiral::apexTopY(double r, const cFrame& g)
{
    return g.cy - g.p / 2 - 2 * g.e - r;
}

double cDifferentialSpiral::apexBottomY(double r, const cFrame& g)
{
    return g.cy + g.p / 2 + 2 * g.e + r;
}

void cDifferentialSpiral::BuildListOfPathes(cSonProject* project)
{
    const cFrame g = frame(project);
    const double bandTop = g.cy - g.p / 2 - g.e;    // where the half-turns leave the crossing band
    const double bandBottom = g.cy + g.p / 2 + g.e;

    // Half-turns, the top and the bottom half of each turn from the inside out.
    for (int k = 0; k < g.n; ++k) {
        const double r = g.r(k);
        cSonAuxPath top(g.w);
        top.addPoint(g.cx + r, bandTop);
        addHalfTurn(&top, true, r, g);
        top.addPoint(g.cx - r, bandTop);
        spiralPaths.append(top);

        cSonAuxPath bottom(g.w);
        bottom.addPoint(g.cx + r, bandBottom);
        addHalfTurn(&bottom, false, r, g);
        bottom.addPoint(g.cx - r, bandBottom);
        spiralPaths.append(bottom);
    }

    // The inner link joins the two halves of the innermost turn; its middle
    // is the symmetry point. Right for odd n, left for even n.
    const double linkX = g.n % 2 ? g.cx + g.r(0) : g.cx - g.r(0);
    spiralPaths.append(line(g.w, {{linkX, bandBottom}, {linkX, bandTop}}));

    // Crossings between neighbouring turns at x and x + p: the spiral-level
    // piece from bottom-inner to top-outer, the bridge-level piece from
    // top-inner to bottom-outer.
    auto addCrossing = [&](double x) {
        spiralPaths.append(line(g.w, {{x, bandBottom}, {x, g.cy + g.p / 2}, {x + g.p, g.cy - g.p / 2}, {x + g.p, bandTop}}));
        bridgePaths.append(line(g.w, {{x, bandTop}, {x, g.cy - g.p / 2}, {x + g.p, g.cy + g.p / 2}, {x + g.p, bandBottom}}));
    };
    const double rightBase = g.n % 2 ? g.cx + g.p : g.cx;
    for (int i = 0; i < g.n - 1; i += 2)
        addCrossing(rightBase + g.r(i));
    const double leftBase = g.n % 2 ? g.cx : g.cx - g.p;
    for (int j = 1; j < g.n - 1; j += 2)
        addCrossing(leftBase - g.r(j));

    // Feed stubs lengthen the outermost turn's ends to the outer edges of the
    // feed lines when those lie inside the crossing band.
    const double xo = g.cx - g.r(g.n - 1);
    if (bandBottom > g.cy + g.f / 2 + g.w)
        spiralPaths.append(line(g.w, {{xo, bandBottom}, {xo, g.cy + g.f / 2 + g.w}}));
    if (g.cy - g.f / 2 - g.w > bandTop)
        spiralPaths.append(line(g.w, {{xo, bandTop}, {xo, g.cy - g.f / 2 - g.w}}));

    // Feed lines to the LEFT wall, a gap f between their edges.
    spiralPaths.append(line(g.w, {{xo + g.w / 2, g.cy + g.f / 2 + g.w / 2}, {0, g.cy + g.f / 2 + g.w / 2}}));
    spiralPaths.append(line(g.w, {{xo + g.w / 2, g.cy - g.f / 2 - g.w / 2}, {0, g.cy - g.f / 2 - g.w / 2}}));

    if (centerTap)
        BuildCenterTap(project);
}

// Two branches from the symmetry point pass under (or over) all turns on the
// right, below and above the crossing band, and meet just outside the
// outermost turn, where the tap line runs on to the RIGHT wall.
void cDifferentialSpiral::BuildCenterTap(cSonProject* project)
{
    const cFrame g = frame(project);
    const double r0 = g.r(0);
    if (turns > 1) {
        const int m = g.n - g.n % 2 + 1;
        double xt = g.cx + r0;
        if (g.n % 2 == 0) {
            // The symmetry point is on the left: cross the inner opening first.
            centerTapPaths.append(line(g.bw, {{g.cx - r0 - g.w / 2, g.cy}, {g.cx + r0 - g.p - g.bw / 2, g.cy}}));
            xt = g.cx + r0 - g.p;
        }
        const double xm = xt + m * g.p;
        const double below = g.cy + g.p / 2 + g.e + g.bw;
        const double above = g.cy - g.p / 2 - g.e - g.bw;
        centerTapPaths.append(line(g.bw, {{xt, g.cy}, {xt, below}, {xm, below}, {xm, g.cy}}));
        centerTapPaths.append(line(g.bw, {{xt, g.cy}, {xt, above}, {xm, above}, {xm, g.cy}}));
        centerTapPaths.append(line(g.w, {{xm + g.bw / 2, g.cy}, {g.boxX, g.cy}}));
    } else {
        centerTapPaths.append(line(g.w, {{g.cx + r0, g.cy}, {g.cx + r0 + g.w / 2, g.cy}}));
        centerTapPaths.append(line(g.w, {{g.cx + r0, g.cy}, {g.cx + r0 - g.w / 2, g.cy}}));
        // The line joins the stubs (a centre tap wider than the track would
        // leave a gap between them).
        centerTapPaths.append(line(g.w, {{g.cx + r0 + std::min(g.bw, g.w) / 2, g.cy}, {g.boxX, g.cy}}));
    }
}

void cDifferentialSpiral::addToSonnet(cSonProject* project)
{
    int nextId = 10;
    const int firstPolygon = int(project->geo.polygons.size());
    const int firstPort = int(project->geo.ports.size());
    BuildListOfPathes(project);

    QList<QList<cSonVertex>> spiralOutlines;
    bool outlined = false;
    const int rows = rowCount();
    for (int i = 0; i < rows; ++i) {
        const int metal = rowMetal(project, i);
        if (rowFunction(i) == QLatin1String("bridge")) {
            for (const cSonAuxPath& path : bridgePaths) {
                QList<cSonVertex> outline;
                pathOutline(path, &outline);
                appendPolygon(project, &nextId, i, metal, QStringLiteral("V"), outline);
            }
            for (const cSonAuxPath& path : centerTapPaths) {
                QList<cSonVertex> outline;
                pathOutline(path, &outline);
                appendPolygon(project, &nextId, i, metal, QStringLiteral("N"), outline);
            }
            if (!centerTapPaths.isEmpty())
                project->geo.ports.append(cSonPort(3, nextId - 1, 1));
        } else if (rowFunction(i) == QLatin1String("spiral")) {
            // The turns' outlines, most of the spiral's vertices: worked out
            // once (on two threads for a large spiral), shared by every
            // spiral level.
            if (!outlined && mitredOutlines()) {
                spiralOutlines = sonAuxPathOutlines(spiralPaths);
                outlined = true;
            } else if (!outlined) {
                for (const cSonAuxPath& path : spiralPaths) {
                    spiralOutlines.append(QList<cSonVertex>());
                    pathOutline(path, &spiralOutlines.last());
                }
                outlined = true;
            }
            const int count = spiralPaths.size();
            for (int k = 0; k < count; ++k) {
                const bool feed = k >= count - 2;
                appendPolygon(project, &nextId, i, metal, feed ? QStringLiteral("N") : QStringLiteral("V"),
                              spiralOutlines.at(k));
                if (k == count - 2)
                    project->geo.ports.append(cSonPort(2, nextId - 1, 1));
                else if (k == count - 1)
                    project->geo.ports.append(cSonPort(1, nextId - 1, 1));
            }
        }
    }

    const int firstVia = int(project->geo.polygons.size());
    addViaToSonnet(project, &nextId);
    placedVias(project, firstVia);

    // Each plane stops at the spiral: a centre tap narrower than the track
    // would otherwise put the RIGHT plane inside the outer turn.
    spiralSetRefPlane(&project->geo, QStringLiteral("LEFT"), getRefLength(project), firstPolygon, firstPort);
    if (centerTap && !centerTapPaths.isEmpty()) {
        const QList<cSonVertex>& tap = centerTapPaths.last().points;
        spiralSetRefPlane(&project->geo, QStringLiteral("RIGHT"), project->geo.box.xWidth - tap.at(tap.size() - 2).x,
                          firstPolygon, firstPort);
    }
}

// Vias where the crossing pieces meet the turns, under the centre tap's
// start, and, with several spiral levels, at the apex of every half-turn.
// A template with no used level gets none; apex vias need a spiral level.
void cDifferentialSpiral::addViaToSonnet(cSonProject* project, int* nextId)
{
    const cFrame g = frame(project);
    const int rows = rowCount();
    int top = rows;
    int bottom = 0;
    int spiralTop = rows;
    int spiralBottom = 0;
    for (int i = 0; i < rows; ++i) {
        if (rowFunction(i) != QLatin1String("none")) {
            top = qMin(top, i);
            bottom = qMax(bottom, i);
        }
        if (rowFunction(i) == QLatin1String("spiral")) {
            spiralTop = qMin(spiralTop, i);
            spiralBottom = qMax(spiralBottom, i);
        }
    }
    if (top == rows)
        return;

    cSonAuxPath strip(g.w - 2 * g.c);
    auto addVia = [&](double x1, double y1, double x2, double y2, int from, int to) {
        strip.clear();
        strip.addPoint(x1, y1);
        strip.addPoint(x2, y2);
        cSonPolygon via;
        via.polygonId = (*nextId)++;
        strip.addPathToPolygon(&via);
        via.setVia(static_cast<unsigned int>(from), static_cast<unsigned int>(to));
        project->geo.polygons.append(via);
    };

    for (const cSonAuxPath& path : bridgePaths) {
        if (path.points.size() >= 2) {
            const cSonVertex last = path.points.last();
            addVia(last.x, last.y, last.x, last.y - g.c / 10.0f, top, bottom);
        }
    }
    for (const cSonAuxPath& path : bridgePaths) {
        if (path.points.size() >= 2) {
            const cSonVertex first = path.points.first();
            addVia(first.x, first.y, first.x, first.y + g.c / 10.0f, top, bottom);
        }
    }

    if (centerTap && !centerTapPaths.isEmpty() && !centerTapPaths.first().points.isEmpty()) {
        const cSonVertex start = centerTapPaths.first().points.first();
        double x = start.x;
        if (g.n % 2 == 0)
            x = start.x + g.w / 2;
        else
            strip.width = qMin(g.bw, g.w) - 2 * g.c;
        addVia(x, start.y - g.c / 2, x, start.y + g.c / 2, top, bottom);
    }

    if (spiralTop < rows && spiralTop != spiralBottom) {
        for (int k = 0; k < g.n; ++k) {
            const double r = g.r(k);
            const double yTop = apexTopY(r, g);
            const double yBottom = apexBottomY(r, g);
            addVia(g.cx - g.c / 20.0f, yTop, g.cx + g.c / 20.0f, yTop, spiralTop, spiralBottom);
            addVia(g.cx - g.c / 20.0f, yBottom, g.cx + g.c / 20.0f, yBottom, spiralTop, spiralBottom);
        }
    }
}

double cDifferentialSpiral::getDiameter()
{
    return 2 * (turns * spiralWidth + radius + (turns - 1) * spacing);
}

double cDifferentialSpiral::getSizeX()
{
    return 2 * ((turns + 0.5) * spiralWidth + radius + turns * spacing);
}

double cDifferentialSpiral::getSizeY()
{
    return 2 * ((turns + 0.5) * spiralWidth + radius + turns * spacing + (spiralWidth + spacing) / 2
                + spiralWidth / (2 * sqrt2));
}

double cDifferentialSpiral::getRefLength(cSonProject* project)
{
    return project->geo.box.xWidth / 2 - (turns * spiralWidth + radius + (turns - 1) * spacing);
}

namespace {

struct cPiece
{
    const cSonAuxPath* path;
    cConductorRole role;
    cConductorKind kind;
};

void appendPolyline(QList<cConductorSegment>* out, const QList<cSonVertex>& points, bool reversed, double width,
                    int level, cConductorRole role, cConductorKind kind, int branch = 0)
{
    const int n = int(points.size());
    for (int i = 0; i + 1 < n; ++i) {
        const cSonVertex& a = points.at(reversed ? n - 1 - i : i);
        const cSonVertex& b = points.at(reversed ? n - 2 - i : i + 1);
        if (a.x == b.x && a.y == b.y)
            continue;
        cConductorSegment s;
        s.x1 = a.x;
        s.y1 = a.y;
        s.x2 = b.x;
        s.y2 = b.y;
        s.width = width;
        s.level = level;
        s.role = role;
        s.kind = kind;
        s.branch = branch;
        out->append(s);
    }
}

double distance(const cSonVertex& a, const cSonVertex& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

// The pieces are the ones addToSonnet widens. The walk starts at the wall
// end of port 1's feed and always continues with the unused piece whose end
// lies nearest: at the turn ends and crossings the ends meet exactly, and a
// feed meets its turn within a track width. Where two ends do not meet, a
// connector segment joins them.
cConductorPath cDifferentialSpiral::conductorPath(cSonProject* project)
{
    cConductorPath path;
    path.spiralLevels = conductorLevels(layerFunctions, "spiral");
    path.bridgeLevels = conductorLevels(layerFunctions, "bridge");
    const int spiralLevel = path.spiralLevels.value(0, -1);
    const int bridgeLevel = path.bridgeLevels.value(0, -1);

    QList<cSonAuxPath> spiral;
    QList<cSonAuxPath> bridge;
    QList<cSonAuxPath> tap;
    spiral.swap(spiralPaths);
    bridge.swap(bridgePaths);
    tap.swap(centerTapPaths);
    BuildListOfPathes(project);
    spiral.swap(spiralPaths);
    bridge.swap(bridgePaths);
    tap.swap(centerTapPaths);

    const int count = int(spiral.size());
    const int halves = 2 * frame(project).n;
    if (count < halves + 3)
        return path;

    QList<cPiece> pieces;
    for (int k = 0; k < count - 2; ++k) {
        cConductorKind kind = conductorTrack;
        if (k == halves)
            kind = conductorLink;
        else if (k > halves && spiral.at(k).points.size() == 4)
            kind = conductorCrossing;
        pieces.append({&spiral.at(k), conductorOnSpiral, kind});
    }
    for (const cSonAuxPath& piece : bridge)
        pieces.append({&piece, conductorOnBridge, conductorCrossing});
    const cPiece feed2 {&spiral.at(count - 2), conductorOnSpiral, conductorFeed};
    pieces.append(feed2);
    QList<bool> used(pieces.size(), false);

    const QList<cSonVertex>& feed1 = spiral.at(count - 1).points;
    if (feed1.size() < 2)
        return path;
    appendPolyline(&path.segments, feed1, true, spiralWidth, spiralLevel, conductorOnSpiral, conductorFeed);
    if (path.segments.isEmpty())
        return path;
    path.segments.first().port = 1;
    cSonVertex here = feed1.first();

    for (int step = 0; step < pieces.size(); ++step) {
        int best = -1;
        bool bestReversed = false;
        double bestDistance = 0;
        for (int i = 0; i < pieces.size(); ++i) {
            const QList<cSonVertex>& points = pieces.at(i).path->points;
            if (used.at(i) || points.size() < 2)
                continue;
            const double toFirst = distance(here, points.first());
            const double toLast = distance(here, points.last());
            const double d = qMin(toFirst, toLast);
            if (best < 0 || d < bestDistance) {
                best = i;
                bestDistance = d;
                bestReversed = toLast < toFirst;
            }
        }
        if (best < 0)
            break;
        used[best] = true;
        const cPiece& piece = pieces.at(best);
        const QList<cSonVertex>& points = piece.path->points;
        const cSonVertex start = bestReversed ? points.last() : points.first();
        const int level = piece.role == conductorOnBridge ? bridgeLevel : spiralLevel;
        if (bestDistance > 0) {
            cConductorSegment join;
            join.x1 = here.x;
            join.y1 = here.y;
            join.x2 = start.x;
            join.y2 = start.y;
            join.width = spiralWidth;
            join.level = spiralLevel;
            join.kind = conductorConnector;
            path.segments.append(join);
        }
        if (piece.kind == conductorLink && points.size() == 2) {
            // Split at the symmetry point.
            const cSonVertex end = bestReversed ? points.first() : points.last();
            const cSonVertex middle((start.x + end.x) / 2, (start.y + end.y) / 2);
            appendPolyline(&path.segments, {start, middle}, false, piece.path->width, level, piece.role, piece.kind);
            path.symmetryIndex = int(path.segments.size());
            appendPolyline(&path.segments, {middle, end}, false, piece.path->width, level, piece.role, piece.kind);
        } else {
            appendPolyline(&path.segments, points, bestReversed, piece.path->width, level, piece.role, piece.kind);
        }
        here = bestReversed ? points.first() : points.last();
        if (piece.path == feed2.path) {
            path.segments.last().port = 2;
            break;
        }
    }
    joinFeedsAtCrossings(&path);

    // The centre tap: an opening crossing (even turns), two branches round
    // the crossing band in parallel, and the line to the RIGHT wall.
    const int tapCount = int(tap.size());
    for (int k = 0; k < tapCount; ++k) {
        const bool branch = tapCount >= 3 && (k == tapCount - 3 || k == tapCount - 2) && turns > 1;
        appendPolyline(&path.centerTap, tap.at(k).points, false, tap.at(k).width, bridgeLevel, conductorOnBridge,
                       conductorCenterTap, branch ? (k == tapCount - 3 ? 1 : 2) : 0);
    }
    if (!path.centerTap.isEmpty())
        path.centerTap.last().port = 3;
    return path;
}
