#include "conductorpath.h"

#include <QRectF>
#include <QStringList>
#include <algorithm>
#include <cmath>

double cConductorSegment::length() const
{
    return std::hypot(x2 - x1, y2 - y1);
}

QList<int> conductorLevels(const QStringList* layerFunctions, const char* function)
{
    QList<int> levels;
    if (!layerFunctions)
        return levels;
    for (int i = 0; i < layerFunctions->size(); ++i) {
        if (layerFunctions->at(i) == QLatin1String(function))
            levels << i;
    }
    return levels;
}

bool conductorPathBounds(const cConductorPath& path, QRectF* bounds)
{
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    for (const cConductorSegment& s : path.segments) {
        if (s.port != 0)
            continue;
        const double h = s.width / 2;
        x0 = std::min({x0, s.x1 - h, s.x2 - h});
        x1 = std::max({x1, s.x1 + h, s.x2 + h});
        y0 = std::min({y0, s.y1 - h, s.y2 - h});
        y1 = std::max({y1, s.y1 + h, s.y2 + h});
    }
    if (!(x1 >= x0 && y1 >= y0))
        return false;
    *bounds = QRectF(QPointF(x0, y0), QPointF(x1, y1));
    return true;
}

bool conductorPathExtent(const cConductorPath& path, double* x, double* y)
{
    QRectF bounds;
    if (!conductorPathBounds(path, &bounds))
        return false;
    *x = bounds.width();
    *y = bounds.height();
    return true;
}

namespace {

// Where the centre lines of a and b cross, as parameters along each (0 at
// the start, 1 at the end); false when they are parallel.
bool crossing(const cConductorSegment& a, const cConductorSegment& b, double* ta, double* tb)
{
    const double ax = a.x2 - a.x1;
    const double ay = a.y2 - a.y1;
    const double bx = b.x2 - b.x1;
    const double by = b.y2 - b.y1;
    const double cross = ax * by - ay * bx;
    const double scale = std::hypot(ax, ay) * std::hypot(bx, by);
    if (!(std::fabs(cross) > 1e-9 * scale))
        return false;
    const double dx = b.x1 - a.x1;
    const double dy = b.y1 - a.y1;
    *ta = (dx * by - dy * bx) / cross;
    *tb = (dx * ay - dy * ax) / cross;
    return true;
}

} // namespace

void joinFeedsAtCrossings(cConductorPath* path)
{
    QList<cConductorSegment>& s = path->segments;
    for (int i = 1; i + 1 < s.size(); ++i) {
        if (s.at(i).kind != conductorConnector)
            continue;
        const bool feedBefore = s.at(i - 1).kind == conductorFeed;
        const bool feedAfter = s.at(i + 1).kind == conductorFeed;
        if (feedBefore == feedAfter || s.at(i - 1).level != s.at(i + 1).level)
            continue;
        // The feed runs to the far edge of the track and the connector back
        // to the track's vertex: cut both where their centre lines cross
        // (on either, or on the line of one just beyond its end), within a
        // track width of the drawn ends.
        const cConductorSegment& a = s.at(i - 1);
        const cConductorSegment& b = s.at(i + 1);
        double ta = 0;
        double tb = 0;
        if (!crossing(a, b, &ta, &tb) || ta <= 0 || tb >= 1)
            continue;
        const double x = a.x1 + ta * (a.x2 - a.x1);
        const double y = a.y1 + ta * (a.y2 - a.y1);
        const double reach = std::max(a.width, b.width);
        if (std::hypot(x - a.x2, y - a.y2) > reach || std::hypot(x - b.x1, y - b.y1) > reach)
            continue;
        s[i - 1].x2 = x;
        s[i - 1].y2 = y;
        s[i + 1].x1 = x;
        s[i + 1].y1 = y;
        s.removeAt(i);
        if (path->symmetryIndex > i)
            --path->symmetryIndex;
        --i;
    }
}

bool conductorTrackMiddle(const cConductorPath& path, double* x, double* y, QList<cConductorSegment>* before,
                          QList<cConductorSegment>* after)
{
    double total = 0;
    for (const cConductorSegment& s : path.segments) {
        if (s.kind == conductorTrack)
            total += s.length();
    }
    if (!(total > 0))
        return false;
    double left = total / 2;
    int cut = -1;
    double t = 0;
    for (int i = 0; i < path.segments.size(); ++i) {
        const cConductorSegment& s = path.segments.at(i);
        if (s.kind != conductorTrack)
            continue;
        const double l = s.length();
        if (l >= left) {
            cut = i;
            t = left / l;
            break;
        }
        left -= l;
    }
    if (cut < 0)
        return false;
    const cConductorSegment& s = path.segments.at(cut);
    *x = s.x1 + t * (s.x2 - s.x1);
    *y = s.y1 + t * (s.y2 - s.y1);
    if (before && after) {
        *before = path.segments.mid(0, cut);
        *after = path.segments.mid(cut + 1);
        cConductorSegment first = s;
        cConductorSegment second = s;
        first.x2 = second.x1 = *x;
        first.y2 = second.y1 = *y;
        if (first.length() > 0)
            before->append(first);
        if (second.length() > 0)
            after->prepend(second);
    }
    return true;
}
