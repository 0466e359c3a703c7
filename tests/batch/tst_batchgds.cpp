// volutor-batch create --gds, --gds-only and --gds-layers, run as the built
// binary: the layout read back with libGDSII equals the project's polygons,
// the same bytes as the window's core, the layer map stored in the project,
// and every refusal with nothing written.

#include "batchrun.h"
#include "../layout/gdsreadback.h"
#include "../sonnet/sontestutil.h"
#include "layoutexport.h"
#include "sontemplate.h"
#include "spirallayout.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace {

std::unique_ptr<cSonProject> readProject(const QString& path)
{
    cSonProject* read = nullptr;
    if (sonnetFileRead(path, &read) != 0)
        return nullptr;
    return std::unique_ptr<cSonProject>(read);
}

// The spiral as the window's core builds it from a template file. (A
// written project read back would not do: the reader keeps no TOLEVEL.)
cSonProject builtFrom(const QString& templatePath, const cSpiralParameters& parameters)
{
    std::unique_ptr<cSonProject> project = readProject(templatePath);
    QStringList metals;
    QStringList functions;
    sonnetTemplateLevels(*project, &metals, &functions);
    return spiralBuildProject(*project, parameters, metals, functions);
}

// The cell the layout holds: the built spiral with its leads cut at the
// reference planes.
cSonProject cellFrom(const QString& templatePath, const cSpiralParameters& parameters)
{
    cSonProject cell;
    QString problem;
    if (!spiralCellProject(builtFrom(templatePath, parameters), parameters, cSpiralCellOptions(), &cell, &problem))
        qWarning("%s", qPrintable(problem));
    return cell;
}

} // namespace

class TestBatchGds : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir out;

private Q_SLOTS:
    void projectAndLayout_data();
    void projectAndLayout();
    void layoutOnly();
    void layersStoredAndReused();
    void help();
    void errors_data();
    void errors();
};

void TestBatchGds::projectAndLayout_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<cSpiralParameters>("parameters");

    cSpiralParameters round;
    round.turns = 2.75;
    round.radius = 30;
    QTest::newRow("round") << QStringList {"--shape", "round", "--turns", "2.75", "--radius", "30"} << round;
    cSpiralParameters nsided;
    nsided.shape = spiralNSided;
    nsided.sides = 6;
    nsided.turns = 3.25;
    QTest::newRow("nsided") << QStringList {"--shape", "nsided", "--sides", "6", "--turns", "3.25"} << nsided;
    cSpiralParameters diff;
    diff.shape = spiralDifferential;
    diff.turns = 3;
    diff.radius = 50;
    QTest::newRow("diff") << QStringList {"--shape", "diff", "--turns", "3"} << diff;
    cSpiralParameters nsd;
    nsd.shape = spiralNSidedDifferential;
    nsd.turns = 4;
    nsd.sides = 12;
    nsd.radius = 90;
    QTest::newRow("nsided-diff") << QStringList {"--shape", "nsided-diff", "--turns", "4", "--sides", "12", "--radius",
                                                 "90"}
                                 << nsd;
}

// The project is the one written without --gds; the layout holds its
// polygons and ports and has the bytes the window's core writes.
void TestBatchGds::projectAndLayout()
{
    QFETCH(QStringList, arguments);
    QFETCH(cSpiralParameters, parameters);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString son = out.filePath(tag + ".son");
    const QString gds = out.filePath(tag + ".gds");
    const QString plain = out.filePath(tag + "-plain.son");

    Run run = batch(QStringList {"create", "--template", exampleTemplate, "--output", son, "--gds", gds} + arguments);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(run.out, son + "\n" + gds + "\n");
    run = batch(QStringList {"create", "--template", exampleTemplate, "--output", plain} + arguments);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    COMPARE_TEXT(readFile(son), readFile(plain));

    const cSonProject built = cellFrom(exampleTemplate, parameters);
    const cGdsLayerMap map = cGdsLayerMap::defaults(3);
    const QString difference = compareLayout(readGds(gds), expectedBoundaries(built, map),
                                             expectedTexts(built, map, spiralIsDifferential(parameters.shape)));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    std::unique_ptr<cSonProject> example = readProject(exampleTemplate);
    QStringList metals;
    QStringList functions;
    sonnetTemplateLevels(*example, &metals, &functions);
    // Same file name in another folder: same cell name.
    QVERIFY(QDir(out.path()).mkpath("window"));
    const QString window = out.filePath("window/" + tag + ".gds");
    QCOMPARE(spiralExportLayout(*example, parameters, metals, functions, gdsTemplateLayers(*example), window),
             spiralLayoutWritten);
    QVERIFY(contents(gds) == contents(window));
}

void TestBatchGds::layoutOnly()
{
    const QString gds = out.filePath("only/inductor.gds");
    QVERIFY(QDir(out.path()).mkpath("only"));
    const Run run = batch({"create", "--template", exampleTemplate, "--shape", "diff", "--gds-only", "--gds", gds});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(run.out, gds + "\n");
    QCOMPARE(QDir(out.filePath("only")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList {"inductor.gds"});
    const cReadBack back = readGds(gds);
    QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
    QCOMPARE(back.cellNames, QStringList {"inductor"});
    QCOMPARE(back.texts.size(), 3);
}

// --gds-layers sets the layers of this run and is stored in the project;
// that project, used as template, brings the map along.
void TestBatchGds::layersStoredAndReused()
{
    const QString son = out.filePath("mapped.son");
    const QString gds = out.filePath("mapped.gds");
    Run run = batch({"create", "--template", exampleTemplate, "--shape", "round", "--output", son, "--gds", gds,
                     "--gds-layers", "31/0,,29/2,131/1,,60/5"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY(readFile(son).contains("\nANN #Vlt_GdsLayers#,31/0,2/0,29/2,131/1,101/0,60/5\nEND HEADER\n"));

    cGdsLayerMap map = cGdsLayerMap::defaults(3);
    QString error;
    QVERIFY(map.setEntries({"31/0", "", "29/2", "131/1", "", "60/5"}, &error));
    const cSonProject round = cellFrom(exampleTemplate, cSpiralParameters());
    QString difference = compareLayout(readGds(gds), expectedBoundaries(round, map), expectedTexts(round, map, false));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    const cReadBack back = readGds(gds);
    QCOMPARE(back.boundaries.first().layer, 31);
    QCOMPARE(back.texts.first().layer, 60);
    QCOMPARE(back.texts.first().texttype, 5);

    const QString again = out.filePath("again.gds");
    run = batch({"create", "--template", son, "--shape", "nsided", "--gds-only", "--gds", again});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    cSpiralParameters nsided;
    nsided.shape = spiralNSided;
    const cSonProject built = cellFrom(son, nsided);
    difference = compareLayout(readGds(again), expectedBoundaries(built, map), expectedTexts(built, map, false));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestBatchGds::help()
{
    const Run run = batch({"create", "--help"});
    QCOMPARE(run.status, 0);
    for (const char* option : {"--gds FILE", "--gds-only", "--gds-layers L/D,...", "--cell NAME", "--lead-length L",
                               "--rules FILE", "--drc"})
        QVERIFY2(run.out.contains(QLatin1String(option)), option);
}

void TestBatchGds::errors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    const QStringList create = {"create", "--template", exampleTemplate, "--shape", "round"};
    const QStringList both = create + QStringList {"--output", "SON", "--gds", "GDS"};
    QTest::newRow("--gds-only without --gds") << create + QStringList {"--gds-only"} << 2 << "--gds-only needs --gds FILE";
    QTest::newRow("--gds-layers without --gds") << create + QStringList {"--output", "SON", "--gds-layers", "1/0"} << 2
                                                << "--gds-layers needs --gds FILE";
    QTest::newRow("--gds-only with --output") << both + QStringList {"--gds-only"} << 2
                                              << "--gds-only writes no project; drop --output or --gds-only";
    QTest::newRow("no --output, no --gds-only") << create + QStringList {"--gds", "GDS"} << 2 << "--output is missing";
    QTest::newRow("one file for both") << create + QStringList {"--output", "SON", "--gds", "SON"} << 2
                                       << "--gds and --output name the same file";
    QTest::newRow("model over the project") << create + QStringList {"--output", "SON", "--spice", "SON"} << 2
                                            << "--spice and --output name the same file";
    QTest::newRow("model over the layout") << both + QStringList {"--spice", "GDS"} << 2
                                           << "--gds and --spice name the same file";
    QTest::newRow("bad layer") << both + QStringList {"--gds-layers", "1/0,M2"} << 2
                               << "--gds-layers: 'M2' is not layer/datatype with numbers from 0 to 32767";
    QTest::newRow("too many layers") << both + QStringList {"--gds-layers", "1,2,3,4,5,6,7,8"} << 2
                                     << "--gds-layers: 8 entries, but the map has 7 (3 levels, 2 via pairs, labels, pins)";
    QTest::newRow("--cell without --gds") << create + QStringList {"--output", "SON", "--cell", "L1"} << 2
                                          << "--cell needs --gds FILE";
    QTest::newRow("--drc without --gds") << create + QStringList {"--output", "SON", "--drc"} << 2
                                         << "--drc needs --gds FILE";
    QTest::newRow("cell name with a blank") << both + QStringList {"--cell", "L 1"} << 2
                                            << "--cell: 'L 1' is not a cell name (1 to 32 of A-Z, a-z, 0-9, _ and $)";
    QTest::newRow("negative lead length") << both + QStringList {"--lead-length", "-5"} << 2
                                          << "--lead-length: -5 is outside 0 to 1e6";
    QTest::newRow("missing rule file") << both + QStringList {"--rules", "/no/such/rules.txt"} << 1
                                       << "cannot read /no/such/rules.txt: No such file or directory";
    QTest::newRow("bad rule file") << both + QStringList {"--rules", VOLUTOR_EXAMPLES "/rfic-2metal-um.son"} << 1
                                   << "cannot read " VOLUTOR_EXAMPLES "/rfic-2metal-um.son: line 1: 'FTYP' is not";
    QTest::newRow("unwritable layout") << create + QStringList {"--output", "SON", "--gds", "/proc/no/such/dir/x.gds"} << 1
                                       << "cannot write /proc/no/such/dir/x.gds";
    QTest::newRow("too large for GDSII") << both + QStringList {"--length-unit", "m", "--force"} << 1
                                         << "Cannot export layout: The spiral is too large for GDSII";
    QTest::newRow("refused check") << both + QStringList {"--functions", "none,bridge,none"} << 1
                                   << "error: No layer for spiral selected: give one level the function spiral (Edit Layers).\n";
    QTest::newRow("unwritable project") << create + QStringList {"--output", "/proc/no/such/dir/x.son", "--gds", "GDS"} << 1
                                        << "cannot write /proc/no/such/dir/x.son";
}

// Nothing is written: neither the project, nor its data directory, nor the layout.
void TestBatchGds::errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    QTemporaryDir dir;
    arguments.replaceInStrings(QRegularExpression("^SON$"), dir.filePath("refused.son"));
    arguments.replaceInStrings(QRegularExpression("^GDS$"), dir.filePath("refused.gds"));
    const Run run = batch(arguments);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // One line says why; the checks' problems may come before it.
    const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.filter(QRegularExpression("^volutor-batch create: (error|warning|note): ")).size(), lines.size() - 1);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

QTEST_APPLESS_MAIN(TestBatchGds)
#include "tst_batchgds.moc"
