#ifndef BATCHSIMULATE_H
#define BATCHSIMULATE_H

// volutor-batch simulate: runs a spiral project through the openEMS field
// solver, writes its S-parameters as a Touchstone file and reads them back
// as results does (L, R, Q, self-resonance, the comparison and the fit).

#include "openemsmodel.h"

#include <QStringList>
#include <QTextStream>
#include <atomic>

extern const char* const simulateUsage;
QString batchSimulateHelp();

int batchSimulate(const QStringList& arguments, QTextStream& out, QTextStream& err);

// One project through openEMS into `output` (a Touchstone file), the model
// and the runs in workFolder (a temporary folder, removed after, when
// empty). Progress goes to err, a line per 10 dB of energy; a true *stop
// (Ctrl-C) ends the run. 0 when written, 1 with *problem on failure, 130
// when stopped. What a sweep calls for every spiral.
int batchSimulateProject(const QString& projectFile, const cOpenEmsSettings& settings, const QString& output,
                         const QString& workFolder, QTextStream& err, const std::atomic<bool>* stop,
                         QString* problem);

// Ctrl-C, SIGTERM and SIGHUP set the flag the simulation polls.
const std::atomic<bool>* batchSimulateCatchSignals();

#endif
