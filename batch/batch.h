#ifndef BATCH_H
#define BATCH_H

// volutor-batch: creates spiral projects, prints estimates and edits the
// level setup of templates from the command line, through the same core
// functions as the window, so both write the same file for the same inputs.
//
// Exit status: 0 success; 1 a file cannot be read or written, or a check
// refuses; 2 a usage error. Every error is one line on err; on any error no
// file is written or changed, except a data folder that fails after the
// project was written (the message says so).

#include <QStringList>
#include <QTextStream>

int volutorBatch(const QStringList& arguments, QTextStream& out, QTextStream& err);

// The program's own run: the arguments after the program name, on standard
// output and error, with a write beyond the file size limit reported as a
// failed write (sonnetReportFileSizeLimit); the exit status.
int volutorBatchMain(const QStringList& arguments);

// A sweep's setup read from its options (the words after "sweep") as the
// sweep command reads them; 0, or the exit status with the reason on err.
struct cSweepSetup;
int batchReadSweep(const QStringList& words, cSweepSetup* setup, QTextStream& err);

#endif
