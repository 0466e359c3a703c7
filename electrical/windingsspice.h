#ifndef WINDINGSSPICE_H
#define WINDINGSSPICE_H

// The transformer's two windings as a SPICE subcircuit that ngspice reads:
// ".subckt NAME p1 p2 s1 s2 gnd", each winding a series L and R (R at one
// frequency), the K element coupling them (currents into p1 and s1 add
// their fluxes), the capacitance between the windings split in halves
// between the ends that lie beside each other in turn order (p1-s1, p2-s2),
// and each winding's oxide and substrate as the single spiral's model has
// them, half at each of its ends. A centre-tapped primary (the balun) adds
// the node ct: ".subckt NAME p1 p2 s1 s2 ct gnd", the primary as two
// coupled halves from p1 to ct and from ct to p2. Centre taps on both
// windings (the interleaved transformer) add ct1 and ct2:
// ".subckt NAME p1 p2 s1 s2 ct1 ct2 gnd", each winding two coupled halves.

#include "windingselectrical.h"

#include <QString>

// The text; empty, with *problem, when the model is not valid or a
// resistance is not known. With a solved `atFrequency` (windingsAtFrequency
// at the same frequency), L1, L2, K and the resistances are the filament
// solve's there, and the header says so.
QString spiceWindingsSubcircuit(const cWindingsModel& model, double frequency, const QString& name,
                                const QString& title, QString* problem,
                                const cWindingsAtFrequency* atFrequency = nullptr);

// The subcircuit of the windings of a shape built from the template; with
// solve, from the filament solve at the frequency (empty, with *problem,
// when that cannot be made).
QString spiceWindingsFor(const cSonProject& project, const cSpiralParameters& parameters,
                         const QStringList& metalNames, const QStringList& layerFunctions, double frequency,
                         const QString& name, const QString& title, bool solve, QString* problem);

#endif
