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
    int limit = batchSearchLimit; // the most combinations
    bool simulate = false;     // each written project through openEMS (batchSimulateProject)
    cOpenEmsSettings simulation;
};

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
