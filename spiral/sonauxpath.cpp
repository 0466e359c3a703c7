#include "sonauxpath.h"

#include <cmath>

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
    const double r = offset / std::cos((a2 - a1) / 2);
    const double phi = (a1 + a2) / 2 + side;
    return cSonVertex(cur.x + r * std::cos(phi), cur.y + r * std::sin(phi));
}

void cSonAuxPath::addPathToPolygon(cSonPolygon* polygon)
{
    const int n = points.size();
    if (n < 2)
        return;
    const double h = width * 0.5;
    QList<cSonVertex> plusSide;  // the +pi/2 side, first point to last
    QList<cSonVertex> minusSide; // the -pi/2 side, last point to first

    const double start = arctan(points[1].y - points[0].y, points[1].x - points[0].x);
    plusSide.append(offsetPoint(points[0], h, start + halfPi));
    minusSide.prepend(offsetPoint(points[0], h, start - halfPi));
    for (int i = 1; i < n - 1; ++i) {
        plusSide.append(CalcIntersection(points[i - 1], points[i], points[i + 1], h, halfPi));
        minusSide.prepend(CalcIntersection(points[i - 1], points[i], points[i + 1], h, -halfPi));
    }
    const double end = arctan(points[n - 1].y - points[n - 2].y, points[n - 1].x - points[n - 2].x);
    plusSide.append(offsetPoint(points[n - 1], h, end + halfPi));
    minusSide.prepend(offsetPoint(points[n - 1], h, end - halfPi));

    polygon->vertices << plusSide << minusSide << plusSide.first();
}
