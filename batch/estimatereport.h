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
// numbers are empty).
void printEstimate(QTextStream& out, cEstimateFormat format, const cSonProject* project, cSonDimensions dimensions,
                   const QString& templateLengthUnit,
                   const cSpiralParameters& parameters, const QStringList& metalNames,
                   const QStringList& layerFunctions, double frequency);

#endif
