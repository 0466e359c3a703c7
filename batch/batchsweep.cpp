#include "batchsweep.h"

#include "batch.h"
#include "batchchecks.h"
#include "batchresults.h"
#include "batchsimulate.h"
#include "sonfile.h"
#include "spicemodel.h"
#include "sweeprunner.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cmath>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

std::atomic<bool> stopRequested {false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void requestStop(int)
{
    stopRequested.store(true);
}

QString withSuffix(const QString& file, const char* suffix)
{
    const QString base = file.endsWith(QLatin1String(".son"), Qt::CaseInsensitive) ? file.left(file.size() - 4) : file;
    return base + QLatin1String(suffix);
}

// Why the sweep must not start because of its summary: it is one of the
// files the sweep writes (a usage error, 2), not a file that can be written,
// or it exists without --overwrite (1). Said on err.
int summaryRefusal(const cSweepSetup& setup, const QVector<cSweepJob>& jobs, QTextStream& err)
{
    const QString option = QStringLiteral("--summary");
    for (const cSweepJob& job : jobs) {
        QList<QPair<QString, QString>> outputs = {{option, setup.summary}, {QStringLiteral("--output"), job.file}};
        if (setup.gds)
            outputs.append({QStringLiteral("--gds"), withSuffix(job.file, ".gds")});
        if (setup.spice)
            outputs.append({QStringLiteral("--spice"), withSuffix(job.file, ".cir")});
        for (qsizetype i = 1; i < outputs.size(); ++i) {
            if (auto refusal = batchSharedOutputRefusal({outputs.first(), outputs.at(i)})) {
                err << "volutor-batch sweep: " << *refusal << Qt::endl;
                return 2;
            }
        }
    }
    const QString problem = sonnetOutputFileProblem(setup.summary);
    if (!problem.isEmpty()) {
        err << "volutor-batch sweep: cannot write " << setup.summary << ": " << problem << Qt::endl;
        return 1;
    }
    if (!setup.overwrite && QFileInfo::exists(setup.summary)) {
        err << "volutor-batch sweep: --summary " << setup.summary << " exists: add --overwrite to replace it"
            << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace

cSearchProgress::cSearchProgress(QTextStream& err, const QString& command)
    : err(err)
    , command(command)
    , terminal(isatty(STDERR_FILENO))
{
    clock.start();
}

void cSearchProgress::show(int done, int total)
{
    if (total <= 1)
        return;
    // The time left, once there is enough behind to tell.
    QString left;
    const qint64 elapsed = clock.elapsed();
    if (elapsed > 3000 && done < total) {
        const qint64 seconds = elapsed * (total - done) / done / 1000 + 1;
        left = seconds < 120 ? QStringLiteral(", about %1 s left").arg(seconds)
                             : QStringLiteral(", about %1 min left").arg((seconds + 59) / 60);
    }
    if (terminal) {
        const int width = 40;
        const int filled = int(qint64(done) * width / total);
        err << '\r' << '[' << QString(filled, QLatin1Char('#')) << QString(width - filled, QLatin1Char(' ')) << "] "
            << done << '/' << total << left << "      " << Qt::flush;
        if (done == total)
            err << Qt::endl;
        return;
    }
    const int tenth = int(qint64(done) * 10 / total);
    if (tenth > lastTenth) {
        lastTenth = tenth;
        err << command << ": " << done << " of " << total << " (" << tenth * 10 << " %" << left << ")" << Qt::endl;
    }
}

QString sweepOption(const QString& key)
{
    return QLatin1String("--") + QString(key).replace(QLatin1Char('_'), QLatin1Char('-'));
}

void batchSweepCatchSignals()
{
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    std::signal(SIGHUP, requestStop);
}

QString batchSweepSummary(const QVector<cSweepJob>& jobs, const QVector<cSweepAxis>& axes, const QString& notRun)
{
    QStringList header;
    for (const cSweepAxis& axis : axes)
        header << axis.key;
    header << QStringLiteral("file") << QStringLiteral("status") << QStringLiteral("problem") << estimateFieldNames()
           << batchResultsSummaryFields();
    QString text = header.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const cSweepJob& job : jobs) {
        QStringList row;
        for (const cSweepAxis& axis : axes)
            row << sweepNumberText(job.point.value(axis.key));
        const char* status = job.written  ? "written"
                             : job.failed ? "failed"
                             : job.exists ? "left alone"
                             : job.ran    ? "skipped"
                                          : "not run";
        const QString problem = !job.ran                        ? notRun
                                : !job.estimateProblem.isEmpty() ? QLatin1String("no estimate: ") + job.estimateProblem
                                                                 : job.problem;
        row << sweepCsvField(job.file) << QLatin1String(status) << sweepCsvField(problem);
        text += row.join(QLatin1Char(','));
        if (!job.estimate.isEmpty())
            text += QLatin1Char(',') + job.estimate + QLatin1Char(',') + job.results;
        text += QLatin1Char('\n');
    }
    return text;
}

int batchSweepPlan(const cSweepSetup& setup, bool checkSummary, QVector<cSweepJob>* plan, QTextStream& err)
{
    QStringList suffixes;
    if (setup.gds)
        suffixes << QStringLiteral(".gds");
    if (setup.spice)
        suffixes << QStringLiteral(".cir");
    const cSweepFiles files = sweepFiles(setup.pattern, setup.axes, setup.shape, suffixes, setup.limit);
    if (!files.problem.isEmpty()) {
        err << "volutor-batch sweep: " << files.problem << Qt::endl;
        return 2;
    }
    const QVector<cSweepPoint> points = sweepPoints(setup.axes);
    QVector<cSweepJob> jobs;
    for (int i = 0; i < points.size(); ++i) {
        cSweepJob job;
        job.point = points.at(i);
        job.file = files.files.at(i).first();
        job.arguments << QStringLiteral("create") << setup.createOptions;
        for (auto it = job.point.cbegin(); it != job.point.cend(); ++it)
            job.arguments << sweepOption(it.key()) << sweepNumberText(it.value());
        job.arguments << QStringLiteral("--output") << job.file;
        for (int k = 0; k < suffixes.size(); ++k)
            job.arguments << QLatin1String(suffixes.at(k) == QLatin1String(".gds") ? "--gds" : "--spice")
                          << files.files.at(i).at(k + 1);
        jobs << job;
    }

    // Their SPICE models go into one netlist: no two may share a subcircuit
    // name (SPICE ignores case).
    QHash<QString, QString> subcircuits;
    for (const cSweepJob& job : jobs) {
        if (!setup.spice)
            break;
        const QString cir = withSuffix(job.file, ".cir");
        const QString name = spiceSubcircuitName(cir).toLower();
        if (subcircuits.contains(name)) {
            err << "volutor-batch sweep: " << subcircuits.value(name) << " and " << cir
                << " would both name their SPICE subcircuit " << spiceSubcircuitName(cir) << Qt::endl;
            return 2;
        }
        subcircuits.insert(name, cir);
    }

    // The summary can be written: found before any spiral is.
    if (checkSummary && !setup.summary.isEmpty()) {
        if (const int refused = summaryRefusal(setup, jobs, err))
            return refused;
        QString reason;
        cBatchFolders summaryFolders;
        auto summaryProbe = std::make_unique<cSonSaveFile>(setup.summary);
        if (!summaryFolders.make(setup.summary, &reason) || !summaryProbe->stage(QByteArray(), &reason)) {
            err << "volutor-batch sweep: cannot write " << setup.summary << ": " << reason << Qt::endl;
            return 1;
        }
        summaryProbe.reset(); // nothing left behind; written at the end
    }
    *plan = jobs;
    return 0;
}

void batchSweepRunSpiral(const cSweepSetup& setup, cSweepJob& job)
{
    job.ran = true;
    QString outText;
    QString errText;
    QTextStream jobOut(&outText);
    QTextStream jobErr(&errText);
    // create makes the pattern's folders once the checks have passed.
    job.status = volutorBatch(job.arguments, jobOut, jobErr);
    jobErr.flush();
    jobOut.flush();
    job.written = job.status == 0;
    if (job.written)
        job.writtenFiles = outText;
    if (!job.written) {
        // create ends with its reason; a combination the checks refuse
        // is named by its first problem (notes come last).
        const QStringList messages = batchCreateMessages(errText);
        const QString reason = messages.value(messages.size() - 1);
        job.failed = reason.startsWith(QLatin1String("cannot write ")) || job.status == 2;
        job.exists = reason.contains(QLatin1String("add --overwrite"));
        job.problem = job.failed || job.exists ? reason : messages.value(0);
    }
    if (setup.simulate && job.written && !stopRequested.load()) {
        // The Touchstone file beside the project, which the summary reads.
        QString simulateText;
        QTextStream simulateErr(&simulateText);
        QString problem;
        const int simulated = batchSimulateProject(job.file, setup.simulation, QString(), QString(), simulateErr,
                                                   &stopRequested, &problem);
        if (simulated != 0 && simulated != 130)
            job.simulationProblem = problem;
    }
    if (!setup.summary.isEmpty() && job.written) {
        QStringList estimate = {QStringLiteral("estimate")};
        estimate << setup.estimateOptions;
        for (auto it = job.point.cbegin(); it != job.point.cend(); ++it)
            estimate << sweepOption(it.key()) << sweepNumberText(it.value());
        estimate << QStringLiteral("--format") << QStringLiteral("csv");
        QString csv;
        QString estimateErr;
        QTextStream csvOut(&csv);
        QTextStream csvErr(&estimateErr);
        const int estimated = volutorBatch(estimate, csvOut, csvErr);
        csvOut.flush();
        csvErr.flush();
        if (estimated == 0) {
            job.estimate = csv.section(QLatin1Char('\n'), 1, 1);
            job.results = batchResultsSummaryRow(job.file, setup.shape.endsWith(QLatin1String("diff")));
        } else {
            // The summary would lie with empty columns: say why.
            job.estimateProblem = estimateErr.trimmed().section(QLatin1Char('\n'), -1);
        }
    }
}

bool batchSweepSpiralFailed(const cSweepSetup& setup, const cSweepJob& job)
{
    // An invalid or refused combination is skipped; under --strict it fails
    // the sweep. A file that cannot be written always fails it.
    return (job.ran && !job.written && (setup.strict || job.failed || job.exists)) || !job.estimateProblem.isEmpty()
           || !job.simulationProblem.isEmpty();
}

bool batchSweepReport(const cSweepSetup& setup, const QVector<cSweepJob>& jobs, const QString& notRunProblem,
                      const QString& notRunCount, QTextStream& out, QTextStream& err)
{
    int written = 0;
    int skipped = 0;
    int existing = 0;
    int failures = 0;
    int notRun = 0;
    int noEstimate = 0;
    for (const cSweepJob& job : jobs) {
        written += job.written ? 1 : 0;
        failures += job.failed ? 1 : 0;
        existing += job.exists ? 1 : 0;
        skipped += job.ran && !job.written && !job.failed && !job.exists ? 1 : 0;
        notRun += job.ran ? 0 : 1;
        noEstimate += job.estimateProblem.isEmpty() ? 0 : 1;
    }
    for (const cSweepJob& job : jobs) {
        if (job.failed)
            err << "volutor-batch sweep: " << job.problem << Qt::endl;
        else if (job.exists)
            err << "volutor-batch sweep: left alone " << job.file << ": " << job.problem << Qt::endl;
        else if (job.ran && !job.written && !job.problem.isEmpty())
            err << "volutor-batch sweep: skipped " << job.file << ": " << job.problem << Qt::endl;
        if (!job.simulationProblem.isEmpty())
            err << "volutor-batch sweep: not simulated: " << job.simulationProblem << Qt::endl;
        if (!job.estimateProblem.isEmpty())
            err << "volutor-batch sweep: no estimate for " << job.file << " in the summary: " << job.estimateProblem
                << Qt::endl;
    }
    if (!setup.summary.isEmpty()) {
        QString error;
        if (!sonnetSaveFile(setup.summary, batchSweepSummary(jobs, setup.axes, notRunProblem).toUtf8(), &error)) {
            err << "volutor-batch sweep: cannot write " << setup.summary << ": " << error << Qt::endl;
            return false;
        }
    }
    // Standard output: the files written, one a line; the count on standard error.
    for (const cSweepJob& job : jobs) {
        if (job.written)
            out << job.writtenFiles;
    }
    out.flush();
    err << "volutor-batch sweep: " << written << " written, " << skipped << " skipped";
    if (skipped > 0)
        err << " (refused by the checks)";
    if (existing > 0)
        err << ", " << existing << " left alone (they exist: add --overwrite to replace them)";
    if (failures > 0)
        err << ", " << failures << " failed";
    if (notRun > 0)
        err << ", " << notRun << notRunCount;
    if (noEstimate > 0)
        err << ", " << noEstimate << " without an estimate";
    err << Qt::endl;
    return true;
}

int batchSweep(const cSweepSetup& setup, QTextStream& out, QTextStream& err)
{
    QVector<cSweepJob> jobs;
    if (const int refused = batchSweepPlan(setup, true, &jobs, err))
        return refused;

    stopRequested.store(false);
    cSearchProgress progress(err, QStringLiteral("sweep"));
    std::atomic<bool> usageError {false};
    cSweepRun run;
    run.count = jobs.size();
    run.threads = setup.jobs;
    run.job = [&](int i) {
        cSweepJob& job = jobs[i];
        batchSweepRunSpiral(setup, job);
        // A usage error is the same for every combination: it stops the
        // sweep, as --strict stops it at an invalid one.
        if (job.status == 2)
            usageError.store(true);
        if (!job.written && (setup.strict || job.status == 2))
            stopRequested.store(true);
    };
    run.progress = [&](int done, int total) { progress.show(done, total); };
    std::atomic<bool>& stop = stopRequested;
    const int done = sweepRun(run, stop);
    const bool interrupted = stop.load() && !setup.strict && !usageError.load() && done < jobs.size();

    const QString notRun = interrupted           ? QStringLiteral("interrupted")
                           : usageError.load() ? QStringLiteral("stopped by a usage error")
                                               : QStringLiteral("stopped by --strict");
    if (!batchSweepReport(setup, jobs, notRun,
                          interrupted ? QStringLiteral(" not run (interrupted)") : QStringLiteral(" not run"), out, err))
        return 1;
    if (usageError.load())
        return 2;
    if (interrupted) {
        err << "volutor-batch sweep: stopped after " << done << " of " << jobs.size()
            << " spirals; every file written is complete" << Qt::endl;
        return 130;
    }
    if (std::any_of(jobs.cbegin(), jobs.cend(),
                    [&setup](const cSweepJob& job) { return batchSweepSpiralFailed(setup, job); }))
        return 1;
    return 0;
}

void printDesign(QTextStream& out, cEstimateFormat format, const cDesignOutcome& outcome, const QString& lengthUnit,
                 double frequency)
{
    QStringList fields = {"turns", "radius", "width", "spacing", "sides", "inductance", "resistance",
                          "quality_factor", "extent_x", "extent_y"};
    // A transformer's rows: L1 (the secondary open), the primary's R and Q, and k.
    const bool windings = std::any_of(outcome.rows.cbegin(), outcome.rows.cend(),
                                      [](const cDesignRow& r) { return std::isfinite(r.coupling); });
    if (windings)
        fields << QStringLiteral("coupling");
    // As precise as the project is: lengths to the 0.001 of the unit that
    // the search steps (an extent summed from the path is 259.804, not
    // 259.8040000000009), the model's numbers to ten digits.
    auto length = [](double v) { return std::round(v * 1000) / 1000; };
    auto digits = [](double v) { return std::isfinite(v) ? QString::number(v, 'g', 10).toDouble() : v; };
    auto values = [&](const cDesignRow& r) {
        QVector<double> v {r.parameters.turns,       length(r.parameters.radius), length(r.parameters.spiralWidth),
                           length(r.parameters.spacing), double(r.parameters.sides), digits(r.inductance),
                           digits(r.resistance),     digits(r.quality),           length(r.extentX),
                           length(r.extentY)};
        if (windings)
            v << digits(r.coupling);
        return v;
    };
    if (format == estimateJson) {
        QJsonArray rows;
        for (const cDesignRow& r : outcome.rows) {
            QJsonObject o;
            const QVector<double> v = values(r);
            for (int i = 0; i < fields.size(); ++i)
                o.insert(fields.at(i), std::isfinite(v.at(i)) ? QJsonValue(v.at(i)) : QJsonValue());
            rows.append(o);
        }
        QJsonObject top;
        top.insert(QStringLiteral("length_unit"), lengthUnit);
        top.insert(QStringLiteral("frequency"), frequency);
        top.insert(QStringLiteral("found"), outcome.found);
        top.insert(QStringLiteral("candidates"), rows);
        out << QJsonDocument(top).toJson(QJsonDocument::Indented);
        return;
    }
    if (format == estimateCsv) {
        out << fields.join(QLatin1Char(',')) << Qt::endl;
        for (const cDesignRow& r : outcome.rows) {
            QStringList line;
            for (double v : values(r))
                line << (std::isfinite(v) ? sweepNumberText(v) : QString());
            out << line.join(QLatin1Char(',')) << Qt::endl;
        }
        return;
    }
    out << outcome.found << " candidates; the best " << outcome.rows.size() << " (lengths in " << lengthUnit
        << ", R and Q at " << frequency << " Hz):" << Qt::endl;
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
               .arg(QStringLiteral("turns"), 6)
               .arg(QStringLiteral("radius"), 9)
               .arg(QStringLiteral("width"), 7)
               .arg(QStringLiteral("spacing"), 7)
               .arg(QStringLiteral("sides"), 5)
               .arg(QStringLiteral("L/nH"), 8)
               .arg(QStringLiteral("R/ohm"), 8)
               .arg(QStringLiteral("Q"), 6)
               .arg(QStringLiteral("extent"), 17)
        << (windings ? QStringLiteral("      k") : QString()) << Qt::endl;
    for (const cDesignRow& r : outcome.rows) {
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                   .arg(sweepNumberText(r.parameters.turns), 6)
                   .arg(sweepNumberText(r.parameters.radius), 9)
                   .arg(sweepNumberText(r.parameters.spiralWidth), 7)
                   .arg(sweepNumberText(r.parameters.spacing), 7)
                   .arg(r.parameters.sides, 5)
                   .arg(r.inductance * 1e9, 8, 'g', 5)
                   .arg(r.resistance, 8, 'g', 4)
                   .arg(r.quality, 6, 'g', 3)
                   .arg(QStringLiteral("%1 x %2").arg(r.extentX, 0, 'g', 5).arg(r.extentY, 0, 'g', 5), 17)
            << (windings ? QStringLiteral(" %1").arg(r.coupling, 6, 'g', 3) : QString()) << Qt::endl;
    }
}
