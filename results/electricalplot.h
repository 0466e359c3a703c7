#ifndef ELECTRICALPLOT_H
#define ELECTRICALPLOT_H

// The electrical model of a spiral over a band as the window's plot and
// "volutor-batch estimate --sweep --plot" draw it: L_eff(f), R(f) and Q(f)
// of the port in the shape's own mode and, for differential shapes, the
// single-ended mode too, each up to its self-resonance, with the
// self-resonance and the Q peak marked.

#include "resultscomparison.h"
#include "spiralelectrical.h"

// The band the window plots: 200 evenly spaced frequencies up to 1.5
// times the highest self-resonance, or up to 20 GHz when no mode resonates.
QList<double> electricalPlotBand(const cElectricalModel& model);

// The model's curves at the frequencies (Hz, ascending); an invalid model
// gives the panels without curves.
cResultsPlot electricalPlot(const cElectricalModel& model, const QList<double>& frequencies, const QString& title);

// R(f) and L(f) of the path from the filament solve, meshed for `highest`
// (Hz) and tabulated up to it or the self-resonance, whichever is higher
// (within 1 to 100 GHz); the model keeps its sheet R(f) when the metals do
// not allow the solve. What estimate --sweep and the window's plot use.
void electricalSolveForBand(cElectricalModel* model, double highest);

#endif
