#ifndef STACKEDSPIRAL_H
#define STACKEDSPIRAL_H

// cStackedSpiral: the series-stacked inductor. An n-sided spiral on the
// spiral level runs from port 1 inwards; a via at its inner end takes the
// current down to the same spiral mirrored across the horizontal axis
// through the centre on the bridge level, which runs outwards to port 2.
// The mirror winds the lower spiral the other way in angle as the current
// runs the other way in radius, so both carry the current in the same sense
// of rotation and their inductances add with the mutual between them.
// No underpass is needed: port 2 is the outer end of the lower spiral.
//
// The inner ends meet at the mirror axis, the outer ends face opposite
// walls: turns are k + 1/4 (port 1 on the TOP wall, port 2 on the BOTTOM)
// or k + 3/4 (the other way round). Lengths in the project's length unit,
// the frame of cRoundSpiral.

#include "nsidedspiral.h"

class cStackedSpiral : public cNSidedSpiral
{
public:
    cStackedSpiral() = default;
    cStackedSpiral(int sides, double turns, double radius, double spiralWidth, double spacing,
                   QStringList* metalNames, QStringList* layerFunctions);

    void addToSonnet(cSonProject* project) override;
    cConductorPath conductorPath(cSonProject* project) override;
    // The single level's two estimates, taken twice (uncoupled, the lower
    // bound) and four times (perfectly coupled, the upper bound).
    QString estimatedInductanceText(double lengthScale, double inductanceScale) override;

    // Whether the turns let the outer ends face opposite walls.
    static bool turnsAllowed(double turns);

private:
    // The upper level's track, pad and feed mirrored onto a lower level;
    // port 2 on the feed's wall edge.
    void addMirroredToSonnet(cSonProject* project, int* nextId, int level, int metal);
};

#endif
