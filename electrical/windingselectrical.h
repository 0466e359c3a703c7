#ifndef WINDINGSELECTRICAL_H
#define WINDINGSELECTRICAL_H

// The two coupled windings of a transformer shape: their self-inductances,
// the mutual inductance and the coupling factor from one partial-inductance
// sum over both conductor paths, each winding's series resistance and Q,
// and the capacitance between the windings. SI units (H, ohm, F, Hz, m).

#include "filamentsolve.h"
#include "spiralelectrical.h"

#include <QPair>

struct cWindingsModel
{
    bool valid = false;
    QString invalidReason;

    double inductancePrimary = 0;   // port 1 to port 2, the secondary open
    double inductanceSecondary = 0; // port 3 to port 4, the primary open
    double mutualInductance = 0;    // positive: currents into ports 1 and 3 add their fluxes
    double coupling = 0;            // M / sqrt(L1 L2)
    // Interleaved, side by side on one level: the coplanar-strip
    // capacitance of every run where a primary track lies beside a
    // secondary track. Stacked: the plates where the tracks overlap,
    // through the layers between the two levels.
    double capacitance = 0;
    double besideLength = 0;        // m of side-by-side runs
    double overlapArea = 0;         // m^2 of overlapping tracks

    // A centre-tapped primary (the balun), port 1 to the tap and the tap to
    // port 2, from the same sum: each half's self-inductance, the mutual
    // inductance of the halves and each half's with the secondary, so that
    // L1 = L1a + L1b + 2 M1ab and M = M1a2 + M1b2. All 0 without a tap.
    bool centreTapped = false;
    double inductanceHalf[2] = {0, 0};
    double mutualHalves = 0;
    double mutualHalfSecondary[2] = {0, 0};

    // Centre taps on both windings (the interleaved transformer), each at
    // half its turns' length: the halves p1-ct1, ct1-p2, s1-ct2 and ct2-s2
    // (0 to 3), each half's self-inductance and the mutual inductance of
    // every two, from the same sum, so that L1 = L[0] + L[1] + 2 M[0][1],
    // L2 = L[2] + L[3] + 2 M[2][3] and M is the sum of the four across.
    // The taps open, L1, L2, M and k are those without them. All 0 without
    // taps.
    bool windingsTapped = false;
    double tapHalf[4] = {0, 0, 0, 0};
    double tapMutual[4][4] = {};

    // The primary's own model: its metals and substrate.
    cElectricalModel primary;
    // Squares of each winding's path on each level's metal (feeds beyond
    // the reference planes left out): R(f) = sum of squares times R_s(f).
    QList<QPair<double, cSheetMetal>> primarySquares;
    QList<QPair<double, cSheetMetal>> secondarySquares;

    // Each winding's pieces with its metals' conductivity, for the filament
    // solve; empty when a level's metal is not a conductor with a thickness.
    QList<cConductorPiece> primaryPieces;
    QList<cConductorPiece> secondaryPieces;

    double resistancePrimary(double frequency) const;
    double resistanceSecondary(double frequency) const;
    // omega L / R of each winding alone, the other open.
    double qualityPrimary(double frequency) const;
    double qualitySecondary(double frequency) const;
};

// The windings at one frequency from the filament solve: each winding alone
// (the other open) gives its R(f) and L(f); the two in series, currents
// into ports 1 and 3, give L1 + L2 + 2 M, so M(f) and k(f). The partial-
// inductance sum's DC values stay, the filaments give the change with
// frequency (as the single spiral's solve does). Not solved (and a reason)
// when a metal has no conductivity and thickness or the paths have too many
// pieces for the filaments allowed.
struct cWindingsAtFrequency
{
    bool solved = false;
    QString reason;
    double frequency = 0;
    double resistancePrimary = 0;
    double resistanceSecondary = 0;
    double inductancePrimary = 0;
    double inductanceSecondary = 0;
    double mutualInductance = 0;
    double coupling = 0;
    double qualityPrimary = 0;
    double qualitySecondary = 0;
    int filaments = 0; // of the two windings together
};
cWindingsAtFrequency windingsAtFrequency(const cWindingsModel& model, double frequency, int maxFilaments = 1200);

// Whether the shape has two windings.
bool spiralHasWindings(int shape);

cWindingsModel spiralWindingsModel(const cSonProject& templateProject, const cSpiralParameters& parameters,
                                   const QStringList& metalNames, const QStringList& layerFunctions);

// Capacitance per metre of two coplanar strips of width w with the gap s
// between them, of thickness t, in a medium of relative permittivity er:
// the conformal-mapping value eps K(k') / K(k), k = s / (s + 2 w), plus the
// plates of their facing side walls, eps t / s.
double coplanarStripCapacitance(double width, double gap, double thickness, double er);

#endif
