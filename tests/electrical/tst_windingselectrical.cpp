// The coupled windings: the mutual of two coaxial loops from the partial
// inductances against Maxwell's closed form, the coplanar-strip capacitance
// at the ratio where it is exact, the interleaved transformer's 2 x 2
// inductance matrix on the example template and the balun's tapped primary.

#include "partialinductance.h"
#include "sontemplate.h"
#include "testclock.h"
#include "windingselectrical.h"
#include "windingsspice.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

constexpr double pi = 3.141592653589793;
constexpr double epsilon0 = 8.8541878128e-12;

// Complete elliptic integrals by Simpson's rule (smooth for k < 1).
double ellipticIntegral(double k, bool second)
{
    const int n = 2000;
    const double h = pi / 2 / n;
    double sum = 0;
    for (int i = 0; i <= n; ++i) {
        const double s = std::sin(i * h);
        const double root = std::sqrt(1 - k * k * s * s);
        const double f = second ? root : 1 / root;
        sum += f * (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2));
    }
    return sum * h / 3;
}

// Maxwell's mutual inductance of two coaxial circular filaments.
double maxwellMutual(double a, double b, double d)
{
    const double k = std::sqrt(4 * a * b / ((a + b) * (a + b) + d * d));
    return mu0 * std::sqrt(a * b)
        * ((2 / k - k) * ellipticIntegral(k, false) - 2 / k * ellipticIntegral(k, true));
}

QList<cBar> loop(double radius, double z, int sides)
{
    QList<cBar> bars;
    for (int i = 0; i < sides; ++i) {
        const double a = 2 * pi * i / sides;
        const double b = 2 * pi * (i + 1) / sides;
        cBar bar;
        bar.ax = radius * std::cos(a);
        bar.ay = radius * std::sin(a);
        bar.bx = radius * std::cos(b);
        bar.by = radius * std::sin(b);
        bar.z = z;
        bar.width = 1e-8;
        bar.thickness = 1e-8;
        bars << bar;
    }
    return bars;
}

// The example template with its level setup.
std::unique_ptr<cSonProject> example(QStringList* metals, QStringList* functions)
{
    cSonProject* read = nullptr;
    if (sonnetFileRead(QStringLiteral(VOLUTOR_EXAMPLES "/rfic-2metal-um.son"), &read) != 0)
        return nullptr;
    std::unique_ptr<cSonProject> project(read);
    sonnetTemplateLevels(*project, metals, functions);
    return project;
}

cSpiralParameters transformer(double spacing)
{
    cSpiralParameters p;
    p.shape = spiralTransformer;
    p.sides = 8;
    p.turns = 2;
    p.radius = 40;
    p.spiralWidth = 8;
    p.spacing = spacing;
    p.bridgeWidth = 8;
    return p;
}

// A written subcircuit of centre-tapped windings in ngspice: 1 A at 10 MHz
// into node a of the instance, whose secondary's first end is b and tap t;
// imag V / omega at b and t. False, with what ngspice said, when it printed
// neither.
bool tapDeck(const QString& ngspice, const QString& subcircuit, const QString& instance, double* mutual,
             double* tap, QString* said)
{
    QTemporaryDir dir;
    const QString deckFile = dir.filePath("deck.cir");
    QFile file(deckFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write(("Centre taps\n" + subcircuit + "I1 0 a dc 0 ac 1\n" + instance
                + "Rload b 0 1e9\n.control\nset numdgt=12\nac lin 1 1e7 1e7\n"
                  "let w = 2 * 3.141592653589793 * 1e7\nlet m = imag(v(b)) / w\nlet tap = imag(v(t)) / w\n"
                  "print m tap\n.endc\n.end\n")
                   .toUtf8());
    file.close();
    QProcess run;
    run.start(ngspice, {"-b", deckFile});
    if (!run.waitForFinished(hungAfterMs))
        return false;
    const QString output = QString::fromUtf8(run.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\bm = ([-+0-9.eE]+)")).match(output);
    const QRegularExpressionMatch t = QRegularExpression(QStringLiteral("\\btap = ([-+0-9.eE]+)")).match(output);
    *said = output + QString::fromUtf8(run.readAllStandardError());
    if (!m.hasMatch() || !t.hasMatch())
        return false;
    *mutual = m.captured(1).toDouble();
    *tap = t.captured(1).toDouble();
    return true;
}

// The written subcircuit of centre-tapped windings (header as given) driven
// in ngspice: the secondary's open voltage over the tap's is M over the
// tapped half (L1b + M1ab, `half`) within half a per cent (the substrate
// network at s1, 250 ohm, loads the open secondary a little). The tap's
// imag V / omega in *tapOut when asked; skips without ngspice.
void verifyTapInNgspice(const cWindingsModel& model, const QString& name, const char* header, const char* instance,
                        double half, double* tapOut = nullptr)
{
    const QString ngspice = QStandardPaths::findExecutable(QStringLiteral("ngspice"));
    if (ngspice.isEmpty())
        QSKIP("ngspice is not installed (Debian package ngspice, see scripts/install-deps.sh)");
    QString problem;
    const QString text = spiceWindingsSubcircuit(model, 2.4e9, name, QStringLiteral("test"), &problem);
    QVERIFY2(text.contains(QLatin1String(header)), qPrintable(text + problem));
    double mutual = 0;
    double tap = 0;
    QString said;
    QVERIFY2(tapDeck(ngspice, text, QString::fromLatin1(instance), &mutual, &tap, &said), qPrintable(said));
    if (tapOut)
        *tapOut = tap;
    const double ratio = mutual / tap;
    QVERIFY2(std::fabs(ratio / (model.mutualInductance / half) - 1) < 5e-3,
             qPrintable(QStringLiteral("ngspice M / (L1b + M1ab) %1, model %2 / %3")
                            .arg(ratio)
                            .arg(model.mutualInductance)
                            .arg(half)));
}

} // namespace

class TestWindingsElectrical : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void coaxialLoops_data();
    void coaxialLoops();
    void coplanarStripsExactRatio();
    void interleavedTransformer();
    void ngspiceMutual();
    void stackedTransformer();
    void balunCentreTap();
    void transformerTaps();
    void turnRatio_data();
    void frequencySolve();
    void turnRatio();
};

void TestWindingsElectrical::coaxialLoops_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("d");
    QTest::newRow("stacked, 2 um apart") << 100e-6 << 100e-6 << 2e-6;
    QTest::newRow("side by side, one level") << 100e-6 << 80e-6 << 0.0;
    QTest::newRow("far apart") << 100e-6 << 50e-6 << 200e-6;
}

void TestWindingsElectrical::coaxialLoops()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, d);
    const QList<cBar> first = loop(a, 0, 360);
    const cInductanceSum sum = partialInductanceSum(first + loop(b, d, 360), int(first.size()));
    const double expected = maxwellMutual(a, b, d);
    QVERIFY2(std::fabs(sum.mutual - expected) < 2e-3 * expected,
             qPrintable(QStringLiteral("sum %1 pH, Maxwell %2 pH").arg(sum.mutual * 1e12).arg(expected * 1e12)));
}

// k = s / (s + 2 w) = 1 / sqrt 2 is its own complement: K(k') / K(k) = 1.
void TestWindingsElectrical::coplanarStripsExactRatio()
{
    const double s = 1e-6;
    const double w = s * (std::sqrt(2.0) - 1) / 2;
    QVERIFY(std::fabs(coplanarStripCapacitance(w, s, 0, 1) / epsilon0 - 1) < 1e-12);
    QVERIFY(std::fabs(coplanarStripCapacitance(w, s, 2e-6, 4) / epsilon0 - 4 * (1 + 2)) < 1e-9);
}

// Symmetric windings: L1 = L2; M and k positive below 1; closer windings
// couple more tightly and face each other with more capacitance.
void TestWindingsElectrical::interleavedTransformer()
{
    QStringList metals;
    QStringList functions;
    const std::unique_ptr<cSonProject> project = example(&metals, &functions);
    QVERIFY(project);

    const cWindingsModel tight = spiralWindingsModel(*project, transformer(2), metals, functions);
    const cWindingsModel loose = spiralWindingsModel(*project, transformer(10), metals, functions);
    QVERIFY2(tight.valid && loose.valid, qPrintable(tight.invalidReason + loose.invalidReason));
    QVERIFY(std::fabs(tight.inductancePrimary / tight.inductanceSecondary - 1) < 1e-9);
    QVERIFY(tight.mutualInductance > 0);
    QVERIFY2(tight.coupling > loose.coupling && tight.coupling < 1 && loose.coupling > 0.3,
             qPrintable(QStringLiteral("k %1 and %2").arg(tight.coupling).arg(loose.coupling)));
    QVERIFY(tight.capacitance > loose.capacitance && loose.capacitance > 0);
    QVERIFY(tight.resistancePrimary(1e9) > 0);
    QCOMPARE(tight.resistanceSecondary(1e9), tight.resistancePrimary(1e9));
}

// The written subcircuit in ngspice: 1 A into p1 at 10 MHz, the secondary
// open, gives M's voltage on s1 (the capacitances are megaohms there).
void TestWindingsElectrical::ngspiceMutual()
{
    const QString ngspice = QStandardPaths::findExecutable(QStringLiteral("ngspice"));
    if (ngspice.isEmpty())
        QSKIP("ngspice is not installed (Debian package ngspice, see scripts/install-deps.sh)");
    QStringList metals;
    QStringList functions;
    const std::unique_ptr<cSonProject> project = example(&metals, &functions);
    QVERIFY(project);
    const cWindingsModel model = spiralWindingsModel(*project, transformer(3), metals, functions);
    QString problem;
    const QString text = spiceWindingsSubcircuit(model, 2.4e9, QStringLiteral("xfmr"), QStringLiteral("test"), &problem);
    QVERIFY2(!text.isEmpty(), qPrintable(problem));

    QTemporaryDir dir;
    const QString deckFile = dir.filePath("deck.cir");
    QFile file(deckFile);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
    file.write(("Mutual of the windings\n" + text
                + "I1 0 a dc 0 ac 1\nX1 a 0 b 0 0 xfmr\nRload b 0 1e9\n"
                  ".control\nset numdgt=12\nac lin 1 1e7 1e7\nlet m = mag(v(b)) / (2 * 3.141592653589793 * 1e7)\n"
                  "print m\n.endc\n.end\n")
                   .toUtf8());
    file.close();
    QProcess run;
    run.start(ngspice, {"-b", deckFile});
    QVERIFY(run.waitForFinished(hungAfterMs));
    const QString output = QString::fromUtf8(run.readAllStandardOutput());
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\bm = ([-+0-9.eE]+)")).match(output);
    QVERIFY2(match.hasMatch(), qPrintable(output + QString::fromUtf8(run.readAllStandardError())));
    const double spiceM = match.captured(1).toDouble();
    QVERIFY2(std::fabs(spiceM / model.mutualInductance - 1) < 1e-3,
             qPrintable(QStringLiteral("ngspice %1, model %2").arg(spiceM).arg(model.mutualInductance)));
}

// The stacked transformer on the example (copper over aluminium, the
// secondary on the second aluminium level): the secondary's thinner metal
// gives it more resistance; fewer secondary turns, less inductance, the
// overlapping tracks a plate capacitance.
void TestWindingsElectrical::stackedTransformer()
{
    QStringList metals;
    QStringList functions;
    const std::unique_ptr<cSonProject> project = example(&metals, &functions);
    QVERIFY(project);
    functions = QStringList{"spiral", "bridge", "secondary"};
    cSpiralParameters p = transformer(5);
    p.shape = spiralStackedTransformer;
    p.turns = 3;
    const cWindingsModel same = spiralWindingsModel(*project, p, metals, functions);
    p.secondaryTurns = 2;
    const cWindingsModel fewer = spiralWindingsModel(*project, p, metals, functions);
    QVERIFY2(same.valid && fewer.valid, qPrintable(same.invalidReason + fewer.invalidReason));
    QVERIFY(same.resistanceSecondary(1e9) > same.resistancePrimary(1e9));
    QVERIFY(fewer.inductanceSecondary < same.inductanceSecondary);
    // The primary stays; only its reference plane, set by the shorter feed, moves.
    QVERIFY(std::fabs(fewer.inductancePrimary / same.inductancePrimary - 1) < 0.02);
    QVERIFY2(same.coupling > 0.5 && same.coupling < 1, qPrintable(QString::number(same.coupling)));
    QVERIFY(same.overlapArea > fewer.overlapArea && fewer.overlapArea > 0);
    QVERIFY(same.capacitance > fewer.capacitance && fewer.capacitance > 0);
}

// The balun on the example with a third level: the mirror halves of the
// centre-tapped primary have nearly one inductance (their crossings lie on
// two levels) and share the mutual with the secondary; in ngspice the
// written subcircuit, a current into p1 with p2 grounded and the secondary
// open, puts (L1b + M1ab) omega I on the tap and M omega I on s1: their
// ratio, as the substrate at p1 takes a little of the current.
void TestWindingsElectrical::balunCentreTap()
{
    QStringList metals;
    QStringList functions;
    const std::unique_ptr<cSonProject> project = example(&metals, &functions);
    QVERIFY(project);
    functions = QStringList{"spiral", "bridge", "secondary"};
    cSpiralParameters p = transformer(5);
    p.shape = spiralBalun;
    p.radius = 90;
    const cWindingsModel model = spiralWindingsModel(*project, p, metals, functions);
    QVERIFY2(model.valid && model.centreTapped, qPrintable(model.invalidReason));
    QVERIFY(std::fabs(model.inductanceHalf[0] / model.inductanceHalf[1] - 1) < 0.01);
    QVERIFY(std::fabs(model.mutualHalfSecondary[0] / model.mutualHalfSecondary[1] - 1) < 0.01);
    QVERIFY(model.mutualHalves > 0 && model.mutualInductance > 0);
    QVERIFY2(model.coupling > 0.3 && model.coupling < 1, qPrintable(QString::number(model.coupling)));

    const double half = model.inductanceHalf[1] + model.mutualHalves;
    double tap = 0;
    verifyTapInNgspice(model, QStringLiteral("balun"), ".subckt balun p1 p2 s1 s2 ct gnd",
                       "X1 a 0 b 0 t 0 balun\nRtap t 0 1e9\n", half, &tap);
    if (tap == 0) // skipped, or failed above
        return;
    // The current lost to the substrate at p1 is a few per cent at most.
    QVERIFY(std::fabs(tap / half - 1) < 0.05);
}

// The interleaved transformer with centre taps: the taps open, the model
// is the one without them; the four halves from the same sum give back L1,
// L2 and M; in ngspice the written subcircuit, a current into p1 with p2
// and s2 grounded, the rest open, puts M omega I on s1 and
// (L1b + M(L1a, L1b)) omega I on ct1.
void TestWindingsElectrical::transformerTaps()
{
    QStringList metals;
    QStringList functions;
    const std::unique_ptr<cSonProject> project = example(&metals, &functions);
    QVERIFY(project);
    cSpiralParameters p = transformer(5);
    p.turns = 3;
    p.radius = 100;
    const cWindingsModel plain = spiralWindingsModel(*project, p, metals, functions);
    p.windingTaps = true;
    const cWindingsModel model = spiralWindingsModel(*project, p, metals, functions);
    QVERIFY2(model.valid && model.windingsTapped && !model.centreTapped, qPrintable(model.invalidReason));
    QCOMPARE(model.inductancePrimary, plain.inductancePrimary);
    QCOMPARE(model.inductanceSecondary, plain.inductanceSecondary);
    QCOMPARE(model.mutualInductance, plain.mutualInductance);
    QCOMPARE(model.capacitance, plain.capacitance);
    QCOMPARE(model.resistancePrimary(2.4e9), plain.resistancePrimary(2.4e9));
    const double (&l)[4] = model.tapHalf;
    const double (&m)[4][4] = model.tapMutual;
    // Within 1e-4: the track cut at the tap is two pieces, whose own and
    // mutual terms the sum takes from its near-bar integrals.
    auto near = [](double a, double b) { return std::fabs(a / b - 1) < 1e-4; };
    QVERIFY2(near(l[0] + l[1] + 2 * m[0][1], model.inductancePrimary),
             qPrintable(QStringLiteral("%1").arg((l[0] + l[1] + 2 * m[0][1]) / model.inductancePrimary - 1)));
    QVERIFY(near(l[2] + l[3] + 2 * m[2][3], model.inductanceSecondary));
    QVERIFY2(near(m[0][2] + m[0][3] + m[1][2] + m[1][3], model.mutualInductance),
             qPrintable(QStringLiteral("%1").arg((m[0][2] + m[0][3] + m[1][2] + m[1][3]) / model.mutualInductance - 1)));
    // The 1:1 windings are each other turned: the halves pair up.
    QVERIFY(near(l[0], l[2]) && near(l[1], l[3]) && near(m[0][3], m[1][2]));

    verifyTapInNgspice(model, QStringLiteral("xfmr"), ".subckt xfmr p1 p2 s1 s2 ct1 ct2 gnd",
                       "X1 a 0 b 0 t u 0 xfmr\nRtap t 0 1e9\nRtap2 u 0 1e9\n", l[1] + m[0][1]);
}

// The interleaved n2:n1 transformer is the n1:n2 one turned by half a
// turn: its primary is the other's secondary, so L1 and L2 trade places and
// M stays. The winding of fewer turns has less inductance and couples less
// than the 1:1 windings do, which share every turn.
void TestWindingsElectrical::turnRatio_data()
{
    QTest::addColumn<bool>("round");
    QTest::addColumn<double>("more");
    QTest::addColumn<double>("fewer");
    QTest::newRow("octagon 3:2") << false << 3.0 << 2.0;
    QTest::newRow("round 4:1") << true << 4.0 << 1.0;
}

void TestWindingsElectrical::turnRatio()
{
    QFETCH(bool, round);
    QFETCH(double, more);
    QFETCH(double, fewer);
    QStringList metals;
    QStringList functions;
    const std::unique_ptr<cSonProject> project = example(&metals, &functions);
    QVERIFY(project);
    cSpiralParameters p = transformer(4);
    p.round = round;
    p.turns = more;
    const cWindingsModel same = spiralWindingsModel(*project, p, metals, functions);
    p.secondaryTurns = fewer;
    const cWindingsModel down = spiralWindingsModel(*project, p, metals, functions);
    p.turns = fewer;
    p.secondaryTurns = more;
    const cWindingsModel up = spiralWindingsModel(*project, p, metals, functions);
    QVERIFY2(same.valid && down.valid && up.valid,
             qPrintable(same.invalidReason + down.invalidReason + up.invalidReason));
    // The sum's pairs taken in another order agree to a few parts in a million.
    auto close = [](double a, double b) { return std::fabs(a / b - 1) < 1e-4; };
    QVERIFY(close(down.inductancePrimary, up.inductanceSecondary));
    QVERIFY(close(down.inductanceSecondary, up.inductancePrimary));
    QVERIFY(close(down.mutualInductance, up.mutualInductance));
    QVERIFY(close(down.resistancePrimary(1e9), up.resistanceSecondary(1e9)));
    QVERIFY(down.inductanceSecondary < 0.8 * down.inductancePrimary);
    QVERIFY2(down.coupling > 0.2 && down.coupling < same.coupling,
             qPrintable(QStringLiteral("k %1, 1:1 %2").arg(down.coupling).arg(same.coupling)));
    QVERIFY(down.capacitance > 0 && down.capacitance < same.capacitance);
}

// The windings from the filament solve: near DC each winding's resistance
// is its metals' squares (an independent sum over the same path) and L1,
// L2, M those of the partial-inductance sum; at 20 GHz skin and proximity
// raise R and lower L a little, the congruent windings of the 1:1
// transformer stay equal, and the SPICE model takes the solved numbers.
void TestWindingsElectrical::frequencySolve()
{
    QStringList metals;
    QStringList functions;
    const std::unique_ptr<cSonProject> project = example(&metals, &functions);
    QVERIFY(project);
    const cWindingsModel model = spiralWindingsModel(*project, transformer(4), metals, functions);
    QVERIFY2(model.valid, qPrintable(model.invalidReason));
    const cWindingsAtFrequency low = windingsAtFrequency(model, 1e6);
    const cWindingsAtFrequency high = windingsAtFrequency(model, 20e9);
    QVERIFY2(low.solved && high.solved, qPrintable(low.reason + high.reason));
    auto relative = [](double a, double b) { return std::fabs(a / b - 1); };
    QVERIFY2(relative(low.resistancePrimary, model.resistancePrimary(0)) < 0.01,
             qPrintable(QStringLiteral("%1 against %2").arg(low.resistancePrimary).arg(model.resistancePrimary(0))));
    QVERIFY(relative(low.inductancePrimary, model.inductancePrimary) < 1e-3);
    QVERIFY(relative(low.mutualInductance, model.mutualInductance) < 1e-3);
    QVERIFY(relative(low.coupling, model.coupling) < 1e-3);
    QVERIFY(high.resistancePrimary > 1.2 * low.resistancePrimary);
    QVERIFY(high.inductancePrimary < low.inductancePrimary);
    QVERIFY(high.inductancePrimary > 0.9 * low.inductancePrimary);
    QVERIFY2(high.coupling > 0 && high.coupling < 1 && relative(high.coupling, low.coupling) < 0.05,
             qPrintable(QStringLiteral("k %1 and %2").arg(high.coupling).arg(low.coupling)));
    QVERIFY(relative(high.resistanceSecondary, high.resistancePrimary) < 1e-4);
    QVERIFY(relative(high.inductanceSecondary, high.inductancePrimary) < 1e-4);

    QString problem;
    const QString text = spiceWindingsSubcircuit(model, 20e9, "xfmr", "t", &problem, &high);
    QVERIFY2(text.contains(QStringLiteral("K12 L1 L2 %1\n").arg(high.coupling, 0, 'g', 12)), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("filament solve")));
}

QTEST_APPLESS_MAIN(TestWindingsElectrical)
#include "tst_windingselectrical.moc"
