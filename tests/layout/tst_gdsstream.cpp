// The GDSII stream at byte level: the 8-byte excess-64 real against known
// patterns, the record framing, and one whole small library.

#include "gdslibrary.h"
#include "gdsstream.h"

#include <QTest>
#include <cmath>
#include <limits>

class TestGdsStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void real8_data();
    void real8();
    void real8RoundTrip_data();
    void real8RoundTrip();
    void records();
    void library();
};

void TestGdsStream::real8_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("bytes"); // hex

    // 1 = 1/16 * 16^1: exponent 65 (0x41), mantissa 0x10000000000000.
    QTest::newRow("1") << 1.0 << QByteArray("4110000000000000");
    QTest::newRow("-1, sign bit") << -1.0 << QByteArray("c110000000000000");
    QTest::newRow("10") << 10.0 << QByteArray("41a0000000000000");
    QTest::newRow("-10") << -10.0 << QByteArray("c1a0000000000000");
    QTest::newRow("2") << 2.0 << QByteArray("4120000000000000");
    QTest::newRow("0.5") << 0.5 << QByteArray("4080000000000000");
    QTest::newRow("1/16, smallest mantissa") << 0.0625 << QByteArray("4010000000000000");
    QTest::newRow("3") << 3.0 << QByteArray("4130000000000000");
    QTest::newRow("0") << 0.0 << QByteArray("0000000000000000");
    QTest::newRow("-0") << -0.0 << QByteArray("0000000000000000");
    // The UNITS record of a 1 nm database in 1 um user units.
    QTest::newRow("0.001 user units per database unit") << 1e-3 << QByteArray("3e4189374bc6a7f0");
    QTest::newRow("1e-9 metres per database unit") << 1e-9 << QByteArray("3944b82fa09b5a54");
    QTest::newRow("0.1") << 0.1 << QByteArray("401999999999999a");
    QTest::newRow("mil in metres") << 2.54e-5 << QByteArray("3d1aa242b58735ea");
    QTest::newRow("1e-6") << 1e-6 << QByteArray("3c10c6f7a0b5ed8d");
    QTest::newRow("too large: the largest") << 1e300 << QByteArray("7fffffffffffffff");
    QTest::newRow("-infinity: the most negative") << -std::numeric_limits<double>::infinity()
                                                  << QByteArray("ffffffffffffffff");
    QTest::newRow("too small: 0") << 1e-300 << QByteArray("0000000000000000");
}

void TestGdsStream::real8()
{
    QFETCH(double, value);
    QFETCH(QByteArray, bytes);
    QCOMPARE(gdsReal8(value).toHex(), bytes);
}

void TestGdsStream::real8RoundTrip_data()
{
    QTest::addColumn<double>("value");
    for (double v : {1e-3, 1e-9, 2.54e-5, 123.456, -987654.321, 1.0 / 3, 7.2e75, -5.4e-79, 0.0625 - 1e-17})
        QTest::newRow(qPrintable(QString::number(v, 'g', 17))) << v;
}

// Every double in range converts exactly: 56 mantissa bits hold its 53.
void TestGdsStream::real8RoundTrip()
{
    QFETCH(double, value);
    QCOMPARE(gdsReal8Value(gdsReal8(value)), value);
}

// Length (header included), record type, data type, big-endian data; odd
// texts padded with one NUL.
void TestGdsStream::records()
{
    QByteArray bytes;
    cGdsStream gds(&bytes);
    gds.noData(cGdsRecord::ENDEL);
    QCOMPARE(bytes.toHex(), QByteArray("00041100"));

    bytes.clear();
    gds.int2(cGdsRecord::LAYER, {258});
    QCOMPARE(bytes.toHex(), QByteArray("00060d020102"));

    bytes.clear();
    gds.int4(cGdsRecord::XY, {1, -2});
    QCOMPARE(bytes.toHex(), QByteArray("000c100300000001fffffffe"));

    bytes.clear();
    gds.ascii(cGdsRecord::STRING, "CT");
    QCOMPARE(bytes.toHex(), QByteArray("000619064354"));
    bytes.clear();
    gds.ascii(cGdsRecord::STRNAME, "P1x");
    QCOMPARE(bytes.toHex(), QByteArray("0008060650317800"));

    bytes.clear();
    gds.real8(cGdsRecord::UNITS, {1e-3, 1e-9});
    QCOMPARE(bytes.toHex(), QByteArray("001403053e4189374bc6a7f03944b82fa09b5a54"));

    bytes.clear();
    gds.bitArray(cGdsRecord::PRESENTATION, 0x0005);
    QCOMPARE(bytes.toHex(), QByteArray("000617010005"));
}

// One boundary and one label, every record in order.
void TestGdsStream::library()
{
    cGdsLibrary library;
    library.libraryName = "L1";
    library.cellName = "SQ";
    library.boundaries << cGdsBoundary {{1, 0}, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}};
    library.texts << cGdsText {{63, 2}, {5, -5}, "P1"};

    const QByteArray dates = "07d000010001000000000000" "07d000010001000000000000";
    QByteArray expected;
    expected += "000600020258";                             // HEADER 600
    expected += "001c0102" + dates;                         // BGNLIB
    expected += "000602064c31";                             // LIBNAME L1
    expected += "001403053e4189374bc6a7f03944b82fa09b5a54"; // UNITS
    expected += "001c0502" + dates;                         // BGNSTR
    expected += "000606065351";                             // STRNAME SQ
    expected += "00040800";                                 // BOUNDARY
    expected += "00060d020001";                             // LAYER 1
    expected += "00060e020000";                             // DATATYPE 0
    expected += "0024100300000000000000000000000a000000000000000a0000000a0000000000000000"; // XY
    expected += "00041100";                                 // ENDEL
    expected += "00040c00";                                 // TEXT
    expected += "00060d02003f";                             // LAYER 63
    expected += "000616020002";                             // TEXTTYPE 2
    expected += "000617010005";                             // PRESENTATION
    expected += "000c100300000005fffffffb";                 // XY
    expected += "000619065031";                             // STRING P1
    expected += "00041100";                                 // ENDEL
    expected += "00040700";                                 // ENDSTR
    expected += "00040400";                                 // ENDLIB
    QCOMPARE(gdsLibraryBytes(library).toHex(), expected);
}

QTEST_APPLESS_MAIN(TestGdsStream)
#include "tst_gdsstream.moc"
