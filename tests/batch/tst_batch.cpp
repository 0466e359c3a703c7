// volutor-batch, run as the built binary: the same bytes as the window's
// core for every shape, estimates and level listings, every usage error and
// refusal with nothing written.

#include "batchrun.h"
#include "../sonnet/sontestutil.h"
#include "../spiral/checkcases.h"
#include "sontemplate.h"
#include "spiralcreation.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <unistd.h>

namespace {

// What the window writes for a template, its levels and units as selected
// when it is opened, and the parameters of a tab.
QByteArray windowCore(const QString& templatePath, const cSpiralParameters& parameters, const QString& output,
                      bool staircase = false)
{
    cSonProject* read = nullptr;
    if (sonnetFileRead(templatePath, &read) != 0)
        return QByteArray();
    std::unique_ptr<cSonProject> project(read);
    QStringList metals;
    QStringList functions;
    sonnetTemplateLevels(*project, &metals, &functions);
    project->dimensions.lng = sonnetLengthUnits().at(sonnetMatchUnit(sonnetLengthUnits(), project->dimensions.lng));
    project->dimensions.ind =
        sonnetInductanceUnits().at(sonnetMatchUnit(sonnetInductanceUnits(), project->dimensions.ind));
    if (spiralCreateProject(project.get(), parameters, &metals, &functions, staircase, output) != spiralCreated)
        return QByteArray();
    return readFile(output).toUtf8();
}

} // namespace

Q_DECLARE_METATYPE(cSpiralParameters)

namespace {
// Nothing of an output: neither the file nor its data directory.
bool nothingWritten(const QString& output)
{
    const QFileInfo file(output);
    return !file.exists() && !QFileInfo::exists(file.absolutePath() + "/sondata/" + file.completeBaseName());
}
} // namespace

class TestBatch : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir out;

    // The example template with a box of one cell in y: its cell size is infinite.
    QString oneCellTemplate()
    {
        const QString path = out.filePath("one-cell.son");
        writeFile(path, readFile(exampleTemplate).replace("BOX 3 1000 1000 2000 2000 20 0", "BOX 3 1000 1000 2000 1 20 0").toUtf8());
        return path;
    }

private Q_SLOTS:
    void sameBytesAsTheWindow_data();
    void sameBytesAsTheWindow();
    void estimates_data();
    void estimates();
    void electricalFormats_data();
    void electricalFormats();
    void aboveSelfResonance();
    void sweepAndTouchstone();
    void spiceModel();
    void balun();
    void transformerTaps();
    void layers();
    void help();
    void usageErrors_data();
    void usageErrors();
    void refusals_data();
    void refusals();
    void checkTable_data();
    void checkTable();
    void templates_data();
    void templates();
    void overwrite();
    void templateAsOutput_data();
    void templateAsOutput();
};

void TestBatch::sameBytesAsTheWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<cSpiralParameters>("parameters");

    cSpiralParameters round;
    round.turns = 2.75;
    round.spiralWidth = 8;
    round.spacing = 3;
    round.radius = 30;
    round.bridgeWidth = 6;
    QTest::newRow("round") << QStringList{"--shape", "round", "--turns", "2.75", "--width", "8", "--spacing", "3",
                                          "--radius", "30", "--bridge-width", "6"}
                           << round;

    cSpiralParameters nsided;
    nsided.shape = spiralNSided;
    nsided.sides = 6;
    nsided.turns = 3.25;
    QTest::newRow("nsided") << QStringList{"--shape", "nsided", "--sides", "6", "--turns=3.25"} << nsided;

    cSpiralParameters diff;
    diff.shape = spiralDifferential;
    diff.turns = 3;
    diff.radius = 50;
    diff.feedSpacingAuto = false;
    diff.feedSpacing = 12.5;
    diff.centerTap = false;
    QTest::newRow("diff") << QStringList{"--shape", "diff", "--turns", "3", "--feed-spacing", "12.5", "--no-center-tap"}
                          << diff;

    cSpiralParameters nsd;
    nsd.shape = spiralNSidedDifferential;
    nsd.turns = 4;
    nsd.sides = 12;
    nsd.radius = 90;
    nsd.spacing = 5;
    QTest::newRow("nsided-diff") << QStringList{"--shape", "nsided-diff", "--turns", "4", "--sides", "12", "--radius",
                                                "90", "--spacing", "5"}
                                 << nsd;

    cSpiralParameters stacked;
    stacked.shape = spiralStacked;
    stacked.turns = 2.75;
    stacked.sides = 4;
    QTest::newRow("stacked") << QStringList{"--shape", "stacked", "--turns", "2.75", "--sides", "4"} << stacked;

    cSpiralParameters taps;
    taps.shape = spiralTransformer;
    taps.turns = 3;
    taps.spiralWidth = 15;
    taps.spacing = 5;
    taps.radius = 100;
    taps.windingTaps = true;
    QTest::newRow("transformer, centre taps") << QStringList{"--shape", "transformer", "--turns", "3", "--width", "15",
                                                             "--spacing", "5", "--radius", "100", "--center-tap"}
                                              << taps;
}

void TestBatch::sameBytesAsTheWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(cSpiralParameters, parameters);

    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString fromBatch = out.filePath(tag + "-batch.son");
    const Run run = batch(QStringList{"create", "--template", exampleTemplate, "--output", fromBatch} + arguments);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(run.out, fromBatch + "\n");
    QVERIFY(QFileInfo(out.filePath("sondata/" + tag + "-batch")).isDir());

    const QByteArray expected = windowCore(exampleTemplate, parameters, out.filePath(tag + "-window.son"));
    QVERIFY(!expected.isEmpty());
    COMPARE_TEXT(readFile(fromBatch), QString::fromUtf8(expected));
}

void TestBatch::estimates_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("printed");

    QTest::newRow("round, no template") << QStringList{"--shape", "round"} << "n/a\n140 / 140 mil\n";
    QTest::newRow("round, um and nH") << QStringList{"--shape", "round", "--radius", "50", "--spacing", "5", "--template", exampleTemplate}
                                      << "0.767998 nH\n170 / 170 um\n";
    QTest::newRow("round, pH") << QStringList{"--shape", "round", "--radius", "50", "--spacing", "5", "--template",
                                              exampleTemplate, "--inductance-unit", "pH"}
                               << "767.998 pH\n170 / 170 um\n";
    QTest::newRow("nsided") << QStringList{"--shape", "nsided", "--sides", "4", "--radius", "50", "--spacing", "5", "--template", exampleTemplate}
                            << "0.91906 to 0.926982 nH\n170 / 170 um\n";
    QTest::newRow("nsided-diff, minimum radius") << QStringList{"--shape", "nsided-diff", "--length-unit", "mm"}
                                                 << "n/a\n190 / 190 mm\n(min > 41.2132)\n";
}

// The first lines are what the window shows; the electrical model follows.
void TestBatch::estimates()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, printed);
    const Run run = batch(QStringList{"estimate"} + arguments);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY2(run.out.startsWith(printed), qPrintable(run.out));
    const QStringList after = run.out.mid(printed.size()).split('\n');
    QVERIFY(after.value(0).startsWith("inductance from the geometry: "));
    QCOMPARE(after.value(0) == "inductance from the geometry: n/a", !arguments.contains(exampleTemplate));
    QVERIFY(after.value(1).startsWith("resistance (DC): "));
    QVERIFY(after.value(2).startsWith("resistance at 1 GHz: "));
    QVERIFY(after.value(3).startsWith("quality factor at 1 GHz: "));
    QVERIFY(after.value(4).startsWith("self-resonance: "));
}

void TestBatch::electricalFormats_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("mode");
    QTest::newRow("round") << "round" << "single-ended";
    QTest::newRow("nsided") << "nsided" << "single-ended";
    QTest::newRow("diff") << "diff" << "differential";
    QTest::newRow("nsided-diff") << "nsided-diff" << "differential";
    QTest::newRow("stacked") << "stacked" << "single-ended";
}

// csv: the header and one line; json: one object; every number of the
// model for every shape on the example template (the differential mode's
// for differential shapes only), and the mode the first numbers are in.
void TestBatch::electricalFormats()
{
    QFETCH(QString, shape);
    QFETCH(QString, mode);
    const QString header = "inductance_low,inductance_high,inductance,resistance_dc,resistance_ac,quality_factor,"
                           "self_resonance,frequency,size_x,size_y,extent_x,extent_y,inductance_effective,resistance,"
                           "quality_factor_single,quality_factor_differential,self_resonance_single,"
                           "self_resonance_differential,quality_peak,quality_peak_frequency,mode,problems,notes";
    const bool differential = mode == "differential";
    const QStringList common = {"estimate", "--shape", shape, "--template", exampleTemplate, "--frequency", "2.4G"};
    Run run = batch(common + QStringList{"--format", "csv"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), header);
    QCOMPARE(lines.at(1).section(',', 7, 7), QStringLiteral("2400000000"));
    for (int field = 0; field < 20; ++field) {
        const bool none = !differential && (field == 15 || field == 17);
        QVERIFY2(lines.at(1).section(',', field, field).isEmpty() == none, qPrintable(lines.at(1)));
    }
    QCOMPARE(lines.at(1).section(',', 20, 20), mode);

    run = batch(common + QStringList{"--format=json"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY(run.out.startsWith('{') && run.out.endsWith("}\n"));
    QCOMPARE(run.out.count('\n'), 1);
    for (const QString& name : header.split(',')) {
        const QRegularExpression value("\"" + name + "\": ([^,\\]]+)");
        const QRegularExpressionMatch m = value.match(run.out);
        QVERIFY2(m.hasMatch(), qPrintable(name));
        QVERIFY2((m.captured(1) == "null") == (!differential && name.endsWith("_differential")), qPrintable(name));
    }
    QVERIFY(run.out.contains("\"mode\": \"" + mode + "\""));
    QVERIFY(run.out.contains("\"problems\": ["));
    QVERIFY(run.out.contains("\"frequency\": 2400000000"));
    // The filament solve (the default, as the window's) spreads the current
    // over the whole cross-section: never more resistance than the one-face
    // skin model of --sheet.
    const double solvedDefault = QJsonDocument::fromJson(run.out.toUtf8()).object().value("resistance").toDouble();
    run = batch(common + QStringList{"--format=json", "--sheet"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const double oneFace = QJsonDocument::fromJson(run.out.toUtf8()).object().value("resistance").toDouble();
    run = batch(common + QStringList{"--format=json", "--solve"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const double solved = QJsonDocument::fromJson(run.out.toUtf8()).object().value("resistance").toDouble();
    QVERIFY2(solved > 0 && solved <= oneFace * (1 + 1e-9), qPrintable(QStringLiteral("%1 %2").arg(solved).arg(oneFace)));
    QCOMPARE(solved, solvedDefault);
}

// Above self-resonance the port is a capacitor: no negative Q, words.
void TestBatch::aboveSelfResonance()
{
    const QStringList common = {"estimate", "--shape", "nsided", "--template", exampleTemplate, "--frequency", "300G"};
    Run run = batch(common);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains("\nquality factor at 300 GHz: above self-resonance\n"), qPrintable(run.out));
    QVERIFY2(run.out.contains("is above the self-resonance"), qPrintable(run.out));
    run = batch(common + QStringList{"--format", "json"});
    QVERIFY2(run.out.contains("\"quality_factor\": null, "), qPrintable(run.out));
    QVERIFY2(run.out.contains("\"quality_factor_single\": null, "), qPrintable(run.out));
}

// The model over a band: one row a frequency, linear or log-spaced; the
// Touchstone file beside it (100 points from 100 MHz to 20 GHz by default).
void TestBatch::sweepAndTouchstone()
{
    const QStringList common = {"estimate", "--shape", "diff", "--template", exampleTemplate};
    Run run = batch(common + QStringList {"--sweep", "1G:3G:1G", "--format", "csv"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QStringLiteral("frequency,inductance_effective,resistance,resistance_ac,quality_factor,"
                                         "quality_factor_single,quality_factor_differential"));
    QCOMPARE(lines.at(3).section(',', 0, 0), QStringLiteral("3000000000"));
    for (const QString& line : lines.mid(1))
        QVERIFY2(!line.split(',').contains(QString()), qPrintable(line));

    run = batch(common + QStringList {"--sweep", "1G:10G", "--points", "3", "--format", "csv"});
    lines = run.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QVERIFY(std::fabs(lines.at(2).section(QLatin1Char(','), 0, 0).toDouble() / 1e9 - std::sqrt(10.0)) < 1e-8);

    const QString s2p = out.filePath("model.s2p");
    run = batch(common + QStringList {"--touchstone", s2p, "--format", "json"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY(run.out.startsWith("{\"mode\": \"differential\""));
    lines = readFile(s2p).split('\n', Qt::SkipEmptyParts);
    QVERIFY(lines.contains("# Hz S RI R 50"));
    QCOMPARE(lines.filter(QRegularExpression("^[0-9]")).size(), 100);

    for (const QString bad : {"1G:3G", "3G:1G:1G", "1G:2G:x"}) {
        run = batch(common + QStringList {"--sweep", bad});
        QVERIFY2(run.status == 2 && run.err.contains("--sweep"), qPrintable(bad + ": " + run.err));
    }
}

// --spice writes the broadband model beside the project; nothing is written when
// the model cannot be made.
void TestBatch::spiceModel()
{
    const QString son = out.filePath("spice.son");
    const QString cir = out.filePath("spice.cir");
    Run run = batch({"create", "--template", exampleTemplate, "--shape", "diff", "--output", son, "--spice", cir,
                     "--frequency", "5G"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(run.out, son + "\n" + cir + "\n");
    const QString text = readFile(cir);
    QVERIFY(text.contains(".subckt spice p1 p2 ct gnd\n"));
    // The series branch over a band from 0.1 GHz, not one resistance.
    QVERIFY2(text.contains("* Series branch: an R-L ladder fitted to R(f) and L(f) of the filament solve from "
                           "100000000 to "),
             qPrintable(text));
    QVERIFY(text.contains("\nR1a "));
    QVERIFY(text.contains(" Hz, differential mode (between p1 and p2, centre tap open)\n"));
    QVERIFY(text.endsWith(".ends spice\n"));
    // A model it wrote is its own to replace, a project later.
    QFile::remove(son);
    run = batch({"create", "--template", exampleTemplate, "--shape", "round", "--output", son, "--spice", cir});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY(readFile(cir).contains(".subckt spice p1 p2 gnd\n"));

    QFile::remove(son);
    QFile::remove(cir);
    run = batch({"create", "--template", exampleTemplate, "--shape", "round", "--output", son, "--spice", cir,
                 "--functions", "none,bridge,none", "--force"});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("error: No layer for spiral selected"), qPrintable(run.err));
    QVERIFY(!QFileInfo::exists(son) && !QFileInfo::exists(cir));
}

// The balun from create, read back: five ports (the primary's and the tap on
// the LEFT wall, the secondary's on the RIGHT), the third level in the
// header, the pins in the GDSII file, the tap in the SPICE subcircuit; a
// single-ended secondary leaves port 4 out; estimate prints the windings.
void TestBatch::balun()
{
    const QString son = out.filePath("balun.son");
    const QString gds = out.filePath("balun.gds");
    const QString cir = out.filePath("balun.cir");
    const QStringList common = {"--template", exampleTemplate, "--shape", "balun", "--sides", "8", "--radius", "100",
                                "--functions", "spiral,bridge,secondary"};
    Run run = batch(QStringList{"create", "--output", son, "--gds", gds, "--spice", cir} + common);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    cSonProject* read = nullptr;
    QCOMPARE(sonnetFileRead(son, &read), 0);
    std::unique_ptr<cSonProject> project(read);
    QMap<int, double> portX;
    for (const cSonPort& port : project->geo.ports) {
        for (const cSonPolygon& polygon : project->geo.polygons) {
            if (polygon.polygonId == port.link.polygonId)
                portX.insert(port.portNumber, polygon.vertices.at(port.link.vertex).x);
        }
    }
    QCOMPARE(portX.keys(), (QList<int>{1, 2, 3, 4, 5}));
    QCOMPARE(portX.value(1), 0.0);
    QCOMPARE(portX.value(5), 0.0);
    QCOMPARE(portX.value(3), 1000.0);
    QCOMPARE(project->geo.refPlanes.size(), 2);
    QVERIFY(project->header.lines.contains("ANN #Vlt_FunctionSetup#,spiral,bridge,secondary"));
    QVERIFY(project->fileOut.lines.value(0).contains("$BASENAME.s5p"));
    QFile layoutFile(gds);
    QVERIFY(layoutFile.open(QIODevice::ReadOnly));
    const QByteArray layout = layoutFile.readAll();
    for (const char* pin : {"P1", "P2", "S1", "S2", "CT"})
        QVERIFY2(layout.contains(pin), pin);
    QVERIFY(readFile(cir).contains(".subckt balun p1 p2 s1 s2 ct gnd\n"));

    const QString single = out.filePath("balun-single.son");
    run = batch(QStringList{"create", "--output", single, "--single-ended", "--turns", "2", "--secondary-turns", "1"}
                + common);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(sonnetFileRead(single, &read), 0);
    project.reset(read);
    QList<int> numbers;
    for (const cSonPort& port : project->geo.ports)
        numbers << port.portNumber;
    std::sort(numbers.begin(), numbers.end());
    QCOMPARE(numbers, (QList<int>{1, 2, 3, 5}));

    run = batch(QStringList{"estimate", "--format", "json"} + common);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
    for (const char* key : {"inductance_primary", "inductance_secondary", "mutual_inductance", "coupling",
                            "resistance_primary", "resistance_secondary", "quality_factor_primary",
                            "quality_factor_secondary"})
        QVERIFY2(json.value(key).toDouble() > 0, key);
    QVERIFY(json.value("coupling").toDouble() < 1);

    // Three turns, or no third level: refused, and said why.
    run = batch(QStringList{"create", "--output", out.filePath("balun3.son"), "--turns", "3"} + common);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("each winding takes 1 or 2 turns"), qPrintable(run.err));
    run = batch({"create", "--template", exampleTemplate, "--shape", "balun", "--radius", "100", "--output",
                 out.filePath("balun2.son")});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("No third level selected"), qPrintable(run.err));
}

// The interleaved transformer with --center-tap, read back: six ports, the
// taps' on the TOP and BOTTOM walls with their planes, the pins CT1 and CT2,
// the taps in the SPICE subcircuit; --no-center-tap (the default) leaves
// them out; a tap whose lead would meet an underpass is refused.
void TestBatch::transformerTaps()
{
    const QString son = out.filePath("taps.son");
    const QString gds = out.filePath("taps.gds");
    const QString cir = out.filePath("taps.cir");
    const QStringList common = {"--template", exampleTemplate, "--shape", "transformer", "--turns", "3", "--width",
                                "15", "--spacing", "5", "--radius", "100"};
    Run run = batch(QStringList{"create", "--output", son, "--gds", gds, "--spice", cir, "--center-tap"} + common);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    cSonProject* read = nullptr;
    QCOMPARE(sonnetFileRead(son, &read), 0);
    std::unique_ptr<cSonProject> project(read);
    QMap<int, double> portY;
    for (const cSonPort& port : project->geo.ports) {
        for (const cSonPolygon& polygon : project->geo.polygons) {
            if (polygon.polygonId == port.link.polygonId)
                portY.insert(port.portNumber, polygon.vertices.at(port.link.vertex).y);
        }
    }
    QCOMPARE(portY.keys(), (QList<int>{1, 2, 3, 4, 5, 6}));
    const double height = project->geo.box.yWidth;
    QVERIFY(portY.value(5) == 0 || portY.value(5) == height);
    QCOMPARE(portY.value(6), height - portY.value(5)); // the 1:1 taps on opposite walls
    QCOMPARE(project->geo.refPlanes.size(), 4);
    QVERIFY(project->fileOut.lines.value(0).contains("$BASENAME.s6p"));
    QFile layoutFile(gds);
    QVERIFY(layoutFile.open(QIODevice::ReadOnly));
    const QByteArray layout = layoutFile.readAll();
    for (const char* pin : {"P1", "P2", "S1", "S2", "CT1", "CT2"})
        QVERIFY2(layout.contains(pin), pin);
    QVERIFY(readFile(cir).contains(".subckt taps p1 p2 s1 s2 ct1 ct2 gnd\n"));

    const QString plain = out.filePath("no-taps.son");
    run = batch(QStringList{"create", "--output", plain, "--center-tap", "--no-center-tap"} + common);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(sonnetFileRead(plain, &read), 0);
    project.reset(read);
    QCOMPARE(project->geo.ports.size(), 4);

    run = batch({"create", "--template", exampleTemplate, "--shape", "transformer", "--turns", "4", "--width", "10",
                 "--spacing", "5", "--radius", "50", "--center-tap", "--output", out.filePath("taps-axis.son")});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("error: The primary's centre tap, at half its turns' length, lies"), qPrintable(run.err));
    QVERIFY(!QFileInfo::exists(out.filePath("taps-axis.son")));
}

void TestBatch::layers()
{
    Run run = batch({"layers", "--template", exampleTemplate});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QStringLiteral("0\tTop Copper\tspiral\n1\tAluminium\tbridge\n2\tAluminium\tnone\n"));

    const QString saved = out.filePath("relayered.son");
    run = batch({"layers", "--template", exampleTemplate, "--metals", "Aluminium,Top Copper,Lossless", "--functions",
                 "bridge,spiral,none", "--output", saved});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(run.out, QStringLiteral("0\tAluminium\tbridge\n1\tTop Copper\tspiral\n2\tLossless\tnone\n"));
    run = batch({"layers", "--template", saved});
    QCOMPARE(run.out, QStringLiteral("0\tAluminium\tbridge\n1\tTop Copper\tspiral\n2\tLossless\tnone\n"));
}

void TestBatch::help()
{
    Run run = batch({"--help"});
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.contains("volutor-batch create   --template FILE --shape SHAPE --output FILE [geometry] [levels] "
                             "[units] [--staircase] [--force] [--overwrite] [--no-touchstone-request]\n"));
    QVERIFY(run.out.contains("volutor-batch results  FILE.sNp [--project FILE.son] "));
    QVERIFY(batch({"create", "--help"}).out.contains("quarter steps from 1 to 99.75 (round, nsided)"));
    QVERIFY(run.out.contains("volutor-batch estimate --shape SHAPE [geometry] [--template FILE] [levels] [units] "
                             "[--sheet]\n"));
    QVERIFY(run.out.contains("volutor-batch layers   --template FILE [levels] [--output FILE] [--overwrite]\n"));
    for (const char* command : {"create", "estimate", "layers", "results"}) {
        run = batch({command, "--help"});
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.startsWith(QStringLiteral("volutor-batch ") + command));
    }
    QVERIFY(batch({"create", "--help"}).out.contains("--bridge-width"));
    QVERIFY(!batch({"layers", "--help"}).out.contains("--turns"));
}

void TestBatch::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message"); // part of the one line on standard error

    const QStringList create = {"create", "--template", exampleTemplate, "--output", "OUT"};
    QTest::newRow("no command") << QStringList() << "create";
    QTest::newRow("unknown command") << QStringList{"draw"} << "unknown command 'draw'";
    QTest::newRow("unknown option") << create + QStringList{"--shape", "round", "--colour", "red"} << "unknown option --colour";
    QTest::newRow("missing value") << create + QStringList{"--shape", "round", "--turns"} << ": --turns needs a value";
    QTest::newRow("missing value before an option") << create + QStringList{"--shape", "round", "--turns", "--width", "5"}
                                                    << ": --turns needs a value";
    QTest::newRow("missing shape") << create << "--shape is missing";
    QTest::newRow("missing output") << QStringList{"create", "--template", exampleTemplate, "--shape", "round"} << "--output is missing";
    QTest::newRow("unknown shape") << create + QStringList{"--shape", "square"} << "--shape: 'square'";
    QTest::newRow("not a number") << create + QStringList{"--shape", "round", "--width", "1,5"} << "--width: '1,5' is not a number";
    QTest::newRow("sides for round") << create + QStringList{"--shape", "round", "--sides", "6"} << "--sides applies to nsided";
    QTest::newRow("secondary turns for nsided") << create + QStringList{"--shape", "nsided", "--secondary-turns", "2"}
                                                << "--secondary-turns applies to transformer, stacked-transformer and balun only";
    QTest::newRow("solve without spice") << create + QStringList{"--shape", "transformer", "--solve"}
                                         << "--solve applies to the --spice of transformer, stacked-transformer and balun only";
    QTest::newRow("min coupling for round") << QStringList{"design", "--template", exampleTemplate, "--shape", "round",
                                                           "--target", "1", "--min-coupling", "0.8"}
                                            << "--min-coupling applies to transformer, stacked-transformer and balun only";
    QTest::newRow("round for stacked") << create + QStringList{"--shape", "stacked", "--round"}
                                       << "--round applies to transformer, stacked-transformer and balun only";
    QTest::newRow("bridge width for stacked") << create + QStringList{"--shape", "stacked", "--bridge-width", "6"}
                                              << "--bridge-width does not apply to stacked";
    QTest::newRow("centre tap for stacked-transformer")
        << create + QStringList{"--shape", "stacked-transformer", "--center-tap"}
        << "--center-tap applies to diff, nsided-diff and transformer only";
    QTest::newRow("feed spacing for round") << create + QStringList{"--shape", "round", "--feed-spacing", "6"} << "--feed-spacing applies to diff";
    QTest::newRow("metals count") << create + QStringList{"--shape", "round", "--metals", "Aluminium,Aluminium"}
                                  << "--metals has 2 entries; the template " + exampleTemplate + " has 3 metal levels";
    QTest::newRow("unknown metal") << create + QStringList{"--shape", "round", "--metals", "Gold,Aluminium,Aluminium"} << "--metals: 'Gold'";
    QTest::newRow("unknown function") << create + QStringList{"--shape", "round", "--functions", "Spiral,bridge,none"} << "--functions: 'Spiral'";
    QTest::newRow("unknown length unit") << create + QStringList{"--shape", "round", "--length-unit", "ft"} << "--length-unit: 'ft'";
    QTest::newRow("estimate has no output") << QStringList{"estimate", "--shape", "round", "--output", "OUT"} << "unknown option --output";
    QTest::newRow("format") << QStringList{"estimate", "--shape", "round", "--format", "xml"} << "--format: 'xml' is not one of text, csv, json";
    QTest::newRow("frequency suffix") << QStringList{"estimate", "--shape", "round", "--frequency", "2.4X"} << "--frequency: '2.4X' is not a positive frequency";
    QTest::newRow("frequency zero") << QStringList{"estimate", "--shape", "round", "--frequency", "0"} << "--frequency: '0'";
    QTest::newRow("spice frequency") << create + QStringList{"--shape", "round", "--spice", "x.cir", "--frequency", "-1G"} << "--frequency: '-1G'";
    QTest::newRow("stray argument") << QStringList{"layers", "--template", exampleTemplate, "extra"} << "unexpected argument 'extra'";
    // A project's name is its file name less .son: N1.5 would otherwise be
    // taken for N1 and empty N1's results.
    QTest::newRow("output without .son") << QStringList{"create", "--template", exampleTemplate, "--shape", "round", "--output", "OUTDIR/N1.5"}
                                         << "--output OUTDIR/N1.5 does not end in .son";
    QTest::newRow("layers output without .son") << QStringList{"layers", "--template", exampleTemplate, "--output", "OUTDIR/lib/noext"}
                                                << "--output OUTDIR/lib/noext does not end in .son";
    QTest::newRow("sweep pattern without .son") << QStringList{"sweep", "--template", exampleTemplate, "--shape", "round", "--turns", "1,2",
                                                               "--output", "OUTDIR/N{turns}.5"}
                                                << "the output pattern OUTDIR/N{turns}.5 does not end in .son";
    QTest::newRow("design output without .son") << QStringList{"design", "--template", exampleTemplate, "--shape", "round", "--target", "1",
                                                               "--create", "--output", "OUTDIR/best"}
                                                << "--output OUTDIR/best does not end in .son";
    QTest::newRow("frequency m") << QStringList{"estimate", "--shape", "round", "--frequency", "2.4m"} << "--frequency: '2.4m' is ambiguous";
    QTest::newRow("target M") << QStringList{"design", "--template", exampleTemplate, "--shape", "round", "--target", "2M"}
                              << "--target: '2M' is ambiguous";
    QTest::newRow("width u") << create + QStringList{"--shape", "round", "--width", "8u"} << "--width: '8u' is not a number";
    QTest::newRow("estimate levels without template") << QStringList{"estimate", "--shape", "round", "--functions", "spiral,bridge,none"}
                                                      << "--metals and --functions need --template";
    // Two outputs of one command that are one file, through "..".
    QTest::newRow("outputs meet through ..") << create + QStringList{"--shape", "round", "--spice", "OUTDIR/new/../usage.son"}
                                             << "--spice and --output name the same file";
    QTest::newRow("sweep outputs meet through ..")
        << QStringList{"sweep", "--template", exampleTemplate, "--shape", "round", "--turns", "1,2", "--output", "OUTDIR/{turns}x/../a.son"}
        << "are one file: two combinations would both write it";
    // What is wrong for every combination stops the sweep before it starts.
    QTest::newRow("sweep: sides for round") << QStringList{"sweep", "--template", exampleTemplate, "--shape", "round", "--sides", "4,6",
                                                           "--output", "OUTDIR/new/s{sides}.son"}
                                            << "--sides applies to nsided";
    QTest::newRow("sweep: placeholder not given") << QStringList{"sweep", "--template", exampleTemplate, "--shape", "round", "--turns", "1,2",
                                                                 "--output", "OUTDIR/N{turns}_s{spacing}.son"}
                                                  << "the output pattern uses {spacing}, but --spacing is not given";
    QTest::newRow("sweep: over the limit") << QStringList{"sweep", "--template", exampleTemplate, "--shape", "round", "--width", "1:1000:1",
                                                          "--radius", "1:1000:1", "--spacing", "1:100:1", "--output",
                                                          "OUTDIR/{width}_{radius}_{spacing}.son"}
                                           << "100000000 combinations, more than the limit 10000";
    QTest::newRow("design: over the limit") << QStringList{"design", "--template", exampleTemplate, "--shape", "nsided", "--target", "1",
                                                           "--width", "1:100:1", "--spacing", "1:100:1", "--sides", "4:16:1"}
                                            << "more than the limit 10000";
}

void TestBatch::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const QString output = out.filePath("usage.son");
    arguments.replaceInStrings(QRegularExpression("^OUT$"), output);
    arguments.replaceInStrings(QRegularExpression("^OUTDIR/"), out.path() + "/");
    const Run run = batch(arguments);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(QString(message).replace("OUTDIR/", out.path() + "/")), qPrintable(run.err));
    QVERIFY(!QFileInfo::exists(out.filePath("new")));
    QVERIFY(!QFileInfo::exists(out.filePath("lib")));
    QCOMPARE(run.err.count('\n'), arguments.isEmpty() ? run.err.count('\n') : 1);
    QVERIFY(!QFileInfo::exists(output));
    QVERIFY(!QFileInfo::exists(out.filePath("sondata/usage")));
}

void TestBatch::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("forced"); // --force lets it through

    const QStringList create = {"create", "--template", exampleTemplate, "--output", "OUT"};
    QTest::newRow("no spiral level") << create + QStringList{"--shape", "round", "--functions", "none,bridge,none"}
                                     << "error: No layer for spiral selected: give one level the function spiral (Edit Layers).\n" << false;
    QTest::newRow("feed spacing") << create + QStringList{"--shape", "diff", "--width", "10", "--spacing", "5", "--feed-spacing", "22.1"}
                                  << "warning: Feed spacing to large! 22.1 um is more than the 22.0711 um" << true;
    QTest::newRow("n-sided differential feed spacing") << create + QStringList{"--shape", "nsided-diff", "--feed-spacing", "40"}
                                                       << "Feed spacing to large! 40 um" << true;
    QTest::newRow("minimum radius") << create + QStringList{"--shape", "nsided-diff", "--width", "10", "--spacing", "10", "--radius", "41"}
                                    << "error: Inner radius must exceed 41.2132 um.\n" << false;
    QTest::newRow("geometry not finite") << QStringList{"create", "--template", "ONECELL", "--output", "OUT", "--shape", "diff"}
                                         << "error: The template's box has fewer than two cells in y" << false;
    QTest::newRow("unreadable template") << QStringList{"create", "--template", "/no/such.son", "--output", "OUT", "--shape", "round"}
                                         << "cannot read template /no/such.son: No such file or directory\n" << false;
    QTest::newRow("unwritable output") << QStringList{"create", "--template", exampleTemplate, "--output", "/proc/no/such/dir/x.son", "--shape", "round"}
                                       << "cannot write /proc/no/such/dir/x.son: No such file or directory\n" << false;
    QTest::newRow("width too small") << create + QStringList{"--shape", "round", "--width", "0"}
                                     << "error: Width 0 um is outside 0.001 to 1e+06 um.\n" << false;
    QTest::newRow("radius too large") << create + QStringList{"--shape", "round", "--radius", "2e6"}
                                      << "error: Inner radius 2e+06 um is outside 0.001 to 1e+06 um.\n" << false;
    QTest::newRow("turns not in quarters") << create + QStringList{"--shape", "round", "--turns", "2.1"}
                                           << "error: Turns 2.1 is not a quarter step: take 2 or 2.25.\n" << false;
    QTest::newRow("turns above 99.75") << create + QStringList{"--shape", "nsided", "--turns", "99.8"}
                                       << "error: Turns 99.8 is outside 1 to 99.75.\n" << false;
    QTest::newRow("differential turns whole") << create + QStringList{"--shape", "diff", "--turns", "2.5"}
                                              << "error: Turns 2.5 is not a whole number" << false;
    QTest::newRow("differential turns 0") << create + QStringList{"--shape", "diff", "--turns", "0"}
                                          << "error: Turns 0 is outside 1 to 99.\n" << false;
    QTest::newRow("sides 17") << create + QStringList{"--shape", "nsided", "--sides", "17"} << "error: Sides 17 is outside 4 to 16.\n" << false;
    QTest::newRow("odd sides differential") << create + QStringList{"--shape", "nsided-diff", "--sides", "7"}
                                            << "error: Sides 7 is odd" << false;
    QTest::newRow("estimate of a refused value") << QStringList{"estimate", "--shape", "round", "--width", "0"}
                                                 << "estimate: error: Width 0 mil is outside 0.001 to 1e+06 mil.\n" << false;
    QTest::newRow("estimate of a shape create refuses")
        << QStringList{"estimate", "--template", exampleTemplate, "--shape", "nsided-diff", "--sides", "8", "--turns",
                       "1", "--width", "25", "--spacing", "5", "--radius", "60"}
        << "estimate: error: Inner radius must exceed 78.8909 um.\n" << false;
    QTest::newRow("estimate of a radius below half the width")
        << QStringList{"estimate", "--template", exampleTemplate, "--shape", "round", "--width", "20", "--radius", "9"}
        << "estimate: error: Inner radius 9 um is less than half the width (10 um)" << false;
    QTest::newRow("output is the template") << QStringList{"create", "--template", "COPY", "--output", "COPY", "--shape", "round", "--overwrite"}
                                            << "is the template: choose another file\n" << false;
    QTest::newRow("output exists") << QStringList{"create", "--template", exampleTemplate, "--output", "COPY", "--shape", "round"}
                                   << "exists: add --overwrite to replace it (its results in sondata/copy are deleted)\n" << false;
    QTest::newRow("output a device") << QStringList{"create", "--template", exampleTemplate, "--output", "DEVICE", "--shape", "round"}
                                     << "device.son: Not a regular file but a device\n" << false;
    QTest::newRow("template a folder") << QStringList{"create", "--template", "/", "--output", "OUT", "--shape", "round"}
                                       << "cannot read template /: Is a directory" << false;
    QTest::newRow("template a device") << QStringList{"create", "--template", "/dev/zero", "--output", "OUT", "--shape", "round"}
                                       << "cannot read template /dev/zero: Not a regular file but a device" << false;
}

// Refused checks exit with 1 and write nothing.
void TestBatch::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(bool, forced);

    const QString output = out.filePath("refused.son");
    QFile::remove(output);
    QDir(out.filePath("sondata/refused")).removeRecursively();
    const QString copy = out.filePath("copy.son");
    QFile::remove(copy);
    QVERIFY(QFile::copy(exampleTemplate, copy));
    const QByteArray copied = readFile(copy).toUtf8();
    arguments.replaceInStrings(QRegularExpression("^OUT$"), output);
    arguments.replaceInStrings(QRegularExpression("^ONECELL$"), oneCellTemplate());
    arguments.replaceInStrings(QRegularExpression("^COPY$"), copy);
    // A project name that is a device.
    const QString device = out.filePath("device.son");
    if (!QFileInfo(device).isSymLink())
        QVERIFY(QFile::link("/dev/null", device));
    arguments.replaceInStrings(QRegularExpression("^DEVICE$"), device);
    Run run = batch(arguments);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(nothingWritten(output));
    QCOMPARE(readFile(copy).toUtf8(), copied);
    QVERIFY(!QFileInfo::exists(out.filePath("sondata/copy")));
    if (arguments.first() == QLatin1String("estimate"))
        return; // estimate has no --force

    run = batch(arguments + QStringList{"--force"});
    QCOMPARE(run.status, forced ? 0 : 1);
    QCOMPARE(QFileInfo::exists(output), forced);
    QCOMPARE(readFile(copy).toUtf8(), copied);
}

void TestBatch::checkTable_data()
{
    QTest::addColumn<cCheckCase>("c");
    for (const cCheckCase& c : checkCases()) {
        if (c.onCommandLine)
            QTest::newRow(qPrintable(c.name)) << c;
    }
}

// The shared table: exactly the checks' texts, one line each; errors and
// warnings exit 1 and write nothing; --force lets warnings through only.
void TestBatch::checkTable()
{
    QFETCH(cCheckCase, c);
    const QString output = out.filePath("table.son");
    QFile::remove(output);
    QDir(out.filePath("sondata/table")).removeRecursively();
    const QStringList arguments =
        QStringList{"create", "--template", c.templateFile, "--output", output} + checkCaseArguments(c);
    const Run run = batch(arguments);

    static const char* const kinds[] = {"error", "warning", "note"};
    QStringList expected;
    for (const cSpiralProblem& problem : checkCaseProblems(c))
        expected << QStringLiteral("volutor-batch create: %1: %2").arg(kinds[problem.severity], problem.text);
    QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
    const bool refused = !c.errors.isEmpty() || !c.warnings.isEmpty();
    QCOMPARE(run.status, refused ? 1 : 0);
    if (refused) {
        QVERIFY(lines.last().startsWith("volutor-batch create: nothing written ("));
        lines.removeLast();
        QVERIFY(nothingWritten(output));
    } else {
        QCOMPARE(run.out, output + "\n");
    }
    QCOMPARE(lines, expected);

    if (c.errors.isEmpty() && !c.warnings.isEmpty()) {
        const Run forced = batch(arguments + QStringList{"--force"});
        QCOMPARE(forced.status, 0);
        QVERIFY(QFileInfo::exists(output));
    } else if (!c.errors.isEmpty()) {
        QCOMPARE(batch(arguments + QStringList{"--force"}).status, 1);
        QVERIFY(nothingWritten(output));
    }
}

void TestBatch::templates_data()
{
    QTest::addColumn<QString>("text"); // the file's content; "RANDOM" and "EMPTY" are the fixtures
    QTest::addColumn<QString>("reason");

    QTest::newRow("random bytes") << "RANDOM" << "not a technology template: it has no GEO block";
    QTest::newRow("empty file") << "EMPTY" << "not a technology template: it has no GEO block";
    QTest::newRow("GEO without BOX") << "FTYP SONPROJ 10\nGEO\nNUM 0\nEND GEO\n"
                                     << "not a technology template: its GEO block has no BOX record with dielectric layers";
    QTest::newRow("box of size 0") << readFile(exampleTemplate).replace("BOX 3 1000 1000", "BOX 3 0 1000")
                                   << "not a technology template: its box is 0 by 1000, not a positive size";
}

// Every command that reads a template refuses the same files, with the reason.
void TestBatch::templates()
{
    QFETCH(QString, text);
    QFETCH(QString, reason);
    QString path = out.filePath("bad-template.son");
    if (text == QLatin1String("RANDOM"))
        path = QStringLiteral(VOLUTOR_TEST_DATA "/random-bytes.son");
    else if (text == QLatin1String("EMPTY"))
        path = QStringLiteral(VOLUTOR_TEST_DATA "/empty.son");
    else
        writeFile(path, text.toUtf8());

    const QString output = out.filePath("from-bad.son");
    const QList<QStringList> commands = {{"create", "--template", path, "--shape", "round", "--output", output},
                                         {"estimate", "--template", path, "--shape", "round"},
                                         {"layers", "--template", path}};
    for (const QStringList& arguments : commands) {
        const Run run = batch(arguments);
        QCOMPARE(run.status, 1);
        QCOMPARE(run.err, "volutor-batch " + arguments.first() + ": cannot read template " + path + ": " + reason + "\n");
        QVERIFY(run.out.isEmpty());
        QVERIFY(nothingWritten(output));
    }
}

// An existing output is replaced only with --overwrite, and then its old
// results are gone.
void TestBatch::overwrite()
{
    const QString output = out.filePath("again.son");
    QStringList arguments = {"create", "--template", exampleTemplate, "--shape", "round", "--output", output};
    QCOMPARE(batch(arguments).status, 0);
    writeFile(out.filePath("sondata/again/result.dat"), "old results");
    const QString before = readFile(output);

    Run run = batch(arguments + QStringList{"--turns", "3"});
    QCOMPARE(run.status, 1);
    QCOMPARE(readFile(output), before);
    QVERIFY(QFileInfo::exists(out.filePath("sondata/again/result.dat")));

    run = batch(arguments + QStringList{"--turns", "3", "--overwrite"});
    QCOMPARE(run.status, 0);
    QVERIFY(readFile(output) != before);
    QVERIFY(QDir(out.filePath("sondata/again")).isEmpty());

    const QString saved = out.filePath("levels.son");
    QCOMPARE(batch({"layers", "--template", exampleTemplate, "--output", saved}).status, 0);
    QCOMPARE(batch({"layers", "--template", exampleTemplate, "--output", saved}).status, 1);
    QCOMPARE(batch({"layers", "--template", exampleTemplate, "--output", saved, "--overwrite"}).status, 0);
    QCOMPARE(batch({"layers", "--template", saved, "--output", saved, "--overwrite"}).err,
             "volutor-batch layers: --output " + saved + " is the template: choose another file\n");
}

void TestBatch::templateAsOutput_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("output");
    QTest::newRow("create, same path") << "create" << "template.son";
    QTest::newRow("create, through a link") << "create" << "link.son";
    QTest::newRow("layers, same path") << "layers" << "template.son";
    QTest::newRow("layers, through a link") << "layers" << "link.son";
    QTest::newRow("create, a hard link") << "create" << "hard.son";
}

// The output is the template itself: refused, the template unchanged.
void TestBatch::templateAsOutput()
{
    QFETCH(QString, command);
    QFETCH(QString, output);

    QTemporaryDir folder;
    const QString copy = folder.filePath("template.son");
    QVERIFY(QFile::copy(exampleTemplate, copy));
    QVERIFY(QFile::link(copy, folder.filePath("link.son")));
    QCOMPARE(::link(QFile::encodeName(copy).constData(), QFile::encodeName(folder.filePath("hard.son")).constData()), 0);
    const QString before = readFile(copy);

    // Refused even with --overwrite.
    QStringList arguments = {command, "--template", copy, "--output", folder.filePath(output), "--overwrite"};
    if (command == QLatin1String("create"))
        arguments << "--shape" << "round";
    const Run run = batch(arguments);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, "volutor-batch " + command + ": --output " + folder.filePath(output)
                          + " is the template: choose another file\n");
    QCOMPARE(readFile(copy), before);
    QVERIFY(!QFileInfo::exists(folder.filePath("sondata")));
}

QTEST_APPLESS_MAIN(TestBatch)
#include "tst_batch.moc"
