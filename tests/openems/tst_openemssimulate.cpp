// volutor-batch simulate with the real openEMS on a small coarse case: the
// Touchstone file reads back, and the low-frequency inductance, the feeds
// de-embedded at the reference planes, is the electrical model's (the
// partial-inductance sum of the spiral between the planes) within a few per
// cent. Without openEMS the command says how to install it.

#include "../batch/batchrun.h"
#include "openemsrun.h"
#include "touchstonefile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString smallTemplate = QStringLiteral(VOLUTOR_TEST_DATA "/openems-small.son");
// Walls, ground and lid 130 um or more from the spiral: its inductance is
// the free-space one the model sums within about 2 % (normal mesh, 1.8 %).
const QString roomyTemplate = QStringLiteral(VOLUTOR_TEST_DATA "/openems-roomy.son");
// The fields of a CSV row, quoted ones with their commas.
QStringList csvFields(const QString& row)
{
    QStringList fields {QString()};
    bool quoted = false;
    for (int i = 0; i < row.size(); ++i) {
        const QChar c = row.at(i);
        if (c == '"' && quoted && i + 1 < row.size() && row.at(i + 1) == '"')
            fields.last() += row.at(++i);
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields << QString();
        else
            fields.last() += c;
    }
    return fields;
}

const QStringList geometry = {"--shape", "nsided", "--sides", "4", "--turns", "1.5", "--width", "10",
                              "--spacing", "5", "--radius", "40"};
} // namespace

class TestOpenEmsSimulate : public QObject
{
    Q_OBJECT

private slots:
    void squareAgainstModel()
    {
        if (openEmsProgram().isEmpty())
            QFAIL(qPrintable(openEmsMissingText()));
        QTemporaryDir dir;
        const QString project = dir.filePath("square.son");
        Run created = batch(QStringList {"create", "--template", roomyTemplate, "--output", project, "--force"} + geometry);
        QVERIFY2(created.status == 0, qPrintable(created.err));
        const Run run = batch(QStringList {"simulate", project, "--mesh", "coarse", "--fmax", "40G", "--threads", "1",
                                           "--end-criterion", "-50dB", "--format", "json"} + geometry);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY2(run.err.contains(QRegularExpression("port 1: energy -[0-9]+ dB")), qPrintable(run.err));
        // The two 132.5 um feeds, one on each level, have a standard each.
        QVERIFY2(run.err.contains("4 runs (one per port, one per feed standard)"), qPrintable(run.err));
        QVERIFY2(run.err.contains(QRegularExpression("feed standard 2: energy -[0-9]+ dB")), qPrintable(run.err));

        const QString touchstone = dir.filePath("square.s2p");
        QVERIFY(run.out.startsWith(touchstone + '\n'));
        cTouchstoneData data;
        QString problem;
        QVERIFY2(touchstoneReadFile(touchstone, &data, &problem), qPrintable(problem));
        QCOMPARE(data.ports, 2);
        QCOMPARE(data.frequencies.size(), 200);
        QCOMPARE(data.frequencies.last(), 40e9);
        for (const cNetworkMatrix& s : data.matrices) {
            for (int i = 0; i < 2; ++i) // a passive network
                QVERIFY(std::norm(s.at(0, i)) + std::norm(s.at(1, i)) <= 1.01);
        }

        // L_eff at 2 GHz (the tenth frequency), where the end of the signals
        // no longer matters, against the model read the same way.
        const QJsonObject o = QJsonDocument::fromJson(run.out.mid(run.out.indexOf('{')).toUtf8()).object();
        const QJsonObject simulated = o.value("points").toArray().at(9).toObject();
        const QJsonObject model = o.value("estimate_points").toArray().at(9).toObject();
        QCOMPARE(simulated.value("frequency").toDouble(), 2e9);
        const double l = simulated.value("inductance_effective").toDouble();
        const double estimate = model.value("inductance_effective").toDouble();
        QVERIFY2(std::abs(l / estimate - 1) < 0.05, qPrintable(QStringLiteral("L %1 nH simulated, %2 nH the model")
                                                                  .arg(l * 1e9).arg(estimate * 1e9)));
    }

    // sweep --simulate: every written spiral simulated, one at a time, and
    // the summary reads the data beside each project.
    void sweepSimulates()
    {
        if (openEmsProgram().isEmpty())
            QFAIL(qPrintable(openEmsMissingText()));
        QTemporaryDir dir;
        const QString summary = dir.filePath("summary.csv");
        // -60 dB: every run goes on until its signals settle, so the runs of
        // the job folder below give the local numbers whatever openEMS's
        // clock did (openEMS checks its energy every few seconds).
        const Run run = batch({"sweep", "--template", smallTemplate, "--shape", "nsided", "--sides", "4", "--turns",
                               "1.5", "--width", "10", "--spacing", "5", "--radius", "40,45", "--output",
                               dir.filePath("sq_r{radius}.son"), "--summary", summary, "--force", "--simulate",
                               "--mesh", "coarse", "--fmax", "40G", "--threads", "1", "--end-criterion", "-60dB"});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        const QStringList rows = QString::fromUtf8(contents(summary)).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 3);
        const int column = rows.first().split(',').indexOf("data_inductance");
        QVERIFY(column > 0);
        for (const char* radius : {"40", "45"}) {
            QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("sq_r%1.s2p").arg(radius))));
            const QString row = rows.value(qstrcmp(radius, "40") == 0 ? 1 : 2);
            const double l = csvFields(row).value(column).toDouble();
            QVERIFY2(l > 0.4e-9 && l < 0.7e-9, qPrintable(row));
        }

        // The same sweep as a job folder: the plan names the simulate call,
        // the tasks simulate, and the collected summary is the local one
        // (openEMS ends its run on a clock; cut where they settle, the runs
        // agree, and a few per cent allow for one that stops before).
        const QByteArray local = contents(summary);
        for (const QString& name : QDir(dir.path()).entryList({"sq_r*", "summary.csv"}, QDir::Files))
            QVERIFY(QFile::remove(dir.filePath(name)));
        const QString jobs = dir.filePath("jobs");
        QStringList sweep = {"sweep", "--template", smallTemplate, "--shape", "nsided", "--sides", "4", "--turns",
                             "1.5", "--width", "10", "--spacing", "5", "--radius", "40,45", "--output",
                             dir.filePath("sq_r{radius}.son"), "--summary", summary, "--force", "--simulate",
                             "--mesh", "coarse", "--fmax", "40G", "--threads", "1", "--end-criterion", "-60dB"};
        const Run made = batch(sweep + QStringList {"--slurm", jobs});
        QVERIFY2(made.status == 0, qPrintable(made.err));
        const QString plan = QString::fromUtf8(contents(jobs + "/plan.txt"));
        QVERIFY2(plan.contains("\tvolutor-batch simulate " + dir.filePath("sq_r40.son")
                               + " --fmax 40G --mesh coarse --end-criterion -60dB --threads 1\n"),
                 qPrintable(plan));
        const QString script = QString::fromUtf8(contents(jobs + "/job.sh"));
        QVERIFY2(script.contains("#SBATCH --cpus-per-task=1\n#SBATCH --time=75\n#SBATCH --mem=1024M\n"),
                 qPrintable(script));
        for (const char* task : {"1", "0"}) {
            const Run ran = batch({"sweep", "--run-task", jobs, task});
            QVERIFY2(ran.status == 0, qPrintable(ran.err));
        }
        const Run collected = batch({"sweep", "--collect", jobs});
        QVERIFY2(collected.status == 0, qPrintable(collected.err));
        const QStringList localRows = QString::fromUtf8(local).split('\n');
        const QStringList taskRows = QString::fromUtf8(contents(summary)).split('\n');
        QCOMPARE(taskRows.size(), localRows.size());
        const QStringList header = csvFields(localRows.first());
        for (int r = 0; r < localRows.size(); ++r) {
            const QStringList a = csvFields(localRows.at(r));
            const QStringList b = csvFields(taskRows.at(r));
            QCOMPARE(b.size(), a.size());
            for (int c = 0; c < a.size(); ++c) {
                if (r > 0 && (header.at(c).startsWith("data_") || header.at(c).startsWith("fit_")) && !a.at(c).isEmpty()) {
                    const double x = a.at(c).toDouble();
                    QVERIFY2(std::abs(b.at(c).toDouble() - x) <= 0.05 * std::abs(x),
                             qPrintable(header.at(c) + ": " + a.at(c) + " locally, " + b.at(c) + " from the task"));
                } else {
                    QVERIFY2(b.at(c) == a.at(c), qPrintable(header.at(c) + ": " + a.at(c) + " locally, " + b.at(c)
                                                           + " from the task"));
                }
            }
        }
    }

    void withoutOpenEms()
    {
        QTemporaryDir dir;
        const QString project = dir.filePath("square.son");
        Run created = batch(QStringList {"create", "--template", smallTemplate, "--output", project, "--force"} + geometry);
        QVERIFY2(created.status == 0, qPrintable(created.err));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", dir.path());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VOLUTOR_BATCH), {"simulate", project});
        QVERIFY(process.waitForFinished(hungAfterMs));
        QCOMPARE(process.exitCode(), 1);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.contains("apt-get install openems"), qPrintable(err));
        QVERIFY(!QFileInfo::exists(dir.filePath("square.s2p")));
    }
};

QTEST_GUILESS_MAIN(TestOpenEmsSimulate)
#include "tst_openemssimulate.moc"
