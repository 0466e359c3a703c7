#ifndef BATCHSWEEP_H
#define BATCHSWEEP_H

// "volutor-batch sweep" and "volutor-batch design": the parts that run
// after the options are read. A sweep writes every spiral through the same
// "create" command a single call runs, only inside one process and on
// worker threads; design prints its candidates as text, CSV or JSON.

#include "openemsmodel.h"
#include "designtarget.h"
#include "estimatereport.h"
#include "sweepplan.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTextStream>

// The most combinations a sweep writes, and the most widths, spacings and
// numbers of sides a design search walks, unless --limit says otherwise.
constexpr int batchSearchLimit = 10000;

// Progress of a long run on standard error: a bar on a terminal, a line
// every tenth otherwise, with an estimate of the time left once a few
// seconds have passed.
class cSearchProgress
{
public:
    cSearchProgress(QTextStream& err, const QString& command);
    void show(int done, int total);

private:
    QTextStream& err;
    QString command;
    bool terminal;
    int lastTenth = 0;
    QElapsedTimer clock;
};

struct cSweepSetup
{
    QVector<cSweepAxis> axes;  // one per swept option, key as in the pattern
    QString pattern;           // --output
    QString shape;             // the --shape word
    QStringList createOptions; // what every create call gets besides geometry and output
    QStringList estimateOptions; // the same for the summary's estimate
    bool gds = false;          // also FILE.gds beside each project
    bool spice = false;        // also FILE.cir
    bool strict = false;       // an invalid combination stops the sweep before anything is written
    QString summary;           // CSV file, empty for none
    bool overwrite = false;    // an existing summary may be replaced
    int jobs = 1;
    int jobsGiven = 0;         // --jobs as given, 0 when not (a job array's throttle)
    int limit = batchSearchLimit; // the most combinations
    bool simulate = false;     // each written project through openEMS (batchSimulateProject)
    cOpenEmsSettings simulation;
    QStringList simulateOptions; // the simulate options as given (--fmax, --mesh, ...), for a job folder's plan
};

// One spiral of a sweep: its values, file and create call, and once run
// what became of it.
struct cSweepJob
{
    cSweepPoint point;
    QString file;
    QStringList arguments; // the create call
    bool ran = false;     // the job ran (an interrupted sweep leaves some that never did)
    int status = 0;       // create's exit status
    bool written = false;
    QString writtenFiles; // what create said it wrote, a line each
    bool failed = false; // a file could not be written (not a combination the checks refuse)
    bool exists = false; // left alone: it exists and --overwrite was not given
    QString problem;  // why it was skipped or failed, as create says it
    QString estimateProblem; // why the summary has no estimate for a written file
    QString simulationProblem; // why --simulate gave no Touchstone file
    QString estimate; // the summary's CSV fields
    QString results;  // and those of the simulator's data beside the project
};

// The spirals of a sweep in the order of sweepPoints, checked as a whole
// before any is written: the pattern names them apart, their SPICE
// subcircuits are named apart and, with checkSummary, the summary may and
// can be written. 0, or the exit status (as batchSweep's) with the reason on err.
int batchSweepPlan(const cSweepSetup& setup, bool checkSummary, QVector<cSweepJob>* jobs, QTextStream& err);

// Runs one spiral of the plan: create, then for the summary its estimate and
// what results reads beside it. A local sweep and a task of a job folder
// both run their spirals through here.
void batchSweepRunSpiral(const cSweepSetup& setup, cSweepJob& job);

// Whether the spiral ends the sweep with exit status 1: a file that could
// not be written or was left alone, an estimate that failed, or under
// --strict a combination the checks refuse.
bool batchSweepSpiralFailed(const cSweepSetup& setup, const cSweepJob& job);

// After the spirals: what went wrong with each on err, the summary (rows
// never run give notRun as their problem), the files written on out and
// the counts on err, the not-run count followed by notRunCount
// (" not run (interrupted)"). False when the summary could not be written,
// said on err.
bool batchSweepReport(const cSweepSetup& setup, const QVector<cSweepJob>& jobs, const QString& notRun,
                      const QString& notRunCount, QTextStream& out, QTextStream& err);

// The summary's text: a header, then a row per spiral.
QString batchSweepSummary(const QVector<cSweepJob>& jobs, const QVector<cSweepAxis>& axes, const QString& notRun);

// 0 when every valid combination was written; 1 with a message on err when a
// file could not be written or an estimate for the summary failed, with
// --strict for an invalid combination; 130 when Ctrl-C, SIGTERM or SIGHUP
// stopped it (the rows never run say so in the summary); 2 for a usage
// error found in a combination, or more combinations than the limit. A summary that cannot or must not be written
// is refused before anything is: 2 when it is one of the sweep's own files,
// 1 when it is no regular file or exists without overwrite.
int batchSweep(const cSweepSetup& setup, QTextStream& out, QTextStream& err);

// Ctrl-C, SIGTERM and SIGHUP (the terminal closed) stop a running sweep
// between spirals; the summary is still written.
void batchSweepCatchSignals();

// The option name of a pattern key ("bridge_width" -> "--bridge-width").
QString sweepOption(const QString& key);

void printDesign(QTextStream& out, cEstimateFormat format, const cDesignOutcome& outcome, const QString& lengthUnit,
                 double frequency);

#endif
