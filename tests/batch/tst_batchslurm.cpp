// volutor-batch sweep --slurm, --run-task, --collect and --status, run as the
// built binary without a scheduler: a job folder whose tasks run one by one,
// in any order and from any folder, collects the summary and the files the
// same sweep writes here; tasks left out, run again or failing are reported
// from the results folder. tests/batch/cluster.sh runs the same on Slurm.

#include "batchrun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>

namespace {

// The files under folder, relative to it, without those under skip.
QStringList filesUnder(const QString& folder, const QString& skip = QString())
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = QDir(folder).relativeFilePath(it.next());
        if (skip.isEmpty() || !file.startsWith(skip + QLatin1Char('/')))
            files << file;
    }
    files.sort();
    return files;
}

QStringList sweepOf(const QStringList& options)
{
    return QStringList {"sweep", "--template", exampleTemplate, "--summary", "summary.csv"} + options;
}

// The job folder "job" of round spirals r{turns}.son made in folder; the
// exit status.
int roundJob(const QString& folder, const QString& turns)
{
    return batch(sweepOf({"--shape", "round", "--turns", turns, "--output", "r{turns}.son", "--slurm", "job"}), {}, folder)
        .status;
}

} // namespace

class tst_BatchSlurm : public QObject
{
    Q_OBJECT
private slots:
    void tasksGiveTheLocalSweep_data();
    void tasksGiveTheLocalSweep();
    void collectAndStatusFromResults();
    void startedTasks_data();
    void startedTasks();
    void refused_data();
    void refused();
};

void tst_BatchSlurm::tasksGiveTheLocalSweep_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("octagons, one combination refused")
        << QStringList {"--shape", "nsided", "--sides", "8", "--turns", "1.5,2,2.3", "--radius", "40:60:20",
                        "--output", "lib/oct_N{turns}_r{radius}.son"};
    QTest::newRow("differential, GDSII and SPICE")
        << QStringList {"--shape", "diff", "--turns", "1:3:1", "--spacing", "3,4.5", "--gds", "--spice", "--output",
                        "{shape}_N{turns}_s{spacing}.son"};
}

// The job folder's tasks, run backwards from another folder (one through
// job.sh), write the files and, collected, the summary and the list of files
// that the same sweep run here writes.
void tst_BatchSlurm::tasksGiveTheLocalSweep()
{
    QFETCH(QStringList, options);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("local") && QDir(dir.path()).mkpath("cluster"));
    const Run local = batch(sweepOf(options), {}, dir.filePath("local"));
    QVERIFY2(local.status == 0, qPrintable(local.err));

    const QString job = dir.filePath("cluster/job");
    const Run made = batch(sweepOf(options) + QStringList {"--slurm", "job", "-j", "2", "--slurm-option",
                                                           "--partition=rf"},
                           {}, dir.filePath("cluster"));
    QVERIFY2(made.status == 0, qPrintable(made.err));
    QCOMPARE(filesUnder(dir.filePath("cluster"), "job"), QStringList()); // nothing run yet
    const QStringList plan = QString::fromUtf8(contents(job + "/plan.txt")).split('\n', Qt::SkipEmptyParts);
    const int tasks = plan.size();
    QVERIFY(tasks >= 6);
    for (int k = 0; k < tasks; ++k)
        QVERIFY2(plan.at(k).startsWith(QString::number(k) + "\tvolutor-batch create "), qPrintable(plan.at(k)));
    const QString script = QString::fromUtf8(contents(job + "/job.sh"));
    QVERIFY2(script.contains(QStringLiteral("#SBATCH --array=0-%1").arg(tasks - 1) + "%2\n"), qPrintable(script));
    QVERIFY(script.contains("#SBATCH --cpus-per-task=1\n"));
    // The user's options come after ours, so that sbatch takes theirs.
    QVERIFY(script.indexOf("#SBATCH --partition=rf\n") > script.indexOf("#SBATCH --mem="));
    Run status = batch({"sweep", "--status", job});
    QCOMPARE(status.status, 1);
    QVERIFY2(status.out.contains(QStringLiteral("done 0\nrunning 0\nfailed 0\nmissing %1 0-%2\n").arg(tasks).arg(tasks - 1)),
             qPrintable(status.out));

    for (int k = tasks - 1; k >= 1; --k) {
        const Run task = batch({"sweep", "--run-task", job, QString::number(k)}, {}, dir.path());
        QVERIFY2(task.status == 0, qPrintable(QString::number(k) + ": " + task.err));
    }
    QProcess shell;
    shell.setWorkingDirectory(dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VOLUTOR_BATCH", VOLUTOR_BATCH);
    shell.setProcessEnvironment(environment);
    shell.start("sh", {job + "/job.sh", "0"});
    QVERIFY(shell.waitForFinished(hungAfterMs));
    QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());

    const Run collected = batch({"sweep", "--collect", "cluster/job"}, {}, dir.path());
    QCOMPARE(collected.status, local.status);
    QCOMPARE(collected.out, local.out); // the files written, a line each
    QCOMPARE(QString::fromUtf8(contents(dir.filePath("cluster/summary.csv"))),
             QString::fromUtf8(contents(dir.filePath("local/summary.csv"))));
    const QStringList files = filesUnder(dir.filePath("local"));
    QCOMPARE(filesUnder(dir.filePath("cluster"), "job"), files);
    for (const QString& file : files) {
        if (file != QLatin1String("summary.csv"))
            QVERIFY2(contents(dir.filePath("local/" + file)) == contents(dir.filePath("cluster/" + file)), qPrintable(file));
    }
    status = batch({"sweep", "--status", job});
    QCOMPARE(status.status, 0);
    QVERIFY2(status.out.startsWith(QStringLiteral("done %1 0-%2\nrunning 0\n").arg(tasks).arg(tasks - 1)),
             qPrintable(status.out));
}

// Tasks left out, failing, or run again: the status and the collected
// summary say which, and an earlier collect's summary is replaced while a
// summary of someone else's is not.
void tst_BatchSlurm::collectAndStatusFromResults()
{
    QTemporaryDir dir;
    const QStringList options = {"--shape", "round", "--turns", "1:4:1", "--output", "r{turns}.son", "--slurm", "job"};
    const Run made = batch(sweepOf(options), {}, dir.path());
    QVERIFY2(made.status == 0, qPrintable(made.err));
    const QString job = dir.filePath("job");
    QVERIFY(QDir(dir.path()).mkdir("r3.son")); // task 2 cannot write its project
    for (int k : {0, 2, 3}) {
        const Run task = batch({"sweep", "--run-task", job, QString::number(k)});
        QCOMPARE(task.status, k == 2 ? 1 : 0);
    }
    Run status = batch({"sweep", "--status", job});
    QCOMPARE(status.status, 1);
    QVERIFY2(status.out.startsWith("done 2 0,3\nrunning 0\nfailed 1 2\nmissing 1 1\n"), qPrintable(status.out));
    QVERIFY2(status.out.contains("failed 2: r3.son: cannot write r3.son: Is a directory"), qPrintable(status.out));

    Run collected = batch({"sweep", "--collect", job});
    QCOMPARE(collected.status, 1);
    QVERIFY2(collected.err.contains("tasks without a result: 1;"), qPrintable(collected.err));
    QVERIFY2(collected.err.contains("--array=1 " + job + "/job.sh"), qPrintable(collected.err));
    QString summary = QString::fromUtf8(contents(dir.filePath("summary.csv")));
    QVERIFY2(summary.contains("\n2,r2.son,not run,no result from its task\n"), qPrintable(summary));
    QVERIFY2(summary.contains("\n3,r3.son,failed,cannot write r3.son: Is a directory\n"), qPrintable(summary));

    // Run again, a task replaces the project it wrote before.
    QVERIFY(QDir(dir.path()).rmdir("r3.son"));
    for (int k : {0, 1, 2}) {
        const Run task = batch({"sweep", "--run-task", job, QString::number(k)});
        QVERIFY2(task.status == 0, qPrintable(task.err));
        QCOMPARE(task.err.contains("replaces r1.son, which an earlier run of it wrote"), k == 0);
    }
    collected = batch({"sweep", "--collect", job});
    QVERIFY2(collected.status == 0, qPrintable(collected.err));
    summary = QString::fromUtf8(contents(dir.filePath("summary.csv")));
    QCOMPARE(summary.count(",written,"), 4);
    status = batch({"sweep", "--status", job});
    QCOMPARE(status.status, 0);

    // Without --summary, the folder keeps one with the estimates.
    QVERIFY(QDir(dir.path()).mkdir("own"));
    const Run own = batch(QStringList {"sweep", "--template", exampleTemplate} + options.mid(0, 6)
                              + QStringList {"--slurm", "job"},
                          {}, dir.filePath("own"));
    QVERIFY2(own.status == 0, qPrintable(own.err));
    for (int k = 0; k < 4; ++k) {
        const Run task = batch({"sweep", "--run-task", dir.filePath("own/job"), QString::number(k)});
        QVERIFY2(task.status == 0, qPrintable(task.err));
    }
    collected = batch({"sweep", "--collect", dir.filePath("own/job")});
    QVERIFY2(collected.status == 0, qPrintable(collected.err));
    QCOMPARE(QString::fromUtf8(contents(dir.filePath("own/job/summary.csv"))), QString::fromUtf8(contents(dir.filePath("summary.csv"))));

    QFile edited(dir.filePath("summary.csv"));
    QVERIFY(edited.open(QIODevice::Append));
    edited.write("a note of mine\n");
    edited.close();
    collected = batch({"sweep", "--collect", job});
    QCOMPARE(collected.status, 1);
    QVERIFY2(collected.err.contains("exists and is not the summary an earlier --collect wrote"), qPrintable(collected.err));
    QVERIFY(contents(dir.filePath("summary.csv")).endsWith("a note of mine\n"));
}

// A task that started and has no result yet runs, unless it started on this
// machine and its process is gone (killed, out of time): then it failed.
void tst_BatchSlurm::startedTasks_data()
{
    QTest::addColumn<QString>("host"); // HERE for this machine
    QTest::addColumn<QString>("process"); // ALIVE this test, DEAD a process that ended
    QTest::addColumn<QString>("state");
    QTest::newRow("here, running") << "HERE" << "ALIVE" << "running 1 0\n";
    QTest::newRow("here, gone") << "HERE" << "DEAD" << "failed 1 0\n";
    QTest::newRow("on another node") << "node17" << "DEAD" << "running 1 0\n";
}

void tst_BatchSlurm::startedTasks()
{
    QFETCH(QString, host);
    QFETCH(QString, process);
    QFETCH(QString, state);
    QTemporaryDir dir;
    QCOMPARE(roundJob(dir.path(), "1"), 0);
    QProcess ended;
    ended.start("true");
    QVERIFY(ended.waitForStarted(hungAfterMs));
    const qint64 endedPid = ended.processId();
    QVERIFY(ended.waitForFinished(hungAfterMs));
    const qint64 pid = process == QLatin1String("ALIVE") ? QCoreApplication::applicationPid() : endedPid;
    QFile started(dir.filePath("job/results/0.started"));
    QVERIFY(started.open(QIODevice::WriteOnly));
    started.write(QStringLiteral("{\"task\": 0, \"file\": \"r1.son\", \"host\": \"%1\", \"pid\": %2, \"started\": "
                                 "\"2026-01-01T00:00:00Z\"}")
                      .arg(host == QLatin1String("HERE") ? QSysInfo::machineHostName() : host)
                      .arg(pid)
                      .toUtf8());
    started.close();
    const Run status = batch({"sweep", "--status", dir.filePath("job")});
    QCOMPARE(status.status, 1);
    QVERIFY2(status.out.contains(state), qPrintable(status.out));
    const Run collected = batch({"sweep", "--collect", dir.filePath("job")});
    QCOMPARE(collected.status, 1);
    QVERIFY2(collected.err.contains("tasks without a result: 0;"), qPrintable(collected.err));
}

void tst_BatchSlurm::refused_data()
{
    QTest::addColumn<QStringList>("arguments"); // run in a temporary folder holding the job folder "job"
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    const QStringList sweep = sweepOf({"--shape", "round", "--turns", "1,2", "--output", "r{turns}.son"});
    QTest::newRow("--strict") << sweep + QStringList {"--slurm", "new", "--strict"} << 2 << "--strict stops a sweep";
    QTest::newRow("a folder in use") << sweep + QStringList {"--slurm", "job"} << 1
                                     << "--slurm job exists and is not empty";
    QTest::newRow("a blank in the path") << sweep + QStringList {"--slurm", "my job"} << 2
                                         << "sbatch's directives cannot carry";
    QTest::newRow("no sbatch option") << sweep + QStringList {"--slurm", "new", "--slurm-option", "partition=rf"} << 2
                                      << "'partition=rf' is no sbatch option";
    QTest::newRow("a bad sweep") << QStringList {"sweep", "--template", exampleTemplate, "--shape", "round", "--turns",
                                                 "1,2", "--output", "r.son", "--slurm", "new"}
                                 << 2 << "the output pattern does not contain {turns}";
    QTest::newRow("no such task") << QStringList {"sweep", "--run-task", "job", "2"} << 2
                                  << "'2' is no task of job (0 to 1)";
    QTest::newRow("no job folder") << QStringList {"sweep", "--collect", "."} << 1 << "is no sweep job folder";
    QTest::newRow("an edited plan") << QStringList {"sweep", "--run-task", "job", "0", "EDIT"} << 1
                                    << "is not the plan this volutor-batch makes of the sweep";
    QTest::newRow("no sbatch") << sweep + QStringList {"--slurm", "new", "--submit", "NOPATH"} << 1
                               << "cannot start sbatch";
}

void tst_BatchSlurm::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QCOMPARE(roundJob(dir.path(), "1,2"), 0);
    if (arguments.removeAll("EDIT")) {
        QFile plan(dir.filePath("job/plan.txt"));
        QVERIFY(plan.open(QIODevice::Append));
        plan.write("2\tvolutor-batch create --output x.son\n");
    }
    std::function<void()> inChild;
    if (arguments.removeAll("NOPATH"))
        inChild = [] { ::setenv("PATH", "/nonexistent", 1); };
    const Run run = batch(arguments, inChild, dir.path());
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
    QCOMPARE(filesUnder(dir.path(), "job").filter(".son"), QStringList());
}

QTEST_GUILESS_MAIN(tst_BatchSlurm)
#include "tst_batchslurm.moc"
