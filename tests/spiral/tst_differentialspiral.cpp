// The round and n-sided differential spirals: the paths they build for 1, 2
// and 3 turns, crossings, feed stubs, centre tap, ids, ports, vias, reference
// planes, sizes and estimates.

#include "designrules.h"
#include "nsideddifferentialspiral.h"
#include "spiraltestutil.h"

#include <QLineF>

namespace {

constexpr double pi = 3.141592653589793;
constexpr double sqrt2 = 1.4142135623730951;

// Box 1000 x 1000 with 1000 cells in y: c = 1. b = 50, w = 10, s = 5, bw = 8.
struct Setup
{
    cSonProject project = makeTemplate(1000, 1000, 2, 2000);
    QStringList metals = metalsFor(2);
    QStringList functions = {"spiral", "bridge"};
};

cDifferentialSpiral roundDiff(Setup& setup, double turns, bool centerTap = true, bool autoFeed = true,
                              double feedSpacing = 0)
{
    return cDifferentialSpiral(turns, 50, 10, 5, 8, autoFeed, feedSpacing, centerTap, &setup.metals, &setup.functions);
}

QString ports(const cSonProject& project)
{
    QStringList parts;
    for (const cSonPort& port : project.geo.ports)
        parts << QStringLiteral("%1>%2.%3").arg(port.portNumber).arg(port.link.polygonId).arg(port.link.vertex);
    return parts.join(' ');
}

QList<const cSonPolygon*> vias(const cSonProject& project)
{
    QList<const cSonPolygon*> result;
    for (const cSonPolygon& polygon : project.geo.polygons)
        if (polygon.type == QLatin1String("VIA POLYGON"))
            result << &polygon;
    return result;
}

cSonVertex centre(const cSonPolygon& polygon)
{
    double x = 0;
    double y = 0;
    for (int i = 0; i < polygon.vertices.size() - 1; ++i) {
        x += polygon.vertices[i].x;
        y += polygon.vertices[i].y;
    }
    const int n = int(polygon.vertices.size()) - 1;
    return cSonVertex(x / n, y / n);
}

} // namespace

class TestDifferentialSpiral : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pathCounts_data();
    void pathCounts();
    void oneTurn();
    void twoTurns();
    void threeTurns();
    void crossingOffset();
    void idsPortsAndVias();
    void apexVias_data();
    void apexVias();
    void sizesAndPlanes();
    void nSidedHalfTurns_data();
    void nSidedHalfTurns();
    void estimates();
    void angles45_data();
    void angles45();
};

void TestDifferentialSpiral::pathCounts_data()
{
    QTest::addColumn<int>("turns");
    QTest::addColumn<bool>("centerTap");
    QTest::addColumn<bool>("autoFeed");
    QTest::addColumn<int>("spiral");
    QTest::addColumn<int>("bridge");
    QTest::addColumn<int>("tap");

    // spiral: 2n half-turns, the inner link, n - 1 crossings, stubs, 2 feeds.
    QTest::newRow("1 turn") << 1 << true << true << 2 + 1 + 0 + 2 << 0 << 3;
    QTest::newRow("1 turn, no tap") << 1 << false << true << 5 << 0 << 0;
    QTest::newRow("2 turns") << 2 << true << true << 4 + 1 + 1 + 2 << 1 << 4;
    QTest::newRow("3 turns") << 3 << true << true << 6 + 1 + 2 + 2 << 2 << 3;
    QTest::newRow("3 turns, no tap") << 3 << false << true << 11 << 2 << 0;
    // f = 0: p / 2 + e = 11.04 > f / 2 + w = 10, so both stubs appear.
    QTest::newRow("3 turns, feeds close: stubs") << 3 << true << false << 6 + 1 + 2 + 2 + 2 << 2 << 3;
}

void TestDifferentialSpiral::pathCounts()
{
    QFETCH(int, turns);
    QFETCH(bool, centerTap);
    QFETCH(bool, autoFeed);
    QFETCH(int, spiral);
    QFETCH(int, bridge);
    QFETCH(int, tap);

    for (bool nSided : {false, true}) {
        Setup setup;
        cNSidedDifferentialSpiral polygonal(turns, 8, 50, 10, 5, 8, autoFeed, 0, centerTap, &setup.metals,
                                            &setup.functions);
        cDifferentialSpiral round = roundDiff(setup, turns, centerTap, autoFeed, 0);
        cDifferentialSpiral& d = nSided ? polygonal : round;
        d.BuildListOfPathes(&setup.project);
        QCOMPARE(d.spiralPaths.size(), spiral);
        QCOMPARE(d.bridgePaths.size(), bridge);
        QCOMPARE(d.centerTapPaths.size(), tap);
        QCOMPARE(d.spiralPaths.at(0).points.size(), nSided ? 8 : 34);
        // The feed lines are last and run to the LEFT wall, f apart.
        const double f = autoFeed ? 5 : 0;
        QCOMPARE(d.spiralPaths.last().points.last().x, 0.0);
        QCOMPARE(d.spiralPaths.at(spiral - 2).points.last().y - d.spiralPaths.last().points.last().y, f + 10);
    }
}

// r_0 = 55: the inner link on the right, no crossings; the tap starts at the link.
void TestDifferentialSpiral::oneTurn()
{
    Setup setup;
    cDifferentialSpiral d = roundDiff(setup, 1);
    d.BuildListOfPathes(&setup.project);
    const double e = 10 / (2 * sqrt2);
    const cSonAuxPath& link = d.spiralPaths.at(2);
    COMPARE_VERTICES(link.points, (QList<cSonVertex>{{555, 500 + 7.5 + e}, {555, 500 - 7.5 - e}}));
    COMPARE_VERTICES(d.centerTapPaths.at(0).points, (QList<cSonVertex>{{555, 500}, {560, 500}}));
    COMPARE_VERTICES(d.centerTapPaths.at(1).points, (QList<cSonVertex>{{555, 500}, {550, 500}}));
    COMPARE_VERTICES(d.centerTapPaths.at(2).points, (QList<cSonVertex>{{559, 500}, {1000, 500}}));

    // The top half-turn: stub end, 32 arc points over the top, stub end.
    const cSonAuxPath& top = d.spiralPaths.at(0);
    QVERIFY(nearVertex(top.points.at(0), cSonVertex(555, 500 - 7.5 - e)));
    QVERIFY(nearVertex(top.points.at(1), cSonVertex(555, 500 - 7.5 - 2 * e)));
    QVERIFY(nearVertex(top.points.at(16), cSonVertex(500 + 55 * std::cos(15 * pi / 31), 500 - 7.5 - 2 * e - 55 * std::sin(15 * pi / 31)), 1e-9));
    QVERIFY(nearVertex(top.points.at(32), cSonVertex(445, 500 - 7.5 - 2 * e), 1e-9));
    QVERIFY(nearVertex(d.spiralPaths.at(1).points.at(16), cSonVertex(top.points.at(16).x, 1000 - top.points.at(16).y), 1e-9));
}

// The inner link on the left; one crossing on the right between turns 0 and 1.
void TestDifferentialSpiral::twoTurns()
{
    Setup setup;
    cDifferentialSpiral d = roundDiff(setup, 2);
    d.BuildListOfPathes(&setup.project);
    const double e = 10 / (2 * sqrt2);
    const double band = 7.5 + e;
    QCOMPARE(d.spiralPaths.at(4).points.first().x, 445.0);
    COMPARE_VERTICES(d.spiralPaths.at(5).points,
                     (QList<cSonVertex>{{555, 500 + band}, {555, 507.5}, {570, 492.5}, {570, 500 - band}}));
    COMPARE_VERTICES(d.bridgePaths.at(0).points,
                     (QList<cSonVertex>{{555, 500 - band}, {555, 492.5}, {570, 507.5}, {570, 500 + band}}));
    // Across the inner opening, the two branches (m = 3), the tap line.
    COMPARE_VERTICES(d.centerTapPaths.at(0).points, (QList<cSonVertex>{{440, 500}, {536, 500}}));
    COMPARE_VERTICES(d.centerTapPaths.at(1).points,
                     (QList<cSonVertex>{{540, 500}, {540, 500 + band + 8}, {585, 500 + band + 8}, {585, 500}}));
    COMPARE_VERTICES(d.centerTapPaths.at(2).points,
                     (QList<cSonVertex>{{540, 500}, {540, 500 - band - 8}, {585, 500 - band - 8}, {585, 500}}));
    COMPARE_VERTICES(d.centerTapPaths.at(3).points, (QList<cSonVertex>{{589, 500}, {1000, 500}}));
}

// The inner link on the right; crossings (1, 2) on the right and (0, 1) on the left.
void TestDifferentialSpiral::threeTurns()
{
    Setup setup;
    cDifferentialSpiral d = roundDiff(setup, 3);
    d.BuildListOfPathes(&setup.project);
    QCOMPARE(d.spiralPaths.at(6).points.first().x, 555.0);
    QCOMPARE(d.spiralPaths.at(7).points.first().x, 570.0);  // right: turn 1 to 2
    QCOMPARE(d.spiralPaths.at(7).points.last().x, 585.0);
    QCOMPARE(d.spiralPaths.at(8).points.first().x, 430.0);  // left: turn 1 (x = 430) to 0 (x = 445)
    QCOMPARE(d.spiralPaths.at(8).points.last().x, 445.0);
    QCOMPARE(d.bridgePaths.at(1).points.first().x, 430.0);
    // Odd n: the branches start at the symmetry point, the tap line after m = 3 pitches.
    QCOMPARE(d.centerTapPaths.at(0).points.first().x, 555.0);
    QCOMPARE(d.centerTapPaths.at(2).points.first().x, 604.0);
}

// e = w / (2 sqrt 2) for a fine grid, the cell size when that is larger.
void TestDifferentialSpiral::crossingOffset()
{
    for (const auto& [cells, e] : {std::pair<int, double>{2000, 10 / (2 * sqrt2)}, {200, 10.0}, {250, 8.0}}) {
        Setup setup;
        setup.project.geo.box.yCells2 = cells;
        cDifferentialSpiral d = roundDiff(setup, 1);
        d.BuildListOfPathes(&setup.project);
        QVERIFY2(near(d.spiralPaths.at(0).points.first().y, 500 - 7.5 - e), qPrintable(QString::number(cells)));
    }
}

// Rows (spiral, bridge), 2 turns with centre tap: 8 spiral polygons (10-17),
// 1 bridge piece (18), 4 tap pieces (19-22), then the vias (23-25).
void TestDifferentialSpiral::idsPortsAndVias()
{
    Setup setup;
    cDifferentialSpiral d = roundDiff(setup, 2);
    d.addToSonnet(&setup.project);
    const QList<cSonPolygon>& polygons = setup.project.geo.polygons;
    QCOMPARE(polygons.size(), 16);
    for (int i = 0; i < polygons.size(); ++i)
        QCOMPARE(polygons.at(i).polygonId, 10 + i);
    QCOMPARE(ports(setup.project), QStringLiteral("2>16.1 1>17.1 3>22.1"));
    QCOMPARE(polygons.at(0).fillType, QStringLiteral("V"));
    QCOMPARE(polygons.at(7).fillType, QStringLiteral("N"));
    QCOMPARE(polygons.at(8).fillType, QStringLiteral("V"));
    QCOMPARE(polygons.at(8).level, 1u);
    QCOMPARE(polygons.at(8).metalType, 1);
    QCOMPARE(polygons.at(12).fillType, QStringLiteral("N"));

    // Crossing vias at the end, then at the start, of the bridge piece; the
    // tap via in the middle of the inner link (even n). Width w - 2c = 8.
    const QList<const cSonPolygon*> v = vias(setup.project);
    QCOMPARE(v.size(), 3);
    QVERIFY(nearVertex(centre(*v.at(0)), cSonVertex(570, 500 + 7.5 + 10 / (2 * sqrt2) - 0.05)));
    QVERIFY(nearVertex(centre(*v.at(1)), cSonVertex(555, 500 - 7.5 - 10 / (2 * sqrt2) + 0.05)));
    QVERIFY(nearVertex(centre(*v.at(2)), cSonVertex(445, 500)));
    QCOMPARE(v.at(2)->vertices.at(1).x - v.at(2)->vertices.at(0).x, 0.0);
    QVERIFY(near(std::fabs(v.at(2)->vertices.at(2).x - v.at(2)->vertices.at(1).x), 8));
    for (const cSonPolygon* via : v) {
        QCOMPARE(via->level, 0u);
        QCOMPARE(via->toLevel, 1u);
    }
}

void TestDifferentialSpiral::apexVias_data()
{
    QTest::addColumn<int>("sides"); // 0: round
    QTest::addColumn<QList<double>>("apex");

    const double e = 10 / (2 * sqrt2);
    QTest::newRow("round") << 0 << QList<double>{7.5 + 2 * e + 55, 7.5 + 2 * e + 70};
    QTest::newRow("square: flat sides") << 4 << QList<double>{55, 70};
    QTest::newRow("hexagon: corners") << 6 << QList<double>{55 / std::cos(pi / 6), 70 / std::cos(pi / 6)};
}

// Two spiral rows are tied together at the apex of every half-turn.
void TestDifferentialSpiral::apexVias()
{
    QFETCH(int, sides);
    QFETCH(QList<double>, apex);

    Setup setup;
    setup.project = makeTemplate(1000, 1000, 3, 2000);
    setup.metals = metalsFor(3);
    setup.functions = {"spiral", "spiral", "bridge"};
    cNSidedDifferentialSpiral polygonal(2, sides, 50, 10, 5, 8, true, 0, false, &setup.metals, &setup.functions);
    cDifferentialSpiral round = roundDiff(setup, 2, false);
    cDifferentialSpiral& d = sides ? polygonal : round;
    d.addToSonnet(&setup.project);

    const QList<const cSonPolygon*> v = vias(setup.project);
    QCOMPARE(v.size(), 2 + 4); // two crossing vias, 2n apex vias
    for (int k = 0; k < 2; ++k) {
        const cSonPolygon* top = v.at(2 + 2 * k);
        const cSonPolygon* bottom = v.at(3 + 2 * k);
        QVERIFY(nearVertex(centre(*top), cSonVertex(500, 500 - apex.at(k)), 1e-9));
        QVERIFY(nearVertex(centre(*bottom), cSonVertex(500, 500 + apex.at(k)), 1e-9));
        QCOMPARE(top->level, 0u);
        QCOMPARE(top->toLevel, 1u);
    }
    QCOMPARE(v.at(0)->toLevel, 2u);
    QCOMPARE(ports(setup.project).count("1>"), 2);
}

void TestDifferentialSpiral::sizesAndPlanes()
{
    Setup setup;
    cDifferentialSpiral d = roundDiff(setup, 3);
    QCOMPARE(d.getDiameter(), 2 * (30 + 50 + 10.0));
    QVERIFY(near(d.getSizeX() - d.getDiameter(), 2 * (5 + 5.0)));
    QVERIFY(near(d.getSizeY() - d.getSizeX(), 15 + 10 / sqrt2));
    QCOMPARE(d.getRefLength(&setup.project), 410.0);
    d.addToSonnet(&setup.project);
    QCOMPARE(setup.project.geo.refPlanes.size(), 2);
    QCOMPARE(setup.project.geo.refPlanes.at(0).side, QStringLiteral("LEFT"));
    QCOMPARE(setup.project.geo.refPlanes.at(0).length, 410.0);
    QCOMPARE(setup.project.geo.refPlanes.at(1).side, QStringLiteral("RIGHT"));
    QCOMPARE(setup.project.geo.refPlanes.at(1).length, 1000 - (555 + 45 + 4.0));

    cNSidedDifferentialSpiral n(3, 8, 50, 10, 5, 8, true, 0, false, nullptr, nullptr);
    QCOMPARE(n.getSizeX(), n.getSizeY());
    QCOMPARE(n.getSizeX(), d.getSizeX());
    QCOMPARE(n.getDiameter(), d.getDiameter());
}

void TestDifferentialSpiral::nSidedHalfTurns_data()
{
    QTest::addColumn<int>("sides");
    QTest::addColumn<QList<double>>("cornerAngles");

    QTest::newRow("square") << 4 << QList<double>{pi / 4, 3 * pi / 4};
    QTest::newRow("hexagon") << 6 << QList<double>{pi / 6, pi / 2, 5 * pi / 6};
    QTest::newRow("odd sides round down") << 5 << QList<double>{pi / 5, 3 * pi / 5};
}

void TestDifferentialSpiral::nSidedHalfTurns()
{
    QFETCH(int, sides);
    QFETCH(QList<double>, cornerAngles);

    Setup setup;
    cNSidedDifferentialSpiral d(1, sides, 50, 10, 5, 8, true, 0, true, &setup.metals, &setup.functions);
    d.BuildListOfPathes(&setup.project);
    const double o = 7.5 + 2 * 10 / (2 * sqrt2);
    const double corner = 55 / std::cos(pi / sides);
    for (bool top : {true, false}) {
        const QList<cSonVertex>& points = d.spiralPaths.at(top ? 0 : 1).points;
        const double sign = top ? -1 : 1;
        QCOMPARE(points.size(), int(cornerAngles.size()) + 4);
        QVERIFY(nearVertex(points.at(1), cSonVertex(555, 500 + sign * o)));
        for (int j = 0; j < cornerAngles.size(); ++j) {
            const cSonVertex expected(500 + corner * std::cos(cornerAngles[j]), 500 + sign * corner * std::sin(cornerAngles[j]));
            QVERIFY2(nearVertex(points.at(2 + j), expected, 1e-9), qPrintable(QString::number(j)));
        }
        QVERIFY(nearVertex(points.at(points.size() - 2), cSonVertex(445, 500 + sign * o), 1e-9));
    }
}

void TestDifferentialSpiral::estimates()
{
    // Round: the circular current-sheet expression on this shape's diameter.
    cDifferentialSpiral round(2, 50, 10, 5, 8, true, 0, true, nullptr, nullptr);
    const double dOut = 2 * (20 + 50 + 5.0) * 1e-6;
    const double dIn = 100e-6;
    const double rho = (dOut - dIn) / (dOut + dIn);
    const double l = 4 * 6.283185307179586e-7 * 0.5 * (dOut + dIn) * (std::log(2.46 / rho) + 0.2 * rho * rho);
    QCOMPARE(round.estimatedInductanceText(1e-6, 1e9), QString::number(l * 1e9));

    for (int sides : {4, 6, 8, 12}) {
        cNSidedDifferentialSpiral n(2, sides, 50, 10, 5, 8, true, 0, true, nullptr, nullptr);
        const QStringList range = n.estimatedInductanceText(1e-6, 1e9).split(" to ");
        QCOMPARE(range.size(), 2);
        QVERIFY2(range.at(0).toDouble() <= range.at(1).toDouble(), qPrintable(range.join(" to ")));
    }
    cNSidedDifferentialSpiral octagon(2, 8, 50, 10, 5, 8, true, 0, true, nullptr, nullptr);
    cNSidedDifferentialSpiral circle(2, 12, 50, 10, 5, 8, true, 0, true, nullptr, nullptr);
    QVERIFY(octagon.estimatedInductanceText(1e-6, 1e9) != circle.estimatedInductanceText(1e-6, 1e9));
}

void TestDifferentialSpiral::angles45_data()
{
    QTest::addColumn<int>("sides");
    QTest::addColumn<int>("turns");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("spacing");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("tap");
    QTest::addColumn<double>("grid"); // um; 0 for no rules (1 nm)

    QTest::newRow("octagon 3 at 5 nm") << 8 << 3 << 4.0 << 4.5 << 60.0 << 5.84 << 0.005;
    QTest::newRow("octagon 2 off the grid") << 8 << 2 << 2.907 << 4.0371 << 60.0013 << 5.813 << 0.005;
    QTest::newRow("octagon 4, 10 nm grid") << 8 << 4 << 8.0 << 10.0 << 90.0 << 12.0 << 0.01;
    QTest::newRow("octagon 1 without rules") << 8 << 1 << 10.0 << 5.0 << 50.0 << 8.0 << 0.0;
    QTest::newRow("square 3 at 5 nm, odd steps") << 4 << 3 << 2.905 << 4.035 << 40.0 << 5.815 << 0.005;
    QTest::newRow("square 2 at 5 nm") << 4 << 2 << 4.0 << 4.5 << 40.0 << 6.0 << 0.005;
}

// The 45-degree differential layout: every vertex of every polygon (vias
// included) on the grid, every edge at a multiple of 45 degrees, and every
// piece of track (half-turns, crossings on both levels, link, feeds) one
// width all along: w rounded up to the grid across an axis-parallel edge,
// w sqrt 2 rounded up along an axis on a slanted one.
void TestDifferentialSpiral::angles45()
{
    QFETCH(int, sides);
    QFETCH(int, turns);
    QFETCH(double, width);
    QFETCH(double, spacing);
    QFETCH(double, radius);
    QFETCH(double, tap);
    QFETCH(double, grid);

    Setup setup;
    setup.project.dimensions.lng = QStringLiteral("UM");
    if (grid > 0) {
        cDesignRules rules;
        rules.grid = grid;
        designRulesWrite(&setup.project, rules);
    }
    const double g = grid > 0 ? grid : 0.001;
    cNSidedDifferentialSpiral spiral(turns, sides, radius, width, spacing, tap, true, 0, true, &setup.metals,
                                     &setup.functions);
    spiral.angles45 = true;
    spiral.addToSonnet(&setup.project);
    const double axisWidth = std::ceil(width / g - 1e-9) * g;
    const double slantedWidth = std::ceil(width * sqrt2 / g - 1e-9) * g / sqrt2;

    int tracks = 0;
    for (const cSonPolygon& polygon : setup.project.geo.polygons) {
        const QList<cSonVertex>& v = polygon.vertices;
        for (const cSonVertex& p : v) {
            for (const double c : {(p.x - 500) / g, (p.y - 500) / g})
                QVERIFY2(near(c, std::round(c), 1e-6), qPrintable(QString("(%1, %2) off the grid").arg(p.x).arg(p.y)));
        }
        for (int i = 0; i + 1 < v.size(); ++i) {
            const double dx = v.at(i + 1).x - v.at(i).x;
            const double dy = v.at(i + 1).y - v.at(i).y;
            QVERIFY2(near(dx, 0, 1e-9) || near(dy, 0, 1e-9) || near(std::fabs(dx), std::fabs(dy), 1e-9),
                     qPrintable(QString("polygon %1, edge %2 runs %3, %4").arg(polygon.polygonId).arg(i).arg(dx).arg(dy)));
        }
        // The track's pieces: the spiral level, and the crossings on the
        // bridge level (the centre tap has its own width).
        const bool crossing = polygon.level == 1 && polygon.fillType == QLatin1String("V");
        if (polygon.type == QLatin1String("VIA POLYGON") || !(polygon.level == 0 || crossing))
            continue;
        ++tracks;
        // Outline: one side forward, the other back, closed; edge i of the
        // first side faces vertex i of the second.
        const int m = (int(v.size()) - 1) / 2;
        QVERIFY(v.size() == 2 * m + 1);
        for (int i = 0; i + 1 < m; ++i) {
            const QLineF edge(v.at(i).x, v.at(i).y, v.at(i + 1).x, v.at(i + 1).y);
            const QPointF facing(v.at(2 * m - 1 - i).x, v.at(2 * m - 1 - i).y);
            const QPointF d = edge.p2() - edge.p1();
            const double across = std::fabs(d.x() * (facing.y() - edge.y1()) - d.y() * (facing.x() - edge.x1()))
                / std::hypot(d.x(), d.y());
            const bool slanted = !near(d.x(), 0, 1e-9) && !near(d.y(), 0, 1e-9);
            QVERIFY2(near(across, slanted ? slantedWidth : axisWidth, 1e-6),
                     qPrintable(QString("polygon %1, piece %2 is %3 wide").arg(polygon.polygonId).arg(i).arg(across)));
            QVERIFY(across >= width - 1e-9);
        }
    }
    QVERIFY(tracks >= 2 * turns + 3);
}

QTEST_APPLESS_MAIN(TestDifferentialSpiral)
#include "tst_differentialspiral.moc"
