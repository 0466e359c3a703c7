// The GEO block: its tolerant word scan, the canonical order it is written
// in, the sub-blocks of newer Sonnet files, and fixed reference planes.

#include "sontestutil.h"

namespace {

const char* const polygonRecord = "VIA POLYGON\n0 5 -1 N 14 1 1 100 100 0 0 0 Y\nTOLEVEL 1\n"
                                  "1 1\n2 1\n2 2\n1 2\n1 1\nEND\n";

cSonGeo geoFromText(const QString& text, QString* left = nullptr)
{
    cSonGeo geo;
    const QString rest = readText(text, geo);
    if (left)
        *left = rest;
    return geo;
}

QStringList sides(const cSonGeo& geo)
{
    QStringList result;
    for (const cSonRefPlane& plane : geo.refPlanes)
        result << plane.side + QLatin1Char(' ') + QString::number(plane.length);
    return result;
}

} // namespace

class TestSonGeo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void canonicalOrder();
    void scan();
    void unknownLineWithKeywords();
    void countLargerThanRecords();
    void subBlocksOfNewerFiles_data();
    void subBlocksOfNewerFiles();
    void setFixRefPlane();
    void portAtEdgeMidpoint_data();
    void portAtEdgeMidpoint();
};

// Lines in any order come out in the writer's order; via records are written
// back after the ports, each port at the midpoint of its edge.
void TestSonGeo::canonicalOrder()
{
    const QString text = QStringLiteral(
                             " \n"
                             "NUM 1\n%1"
                             "POR1 STD\nPOLY 14 1\n2\n1 50 0 0 0 0 0\n"
                             "DRP1 RIGHT FIX 40\n"
                             "EVIA 1 2 3\n"
                             "BOX 2 1000 800 2000 1600 20 0\n"
                             "      500 1 1 0 0 0 0 \"Air\"\n"
                             "      10 3.9 1 0 0 0 0 \"Oxide\"\n"
                             "      300 11.9 1 0.001 0 10 0 \"Silicon\"\n"
                             "MET \"Alu\" 1 SUP 0.02 0 0 0\n"
                             "TMET \"Free Space\" 0 FREW 377 0 0\n"
                             "BMET \"Lossless\" 0 SUP 0 0 0 0\n"
                             "MET \"Copper\" 2 NOR 5.8e7 0 3\n"
                             "END GEO\n"
                             "OPT\n")
                             .arg(polygonRecord);
    QString left;
    const cSonGeo geo = geoFromText(text, &left);
    QCOMPARE(left, QStringLiteral("OPT\n"));
    QCOMPARE(geo.vias.size(), 1);
    QCOMPARE(geo.layers.size(), 3);

    COMPARE_TEXT(writeText(geo), QStringLiteral("GEO\n"
                                                "TMET \"Free Space\" 0 FREW 377 0 0\n"
                                                "BMET \"Lossless\" 0 SUP 0 0 0 0\n"
                                                "MET \"Alu\" 1 SUP 0.02 0 0 0\n"
                                                "MET \"Copper\" 2 NOR 5.8e7 0 3\n"
                                                "BOX 2 1000 800 2000 1600 20 0\n"
                                                "      500 1 1 0 0 0 0 \"Air\"\n"
                                                "      10 3.9 1 0 0 0 0 \"Oxide\"\n"
                                                "      300 11.9 1 0.001 0 10 0 \"Silicon\"\n"
                                                "DRP1 RIGHT FIX 40\n"
                                                "POR1 STD\nPOLY 14 1\n2\n1 50 0 0 0 1.5 2\n"
                                                "EVIA 1 2 3\n"
                                                "NUM 1\n"
                                                "VIA POLYGON\n0 5 -1 N 14 1 1 100 100 0 0 0 Y\nTOLEVEL 1\n"
                                                "1.0000000 1.0000000\n2.0000000 1.0000000\n2.0000000 2.0000000\n"
                                                "1.0000000 2.0000000\n1.0000000 1.0000000\nEND\n"
                                                "END GEO\n"));
}

void TestSonGeo::scan()
{
    const cSonGeo geo = geoFromText("\nTMET \"A\" 0 SUP\nTMET \"B\" 0 SUP\nXYZ 0 0 7\nEVIAS 4 5 6\nBOX -1 10 10 20 20 0 0\n"
                                    "MET \"First\" 1 SUP\nMET \"Second\" 2 SUP\nEND GEO\n");
    QCOMPARE(geo.topMetal.name, QStringLiteral("B"));
    QCOMPARE(geo.metals.size(), 2);
    QCOMPARE(geo.metals.at(1).name, QStringLiteral("Second"));
    QCOMPARE(geo.vias.size(), 1);
    QCOMPARE(geo.vias.at(0).number, 6u);
    QVERIFY(geo.layers.isEmpty());
    QVERIFY(!writeText(geo).contains("XYZ"));
    QVERIFY(writeText(geo).contains("\nEVIAS 4 5 6\nNUM 0\n"));
    QVERIFY(writeText(geo).endsWith("NUM 0\nEND GEO\n"));

    // No cover lines: nothing is written for them.
    QVERIFY(writeText(geoFromText("\nEND GEO\n")).startsWith("GEO\nBOX -1 0 0 0 0 0 0\nNUM 0\n"));
}

// Every word of an unknown line is still a keyword to the scan.
void TestSonGeo::unknownLineWithKeywords()
{
    QString left;
    geoFromText("\nXYZ END 5\nMET \"Lost\" 1 SUP\nEND GEO\n", &left);
    QCOMPARE(left, QStringLiteral("MET \"Lost\" 1 SUP\nEND GEO\n"));

    const cSonGeo geo = geoFromText(QStringLiteral("\nXYZ NUM 1\n%1END GEO\n").arg(polygonRecord));
    QCOMPARE(geo.polygons.size(), 1);
    QCOMPARE(geo.polygons.at(0).polygonId, 14);
}

// A NUM count larger than the records reads into the lines after them and
// stops at the end of the input.
void TestSonGeo::countLargerThanRecords()
{
    const cSonGeo geo = geoFromText(QStringLiteral("\nNUM 2000000000\n%1END GEO\n").arg(polygonRecord));
    QCOMPARE(geo.polygons.size(), 2);
    QCOMPARE(geo.polygons.at(0).polygonId, 14);
}

void TestSonGeo::subBlocksOfNewerFiles_data()
{
    QTest::addColumn<QString>("block");

    QTest::newRow("TECHLAY metal") << "TECHLAY METAL M1 <UNSPECIFIED> 31 0\n0 0 1 N 1 1 1 100 100 0 0 0 Y\nEND\nEND\n";
    QTest::newRow("TECHLAY via") << "TECHLAY VIA V1 <UNSPECIFIED> 50 0\n0 0 2 N 2 1 1 100 100 0 0 0 Y\n"
                                    "TOLEVEL 1 RING COVERS\nEND\nEND\n";
    QTest::newRow("dimension label") << "DIM STD\nREF1 POLY 14 1\n2\nREF2 POLY 14 1\n4\nLOC 500 500\nEND\n";
    QTest::newRow("parameter with nested blocks")
        << "GEOVAR Len ANC 100\nREF POLY 14 1\n1\nPOINTSET\n14 1\n14 2\nEND\nPOINTSET\n14 3\nEND\nEND\n";
    QTest::newRow("port group") << "CUPGRP \"A\"\nID 1\nGNDREF F\nTDRIVEREF 0\nEND\n";
    QTest::newRow("several in a row") << "TECHLAY METAL M1 <UNSPECIFIED> 31 0\n0 0 1 N 1 1 1 100 100 0 0 0 Y\nEND\nEND\n"
                                         "VALVAR W LNG 10 \"\"\n"
                                         "CUPGRP \"A\"\nID 1\nEND\nCUPGRP \"B\"\nID 2\nEND\n";
}

// Blocks that close with END lines of their own neither end GEO early nor
// shift the records after them; they are dropped.
void TestSonGeo::subBlocksOfNewerFiles()
{
    QFETCH(QString, block);

    const QString before = "\nMET \"Copper\" 1 NOR 5.8e7 0 3\n";
    const QString after = QStringLiteral("BOX 1 1000 1000 200 200 20 0\n      100 1 1 0 0 0 0 \"Air\"\n"
                                         "      50 9.8 1 0 0 0 0 \"Alumina\"\n"
                                         "POR1 STD\nPOLY 14 1\n2\n1 50 0 0 0 0 0\n"
                                         "NUM 1\n%1END GEO\nOPT\n")
                              .arg(polygonRecord);
    QString left;
    const cSonGeo geo = geoFromText(before + block + after, &left);
    QCOMPARE(left, QStringLiteral("OPT\n"));
    QCOMPARE(geo.metals.size(), 1);
    QCOMPARE(geo.layers.size(), 2);
    QCOMPARE(geo.layers.at(1).name, QStringLiteral("Alumina"));
    QCOMPARE(geo.ports.size(), 1);
    QCOMPARE(geo.polygons.size(), 1);
    QCOMPARE(geo.polygons.at(0).polygonId, 14);

    COMPARE_TEXT(writeText(geo), writeText(geoFromText(before + after)));
}

void TestSonGeo::setFixRefPlane()
{
    cSonGeo geo = geoFromText("\nDRP1 LEFT FIX 10\nDRP1 RIGHT LINK POLY 3 1\n2\nEND GEO\n");
    geo.setFixRefPlane(QStringLiteral("RIGHT"), 40);
    QCOMPARE(sides(geo), (QStringList{"LEFT 10", "RIGHT 40"}));
    QVERIFY(!geo.refPlanes.at(1).link);
    geo.setFixRefPlane(QStringLiteral("TOP"), 5);
    geo.setFixRefPlane(QStringLiteral("LEFT"), 12.5);
    QCOMPARE(sides(geo), (QStringList{"RIGHT 40", "TOP 5", "LEFT 12.5"}));
    geo.setFixRefPlane(QStringLiteral("left"), 1);
    QCOMPARE(geo.refPlanes.size(), 4);
}

void TestSonGeo::portAtEdgeMidpoint_data()
{
    QTest::addColumn<int>("polygonId");
    QTest::addColumn<int>("edge");
    QTest::addColumn<QString>("numbers");

    // The record's square: (1, 1), (2, 1), (2, 2), (1, 2), (1, 1).
    QTest::newRow("edge 0") << 14 << 0 << "1 50 0 0 0 1.5 1";
    QTest::newRow("edge 2") << 14 << 2 << "1 50 0 0 0 1.5 2";
    QTest::newRow("last vertex to the first") << 14 << 4 << "1 50 0 0 0 1 1";
    QTest::newRow("no such edge keeps its own") << 14 << 5 << "1 50 0 0 0 7 8";
    QTest::newRow("no such polygon keeps its own") << 15 << 2 << "1 50 0 0 0 7 8";
}

// Readers that place ports by their x and y find them on their edge.
void TestSonGeo::portAtEdgeMidpoint()
{
    QFETCH(int, polygonId);
    QFETCH(int, edge);
    QFETCH(QString, numbers);

    cSonGeo geo = geoFromText(QStringLiteral("\nNUM 1\n%1END GEO\n").arg(polygonRecord));
    cSonPort port(1, polygonId, edge);
    port.x = 7;
    port.y = 8;
    geo.ports << port;
    QVERIFY2(writeText(geo).contains("\n" + numbers + "\nNUM 1\n"), qPrintable(writeText(geo)));
}

QTEST_APPLESS_MAIN(TestSonGeo)
#include "tst_songeo.moc"
