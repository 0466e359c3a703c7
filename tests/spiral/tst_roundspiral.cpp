// The round spiral: track outline, feed by quarter turns, bridge, via,
// polygon ids for the level orders, reference planes and the estimate.

#include "roundspiral.h"
#include "spiraltestutil.h"


namespace {

struct Run
{
    cSonProject project;
    QStringList metals;
    QStringList functions;
};

Run runRound(double turns, const QStringList& functions, QStringList metals = QStringList())
{
    Run run {makeTemplate(1000, 1000, int(functions.size())), metals, functions};
    if (metals.isEmpty())
        run.metals = metalsFor(int(functions.size()));
    cRoundSpiral spiral(turns, 50, 10, 5, 8, &run.metals, &run.functions);
    spiral.addToSonnet(&run.project);
    return run;
}

QString describe(const cSonProject& project)
{
    QStringList parts;
    for (const cSonPolygon& p : project.geo.polygons)
        parts << QStringLiteral("%1%2@%3m%4").arg(p.type.isEmpty() ? "" : "via ").arg(p.polygonId).arg(p.level).arg(p.metalType)
                     + (p.type.isEmpty() ? QString() : QStringLiteral("-%1").arg(p.toLevel));
    for (const cSonPort& port : project.geo.ports)
        parts << QStringLiteral("port%1>%2.%3").arg(port.portNumber).arg(port.link.polygonId).arg(port.link.vertex);
    return parts.join(' ');
}

} // namespace

class TestRoundSpiral : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void twoTurns();
    void quarterTurns_data();
    void quarterTurns();
    void levelOrders_data();
    void levelOrders();
    void estimate_data();
    void estimate();
    void lineCaps();
};

// N = 2, b = 50, w = 10, s = 5, box 1000 x 1000.
void TestRoundSpiral::twoTurns()
{
    const Run run = runRound(2, {"spiral", "bridge"});
    const QList<cSonPolygon>& polygons = run.project.geo.polygons;
    QCOMPARE(polygons.size(), 5);

    const cSonPolygon& track = polygons.at(0);
    QCOMPARE(track.vertices.size(), 148);
    QCOMPARE(track.fillType, QStringLiteral("V"));
    QVERIFY(nearVertex(track.vertices.first(), cSonVertex(550, 500)));
    QVERIFY(nearVertex(track.vertices.last(), cSonVertex(550, 500)));
    QVERIFY(nearVertex(track.vertices.at(1), cSonVertex(555, 500)));
    QVERIFY(nearVertex(track.vertices.at(73), cSonVertex(585, 500), 1e-9));  // outer edge ends
    QVERIFY(nearVertex(track.vertices.at(74), cSonVertex(575, 500), 1e-9));  // inner edge starts
    QVERIFY(nearVertex(track.vertices.at(146), cSonVertex(545, 500)));
    // A quarter turn in: straight above the centre at radius 55 + 15 / 4.
    QVERIFY(nearVertex(track.vertices.at(10), cSonVertex(500, 500 - 58.75), 1e-9));

    COMPARE_VERTICES(polygons.at(1).vertices, (QList<cSonVertex>{{555, 505}, {545, 505}, {545, 495}, {555, 495}, {555, 505}}));
    QCOMPARE(polygons.at(1).fillType, QStringLiteral("N"));
    COMPARE_VERTICES(polygons.at(2).vertices, (QList<cSonVertex>{{575, 505}, {575, 495}, {1000, 495}, {1000, 505}, {575, 505}}));
    // Bridge: from the inner edge of the inner end to the RIGHT wall, width 8.
    COMPARE_VERTICES(polygons.at(3).vertices, (QList<cSonVertex>{{545, 504}, {545, 496}, {1000, 496}, {1000, 504}, {545, 504}}));

    cRoundSpiral spiral(2, 50, 10, 5, 8, nullptr, nullptr);
    QCOMPARE(spiral.getDiameter(), 170.0);
    QCOMPARE(spiral.getSizeX(), 170.0);
    QCOMPARE(spiral.getSizeY(), 170.0);
    cSonProject project = makeTemplate(1000, 1000, 2);
    QCOMPARE(spiral.getRefLength(&project), 415.0);
    QCOMPARE(refPlaneText(run.project), QStringLiteral("RIGHT 415"));
}

void TestRoundSpiral::quarterTurns_data()
{
    QTest::addColumn<double>("turns");
    QTest::addColumn<QString>("planes");
    QTest::addColumn<QList<cSonVertex>>("feed");

    // R is the centre-line radius at the outer end: 50 + N 15.
    QTest::newRow("2.25 top") << 2.25 << "TOP 411.25, RIGHT 411.25"
                              << QList<cSonVertex>{{505, 421.25}, {495, 421.25}, {495, 0}, {505, 0}, {505, 421.25}};
    QTest::newRow("2.5 left") << 2.5 << "LEFT 407.5, RIGHT 407.5"
                              << QList<cSonVertex>{{417.5, 495}, {417.5, 505}, {0, 505}, {0, 495}, {417.5, 495}};
    QTest::newRow("2.75 bottom") << 2.75 << "BOTTOM 403.75, RIGHT 403.75"
                                 << QList<cSonVertex>{{495, 586.25}, {505, 586.25}, {505, 1000}, {495, 1000}, {495, 586.25}};
    QTest::newRow("2.125 rounds to 2.25 for the side") << 2.125 << "TOP 413.125, RIGHT 413.125" << QList<cSonVertex>();
}

void TestRoundSpiral::quarterTurns()
{
    QFETCH(double, turns);
    QFETCH(QString, planes);
    QFETCH(QList<cSonVertex>, feed);

    const Run run = runRound(turns, {"spiral", "bridge"});
    QCOMPARE(refPlaneText(run.project), planes);
    QCOMPARE(run.project.geo.polygons.at(0).vertices.size(), 2 * int(std::floor(36 * turns + 0.5)) + 4);
    if (!feed.isEmpty())
        COMPARE_VERTICES(run.project.geo.polygons.at(2).vertices, feed);
}

void TestRoundSpiral::levelOrders_data()
{
    QTest::addColumn<QStringList>("functions");
    QTest::addColumn<QStringList>("metals");
    QTest::addColumn<QString>("records");

    QTest::newRow("spiral, bridge") << QStringList{"spiral", "bridge"} << QStringList()
                                    << "10@0m0 11@0m0 12@0m0 13@1m1 via 14@0m-1-1 port1>12.2 port2>13.2";
    QTest::newRow("bridge, spiral") << QStringList{"bridge", "spiral"} << QStringList()
                                    << "10@0m0 11@1m1 12@1m1 13@1m1 via 14@0m-1-1 port2>10.2 port1>13.2";
    QTest::newRow("none, spiral, none, bridge") << QStringList{"none", "spiral", "none", "bridge"} << QStringList()
                                                << "10@1m1 11@1m1 12@1m1 13@3m3 via 14@1m-1-3 port1>12.2 port2>13.2";
    QTest::newRow("metal list shorter") << QStringList{"spiral", "bridge"} << QStringList{"M0"}
                                        << "10@0m0 11@0m0 12@0m0 13@1m-1 via 14@0m-1-1 port1>12.2 port2>13.2";
    QTest::newRow("unknown metal, other function counts as used")
        << QStringList{"spiral", "other"} << QStringList{"Gold", "M1"} << "10@0m-1 11@0m-1 12@0m-1 via 13@0m-1-1 port1>12.2";
    QTest::newRow("Spiral with capital S is not spiral") << QStringList{"Spiral", "bridge"} << QStringList()
                                                         << "10@1m1 via 11@0m-1-1 port2>10.2";
    QTest::newRow("two spiral rows") << QStringList{"spiral", "spiral", "bridge"} << QStringList()
                                     << "10@0m0 11@0m0 12@0m0 13@1m1 14@1m1 15@1m1 16@2m2 via 17@0m-1-2 "
                                        "port1>12.2 port1>15.2 port2>16.2";
    QTest::newRow("all none: no via") << QStringList{"none", "none"} << QStringList() << "";
}

void TestRoundSpiral::levelOrders()
{
    QFETCH(QStringList, functions);
    QFETCH(QStringList, metals);
    QFETCH(QString, records);
    QCOMPARE(describe(runRound(2, functions, metals).project), records);
}

void TestRoundSpiral::estimate_data()
{
    QTest::addColumn<double>("turns");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("spacing");
    QTest::addColumn<double>("inductanceScale");
    QTest::addColumn<QString>("text");

    QTest::newRow("2 turns in nH") << 2.0 << 10.0 << 5.0 << 1e9 << "0.767998";
    QTest::newRow("2 turns in pH") << 2.0 << 10.0 << 5.0 << 1e12 << "767.998";
    QTest::newRow("2 turns in H, exponent form") << 2.0 << 10.0 << 5.0 << 1.0 << "7.67998e-10";
    QTest::newRow("zero width and spacing") << 2.0 << 0.0 << 0.0 << 1e9 << "inf";
}

void TestRoundSpiral::estimate()
{
    QFETCH(double, turns);
    QFETCH(double, width);
    QFETCH(double, spacing);
    QFETCH(double, inductanceScale);
    QFETCH(QString, text);

    cRoundSpiral spiral(turns, 50 - width / 2, width, spacing, 10, nullptr, nullptr);
    spiral.radius = 50;
    QCOMPARE(spiral.estimatedInductanceText(1e-6, inductanceScale), text);
}

// The edge from the third to the fourth vertex is the cap at the end point,
// whatever the direction.
void TestRoundSpiral::lineCaps()
{
    cSonProject project = makeTemplate(100, 100, 1);
    cRoundSpiral spiral;
    int id = 10;
    spiral.addLineToSonnet(&project, &id, 0, -1, 50, 50, 50, 90, 4);
    spiral.addLineToSonnet(&project, &id, 0, -1, 50, 50, 10, 50, 4);
    QCOMPARE(id, 12);
    COMPARE_VERTICES(project.geo.polygons.at(0).vertices, (QList<cSonVertex>{{48, 48}, {52, 48}, {52, 92}, {48, 92}, {48, 48}}));
    COMPARE_VERTICES(project.geo.polygons.at(1).vertices, (QList<cSonVertex>{{52, 48}, {52, 52}, {8, 52}, {8, 48}, {52, 48}}));
}

QTEST_MAIN(TestRoundSpiral)
#include "tst_roundspiral.moc"
