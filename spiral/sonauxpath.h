#ifndef SONAUXPATH_H
#define SONAUXPATH_H

// A centre line with one track width, widened into a closed polygon outline
// with mitred corners. Points and width share one length unit.

#include "songeometry.h"

#include <QList>

// Direction of the vector (x, y) in radians, in [-pi/2, 3pi/2). An x within
// 1e-10 of zero counts as zero: +pi/2 for y > 0, -pi/2 otherwise.
double arctan(double y, double x);

class cSonAuxPath
{
public:
    cSonAuxPath() = default;
    explicit cSonAuxPath(double width);
    cSonAuxPath(double x, double y, double width);

    void addPoint(double x, double y);
    void addPointFront(double x, double y);
    void addVertex(cSonVertex v);
    void clear(); // removes the points, keeps the width

    // The mitre point beside cur at distance offset on side +pi/2 or -pi/2.
    cSonVertex CalcIntersection(cSonVertex prev, cSonVertex cur, cSonVertex next, double offset, double side);
    // Appends the closed outline: forward along the +pi/2 side, back along
    // the -pi/2 side, square ends at both end points; 2n + 1 vertices.
    void addPathToPolygon(cSonPolygon* polygon);
    // The same outline, appended to `outline`.
    void appendOutline(QList<cSonVertex>* outline) const;

    double width = 0;
    QList<cSonVertex> points;
};

// The outlines of many paths, in their order, as addPathToPolygon gives
// them: a long list (a large spiral's turns) is shared out between two
// threads where the machine has two cores.
QList<QList<cSonVertex>> sonAuxPathOutlines(const QList<cSonAuxPath>& paths);

#endif
