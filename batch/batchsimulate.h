#ifndef BATCHSIMULATE_H
#define BATCHSIMULATE_H

// volutor-batch simulate: runs a spiral project through the openEMS field
// solver, writes its S-parameters as a Touchstone file and reads them back
// as results does (L, R, Q, self-resonance, the comparison and the fit).

#include "openemsmodel.h"

#include <QMap>
#include <QStringList>
#include <QTextStream>
#include <atomic>

extern const char* const simulateUsage;
QString batchSimulateHelp();

int batchSimulate(const QStringList& arguments, QTextStream& out, QTextStream& err);

// --fmax, --mesh, --end-criterion and --threads (by name, with their value)
// into the settings; an empty text, or what is wrong with one.
QString batchSimulateReadSettings(const QMap<QString, QString>& values, cOpenEmsSettings* settings);

// The Touchstone file a simulation of this project writes by default: the
// project's name with .sNp, N its ports.
QString batchSimulateOutput(const QString& projectFile, int ports);

// One project through openEMS into `output` (a Touchstone file; empty: the
// batchSimulateOutput name beside the project), the model
// and the runs in workFolder (a temporary folder, removed after, when
// empty). Progress goes to err, a line per 10 dB of energy; a true *stop
// (Ctrl-C) ends the run. 0 when written, 1 with *problem on failure, 130
// when stopped. *untrustworthy, when given, says why the data is not to be
// trusted (empty when it is). What a sweep calls for every spiral.
int batchSimulateProject(const QString& projectFile, const cOpenEmsSettings& settings, const QString& output,
                         const QString& workFolder, QTextStream& err, const std::atomic<bool>* stop,
                         QString* problem, QString* untrustworthy = nullptr);

// Ctrl-C, SIGTERM and SIGHUP set the flag the simulation polls.
const std::atomic<bool>* batchSimulateCatchSignals();

#endif
