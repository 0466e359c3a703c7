#ifndef CONDUCTORPATH_H
#define CONDUCTORPATH_H

// The conductor path of a spiral: the centre lines of the pieces the
// generators draw, as straight segments in the order the current takes from
// port 1 to port 2, each with its width and level. Round shapes are the
// polygons the generators draw (10 degree steps, 32 points per half-turn).
// The vias joining the levels are not part of it: the drawn project holds
// them. Coordinates and widths in the project's length unit, in the box frame of
// the generators (x from the LEFT wall, y from the TOP wall).

#include <QList>
#include <QStringList>

class QRectF;

enum cConductorKind {
    conductorTrack,     // the turns
    conductorFeed,      // from a port's wall to the turns
    conductorBridge,    // the underpass (or air bridge) of the single-ended shapes
    conductorCrossing,  // where the differential turns change sides
    conductorLink,      // the inner link of the differential shapes (its middle is the symmetry point)
    conductorConnector, // joins two drawn pieces whose centre lines do not meet
    conductorCenterTap  // from the symmetry point to the centre-tap port
};

enum cConductorRole { conductorOnSpiral, conductorOnBridge };

struct cConductorSegment
{
    double x1 = 0, y1 = 0; // where the current enters
    double x2 = 0, y2 = 0; // where it leaves
    double width = 0;
    int level = -1;        // first level of its role; -1 when the template has no level of that role
    cConductorRole role = conductorOnSpiral;
    cConductorKind kind = conductorTrack;
    int port = 0;          // the port whose wall the segment reaches, 0 for none
    int branch = 0;        // centre tap: 1 or 2 for one of two parallel branches, 0 in series

    double length() const;
};

struct cConductorPath
{
    QList<cConductorSegment> segments; // port 1 to port 2 (the outer ports)
    // Differential shapes: index of the first segment after the symmetry
    // point (the middle of the inner link); -1 for the single-ended shapes.
    int symmetryIndex = -1;
    QList<cConductorSegment> centerTap; // symmetry point to port 3; empty without a tap
    QList<int> spiralLevels;            // every level the spiral is drawn on, stacked in parallel
    QList<int> bridgeLevels;            // every level the bridge pieces are drawn on
};

// What the spiral itself occupies: the bounding box of the path without the
// lines to the walls, widened by half a track; false for an empty path.
bool conductorPathExtent(const cConductorPath& path, double* x, double* y);
// The same box in project coordinates.
bool conductorPathBounds(const cConductorPath& path, QRectF* bounds);

// Where a feed meets the turn through a connector (the feed drawn to the
// far edge of the track, the connector back to the track's vertex), feed
// and track cut at the crossing of their centre lines instead, so the
// junction counts once.
void joinFeedsAtCrossings(cConductorPath* path);

// The point at half the length of the path's turns (its conductorTrack
// segments, in the current's order): the electrical middle of a winding's
// turns. With `before` and `after`, the whole path cut there (the segment
// that holds the point in two). False when the path has no turns.
bool conductorTrackMiddle(const cConductorPath& path, double* x, double* y,
                          QList<cConductorSegment>* before = nullptr, QList<cConductorSegment>* after = nullptr);

// The levels of a role from the level functions ("spiral", "bridge").
QList<int> conductorLevels(const QStringList* layerFunctions, const char* function);

#endif
