#ifndef BATCHSLURM_H
#define BATCHSLURM_H

// A sweep handed to a cluster: "volutor-batch sweep ... --slurm DIR" writes a
// job folder instead of running the sweep (the plan, a Slurm job-array
// script, a collect step), "--run-task DIR K" runs spiral K of it through the
// same function a local sweep runs every spiral with, "--collect DIR" writes
// the sweep's summary from the results the tasks left, "--status DIR" says
// which tasks are done, running, failed or missing.
//
// The job folder:
//   sweep.json   the sweep's options and the folder its paths are relative to
//   plan.txt     a line per spiral: the task number and its create call
//   job.sh       the job array (sbatch job.sh; sh job.sh K runs task K)
//   collect.sh   the collect step (submitted after the array with --submit)
//   results/     K.json when task K ended, K.started while it runs
//   logs/        what Slurm keeps of each task's output

#include <QString>
#include <QStringList>
#include <QTextStream>

// Whether the words after "sweep" ask for a job folder or act on one:
// --slurm, --run-task, --collect or --status among them.
bool batchSweepFolderCommand(const QStringList& words);

// Runs such a sweep command; the exit status, with messages on err.
int batchSweepFolder(const QStringList& words, QTextStream& out, QTextStream& err);

// The lines of the sweep's help that explain the job folder.
QString batchSweepFolderHelp();

#endif
