// volutor-batch results as a user runs it: a Touchstone file made from a
// known pi network read back in every output format, the comparison with
// the estimate of a created project, the plot, and a table of refusals.

#include "batchrun.h"
#include "circuittestutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// 3 ohm, 2 nH, 100 fF at each port: self-resonance where
// w^2 = 1 / (L C) - (R / L)^2 with port 2 grounded.
const double r = 3, l = 2e-9, c = 100e-15;

QByteArray piFile(int version, cTouchstoneFormat format)
{
    QList<double> f;
    for (int k = 1; k <= 40; ++k)
        f << 0.5e9 * k;
    const QList<cBranch> circuit = {resistorInductor(1, 2, r, l), capacitor(1, 0, c), capacitor(2, 0, c)};
    return touchstoneText(circuitData(circuit, 2, 2, f), version, format);
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestBatchResults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void json();
    void textAndCsv();
    void comparisonAndPlot();
    void refusals_data();
    void refusals();
    void touchstoneRequest();

private:
    QTemporaryDir dir;
    QString data;
};

void TestBatchResults::initTestCase()
{
    QVERIFY(dir.isValid());
    data = dir.filePath("pi.s2p");
    QVERIFY(write(data, piFile(1, touchstoneMagnitudeAngle)));
}

void TestBatchResults::json()
{
    const Run run = batch({"results", data, "--format", "json"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QJsonObject o = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(o.value("mode").toString(), QString("single"));
    const double resonance = std::sqrt(1 / (l * c) - r * r / (l * l)) / (2 * 3.14159265358979323846);
    QVERIFY(std::fabs(o.value("self_resonance").toDouble() - resonance) < 0.01 * resonance);
    // L_eff at 0.5 GHz: Im(1 / (1 / (R + jwL) + jwC)) / w.
    const double w = 2 * 3.14159265358979323846 * 0.5e9;
    const cComplex z = 1.0 / (1.0 / cComplex(r, w * l) + cComplex(0, w * c));
    QVERIFY(std::fabs(o.value("inductance").toDouble() - z.imag() / w) < 1e-6 * l);
    QVERIFY(o.value("quality_peak").toDouble() > 0);
    QVERIFY(o.value("quality_peak_frequency").toDouble() < resonance);
    QVERIFY(o.contains("fit_residual"));
    const QJsonArray points = o.value("points").toArray();
    QCOMPARE(points.size(), 40);
    const QJsonObject first = points.first().toObject();
    for (const char* key : {"frequency", "inductance_effective", "resistance", "quality_factor"})
        QVERIFY2(first.contains(key), key);
    QCOMPARE(first.value("frequency").toDouble(), 0.5e9);
    QVERIFY(std::fabs(first.value("resistance").toDouble() - z.real()) < 1e-6 * z.real());
}

void TestBatchResults::textAndCsv()
{
    const Run text = batch({"results", data});
    QVERIFY2(text.status == 0, qPrintable(text.err));
    QVERIFY(text.out.contains("mode: single (port 1; port 2 grounded)"));
    QVERIFY(text.out.contains("self-resonance: 11.2"));
    QVERIFY(text.out.contains("estimate: not compared"));
    const Run csv = batch({"results", data, "--format=csv", "--mode", "differential"});
    QVERIFY2(csv.status == 0, qPrintable(csv.err));
    const QStringList lines = csv.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 41);
    QCOMPARE(lines.first(), QString("frequency,inductance_effective,resistance,quality_factor"));
    QVERIFY(lines.at(1).startsWith("500000000,"));
}

void TestBatchResults::comparisonAndPlot()
{
    // The data beside a created project of the same name is compared with
    // its estimate.
    const QString project = dir.filePath("ind.son");
    const Run created = batch({"create", "--template", exampleTemplate, "--shape", "round", "--turns", "3", "--output",
                               project});
    QVERIFY2(created.status == 0, qPrintable(created.err));
    const QString beside = dir.filePath("ind.s2p");
    QVERIFY(write(beside, piFile(2, touchstoneRealImaginary)));
    const QString plot = dir.filePath("ind.svg");
    const Run run = batch({"results", beside, "--shape", "round", "--turns", "3", "--format", "json", "--plot", plot});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QJsonObject o = QJsonDocument::fromJson(run.out.toUtf8()).object();
    const QJsonArray rows = o.value("comparison").toArray();
    QCOMPARE(rows.size(), 6);
    QStringList quantities;
    for (const QJsonValue& row : rows)
        quantities << row.toObject().value("quantity").toString();
    QCOMPARE(quantities, QStringList({"L", "R", "Q", "self-resonance", "Q peak", "Q peak frequency"}));
    const QJsonObject lRow = rows.first().toObject();
    const double difference =
        (lRow.value("estimate").toDouble() - lRow.value("data").toDouble()) / lRow.value("data").toDouble() * 100;
    QVERIFY(std::fabs(lRow.value("difference_percent").toDouble() - difference) < 1e-9);
    QVERIFY(contents(plot).startsWith("<?xml"));
    QVERIFY(contents(plot).contains("estimate"));

    const Run text = batch({"results", beside, "--shape", "round", "--turns", "3"});
    QVERIFY(text.out.contains("estimate (" + project + ") against the data:"));
}

void TestBatchResults::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("no file") << QStringList {"results"} << 2 << "the Touchstone file (FILE.sNp) is missing";
    QTest::newRow("two files") << QStringList {"results", "a.s2p", "b.s2p"} << 2 << "unexpected argument 'b.s2p'";
    QTest::newRow("bad mode") << QStringList {"results", "DATA", "--mode", "common"} << 2
                              << "--mode: 'common' is not one of single, differential, tap-grounded";
    QTest::newRow("bad format") << QStringList {"results", "DATA", "--format", "xml"} << 2
                                << "--format: 'xml' is not one of text, csv, json";
    QTest::newRow("unknown option") << QStringList {"results", "DATA", "--colour", "red"} << 2
                                    << "unknown option --colour";
    QTest::newRow("geometry without shape") << QStringList {"results", "DATA", "--turns", "3"} << 2
                                            << "the geometry options need --shape";
    QTest::newRow("geometry without project") << QStringList {"results", "DATA", "--shape", "round"} << 2
                                              << "the geometry needs --project";
    QTest::newRow("tap grounded on 2 ports") << QStringList {"results", "DATA", "--mode", "tap-grounded"} << 1
                                             << "DATA: tap-grounded needs 3-port data";
    QTest::newRow("missing file") << QStringList {"results", "DIR/none.s2p"} << 1 << "cannot read DIR/none.s2p";
    QTest::newRow("bad line") << QStringList {"results", "DIR/bad.s2p"} << 1 << "DIR/bad.s2p: line 3: 'x' is not a number";
    QTest::newRow("plot over the data") << QStringList {"results", "DATA", "--plot", "DATA"} << 2 << "";
}

void TestBatchResults::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    QVERIFY(write(dir.filePath("bad.s2p"), "# GHz S RI R 50\n1 0 0 0 0 0 0 0 0\n2 0 0 x 0 0 0 0 0\n"));
    for (QString& a : arguments) {
        a.replace("DATA", data);
        a.replace("DIR", dir.path());
    }
    message.replace("DIR", dir.path());
    message.replace("DATA", data);
    const Run run = batch(arguments);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.startsWith("volutor-batch results: " + message), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

// create asks the simulator for the data results reads, unless told not to.
void TestBatchResults::touchstoneRequest()
{
    const QString requested = dir.filePath("requested.son");
    const QString plain = dir.filePath("plain.son");
    QCOMPARE(batch({"create", "--template", exampleTemplate, "--shape", "diff", "--output", requested}).status, 0);
    QCOMPARE(batch({"create", "--template", exampleTemplate, "--shape", "diff", "--output", plain,
                    "--no-touchstone-request"}).status, 0);
    const QByteArray block = "FILEOUT\nTS D Y $BASENAME.s3p IC 8 S MA R 50\nEND FILEOUT\n";
    QVERIFY(contents(requested).contains("END VARSWP\n" + block));
    QCOMPARE(QByteArray(contents(requested)).replace(block, ""), contents(plain));
}

QTEST_GUILESS_MAIN(TestBatchResults)
#include "tst_batchresults.moc"
