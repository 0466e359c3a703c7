#include "batchslurm.h"

#include "batch.h"
#include "batchchecks.h"
#include "batchsweep.h"
#include "sonfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <optional>
#include <unistd.h>

namespace {

const char* const folderFormat = "volutor sweep job folder 1";

// What Slurm is asked to give one task. Without a simulation a task creates
// one spiral and estimates it (0.6 s and 12 MB for a 16-sided spiral of 20
// turns, by /usr/bin/time), so these are generous bounds, not needs. A task
// that simulates takes the cores of --threads (two when openEMS chooses), and
// time and memory grow with the mesh: a 2.5-turn square in the example's
// 1000 um box took 49 s with the coarse mesh here, a finer mesh multiplies
// the cells in x and y and the time steps, so the bounds grow with the cube
// and the square of the cells across a track (coarse 30 min and 1 GB, normal
// 4 h and 4 GB, fine 13.5 h and 9 GB). --slurm-option --time=... and
// --mem=... come after these and override them.
struct cTaskLimits
{
    int cpus = 1;
    int minutes = 10;
    int megabytes = 1024;
};

cTaskLimits taskLimits(const cSweepSetup& setup)
{
    cTaskLimits limits;
    if (!setup.simulate)
        return limits;
    const double scale = std::max(1.0, setup.simulation.cellsAcrossTrack / 2);
    const double stricter = setup.simulation.endCriterionDb < -40 ? 2.5 : 1; // -50 dB takes about 2.5x
    limits.cpus = setup.simulation.threads > 0 ? setup.simulation.threads : 2;
    limits.minutes = int(std::ceil(30 * scale * scale * scale * stricter));
    limits.megabytes = int(std::ceil(1024 * scale * scale));
    return limits;
}

// A word as a POSIX shell reads it back: bare when it holds nothing the
// shell treats specially, in single quotes otherwise.
QString shellQuote(const QString& word)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:=@%+,-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    return QLatin1Char('\'') + QString(word).replace(QLatin1Char('\''), QLatin1String("'\\''")) + QLatin1Char('\'');
}

QString programPath()
{
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return self.isEmpty() ? QStringLiteral("volutor-batch") : self;
}

// The plan's line of task k: its number, the spiral's create call and, when
// the sweep simulates, its simulate call, tab-separated.
QString planLine(int k, const cSweepSetup& setup, const cSweepJob& job)
{
    QStringList words = {QStringLiteral("volutor-batch")};
    for (const QString& argument : job.arguments)
        words << shellQuote(argument);
    QString line = QString::number(k) + QLatin1Char('\t') + words.join(QLatin1Char(' '));
    if (setup.simulate) {
        QStringList simulate = {QStringLiteral("volutor-batch"), QStringLiteral("simulate"), shellQuote(job.file)};
        for (const QString& option : setup.simulateOptions)
            simulate << shellQuote(option);
        line += QLatin1Char('\t') + simulate.join(QLatin1Char(' '));
    }
    return line;
}

QString planText(const cSweepSetup& setup, const QVector<cSweepJob>& jobs)
{
    QString text;
    for (int k = 0; k < jobs.size(); ++k)
        text += planLine(k, setup, jobs.at(k)) + QLatin1Char('\n');
    return text;
}

// Task numbers as a Slurm array names them: "0-3,7,9-10".
QString taskRanges(const QVector<int>& tasks)
{
    QStringList parts;
    for (int i = 0; i < tasks.size();) {
        int j = i;
        while (j + 1 < tasks.size() && tasks.at(j + 1) == tasks.at(j) + 1)
            ++j;
        parts << (j == i ? QString::number(tasks.at(i))
                         : QStringLiteral("%1-%2").arg(tasks.at(i)).arg(tasks.at(j)));
        i = j + 1;
    }
    return parts.join(QLatin1Char(','));
}

struct cJobFolder
{
    QString path;        // absolute
    QString planned;     // the folder the sweep's relative paths start from
    QStringList words;   // the sweep's options
    int spirals = 0;

    QString file(const QString& name) const { return path + QLatin1Char('/') + name; }
    QString result(int k) const { return file(QStringLiteral("results/%1.json").arg(k)); }
    QString started(int k) const { return file(QStringLiteral("results/%1.started").arg(k)); }
};

QJsonObject readJson(const QString& fileName, QString* error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return QJsonObject();
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    if (!document.isObject()) {
        *error = parse.error != QJsonParseError::NoError ? parse.errorString() : QStringLiteral("not a JSON object");
        return QJsonObject();
    }
    return document.object();
}

bool saveJson(const QString& fileName, const QJsonObject& object, QString* error)
{
    return sonnetSaveFile(fileName, QJsonDocument(object).toJson(QJsonDocument::Indented), error);
}

// Reads DIR/sweep.json; false with the reason on err.
bool readFolder(const QString& dir, cJobFolder* folder, QTextStream& err)
{
    folder->path = QFileInfo(dir).absoluteFilePath();
    QString error;
    const QJsonObject sweep = readJson(folder->file(QStringLiteral("sweep.json")), &error);
    if (sweep.isEmpty()) {
        err << "volutor-batch sweep: " << dir << " is no sweep job folder: cannot read "
            << folder->file(QStringLiteral("sweep.json")) << ": " << error << Qt::endl;
        return false;
    }
    if (sweep.value(QStringLiteral("format")).toString() != QLatin1String(folderFormat)) {
        err << "volutor-batch sweep: " << folder->file(QStringLiteral("sweep.json"))
            << " is no job folder this volutor-batch writes (format '"
            << sweep.value(QStringLiteral("format")).toString() << "')" << Qt::endl;
        return false;
    }
    folder->planned = sweep.value(QStringLiteral("folder")).toString();
    for (const QJsonValue& word : sweep.value(QStringLiteral("arguments")).toArray())
        folder->words << word.toString();
    folder->spirals = sweep.value(QStringLiteral("spirals")).toInt();
    return true;
}

// The plan again from the sweep's options, in the folder it was made in;
// refused when it is not the plan the folder holds (another version of the
// program, or an edited plan). 0, or the exit status with the reason on err.
int readPlan(const cJobFolder& folder, cSweepSetup* setup, QVector<cSweepJob>* jobs, QTextStream& err)
{
    if (!QDir::setCurrent(folder.planned)) {
        err << "volutor-batch sweep: cannot enter " << folder.planned
            << ", the folder the sweep's paths start from: it is gone or not readable here" << Qt::endl;
        return 1;
    }
    if (const int status = batchReadSweep(folder.words, setup, err))
        return status;
    if (const int status = batchSweepPlan(*setup, false, jobs, err))
        return status;
    QFile plan(folder.file(QStringLiteral("plan.txt")));
    if (!plan.open(QIODevice::ReadOnly)) {
        err << "volutor-batch sweep: cannot read " << plan.fileName() << ": " << plan.errorString() << Qt::endl;
        return 1;
    }
    if (QString::fromUtf8(plan.readAll()) != planText(*setup, *jobs) || jobs->size() != folder.spirals) {
        err << "volutor-batch sweep: " << plan.fileName()
            << " is not the plan this volutor-batch makes of the sweep (the plan was edited, or another version "
               "made it): make the job folder again"
            << Qt::endl;
        return 1;
    }
    return 0;
}

QJsonObject resultObject(int k, const cSweepJob& job, int status)
{
    QJsonObject o;
    o.insert(QStringLiteral("task"), k);
    o.insert(QStringLiteral("file"), job.file);
    o.insert(QStringLiteral("exit_status"), status);
    o.insert(QStringLiteral("create_status"), job.status);
    o.insert(QStringLiteral("written"), job.written);
    o.insert(QStringLiteral("failed"), job.failed);
    o.insert(QStringLiteral("left_alone"), job.exists);
    o.insert(QStringLiteral("problem"), job.problem);
    o.insert(QStringLiteral("estimate_problem"), job.estimateProblem);
    o.insert(QStringLiteral("estimate"), job.estimate);
    o.insert(QStringLiteral("results"), job.results);
    o.insert(QStringLiteral("written_files"), job.writtenFiles);
    o.insert(QStringLiteral("host"), QSysInfo::machineHostName());
    o.insert(QStringLiteral("finished"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    return o;
}

// A task's result back into its spiral; false when it is not this spiral's.
bool readResult(const QJsonObject& o, cSweepJob* job)
{
    if (o.value(QStringLiteral("file")).toString() != job->file)
        return false;
    job->ran = true;
    job->status = o.value(QStringLiteral("create_status")).toInt();
    job->written = o.value(QStringLiteral("written")).toBool();
    job->failed = o.value(QStringLiteral("failed")).toBool();
    job->exists = o.value(QStringLiteral("left_alone")).toBool();
    job->problem = o.value(QStringLiteral("problem")).toString();
    job->estimateProblem = o.value(QStringLiteral("estimate_problem")).toString();
    job->estimate = o.value(QStringLiteral("estimate")).toString();
    job->results = o.value(QStringLiteral("results")).toString();
    job->writtenFiles = o.value(QStringLiteral("written_files")).toString();
    return true;
}

bool processRuns(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// "--run-task DIR K": spiral K of the plan, its outcome in DIR/results/K.json.
int runTask(const QString& dir, const QString& number, QTextStream& out, QTextStream& err)
{
    cJobFolder folder;
    if (!readFolder(dir, &folder, err))
        return 1;
    bool ok = false;
    const int k = number.toInt(&ok);
    if (!ok || k < 0 || k >= folder.spirals) {
        err << "volutor-batch sweep: --run-task: '" << number << "' is no task of " << dir << " (0 to "
            << folder.spirals - 1 << ")" << Qt::endl;
        return 2;
    }
    cSweepSetup setup;
    QVector<cSweepJob> jobs;
    if (const int status = readPlan(folder, &setup, &jobs, err))
        return status;
    cSweepJob job = jobs.at(k);

    // A task run again replaces what an earlier run of it wrote: its result
    // says so, or it died after writing a project that was not there before.
    QString error;
    const QJsonObject previous = readJson(folder.result(k), &error);
    const QJsonObject died = readJson(folder.started(k), &error);
    const bool ours = (previous.value(QStringLiteral("file")).toString() == job.file
                       && previous.value(QStringLiteral("written")).toBool())
        || (died.value(QStringLiteral("file")).toString() == job.file
            && !died.value(QStringLiteral("existed")).toBool(true));
    if (ours && QFileInfo::exists(job.file) && !job.arguments.contains(QLatin1String("--overwrite"))) {
        err << "volutor-batch sweep: task " << k << " replaces " << job.file << ", which an earlier run of it wrote"
            << Qt::endl;
        job.arguments.insert(1, QStringLiteral("--overwrite"));
    }

    QJsonObject started;
    started.insert(QStringLiteral("task"), k);
    started.insert(QStringLiteral("file"), job.file);
    started.insert(QStringLiteral("existed"), QFileInfo::exists(job.file) && !ours);
    started.insert(QStringLiteral("host"), QSysInfo::machineHostName());
    started.insert(QStringLiteral("pid"), qint64(::getpid()));
    started.insert(QStringLiteral("started"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    if (!saveJson(folder.started(k), started, &error)) {
        err << "volutor-batch sweep: cannot write " << folder.started(k) << ": " << error << Qt::endl;
        return 1;
    }
    QFile::remove(folder.result(k));

    batchSweepRunSpiral(setup, job);

    const int status = job.status == 2 ? 2 : batchSweepSpiralFailed(setup, job) ? 1 : 0;
    if (!saveJson(folder.result(k), resultObject(k, job, status), &error)) {
        err << "volutor-batch sweep: cannot write " << folder.result(k) << ": " << error << Qt::endl;
        return 1;
    }
    QFile::remove(folder.started(k));
    if (job.written)
        out << job.writtenFiles;
    if (!job.problem.isEmpty())
        err << "volutor-batch sweep: task " << k << ": " << (job.written ? "" : job.failed ? "failed " : job.exists ? "left alone " : "skipped ")
            << job.file << ": " << job.problem << Qt::endl;
    if (!job.estimateProblem.isEmpty())
        err << "volutor-batch sweep: task " << k << ": no estimate for " << job.file << " in the summary: "
            << job.estimateProblem << Qt::endl;
    return status;
}

// "--collect DIR": the summary from the results there are.
int collect(const QString& dir, QTextStream& out, QTextStream& err)
{
    cJobFolder folder;
    if (!readFolder(dir, &folder, err))
        return 1;
    cSweepSetup setup;
    QVector<cSweepJob> jobs;
    if (const int status = readPlan(folder, &setup, &jobs, err))
        return status;
    QVector<int> missing;
    for (int k = 0; k < jobs.size(); ++k) {
        QString error;
        const QJsonObject result = QFileInfo::exists(folder.started(k)) ? QJsonObject() : readJson(folder.result(k), &error);
        if (result.isEmpty() || !readResult(result, &jobs[k]))
            missing << k;
    }

    // The summary named when the folder was made (or the folder's own): an
    // existing one is replaced when the sweep may overwrite, or when it is
    // the one an earlier collect wrote and nobody changed since.
    const QString kept = folder.file(QStringLiteral("summary.csv"));
    if (!setup.overwrite && setup.summary != kept && QFileInfo::exists(setup.summary)) {
        QFile existing(setup.summary);
        QFile earlier(kept);
        if (!existing.open(QIODevice::ReadOnly) || !earlier.open(QIODevice::ReadOnly)
            || existing.readAll() != earlier.readAll()) {
            err << "volutor-batch sweep: --summary " << setup.summary
                << " exists and is not the summary an earlier --collect wrote: move it away, or make the job "
                   "folder with --overwrite"
                << Qt::endl;
            return 1;
        }
    }
    const QString reRun = QStringLiteral("no result from its task");
    if (!batchSweepReport(setup, jobs, reRun, QStringLiteral(" not run (no result from their tasks)"), out, err))
        return 1;
    if (setup.summary != kept) {
        QFile::remove(kept);
        QFile::copy(setup.summary, kept);
    }
    err << "volutor-batch sweep: wrote " << setup.summary << Qt::endl;
    if (!missing.isEmpty()) {
        err << "volutor-batch sweep: tasks without a result: " << taskRanges(missing)
            << "; run them again with 'volutor-batch sweep --run-task " << dir << " K' or 'sbatch --array="
            << taskRanges(missing) << ' ' << folder.file(QStringLiteral("job.sh")) << "', then collect again"
            << Qt::endl;
    }
    const bool usage = std::any_of(jobs.cbegin(), jobs.cend(), [](const cSweepJob& job) { return job.status == 2; });
    if (usage)
        return 2;
    const bool failed = std::any_of(jobs.cbegin(), jobs.cend(),
                                    [&setup](const cSweepJob& job) { return batchSweepSpiralFailed(setup, job); });
    return failed || !missing.isEmpty() ? 1 : 0;
}

// "--status DIR": every task done, running, failed or missing, from the
// results folder alone.
int reportStatus(const QString& dir, QTextStream& out, QTextStream& err)
{
    cJobFolder folder;
    if (!readFolder(dir, &folder, err))
        return 1;
    QVector<int> done, running, failed, missing;
    QStringList reasons;
    const QString host = QSysInfo::machineHostName();
    for (int k = 0; k < folder.spirals; ++k) {
        QString error;
        if (QFileInfo::exists(folder.started(k))) {
            const QJsonObject started = readJson(folder.started(k), &error);
            const QString where = started.value(QStringLiteral("host")).toString();
            const qint64 pid = qint64(started.value(QStringLiteral("pid")).toDouble());
            if (where == host && !processRuns(pid)) {
                failed << k;
                reasons << QStringLiteral("failed %1: it started %2 and stopped without a result (killed, out of "
                                          "time or pre-empted)")
                               .arg(k)
                               .arg(started.value(QStringLiteral("started")).toString());
            } else {
                running << k;
                reasons << QStringLiteral("running %1: since %2 on %3, process %4")
                               .arg(k)
                               .arg(started.value(QStringLiteral("started")).toString(), where)
                               .arg(pid);
            }
            continue;
        }
        if (!QFileInfo::exists(folder.result(k))) {
            missing << k;
            continue;
        }
        const QJsonObject result = readJson(folder.result(k), &error);
        if (result.isEmpty()) {
            failed << k;
            reasons << QStringLiteral("failed %1: cannot read %2: %3").arg(k).arg(folder.result(k), error);
        } else if (result.value(QStringLiteral("exit_status")).toInt() != 0) {
            failed << k;
            const QString problem = result.value(QStringLiteral("estimate_problem")).toString();
            reasons << QStringLiteral("failed %1: %2: %3")
                           .arg(k)
                           .arg(result.value(QStringLiteral("file")).toString(),
                                problem.isEmpty() ? result.value(QStringLiteral("problem")).toString()
                                                  : QLatin1String("no estimate: ") + problem);
        } else {
            done << k;
        }
    }
    const QList<QPair<const char*, const QVector<int>*>> states = {
        {"done", &done}, {"running", &running}, {"failed", &failed}, {"missing", &missing}};
    for (const auto& state : states) {
        out << state.first << ' ' << state.second->size();
        if (!state.second->isEmpty())
            out << ' ' << taskRanges(*state.second);
        out << Qt::endl;
    }
    for (const QString& reason : reasons)
        out << reason << Qt::endl;
    return done.size() == folder.spirals ? 0 : 1;
}

// Starts sbatch with the arguments; the job id, or nothing with the reason.
std::optional<QString> sbatch(const QStringList& arguments, QString* error)
{
    QProcess process;
    process.start(QStringLiteral("sbatch"), QStringList {QStringLiteral("--parsable")} + arguments);
    if (!process.waitForStarted()) {
        *error = QStringLiteral("cannot start sbatch (%1): is Slurm's client installed and on PATH?")
                     .arg(process.errorString());
        return std::nullopt;
    }
    process.waitForFinished(-1);
    const QString said = QString::fromUtf8(process.readAllStandardError()).trimmed();
    const QString id = QString::fromUtf8(process.readAllStandardOutput()).trimmed().section(QLatin1Char(';'), 0, 0);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || id.isEmpty()) {
        *error = QStringLiteral("sbatch failed (exit status %1)%2")
                     .arg(process.exitCode())
                     .arg(said.isEmpty() ? QString() : QLatin1String(": ") + said);
        return std::nullopt;
    }
    return id;
}

// "--slurm DIR": the job folder of the sweep the other words describe.
int writeFolder(const QStringList& words, QTextStream& out, QTextStream& err)
{
    QString dir;
    QStringList slurmOptions;
    bool submit = false;
    QStringList sweepWords;
    for (int i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        const QString name = word.section(QLatin1Char('='), 0, 0);
        if (name != QLatin1String("--slurm") && name != QLatin1String("--slurm-option")) {
            if (word == QLatin1String("--submit"))
                submit = true;
            else
                sweepWords << word;
            continue;
        }
        QString value;
        if (word.contains(QLatin1Char('='))) {
            value = word.section(QLatin1Char('='), 1);
        } else if (i + 1 < words.size()) {
            value = words.at(++i);
        } else {
            err << "volutor-batch sweep: " << name << " needs a value" << Qt::endl;
            return 2;
        }
        if (name == QLatin1String("--slurm") && (value.isEmpty() || value.startsWith(QLatin1String("--")))) {
            err << "volutor-batch sweep: --slurm needs a folder" << Qt::endl;
            return 2;
        }
        if (name == QLatin1String("--slurm"))
            dir = value;
        else
            slurmOptions << value;
    }
    if (dir.isEmpty()) {
        err << "volutor-batch sweep: --slurm-option and --submit go with --slurm DIR" << Qt::endl;
        return 2;
    }
    for (const QString& option : slurmOptions) {
        if (!option.startsWith(QLatin1Char('-')) || option.contains(QLatin1Char('\n'))
            || option.contains(QLatin1Char('\r'))) {
            err << "volutor-batch sweep: --slurm-option: '" << sonnetPrintable(option)
                << "' is no sbatch option (such as --partition=rf or --account=lab)" << Qt::endl;
            return 2;
        }
    }

    cJobFolder folder;
    folder.path = QFileInfo(dir).absoluteFilePath();
    // Slurm's directives carry the folder unquoted, and % starts a pattern in
    // an output file name.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+,:=@-]+$"));
    if (!plain.match(folder.path).hasMatch()) {
        err << "volutor-batch sweep: --slurm " << sonnetPrintable(folder.path)
            << ": the path holds a blank, a quote, % or another character sbatch's directives cannot carry: choose "
               "one of letters, digits and . _ - / + , : = @"
            << Qt::endl;
        return 2;
    }
    const QFileInfo info(folder.path);
    if (info.exists() && (!info.isDir() || !QDir(folder.path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))) {
        err << "volutor-batch sweep: --slurm " << dir << " exists" << (info.isDir() ? " and is not empty" : "")
            << ": a job folder holds one sweep; give a new folder" << Qt::endl;
        return 1;
    }

    // Without a summary of its own the sweep keeps one in the folder, so
    // that its tasks estimate their spirals for it.
    if (!std::any_of(sweepWords.cbegin(), sweepWords.cend(),
                     [](const QString& word) { return word.section(QLatin1Char('='), 0, 0) == QLatin1String("--summary"); }))
        sweepWords << QStringLiteral("--summary") << folder.file(QStringLiteral("summary.csv"));
    cSweepSetup setup;
    if (const int status = batchReadSweep(sweepWords, &setup, err))
        return status;
    if (setup.strict) {
        err << "volutor-batch sweep: --strict stops a sweep at its first invalid combination, but the tasks of a job "
               "array run apart: leave --strict out (the summary lists every skipped combination), or run the sweep "
               "here first"
            << Qt::endl;
        return 2;
    }
    QVector<cSweepJob> jobs;
    if (const int status = batchSweepPlan(setup, true, &jobs, err))
        return status;

    folder.planned = QDir::currentPath();
    folder.words = sweepWords;
    folder.spirals = jobs.size();
    const cTaskLimits limits = taskLimits(setup);
    const QString program = shellQuote(programPath());
    const QString quotedFolder = shellQuote(folder.path);
    QString directives;
    directives += QStringLiteral("#SBATCH --cpus-per-task=%1\n#SBATCH --time=%2\n#SBATCH --mem=%3M\n")
                      .arg(limits.cpus)
                      .arg(limits.minutes)
                      .arg(limits.megabytes);
    QString own;
    for (const QString& option : slurmOptions)
        own += QLatin1String("#SBATCH ") + option + QLatin1Char('\n');
    const QString array = QStringLiteral("0-%1").arg(jobs.size() - 1)
        + (setup.jobsGiven > 0 ? QStringLiteral("%%1").arg(setup.jobsGiven) : QString());
    const QString job = QStringLiteral("#!/bin/sh\n"
                                       "# One spiral of the plan in this folder a task: sbatch %1/job.sh runs them "
                                       "all,\n# sh %1/job.sh K runs task K here.\n"
                                       "#SBATCH --job-name=volutor-sweep\n#SBATCH --array=%2\n%3"
                                       "#SBATCH --output=%1/logs/%A_%a.log\n%4"
                                       "VOLUTOR_BATCH=${VOLUTOR_BATCH:-%5}\n"
                                       "exec \"$VOLUTOR_BATCH\" sweep --run-task %6 \"${SLURM_ARRAY_TASK_ID:-$1}\"\n")
                            .arg(folder.path, array, directives, own, program, quotedFolder);
    const QString collectStep =
        QStringLiteral("#!/bin/sh\n"
                       "# The sweep's summary from the tasks that finished (submitted after the array with --submit).\n"
                       "#SBATCH --job-name=volutor-collect\n%1#SBATCH --output=%2/logs/collect_%j.log\n%3"
                       "VOLUTOR_BATCH=${VOLUTOR_BATCH:-%4}\n"
                       "exec \"$VOLUTOR_BATCH\" sweep --collect %5\n")
            .arg(directives, folder.path, own, program, quotedFolder);
    QJsonObject sweep;
    sweep.insert(QStringLiteral("format"), QLatin1String(folderFormat));
    sweep.insert(QStringLiteral("folder"), folder.planned);
    sweep.insert(QStringLiteral("arguments"), QJsonArray::fromStringList(sweepWords));
    sweep.insert(QStringLiteral("spirals"), folder.spirals);

    cBatchFolders made;
    QString error;
    // sweep.json last: a folder without it is no job folder.
    const QList<QPair<QString, QByteArray>> files = {
        {QStringLiteral("plan.txt"), planText(setup, jobs).toUtf8()},
        {QStringLiteral("job.sh"), job.toUtf8()},
        {QStringLiteral("collect.sh"), collectStep.toUtf8()},
        {QStringLiteral("sweep.json"), QJsonDocument(sweep).toJson(QJsonDocument::Indented)}};
    bool written = made.make(folder.file(QStringLiteral("results/")), &error)
        && made.make(folder.file(QStringLiteral("logs/")), &error);
    for (const auto& file : files) {
        if (written)
            written = sonnetSaveFile(folder.file(file.first), file.second, &error);
    }
    if (!written) {
        err << "volutor-batch sweep: cannot write the job folder " << folder.path << ": " << error << Qt::endl;
        return 1;
    }
    for (const char* script : {"job.sh", "collect.sh"})
        QFile::setPermissions(folder.file(QLatin1String(script)),
                              QFile::permissions(folder.file(QLatin1String(script))) | QFile::ExeOwner | QFile::ExeGroup
                                  | QFile::ExeOther);
    err << "volutor-batch sweep: job folder " << folder.path << ": " << jobs.size() << " tasks, one a spiral" << Qt::endl;
    if (!submit) {
        err << "volutor-batch sweep: submit it with 'sbatch " << folder.file(QStringLiteral("job.sh"))
            << "' (or run 'volutor-batch sweep --run-task " << folder.path << " K' for K from 0 to "
            << jobs.size() - 1 << "), then 'volutor-batch sweep --collect " << folder.path << "'" << Qt::endl;
        return 0;
    }
    const std::optional<QString> id = sbatch({folder.file(QStringLiteral("job.sh"))}, &error);
    if (!id) {
        err << "volutor-batch sweep: " << error << "; the job folder " << folder.path << " is ready to submit"
            << Qt::endl;
        return 1;
    }
    out << *id << Qt::endl;
    const std::optional<QString> collector =
        sbatch({QStringLiteral("--dependency=afterany:") + *id, folder.file(QStringLiteral("collect.sh"))}, &error);
    if (!collector) {
        err << "volutor-batch sweep: submitted job " << *id << ", but not its collect step: " << error
            << "; collect with 'volutor-batch sweep --collect " << folder.path << "' once it ends" << Qt::endl;
        return 1;
    }
    err << "volutor-batch sweep: submitted job array " << *id << "; job " << *collector
        << " collects the summary when its tasks end" << Qt::endl;
    return 0;
}

} // namespace

bool batchSweepFolderCommand(const QStringList& words)
{
    if (words.contains(QLatin1String("--help")))
        return false; // the sweep's help
    for (const QString& word : words) {
        const QString name = word.section(QLatin1Char('='), 0, 0);
        if (name == QLatin1String("--slurm") || name == QLatin1String("--run-task") || name == QLatin1String("--collect")
            || name == QLatin1String("--status"))
            return true;
    }
    return false;
}

int batchSweepFolder(const QStringList& words, QTextStream& out, QTextStream& err)
{
    const QString first = words.value(0);
    int status = 2;
    if (first == QLatin1String("--run-task") && words.size() == 3)
        status = runTask(words.at(1), words.at(2), out, err);
    else if (first == QLatin1String("--collect") && words.size() == 2)
        status = collect(words.at(1), out, err);
    else if (first == QLatin1String("--status") && words.size() == 2)
        status = reportStatus(words.at(1), out, err);
    else if (!words.contains(QLatin1String("--run-task")) && !words.contains(QLatin1String("--collect"))
             && !words.contains(QLatin1String("--status")))
        status = writeFolder(words, out, err);
    else
        err << "volutor-batch sweep: --run-task DIR K, --collect DIR and --status DIR each stand alone" << Qt::endl;
    out.flush();
    return status;
}

QString batchSweepFolderHelp()
{
    return QStringLiteral(
        "On a cluster (Slurm), or spiral by spiral anywhere:\n"
        "  --slurm DIR           write a job folder instead of running: DIR/plan.txt (a line per spiral, its\n"
        "                        create call), DIR/job.sh (a job array, one task a spiral; -j N lets N run at\n"
        "                        once) and DIR/collect.sh; DIR must be new or empty. --strict does not apply\n"
        "  --slurm-option OPT    an sbatch option for both scripts (--partition=rf, --time=30); repeatable\n"
        "  --submit              also submit: sbatch DIR/job.sh, then the collect step after it; prints the\n"
        "                        job id\n"
        "  --run-task DIR K      run spiral K of the folder (what task K runs; again to redo it): its outcome in\n"
        "                        DIR/results/K.json; exit status as for one spiral of the sweep\n"
        "  --collect DIR         write the --summary given with --slurm (or DIR/summary.csv) from the tasks that\n"
        "                        finished, rows without a result \"not run\", and name those tasks (exit status 1)\n"
        "  --status DIR          the tasks done, running, failed and missing, read from DIR/results (exit\n"
        "                        status 0 when every task is done)\n");
}
