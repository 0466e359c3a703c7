// The one reader of numbers on the command line: units and prefixes as
// engineers write them, and every ambiguity refused with its reason.

#include "batchnumbers.h"

#include <QtTest>

class TestBatchNumbers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
};

void TestBatchNumbers::accepted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("hasUnit");
    const int f = batchFrequency;
    const int l = batchInductance;
    const int x = batchLength;
    QTest::newRow("frequency, plain") << "1e9" << f << 1e9 << false;
    QTest::newRow("frequency, GHz") << "2.4GHz" << f << 2.4e9 << true;
    QTest::newRow("frequency, g") << "2.4g" << f << 2.4e9 << true;
    QTest::newRow("frequency, K") << "900K" << f << 9e5 << true;
    QTest::newRow("frequency, khz") << "900khz" << f << 9e5 << true;
    QTest::newRow("frequency, M") << "900M" << f << 9e8 << true;
    QTest::newRow("frequency, MEG") << "900MEG" << f << 9e8 << true;
    QTest::newRow("frequency, meg") << "900meg" << f << 9e8 << true;
    QTest::newRow("frequency, Hz alone") << "50 Hz" << f << 50.0 << true;
    QTest::newRow("inductance, plain") << "2.5" << l << 2.5 << false;
    QTest::newRow("inductance, n") << "2.5n" << l << 2.5e-9 << true;
    QTest::newRow("inductance, nh") << "2.5nh" << l << 2.5e-9 << true;
    QTest::newRow("inductance, nH") << "2.5nH" << l << 2.5e-9 << true;
    QTest::newRow("inductance, PH") << "500PH" << l << 500e-12 << true;
    QTest::newRow("inductance, u") << "1u" << l << 1e-6 << true;
    QTest::newRow("inductance, mH") << "1mH" << l << 1e-3 << true;
    QTest::newRow("inductance, H") << "1.5e-9H" << l << 1.5e-9 << true;
    QTest::newRow("length, plain") << "8" << x << 8.0 << false;
    QTest::newRow("length, um in um") << "8um" << x << 8.0 << true;
    QTest::newRow("length, mm in um") << "0.5mm" << x << 500.0 << true;
    QTest::newRow("length, UM") << "8UM" << x << 8.0 << true;
    QTest::newRow("length, converted to its decimal") << "0.01mm" << x << 10.0 << true;
    QTest::newRow("plain, exponent") << "1.5e3" << int(batchPlain) << 1500.0 << false;
}

void TestBatchNumbers::accepted()
{
    QFETCH(QString, text);
    QFETCH(int, quantity);
    QFETCH(double, value);
    QFETCH(bool, hasUnit);
    const cBatchNumber n = batchReadNumber(text, cBatchQuantity(quantity), QStringLiteral("um"));
    QCOMPARE(n.error, QString());
    QCOMPARE(n.value, value);
    QCOMPARE(n.hasUnit, hasUnit);
}

void TestBatchNumbers::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("error");
    QTest::newRow("frequency, m") << "2.4m" << int(batchFrequency)
                                  << "'2.4m' is ambiguous: m is milli to SPICE and mega to others";
    QTest::newRow("frequency, X") << "2.4X" << int(batchFrequency) << "'2.4X' is not a positive frequency in Hz";
    QTest::newRow("inductance, MH") << "2MH" << int(batchInductance) << "'2MH' is ambiguous: M is mega";
    QTest::newRow("inductance, x") << "2x" << int(batchInductance) << "'2x' is not an inductance";
    QTest::newRow("length, u") << "8u" << int(batchLength) << "'8u' is not a number in the project's length unit";
    QTest::newRow("length, comma") << "1,5" << int(batchLength) << "'1,5' is not a number";
    QTest::newRow("plain, unit") << "3um" << int(batchPlain) << "'3um' is not a number";
    QTest::newRow("infinity") << "1e999" << int(batchPlain) << "'1e999' is not a finite number";
    QTest::newRow("word") << "nan" << int(batchFrequency) << "'nan' is not a number";
    QTest::newRow("empty") << "" << int(batchLength) << "'' is not a number";
}

void TestBatchNumbers::refused()
{
    QFETCH(QString, text);
    QFETCH(int, quantity);
    QFETCH(QString, error);
    const cBatchNumber n = batchReadNumber(text, cBatchQuantity(quantity), QStringLiteral("um"));
    QVERIFY2(n.error.startsWith(error), qPrintable(n.error));
}

QTEST_APPLESS_MAIN(TestBatchNumbers)
#include "tst_batchnumbers.moc"
