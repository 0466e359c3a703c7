#include "designranges.h"

#include <QtTest>

class tst_DesignRanges : public QObject
{
    Q_OBJECT
private slots:
    void values_data();
    void values();
    void errors_data();
    void errors();
    void noDrift();
    void largestRange();
};

void tst_DesignRanges::values_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<double>>("expected");
    QTest::newRow("one") << "6" << QVector<double> {6};
    QTest::newRow("list") << "6,8,10" << QVector<double> {6, 8, 10};
    QTest::newRow("list keeps order, drops repeats") << "10,6,10" << QVector<double> {10, 6};
    QTest::newRow("range inclusive") << "2:4:1" << QVector<double> {2, 3, 4};
    QTest::newRow("range stop off the grid") << "2:4.5:1" << QVector<double> {2, 3, 4};
    QTest::newRow("range of one") << "3:3:1" << QVector<double> {3};
    QTest::newRow("tenths") << "0.1:0.5:0.1" << QVector<double> {0.1, 0.2, 0.3, 0.4, 0.5};
    QTest::newRow("quarters") << "1:2:0.25" << QVector<double> {1, 1.25, 1.5, 1.75, 2};
    QTest::newRow("mixed digits") << "1.5:2:.25" << QVector<double> {1.5, 1.75, 2};
    QTest::newRow("list of ranges") << "1,3:4:1, 8" << QVector<double> {1, 3, 4, 8};
    QTest::newRow("exponent in a list") << "1e3,2.5e-1" << QVector<double> {1000, 0.25};
    QTest::newRow("negative start") << "-1:1:1" << QVector<double> {-1, 0, 1};
    QTest::newRow("minus zero is zero") << "-0,0" << QVector<double> {0};
    QTest::newRow("15 digits at 9 decimals") << "123456:123456.000000002:0.000000001"
                                             << QVector<double> {123456, 123456.000000001, 123456.000000002};
}

void tst_DesignRanges::values()
{
    QFETCH(QString, text);
    QFETCH(QVector<double>, expected);
    const cDesignRange range = designParseRange(text);
    QCOMPARE(range.error, QString());
    QCOMPARE(range.values, expected);
}

void tst_DesignRanges::errors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << "" << "'' is not a number";
    QTest::newRow("word") << "six" << "'six' is not a number";
    QTest::newRow("empty item") << "6,,8" << "'' is not a number";
    QTest::newRow("two colons") << "1:2" << "'1:2' is not a range start:stop:step";
    QTest::newRow("four parts") << "1:2:3:4" << "'1:2:3:4' is not a range start:stop:step";
    QTest::newRow("zero step") << "1:2:0" << "the step of '1:2:0' is not positive";
    QTest::newRow("negative step") << "2:1:-1" << "the step of '2:1:-1' is not positive";
    QTest::newRow("backwards") << "2:1:1" << "the range '2:1:1' ends before it starts";
    QTest::newRow("exponent in a range") << "1e3:2e3:1" << "'1e3' in the range '1e3:2e3:1' is not a decimal number of at most 15 "
                                                                   "digits before and 9 after the point";
    QTest::newRow("infinity") << "inf" << "'inf' is not a number";
    QTest::newRow("too many") << "0:1:0.000001" << "the range '0:1:0.000001' has more than 100000 values";
    QTest::newRow("too many, after a list") << "1,2,3:100002:1" << "the range '3:100002:1' has more than 100000 values";
    QTest::newRow("digits beyond int64 once scaled")
        << "123456789012345:-123456789012345:0.000000001"
        << "the range '123456789012345:-123456789012345:0.000000001' has more digits than its steps can be counted "
           "exactly (at most 18 in all, counting the decimals of the finest of its numbers)";
    QTest::newRow("16 digits") << "1234567890123456:1234567890123457:1"
                               << "'1234567890123456' in the range '1234567890123456:1234567890123457:1' is not a "
                                  "decimal number of at most 15 digits before and 9 after the point";
}

void tst_DesignRanges::errors()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QCOMPARE(designParseRange(text).error, error);
}

// Adding 0.1 in floating point a thousand times ends near 99.9999999999986;
// the range counts decimal steps, so every value is the double its text reads as.
// Repeats are dropped as they come, in constant time each: the most values
// a range may have are read at once (this took seconds when each value was
// looked for in the list before it).
void tst_DesignRanges::largestRange()
{
    const cDesignRange range = designParseRange(QStringLiteral("0.001:99.999:0.001,50"));
    QCOMPARE(range.error, QString());
    QCOMPARE(range.values.size(), 99999);
    QCOMPARE(range.values.last(), 99.999);
}

void tst_DesignRanges::noDrift()
{
    const cDesignRange range = designParseRange(QStringLiteral("0:100:0.1"));
    QCOMPARE(range.values.size(), 1001);
    for (int i = 0; i < range.values.size(); ++i) {
        const QString text = QString::number(i / 10) + QLatin1Char('.') + QString::number(i % 10);
        QCOMPARE(range.values.at(i), text.toDouble());
    }
}

QTEST_APPLESS_MAIN(tst_DesignRanges)
#include "tst_designranges.moc"
