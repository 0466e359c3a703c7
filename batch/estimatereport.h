#ifndef ESTIMATEREPORT_H
#define ESTIMATEREPORT_H

// What "volutor-batch estimate" prints: the classic estimate and the size
// as the window shows them, then the electrical model, as text, as one CSV
// line under its header, or as one JSON object.

#include "spiralcreation.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

enum cEstimateFormat { estimateText, estimateCsv, estimateJson };

// "text", "csv" or "json"; false for anything else.
bool parseEstimateFormat(const QString& text, cEstimateFormat* format);

// The field names of the CSV header and the JSON object, in order.
const QStringList& estimateFieldNames();

// Prints the estimate of the parameters in the given units (the template's
// own length unit beside them, for the warning on renaming); project may be
// null (no template: the classic estimate reads "n/a" and the model's
// numbers are empty). With solve, R(f) and L(f) come from the filament
// solve (slower); without, from the DC model and the skin depth. A
// transformer's windings are solved only with solveWindings (slower still:
// each winding alone and the two in series).
void printEstimate(QTextStream& out, cEstimateFormat format, const cSonProject* project, cSonDimensions dimensions,
                   const QString& templateLengthUnit,
                   const cSpiralParameters& parameters, const QStringList& metalNames,
                   const QStringList& layerFunctions, double frequency, bool solve = false,
                   bool solveWindings = false);

// The band of --sweep: "start:stop:step" (linear) or, with points > 0,
// "start:stop" at that many log-spaced frequencies; frequencies as for
// parseFrequency. False with the problem in words.
bool parseSweep(const QString& text, int points, QList<double>* frequencies, QString* problem);

// The model over a band: one row per frequency (frequency, effective L, port
// resistance, series resistance, Q in the shape's mode and in each mode) as
// text, csv or json; with touchstonePath, also the two-port S-parameters
// written there; with plotPath, the plot of L_eff, R and Q over the band
// (electricalPlot) written there by the plot writer (batchPlotWriter). False
// (and *error) when there is no model or a file cannot be written.
bool printSweep(QTextStream& out, cEstimateFormat format, const cSonProject& project,
                const cSpiralParameters& parameters, const QStringList& metalNames, const QStringList& layerFunctions,
                const QList<double>& frequencies, const QString& touchstonePath, QString* error,
                const QString& plotPath = QString());

#endif
