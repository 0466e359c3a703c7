// The series-stacked inductor's model: two spirals far apart add as two
// independent inductors, each within the current-sheet expression's
// published accuracy; close together their mutual nearly doubles the sum.

#include "spiralelectrical.h"
#include "spiralestimate.h"
#include "stackedspiral.h"

#include <QtTest>
#include <cmath>

namespace {

// Two metal levels separated by `gap` um, lossless sheets.
cSonProject twoLevels(double gap)
{
    cSonProject project;
    project.dimensions.lng = QStringLiteral("UM");
    project.geo.box.xWidth = 1000;
    project.geo.box.yWidth = 1000;
    project.geo.box.xCells2 = 2000;
    project.geo.box.yCells2 = 2000;
    for (int i = 0; i < 3; ++i) {
        cSonLayer layer;
        layer.thickness = i == 1 ? gap : 100;
        layer.erel = 1;
        project.geo.layers.append(layer);
    }
    return project;
}

cSpiralParameters octagon(double turns)
{
    cSpiralParameters p;
    p.shape = spiralStacked;
    p.sides = 8;
    p.turns = turns;
    p.radius = 60;
    p.spiralWidth = 10;
    p.spacing = 5;
    return p;
}

double stackedInductance(double gap, const cSpiralParameters& p)
{
    const cElectricalModel model = spiralElectricalModel(twoLevels(gap), p, {"Lossless", "Lossless"},
                                                         {"spiral", "bridge"});
    return model.valid ? model.inductance : NAN;
}

} // namespace

class TestStackedElectrical : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void farAndNear_data();
    void farAndNear();
};

void TestStackedElectrical::farAndNear_data()
{
    QTest::addColumn<double>("turns");
    QTest::newRow("2.25 turns") << 2.25;
    QTest::newRow("3.75 turns") << 3.75;
}

void TestStackedElectrical::farAndNear()
{
    QFETCH(double, turns);
    const cSpiralParameters p = octagon(turns);
    const double far = stackedInductance(1e5, p); // 10 cm apart: no coupling left
    const double near = stackedInductance(0.5, p);
    QVERIFY(far > 0 && near > 0);

    // Far apart, each level is one planar octagonal spiral: the current-sheet
    // expression (Mohan et al., JSSC 1999, about 8 % for s <= 3 w).
    QStringList metals = {"Lossless", "Lossless"};
    QStringList functions = {"spiral", "bridge"};
    cStackedSpiral spiral(8, turns, p.radius, p.spiralWidth, p.spacing, &metals, &functions);
    double currentSheet = 0;
    double wheeler = 0;
    spiral.estimatedInductances(1e-6, &currentSheet, &wheeler);
    QVERIFY2(std::fabs(far / 2 - currentSheet) < 0.1 * currentSheet,
             qPrintable(QStringLiteral("one level %1 nH, current sheet %2 nH").arg(far / 2e-9).arg(currentSheet / 1e-9)));

    // Half a micron apart over a 10 um track the coupling is close to 1:
    // L = 2 L1 (1 + k) with k above 0.85, never above 1.
    const double k = near / far - 1;
    QVERIFY2(k > 0.85 && k < 1, qPrintable(QStringLiteral("k = %1").arg(k)));
}

QTEST_APPLESS_MAIN(TestStackedElectrical)
#include "tst_stackedelectrical.moc"
