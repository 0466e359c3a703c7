#ifndef SPICEMODEL_H
#define SPICEMODEL_H

// The pi model of a spiral as a SPICE subcircuit that ngspice reads:
// ".subckt NAME p1 p2 gnd" (with a centre tap "p1 p2 ct gnd"), the series
// resistance taken at one frequency. NAME comes from the file's name, so
// that several models can be included in one netlist.

#include "spiralelectrical.h"

#include <QString>
#include <QStringList>

// The subcircuit's name for a file: its name without folder and last
// suffix, as a SPICE identifier. Letters, digits and '_' stay; a '.' becomes
// 'p' and a '-' 'm', as engineers write 2p5 for 2.5; any other character
// becomes '_'; a name that does not start with a letter gets an 'x' in front
// ("lib/diff_N3.25.cir" gives "diff_N3p25"). SPICE ignores case, so names
// must differ in more than case to be told apart.
QString spiceSubcircuitName(const QString& fileName);

// The subcircuit text; an empty text and *problem when the model cannot be
// written (no valid model, a resistance that is not known).
QString spiceSubcircuit(const cElectricalModel& model, double frequency, const QString& name, const QString& title,
                        QString* problem);

// The pi network without centre tap given element by element (a fitted one)
// as the same subcircuit, named name, under the comment lines (each after
// "* "). An infinite oxide capacitance leaves the oxide out.
QString spicePiSubcircuit(double inductance, double resistance, double seriesCapacitance, bool substrate,
                          double oxideCapacitance, double substrateCapacitance, double substrateConductance,
                          const QString& name, const QStringList& comments);

// Writes the subcircuit, named after the file, to the file as sonnetSaveFile
// writes; an empty text on success, else why not ("cannot write FILE: " and
// the system's reason).
QString spiceWriteFile(const QString& fileName, const cElectricalModel& model, double frequency,
                       const QString& title);

#endif
