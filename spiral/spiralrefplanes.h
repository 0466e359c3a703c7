#ifndef SPIRALREFPLANES_H
#define SPIRALREFPLANES_H

// Reference planes of a spiral project. Every generator sets its "FIX"
// planes through spiralSetRefPlane, which stops each plane at the spiral:
// the simulator removes everything between a wall and its plane from the
// result, so a plane must never reach into the track. The planes in a built
// project (spiralBuildProject) are therefore the final ones, and whoever
// de-embeds the spiral (the electrical model, the layout view) reads them
// with spiralRefPlanes. Lengths in the project's length unit.

#include "sonproject.h"

#include <QList>
#include <QString>

// Distance of a point from wall 0 LEFT, 1 RIGHT, 2 TOP or 3 BOTTOM,
// positive inside the box; NaN for any other number.
double spiralDistanceFromWall(const cSonBox& box, int wall, const cSonVertex& v);

// Distance from the wall `side` ("LEFT", "RIGHT", "TOP", "BOTTOM") to the
// nearest vertex of the polygons from index firstPolygon on, leaving out the
// polygons that carry one of the ports from index firstPort on whose edge
// lies on that wall (a feed, the bridge or the centre-tap line that runs to
// it). Infinity when no polygon counts; negative for a vertex beyond the wall.
double spiralWallClearance(const cSonGeo& geo, const QString& side, int firstPolygon = 0, int firstPort = 0);

// Puts a "FIX" plane on `side` at min(length, spiralWallClearance(...)):
// a plane that would end inside the spiral ends at its nearest vertex
// instead; any other plane keeps its length.
void spiralSetRefPlane(cSonGeo* geo, const QString& side, double length, int firstPolygon = 0, int firstPort = 0);

// One reference plane as written: the wall and the distance from it.
struct cSpiralRefPlane
{
    QString side;
    double length = 0;
};

// The "FIX" planes of a project in the order they are written.
QList<cSpiralRefPlane> spiralRefPlanes(const cSonProject& project);

// Keeps the part of a segment of the conductor path on the side of the plane
// away from its wall (what the simulator does not de-embed); false when none
// of it is left.
struct cConductorSegment;
bool spiralClipToRefPlane(cConductorSegment* segment, const cSpiralRefPlane& plane, const cSonBox& box);

#endif
