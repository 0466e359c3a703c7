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

// A frequency in Hz: a positive number with an optional k, M or G
// ("2.4G", "900M", "1e9"); false when it is none.
bool parseFrequency(const QString& text, double* hertz);

// The field names of the CSV header and the JSON object, in order.
const QStringList& estimateFieldNames();

// Prints the estimate of the parameters in the given units; project may be
// null (no template: the classic estimate reads "n/a" and the model's
// numbers are empty).
void printEstimate(QTextStream& out, cEstimateFormat format, const cSonProject* project, cSonDimensions dimensions,
                   const cSpiralParameters& parameters, const QStringList& metalNames,
                   const QStringList& layerFunctions, double frequency);

#endif
