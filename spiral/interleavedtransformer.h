#ifndef INTERLEAVEDTRANSFORMER_H
#define INTERLEAVEDTRANSFORMER_H

// cInterleavedTransformer: the planar interleaved transformer. Two spirals
// are wound together on the spiral level: the primary is a spiral (round or
// of `sides` sides) whose pitch is two tracks and two gaps, the secondary
// the same spiral turned by half a turn about the centre, so that at every
// angle its track lies half a pitch, one track and one gap, from the
// primary's. With a turn ratio other than 1:1 the winding of fewer turns
// starts as many whole pitches further out as it has turns fewer: the outer
// turns stay interleaved, the other winding's inner turns run alone. Each winding has its own underpass on the
// bridge level from its inner end to the wall beside its outer end: the
// primary's ports 1 (outer end) and 2 (underpass) on the RIGHT wall, the
// secondary's 3 and 4 on the LEFT. Whole turns only, so that each winding's
// outer end faces the wall of its own underpass.
//
// The stacked transformer (stacked()) draws its windings with the plain
// pitch, one track and one gap: the primary on the spiral level, the
// secondary (of its own whole turns) on the level with the function
// "secondary", half a pitch further out and turned by half a turn, so that
// its track runs right under (or over) the primary's from half a turn on,
// its via lands where no primary track is, and the primary's via passes the
// secondary level a gap away from the secondary's inner turn. Its underpass
// shares the bridge level with the primary's, on the other side.
//
// Lengths in the project's length unit, the frame of cRoundSpiral.

#include "roundspiral.h"

#include <QPointF>
#include <QVector>
#include <memory>

class cInterleavedTransformer : public cRoundSpiral
{
public:
    // sides 0: round turns; secondaryTurns 0: as many as the primary's.
    cInterleavedTransformer(int sides, double turns, double radius, double spiralWidth, double spacing,
                            double bridgeWidth, QStringList* metalNames, QStringList* layerFunctions,
                            double secondaryTurns = 0);

    void addToSonnet(cSonProject* project) override;
    double getDiameter() override;
    double getSizeX() override;
    double getSizeY() override;
    // The stacked transformer; secondaryTurns 0: as many as the primary's.
    static std::unique_ptr<cInterleavedTransformer> stacked(int sides, double turns, double secondaryTurns,
                                                            double radius, double spiralWidth, double spacing,
                                                            double bridgeWidth, QStringList* metalNames,
                                                            QStringList* layerFunctions);
    cInterleavedTransformer(const cInterleavedTransformer&) = delete;
    cInterleavedTransformer& operator=(const cInterleavedTransformer&) = delete;

    // The primary, port 1 to port 2.
    cConductorPath conductorPath(cSonProject* project) override;
    // The secondary, port 3 to port 4: the primary turned by half a turn.
    cConductorPath secondaryPath(cSonProject* project) override;
    // One winding's estimate (a spiral of twice the pitch).
    QString estimatedInductanceText(double lengthScale, double inductanceScale) override;

    // A centre tap of each winding (the interleaved transformer): at half
    // the winding's track length (its turns, outer end to inner end), a
    // via down to the bridge level and a lead on it straight to the wall of
    // the half of the box the tap lies in: ports 5 (the primary's) and 6
    // (the secondary's). The lead then never reaches the horizontal axis,
    // where both underpasses and their vias lie; of the 1:1 transformer the
    // taps are each other turned by half a turn, so their leads reach
    // opposite walls. Off by default.
    struct cTap
    {
        cSonVertex point; // on the track's centre line
        bool top = true;  // the lead runs to the TOP wall, else to the BOTTOM
    };
    // The taps in the project's box: [0] the primary's, [1] the secondary's;
    // false when a winding has no turns. Reads the box only.
    bool tapPoints(cSonProject* project, cTap taps[2]);
    // Why the leads cannot be drawn on the bridge level (one would come
    // nearer than a spacing to the underpasses on the axis or to the other
    // lead), lengths with `unit`, and where; empty when they can or without
    // taps.
    QString tapProblem(cSonProject* project, const QString& unit, QVector<QPointF>* where = nullptr);

    int sides = 0;
    bool taps = false;

private:
    cInterleavedTransformer(QStringList* metalNames, QStringList* layerFunctions);
    // The level rows as each winding sees them: the primary draws on
    // "spiral", the secondary on "secondary" (for the interleaved one also
    // on "spiral"); both take "bridge" for their underpasses.
    void maskFunctions(bool stackedSecondary);
    // The taps' vias, leads, ports and planes, after everything else.
    void addTapsToSonnet(cSonProject* project, int firstPolygon, int firstPort);
    // The lead of a tap, on the centre line: from the tap to the wall.
    cConductorSegment tapLead(cSonProject* project, const cTap& tap, int port) const;

    QStringList primaryFunctions;
    QStringList secondaryFunctions;
    std::unique_ptr<cRoundSpiral> winding;          // the primary alone
    std::unique_ptr<cRoundSpiral> secondaryWinding; // as drawn before it is turned
};

#endif
