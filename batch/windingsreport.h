#ifndef WINDINGSREPORT_H
#define WINDINGSREPORT_H

// The numbers of a transformer's two windings that estimate adds to the
// single inductor's: the key each is printed under, its value in SI units
// (H, ohm, F; the coupling plain) and its text label and unit.

#include "spiralcreation.h"

#include <QList>
#include <QString>
#include <QStringList>

struct cWindingsField
{
    QString key;   // the JSON and CSV name
    QString label; // the text form's
    QString unit;  // "H", "ohm", "F" or empty
    double value = 0;
};

// Empty for a shape with one winding, or without a template; *problem says
// why when the model cannot be made for a transformer. With solve, the
// resistances and Q come from the filament solve at the frequency and the
// "_at_frequency" fields hold its L1, L2, M and k (empty, null, without it
// or when the solve cannot be made: *problem then says why).
QList<cWindingsField> windingsFields(const cSonProject* project, const cSpiralParameters& parameters,
                                     const QStringList& metalNames, const QStringList& layerFunctions,
                                     double frequency, QString* problem, bool solve = false);

#endif
