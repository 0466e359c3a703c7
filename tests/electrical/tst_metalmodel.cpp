// The sheet resistance of every metal model the template can hold, at DC
// and with the skin effect, and the metals the model cannot know.

#include "metalmodel.h"

#include <QtTest>
#include <cmath>

namespace {
constexpr double pi = 3.141592653589793;
constexpr double mu0 = 1.25663706212e-6;

QList<cSonMetal> metals()
{
    auto metal = [](const char* name, const char* model, const char* parameters) {
        cSonMetal m(QStringLiteral("MET"));
        m.name = QLatin1String(name);
        m.model = QLatin1String(model);
        m.parameters = QLatin1String(parameters);
        return m;
    };
    return {metal("Copper", "NOR", " 5.8e7 0 3"),       metal("Thick", "TMM", " 3.5e7 0 4 2"),
            metal("Poly", "RES", " 25"),                metal("General", "SUP", " 0.02 3e-7 0 1.5"),
            metal("Zero", "SUP", " 0 0 0 0"),           metal("Sense", "SEN", " 12"),
            metal("Rough", "RUF", " 1 2 3 4 5 6"),      metal("Thin", "NOR", " 5.8e7 0 0")};
}

} // namespace

class TestMetalModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sheetResistance_data();
    void sheetResistance();
    void unknown_data();
    void unknown();
};

void TestMetalModel::sheetResistance_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("expected");

    // Normal: rho / t at DC; rho / (delta (1 - exp(-t / delta))) with the skin depth.
    const double rho = 1 / 5.8e7;
    const double t = 3e-6;
    QTest::newRow("normal, DC") << "Copper" << 0.0 << rho / t;
    for (double f : {1e8, 1e9, 1e10}) {
        const double delta = std::sqrt(rho / (pi * f * mu0));
        QTest::newRow(qPrintable(QStringLiteral("normal, %1 Hz").arg(f)))
            << "Copper" << f << rho / (delta * (1 - std::exp(-t / delta)));
    }
    const double rhoThick = 1 / 3.5e7;
    const double deltaThick = std::sqrt(rhoThick / (pi * 5e9 * mu0));
    QTest::newRow("thick metal, DC") << "Thick" << 0.0 << rhoThick / 4e-6;
    QTest::newRow("thick metal, 5 GHz") << "Thick" << 5e9 << rhoThick / (deltaThick * (1 - std::exp(-4e-6 / deltaThick)));
    QTest::newRow("resistor, DC") << "Poly" << 0.0 << 25.0;
    QTest::newRow("resistor, 10 GHz") << "Poly" << 1e10 << 25.0;
    QTest::newRow("general, DC") << "General" << 0.0 << 0.02;
    QTest::newRow("general, 1 GHz") << "General" << 1e9 << std::sqrt(0.02 * 0.02 + 9e-14 * 1e9);
    QTest::newRow("general all zero: lossless") << "Zero" << 1e9 << 0.0;
    QTest::newRow("built-in Lossless") << "Lossless" << 1e9 << 0.0;
    QTest::newRow("sense metal: no loss") << "Sense" << 1e9 << 0.0;
}

void TestMetalModel::sheetResistance()
{
    QFETCH(QString, name);
    QFETCH(double, frequency);
    QFETCH(double, expected);
    const cSheetMetal m = sheetMetal(metals(), name, 1e-6);
    QVERIFY(m.kind != cSheetMetal::unknown);
    const double r = m.sheetResistance(frequency);
    QVERIFY2(std::fabs(r - expected) <= 1e-12 * std::max(1.0, expected), qPrintable(QString::number(r)));
}

// Never silently zero: a metal the model cannot read gives no number and says why.
void TestMetalModel::unknown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("why");
    QTest::newRow("rough metal") << "Rough" << "RUF is not one this program reads";
    QTest::newRow("normal without thickness") << "Thin" << "without thickness";
    QTest::newRow("not in the template") << "Gold" << "\"Gold\" is not in the template";
}

void TestMetalModel::unknown()
{
    QFETCH(QString, name);
    QFETCH(QString, why);
    const cSheetMetal m = sheetMetal(metals(), name, 1e-6);
    QCOMPARE(m.kind, cSheetMetal::unknown);
    QVERIFY(std::isnan(m.sheetResistance(0)));
    QVERIFY2(m.problem.contains(why), qPrintable(m.problem));
}

QTEST_APPLESS_MAIN(TestMetalModel)
#include "tst_metalmodel.moc"
