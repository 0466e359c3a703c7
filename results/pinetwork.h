#ifndef PINETWORK_H
#define PINETWORK_H

// The network of the electrical model as a 2-port: a series branch (L and
// R, with the overlap capacitance across them) between the ports, and at
// each port half the oxide capacitance in series with half the substrate
// (capacitance and conductance in parallel) to ground. SI units (H, ohm,
// F, S, Hz).

#include "inductorextraction.h"
#include "spiralelectrical.h"

#include <functional>

struct cPiNetwork
{
    double inductance = 0;
    double resistance = 0;
    double seriesCapacitance = 0;
    bool substrate = false;
    double oxideCapacitance = 0;  // the whole track; infinite: no oxide layer
    double substrateCapacitance = 0;
    double substrateConductance = 0;

    // The 2-port admittance matrix at f.
    cNetworkMatrix admittance(double frequency) const;
};

// Y-parameter data of a 2-port (50 ohm references) at the frequencies, its
// admittance matrix at each from `admittance`.
cTouchstoneData twoPortAdmittanceData(const std::function<cNetworkMatrix(double)>& admittance,
                                      const QList<double>& frequencies);

// The model's elements, with its resistance at f (skin effect included).
cPiNetwork piNetworkFromModel(const cElectricalModel& model, double frequency);

// What a pi network (its elements at each frequency) gives at the data's
// frequencies, read as the data is read; tap-grounded is read as
// differential (see below).
bool extractNetwork(const std::function<cPiNetwork(double)>& network, const QList<double>& frequencies,
                    cExtractionMode mode, cExtraction* result, QString* problem);

// What the model gives at the data's frequencies, read as the data is read
// (R taken at each frequency); false with *problem when the mode cannot be
// read from a 2-port (tap-grounded is read as differential: the tap carries
// no current between the outer ports of a symmetric drive).
bool extractModel(const cElectricalModel& model, const QList<double>& frequencies, cExtractionMode mode,
                  cExtraction* result, QString* problem);

#endif
