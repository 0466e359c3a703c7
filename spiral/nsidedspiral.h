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

    // 45-degree layout: with 4 or 8 sides, every edge at a multiple of 45
    // degrees and every vertex on the manufacturing grid (gridStep from the
    // project's design rules, 1 nm without), the track and the gaps at least
    // their width on every side. Other side counts ignore it.
    bool angles45 = false;
    bool angles45Active() const { return angles45 && (sides == 4 || sides == 8); }
    void addToSonnet(cSonProject* project) override;
    cConductorPath conductorPath(cSonProject* project) override;

    int sides = 0;
    // Inner corner of the track's end cap at the outer end; set by
    // addSpiralToSonnet, read by the feed and the reference length. 0 until
    // a track has been written.
    double endX = 0;
    double endY = 0;

private:
    void addSpiral45ToSonnet(cSonProject* project, int* nextId, int level, int metal);
    // The manufacturing grid in the project's length unit, read by
    // addToSonnet and conductorPath from the project they are given.
    double gridStep = 0;
};

// The manufacturing grid of the project's design rules in its length unit;
// without rules the layout's database unit, 1 nm.
double spiralManufacturingGrid(const cSonProject& project);

#endif
