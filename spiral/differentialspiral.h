#ifndef DIFFERENTIALSPIRAL_H
#define DIFFERENTIALSPIRAL_H

// cDifferentialSpiral: the round differential (symmetric) spiral, mirror-
// symmetric about the horizontal line through the box centre. Each turn is a
// top and a bottom half-circle; the halves change turns through crossings in
// a band around that line (spiral-level and bridge-level pieces), the two
// feed lines leave side by side to the LEFT wall, and an optional centre tap
// runs from the symmetry point to the RIGHT wall. Every piece is a centre
// line widened by cSonAuxPath. Lengths in the project's length unit.

#include "roundspiral.h"
#include "sonauxpath.h"

#include <QList>

class cDifferentialSpiral : public cRoundSpiral
{
public:
    cDifferentialSpiral() = default;
    cDifferentialSpiral(double turns, double radius, double spiralWidth, double spacing, double bridgeWidth,
                        bool feedSpacingAuto, double feedSpacing, bool centerTap, QStringList* metalNames,
                        QStringList* layerFunctions);

    void addToSonnet(cSonProject* project) override;
    double getDiameter() override;
    double getSizeX() override;
    double getSizeY() override;
    void addViaToSonnet(cSonProject* project, int* nextId) override;
    double getRefLength(cSonProject* project) override;
    // Port 1 (the upper feed) round the turns to the symmetry point and on to
    // port 2; the centre tap apart. The path lists are left as they were.
    cConductorPath conductorPath(cSonProject* project) override;
    // Fill the three path lists; the project is read for its box only.
    virtual void BuildListOfPathes(cSonProject* project);
    virtual void BuildCenterTap(cSonProject* project);

    // Inner radius b here is the inner edge of the innermost turn.
    bool feedSpacingAuto = true; // feed gap = spacing
    bool centerTap = true;
    double feedSpacing = 0;
    QList<cSonAuxPath> spiralPaths;    // drawn on every "spiral" level; the feed lines last
    QList<cSonAuxPath> bridgePaths;    // crossing pieces on every "bridge" level
    QList<cSonAuxPath> centerTapPaths; // drawn on every "bridge" level; the tap line last

protected:
    // Quantities shared by the building steps, from the fields and the box.
    struct cFrame
    {
        int n;            // whole turns
        double b, w, s, bw;
        double p;         // pitch w + s
        double boxX, boxY;
        double cx, cy;
        double c;         // cell size in y
        double e;         // crossing offset: w / (2 sqrt 2), at least c
        double f;         // gap between the feed lines
        double r(int k) const { return k * p + w / 2 + b; } // centre line of turn k
    };
    cFrame frame(cSonProject* project) const;

    // The middle of one half-turn of turn k (centre-line radius r): between
    // the points where it leaves the crossing band, 32 points over the top
    // (mirror: positive angles towards the TOP wall) or along the bottom.
    virtual void addHalfTurn(cSonAuxPath* path, bool mirror, double r, const cFrame& g);
    // y of the top and of the bottom apex of turn k, where stacked spiral
    // levels are tied together.
    virtual double apexTopY(double r, const cFrame& g);
    virtual double apexBottomY(double r, const cFrame& g);
    // The polygon drawn for one path: its centre line widened with mitred
    // corners (cSonAuxPath); a shape may draw its edges otherwise.
    virtual void pathOutline(const cSonAuxPath& path, QList<cSonVertex>* outline) const;
    // Called once the vias are placed, with the index of the first.
    virtual void placedVias(cSonProject*, int) {}
    // Whether pathOutline is cSonAuxPath's (the outlines then shared out
    // between threads for a large spiral).
    virtual bool mitredOutlines() const { return true; }
};

#endif
