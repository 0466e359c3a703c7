#include "batchsweep.h"

#include "batch.h"
#include "batchchecks.h"
#include "batchresults.h"
#include "sonfile.h"
#include "sweeprunner.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <atomic>
#include <csignal>
#include <cmath>
#include <mutex>
#include <unistd.h>

namespace {

std::atomic<bool> stopRequested {false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void requestStop(int)
{
    stopRequested.store(true);
}

struct cSweepJob
{
    cSweepPoint point;
    QString file;
    QStringList arguments; // the create call
    bool written = false;
    bool failed = false; // a file could not be written (not a combination the checks refuse)
    QString problem;  // why it was skipped or failed, as create says it
    QString estimate; // the summary's CSV fields
    QString results;  // and those of the simulator's data beside the project
};

QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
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

class cProgress
{
public:
    cProgress(QTextStream& err, int count)
        : err(err)
        , count(count)
        , terminal(isatty(STDERR_FILENO))
    {
    }

    void show(int done)
    {
        if (count == 0)
            return;
        if (terminal) {
            const int width = 40;
            const int filled = done * width / count;
            err << '\r' << '[' << QString(filled, QLatin1Char('#')) << QString(width - filled, QLatin1Char(' '))
                << "] " << done << '/' << count << Qt::flush;
            if (done == count)
                err << Qt::endl;
            return;
        }
        const int tenth = done * 10 / count;
        if (tenth > lastTenth) {
            lastTenth = tenth;
            err << "sweep: " << done << " of " << count << " (" << tenth * 10 << " %)" << Qt::endl;
        }
    }

private:
    QTextStream& err;
    int count;
    bool terminal;
    int lastTenth = 0;
};

bool writeSummary(const QString& fileName, const QVector<cSweepJob>& jobs, const QVector<cSweepAxis>& axes,
                  QString* error)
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
        row << csvField(job.file) << QLatin1String(job.written ? "written" : job.failed ? "failed" : "skipped")
            << csvField(job.problem);
        text += row.join(QLatin1Char(','));
        if (!job.estimate.isEmpty())
            text += QLatin1Char(',') + job.estimate + QLatin1Char(',') + job.results;
        text += QLatin1Char('\n');
    }
    return sonnetSaveFile(fileName, text.toUtf8(), error);
}

} // namespace

QString sweepOption(const QString& key)
{
    return QLatin1String("--") + QString(key).replace(QLatin1Char('_'), QLatin1Char('-'));
}

void batchSweepCatchSignals()
{
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
}

int batchSweep(const cSweepSetup& setup, QTextStream& out, QTextStream& err)
{
    QVector<cSweepJob> jobs;
    for (const cSweepPoint& point : sweepPoints(setup.axes)) {
        cSweepJob job;
        job.point = point;
        job.file = sweepFileName(setup.pattern, point, setup.shape);
        job.arguments << QStringLiteral("create") << setup.createOptions;
        for (auto it = point.cbegin(); it != point.cend(); ++it)
            job.arguments << sweepOption(it.key()) << sweepNumberText(it.value());
        job.arguments << QStringLiteral("--output") << job.file;
        if (setup.gds)
            job.arguments << QStringLiteral("--gds") << withSuffix(job.file, ".gds");
        if (setup.spice)
            job.arguments << QStringLiteral("--spice") << withSuffix(job.file, ".cir");
        jobs << job;
    }

    // Two combinations must never name one file: the pattern check catches
    // a missing placeholder; this catches values that print alike.
    QSet<QString> names;
    for (const cSweepJob& job : jobs) {
        if (names.contains(job.file)) {
            err << "volutor-batch sweep: two combinations would both write " << job.file << Qt::endl;
            return 2;
        }
        names.insert(job.file);
    }
    if (!setup.summary.isEmpty()) {
        if (const int refused = summaryRefusal(setup, jobs, err))
            return refused;
    }

    stopRequested.store(false);
    cProgress progress(err, jobs.size());
    std::atomic<bool> failed {false};
    cSweepRun run;
    run.count = jobs.size();
    run.threads = setup.jobs;
    run.job = [&](int i) {
        cSweepJob& job = jobs[i];
        // The pattern's folders are made as needed ("lib/oct_{turns}.son").
        QDir().mkpath(QFileInfo(job.file).absolutePath());
        QString outText;
        QString errText;
        QTextStream jobOut(&outText);
        QTextStream jobErr(&errText);
        const int status = volutorBatch(job.arguments, jobOut, jobErr);
        jobErr.flush();
        job.written = status == 0;
        if (!job.written) {
            // create ends with its reason; a combination the checks refuse
            // is named by its first problem (notes come last).
            const QStringList messages = batchCreateMessages(errText);
            const QString reason = messages.value(messages.size() - 1);
            job.failed = reason.startsWith(QLatin1String("cannot write "));
            job.problem = job.failed ? reason : messages.value(0);
            // An invalid or refused combination is skipped; under --strict it
            // stops the sweep. A file that cannot be written always fails it.
            if (setup.strict || job.failed)
                failed.store(true);
            if (setup.strict)
                stopRequested.store(true);
        }
        if (!setup.summary.isEmpty() && status != 2) {
            QStringList estimate = {QStringLiteral("estimate")};
            estimate << setup.estimateOptions;
            for (auto it = job.point.cbegin(); it != job.point.cend(); ++it)
                estimate << sweepOption(it.key()) << sweepNumberText(it.value());
            estimate << QStringLiteral("--format") << QStringLiteral("csv");
            QString csv;
            QString ignored;
            QTextStream csvOut(&csv);
            QTextStream csvErr(&ignored);
            if (volutorBatch(estimate, csvOut, csvErr) == 0) {
                csvOut.flush();
                job.estimate = csv.section(QLatin1Char('\n'), 1, 1);
                job.results = batchResultsSummaryRow(job.file, setup.shape.endsWith(QLatin1String("diff")));
            }
        }
    };
    run.progress = [&](int done, int) { progress.show(done); };
    std::atomic<bool>& stop = stopRequested;
    const int done = sweepRun(run, stop);

    int written = 0;
    int skipped = 0;
    int failures = 0;
    for (const cSweepJob& job : jobs) {
        written += job.written ? 1 : 0;
        failures += job.failed ? 1 : 0;
        skipped += !job.written && !job.failed && !job.problem.isEmpty() ? 1 : 0;
    }
    for (const cSweepJob& job : jobs) {
        if (job.failed)
            err << "volutor-batch sweep: " << job.problem << Qt::endl;
        else if (!job.written && !job.problem.isEmpty())
            err << "volutor-batch sweep: skipped " << job.file << ": " << job.problem << Qt::endl;
    }
    if (!setup.summary.isEmpty()) {
        QString error;
        if (!writeSummary(setup.summary, jobs, setup.axes, &error)) {
            err << "volutor-batch sweep: cannot write " << setup.summary << ": " << error << Qt::endl;
            return 1;
        }
    }
    out << written << " written, " << skipped << " skipped";
    if (failures > 0)
        out << ", " << failures << " failed";
    out << Qt::endl;
    if (stop.load() && done < jobs.size() && !failed.load()) {
        err << "volutor-batch sweep: stopped after " << done << " of " << jobs.size()
            << " spirals; every file written is complete" << Qt::endl;
        return 1;
    }
    if (failed.load())
        return 1;
    return 0;
}

void printDesign(QTextStream& out, cEstimateFormat format, const cDesignOutcome& outcome, const QString& lengthUnit,
                 double frequency)
{
    const QStringList fields = {"turns", "radius", "width", "spacing", "sides", "inductance", "resistance",
                                "quality_factor", "extent_x", "extent_y"};
    auto values = [](const cDesignRow& r) {
        return QVector<double> {r.parameters.turns, r.parameters.radius, r.parameters.spiralWidth,
                                r.parameters.spacing, double(r.parameters.sides), r.inductance, r.resistance,
                                r.quality, r.extentX, r.extentY};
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
        << Qt::endl;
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
            << Qt::endl;
    }
}
