// Geometry and technology records: constructors, text forms written, and
// how each reader consumes its record.

#include "sontestutil.h"

class TestSonRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void constructors();
    void written_data();
    void written();
    void writerRestoresNumberFormat();
    void readPolygon_data();
    void readPolygon();
    void readPort_data();
    void readPort();
    void readMetal_data();
    void readMetal();
    void readLayer();
    void readRefPlane_data();
    void readRefPlane();
    void polygonRoundTrip();
};

void TestSonRecords::constructors()
{
    const cSonPolygon square(10, 20, 2.5);
    QCOMPARE(square.type, QString());
    QCOMPARE(square.metalType, -1);
    QCOMPARE(square.fillType, QStringLiteral("N"));
    const QList<cSonVertex> corners = {{12.5, 22.5}, {7.5, 22.5}, {7.5, 17.5}, {12.5, 17.5}, {12.5, 22.5}};
    QCOMPARE(square.vertices, corners);

    const cSonPolygon via(10, 20, 2.5, 1, 2);
    QCOMPARE(via.type, QStringLiteral("VIA POLYGON"));
    QCOMPARE(via.level, 1u);
    QCOMPARE(via.toLevel, 2u);
    QCOMPARE(via.vertices, corners);

    const cSonPolygon empty(12, 3, 1, QStringLiteral("V"));
    QCOMPARE(empty.polygonId, 12);
    QCOMPARE(empty.level, 3u);
    QCOMPARE(empty.metalType, 1);
    QCOMPARE(empty.fillType, QStringLiteral("V"));
    QVERIFY(empty.vertices.isEmpty());

    cSonPolygon turned;
    turned.setVia(2, 3);
    QCOMPARE(turned.type, QStringLiteral("VIA POLYGON"));
    QCOMPARE(turned.level, 2u);
    QCOMPARE(turned.toLevel, 3u);
    QCOMPARE(writeText(turned), QStringLiteral("VIA POLYGON\n2 0 -1 N 0 1 1 100 100 0 0 0 Y\nTOLEVEL 3\nEND"));

    const cSonPort port(2, 12, 3);
    QCOMPARE(port.type, QStringLiteral("STD"));
    QCOMPARE(port.link.polygonId, 12);
    QCOMPARE(port.link.vertex, 3);
    QCOMPARE(port.link.count, 1);
    QCOMPARE(port.resistance, 50.0);

    const cSonRefPlane plane;
    QCOMPARE(plane.side, QStringLiteral("LEFT"));
    QCOMPARE(plane.type, QStringLiteral("FIX"));
    QVERIFY(!plane.link);
    QCOMPARE(cSonLayer().name, QStringLiteral("abcd"));
}

void TestSonRecords::written_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");

    QTest::newRow("vertex") << writeText(cSonVertex(1.5, -2)) << "1.5 -2";
    QTest::newRow("poly link") << writeText(cSonPolyLink(12, 2)) << "POLY 12 1\n2";

    cSonPolygon via(80, 60, 2.5, 0, 1);
    via.polygonId = 14;
    QTest::newRow("via polygon") << writeText(via)
                                 << "VIA POLYGON\n0 5 -1 N 14 1 1 100 100 0 0 0 Y\nTOLEVEL 1\n"
                                    "82.5000000 62.5000000\n77.5000000 62.5000000\n77.5000000 57.5000000\n"
                                    "82.5000000 57.5000000\n82.5000000 62.5000000\nEND";
    QTest::newRow("empty polygon") << writeText(cSonPolygon()) << "0 0 -1 N 0 1 1 100 100 0 0 0 Y\nEND";
    cSonPolygon typed(3, 4, 0, QStringLiteral("V"));
    typed.type = QStringLiteral("MET POL");
    typed.vertices << cSonVertex(0.125, 1e6);
    QTest::newRow("type line read from a file") << writeText(typed)
                                                << "MET POL\n4 1 0 V 3 1 1 100 100 0 0 0 Y\n0.1250000 1000000.0000000\nEND";

    QTest::newRow("port") << writeText(cSonPort(1, 12, 2)) << "POR1 STD\nPOLY 12 1\n2\n1 50 0 0 0 0 0";
    cSonPort agnd(2, 5, 1);
    agnd.type = QStringLiteral("AGND");
    agnd.reactance = 1.5;
    agnd.refType = QStringLiteral("FIX");
    agnd.refLength = 58000000;
    QTest::newRow("AGND port") << writeText(agnd) << "POR1 AGND\nPOLY 5 1\n1\n2 50 1.5 0 0 0 0 FIX 5.8e+07";
    QTest::newRow("via record") << writeText(cSonVia(3, 1, 2)) << "EVIA 1 2 3\n";

    cSonMetal metal(QStringLiteral("MET"));
    metal.name = QStringLiteral("Top Metal");
    metal.number = 3;
    metal.model = QStringLiteral("ABC");
    QTest::newRow("metal without parameters") << writeText(metal) << "MET \"Top Metal\" 3 ABC\n";
    metal.parameters = QStringLiteral(" 5.8e7 0 1");
    QTest::newRow("metal parameters kept as text") << writeText(metal) << "MET \"Top Metal\" 3 ABC 5.8e7 0 1\n";

    cSonBox box;
    box.xWidth = 1000;
    box.yWidth = 750.5;
    box.xCells2 = 2000;
    box.yCells2 = 1500;
    box.nSubs = 20;
    box.eEff = 0;
    QTest::newRow("box") << writeText(box) << " 1000 750.5 2000 1500 20 0";

    cSonLayer layer;
    layer.thickness = 100;
    layer.erel = 9.8;
    layer.mrel = 1;
    layer.dielLossTan = 0.0001;
    layer.name = QStringLiteral("Ceramic Base");
    QTest::newRow("layer") << writeText(layer) << "      100 9.8 1 0.0001 0 0 0 \"Ceramic Base\"";

    QTest::newRow("fixed reference plane") << writeText(cSonRefPlane(QStringLiteral("RIGHT"), 40)) << "DRP1 RIGHT FIX 40";
    cSonRefPlane linked(QStringLiteral("TOP"), 0);
    linked.type = QStringLiteral("LINK");
    linked.link = cSonPolyLink(7, 3);
    QTest::newRow("linked reference plane") << writeText(linked) << "DRP1 TOP LINK POLY 7 1\n3";
    linked.link.reset();
    QTest::newRow("reference plane without link") << writeText(linked) << "DRP1 TOP LINK NONE";
}

void TestSonRecords::written()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

// Vertices are fixed with 7 decimals; the stream's own format comes back after them.
void TestSonRecords::writerRestoresNumberFormat()
{
    QString text;
    QTextStream out(&text);
    out << cSonPolygon(1, 1, 0.5) << ' ' << 123456.7 << ' ' << 1e-5;
    out.flush();
    QVERIFY2(text.endsWith("END 123457 1e-05"), qPrintable(text));
}

void TestSonRecords::readPolygon_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("polygonId");
    QTest::addColumn<QList<cSonVertex>>("vertices");

    const QList<cSonVertex> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    const QString squareLines = "0 0\n10 0\n10 10\n0 10\n0 0\n";

    // Without a line after the header the vertices follow it directly: the
    // first vertex line is a vertex, not a line to skip.
    QTest::newRow("plain header") << "0 4 -1 N 7 1 1 100 100 0 0 0 Y\n0 0\n10 0\n10 10\n0 10\nEND\nNEXT"
                                  << "" << 7 << QList<cSonVertex>{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    QTest::newRow("plain header, first vertex off the origin")
        << "1 3 0 N 8 1 1 100 100 0 0 0 Y\n5 6\n7 8\n5 6\nEND\nNEXT" << "" << 8
        << QList<cSonVertex>{{5, 6}, {7, 8}, {5, 6}};
    QTest::newRow("via polygon") << "VIA POLYGON\n0 5 -1 N 14 1 1 100 100 0 0 0 Y\nTOLEVEL 1\n" + squareLines + "END\nNEXT"
                                 << "VIA POLYGON" << 14 << square;
    QTest::newRow("type line MET") << "MET POL\n1 5 0 N 3 1 1 100 100 0 0 0 Y\nTLAYNAM M1 INH\n" + squareLines + "END\nNEXT"
                                   << "MET POL" << 3 << square;
    QTest::newRow("type line BRI") << "BRI POL\n1 5 0 N 4 1 1 100 100 0 0 0 Y\nTLAYNAM B1 INH\n" + squareLines + "END\nNEXT"
                                   << "BRI POL" << 4 << square;
    QTest::newRow("via with TOLEVEL and TLAYNAM")
        << "VIA POLYGON\n0 5 1 N 9 1 1 100 100 0 0 0 Y\nTOLEVEL 1 RING COVERS\nTLAYNAM V1 INH\n" + squareLines + "END\nNEXT"
        << "VIA POLYGON" << 9 << square;
    QTest::newRow("pairs not one per line") << "VIA POLYGON\n0 5 -1 N 2 1 1 100 100 0 0 0 Y\nTOLEVEL 1\n0 0 10 0 10\n10 0 10 0 0\nEND\nNEXT"
                                            << "VIA POLYGON" << 2 << square;
    QTest::newRow("END among the vertices") << "VIA POLYGON\n0 3 -1 N 5 1 1 100 100 0 0 0 Y\nTOLEVEL 1\n1 2\n3 4\nEND\nNEXT"
                                            << "VIA POLYGON" << 5 << QList<cSonVertex>{{1, 2}, {3, 4}, {0, 0}};
    QTest::newRow("count far beyond the pairs") << "VIA POLYGON\n0 2000000000 -1 N 5 1 1 100 100 0 0 0 Y\nTOLEVEL 1\n1 2\n3 4\nEND\nNEXT"
                                                << "VIA POLYGON" << 5 << QList<cSonVertex>{{1, 2}, {3, 4}, {0, 0}};
    QTest::newRow("crlf line ends") << "VIA POLYGON\r\n0 2 -1 N 6 1 1 100 100 0 0 0 Y\r\nTOLEVEL 1\r\n1 2\r\n3 4\r\nEND\r\nNEXT"
                                    << "VIA POLYGON" << 6 << QList<cSonVertex>{{1, 2}, {3, 4}};
    QTest::newRow("truncated") << "VIA POLYGON\n0 900000000 -1 N 8 1 1 100 100 0 0 0 Y\nTOLEVEL 1\n1 2\n3"
                               << "VIA POLYGON" << 8 << QList<cSonVertex>{{1, 2}, {3, 0}};
}

// The reader consumes the whole record, END line included, whatever its lines hold.
void TestSonRecords::readPolygon()
{
    QFETCH(QString, text);
    QFETCH(QString, type);
    QFETCH(int, polygonId);
    QFETCH(QList<cSonVertex>, vertices);

    cSonPolygon polygon;
    const QString left = readText(text, polygon);
    QCOMPARE(polygon.type, type);
    QCOMPARE(polygon.polygonId, polygonId);
    QCOMPARE(polygon.vertices, vertices);
    if (text.contains("NEXT"))
        QCOMPARE(left, QStringLiteral("NEXT"));
}

void TestSonRecords::readPort_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refType");
    QTest::addColumn<double>("refLength");
    QTest::addColumn<QString>("left");

    QTest::newRow("STD") << " STD\nPOLY 12 1\n2\n1 50 0 0 0 0 0\nNUM" << "" << 0.0 << "\nNUM";
    QTest::newRow("AGND") << " AGND\nPOLY 12 1\n2 extra\n1 50 0 0 0 3.5 4 FIX 12.5\nNUM" << "FIX" << 12.5 << "\nNUM";
    QTest::newRow("other type carries no reference") << " CMN\nPOLY 12 1\n2\n1 50 0 0 0 0 0 FIX 12.5" << "" << 0.0 << " FIX 12.5";
}

void TestSonRecords::readPort()
{
    QFETCH(QString, text);
    QFETCH(QString, refType);
    QFETCH(double, refLength);
    QFETCH(QString, left);

    cSonPort port;
    QCOMPARE(readText(text, port), left);
    QCOMPARE(port.link.polygonId, 12);
    QCOMPARE(port.link.vertex, 2);
    QCOMPARE(port.portNumber, 1);
    QCOMPARE(port.resistance, 50.0);
    QCOMPARE(port.refType, refType);
    QCOMPARE(port.refLength, refLength);
}

void TestSonRecords::readMetal_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("written");

    QTest::newRow("blanks in name") << "MET \"Top  Metal\" 3 ABC 1.5 0 2e7" << "MET \"Top Metal\" 3 ABC 1.5 0 2e7";
    QTest::newRow("name without quotes") << "MET Gold 2 SUP 4.1e7" << "MET \"Gold\" 2 SUP 4.1e7";
    QTest::newRow("one word in quotes") << "TMET \"Lossless\" 0 SUP 0 0 0 0" << "TMET \"Lossless\" 0 SUP 0 0 0 0";
    QTest::newRow("tabs between parameters") << "MET \"Al\" 1 NOR\t2.6e7 \t 0" << "MET \"Al\" 1 NOR 2.6e7 0";
    QTest::newRow("quote never closed") << "MET \"Open name 3 X" << "MET \"Open name 3 X\" 0 ";
}

void TestSonRecords::readMetal()
{
    QFETCH(QString, line);
    QFETCH(QString, written);

    QTextStream words(&line, QIODevice::ReadOnly);
    cSonMetal metal(sonnetReadWord(words));
    QCOMPARE(readText(words.readAll() + "\nNEXT LINE", metal), QStringLiteral("NEXT LINE"));
    QCOMPARE(writeText(metal), written + "\n");
}

void TestSonRecords::readLayer()
{
    cSonLayer layer;
    QCOMPARE(readText("      100 9.8 1 0.0001 0 0 0 \"Ceramic Base\"\nNEXT", layer), QStringLiteral("NEXT"));
    QCOMPARE(layer.thickness, 100.0);
    QCOMPARE(layer.erel, 9.8);
    QCOMPARE(layer.dielLossTan, 0.0001);
    QCOMPARE(layer.name, QStringLiteral("Ceramic Base"));
    QCOMPARE(writeText(layer), QStringLiteral("      100 9.8 1 0.0001 0 0 0 \"Ceramic Base\""));

    readText("  2 3.9 1 0 0 0 1 \"Oxide \"\"A\"\" 2\"  ", layer);
    QCOMPARE(layer.nzPart, 1);
    QCOMPARE(layer.name, QStringLiteral("Oxide A 2"));
}

void TestSonRecords::readRefPlane_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");

    QTest::newRow("fixed") << " LEFT FIX 12.5" << "DRP1 LEFT FIX 12.5";
    QTest::newRow("linked") << " RIGHT LINK POLY 3 1\n2\n" << "DRP1 RIGHT LINK POLY 3 1\n2";
    QTest::newRow("other word, no link") << " TOP LINK XYZ" << "DRP1 TOP LINK NONE";
    QTest::newRow("written without link reads back") << " TOP LINK NONE" << "DRP1 TOP LINK NONE";
}

void TestSonRecords::readRefPlane()
{
    QFETCH(QString, text);
    QFETCH(QString, written);

    cSonRefPlane plane;
    plane.link = cSonPolyLink(99, 99);
    readText(text, plane);
    QCOMPARE(writeText(plane), written);
}

// Every field set away from its default, so a field the writer or reader
// drops shows; the TOLEVEL line keeps its level and its words.
void TestSonRecords::polygonRoundTrip()
{
    cSonPolygon polygon(21, 2, 3, QStringLiteral("V"));
    polygon.type = QStringLiteral("MET POL");
    polygon.xMin = 2;
    polygon.yMin = 3;
    polygon.xMax = 50;
    polygon.yMax = 60;
    polygon.conMax = 4;
    polygon.reserved1 = 5;
    polygon.reserved2 = 6;
    polygon.edgeMesh = QStringLiteral("N");
    polygon.vertices << cSonVertex(1.25, -2.5) << cSonVertex(3, 4.0000001) << cSonVertex(1.25, -2.5);

    cSonPolygon back;
    QCOMPARE(readText(writeText(polygon) + "\nNEXT", back), QStringLiteral("NEXT"));
    QCOMPARE(writeText(back), writeText(polygon));
    QCOMPARE(back.vertices, polygon.vertices);

    polygon.setVia(2, 3);
    polygon.toLevelWords = QStringLiteral(" RING COVERS");
    cSonPolygon via;
    QCOMPARE(readText(writeText(polygon) + "\nTLAYNAM V1 INH\nNEXT", via), QStringLiteral("TLAYNAM V1 INH\nNEXT"));
    QCOMPARE(via.toLevel, 3u);
    QCOMPARE(via.toLevelWords, QStringLiteral(" RING COVERS"));
    QCOMPARE(writeText(via), writeText(polygon));
    QVERIFY(writeText(via).contains("\nTOLEVEL 3 RING COVERS\n"));

    // Read from a newer file: TOLEVEL with its words, then TLAYNAM.
    cSonPolygon newer;
    readText("VIA POLYGON\n0 2 1 N 9 1 1 100 100 0 0 0 Y\nTOLEVEL 2 RING COVERS\nTLAYNAM V1 INH\n1 2\n3 4\nEND\n", newer);
    QCOMPARE(writeText(newer), QStringLiteral("VIA POLYGON\n0 2 1 N 9 1 1 100 100 0 0 0 Y\nTOLEVEL 2 RING COVERS\n"
                                              "1.0000000 2.0000000\n3.0000000 4.0000000\nEND"));
}

QTEST_APPLESS_MAIN(TestSonRecords)
#include "tst_sonrecords.moc"
