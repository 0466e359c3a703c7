#ifndef NSIDEDSPIRAL_H
#define NSIDEDSPIRAL_H

// cNSidedSpiral: a single-ended spiral whose turns are regular polygons of
// `sides` sides. The apothem grows by (w + s) / sides per side. Shares the
// round spiral's frame, addToSonnet, bridge, via and landing pad.

#include "roundspiral.h"

class cNSidedSpiral : public cRoundSpiral
{
public:
    cNSidedSpiral() = default;
    cNSidedSpiral(int sides, double turns, double radius, double spiralWidth, double spacing, double bridgeWidth,
                  QStringList* metalNames, QStringList* layerFunctions);

    // Sizes as the round spiral's, 2 (b + (N + 0.5) w + N s): the polygon
    // corners are not taken into account.
    void addSpiralToSonnet(cSonProject* project, int* nextId, int level, int metal) override;
    void addFeedToSonnet(cSonProject* project, int* nextId, int level, int metal) override;
    double getRefLength(cSonProject* project) override;
    // "<smaller> to <larger>" of the current-sheet and modified Wheeler estimates.
    QString estimatedInductanceText(double lengthScale, double inductanceScale) override;
    // The two estimates in henries, lengthScale metres per length unit.
    void estimatedInductances(double lengthScale, double* currentSheet, double* wheeler);

    int sides = 0;
    // Inner corner of the track's end cap at the outer end; set by
    // addSpiralToSonnet, read by the feed and the reference length. 0 until
    // a track has been written.
    double endX = 0;
    double endY = 0;
};

#endif
