#ifndef SHIELDRING_H
#define SHIELDRING_H

// A patterned ground shield under the spiral and a guard ring around it,
// drawn into the built project (so the simulation project, the layout cell
// and the checks all see the same metal).
//
// The shield is a square on one lower level, split along its diagonals into
// four combs: in each quarter the strips run across the spiral's tracks
// above them (perpendicular to the current of that side), slots between
// them, and every strip is joined to a frame at the shield's outer edge.
// The frame is cut by one slot at a corner, so no closed loop of shield
// metal runs around the spiral and no eddy current can flow around it.
//
// The guard ring is a closed rectangular ring at a keep-out distance from
// the spiral's drawn extent, on one or more levels, as four abutting bars.
//
// Lengths are in the project's length unit; with a manufacturing grid every
// corner lies on it (relative to the box centre, the layout's origin).

#include "designrules.h"
#include "sonproject.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

struct cShieldOptions
{
    int level = -1;   // -1: no shield
    double width = 0; // strip (and frame) width; 0: the spiral's track width
    double slot = 0;  // slot between strips; 0: the spiral's spacing
    bool active() const { return level >= 0; }
    bool operator==(const cShieldOptions& o) const { return level == o.level && width == o.width && slot == o.slot; }
};

struct cGuardRingOptions
{
    QList<int> levels;   // empty: no ring
    double distance = 0; // from the spiral's drawn extent to the ring's inner edge; 0: twice the track width
    double width = 0;    // 0: the spiral's track width
    bool active() const { return !levels.isEmpty(); }
    bool operator==(const cGuardRingOptions& o) const
    {
        return levels == o.levels && distance == o.distance && width == o.width;
    }
};

// The values drawn: defaults taken from the track and, with a grid (in the
// project's unit, 0 for none), every length rounded up to it.
struct cShieldRingGeometry
{
    double centreU = 0, centreV = 0; // the footprint's centre about the box centre, v upwards
    double shieldHalf = 0;           // half the shield's side, frame included
    double stripWidth = 0;
    double slot = 0;
    double ringInnerLeft = 0, ringInnerRight = 0, ringInnerBottom = 0, ringInnerTop = 0; // u, v of the inner edge
    double ringWidth = 0;
    double grid = 0; // 0: none
};
cShieldRingGeometry shieldRingGeometry(const QRectF& footprint, const cSonBox& box, const cShieldOptions& shield,
                                       const cGuardRingOptions& ring, double trackWidth, double spacing, double grid);

// One strip or bar: an axis-parallel rectangle in (u, v) about the box centre.
struct cShieldRect
{
    double u0, v0, u1, v1;
};
// The shield's strips, quarter by quarter (0 right, 1 top, 2 left, 3
// bottom; u along the right quarter's strips), without the frame.
QList<QList<cShieldRect>> shieldStrips(const cShieldRingGeometry& g);
// The frame: one closed ring of ten points (a square outline cut by a slot at the top-right corner), (u, v).
QList<QPointF> shieldFrame(const cShieldRingGeometry& g);
// The ring's four bars (top, bottom, left, right).
QList<cShieldRect> guardRingBars(const cShieldRingGeometry& g);

// Adds the shield and ring polygons to a built project (spiral already in
// it); footprint is the spiral's drawn extent in project coordinates, the
// metal of a level its entry in metalIndices (-1: lossless). Polygon ids
// continue after the project's largest. Nothing is added for inactive options.
void shieldRingAdd(cSonProject* built, const QRectF& footprint, const cShieldOptions& shield,
                   const cGuardRingOptions& ring, double trackWidth, double spacing,
                   const QList<int>& metalIndices);

// The ring's outer edge in project coordinates, as shieldRingAdd draws it
// into the built project; a null rectangle without a ring.
QRectF guardRingOuter(const cSonProject& built, const QRectF& footprint, const cShieldOptions& shield,
                      const cGuardRingOptions& ring, double trackWidth, double spacing);

// The checks: a length that is no number or negative, a level that does
// not exist or carries the spiral's metal (function spiral, bridge or
// secondary; a shield also above the spiral), a shield or ring that leaves
// the box, the ring on the shield's level not clear of it, a strip, slot or
// ring below the rules of its level, a shield without strips. One text per
// problem with an id ("shield-value", "shield-level", "shield-box",
// "shield-rule", "shield-strips", "ring-value", "ring-level", "ring-box",
// "ring-rule", "ring-shield"). spiral is the built project (its box, unit
// and design rules count).
struct cShieldRingProblem
{
    QString id;
    QString text;
};
QList<cShieldRingProblem> shieldRingProblems(const cSonProject& spiral, const QRectF& footprint,
                                             const cShieldOptions& shield, const cGuardRingOptions& ring,
                                             double trackWidth, double spacing, const QStringList& layerFunctions);

#endif
