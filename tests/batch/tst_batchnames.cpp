// Nothing lost under hostile names: a project's results are its own, an
// output through a link or ".." is the file it reaches, a name is data in
// every text file it is copied into, and the commands that write say
// exactly what they wrote.

#include "batchrun.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool touch(const QString& path, const QByteArray& bytes = "kept\n")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The fields of one CSV line as a spreadsheet reads them.
QStringList csvFields(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted && c == '"' && i + 1 < line.size() && line.at(i + 1) == '"') {
            field += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    return fields << field;
}

} // namespace

class TestBatchNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outputsKept_data();
    void outputsKept();
    void namesAreData();
    void summaryOfHostileNames();
    void estimateLikeCreate();
    void layersWriteATemplate();
    void rerunSaysWhy();
    void hostileTemplates_data();
    void hostileTemplates();
};

// Each row: files that exist first, a create call, its exit status, the
// files that must still hold "kept", and those that must be gone.
void TestBatchNames::outputsKept_data()
{
    QTest::addColumn<QStringList>("existing"); // "path" or "link -> target"
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("gone");

    QTest::newRow("a name with a dot is not another project's")
        << QStringList {"N1.son", "sondata/N1/result.dat"} << QStringList {"--output", "N1.5.son"} << 0 << ""
        << QStringList {"N1.son", "sondata/N1/result.dat"} << QStringList {};
    QTest::newRow("results without their project, no --overwrite")
        << QStringList {"sondata/old/result.dat"} << QStringList {"--output", "old.son"} << 1
        << "sondata/old beside --output old.son holds results of an earlier project of that name"
        << QStringList {"sondata/old/result.dat"} << QStringList {};
    QTest::newRow("results without their project, --overwrite")
        << QStringList {"sondata/old/result.dat"} << QStringList {"--output", "old.son", "--overwrite"} << 0 << ""
        << QStringList {} << QStringList {"sondata/old/result.dat"};
    QTest::newRow("--gds over a project")
        << QStringList {"p.son"} << QStringList {"--gds-only", "--gds", "p.son"} << 1
        << "--gds p.son exists and is not a GDSII file volutor-batch wrote: add --overwrite" << QStringList {"p.son"}
        << QStringList {};
    QTest::newRow("--spice over a netlist of one's own")
        << QStringList {"mine.cir"} << QStringList {"--output", "x.son", "--spice", "mine.cir"} << 1
        << "--spice mine.cir exists and is not a SPICE model volutor-batch wrote" << QStringList {"mine.cir"}
        << QStringList {};
    QTest::newRow("--overwrite of a linked project: the results beside the target")
        << QStringList {"real/x.son", "real/sondata/x/old.dat", "sondata/link/keep.dat", "link.son -> real/x.son"}
        << QStringList {"--output", "link.son", "--overwrite"} << 0 << "" << QStringList {"sondata/link/keep.dat"}
        << QStringList {"real/sondata/x/old.dat"};
    QTest::newRow("two outputs through a linked folder")
        << QStringList {"real/keep.dat", "l2 -> real"} << QStringList {"--output", "real/x.son", "--spice", "l2/x.son"}
        << 2 << "--spice and --output name the same file" << QStringList {"real/keep.dat"} << QStringList {};
    QTest::newRow("-j in a value is the value")
        << QStringList {} << QStringList {"--output", "-jx.son"} << 0 << "" << QStringList {} << QStringList {};
    QTest::newRow("missing folders are made")
        << QStringList {} << QStringList {"--output", "lib/a/b.son", "--spice", "models/b.cir"} << 0 << ""
        << QStringList {} << QStringList {};
}

void TestBatchNames::outputsKept()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, gone);

    QTemporaryDir dir;
    for (const QString& entry : existing) {
        const QStringList link = entry.split(" -> ");
        if (link.size() == 2)
            QVERIFY(QFile::link(link.at(1), dir.filePath(link.at(0))));
        else
            QVERIFY(touch(dir.filePath(entry)));
    }
    const Run run = batch(QStringList {"create", "--template", exampleTemplate, "--shape", "round"} + arguments, {},
                          dir.path());
    QVERIFY2(run.status == status, qPrintable(run.err));
    QVERIFY2(run.err.contains(QString(message).replace("DIR/", dir.path() + "/")), qPrintable(run.err));
    for (const QString& file : kept)
        QCOMPARE(contents(dir.filePath(file)), QByteArray("kept\n"));
    for (const QString& file : gone)
        QVERIFY2(!QFileInfo::exists(dir.filePath(file)), qPrintable(file));
    // What was written is said on standard output, one file a line.
    if (status == 0) {
        for (const QString& file : run.out.split('\n', Qt::SkipEmptyParts))
            QVERIFY2(QFileInfo(QDir(dir.path()).filePath(file)).isFile(), qPrintable(file));
    }
}

// A project name with a line break cannot start a line of the SPICE model
// (ngspice would run a ".control" block) or of any other text written.
void TestBatchNames::namesAreData()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("x\n.control\nshell touch pwned\n.endc\n.son");
    const Run run = batch({"create", "--template", exampleTemplate, "--shape", "round", "--output", name, "--spice",
                           dir.filePath("m.cir")});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QString model = QString::fromUtf8(contents(dir.filePath("m.cir")));
    QVERIFY(model.contains("x\\n.control\\nshell touch pwned\\n.endc\\n.son"));
    for (const QString& line : model.split('\n'))
        QVERIFY2(!line.startsWith(".control") && !line.startsWith("shell"), qPrintable(line));
}

// The summary of a sweep whose names hold a carriage return and begin with
// a formula: every field reads back as one field, none a formula, and
// every row of the sweep is there with its estimate.
void TestBatchNames::summaryOfHostileNames()
{
    QTemporaryDir dir;
    const Run run = batch({"sweep", "--template", exampleTemplate, "--shape", "round", "--turns", "2,3",
                           "--functions", "spiral,bridge,none", "--output", "=1+2\r{turns}.son", "--summary", "s.csv"},
                          {}, dir.path());
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QStringList lines = QString::fromUtf8(contents(dir.filePath("s.csv"))).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    const QStringList header = csvFields(lines.at(0));
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = csvFields(lines.at(i));
        QCOMPARE(fields.size(), header.size());
        const QString file = fields.at(header.indexOf("file"));
        QVERIFY2(file.startsWith("'=1+2\\r"), qPrintable(file));
        QCOMPARE(fields.at(header.indexOf("status")), QStringLiteral("written"));
        // The estimate of the levels the sweep was given, not left empty.
        QVERIFY2(!fields.at(header.indexOf("inductance")).isEmpty(), qPrintable(lines.at(i)));
    }
}

// estimate takes every option of the spiral create takes and warns of a
// renamed unit as create does; a spiral in metres resonates below 1 MHz.
void TestBatchNames::estimateLikeCreate()
{
    const Run mm = batch({"estimate", "--template", exampleTemplate, "--shape", "round", "--metals",
                          "Top Copper,Aluminium,Aluminium", "--functions", "spiral,bridge,none", "--length-unit", "mm",
                          "--format", "csv"});
    QVERIFY2(mm.status == 0, qPrintable(mm.err));
    QVERIFY2(mm.out.contains("warning: Length unit mm differs from the template's um"), qPrintable(mm.out));
    QVERIFY2(mm.err.contains("estimate: warning: Length unit mm differs"), qPrintable(mm.err));

    const Run metres = batch({"estimate", "--template", exampleTemplate, "--shape", "round", "--length-unit", "m",
                              "--format", "csv"});
    const QStringList lines = metres.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    const QStringList header = csvFields(lines.at(0));
    const QString resonance = csvFields(lines.at(1)).value(header.indexOf("self_resonance"));
    QVERIFY2(!resonance.isEmpty() && resonance.toDouble() < 1e6, qPrintable(lines.at(1)));
}

// A template is not a project: no sondata/ beside it, and its folder made.
void TestBatchNames::layersWriteATemplate()
{
    QTemporaryDir dir;
    const Run run = batch({"layers", "--template", exampleTemplate, "--output", "lib/t.son"}, {}, dir.path());
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY(QFileInfo(dir.filePath("lib/t.son")).isFile());
    QVERIFY(!QFileInfo::exists(dir.filePath("lib/sondata")));
}

// A sweep run again without --overwrite leaves every project alone, says
// why, and does not claim success.
void TestBatchNames::rerunSaysWhy()
{
    QTemporaryDir dir;
    const QStringList sweep = {"sweep", "--template", exampleTemplate, "--shape", "round", "--turns", "2,3",
                               "--output", "N{turns}.son", "--overwrite"};
    QCOMPARE(batch(sweep, {}, dir.path()).status, 0);
    const QByteArray first = contents(dir.filePath("N2.son"));
    const Run again = batch(sweep.mid(0, sweep.size() - 1), {}, dir.path());
    QCOMPARE(again.status, 1);
    QVERIFY2(again.err.contains("0 written, 0 skipped, 2 left alone (they exist: add --overwrite to replace them)"),
             qPrintable(again.err));
    QCOMPARE(again.out, QString()); // nothing written
    QVERIFY2(again.err.contains("left alone " + QStringLiteral("N2.son: --output N2.son exists")), qPrintable(again.err));
    QCOMPARE(contents(dir.filePath("N2.son")), first);
}

// A template whose values cannot be right gives no number to any output:
// the command fails and names the layer or metal.
void TestBatchNames::hostileTemplates_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("reason");
    QTest::newRow("metal thickness 1e300") << "NOR 5.8e7 0 3" << "NOR 5.8e7 0 1e300"
                                           << "metal \"Top Copper\": thickness 1e+300";
    QTest::newRow("metal thickness NaN") << "NOR 5.8e7 0 3" << "NOR 5.8e7 0 nan"
                                         << "metal \"Top Copper\": its values 5.8e7 0 nan are not all finite";
    QTest::newRow("oxide 1e-300 thick") << "      5 4.1 1 0.001 0 0 0 \"Inter-metal oxide\""
                                        << "      1e-300 4.1 1 0.001 0 0 0 \"Inter-metal oxide\""
                                        << "layer \"Inter-metal oxide\" has a thickness 1e-300";
}

void TestBatchNames::hostileTemplates()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString text = QString::fromUtf8(contents(exampleTemplate));
    QVERIFY(text.contains(from));
    QVERIFY(touch(dir.filePath("t.son"), text.replace(from, to).toUtf8()));

    const Run create = batch({"create", "--template", "t.son", "--shape", "round", "--output", "x.son", "--spice",
                              "x.cir"},
                             {}, dir.path());
    QCOMPARE(create.status, 1);
    QVERIFY2(create.err.contains("no SPICE model: the template's " + reason), qPrintable(create.err));
    QVERIFY(!QFileInfo::exists(dir.filePath("x.cir")));
    QVERIFY(!QFileInfo::exists(dir.filePath("x.son")));

    const Run design = batch({"design", "--template", "t.son", "--shape", "round", "--target", "2n"}, {}, dir.path());
    QCOMPARE(design.status, 1);
    QVERIFY2(design.err.contains(reason), qPrintable(design.err));
}

QTEST_GUILESS_MAIN(TestBatchNames)
#include "tst_batchnames.moc"
