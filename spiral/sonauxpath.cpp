#include "sonauxpath.h"

#include <QVarLengthArray>
#include <cmath>
#include <system_error>
#include <thread>

namespace {
constexpr double pi = 3.141592653589793;
constexpr double halfPi = 1.5707963267948966;

cSonVertex offsetPoint(const cSonVertex& p, double h, double angle)
{
    return cSonVertex(p.x + h * std::cos(angle), p.y + h * std::sin(angle));
}
} // namespace

double arctan(double y, double x)
{
    if (std::fabs(x) > 1e-10) {
        if (x > 0)
            return std::atan(y / x);
        return std::atan(y / x) + pi;
    }
    return y > 0 ? halfPi : -halfPi;
}

cSonAuxPath::cSonAuxPath(double width)
    : width(width)
{
}

cSonAuxPath::cSonAuxPath(double x, double y, double width)
    : width(width)
{
    addPoint(x, y);
}

void cSonAuxPath::addPoint(double x, double y)
{
    points.append(cSonVertex(x, y));
}

void cSonAuxPath::addPointFront(double x, double y)
{
    points.prepend(cSonVertex(x, y));
}

void cSonAuxPath::addVertex(cSonVertex v)
{
    points.append(v);
}

void cSonAuxPath::clear()
{
    points.clear();
}

// Where the parallels to the incoming and the outgoing segment, at the
// given distance on one side, meet. No mitre limit: a path that turns back
// on itself (cosine 0) gives an infinite point; the generators build none.
cSonVertex cSonAuxPath::CalcIntersection(cSonVertex prev, cSonVertex cur, cSonVertex next, double offset, double side)
{
    const double a1 = arctan(cur.y - prev.y, cur.x - prev.x);
    const double a2 = arctan(next.y - cur.y, next.x - cur.x);
    return offsetPoint(cur, offset / std::cos((a2 - a1) / 2), (a1 + a2) / 2 + side);
}

// The same mitre points as CalcIntersection gives, with each segment's
// direction and each corner's mitre length worked out once for both sides
// (the numbers are the same to the last bit).
void cSonAuxPath::addPathToPolygon(cSonPolygon* polygon)
{
    appendOutline(&polygon->vertices);
}

void cSonAuxPath::appendOutline(QList<cSonVertex>* outlineList) const
{
    const int n = int(points.size());
    if (n < 2)
        return;
    const double h = width * 0.5;
    // The direction of segment k, from point k to point k + 1.
    QVarLengthArray<double, 256> direction(n - 1);
    for (int k = 0; k < n - 1; ++k)
        direction[k] = arctan(points[k + 1].y - points[k].y, points[k + 1].x - points[k].x);

    // Forward along the +pi/2 side, back along the -pi/2 side, closed.
    QList<cSonVertex>& outline = *outlineList;
    const qsizetype first = outline.size();
    outline.resize(first + 2 * n + 1);
    cSonVertex* plusSide = outline.data() + first;
    cSonVertex* minusSide = plusSide + 2 * n - 1; // runs backwards
    plusSide[0] = offsetPoint(points[0], h, direction[0] + halfPi);
    minusSide[0] = offsetPoint(points[0], h, direction[0] - halfPi);
    for (int i = 1; i < n - 1; ++i) {
        const double a1 = direction[i - 1];
        const double a2 = direction[i];
        const double r = h / std::cos((a2 - a1) / 2);
        const double middle = (a1 + a2) / 2;
        plusSide[i] = offsetPoint(points[i], r, middle + halfPi);
        minusSide[-i] = offsetPoint(points[i], r, middle - halfPi);
    }
    const double end = direction[n - 2];
    plusSide[n - 1] = offsetPoint(points[n - 1], h, end + halfPi);
    minusSide[-(n - 1)] = offsetPoint(points[n - 1], h, end - halfPi);
    plusSide[2 * n] = plusSide[0];
}

QList<QList<cSonVertex>> sonAuxPathOutlines(const QList<cSonAuxPath>& paths)
{
    const qsizetype n = paths.size();
    QList<QList<cSonVertex>> outlines(n);
    // Each thread writes its own elements only, through one pointer taken here.
    QList<cSonVertex>* const out = outlines.data();
    auto outlineRange = [&paths, out](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            paths.at(k).appendOutline(out + k);
    };
    qsizetype points = 0;
    for (const cSonAuxPath& path : paths)
        points += path.points.size();
    // Below some thousands of points a thread costs more than it saves.
    constexpr qsizetype parallelPoints = 4000;
    if (points < parallelPoints || std::thread::hardware_concurrency() < 2) {
        outlineRange(0, n);
        return outlines;
    }
    // The memory of every outline taken here: the thread then allocates
    // nothing (and the allocator sets up no memory of its own for it).
    for (qsizetype k = 0; k < n; ++k)
        out[k].reserve(2 * paths.at(k).points.size() + 1);
    // Two halves of about as many points each; the second on a thread.
    qsizetype half = 0;
    for (qsizetype counted = 0; half < n && 2 * counted < points; ++half)
        counted += paths.at(half).points.size();
    std::thread second;
    try {
        second = std::thread(outlineRange, half, n);
    } catch (const std::system_error&) {
        // No thread to be had (a process at its limit): all on this one.
        outlineRange(0, n);
        return outlines;
    }
    outlineRange(0, half);
    second.join();
    return outlines;
}
