// Touchstone files: synthesised files of every version, format, parameter
// and port count read back to the matrices they were made from, small
// hand-written files that pin the conventions (2-port order, normalisation,
// noise data), the conversions between S, Y and Z, and a table of bad files
// with the line each error names.

#include "testclock.h"
#include "touchstonefile.h"

#include <QtTest>
#include <cmath>
#include <functional>

namespace {

// A matrix with distinct, deterministic entries (not a physical network: the
// reader does not care); every entry away from zero so that DB is defined.
cNetworkMatrix sample(int ports, int k)
{
    cNetworkMatrix m;
    m.ports = ports;
    for (int i = 0; i < ports; ++i) {
        for (int j = 0; j < ports; ++j)
            m.at(i, j) = cComplex(0.1 + 0.07 * i + 0.013 * j + 0.001 * k, -0.2 + 0.05 * j - 0.011 * i + 0.002 * k);
    }
    return m;
}

double difference(const cNetworkMatrix& a, const cNetworkMatrix& b)
{
    double d = 0;
    for (int i = 0; i < a.ports; ++i) {
        for (int j = 0; j < a.ports; ++j)
            d = std::max(d, std::abs(a.at(i, j) - b.at(i, j)) / std::max(1e-30, std::abs(b.at(i, j))));
    }
    return d;
}

cTouchstoneData readText(const QByteArray& text, int ports, QString* error = nullptr)
{
    cTouchstoneData data;
    QString problem;
    if (!touchstoneRead(text, ports, &data, &problem) && error)
        *error = problem;
    return data;
}

// Processor time of this thread, best of three runs, in nanoseconds.
qint64 threadTime(const std::function<void()>& work)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 3; ++run) {
        const qint64 start = threadCpuNanoseconds();
        work();
        best = qMin(best, threadCpuNanoseconds() - start);
    }
    return best;
}

} // namespace

Q_DECLARE_METATYPE(cNetworkParameter)
Q_DECLARE_METATYPE(cTouchstoneFormat)

class TestTouchstoneFile : public QObject
{
    Q_OBJECT

private slots:
    void synthesised_data();
    void synthesised();
    void conventions_data();
    void conventions();
    void conversions();
    void errors_data();
    void errors();
    void portsFromName();
    void linearTime_data();
    void linearTime();
};

void TestTouchstoneFile::synthesised_data()
{
    QTest::addColumn<int>("ports");
    QTest::addColumn<int>("version");
    QTest::addColumn<cNetworkParameter>("parameter");
    QTest::addColumn<cTouchstoneFormat>("format");
    QTest::addColumn<QString>("unit");
    const char* parameterNames[] = {"S", "Y", "Z"};
    const char* formatNames[] = {"RI", "MA", "DB"};
    const char* units[] = {"Hz", "kHz", "MHz", "GHz"};
    int row = 0;
    for (int ports = 1; ports <= 4; ++ports) {
        for (int version : {1, 2}) {
            for (int parameter = 0; parameter < 3; ++parameter) {
                for (int format = 0; format < 3; ++format) {
                    const QString unit = QLatin1String(units[row++ % 4]);
                    QTest::addRow("%d-port v%d %s %s %s", ports, version, parameterNames[parameter],
                                  formatNames[format], qPrintable(unit))
                        << ports << version << cNetworkParameter(parameter) << cTouchstoneFormat(format) << unit;
                }
            }
        }
    }
}

void TestTouchstoneFile::synthesised()
{
    QFETCH(int, ports);
    QFETCH(int, version);
    QFETCH(cNetworkParameter, parameter);
    QFETCH(cTouchstoneFormat, format);
    QFETCH(QString, unit);
    cTouchstoneData made;
    made.ports = ports;
    made.parameter = parameter;
    for (int i = 0; i < ports; ++i)
        made.reference << (version == 2 ? 25.0 + 10 * i : 75.0);
    for (int k = 0; k < 5; ++k) {
        made.frequencies << 1e8 * (k + 1) + 12345;
        cNetworkMatrix m = sample(ports, k);
        if (parameter == networkZ)
            m = m + cNetworkMatrix::identity(ports); // away from S-like magnitudes
        made.matrices << m;
    }
    const QByteArray text = touchstoneText(made, version, format, unit);
    QString error;
    // Version 2.0 files carry their port count; version 1.0 files are read
    // with the name's, as the command line reads them.
    const cTouchstoneData read = readText(text, version == 1 ? ports : 0, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error + QLatin1Char('\n') + QString::fromLatin1(text)));
    QCOMPARE(read.version, version);
    QCOMPARE(read.ports, ports);
    QCOMPARE(read.parameter, parameter);
    QCOMPARE(read.format, format);
    QCOMPARE(read.reference, made.reference);
    QCOMPARE(read.frequencies.size(), made.frequencies.size());
    for (int k = 0; k < made.frequencies.size(); ++k) {
        QVERIFY(std::fabs(read.frequencies.at(k) - made.frequencies.at(k)) <= 1e-9 * made.frequencies.at(k));
        QVERIFY2(difference(read.matrices.at(k), made.matrices.at(k)) < 1e-9,
                 qPrintable(QStringLiteral("frequency %1").arg(k)));
    }
}

void TestTouchstoneFile::conventions_data()
{
    // Each file's first record, as element (row, column) = expected value.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("namePorts");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<double>("real");
    QTest::addColumn<double>("imaginary");
    QTest::addColumn<int>("frequencies");

    const QByteArray twoPort = "! 2-port, version 1.0: N11 N21 N12 N22\n# MHz S RI R 50\n"
                               "100 0.1 0 0.21 0 0.12 0 0.22 0 ! S21 is 0.21\n"
                               "200 0.1 0 0.21 0 0.12 0 0.22 0\n";
    QTest::newRow("v1 2-port order: second pair is S21") << twoPort << 2 << 1 << 0 << 0.21 << 0.0 << 2;
    QTest::newRow("v1 2-port order: third pair is S12") << twoPort << 2 << 0 << 1 << 0.12 << 0.0 << 2;
    QTest::newRow("v1 2-port port count from the first line") << twoPort << 0 << 1 << 1 << 0.22 << 0.0 << 2;
    QTest::newRow("v1 2-port noise data passed over")
        << QByteArray("# GHz S MA R 50\n1 0.5 0 0.5 90 0.5 90 0.5 0\n2 0.5 0 0.5 90 0.5 90 0.5 0\n"
                      "! noise: f NFmin mag ang Rn\n1 0.5 0.3 40 0.2\n2 0.6 0.3 45 0.2\n")
        << 2 << 1 << 0 << 0.0 << 0.5 << 2;
    QTest::newRow("v2 12_21 order: second pair is N12")
        << QByteArray("[Version] 2.0\n# Hz S RI R 50\n[Number of Ports] 2\n[Two-Port Data Order] 12_21\n"
                      "[Number of Frequencies] 1\n[Network Data]\n1e9 0.1 0 0.12 0 0.21 0 0.22 0\n[End]\n")
        << 0 << 0 << 1 << 0.12 << 0.0 << 1;
    QTest::newRow("v2 21_12 order: second pair is N21")
        << QByteArray("[Version] 2.0\n# Hz S RI R 50\n[Number of Ports] 2\n[Two-Port Data Order] 21_12\n"
                      "[Number of Frequencies] 1\n[Network Data]\n1e9 0.1 0 0.21 0 0.12 0 0.22 0\n[End]\n")
        << 0 << 1 << 0 << 0.21 << 0.0 << 1;
    QTest::newRow("v1 Z normalised to R")
        << QByteArray("# GHz Z RI R 50\n1 2 1\n") << 1 << 0 << 0 << 100.0 << 50.0 << 1;
    QTest::newRow("v1 Y normalised to R")
        << QByteArray("# GHz Y RI R 50\n1 2 1\n") << 1 << 0 << 0 << 0.04 << 0.02 << 1;
    QTest::newRow("v2 Z in ohms")
        << QByteArray("[Version] 2.0\n# GHz Z RI R 50\n[Number of Ports] 1\n[Number of Frequencies] 1\n"
                      "[Network Data]\n1 2 1\n") << 0 << 0 << 0 << 2.0 << 1.0 << 1;
    QTest::newRow("no option line: GHz S MA R 50")
        << QByteArray("1 0.5 90\n") << 1 << 0 << 0 << 0.0 << 0.5 << 1;
    QTest::newRow("DB and degrees")
        << QByteArray("# GHz S DB R 50\n1 -20 180\n") << 1 << 0 << 0 << -0.1 << 0.0 << 1;
    QTest::newRow("second option line ignored, lower case, tabs, comments")
        << QByteArray("!c\n\t# hz  s ri r 50 ! comment\n# GHz Z MA R 1\n!c\n1e9\t0.3 0.4 !c\n!c\n")
        << 1 << 0 << 0 << 0.3 << 0.4 << 1;
    QTest::newRow("3-port over three lines, comments between")
        << QByteArray("# Hz S RI R 50\n1 11 0 12 0 13 0\n! row 2\n 21 0 22 0 23 0\n 31 0 32 0 33 0\n"
                      "2 11 0 12 0 13 0\n 21 0 22 0 23 0\n 31 0 32 0 33 0\n")
        << 3 << 2 << 1 << 32.0 << 0.0 << 2;
    QTest::newRow("4-port over four lines")
        << QByteArray("# Hz S RI R 50\n1 11 0 12 0 13 0 14 0\n 21 0 22 0 23 0 24 0\n 31 0 32 0 33 0 34 0\n"
                      " 41 0 42 0 43 0 44 0\n")
        << 4 << 3 << 2 << 43.0 << 0.0 << 1;
    QTest::newRow("v2 per-port reference over two lines, lower matrix, noise, information")
        << QByteArray("[Version] 2.0\n# GHz Y RI R 50\n[Number of Ports] 3\n[Number of Frequencies] 1\n"
                      "[Reference] 50 60\n 70\n[Matrix Format] Lower\n[Network Data]\n"
                      "1 11 0\n 21 0 22 0\n 31 0 32 0 33 0\n[Noise Data]\n1 1 1 1 1\n[End]\n"
                      "[Begin Information]\nanything\n[End Information]\n")
        << 0 << 0 << 2 << 31.0 << 0.0 << 1;
}

void TestTouchstoneFile::conventions()
{
    QFETCH(QByteArray, text);
    QFETCH(int, namePorts);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(double, real);
    QFETCH(double, imaginary);
    QFETCH(int, frequencies);
    QString error;
    const cTouchstoneData data = readText(text, namePorts, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(data.frequencies.size(), frequencies);
    const cComplex v = data.matrices.first().at(row, column);
    QVERIFY2(std::abs(v - cComplex(real, imaginary)) < 1e-12,
             qPrintable(QStringLiteral("read %1 %2").arg(v.real()).arg(v.imag())));
}

void TestTouchstoneFile::conversions()
{
    // A series resistor between the ports: Y exists, Z does not, and
    // S11 = R / (R + 2 z0), S21 = 2 z0 / (R + 2 z0).
    const double r = 30;
    cNetworkMatrix s;
    s.ports = 2;
    s.at(0, 0) = s.at(1, 1) = r / (r + 100);
    s.at(0, 1) = s.at(1, 0) = 100 / (r + 100);
    const QList<double> z0 = {50, 50};
    cNetworkMatrix y;
    QVERIFY(networkConvert(s, networkS, networkY, z0, &y));
    QVERIFY(std::abs(y.at(0, 0) - 1 / r) < 1e-12 && std::abs(y.at(0, 1) + 1 / r) < 1e-12);
    cNetworkMatrix z;
    QVERIFY(!networkConvert(s, networkS, networkZ, z0, &z));
    cNetworkMatrix back;
    QVERIFY(networkConvert(y, networkY, networkS, z0, &back));
    QVERIFY(difference(back, s) < 1e-12);

    // A shunt resistor to ground at each port, different references: S, Z
    // and Y of the same network agree both ways.
    cNetworkMatrix zt;
    zt.ports = 3;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            zt.at(i, j) = i == j ? cComplex(40 + 10 * i, 5) : cComplex(10, -3 * (i + j));
    }
    const QList<double> refs = {50, 25, 100};
    cNetworkMatrix st, yt, zBack, yBack;
    QVERIFY(networkConvert(zt, networkZ, networkS, refs, &st));
    QVERIFY(networkConvert(st, networkS, networkZ, refs, &zBack));
    QVERIFY(difference(zBack, zt) < 1e-12);
    QVERIFY(networkConvert(zt, networkZ, networkY, refs, &yt));
    QVERIFY(networkConvert(st, networkS, networkY, refs, &yBack));
    QVERIFY(difference(yBack, yt) < 1e-12);
    const cNetworkMatrix unit = yt * zt;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            QVERIFY(std::abs(unit.at(i, j) - (i == j ? 1.0 : 0.0)) < 1e-12);
    }
}

void TestTouchstoneFile::errors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("namePorts");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QByteArray("! nothing\n") << 2 << "line 1: no network data";
    QTest::newRow("word in the data") << QByteArray("# GHz S RI R 50\n1 0.1 abc\n") << 1
                                      << "line 2: 'abc' is not a number";
    QTest::newRow("comma decimal") << QByteArray("# GHz S RI R 50\n1 0,1 0\n") << 1 << "line 2: '0,1' is not a number";
    QTest::newRow("nan") << QByteArray("# GHz S RI R 50\n1 nan 0\n") << 1 << "line 2: 'nan' is not a number";
    QTest::newRow("H parameters") << QByteArray("# GHz H RI R 50\n") << 2 << "line 1: H-parameters are not read";
    QTest::newRow("unknown option") << QByteArray("\n# GHz S XY R 50\n") << 2
                                    << "line 2: 'XY' on the option line is none of";
    QTest::newRow("R without value") << QByteArray("# GHz S RI R\n") << 2 << "line 1: R needs the reference";
    QTest::newRow("negative R") << QByteArray("# GHz S RI R -5\n") << 2 << "line 1: the reference resistance must be";
    QTest::newRow("too many values") << QByteArray("# GHz S RI R 50\n1 0 0 0 0 0 0 0 0 0 0\n") << 2
                                     << "line 2: 11 values: a 2-port record is one line of 9";
    QTest::newRow("record cut short") << QByteArray("# GHz S RI R 50\n1 0 0 0 0\n2 0 0\n") << 2
                                      << "line 2: 5 values: a 2-port record is one line of 9";
    QTest::newRow("truncated at the end") << QByteArray("# GHz S RI R 50\n1 0 0 0 0 0 0\n 0 0 0 0 0 0\n") << 3
                                          << "line 3: the record begun on line 2 has 13 of its 19 values";
    QTest::newRow("frequency going back, 1-port") << QByteArray("# GHz S RI R 50\n2 0 0\n1 0 0\n") << 1
                                                  << "line 3: frequency 1 does not increase";
    QTest::newRow("negative frequency") << QByteArray("# GHz S RI R 50\n-1 0 0\n") << 1
                                        << "line 2: negative frequency -1";
    QTest::newRow("first line of 5 values, no name")
        << QByteArray("# GHz S RI R 50\n1 0 0 0 0\n") << 0 << "line 2: 5 values on the first data line";
    QTest::newRow("5 ports") << QByteArray("[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 5\n") << 0
                             << "line 3: 5 ports: only 1 to 4 ports are read";
    QTest::newRow("keyword in v1") << QByteArray("# GHz S RI R 50\n[Number of Ports] 2\n") << 2
                                   << "line 2: [number of ports] in a version 1.0 file";
    QTest::newRow("version 3") << QByteArray("[Version] 3.0\n") << 0 << "line 1: [Version] '3.0' is not read";
    QTest::newRow("unknown keyword") << QByteArray("[Version] 2.0\n[Colour] red\n") << 0
                                     << "line 2: unknown keyword [colour]";
    QTest::newRow("network data without ports")
        << QByteArray("[Version] 2.0\n# GHz S RI R 50\n[Network Data]\n") << 0
        << "line 3: [Network Data] before [Number of Ports]";
    QTest::newRow("2-port without data order")
        << QByteArray("[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 2\n[Number of Frequencies] 1\n"
                      "[Network Data]\n") << 0 << "line 5: a 2-port file needs [Two-Port Data Order]";
    QTest::newRow("frequency count wrong")
        << QByteArray("[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 1\n[Number of Frequencies] 2\n"
                      "[Network Data]\n1 0 0\n[End]\n") << 0
        << "line 7: [Number of Frequencies] is 2 but the file holds 1";
    QTest::newRow("too many references")
        << QByteArray("[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 1\n[Reference] 50 50\n") << 0
        << "line 4: [Reference] has more values than the 1 ports";
    QTest::newRow("mixed mode") << QByteArray("[Version] 2.0\n[Mixed-Mode Order] D2,1 C2,1\n") << 0
                                << "line 2: mixed-mode data is not read";
    QTest::newRow("unclosed keyword") << QByteArray("[Version 2.0\n") << 0 << "line 1: a keyword without its closing";
    QTest::newRow("numbers before network data")
        << QByteArray("[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 1\n1 0 0\n") << 0
        << "line 4: numbers outside [Network Data]";
    QTest::newRow("binary") << QByteArray("# GHz S RI R 50\n1 0\0 0\n", 22) << 1 << "line 2: a NUL byte";
    QTest::newRow("name says 3, data is 2-port by lines")
        << QByteArray("# GHz S RI R 50\n1 0 0 0 0 0 0 0 0\n") << 3
        << "line 2: the record begun on line 2 has 9 of its 19 values";
    QTest::newRow("option line after the data") << QByteArray("1 0.5 0\n# Hz S RI R 50\n") << 1
                                                << "line 2: the option line (# ...) must come before the data";
    QTest::newRow("second port count")
        << QByteArray("[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 1\n[Number of Ports] 2\n") << 0
        << "line 4: a second [Number of Ports]";
    QTest::newRow("keyword inside the data")
        << QByteArray("[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 1\n[Number of Frequencies] 2\n"
                      "[Network Data]\n1 0 0\n[Reference] 75\n2 0 0\n") << 0
        << "line 7: [reference] after [Network Data]";
    QTest::newRow("DB out of range") << QByteArray("# GHz S DB R 50\n1 1e300 0\n") << 1
                                     << "line 2: a value out of range in the record of frequency 1";
}

void TestTouchstoneFile::errors()
{
    QFETCH(QByteArray, text);
    QFETCH(int, namePorts);
    QFETCH(QString, message);
    cTouchstoneData data;
    QString error;
    QVERIFY(!touchstoneRead(text, namePorts, &data, &error));
    QVERIFY2(error.startsWith(message), qPrintable(error));
}

void TestTouchstoneFile::portsFromName()
{
    QCOMPARE(touchstonePortsFromName(QStringLiteral("/a/b/ind.s2p")), 2);
    QCOMPARE(touchstonePortsFromName(QStringLiteral("IND.S3P")), 3);
    QCOMPARE(touchstonePortsFromName(QStringLiteral("ind.ts")), 0);
    QCOMPARE(touchstonePortsFromName(QStringLiteral("ind.s2p.txt")), 0);
}

void TestTouchstoneFile::linearTime_data()
{
    // Text made of n repetitions of a piece: 8n may take at most 16 times as
    // long as n (a quadratic takes 64), with a margin for a busy machine.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<int>("n");
    QTest::newRow("many records") << QByteArray("# Hz S RI R 50\n") << QByteArray("1 0.5 0.25 ! c\n") << 20000;
    QTest::newRow("one long line of numbers") << QByteArray("# Hz S RI R 50\n1") << QByteArray(" 0.5") << 20000;
    QTest::newRow("one long comment") << QByteArray("!") << QByteArray("ab ") << 50000;
    QTest::newRow("long reference list") << QByteArray("[Version] 2.0\n[Number of Ports] 1\n[Reference]")
                                         << QByteArray(" 50") << 20000;
}

void TestTouchstoneFile::linearTime()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, piece);
    QFETCH(int, n);
    auto run = [&](int count) {
        const QByteArray text = head + piece.repeated(count);
        return threadTime([&] {
            cTouchstoneData data;
            QString error;
            touchstoneRead(text, 0, &data, &error);
        });
    };
    const qint64 small = run(n);
    const qint64 large = run(8 * n);
    QVERIFY2(large < 16 * small + 50000000,
             qPrintable(QStringLiteral("n: %1 ms, 8n: %2 ms").arg(small / 1e6).arg(large / 1e6)));
}

QTEST_APPLESS_MAIN(TestTouchstoneFile)
#include "tst_touchstonefile.moc"
