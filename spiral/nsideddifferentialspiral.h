#ifndef NSIDEDDIFFERENTIALSPIRAL_H
#define NSIDEDDIFFERENTIALSPIRAL_H

// cNSidedDifferentialSpiral: the differential spiral with every turn a
// regular polygon of `sides` sides (apothem r_k to the track's centre line,
// corners at (2j + 1) pi / sides, so even sides put one vertical side at
// each end of the crossing band). Everything but the half-turn outline, the
// apex vias, the sizes and the estimate is the round differential spiral's.

#include "differentialspiral.h"

#include <initializer_list>
#include <utility>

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

    // 45-degree layout: with 4 or 8 sides, every edge (crossings, feeds and
    // centre tap included) at a multiple of 45 degrees and every vertex on
    // the manufacturing grid (the project's design rules, 1 nm without), the
    // track, gaps and centre tap whole grid steps rounded up. Other side
    // counts ignore it.
    bool angles45 = false;
    bool angles45Active() const { return angles45 && (sides == 4 || sides == 8); }
    void addToSonnet(cSonProject* project) override;
    cConductorPath conductorPath(cSonProject* project) override;
    void BuildListOfPathes(cSonProject* project) override;
    void BuildCenterTap(cSonProject* project) override;
    double getRefLength(cSonProject* project) override;

protected:
    void addHalfTurn(cSonAuxPath* path, bool mirror, double r, const cFrame& g) override;
    double apexTopY(double r, const cFrame& g) override;
    double apexBottomY(double r, const cFrame& g) override;
    void pathOutline(const cSonAuxPath& path, QList<cSonVertex>* outline) const override;
    void placedVias(cSonProject* project, int first) override;
    bool mitredOutlines() const override { return !angles45Active(); }

private:
    // The 45-degree layout in grid steps from the centre (y down): lines
    // x = +-axis(k) and +-x +- y = slanted(k) through the centre of turn k,
    // its edges whole steps.
    struct cSteps
    {
        double g = 0;           // grid step in the project's length unit
        double cx = 0, cy = 0;  // the centre in project coordinates
        long long w = 0, ws = 0; // track across an axis-parallel and along an axis on a slanted side
        long long p = 0, ps = 0; // pitch, the same two ways
        long long wb = 0;        // centre tap, of the track's parity
        long long f = 0;         // feed gap, even
        double a0 = 0, l0 = 0;   // turn 0's centre lines
        double y1 = 0;           // the crossings' jog from y1 to y1 - p
        long long band = 0;      // the half-turns end at y = +-band
        double axis(int k) const { return a0 + double(k) * double(p); }
        double slanted(int k) const { return l0 + double(k) * double(ps); }
        cSonVertex point(double x, double y) const { return cSonVertex(cx + x * g, cy + y * g); }
        cSonAuxPath path(double width, std::initializer_list<std::pair<double, double>> points) const;
    };
    cSteps steps(cSonProject* project) const;
    double gridStep = 0; // set by addToSonnet and conductorPath in the 45-degree layout
    cSteps grid;         // worked out with it, read by the outlines, the apex vias and the vias

    // Centre to the top (and bottom) of a turn of apothem r: a flat side
    // when sides is a multiple of 4, a corner otherwise.
    double apexDistance(double r) const;
};

#endif
