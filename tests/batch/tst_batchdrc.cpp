// Layout-ready cells checked by KLayout, as a layout engineer would: one
// table of shapes, turns and widths at and just above the rules of
// examples/rfic-2metal-rules.txt goes through the checks, the writer and KLayout's
// design-rule check (volutor-batch create --drc) with no violation, and is
// read back by a KLayout script (not our reader): one cell, pins P1, P2
// (and CT) on distinct points at the lead ends, no lead on top of another.
// Values below a rule are refused before anything is written.

#include "batchrun.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString rules = QStringLiteral(VOLUTOR_EXAMPLES "/rfic-2metal-rules.txt");
const QString readCell = QStringLiteral(VOLUTOR_TESTS "/layout/readcell.py");

struct cCell
{
    int cells = 0;
    QString name;
    QList<double> bbox; // left, bottom, right, top
    QMap<QString, QPointF> pins;
    int pinShapes = 0;
    double stacked = -1;
    QMap<int, int> cuts; // via layer: shapes on it
    double widestCut = 0;
    QString error;
};

cCell readBack(const QString& gds, const QString& extent = QString())
{
    QProcess klayout;
    QStringList arguments {"-b", "-r", readCell, "-rd", "path=" + gds};
    if (!extent.isEmpty())
        arguments << "-rd" << "extent=" + extent;
    klayout.start("klayout", arguments);
    cCell cell;
    if (!klayout.waitForFinished(hungAfterMs) || klayout.exitCode() != 0) {
        cell.error = QString::fromUtf8(klayout.readAllStandardError());
        return cell;
    }
    for (const QString& line : QString::fromUtf8(klayout.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList w = line.split(' ');
        if (w.first() == "cells")
            cell.cells = w.at(1).toInt();
        else if (w.first() == "cell")
            cell.name = w.at(1);
        else if (w.first() == "bbox")
            cell.bbox = {w.at(1).toDouble(), w.at(2).toDouble(), w.at(3).toDouble(), w.at(4).toDouble()};
        else if (w.first() == "pin")
            cell.pins.insert(w.at(1), QPointF(w.at(2).toDouble(), w.at(3).toDouble()));
        else if (w.first() == "pinshape")
            ++cell.pinShapes;
        else if (w.first() == "stacked")
            cell.stacked = w.at(1).toDouble();
        else if (w.first() == "cuts") {
            cell.cuts.insert(w.at(1).toInt(), w.at(2).toInt());
            cell.widestCut = std::max(cell.widestCut, w.at(3).toDouble());
        }
    }
    return cell;
}

bool onBorder(const QPointF& p, const QList<double>& box)
{
    const double tolerance = 0.003;
    const bool x = std::fabs(p.x() - box.at(0)) < tolerance || std::fabs(p.x() - box.at(2)) < tolerance;
    const bool y = std::fabs(p.y() - box.at(1)) < tolerance || std::fabs(p.y() - box.at(3)) < tolerance;
    return x || y;
}

} // namespace

class TestBatchDrc : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir out;

private Q_SLOTS:
    void initTestCase();
    void clean_data();
    void clean();
    void clean45Degree_data();
    void clean45Degree();
    void clean45DegreeDifferential_data();
    void clean45DegreeDifferential();
    void cleanRoundDifferential_data();
    void cleanRoundDifferential();
    void leadsBeyondTheSpiral();
    void belowARule_data();
    void belowARule();
    void estimateRefusesAsCreate();
    void violationsReported();
    void rulesNeeded();
    void viaArraysInTheProject_data();
    void viaArraysInTheProject();
};

void TestBatchDrc::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable("klayout").isEmpty(), "KLayout is not installed (scripts/install-deps.sh)");
}

void TestBatchDrc::clean_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("pins");

    const QStringList single {"P1", "P2"};
    const QStringList differential {"P1", "P2", "CT"};
    auto values = [](const QString& w, const QString& s, const QString& b) {
        return QStringList {"--width", w, "--spacing", s, "--bridge-width", b};
    };
    // Square spirals have only axis-parallel edges: the rules themselves.
    QTest::newRow("square N3 at the rules") << QStringList {"--shape", "nsided", "--sides", "4", "--turns", "3",
                                                            "--radius", "30"} + values("2", "2", "2")
                                            << single;
    QTest::newRow("square N2.5 just above") << QStringList {"--shape", "nsided", "--sides", "4", "--turns", "2.5",
                                                            "--radius", "30"} + values("2.01", "2.01", "2.01")
                                            << single;
    // Slanted edges: the rule and one grid step, which snapping may take.
    QTest::newRow("octagon N3, whole turns") << QStringList {"--shape", "nsided", "--sides", "8", "--turns", "3",
                                                             "--radius", "40"} + values("2.005", "2.005", "2.005")
                                             << single;
    QTest::newRow("octagon N1.75 just above") << QStringList {"--shape", "nsided", "--sides", "8", "--turns", "1.75",
                                                              "--radius", "40"} + values("2.01", "2.01", "2.01")
                                              << single;
    QTest::newRow("hexagon N2.25 wide") << QStringList {"--shape", "nsided", "--sides", "6", "--turns", "2.25",
                                                        "--radius", "50"} + values("8", "2.005", "4")
                                        << single;
    // Round: widths the rule over cos 5 degrees (the arcs' chords) and two
    // grid steps, the spacing what keeps the inner pad's corners off the next
    // turn: the least the checks take.
    QTest::newRow("round N2.5 at the rules") << QStringList {"--shape", "round", "--turns", "2.5", "--radius", "30"}
                                                    + values("2.02", "2.13", "2.02")
                                             << single;
    QTest::newRow("round N3 wide") << QStringList {"--shape", "round", "--turns", "3", "--radius", "40"}
                                          + values("6", "2.375", "4")
                                   << single;
    // Differential octagons: crossings whose jogs keep the spacing, and a
    // centre tap wide enough to pass the crossing vias.
    QTest::newRow("octagon differential N3") << QStringList {"--shape", "nsided-diff", "--sides", "8", "--turns", "3",
                                                             "--radius", "60"} + values("4", "4.5", "5.84")
                                             << differential;
    QTest::newRow("octagon differential N4 wide") << QStringList {"--shape", "nsided-diff", "--sides", "8", "--turns",
                                                                  "4", "--radius", "90"} + values("8", "10", "12")
                                                  << differential;
    // A patterned ground shield and a guard ring on the lowest level, strips,
    // slots and ring at the rules and just above; the leads reach past the ring.
    const QStringList shieldRing {"--shield", "2,2,2", "--guard-ring", "2,6,2"};
    QTest::newRow("square N3, shield and ring at the rules")
        << QStringList {"--shape", "nsided", "--sides", "4", "--turns", "3", "--radius", "30"} + values("2", "2", "2")
               + shieldRing
        << single;
    QTest::newRow("octagon N2.5, shield and ring just above")
        << QStringList {"--shape", "nsided", "--sides", "8", "--turns", "2.5", "--radius", "40"}
               + values("2.01", "2.01", "2.01") + QStringList {"--shield", "2,2.005,2.01", "--guard-ring", "2,7.5,2.005"}
        << single;
    QTest::newRow("octagon differential N3, shield and ring")
        << QStringList {"--shape", "nsided-diff", "--sides", "8", "--turns", "3", "--radius", "60"}
               + values("4", "4.5", "5.84") + QStringList {"--shield", "2", "--guard-ring", "2"}
        << differential;
    // The interleaved transformer with its centre taps: the leads on the
    // bridge level over the turns, their vias inside the tracks.
    QTest::newRow("octagon transformer N3, centre taps")
        << QStringList {"--shape", "transformer", "--sides", "8", "--turns", "3", "--radius", "100", "--center-tap"}
               + values("15", "5", "10")
        << QStringList {"P1", "P2", "S1", "S2", "CT1", "CT2"};
}

// Clean by KLayout; the pins at the lead ends on the cell's border, every
// one on its own point, one cell named after the file.
void TestBatchDrc::clean()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, pins);
    const QString gds = out.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]"), "_") + ".gds");
    const Run run = batch(QStringList {"create", "--template", exampleTemplate, "--gds-only", "--gds", gds, "--rules",
                                       rules, "--drc", "--gds-layers", ",,,,,,64/0"}
                          + arguments);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // One drc line: the clean run says so.
    QCOMPARE(run.err.count("drc:"), 1);
    QVERIFY2(run.err.contains("drc: " + gds + ": no violation of the design rules\n"), qPrintable(run.err));

    const cCell cell = readBack(gds);
    QVERIFY2(cell.error.isEmpty(), qPrintable(cell.error));
    QCOMPARE(cell.cells, 1);
    QCOMPARE(cell.name, QFileInfo(gds).completeBaseName());
    QCOMPARE(cell.pins.keys().size(), pins.size());
    QCOMPARE(cell.pinShapes, pins.size());
    QList<QPointF> points;
    for (const QString& pin : pins) {
        QVERIFY2(cell.pins.contains(pin), qPrintable(pin));
        const QPointF p = cell.pins.value(pin);
        QVERIFY2(!points.contains(p), qPrintable(pin + " shares its point with another pin"));
        points << p;
        // The feeds end at the spiral (the centre tap ends inside: its
        // branches join it there).
        if (pin != "CT")
            QVERIFY2(onBorder(p, cell.bbox), qPrintable(QString("%1 at %2, %3").arg(pin).arg(p.x()).arg(p.y())));
    }
}

// Rows of their own test functions, so that each stays well inside QTest's
// time for one function on a loaded machine.
void TestBatchDrc::clean45Degree_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("pins");
    const QStringList single {"P1", "P2"};
    const QStringList differential {"P1", "P2", "CT"};
    auto values = [](const QString& w, const QString& s, const QString& b) {
        return QStringList {"--width", w, "--spacing", s, "--bridge-width", b};
    };
    // 45-degree layouts: every vertex on the grid, the slanted tracks and gaps
    // rounded up to whole grid steps, so the rules themselves pass; values
    // off the grid are rounded up.
    const QStringList angles45 {"--45-degree"};
    QTest::newRow("octagon N3, 45-degree at the rules")
        << QStringList {"--shape", "nsided", "--sides", "8", "--turns", "3", "--radius", "40"} + values("2", "2", "2")
               + angles45
        << single;
    QTest::newRow("octagon N2.25, 45-degree off the grid")
        << QStringList {"--shape", "nsided", "--sides", "8", "--turns", "2.25", "--radius", "40.0013"}
               + values("2.003", "2.0071", "2.01") + angles45
        << single;
    QTest::newRow("octagon N4.5, 45-degree wide") << QStringList {"--shape", "nsided", "--sides", "8", "--turns", "4.5",
                                                                  "--radius", "60"} + values("8", "3", "6") + angles45
                                                  << single;
    QTest::newRow("square N2.75, 45-degree at the rules")
        << QStringList {"--shape", "nsided", "--sides", "4", "--turns", "2.75", "--radius", "30"} + values("2", "2", "2")
               + angles45
        << single;
    QTest::newRow("octagon N2.5, 45-degree, shield and ring")
        << QStringList {"--shape", "nsided", "--sides", "8", "--turns", "2.5", "--radius", "40"} + values("2", "2", "2")
               + angles45 + QStringList {"--shield", "2,2,2", "--guard-ring", "2,6,2"}
        << single;
    Q_UNUSED(differential);
}

void TestBatchDrc::clean45Degree()
{
    clean();
}

void TestBatchDrc::clean45DegreeDifferential_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("pins");
    const QStringList differential {"P1", "P2", "CT"};
    auto values = [](const QString& w, const QString& s, const QString& b) {
        return QStringList {"--width", w, "--spacing", s, "--bridge-width", b};
    };
    const QStringList angles45 {"--45-degree"};
    // The differential octagon and square: crossings and centre tap on the
    // grid too. The rules themselves: the narrowest track the crossing vias
    // take, the jogs' spacing sqrt 2 (rule + w) - w, the centre tap twice
    // the spacing and the lengthened via.
    QTest::newRow("octagon differential N3, 45-degree at the rules")
        << QStringList {"--shape", "nsided-diff", "--sides", "8", "--turns", "3", "--radius", "60"}
               + values("2.905", "4.032", "5.81") + angles45
        << differential;
    QTest::newRow("octagon differential N2, 45-degree off the grid")
        << QStringList {"--shape", "nsided-diff", "--sides", "8", "--turns", "2", "--radius", "60.0013"}
               + values("2.907", "4.0371", "5.813") + angles45
        << differential;
    QTest::newRow("octagon differential N4, 45-degree wide")
        << QStringList {"--shape", "nsided-diff", "--sides", "8", "--turns", "4", "--radius", "90"}
               + values("8", "10", "12") + angles45
        << differential;
    QTest::newRow("square differential N3, 45-degree at the rules")
        << QStringList {"--shape", "nsided-diff", "--sides", "4", "--turns", "3", "--radius", "40"}
               + values("2.905", "4.032", "5.81") + angles45
        << differential;
    QTest::newRow("octagon differential N1, 45-degree at the rules")
        << QStringList {"--shape", "nsided-diff", "--sides", "8", "--turns", "1", "--radius", "40"}
               + values("2.905", "4.6", "2.905") + angles45
        << differential;
    QTest::newRow("octagon differential N3, 45-degree, shield and ring")
        << QStringList {"--shape", "nsided-diff", "--sides", "8", "--turns", "3", "--radius", "60"}
               + values("4", "4.5", "5.84") + angles45 + QStringList {"--shield", "2", "--guard-ring", "2"}
        << differential;
}

void TestBatchDrc::clean45DegreeDifferential()
{
    clean();
}

void TestBatchDrc::cleanRoundDifferential_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("pins");
    const QStringList single {"P1", "P2"};
    const QStringList differential {"P1", "P2", "CT"};
    auto values = [](const QString& w, const QString& s, const QString& b) {
        return QStringList {"--width", w, "--spacing", s, "--bridge-width", b};
    };
    // Round differential: 3 um tracks, the jogs a spacing of
    // sqrt 2 (rule + w) - w, the centre tap twice the spacing and the
    // lengthened via; the half-turns' and crossings' ends lengthened in the
    // layout past the bend the width check would see.
    QTest::newRow("round differential N2 at the rules")
        << QStringList {"--shape", "diff", "--turns", "2", "--radius", "40"} + values("3", "4.1", "5.85")
        << differential;
    QTest::newRow("round differential N5 at the rules")
        << QStringList {"--shape", "diff", "--turns", "5", "--radius", "40"} + values("3", "4.1", "5.85")
        << differential;
    QTest::newRow("round differential N3") << QStringList {"--shape", "diff", "--turns", "3", "--radius", "60"}
                                                  + values("4", "4.52", "5.85")
                                           << differential;
    QTest::newRow("round differential N4 wide") << QStringList {"--shape", "diff", "--turns", "4", "--radius", "80"}
                                                       + values("8", "10", "12")
                                                << differential;
    // The narrowest track the crossing vias take (a grid step narrower is
    // refused: belowARule), the spacing the jogs need and the centre tap
    // twice the spacing and the lengthened via, as the checks ask them.
    QTest::newRow("round differential N3 just above the crossing via")
        << QStringList {"--shape", "diff", "--turns", "3", "--radius", "60"} + values("2.905", "4.06", "5.85")
        << differential;
    QTest::newRow("octagon differential N3 just above the crossing via")
        << QStringList {"--shape", "nsided-diff", "--sides", "8", "--turns", "3", "--radius", "60"}
               + values("2.905", "4.04", "5.82")
        << differential;
    // One turn: no crossings, the centre tap's via across the inner link's
    // two stubs, the tap line joined to them however wide the tap is.
    QTest::newRow("round differential N1, wide centre tap")
        << QStringList {"--shape", "diff", "--turns", "1", "--radius", "40"} + values("3", "4.6", "6")
        << differential;
    QTest::newRow("square differential N2 just above the crossing via")
        << QStringList {"--shape", "nsided-diff", "--sides", "4", "--turns", "2", "--radius", "40"}
               + values("2.905", "4.04", "5.82")
        << differential;
    Q_UNUSED(single);
}

void TestBatchDrc::cleanRoundDifferential()
{
    clean();
}

// --lead-length: the leads reach that far beyond the spiral, beside each
// other (no metal on metal outside the spiral), the cell named by --cell.
void TestBatchDrc::leadsBeyondTheSpiral()
{
    const QStringList spiral {"--shape", "nsided", "--sides", "8", "--turns", "3", "--width", "10", "--spacing",
                              "5", "--radius", "80"};
    const QString cut = out.filePath("cut.gds");
    Run run = batch(QStringList {"create", "--template", exampleTemplate, "--gds-only", "--gds", cut} + spiral);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const cCell bare = readBack(cut);
    QCOMPARE(bare.bbox.size(), 4);
    // The spiral alone: 252.5 um across, the leads cut at its edge.
    QVERIFY(std::fabs(bare.bbox.at(2) - bare.bbox.at(0) - 252.5) < 0.01);
    QVERIFY(bare.pins.value("P1") != bare.pins.value("P2"));

    const QString leads = out.filePath("leads.gds");
    run = batch(QStringList {"create", "--template", exampleTemplate, "--gds-only", "--gds", leads, "--lead-length",
                             "20", "--cell", "L_oct3"}
                + spiral);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QString extent = QString("%1,%2,%3,%4").arg(bare.bbox.at(0)).arg(bare.bbox.at(1)).arg(bare.bbox.at(2)).arg(bare.bbox.at(3));
    const cCell cell = readBack(leads, extent);
    QCOMPARE(cell.name, QStringLiteral("L_oct3"));
    QVERIFY(std::fabs(cell.bbox.at(2) - bare.bbox.at(2) - 20) < 0.01);
    for (const QString pin : {"P1", "P2"})
        QVERIFY(std::fabs(cell.pins.value(pin).x() - cell.bbox.at(2)) < 0.01);
    QCOMPARE(cell.stacked, 0.0);
}

void TestBatchDrc::belowARule_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QStringList square {"--shape", "nsided", "--sides", "4", "--turns", "3", "--radius", "30", "--bridge-width", "2"};
    QTest::newRow("width") << square + QStringList {"--width", "1.99", "--spacing", "2"}
                           << "error: Width 1.99 um is below the minimum width on level 0 of 2 um (design rules).";
    QTest::newRow("spacing") << square + QStringList {"--width", "2", "--spacing", "1.995"}
                             << "error: Spacing 1.995 um is below the minimum spacing on level 0 of 2 um";
    QTest::newRow("octagon at the bare rule") << QStringList {"--shape", "nsided", "--sides", "8", "--width", "2",
                                                              "--spacing", "2.005", "--bridge-width", "2.005"}
                                              << "of 2.005 um (design rules, raised by one grid step for snapping "
                                                 "slanted edges)";
    QTest::newRow("45-degree octagon below the width") << QStringList {"--shape", "nsided", "--sides", "8", "--width",
                                                                       "1.999", "--spacing", "2", "--bridge-width", "2",
                                                                       "--45-degree"}
                                                       << "error: Width 1.999 um is below the minimum width on level 0 "
                                                          "of 2 um (design rules).";
    QTest::newRow("45-degree hexagon") << QStringList {"--shape", "nsided", "--sides", "6", "--width", "2", "--spacing",
                                                       "2", "--bridge-width", "2", "--45-degree"}
                                       << "error: The 45-degree layout takes the n-sided spiral with 4 or 8 sides";
    QTest::newRow("45-degree octagon differential below the crossing via")
        << QStringList {"--shape", "nsided-diff", "--sides", "8", "--turns", "3", "--width", "2.9", "--spacing",
                        "4.032", "--radius", "60", "--bridge-width", "5.81", "--45-degree"}
        << "take a width of at least 2.905 um.";
    QTest::newRow("45-degree octagon differential below the jogs' spacing")
        << QStringList {"--shape", "nsided-diff", "--sides", "8", "--turns", "3", "--width", "2.905", "--spacing",
                        "4.03", "--radius", "60", "--bridge-width", "5.81", "--45-degree"}
        << "below the spacing of 2 um (design rules): take a spacing of at least 4.03172 um.";
    QTest::newRow("45-degree differential hexagon")
        << QStringList {"--shape", "nsided-diff", "--sides", "6", "--width", "4", "--spacing", "4.5", "--radius", "60",
                        "--bridge-width", "5.84", "--45-degree"}
        << "error: The 45-degree layout takes the n-sided spiral with 4 or 8 sides";
    QTest::newRow("crossing via") << QStringList {"--shape", "nsided-diff", "--width", "2.5", "--spacing", "4",
                                                  "--radius", "60", "--bridge-width", "6"}
                                  << "holds no cut of the design rules (0.9 um with its enclosure, 0.905 um with a "
                                     "grid step for snapping): take a width of at least 2.905 um.";
    // The narrowest track whose crossing via holds a cut: the via strip is
    // one cell (1 um) in from each side, one cut with its enclosure and a
    // grid step wide at 2.905 um; a grid step less is refused, round or not.
    QTest::newRow("round differential just below the crossing via")
        << QStringList {"--shape", "diff", "--turns", "3", "--width", "2.9", "--spacing", "4.5", "--radius", "60",
                        "--bridge-width", "6"}
        << "error: A via 0.9 um wide holds no cut of the design rules (0.9 um with its enclosure, 0.905 um with a grid "
           "step for snapping): take a width of at least 2.905 um.";
    QTest::newRow("octagon differential just below the crossing via")
        << QStringList {"--shape", "nsided-diff", "--sides", "8", "--turns", "3", "--width", "2.9", "--spacing", "4.5",
                        "--radius", "60", "--bridge-width", "6"}
        << "take a width of at least 2.905 um.";
    QTest::newRow("crossing gap") << QStringList {"--shape", "nsided-diff", "--width", "4", "--spacing", "4",
                                                  "--radius", "60", "--bridge-width", "6"}
                                  << "The crossings' 45-degree jogs leave";
    QTest::newRow("centre tap beside the crossing vias")
        << QStringList {"--shape", "nsided-diff", "--width", "4", "--spacing", "4.5", "--radius", "60",
                        "--bridge-width", "4"}
        << "take a center tap width of at least 5.82 um.";
    QTest::newRow("round inner pad") << QStringList {"--shape", "round", "--turns", "2.5", "--radius", "30", "--width",
                                                     "2.02", "--spacing", "2.125", "--bridge-width", "2.02"}
                                     << "below the spacing of 2 um and one grid step (design rules): take a spacing "
                                        "of at least 2.13 um.";
    QTest::newRow("shield slot") << square + QStringList {"--width", "2", "--spacing", "2", "--shield", "2,2,1.99"}
                                 << "error: Shield slot 1.99 um is below the minimum spacing on level 2 of 2 um "
                                    "(design rules).";
    QTest::newRow("guard ring on the spiral's level")
        << square + QStringList {"--width", "2", "--spacing", "2", "--guard-ring", "0"}
        << "error: The guard ring is on level 0, which carries the spiral's metal (spiral): choose a level without it.";
}

void TestBatchDrc::belowARule()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString gds = dir.filePath("refused.gds");
    const Run run = batch(QStringList {"create", "--template", exampleTemplate, "--gds-only", "--gds", gds, "--rules",
                                       rules, "--drc", "--force"}
                          + arguments);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// estimate takes the checks of create: with a template that keeps the rules,
// a crossing via too narrow for a cut is refused (exit 1) with the width
// that would do, and that width is estimated.
void TestBatchDrc::estimateRefusesAsCreate()
{
    QTemporaryDir dir;
    const QString withRules = dir.filePath("rules.son");
    Run run = batch({"create", "--template", exampleTemplate, "--rules", rules, "--output", withRules, "--shape",
                     "nsided", "--sides", "4", "--turns", "2", "--width", "2", "--spacing", "2", "--bridge-width", "2"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QStringList spiral {"estimate", "--template", withRules, "--shape", "diff", "--turns", "3", "--radius", "60",
                              "--spacing", "4.5", "--bridge-width", "6", "--width"};
    run = batch(spiral + QStringList {"2.9"});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("take a width of at least 2.905 um."), qPrintable(run.err));
    run = batch(spiral + QStringList {"2.905"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
}

// A layer map that puts the cuts on the track's layer: KLayout finds the
// track where cuts should be, its markers are printed, one line per rule,
// and the run fails.
void TestBatchDrc::violationsReported()
{
    const QString gds = out.filePath("shorted.gds");
    const Run run = batch({"create", "--template", exampleTemplate, "--gds-only", "--gds", gds, "--rules", rules,
                           "--drc", "--shape", "nsided", "--sides", "4", "--turns", "3", "--width", "2", "--spacing",
                           "2", "--radius", "30", "--bridge-width", "2", "--gds-layers", ",,,1/0"});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(QRegularExpression("drc: V0\\.[a-z_]+: via 0-1: .* \\(\\d+ markers?\\)\n")), qPrintable(run.err));
    QVERIFY2(run.err.contains(" breaks "), qPrintable(run.err));
    QVERIFY(QFile::exists(gds)); // kept, for a look in KLayout
}

// --drc without rules in the template or from --rules would check nothing
// and call the cell clean: refused before anything is written.
void TestBatchDrc::rulesNeeded()
{
    QTemporaryDir dir;
    const QString gds = dir.filePath("unchecked.gds");
    const Run run = batch({"create", "--template", exampleTemplate, "--gds-only", "--gds", gds, "--drc", "--shape",
                           "nsided", "--sides", "4", "--turns", "3"});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("--drc: no design rules to check against"), qPrintable(run.err));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestBatchDrc::viaArraysInTheProject_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("square") << QStringList {"--shape", "nsided", "--sides", "4", "--turns", "3", "--radius", "30",
                                            "--width", "4", "--spacing", "2", "--bridge-width", "4"};
    QTest::newRow("octagon differential, crossings")
        << QStringList {"--shape", "nsided-diff", "--sides", "8", "--turns", "3", "--radius", "60", "--width", "4",
                        "--spacing", "4.5", "--bridge-width", "5.84"};
}

// --via-arrays: the project's vias are the layout's cuts, one via polygon a
// cut, as many as KLayout finds on the via layers; without it the project
// keeps its one via per joint.
void TestBatchDrc::viaArraysInTheProject()
{
    QFETCH(QStringList, arguments);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]"), "_");
    auto viaPolygons = [](const QString& son) {
        QFile file(son);
        return file.open(QIODevice::ReadOnly) ? int(QString::fromUtf8(file.readAll()).count("\nTOLEVEL ")) : -1;
    };
    const QString plain = out.filePath(tag + "_plain.son");
    Run run = batch(QStringList {"create", "--template", exampleTemplate, "--output", plain, "--rules", rules} + arguments);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QString son = out.filePath(tag + "_arrays.son");
    const QString gds = out.filePath(tag + "_arrays.gds");
    run = batch(QStringList {"create", "--template", exampleTemplate, "--output", son, "--gds", gds, "--rules", rules,
                             "--drc", "--via-arrays"}
                + arguments);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const cCell cell = readBack(gds);
    QVERIFY2(cell.error.isEmpty(), qPrintable(cell.error));
    int cuts = 0;
    for (const int n : cell.cuts)
        cuts += n;
    QVERIFY(cuts > viaPolygons(plain));
    QCOMPARE(viaPolygons(son), cuts);
    QCOMPARE(cell.widestCut, 0.5);

    // Without rules there are no cuts to draw.
    QTemporaryDir dir;
    run = batch(QStringList {"create", "--template", exampleTemplate, "--output", dir.filePath("no.son"),
                             "--via-arrays"}
                + arguments);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("--via-arrays: Via arrays need the design rules' cut size"), qPrintable(run.err));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(TestBatchDrc)
#include "tst_batchdrc.moc"
