// volutor-batch simulate with the real openEMS on a small coarse case: the
// Touchstone file reads back, and the low-frequency inductance is the
// electrical model's within a few per cent. Without openEMS the command
// says how to install it.

#include "../batch/batchrun.h"
#include "openemsrun.h"
#include "touchstonefile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString smallTemplate = QStringLiteral(VOLUTOR_TEST_DATA "/openems-small.son");
const QStringList geometry = {"--shape", "nsided", "--sides", "4", "--turns", "1.5", "--width", "10",
                              "--spacing", "5", "--radius", "40"};
} // namespace

class TestOpenEmsSimulate : public QObject
{
    Q_OBJECT

private slots:
    void squareAgainstModel()
    {
        if (openEmsProgram().isEmpty())
            QFAIL(qPrintable(openEmsMissingText()));
        QTemporaryDir dir;
        const QString project = dir.filePath("square.son");
        Run created = batch(QStringList {"create", "--template", smallTemplate, "--output", project, "--force"} + geometry);
        QVERIFY2(created.status == 0, qPrintable(created.err));
        const Run run = batch(QStringList {"simulate", project, "--mesh", "coarse", "--fmax", "40G", "--threads", "1",
                                           "--format", "json"} + geometry);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY2(run.err.contains(QRegularExpression("port 1: energy -[0-9]+ dB")), qPrintable(run.err));

        const QString touchstone = dir.filePath("square.s2p");
        QVERIFY(run.out.startsWith(touchstone + '\n'));
        cTouchstoneData data;
        QString problem;
        QVERIFY2(touchstoneReadFile(touchstone, &data, &problem), qPrintable(problem));
        QCOMPARE(data.ports, 2);
        QCOMPARE(data.frequencies.size(), 201);
        QCOMPARE(data.frequencies.last(), 40e9);
        for (const cNetworkMatrix& s : data.matrices) {
            for (int i = 0; i < 2; ++i) // a passive network
                QVERIFY(std::norm(s.at(0, i)) + std::norm(s.at(1, i)) <= 1.01);
        }

        const QJsonObject o = QJsonDocument::fromJson(run.out.mid(run.out.indexOf('{')).toUtf8()).object();
        const QJsonArray comparison = o.value("comparison").toArray();
        QVERIFY(!comparison.isEmpty());
        const QJsonObject l = comparison.first().toObject();
        QVERIFY(l.value("quantity").toString().startsWith("L"));
        const double difference = l.value("difference_percent").toDouble(1000);
        QVERIFY2(std::abs(difference) < 5, qPrintable(QStringLiteral("L %1 nH simulated, %2 nH the model: %3 %")
                                                        .arg(l.value("data").toDouble() * 1e9)
                                                        .arg(l.value("estimate").toDouble() * 1e9)
                                                        .arg(difference)));
    }

    void withoutOpenEms()
    {
        QTemporaryDir dir;
        const QString project = dir.filePath("square.son");
        Run created = batch(QStringList {"create", "--template", smallTemplate, "--output", project, "--force"} + geometry);
        QVERIFY2(created.status == 0, qPrintable(created.err));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", dir.path());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VOLUTOR_BATCH), {"simulate", project});
        QVERIFY(process.waitForFinished(hungAfterMs));
        QCOMPARE(process.exitCode(), 1);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.contains("apt-get install openems"), qPrintable(err));
        QVERIFY(!QFileInfo::exists(dir.filePath("square.s2p")));
    }
};

QTEST_GUILESS_MAIN(TestOpenEmsSimulate)
#include "tst_openemssimulate.moc"
