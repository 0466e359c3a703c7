#ifndef BATCHRESULTS_H
#define BATCHRESULTS_H

// volutor-batch results: reads the simulator's Touchstone file back, prints
// L, R, Q, the self-resonance and the Q peak, compares them with the
// electrical model of the spiral, and writes the plot and the fitted
// subcircuit. The plot needs QtGui: like "picture", the command runs in
// volutor-batch-picture when --plot is given.

#include "resultscomparison.h"
#include "sonproject.h"
#include "spiralcreation.h"

#include <QStringList>
#include <QTextStream>
#include <memory>

// The usage line and the help text of the command.
extern const char* const resultsUsage;
QString batchResultsHelp();

// Runs the command on its arguments (those after "results"); the exit status.
int batchResults(const QStringList& arguments, QTextStream& out, QTextStream& err);

// Writes the plot to a .svg or .png file; an empty text on success. Set by
// volutor-batch-picture; null in volutor-batch.
using cBatchPlotWriter = QString (*)(const cResultsPlot& plot, const QString& fileName);
void batchSetPlotWriter(cBatchPlotWriter writer);
cBatchPlotWriter batchPlotWriter();

// Whether the command line needs the plot writer (results with --plot).
bool batchResultsNeedsPlot(const QStringList& arguments);

// What sweep --summary adds for each project: the names of the fields, and
// their values read from the Touchstone file beside the project (.s2p, or
// .s3p, .s1p), in the mode differentialShape gives by default; empty
// fields when there is none, the reason when it cannot be read.
QStringList batchResultsSummaryFields();
QString batchResultsSummaryRow(const QString& projectFile, bool differentialShape);

// The spiral of a comparison, read from the options create takes, on the
// technology and level setup of a project file.
struct cBatchSpiral
{
    std::unique_ptr<cSonProject> project;
    cSpiralParameters parameters;
    QStringList metalNames;
    QStringList layerFunctions;
};

// The names of create's geometry, level and unit options: those that take a
// value and the flags (defined beside create).
void batchSpiralOptionNames(QStringList* valued, QStringList* flags);
// Reads them; 0, or the exit status (1, 2) with *message saying why.
int batchReadSpiral(const QStringList& options, const QString& projectFile, cBatchSpiral* spiral, QString* message,
                    QTextStream& err);

#endif
