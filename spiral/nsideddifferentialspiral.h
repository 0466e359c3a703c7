#ifndef NSIDEDDIFFERENTIALSPIRAL_H
#define NSIDEDDIFFERENTIALSPIRAL_H

// cNSidedDifferentialSpiral: the differential spiral with every turn a
// regular polygon of `sides` sides (apothem r_k to the track's centre line,
// corners at (2j + 1) pi / sides, so even sides put one vertical side at
// each end of the crossing band). Everything but the half-turn outline, the
// apex vias, the sizes and the estimate is the round differential spiral's.

#include "differentialspiral.h"

class cNSidedDifferentialSpiral : public cDifferentialSpiral
{
public:
    cNSidedDifferentialSpiral() = default;
    cNSidedDifferentialSpiral(double turns, int sides, double radius, double spiralWidth, double spacing,
                              double bridgeWidth, bool feedSpacingAuto, double feedSpacing, bool centerTap,
                              QStringList* metalNames, QStringList* layerFunctions);

    // Diameter and reference length as the round differential spiral's; no
    // extra height for the crossings: x and y size are equal.
    double getSizeX() override;
    double getSizeY() override;
    // "<smaller> to <larger>" of the current-sheet and modified Wheeler estimates.
    QString estimatedInductanceText(double lengthScale, double inductanceScale) override;

    // Appends one half polygon: the offset point on the right vertical side,
    // the sides / 2 corners on the top (mirror) or bottom, and the offset
    // point on the left vertical side.
    void addConnection(cSonAuxPath* path, bool mirror, double centreX, double centreY, double radius, double offset);

    // The smallest inner radius for which the turns stay clean polygons:
    // (4 e + w + s) / (2 tan(pi / sides)), e the crossing offset, at least
    // the cell size in y (0 without a template).
    static double minimumRadius(double spiralWidth, double spacing, int sides, double cellSize);

    int sides = 0;

protected:
    void addHalfTurn(cSonAuxPath* path, bool mirror, double r, const cFrame& g) override;
    double apexTopY(double r, const cFrame& g) override;
    double apexBottomY(double r, const cFrame& g) override;

private:
    // Centre to the top (and bottom) of a turn of apothem r: a flat side
    // when sides is a multiple of 4, a corner otherwise.
    double apexDistance(double r) const;
};

#endif
