#include "designsolver.h"
#include "designtarget.h"
#include "windingselectrical.h"
#include "sontemplate.h"
#include "spiralelectrical.h"

#include <QtTest>

namespace {

// A model with the form of the real ones (inductance grows with the turns
// squared and with the mean radius), cheap and exactly invertible.
double meanRadius(const cSpiralParameters& p)
{
    return p.radius + 0.5 * p.turns * (p.spiralWidth + p.spacing);
}

cDesignModel model()
{
    cDesignModel m;
    m.inductance = [](const cSpiralParameters& p) { return 1e-11 * p.turns * p.turns * meanRadius(p); };
    m.extent = [](const cSpiralParameters& p) {
        const double d = 2 * (p.radius + p.turns * (p.spiralWidth + p.spacing) + p.spiralWidth);
        return std::make_pair(d, d);
    };
    return m;
}

// The example template with its level setup; null when it does not read.
std::unique_ptr<cSonProject> exampleTemplate(QStringList* metals, QStringList* functions)
{
    cSonProject* loaded = nullptr;
    if (sonnetFileRead(QStringLiteral(VOLUTOR_EXAMPLES "/rfic-2metal-um.son"), &loaded) != 0)
        return nullptr;
    std::unique_ptr<cSonProject> project(loaded);
    sonnetTemplateLevels(*project, metals, functions);
    return project;
}

cDesignRequest request(int shape, double target)
{
    cDesignRequest r;
    r.base.shape = shape;
    r.target = target;
    r.widths = {8};
    r.spacings = {4};
    r.sides = {8};
    r.unit = QStringLiteral("um");
    return r;
}

} // namespace

class tst_DesignSolver : public QObject
{
    Q_OBJECT
private slots:
    void turnSteps();
    void findsForwardGeometry_data();
    void findsForwardGeometry();
    void everyCandidateWithinTolerance();
    void limits_data();
    void limits();
    void checksReject();
    void fillBound_data();
    void fillBound();
    void noFiniteInductance();
    void targetFromElectricalModel_data();
    void targetFromElectricalModel();
    void transformerForL1AndCoupling_data();
    void transformerForL1AndCoupling();
};

void tst_DesignSolver::turnSteps()
{
    const QVector<double> quarter = designTurns(spiralRound);
    QCOMPARE(quarter.first(), 1.0);
    QCOMPARE(quarter.at(1), 1.25);
    QCOMPARE(quarter.last(), 99.75);
    const QVector<double> whole = designTurns(spiralNSidedDifferential);
    QCOMPARE(whole.size(), 99);
    QCOMPARE(whole.last(), 99.0);
}

void tst_DesignSolver::findsForwardGeometry_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<double>("turns");
    QTest::addColumn<double>("radius");
    QTest::newRow("round 3.25 turns") << int(spiralRound) << 3.25 << 45.5;
    QTest::newRow("n-sided 1 turn") << int(spiralNSided) << 1.0 << 120.0;
    QTest::newRow("differential 4 turns") << int(spiralDifferential) << 4.0 << 30.125;
}

// A target taken from the model's own value for a geometry gives that
// geometry back among the candidates.
void tst_DesignSolver::findsForwardGeometry()
{
    QFETCH(int, shape);
    QFETCH(double, turns);
    QFETCH(double, radius);
    cDesignRequest r = request(shape, 0);
    cSpiralParameters p = r.base;
    p.turns = turns;
    p.radius = radius;
    p.spiralWidth = 8;
    p.spacing = 4;
    r.target = model().inductance(p);
    r.maxExtent = 2000;
    const cDesignResult result = designSearch(r, model());
    bool found = false;
    for (const cDesignCandidate& c : result.candidates) {
        if (c.parameters.turns == turns)
            found = qAbs(c.parameters.radius - radius) <= 0.001;
    }
    QVERIFY2(found, qPrintable(QStringLiteral("%1 candidates").arg(result.candidates.size())));
}

void tst_DesignSolver::everyCandidateWithinTolerance()
{
    cDesignRequest r = request(spiralNSided, 2e-9);
    r.widths = {6, 8, 10};
    r.spacings = {2, 3};
    r.sides = {4, 8};
    r.tolerance = 0.01;
    r.maxExtent = 400;
    const cDesignResult result = designSearch(r, model());
    QVERIFY(result.candidates.size() > 10);
    for (const cDesignCandidate& c : result.candidates) {
        QVERIFY(qAbs(c.evaluation.inductance / 2e-9 - 1) <= 0.01);
        QVERIFY(qMax(c.evaluation.extentX, c.evaluation.extentY) <= 400);
        QVERIFY(c.parameters.radius >= 0.001);
    }
}

void tst_DesignSolver::limits_data()
{
    QTest::addColumn<double>("target");
    QTest::addColumn<double>("maxExtent");
    QTest::addColumn<QString>("limit");
    QTest::newRow("too small for one turn") << 1e-14 << 0.0 << "the minimum radius 0.001 um";
    QTest::newRow("too large for the extent") << 1e-6 << 100.0 << "the extent limit 100 um";
}

void tst_DesignSolver::limits()
{
    QFETCH(double, target);
    QFETCH(double, maxExtent);
    QFETCH(QString, limit);
    cDesignRequest r = request(spiralRound, target);
    r.maxExtent = maxExtent;
    const cDesignResult result = designSearch(r, model());
    QVERIFY(result.candidates.isEmpty());
    QVERIFY(result.hasNearest);
    QVERIFY2(result.limit.startsWith(limit), qPrintable(result.limit));
}

void tst_DesignSolver::checksReject()
{
    cDesignRequest r = request(spiralRound, 2e-9);
    r.maxExtent = 1000;
    r.maxFill = 1; // filled spirals are fillBound's matter
    cDesignModel m = model();
    m.problem = [](const cSpiralParameters& p) {
        return p.turns < 3 ? QStringLiteral("leaves the box") : QString();
    };
    const cDesignResult result = designSearch(r, m);
    QVERIFY(!result.candidates.isEmpty());
    for (const cDesignCandidate& c : result.candidates)
        QVERIFY(c.parameters.turns >= 3);
}

// Spirals filled to the centre are no candidates, and the radius found is
// the decimal it prints as (4.012, not 4.0120000000000005).
void tst_DesignSolver::fillBound_data()
{
    QTest::addColumn<double>("target");
    QTest::addColumn<double>("maxFill");
    QTest::addColumn<double>("minRadius");
    QTest::newRow("default bound") << 10e-9 << 0.8 << 0.001;
    QTest::newRow("tight bound") << 10e-9 << 0.4 << 0.001;
    QTest::newRow("minimum radius") << 2e-9 << 1.0 << 30.0;
}

void tst_DesignSolver::fillBound()
{
    QFETCH(double, target);
    QFETCH(double, maxFill);
    QFETCH(double, minRadius);
    cDesignRequest r = request(spiralRound, target);
    r.maxExtent = 2000;
    r.maxFill = maxFill;
    r.minRadius = minRadius;
    const cDesignResult result = designSearch(r, model());
    QVERIFY(!result.candidates.isEmpty());
    for (const cDesignCandidate& c : result.candidates) {
        const double outer = qMax(c.evaluation.extentX, c.evaluation.extentY);
        const double fill = (outer - 2 * c.parameters.radius) / (outer + 2 * c.parameters.radius);
        QVERIFY2(fill <= maxFill, qPrintable(QString::number(fill)));
        QVERIFY(c.parameters.radius >= minRadius);
        const QString printed = QString::number(c.parameters.radius, 'g', QLocale::FloatingPointShortest);
        QVERIFY2(!printed.contains('.') || printed.section('.', 1).size() <= 3, qPrintable(printed));
    }
}

// A model that gives NaN (a template whose values cannot be right) meets
// no target.
void tst_DesignSolver::noFiniteInductance()
{
    cDesignModel m = model();
    m.inductance = [](const cSpiralParameters&) { return std::nan(""); };
    const cDesignResult result = designSearch(request(spiralRound, 2e-9), m);
    QVERIFY(result.candidates.isEmpty());
}

void tst_DesignSolver::targetFromElectricalModel_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<double>("turns");
    QTest::addColumn<double>("radius");
    QTest::newRow("round") << int(spiralRound) << 2.5 << 60.0;
    QTest::newRow("octagon") << int(spiralNSided) << 3.0 << 45.0;
    QTest::newRow("differential") << int(spiralDifferential) << 2.0 << 70.0;
    QTest::newRow("n-sided differential") << int(spiralNSidedDifferential) << 3.0 << 80.0;
    QTest::newRow("interleaved transformer") << int(spiralTransformer) << 3.0 << 60.0;
}

// On the example template: the inductance the model gives a geometry, as a
// target, brings that geometry back; every row is within the tolerance and
// sorted by footprint.
void tst_DesignSolver::targetFromElectricalModel()
{
    QFETCH(int, shape);
    QFETCH(double, turns);
    QFETCH(double, radius);
    QStringList metals;
    QStringList functions;
    const std::unique_ptr<cSonProject> project = exampleTemplate(&metals, &functions);
    QVERIFY(project);

    cSpiralParameters p;
    p.shape = shape;
    p.turns = turns;
    p.radius = radius;
    p.spiralWidth = 8;
    p.spacing = 4;
    p.sides = 8;
    const cElectricalModel forward = spiralElectricalModel(*project, p, metals, functions);
    QVERIFY(forward.valid);

    cDesignOptions options;
    options.request.target = forward.inductance;
    options.request.tolerance = 0.01;
    options.request.base = p;
    options.request.widths = {8};
    options.request.spacings = {4};
    options.request.sides = {8};
    options.top = 1000;
    const cDesignOutcome outcome = designForTarget(*project, metals, functions, options);
    QVERIFY2(!outcome.rows.isEmpty(), qPrintable(outcome.nearestMiss));
    bool found = false;
    double lastArea = 0;
    for (const cDesignRow& row : outcome.rows) {
        QVERIFY(qAbs(row.inductance / forward.inductance - 1) <= 0.01);
        QVERIFY(row.extentX * row.extentY >= lastArea);
        lastArea = row.extentX * row.extentY;
        if (row.parameters.turns == turns && qAbs(row.parameters.radius - radius) <= 0.01)
            found = true;
    }
    QVERIFY2(found, qPrintable(QStringLiteral("%1 rows").arg(outcome.rows.size())));
}

void tst_DesignSolver::transformerForL1AndCoupling_data()
{
    QTest::addColumn<double>("secondaryTurns");
    QTest::addColumn<double>("couplingBelow"); // the least k asked, below the forward geometry's
    QTest::addColumn<bool>("reached");
    QTest::newRow("1:1, k a little below") << 0.0 << 0.01 << true;
    QTest::newRow("3:2, k a little below") << 2.0 << 0.01 << true;
    QTest::newRow("1:1, k out of reach") << 0.0 << -0.2 << false;
}

// A transformer designed for the primary's inductance L1 (the secondary
// open) and a least coupling: every row meets L1 in the windings' own model
// and couples at least as asked, and the geometry the target came from is
// among them; a coupling no geometry reaches is refused, saying the highest.
void tst_DesignSolver::transformerForL1AndCoupling()
{
    QFETCH(double, secondaryTurns);
    QFETCH(double, couplingBelow);
    QFETCH(bool, reached);
    QStringList metals;
    QStringList functions;
    const std::unique_ptr<cSonProject> project = exampleTemplate(&metals, &functions);
    QVERIFY(project);

    cSpiralParameters p;
    p.shape = spiralTransformer;
    p.turns = 3;
    p.secondaryTurns = secondaryTurns;
    p.radius = 60;
    p.spiralWidth = 10;
    p.spacing = 3;
    p.bridgeWidth = 10;
    p.sides = 8;
    const cWindingsModel forward = spiralWindingsModel(*project, p, metals, functions);
    QVERIFY2(forward.valid, qPrintable(forward.invalidReason));

    cDesignOptions options;
    options.request.target = forward.inductancePrimary;
    options.request.tolerance = 0.01;
    options.request.base = p;
    options.request.widths = {10};
    options.request.spacings = {3};
    options.request.sides = {8};
    options.minCoupling = std::min(0.999, forward.coupling - couplingBelow);
    options.top = 1000;
    const cDesignOutcome outcome = designForTarget(*project, metals, functions, options);
    if (!reached) {
        QVERIFY(outcome.rows.isEmpty());
        QVERIFY2(outcome.nearestMiss.contains(QStringLiteral("couple at most")), qPrintable(outcome.nearestMiss));
        return;
    }
    QVERIFY2(!outcome.rows.isEmpty(), qPrintable(outcome.nearestMiss));
    bool found = false;
    for (const cDesignRow& row : outcome.rows) {
        const cWindingsModel w = spiralWindingsModel(*project, row.parameters, metals, functions);
        QVERIFY(w.valid);
        QVERIFY2(qAbs(w.inductancePrimary / forward.inductancePrimary - 1) <= 0.011,
                 qPrintable(QStringLiteral("L1 %1 for %2").arg(w.inductancePrimary).arg(forward.inductancePrimary)));
        QVERIFY(w.coupling >= options.minCoupling);
        QCOMPARE(row.coupling, w.coupling);
        QCOMPARE(row.parameters.secondaryTurns, secondaryTurns);
        if (row.parameters.turns == p.turns && qAbs(row.parameters.radius - p.radius) <= 0.01)
            found = true;
    }
    QVERIFY2(found, qPrintable(QStringLiteral("%1 rows").arg(outcome.rows.size())));
}

QTEST_APPLESS_MAIN(tst_DesignSolver)
#include "tst_designsolver.moc"
