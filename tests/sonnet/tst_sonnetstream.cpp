// The reading model: words, numbers that leave a non-number word in place,
// lines, and the end of the input.

#include "sonnetstream.h"

#include <QTest>
#include <cmath>
#include <cstdint>
#include <limits>

class TestSonnetStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void numbers_data();
    void numbers();
    void wordAfterFailedNumber();
    void linesAfterNumbers();
    void pastTheEnd();
    void fixedVertices_data();
    void fixedVertices();
    void fixedAsQtWritesThem();
    void bufferGrowth();
    void writtenNumbers_data();
    void writtenNumbers();
};

void TestSonnetStream::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("asDouble");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<QString>("left");

    QTest::newRow("plain") << "12 x" << 12.0 << 12 << "x";
    QTest::newRow("exponent") << "5.8e7 x" << 5.8e7 << 0 << "5.8e7";
    QTest::newRow("leading point") << ".125 x" << 0.125 << 0 << ".125";
    QTest::newRow("negative") << "-3 x" << -3.0 << -3 << "x";
    QTest::newRow("plus sign") << "+3 x" << 3.0 << 3 << "x";
    QTest::newRow("leading zero is decimal") << "010 x" << 10.0 << 10 << "x";
    QTest::newRow("hex is no number") << "0x10 x" << 0.0 << 0 << "0x10";
    QTest::newRow("comma is no decimal point") << "1,5 x" << 0.0 << 0 << "1,5";
    QTest::newRow("number glued to word") << "1.5abc x" << 0.0 << 0 << "1.5abc";
    QTest::newRow("keyword") << "END GEO" << 0.0 << 0 << "END";
    QTest::newRow("huge int clamps") << "99999999999 x" << 99999999999.0 << 2147483647 << "x";
    QTest::newRow("line end before number") << "\n\n  7 x" << 7.0 << 7 << "x";
    QTest::newRow("carriage return is a blank") << "4\r\nx" << 4.0 << 4 << "x";
}

// A number that does not parse reads as 0 and leaves its word for the next read.
void TestSonnetStream::numbers()
{
    QFETCH(QString, text);
    QFETCH(double, asDouble);
    QFETCH(int, asInt);
    QFETCH(QString, left);

    QString a = text;
    QTextStream da(&a, QIODevice::ReadOnly);
    QCOMPARE(sonnetReadDouble(da), asDouble);
    if (asDouble == 0)
        QCOMPARE(sonnetReadWord(da), left);

    QString b = text;
    QTextStream ib(&b, QIODevice::ReadOnly);
    QCOMPARE(sonnetReadInt(ib), asInt);
    QCOMPARE(sonnetReadWord(ib), left);
}

void TestSonnetStream::wordAfterFailedNumber()
{
    QString text = "1 END 2";
    QTextStream in(&text, QIODevice::ReadOnly);
    QCOMPARE(sonnetReadDouble(in), 1.0);
    QCOMPARE(sonnetReadDouble(in), 0.0);
    QCOMPARE(sonnetReadDouble(in), 0.0); // still at END, still no hang
    QCOMPARE(sonnetReadWord(in), QStringLiteral("END"));
    QCOMPARE(sonnetReadDouble(in), 2.0);
    QCOMPARE(in.status(), QTextStream::Ok);
    QCOMPARE(sonnetReadUInt(in), 0u);
}

// A line read takes the rest of the current line, even right after a number.
void TestSonnetStream::linesAfterNumbers()
{
    QString text = "3 rest of line\r\n4\nnext\n";
    QTextStream in(&text, QIODevice::ReadOnly);
    QCOMPARE(sonnetReadInt(in), 3);
    QCOMPARE(sonnetReadLine(in), QStringLiteral(" rest of line"));
    QCOMPARE(sonnetReadInt(in), 4);
    QCOMPARE(sonnetReadLine(in), QString());
    QCOMPARE(sonnetPeekLine(in), QStringLiteral("next"));
    QVERIFY(!sonnetAtEnd(in));
    QCOMPARE(sonnetReadLine(in), QStringLiteral("next"));
    QVERIFY(sonnetAtEnd(in));
}

void TestSonnetStream::pastTheEnd()
{
    QString text = "  \n ";
    QTextStream in(&text, QIODevice::ReadOnly);
    QVERIFY(sonnetAtEnd(in));
    QCOMPARE(sonnetReadWord(in), QString());
    QCOMPARE(sonnetReadDouble(in), 0.0);
    QCOMPARE(sonnetReadInt(in), 0);
    QCOMPARE(sonnetReadLine(in), QString());
    QCOMPARE(sonnetReadLine(in), QString());
}

// Vertex coordinates as a text stream writes them with 7 decimals: exact
// ties away from zero, the sign kept by a negative value that rounds to zero.
void TestSonnetStream::fixedVertices_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << 0.25 << "0.2500000";
    QTest::newRow("rounded half up") << 3.141592653589793 << "3.1415927";
    QTest::newRow("negative") << -1520.123456789 << "-1520.1234568";
    QTest::newRow("exact tie away from zero") << 0.00390625 << "0.0039063";
    QTest::newRow("negative exact tie away from zero") << -0.00390625 << "-0.0039063";
    QTest::newRow("just below a tie") << std::nextafter(0.00390625, 0.0) << "0.0039062";
    QTest::newRow("just above a tie") << std::nextafter(0.00390625, 1.0) << "0.0039063";
    QTest::newRow("carry into the units") << 1.99999999 << "2.0000000";
    QTest::newRow("below 1e8 rounding to nine digits") << 99999999.999999985 << "100000000.0000000";
    QTest::newRow("above 1e8") << 123456789.125 << "123456789.1250000";
    QTest::newRow("negative zero") << -0.0 << "0.0000000";
    QTest::newRow("negative rounding to zero") << -1e-9 << "-0.0000000";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "nan";
    QTest::newRow("infinite") << -std::numeric_limits<double>::infinity() << "-inf";
}

void TestSonnetStream::fixedVertices()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    // Both places: as x (before the blank) and as y (at the end).
    cSonWriter writer;
    writer.fixed(value, 1).endl().fixed(1, value);
    QCOMPARE(writer.text(), text + QLatin1String(" 1.0000000\n1.0000000 ") + text);
}

// The writer's own digits against Qt's fixed form, for values of every
// magnitude a layout has (1e-9 to 1e8, both signs), drawn from a fixed seed,
// and for the values one unit of 1e-7 to each side of them.
void TestSonnetStream::fixedAsQtWritesThem()
{
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 20000; ++i) {
        const double mantissa = double(next() >> 11) / double(std::uint64_t(1) << 53);
        const int exponent = int(next() % 18) - 9;
        const double sign = next() % 2 ? -1.0 : 1.0;
        const double base = sign * mantissa * std::pow(10.0, exponent);
        for (const double value : {base, base + 1e-7, base - 1e-7, std::nextafter(base, 0.0)}) {
            cSonWriter writer;
            writer.fixed(value, value);
            const QString qt = QString::number(value, 'f', 7);
            QCOMPARE(writer.text(), qt + QLatin1Char(' ') + qt);
        }
    }
}

// Text written across many growths of the buffer, and on after the bytes
// were taken: nothing lost, the bytes taken stay as they were.
void TestSonnetStream::bufferGrowth()
{
    cSonWriter writer;
    QByteArray expected;
    for (int i = 0; i < 30000; ++i) {
        writer << i << ' ';
        expected += QByteArray::number(i) + ' ';
    }
    const QByteArray first = writer.bytes();
    QCOMPARE(first, expected);
    writer.fixed(1.5, -2.25).endl() << QStringLiteral("END \u00e9");
    QCOMPARE(writer.bytes(), expected + "1.5000000 -2.2500000\nEND \xc3\xa9");
    QCOMPARE(first, expected);

    cSonWriter reserved;
    reserved.reserve(1 << 20);
    reserved << "GEO" << '\n';
    QCOMPARE(reserved.bytes(), QByteArray("GEO\n"));
    QCOMPARE(reserved.text(), QStringLiteral("GEO\n"));
}

// Numbers other than vertices: six significant digits where that reads
// back as the same value (so such files stay as they were), else the fewest
// digits that do.
void TestSonnetStream::writtenNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole") << 50.0 << "50";
    QTest::newRow("exponent form kept") << 5.8e7 << "5.8e+07";
    QTest::newRow("small") << 1e-5 << "1e-05";
    QTest::newRow("six digits") << 123456.0 << "123456";
    QTest::newRow("seven digits, exact") << 1234567.0 << "1234567";
    QTest::newRow("1 mm in mil") << 39.3700787 << "39.3700787";
    QTest::newRow("1 um in mil") << 0.0393700787 << "0.0393700787";
    QTest::newRow("a third") << 1.0 / 3 << "0.3333333333333333";
    QTest::newRow("just above one") << 1.0000005 << "1.0000005";
    QTest::newRow("small, many digits") << 1.2345678e-7 << "1.2345678e-07";
    QTest::newRow("six-digit tie") << 0.00390625 << "0.00390625";
    QTest::newRow("negative") << -2.54e-5 << "-2.54e-05";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "nan";
    QTest::newRow("infinite") << -std::numeric_limits<double>::infinity() << "-inf";
}

void TestSonnetStream::writtenNumbers()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    cSonWriter writer;
    writer << value;
    QCOMPARE(writer.text(), text);
    if (std::isfinite(value)) {
        QString written = writer.text();
        QTextStream in(&written, QIODevice::ReadOnly);
        QCOMPARE(sonnetReadDouble(in), value);
    }
}

QTEST_APPLESS_MAIN(TestSonnetStream)
#include "tst_sonnetstream.moc"
