#ifndef SPIRALELECTRICAL_H
#define SPIRALELECTRICAL_H

// The electrical model of a drawn spiral: the inductance between its ports
// from the partial-inductance sum over its conductor path, the series
// resistance from each level's metal model, and the one-port pi model with
// the underpass overlap, the oxide and the substrate from the template's
// dielectric stack, giving Q(f) and the self-resonance. SI units throughout
// (H, ohm, F, S, Hz, m).

#include "metalmodel.h"
#include "spiralcreation.h"

#include <QStringList>
#include <complex>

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
    bool substrate = false;          // the stack has a lossy layer below the spiral
    QString substrateLayer;
    double oxideCapacitance = 0;     // F, the whole track to the substrate (half at each port)
    double substrateCapacitance = 0; // F, under the whole track
    double substrateConductance = 0; // S, under the whole track
    double pathLength = 0;           // m, what the model counts
    double deembeddedLength = 0;     // m of feeds beyond the reference planes, left out
    int segments = 0;
    long long pairs = 0;
    QStringList notes;               // what the numbers leave out, in words

    // Series resistance of the path at f (0: DC); NaN when a metal is unknown.
    double resistance(double frequency) const;
    double tapResistance(double frequency) const;
    // The admittance the ports see: single-ended port 1 with port 2 grounded,
    // differential between the outer ports (centre tap open).
    std::complex<double> admittance(double frequency) const;
    // Im Z / Re Z of that admittance; without a lossy layer omega L / R.
    double qualityFactor(double frequency) const;
    // The lowest frequency where the port reactance turns from inductive to
    // capacitive; NaN when there is none below 10 THz.
    double selfResonance() const;
};

cElectricalModel spiralElectricalModel(const cSonProject& templateProject, const cSpiralParameters& parameters,
                                       const QStringList& metalNames, const QStringList& layerFunctions);

// Hertz per unit of the template's FREQ name (HZ, KHZ, MHZ, GHZ, THZ, PHZ);
// GHz when unknown.
double electricalFrequencyFactor(const QString& unit);

#endif
