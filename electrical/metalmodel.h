#ifndef METALMODEL_H
#define METALMODEL_H

// The loss of a metal type as the simulator's metal models define it, as a
// sheet resistance in ohms per square at a frequency.

#include "sontechnology.h"

#include <QString>

struct cSheetMetal
{
    enum Kind {
        lossless,  // the built-in "Lossless" metal, a general metal with all zeros, a sense metal
        normal,    // NOR and TMM: conductivity and thickness
        resistor,  // RES: ohms per square
        general,   // SUP: Rdc, Rrf, Xdc, Ls
        unknown    // a model this program cannot read, or a metal that is not in the template
    };
    Kind kind = unknown;
    bool impossible = false;  // its values cannot be right (not finite, a thickness beyond 1 km): no model at all
    QString name;
    QString model;            // the model keyword as the template has it
    double conductivity = 0;  // S/m (normal)
    double thickness = 0;     // m (normal; 0 for the sheet models)
    double rdc = 0;           // ohm/sq (resistor, general)
    double rrf = 0;           // ohm/sq/sqrt(Hz) (general)
    double xdc = 0;           // ohm/sq (general, sense)
    double ls = 0;            // H/sq (general)
    QString problem;          // why kind is unknown, or what the model leaves out

    // Sheet resistance at f (Hz); f = 0 gives the DC value. NaN when unknown.
    double sheetResistance(double frequency) const;
};

// The metal of a level by its name; lengthFactor converts the template's
// thickness to metres.
cSheetMetal sheetMetal(const QList<cSonMetal>& metals, const QString& name, double lengthFactor);

// Skin depth sqrt(rho / (pi f mu0)) of a non-magnetic metal, in metres.
double skinDepth(double conductivity, double frequency);

#endif
