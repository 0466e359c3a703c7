// The reader returns on any input: thousands of random and mutated files
// (fixed seed), each read and written again. What is written reads back to
// the same project: inputs the fuzzer found, each cut short or odd in a way
// that once changed the second write.

#include "testclock.h"
#include "sontestutil.h"

#include <QRandomGenerator>

namespace {

const QStringList tokens = {
    "END", "END GEO", "GEO", "NUM", "NUM 2147483647", "NUM -5", "BOX", "BOX 2147483647 1 1", "POR1", "POR1 AGND",
    "DRP1", "DRP1 LEFT LINK POLY", "MET \"", "TMET", "HEADER", "DIM", "CONTROL", "FREQ", "VARSWP", "OPT", "QSG",
    "VIA POLYGON", "TOLEVEL", "TLAYNAM", "TECHLAY", "GEOVAR", "CUPGRP", "EVIA", "99999999999999999999", "-1", "nan",
    "inf", "1e400", "0x10", "\"", "\r", "\n", "\t", "\xe2\x82\xac",
};

QByteArray randomBytes(QRandomGenerator& rng, int size)
{
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(rng.bounded(256));
    return bytes;
}

QByteArray mutate(QRandomGenerator& rng, QByteArray text)
{
    const int edits = 1 + rng.bounded(8);
    for (int e = 0; e < edits && !text.isEmpty(); ++e) {
        const int at = rng.bounded(text.size());
        switch (rng.bounded(6)) {
        case 0: // truncate
            text.truncate(at);
            break;
        case 1: // flip bytes
            for (int i = at; i < qMin(text.size(), at + 1 + rng.bounded(16)); ++i)
                text[i] = char(rng.bounded(256));
            break;
        case 2: // insert a keyword or a bad number
            text.insert(at, " " + tokens.at(rng.bounded(tokens.size())).toUtf8() + " ");
            break;
        case 3: // delete a stretch
            text.remove(at, rng.bounded(200));
            break;
        case 4: // a very long line
            text.insert(at, QByteArray(20000 + rng.bounded(50000), rng.bounded(2) ? 'x' : '7'));
            break;
        default: // duplicate a stretch
            text.insert(at, text.mid(rng.bounded(text.size()), rng.bounded(400)));
            break;
        }
    }
    return text;
}

} // namespace

class TestSonRobustness : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyInputReads();
    void writtenReadsBack_data();
    void writtenReadsBack();
};

void TestSonRobustness::everyInputReads()
{
    const QList<QByteArray> seeds = {
        readFile(QStringLiteral(VOLUTOR_EXAMPLES "/rfic-2metal-um.son")).toUtf8(),
        readFile(QStringLiteral(VOLUTOR_TEST_DATA "/sonnet16-template.son")).toUtf8(),
    };
    QVERIFY(!seeds.at(0).isEmpty() && !seeds.at(1).isEmpty());

    QRandomGenerator rng(20261212);
    // Processor time of this thread, so that a busy machine does not make a
    // case look like a hang.
    qint64 slowest = 0;
    int cases = 0;
    for (int i = 0; i < 3000; ++i, ++cases) {
        QByteArray input;
        if (i % 10 == 0)
            input = randomBytes(rng, rng.bounded(4000));
        else if (i % 10 == 1) // random tokens only
            for (int t = rng.bounded(300); t > 0; --t)
                input += tokens.at(rng.bounded(tokens.size())).toUtf8() + (rng.bounded(3) ? " " : "\n");
        else
            input = mutate(rng, seeds.at(i % 2));

        const qint64 start = threadCpuNanoseconds();
        const cSonProject project = projectFromText(QString::fromUtf8(input));
        writeText(project);
        const qint64 took = (threadCpuNanoseconds() - start) / 1000000;
        if (took > slowest)
            slowest = took;
        QVERIFY2(took < 2000, qPrintable(QStringLiteral("case %1 took %2 ms").arg(i).arg(took)));
    }
    qInfo("%d inputs read and written, slowest %lld ms", cases, slowest);
}

void TestSonRobustness::writtenReadsBack_data()
{
    QTest::addColumn<QByteArray>("geo");
    // Each is the GEO block of a small project; the box and its layers come first.
    QTest::newRow("polygon header without its letters") << QByteArray("NUM 1\n0 3 0\n0 0\n1 0\n0 1\nEND\n");
    QTest::newRow("plane cut off after its keyword") << QByteArray("DRP1");
    QTest::newRow("plane cut off after its side") << QByteArray("DRP1 LEFT");
    QTest::newRow("port cut off after its keyword") << QByteArray("POR1");
    QTest::newRow("ground port cut off before its plane") << QByteArray("POR1 AGND\nPOLY 1 1\n2\n1 50 0 0 0 15 10");
    // Read as Latin-1 (the dropped block is not UTF-8), written without
    // that block, so read back as UTF-8.
    QTest::newRow("byte order mark as edge letter")
        << QByteArray("TECHLAY \xB5m\nNUM 1\n0 3 0 N 1 1 1 100 100 0 0 0 \xEF\xBB\xBF\n0 0\n1 0\n0 1\nEND\n");
    QTest::newRow("two byte order marks starting a word")
        << QByteArray("TECHLAY \xFC\nPOR1 \xEF\xBB\xBF\xEF\xBB\xBFX\n");
}

void TestSonRobustness::writtenReadsBack()
{
    QFETCH(QByteArray, geo);
    const QByteArray input = "FTYP SONPROJ 16 ! Sonnet Project File\nVER 16.56\nGEO\nBOX 1 100 100 200 200 20 0\n"
                             "      50 1 1 0 0 0 0 \"Air\"\n      10 11.9 1 0 0 0 0 \"Si\"\n"
        + geo;
    cSonProject first;
    sonnetReadProject(input, &first);
    const QByteArray written = sonnetProjectBytes(first);
    cSonProject second;
    sonnetReadProject(written, &second);
    QCOMPARE(sonnetProjectBytes(second), written);
}

QTEST_APPLESS_MAIN(TestSonRobustness)
#include "tst_sonrobustness.moc"
