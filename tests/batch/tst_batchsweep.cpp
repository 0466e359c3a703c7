// volutor-batch sweep and design, run as the built binary: a sweep writes
// the same files as single create calls, its summary has a row per
// combination, bad patterns write nothing, an interrupted sweep leaves only
// complete files; design finds a geometry from its own forward estimate.

#include "batchrun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>

namespace {

QStringList projectFiles(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

class tst_BatchSweep : public QObject
{
    Q_OBJECT
private slots:
    void sameFilesAsCreate_data();
    void sameFilesAsCreate();
    void summaryRows();
    void badInput_data();
    void badInput();
    void summaryRefused_data();
    void summaryRefused();
    void writeFailures_data();
    void writeFailures();
    void interruptedSweepLeavesCompleteFiles_data();
    void interruptedSweepLeavesCompleteFiles();
    void designFindsForwardGeometry();
    void designNoCandidate();
    void designCreatesBest();
    void designLeavesFilledSpiralsOut_data();
    void designLeavesFilledSpiralsOut();
};

void tst_BatchSweep::sameFilesAsCreate_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("octagons") << QStringList {"--shape", "nsided", "--sides", "6:8:2", "--turns", "1.5:3:0.5",
                                              "--radius", "40,60", "--width", "8"}
                              << "oct/s{sides}_N{turns}_r{radius}.son";
    QTest::newRow("differential, gds and spice")
        << QStringList {"--shape", "diff", "--turns", "1:3:1", "--spacing", "3,4.5", "--gds", "--spice"}
        << "{shape}_N{turns}_s{spacing}.son";
    QTest::newRow("lengths with units") << QStringList {"--shape", "round", "--turns", "2,3,4", "--width",
                                                        "8um,0.01mm", "--radius", "0.03mm"}
                                        << "units_N{turns}_w{width}.son";
    QTest::newRow("round, tenths of a micron")
        << QStringList {"--shape", "round", "--turns", "2", "--width", "9.7:10:0.1", "--radius", "30"}
        << "round_w{width}.son";
    QTest::newRow("transformer ratios, spice")
        << QStringList {"--shape", "transformer", "--turns", "3", "--secondary-turns", "1:4:1", "--radius", "60",
                        "--spice"}
        << "xfmr_3-{secondary_turns}.son";
}

// Every file of a sweep (with -j 2) equals the file of one create call with
// the values its summary row gives.
void tst_BatchSweep::sameFilesAsCreate()
{
    QFETCH(QStringList, options);
    QFETCH(QString, pattern);
    QTemporaryDir dir;
    const QString swept = dir.filePath("sweep");
    const QString summary = dir.filePath("summary.csv");
    QStringList arguments = {"sweep", "--template", exampleTemplate, "--output", swept + "/" + pattern,
                             "--summary", summary, "-j", "2"};
    arguments << options;
    const Run run = batch(arguments);
    QVERIFY2(run.status == 0, qPrintable(run.err));

    // The options that take one value go to every create call as they are.
    QStringList fixed;
    for (int i = 0; i < options.size(); ++i) {
        if (options.at(i) == QLatin1String("--gds") || options.at(i) == QLatin1String("--spice"))
            continue;
        const QString value = options.at(i + 1);
        if (!value.contains(QLatin1Char(':')) && !value.contains(QLatin1Char(',')))
            fixed << options.at(i) << value;
        ++i;
    }
    const QStringList lines = QString::fromUtf8(contents(summary)).split('\n', Qt::SkipEmptyParts);
    const QStringList header = lines.first().split(',');
    const int fileColumn = header.indexOf("file");
    for (const QString& line : lines.mid(1)) {
        const QStringList row = line.split(',');
        QStringList create = {"create", "--template", exampleTemplate};
        create << fixed;
        for (int c = 0; c < fileColumn; ++c) {
            if (!fixed.contains("--" + QString(header.at(c)).replace('_', '-')))
                create << "--" + QString(header.at(c)).replace('_', '-') << row.at(c);
        }
        // The same name in another folder: the GDSII cell is named after the file.
        const QString file = row.at(fileColumn);
        QDir().mkpath(dir.filePath("single"));
        const QString single = dir.filePath("single/" + QFileInfo(file).fileName());
        create << "--output" << single;
        if (options.contains("--gds"))
            create << "--gds" << single.chopped(4) + ".gds";
        const Run one = batch(create);
        QVERIFY2(one.status == 0, qPrintable(file + ": " + one.err));
        QVERIFY2(contents(single) == contents(file), qPrintable(file));
        if (options.contains("--gds")) {
            QVERIFY2(contents(single.chopped(4) + ".gds") == contents(file.chopped(4) + ".gds"), qPrintable(file));
            QVERIFY(QFile::exists(file.chopped(4) + ".cir"));
        }
    }
    QVERIFY(lines.size() > 4);
    QVERIFY2(run.err.contains(QStringLiteral("%1 written, 0 skipped").arg(lines.size() - 1)), qPrintable(run.err));
    // Standard output: the files written, a line each, as create says them.
    QCOMPARE(run.out.count(QLatin1Char('\n')), run.out.count(".son\n") + run.out.count(".gds\n") + run.out.count(".cir\n"));
    QVERIFY(run.out.count(".son\n") == lines.size() - 1);
}

void tst_BatchSweep::summaryRows()
{
    QTemporaryDir dir;
    const QString summary = dir.filePath("summary.csv");
    const Run run = batch({"sweep", "--template", exampleTemplate, "--shape", "nsided", "--turns", "1.5,2,2.3",
                           "--radius", "40:60:20", "--output", dir.filePath("lib/N{turns}_r{radius}.son"), "--summary",
                           summary, "-j1"});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.contains("skipped " + dir.filePath("lib/N2.3_r40.son") + ": "), qPrintable(run.err));
    QVERIFY(run.err.contains("4 written, 2 skipped"));
    const QStringList lines = QString::fromUtf8(contents(summary)).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 7);
    QVERIFY(lines.first().startsWith("turns,radius,file,status,problem,inductance_low,inductance_high,inductance,"));
    QVERIFY2(lines.at(1).startsWith("1.5,40," + dir.filePath("lib/N1.5_r40.son") + ",written,,"), qPrintable(lines.at(1)));
    QVERIFY2(lines.at(5).startsWith("2.3,40," + dir.filePath("lib/N2.3_r40.son") + ",skipped,"), qPrintable(lines.at(5)));
    QVERIFY2(lines.at(5).contains("2.3"), qPrintable(lines.at(5))); // the problem names the value
    QVERIFY(!QFile::exists(dir.filePath("lib/N2.3_r40.son")));
    // The estimate's fields follow the written rows: as many as the header names.
    QCOMPARE(lines.at(1).count(',') >= lines.first().count(',') - 1, true);
}

void tst_BatchSweep::badInput_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("pattern misses an axis")
        << QStringList {"--turns", "1,2", "--radius", "40,60", "--output", "N{turns}.son"} << 2
        << "the output pattern does not contain {radius}, which takes 2 values, so file names would repeat";
    QTest::newRow("unknown placeholder") << QStringList {"--turns", "1,2", "--output", "N{turn}.son"} << 2
                                         << "the output pattern uses {turn}";
    QTest::newRow("bad range") << QStringList {"--turns", "1:2", "--output", "N{turns}.son"} << 2
                               << "--turns: '1:2' is not a range start:stop:step";
    QTest::newRow("values that print alike") << QStringList {"--width", "8,8.0000000000000001", "--output", "w.son"}
                                             << 0 << "";
    QTest::newRow("SPICE models that would share a name")
        << QStringList {"--turns", "2,2.5", "--width", "3,5.3", "--spice", "--output", "{turns}p{width}.son"} << 2
        << "would both name their SPICE subcircuit x2p5p3";
    QTest::newRow("strict stops at an invalid combination")
        << QStringList {"--turns", "2.3", "--output", "N{turns}.son", "--strict"} << 1
        << "skipped";
}

void tst_BatchSweep::badInput()
{
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QStringList arguments = {"sweep", "--template", exampleTemplate, "--shape", "nsided"};
    for (int i = 0; i < options.size(); ++i)
        arguments << (options.at(i - (i > 0)) == QLatin1String("--output") && i > 0 ? dir.filePath(options.at(i)) : options.at(i));
    const Run run = batch(arguments);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
    if (status != 0)
        QVERIFY(projectFiles(dir.path()).filter(".son").isEmpty());
}

// A summary the sweep must not or cannot write is refused before any
// project is written; an old summary stays as it was.
void tst_BatchSweep::summaryRefused_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("summary"); // in the temporary folder unless absolute
    QTest::addColumn<QString>("existing"); // what is there before: nothing, file, fifo or folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("a project of the sweep") << QStringList {"--output", "r{turns}.son"} << "r1.son" << "" << 2
                                            << "--summary and --output name the same file ";
    QTest::newRow("a layout of the sweep") << QStringList {"--output", "q{turns}.son", "--gds"} << "q2.gds" << ""
                                           << 2 << "--summary and --gds name the same file ";
    QTest::newRow("a SPICE model of the sweep") << QStringList {"--output", "u{turns}.son", "--spice"} << "u1.cir"
                                                << "" << 2 << "--summary and --spice name the same file ";
    QTest::newRow("exists") << QStringList {"--output", "s{turns}.son"} << "s.csv" << "file" << 1
                            << "s.csv exists: add --overwrite to replace it";
    QTest::newRow("a FIFO") << QStringList {"--output", "s{turns}.son", "--overwrite"} << "s.csv" << "fifo" << 1
                            << "s.csv: Not a regular file but a FIFO";
    QTest::newRow("a folder") << QStringList {"--output", "s{turns}.son", "--overwrite"} << "s.csv" << "folder" << 1
                              << "s.csv: Is a directory";
    QTest::newRow("a device") << QStringList {"--output", "s{turns}.son", "--overwrite"} << "/dev/null" << "" << 1
                              << "cannot write /dev/null: Not a regular file but a device";
}

void tst_BatchSweep::summaryRefused()
{
    QFETCH(QStringList, options);
    QFETCH(QString, summary);
    QFETCH(QString, existing);
    QFETCH(int, status);
    QFETCH(QString, error);
    QTemporaryDir dir;
    summary = QDir(dir.path()).filePath(summary);
    if (existing == QLatin1String("file"))
        QVERIFY(QFile(summary).open(QIODevice::WriteOnly));
    else if (existing == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(summary).constData(), 0644), 0);
    else if (existing == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(summary));
    options[options.indexOf("--output") + 1] = dir.filePath(options.at(options.indexOf("--output") + 1));
    const Run run = batch(QStringList {"sweep", "--template", exampleTemplate, "--shape", "round", "--turns", "1,2",
                                       "--summary", summary}
                          + options);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
    QVERIFY2(!QFileInfo::exists(dir.filePath("sondata")), qPrintable(projectFiles(dir.path()).join(' ')));
    if (existing == QLatin1String("file"))
        QCOMPARE(contents(summary), QByteArray());
}

// A file that cannot be written fails the sweep or the design with the
// system's reason, also when the spiral has a note (a round one off the
// cell grid): it is no combination the checks refuse.
void tst_BatchSweep::writeFailures_data()
{
    QTest::addColumn<QStringList>("arguments"); // DIR/ the temporary folder, which holds a FIFO p1.son and a folder p2.son
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QString>("out");
    const QStringList round = {"--template", exampleTemplate, "--shape", "round"};
    QTest::newRow("sweep: a FIFO and a folder")
        << QStringList {"sweep"} + round + QStringList {"--turns", "1,2", "--output", "DIR/p{turns}.son", "--overwrite"}
        << QStringList {"cannot write DIR/p1.son: Not a regular file but a FIFO",
                        "cannot write DIR/p2.son: Is a directory"}
        << "0 written, 0 skipped, 2 failed";
    QTest::newRow("sweep: no base name")
        << QStringList {"sweep"} + round + QStringList {"--turns", "1", "--output", "DIR/.son", "--overwrite"}
        << QStringList {"cannot write DIR/.son: The file name \".son\" leaves no name"} << "0 written, 0 skipped, 1 failed";
    QTest::newRow("design --create: a device")
        << QStringList {"design"} + round
               + QStringList {"--target", "1", "--top", "1", "--create", "--output", "DIR/dev.son", "--overwrite"}
        << QStringList {"volutor-batch design: cannot write DIR/dev.son: Not a regular file but a device"} << "";
    // A missing folder is made; one under a file cannot be.
    QTest::newRow("design --create: a folder that cannot be made, after a note")
        << QStringList {"design"} + round
               + QStringList {"--target", "1", "--top", "1", "--create", "--output", "DIR/plain/missing/best.son"}
        << QStringList {"volutor-batch design: note: ",
                        "volutor-batch design: cannot write DIR/plain/missing/best.son: Not a directory"}
        << "";
}

void tst_BatchSweep::writeFailures()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, errors);
    QFETCH(QString, out);
    QTemporaryDir dir;
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("p1.son")).constData(), 0644), 0);
    QVERIFY(QDir().mkdir(dir.filePath("p2.son")));
    QVERIFY(QFile::link("/dev/null", dir.filePath("dev.son")));
    QVERIFY(QFile(dir.filePath("plain")).open(QIODevice::WriteOnly));
    const QString summary = dir.filePath("summary.csv");
    if (arguments.first() == QLatin1String("sweep"))
        arguments << "--summary" << summary;
    arguments.replaceInStrings(QRegularExpression("^DIR/"), dir.path() + "/");
    const Run run = batch(arguments);
    QCOMPARE(run.status, 1);
    for (QString error : errors)
        QVERIFY2(run.err.contains(error.replace("DIR/", dir.path() + "/")), qPrintable(run.err));
    QVERIFY2(!run.err.contains("sweep: skipped "), qPrintable(run.err));
    QVERIFY2(run.err.contains(out), qPrintable(run.err));
    if (arguments.first() == QLatin1String("sweep")) {
        const QString rows = QString::fromUtf8(contents(summary));
        QVERIFY2(rows.contains(QRegularExpression(",failed,\"?cannot write " + QRegularExpression::escape(dir.path()))),
                 qPrintable(rows));
    }
}

// SIGINT during a sweep: the process stops after the spirals in progress,
// says so, and every project on disk is whole (no temporary files left).
void tst_BatchSweep::interruptedSweepLeavesCompleteFiles_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl-C") << int(SIGINT);
    QTest::newRow("the terminal closed") << int(SIGHUP);
}

void tst_BatchSweep::interruptedSweepLeavesCompleteFiles()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    QProcess process;
    process.start(QStringLiteral(VOLUTOR_BATCH),
                  {"sweep", "--template", exampleTemplate, "--shape", "diff", "--turns", "10:40:1", "--radius",
                   "40:200:10", "--output", dir.filePath("N{turns}_r{radius}.son"), "-j", "2", "--summary",
                   dir.filePath("summary.csv")});
    QVERIFY(process.waitForStarted());
    // Interrupted once three projects are whole, however long they take.
    const QDeadlineTimer hung(hungAfterMs);
    while (projectFiles(dir.path()).filter(QRegularExpression("\\.son$")).size() < 3) {
        QVERIFY2(process.state() == QProcess::Running && !hung.hasExpired(),
                 "the sweep ended or hung before three projects were written");
        process.waitForFinished(20);
    }
    ::kill(process.processId(), signal);
    QVERIFY(process.waitForFinished(hungAfterMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130); // as a shell reports a command Ctrl-C ended
    const QString said = QString::fromUtf8(process.readAllStandardError());
    QVERIFY(said.contains("every file written is complete"));
    QVERIFY(said.contains(" not run (interrupted)"));
    // The summary is written, the rows never run said to be so.
    const QString summary = QString::fromUtf8(contents(dir.filePath("summary.csv")));
    QVERIFY(summary.contains(QRegularExpression(",written,")));
    QVERIFY(summary.contains(QRegularExpression(",not run,interrupted")));
    QVERIFY(!summary.contains(",skipped,"));
    const QStringList files = projectFiles(dir.path());
    int projects = 0;
    for (const QString& file : files) {
        if (file.startsWith(QLatin1String("sondata/")) || file == QLatin1String("summary.csv"))
            continue;
        QVERIFY2(file.endsWith(QLatin1String(".son")), qPrintable(file)); // no temporary file left
        QVERIFY2(contents(dir.filePath(file)).trimmed().endsWith("END QSG"), qPrintable(file));
        ++projects;
    }
    QVERIFY(projects >= 3);
    QVERIFY(projects < 31 * 17);
}

void tst_BatchSweep::designFindsForwardGeometry()
{
    const Run forward = batch({"estimate", "--template", exampleTemplate, "--shape", "nsided", "--sides", "8",
                               "--turns", "3", "--radius", "45", "--width", "8", "--spacing", "4", "--format", "json"});
    QCOMPARE(forward.status, 0);
    const double target = QJsonDocument::fromJson(forward.out.toUtf8()).object().value("inductance").toDouble();
    QVERIFY(target > 0);
    const Run run = batch({"design", "--template", exampleTemplate, "--shape", "nsided", "--target",
                           QString::number(target, 'g', 17) + "H", "--width", "6,8", "--spacing", "4",
                           "--sides", "8", "--tolerance", "1%", "--top", "1000", "--format", "json"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QJsonArray rows = QJsonDocument::fromJson(run.out.toUtf8()).object().value("candidates").toArray();
    bool found = false;
    for (const QJsonValue& v : rows) {
        const QJsonObject row = v.toObject();
        QVERIFY(qAbs(row.value("inductance").toDouble() / target - 1) <= 0.01);
        if (row.value("turns").toDouble() == 3 && row.value("width").toDouble() == 8
            && qAbs(row.value("radius").toDouble() - 45) <= 0.01)
            found = true;
    }
    QVERIFY2(found, qPrintable(run.out.left(2000)));
}

void tst_BatchSweep::designNoCandidate()
{
    const Run run = batch({"design", "--template", exampleTemplate, "--shape", "round", "--target", "500nH",
                           "--max-extent", "200"});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("no geometry within 2% of the target; nearest:"), qPrintable(run.err));
    QVERIFY2(run.err.contains("limited by the extent limit 200 um"), qPrintable(run.err));
}

void tst_BatchSweep::designCreatesBest()
{
    QTemporaryDir dir;
    const QString output = dir.filePath("best.son");
    const Run run = batch({"design", "--template", exampleTemplate, "--shape", "round", "--target", "1.5",
                           "--width", "10", "--spacing", "5", "--top", "1", "--format", "csv", "--create", "--output",
                           output});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2); // header and the best row: data only, the written path on standard error
    QVERIFY2(run.err.contains("volutor-batch design: wrote " + output), qPrintable(run.err));
    const QStringList best = lines.at(1).split(',');
    const Run create = batch({"create", "--template", exampleTemplate, "--shape", "round", "--turns", best.at(0),
                              "--radius", best.at(1), "--width", "10", "--spacing", "5", "--output",
                              dir.filePath("single.son")});
    QCOMPARE(create.status, 0);
    QCOMPARE(contents(output), contents(dir.filePath("single.son")));
}

// Spirals filled to the centre (inner radius 0.012 um for 10 nH round,
// 0.8 um for 1 nH octagon) are no candidates, and every number prints as
// the decimal it is (4.012, not 4.0120000000000005).
void tst_BatchSweep::designLeavesFilledSpiralsOut_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<double>("maxFill");
    QTest::addColumn<double>("minRadius");
    QTest::newRow("10 nH round") << QStringList {"--shape", "round", "--target", "10nH"} << 0.8 << 0.0;
    QTest::newRow("1 nH octagon") << QStringList {"--shape", "nsided", "--sides", "8", "--target", "1n"} << 0.8 << 0.0;
    QTest::newRow("--max-fill 0.5") << QStringList {"--shape", "round", "--target", "2.5n", "--max-fill", "0.5"} << 0.5
                                    << 0.0;
    QTest::newRow("--min-radius 40um") << QStringList {"--shape", "round", "--target", "2.5n", "--min-radius", "40um"}
                                       << 0.8 << 40.0;
}

void tst_BatchSweep::designLeavesFilledSpiralsOut()
{
    QFETCH(QStringList, options);
    QFETCH(double, maxFill);
    QFETCH(double, minRadius);
    const Run run = batch(QStringList {"design", "--template", exampleTemplate, "--width", "8", "--spacing", "4",
                                       "--top", "100", "--format", "csv"}
                          + options);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    QVERIFY(lines.size() > 1);
    const QStringList header = lines.first().split(',');
    for (const QString& line : lines.mid(1)) {
        const QStringList row = line.split(',');
        const double radius = row.at(header.indexOf("radius")).toDouble();
        const double outer = qMax(row.at(header.indexOf("extent_x")).toDouble(), row.at(header.indexOf("extent_y")).toDouble());
        QVERIFY2((outer - 2 * radius) / (outer + 2 * radius) <= maxFill, qPrintable(line));
        QVERIFY2(radius >= minRadius, qPrintable(line));
        for (const QString& field : row)
            QVERIFY2(!field.contains(QRegularExpression("\\.\\d*(0000|9999)\\d$")), qPrintable(line));
    }
}

QTEST_GUILESS_MAIN(tst_BatchSweep)
#include "tst_batchsweep.moc"
