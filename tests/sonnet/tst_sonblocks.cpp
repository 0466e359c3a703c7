// HEADER, DIM and the raw analysis blocks; the unit factors of the estimate.

#include "sontestutil.h"

class TestSonBlocks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void header_data();
    void header();
    void rawBlock();
    void rawBlockWithoutClosingLine();
    void dimensions();
    void emptyUnitsAreWrittenAsTheirMeaning();
    void unitFactors_data();
    void unitFactors();
};

void TestSonBlocks::header_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("written");

    QTest::newRow("empty") << " \nEND HEADER\nDIM" << QStringList() << "";
    QTest::newRow("lines verbatim") << "\nLIC 1\nANN #Vlt_LayerSetup#Gold  \n\nEND HEADER\nDIM"
                                    << QStringList{"LIC 1", "ANN #Vlt_LayerSetup#Gold  ", ""}
                                    << "HEADER\nLIC 1\nANN #Vlt_LayerSetup#Gold  \n\nEND HEADER\n";
    QTest::newRow("closing line with trailing blanks closes")
        << "\nA\nEND HEADER \t\nDIM" << QStringList{"A"} << "HEADER\nA\nEND HEADER\n";
    QTest::newRow("closing line with leading blanks does not close")
        << "\nA\n END HEADER\nEND HEADER\nDIM" << QStringList{"A", " END HEADER"} << "HEADER\nA\n END HEADER\nEND HEADER\n";
    QTest::newRow("file ends inside") << "\nA\nB" << QStringList{"A", "B"} << "HEADER\nA\nB\nEND HEADER\n";
}

void TestSonBlocks::header()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(QString, written);

    cSonHeader header;
    header.lines << "stale";
    const QString left = readText(text, header);
    QCOMPARE(header.lines, lines);
    QCOMPARE(writeText(header), written);
    if (text.endsWith("DIM"))
        QCOMPARE(left, QStringLiteral("DIM"));
}

void TestSonBlocks::rawBlock()
{
    cSonControl control;
    QCOMPARE(readText(" \nABS\nEND CONTROL\nGEO", control), QStringLiteral("GEO"));
    QCOMPARE(control.lines, (QStringList{"ABS", "END CONTROL"}));
    QCOMPARE(writeText(control), QStringLiteral("CONTROL\nABS\nEND CONTROL\n"));

    cSonFrequency frequency;
    readText("\nSWEEP 1 2 0.1\n  END FREQ\nEND\nEND FREQ\n", frequency);
    QCOMPARE(frequency.lines, (QStringList{"SWEEP 1 2 0.1", "  END FREQ", "END", "END FREQ"}));
    QCOMPARE(writeText(cSonQsg()), QString());
    cSonOptimization opt;
    opt.lines << "END OPT";
    QCOMPARE(writeText(opt), QStringLiteral("OPT\nEND OPT\n"));
    cSonVarSwp swp;
    swp.lines << "END VARSWP";
    QCOMPARE(writeText(swp), QStringLiteral("VARSWP\nEND VARSWP\n"));

    // A closing line with trailing blanks closes the block and the lines
    // after it stay outside.
    cSonControl trailing;
    QCOMPARE(readText("\nABS\nEND CONTROL  \nGEO", trailing), QStringLiteral("GEO"));
    QCOMPARE(trailing.lines, (QStringList{"ABS", "END CONTROL  "}));
}

// A truncated block is closed, so that it is written back complete.
void TestSonBlocks::rawBlockWithoutClosingLine()
{
    cSonVarSwp swp;
    readText("\nABS_ENTRY 1 2\n", swp);
    QCOMPARE(swp.lines, (QStringList{"ABS_ENTRY 1 2", "END VARSWP"}));
}

void TestSonBlocks::dimensions()
{
    cSonDimensions dim;
    const QString left = readText("\nLNG UM CDVY SIEMENS/M\nIND PH\n  FREQ MHZ ANG RAD\nXYZ 5\nCON /OH CAP FF RES OH\n"
                                  "END DIM\nGEO",
                                  dim);
    QCOMPARE(left, QStringLiteral("GEO"));
    QCOMPARE(writeText(dim), QStringLiteral("DIM\nFREQ MHZ\nIND PH\nLNG UM\nANG RAD\nCON /OH\nCAP FF\nRES OH\nEND DIM\n"));

    // A keyword without its word takes the next word, whatever it is.
    cSonDimensions loose;
    readText("\nIND\nLNG UM\nEND DIM\n", loose);
    QCOMPARE(loose.ind, QStringLiteral("LNG"));
    QCOMPARE(loose.lng, QString());

    cSonDimensions truncated;
    readText("\nLNG MM", truncated);
    QCOMPARE(truncated.lng, QStringLiteral("MM"));
}

// Empty units would leave "IND " lines that read back as the next keyword.
void TestSonBlocks::emptyUnitsAreWrittenAsTheirMeaning()
{
    cSonDimensions dim;
    dim.lng = QStringLiteral("UM");
    const QString text = writeText(dim);
    QCOMPARE(text, QStringLiteral("DIM\nFREQ GHZ\nIND NH\nLNG UM\nANG DEG\nCON /OH\nCAP PF\nRES OH\nEND DIM\n"));

    cSonDimensions back;
    readText(text.mid(3), back);
    QCOMPARE(back.ind, QStringLiteral("NH"));
    QCOMPARE(back.inductanceFactor(), dim.inductanceFactor());
    QCOMPARE(back.lengthFactor(), dim.lengthFactor());
    QCOMPARE(cSonDimensions().lengthFactor(), 2.54e-5);
}

void TestSonBlocks::unitFactors_data()
{
    QTest::addColumn<QString>("lng");
    QTest::addColumn<QString>("ind");
    QTest::addColumn<double>("metres");
    QTest::addColumn<double>("henries");

    QTest::newRow("UM NH") << "UM" << "NH" << 1e-6 << 1e-9;
    QTest::newRow("um nh") << "um" << "nh" << 1e-6 << 1e-9;
    QTest::newRow("MIL PH") << "MIL" << "PH" << 2.54e-5 << 1e-12;
    QTest::newRow("IN FH") << "IN" << "FH" << 0.0254 << 1e-15;
    QTest::newRow("CM uH") << "CM" << "uH" << 0.01 << 1e-6;
    QTest::newRow("MM MH") << "MM" << "MH" << 0.001 << 0.001;
    QTest::newRow("M H") << "M" << "H" << 1.0 << 1.0;
    QTest::newRow("unknown FT X") << "FT" << "X" << 2.54e-5 << 1e-9;
    QTest::newRow("empty") << "" << "" << 2.54e-5 << 1e-9;
}

// Substring tests that ignore case, first match wins: "mil" before "m", "mH" before "H".
void TestSonBlocks::unitFactors()
{
    QFETCH(QString, lng);
    QFETCH(QString, ind);
    QFETCH(double, metres);
    QFETCH(double, henries);
    cSonDimensions dim;
    dim.lng = lng;
    dim.ind = ind;
    QCOMPARE(dim.lengthFactor(), metres);
    QCOMPARE(dim.inductanceFactor(), henries);
}

QTEST_APPLESS_MAIN(TestSonBlocks)
#include "tst_sonblocks.moc"
