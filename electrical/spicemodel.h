#ifndef SPICEMODEL_H
#define SPICEMODEL_H

// The pi model of a spiral as a SPICE subcircuit that ngspice reads:
// ".subckt volutor_spiral p1 p2 gnd" (with a centre tap "p1 p2 ct gnd"),
// the series resistance taken at one frequency.

#include "spiralelectrical.h"

#include <QString>
#include <QStringList>

// The subcircuit text; an empty text and *problem when the model cannot be
// written (no valid model, a resistance that is not known).
QString spiceSubcircuit(const cElectricalModel& model, double frequency, const QString& title, QString* problem);

// The pi network without centre tap given element by element (a fitted one)
// as the same subcircuit, under the comment lines (each after "* ").
// An infinite oxide capacitance leaves the oxide out.
QString spicePiSubcircuit(double inductance, double resistance, double seriesCapacitance, bool substrate,
                          double oxideCapacitance, double substrateCapacitance, double substrateConductance,
                          const QStringList& comments);

// Writes the subcircuit to a file as sonnetSaveFile writes; an empty text on
// success, else why not ("cannot write FILE: " and the system's reason).
QString spiceWriteFile(const QString& fileName, const cElectricalModel& model, double frequency,
                       const QString& title);

#endif
