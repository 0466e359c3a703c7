#ifndef SPIRALELECTRICAL_H
#define SPIRALELECTRICAL_H

// The electrical model of a drawn spiral: the inductance between its ports
// from the partial-inductance sum over its conductor path, the series
// resistance from each level's metal model (or, once solveFrequencies has
// run, R(f) and L(f) from the filament solve), and a network of two pi
// sections with the overlaps and side walls across the ports and the oxide
// and substrate from the template's dielectric stack as the shunt, giving
// Q(f) and the self-resonance in either port mode.
// SI units throughout (H, ohm, F, S, Hz, m).

#include "filamentsolve.h"
#include "metalmodel.h"
#include "spiralcreation.h"

#include <QStringList>
#include <complex>

// Single-ended: port 1 against ground, port 2 grounded (every shape).
// Differential: between ports 1 and 2, centre tap open (differential shapes).
enum cPortMode { portSingleEnded, portDifferential };

struct cElectricalModel
{
    bool valid = false;     // false without a spiral level; invalidReason says why
    QString invalidReason;
    bool differential = false;
    bool centerTap = false;

    // Between the outer ports, centre tap open, de-embedded feeds left out;
    // includes the surface inductance of general metals.
    double inductance = 0;
    // Differential shapes: port 1 to the symmetry point, symmetry point to
    // port 2, and the mutual between them (inductance = a + b + 2 m).
    double inductanceFirst = 0;
    double inductanceSecond = 0;
    double inductanceMutual = 0;
    double tapInductance = 0; // the centre tap's own, from the symmetry point to port 3

    // Squares (length / width) of the path on the spiral and the bridge
    // levels, and of the centre tap (its two branches in parallel).
    double spiralSquares = 0;
    double bridgeSquares = 0;
    double tapSquares = 0;
    QList<cSheetMetal> spiralMetals; // stacked levels carry the current in parallel
    QList<cSheetMetal> bridgeMetals;

    // The overlaps of bridge and spiral pieces, weighted by the square of the
    // fraction of the path between them (the voltage across them), in
    // parallel with the series branch; overlapArea is the plain sum.
    double overlapCapacitance = 0;
    double overlapArea = 0;         // m^2
    // The side walls of adjacent turns (and feeds) on one level, weighted
    // as the overlaps; sideWallCapacitance is the plain sum.
    double turnCapacitance = 0;
    double sideWallCapacitance = 0;
    // Across the ports: the overlaps and the side walls.
    double seriesCapacitance() const { return overlapCapacitance + turnCapacitance; }
    bool substrate = false;          // the stack has a lossy layer below the spiral
    bool shielded = false;           // a ground shield ends the shunt branch: the oxide alone, no substrate
    QString substrateLayer;
    // The shunt branch, a quarter at each port and half at the middle of the
    // path (two pi sections): the oxide under the track with the fringe of
    // its outer edges, in series with the substrate's resistance and
    // capacitance spread from the spiral's outline into the lossy layer.
    double oxideCapacitance = 0;     // F
    double substrateCapacitance = 0; // F
    double substrateConductance = 0; // S
    double substrateArea = 0;        // m^2, the track's footprint over the substrate
    double pathLength = 0;           // m, what the model counts
    double dielectricConstant = 1;   // of the layer right under the spiral
    double deembeddedLength = 0;     // m of feeds beyond the reference planes, left out
    int segments = 0;
    long long pairs = 0;
    QStringList notes;               // what the numbers leave out, in words

    // The path's pieces with their metals' conductivity, for the filament
    // solve; empty when a level's metal is not a conductor with a thickness.
    QList<cConductorPiece> pieces;
    // After solveFrequencies: the series impedance at log-spaced frequencies
    // up to the highest one solved (Hz, ohm, H).
    QList<double> solvedFrequencies;
    QList<double> solvedResistance;
    QList<double> solvedInductance;
    int filaments = 0;

    // The frequency solve: R(f) and L(f) of the path from its filaments,
    // meshed for meshFrequency (0: maxFrequency), at `points` frequencies
    // from maxFrequency/1000 up; between them R is interpolated log-log and L
    // in log f, above maxFrequency R grows as sqrt(f). False (and a note)
    // when the metals do not allow it; the sheet model stays then.
    bool solveFrequencies(double maxFrequency, int points = 13, int maxFilaments = 600, double meshFrequency = 0);
    bool frequencySolved() const { return !solvedFrequencies.isEmpty(); }
    // The solve for the numbers at one frequency, as the window's panel,
    // `estimate` and the SPICE export give them: meshed for and tabulated up
    // to solveTop(frequency), so that every frequency below it reads the
    // same solve. False as solveFrequencies.
    bool solveForFrequency(double frequency);
    // Twice the frequency or the shape's own self-resonance of the DC model
    // (20 GHz without one), whichever is higher, within 1 to 100 GHz.
    double solveTop(double frequency) const;

    // The shape's own mode: differential for differential shapes.
    cPortMode ownMode() const { return differential ? portDifferential : portSingleEnded; }

    // Series impedance of the path at f.
    std::complex<double> seriesImpedance(double frequency) const;
    // Series resistance of the path at f (0: DC); NaN when a metal is unknown.
    double resistance(double frequency) const;
    double tapResistance(double frequency) const;
    // The admittance the ports see: single-ended port 1 with port 2 grounded,
    // differential between the outer ports (centre tap open).
    std::complex<double> admittance(double frequency, cPortMode mode) const;
    std::complex<double> admittance(double frequency) const { return admittance(frequency, ownMode()); }
    // Im Z / Re Z of that admittance; without a lossy layer omega L / R;
    // negative above self-resonance.
    double qualityFactor(double frequency, cPortMode mode) const;
    double qualityFactor(double frequency) const { return qualityFactor(frequency, ownMode()); }
    // The two-port admittance matrix [Y11, Y12; Y21, Y22] of the network
    // (two pi sections; ports 1 and 2 against ground, centre tap open): the
    // single-ended port admittance is Y11, the differential
    // 1 / (Z11 + Z22 - Z12 - Z21).
    void twoPortAdmittance(double frequency, std::complex<double> y[2][2]) const;
    // Im Z / omega and Re Z of the port impedance 1 / Y.
    double effectiveInductance(double frequency, cPortMode mode) const;
    double portResistance(double frequency, cPortMode mode) const;
    // The lowest frequency where the port reactance turns from inductive to
    // capacitive; NaN when there is none below 10 THz.
    double selfResonance(cPortMode mode) const;
    double selfResonance() const { return selfResonance(ownMode()); }
    // The largest Q below self-resonance and where it is (NaN, NaN when Q
    // never rises above 0).
    void qualityPeak(cPortMode mode, double* quality, double* frequency) const;
};

cElectricalModel spiralElectricalModel(const cSonProject& templateProject, const cSpiralParameters& parameters,
                                       const QStringList& metalNames, const QStringList& layerFunctions);
// The same for a spiral already built from the template with these
// parameters (spiralBuildProject; spiralCheck hands back the one it checked).
cElectricalModel spiralElectricalModelOfBuilt(const cSonProject& built, const cSpiralParameters& parameters,
                                              const QStringList& metalNames, const QStringList& layerFunctions);

// Hertz per unit of the template's FREQ name (HZ, KHZ, MHZ, GHZ, THZ, PHZ);
// GHz when unknown.
double electricalFrequencyFactor(const QString& unit);

#endif
