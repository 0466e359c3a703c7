// The series-stacked inductor: the lower spiral mirrors the upper one on
// the bridge level, the via joins their inner ends, the ports face opposite
// walls, both windings turn the same way, and the checks refuse turns that
// would stack the ports.

#include "spiralchecks.h"
#include "stackedspiral.h"
#include "spiraltestutil.h"

namespace {

cSpiralParameters stacked(int sides, double turns)
{
    cSpiralParameters p;
    p.shape = spiralStacked;
    p.sides = sides;
    p.turns = turns;
    p.radius = 30;
    p.spiralWidth = 10;
    p.spacing = 5;
    return p;
}

// Twice the area the segments' centre lines sweep about (cx, cy): positive
// when the current turns anticlockwise on screen (y down).
double sweptArea(const QList<cConductorSegment>& segments, int level, double cx, double cy)
{
    double area = 0;
    for (const cConductorSegment& s : segments) {
        if (s.level == level && s.kind == conductorTrack)
            area += (s.x1 - cx) * -(s.y2 - cy) - (s.x2 - cx) * -(s.y1 - cy);
    }
    return area;
}

// The port's edge (vertex k to k + 1) of the polygon it names.
bool portEdge(const cSonProject& project, const cSonPort& port, cSonVertex* a, cSonVertex* b, int* level)
{
    for (const cSonPolygon& polygon : project.geo.polygons) {
        if (polygon.polygonId == port.link.polygonId && port.link.vertex + 1 < polygon.vertices.size()) {
            *a = polygon.vertices.at(port.link.vertex);
            *b = polygon.vertices.at(port.link.vertex + 1);
            *level = int(polygon.level);
            return true;
        }
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(cSpiralParameters)

class TestStackedSpiral : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void geometry_data();
    void geometry();
    void turnsChecked_data();
    void turnsChecked();
    void needsSecondLevel();
};

void TestStackedSpiral::geometry_data()
{
    QTest::addColumn<cSpiralParameters>("parameters");
    QTest::addColumn<QString>("port1Wall");

    QTest::newRow("square 1.25") << stacked(4, 1.25) << "TOP";
    QTest::newRow("octagon 2.25") << stacked(8, 2.25) << "TOP";
    QTest::newRow("octagon 2.75") << stacked(8, 2.75) << "BOTTOM";
    QTest::newRow("hexagon 3.75") << stacked(6, 3.75) << "BOTTOM";
}

void TestStackedSpiral::geometry()
{
    QFETCH(cSpiralParameters, parameters);
    QFETCH(QString, port1Wall);
    const cSonProject box = makeTemplate(1000, 800, 3);
    const QStringList metals = metalsFor(3);
    const QStringList functions = {"spiral", "none", "bridge"};
    const cSonProject built = spiralBuildProject(box, parameters, metals, functions);
    const double cx = 500;
    const double cy = 400;

    // Closed outlines; the lower level holds the mirror of the upper one.
    QList<cSonPolygon> upper;
    QList<cSonPolygon> lower;
    QList<cSonPolygon> vias;
    for (const cSonPolygon& polygon : built.geo.polygons) {
        if (polygon.type == QLatin1String("VIA POLYGON"))
            vias << polygon;
        else
            (polygon.level == 0 ? upper : lower) << polygon;
        if (polygon.type != QLatin1String("VIA POLYGON"))
            QVERIFY(nearVertex(polygon.vertices.first(), polygon.vertices.last()));
    }
    QCOMPARE(upper.size(), 3); // track, landing pad, feed
    QCOMPARE(lower.size(), 3);
    for (int i = 0; i < upper.size(); ++i) {
        QCOMPARE(lower.at(i).level, 2u);
        QCOMPARE(lower.at(i).vertices.size(), upper.at(i).vertices.size());
        for (int k = 0; k < upper.at(i).vertices.size(); ++k) {
            const cSonVertex& u = upper.at(i).vertices.at(k);
            QVERIFY(nearVertex(lower.at(i).vertices.at(k), cSonVertex(u.x, 2 * cy - u.y)));
        }
    }

    // One via from the upper level to the lower at the inner ends.
    QCOMPARE(vias.size(), 1);
    QCOMPARE(vias.first().level, 0u);
    QCOMPARE(vias.first().toLevel, 2u);
    double vx = 0;
    double vy = 0;
    for (int k = 0; k < 4; ++k) {
        vx += vias.first().vertices.at(k).x / 4;
        vy += vias.first().vertices.at(k).y / 4;
    }
    QVERIFY(nearVertex(cSonVertex(vx, vy), cSonVertex(cx + parameters.radius, cy)));

    // Port 1 on the upper level at its wall, port 2 on the lower at the opposite one.
    QCOMPARE(built.geo.ports.size(), 2);
    const double port1Y = port1Wall == QLatin1String("TOP") ? 0 : 800;
    for (const cSonPort& port : built.geo.ports) {
        cSonVertex a;
        cSonVertex b;
        int level = -1;
        QVERIFY(portEdge(built, port, &a, &b, &level));
        const double wallY = port.portNumber == 1 ? port1Y : 800 - port1Y;
        QCOMPARE(level, port.portNumber == 1 ? 0 : 2);
        QVERIFY2(near(a.y, wallY) && near(b.y, wallY), qPrintable(QStringLiteral("port %1").arg(port.portNumber)));
    }
    QCOMPARE(built.geo.refPlanes.size(), 2);
    QCOMPARE(built.geo.refPlanes.at(0).side, port1Wall);
    QCOMPARE(built.geo.refPlanes.at(0).length, built.geo.refPlanes.at(1).length);
    QVERIFY(built.geo.refPlanes.at(0).length > 0);

    // The path runs unbroken from port 1 to port 2, and the current turns
    // the same way on both levels: the inductances add.
    QStringList m = metals;
    QStringList f = functions;
    cSonProject scratch = built;
    const cConductorPath path = spiralGenerator(parameters, &m, &f)->conductorPath(&scratch);
    QCOMPARE(path.segments.first().port, 1);
    QCOMPARE(path.segments.last().port, 2);
    for (int i = 1; i < path.segments.size(); ++i) {
        const cConductorSegment& a = path.segments.at(i - 1);
        const cConductorSegment& b = path.segments.at(i);
        QVERIFY2(nearVertex(cSonVertex(a.x2, a.y2), cSonVertex(b.x1, b.y1), 1e-7),
                 qPrintable(QStringLiteral("gap before segment %1").arg(i)));
    }
    const double upperArea = sweptArea(path.segments, 0, cx, cy);
    const double lowerArea = sweptArea(path.segments, 2, cx, cy);
    QVERIFY(upperArea != 0);
    QVERIFY2(upperArea * lowerArea > 0, "the windings turn against each other");
    QVERIFY(near(upperArea, lowerArea, 1e-6 * std::fabs(upperArea)));
}

void TestStackedSpiral::turnsChecked_data()
{
    QTest::addColumn<double>("turns");
    QTest::addColumn<bool>("refused");

    QTest::newRow("1.25") << 1.25 << false;
    QTest::newRow("4.75") << 4.75 << false;
    QTest::newRow("2 whole") << 2.0 << true;
    QTest::newRow("2.5 half") << 2.5 << true;
    QTest::newRow("1 whole, lowest") << 1.0 << true;
}

void TestStackedSpiral::turnsChecked()
{
    QFETCH(double, turns);
    QFETCH(bool, refused);
    const QVector<cSpiralProblem> problems =
        spiralCheck(nullptr, stacked(8, turns), {}, {}, QStringLiteral("um"), QStringLiteral("um"));
    bool found = false;
    for (const cSpiralProblem& problem : problems)
        found = found || problem.id == QLatin1String("value-turns-stacked");
    QCOMPARE(found, refused);
}

// Without a bridge level there is no lower spiral and no port 2: refused.
void TestStackedSpiral::needsSecondLevel()
{
    const cSonProject box = makeTemplate(1000, 800, 2);
    const QVector<cSpiralProblem> problems = spiralCheck(&box, stacked(8, 2.25), metalsFor(2), {"spiral", "none"},
                                                         QStringLiteral("um"), QStringLiteral("um"));
    bool refused = false;
    for (const cSpiralProblem& problem : problems)
        refused = refused || (problem.id == QLatin1String("level-no-bridge") && problem.severity == cSpiralProblem::Error);
    QVERIFY(refused);
}

QTEST_APPLESS_MAIN(TestStackedSpiral)
#include "tst_stackedspiral.moc"
