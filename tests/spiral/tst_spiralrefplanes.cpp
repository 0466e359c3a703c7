// Reference planes stop at the spiral: for every shape, sides, turns and box,
// no written plane reaches past the nearest vertex of the polygons that have
// no port on its wall; the lengths of the known cases; the wall clearance and
// the plane list that other readers of a built project use.

#include "differentialspiral.h"
#include "spiralcreation.h"
#include "spiralrefplanes.h"
#include "spiraltestutil.h"

#include <QSet>
#include <limits>
#include <memory>

namespace {

struct Case
{
    cSpiralParameters parameters;
    double boxX;
    double boxY;
};

struct Built
{
    cSonProject project;
    QList<double> before; // each plane's length as worked out before stopping it at the spiral
};

bool onWall(const cSonBox& box, const QString& side, const cSonVertex& v)
{
    if (side == "LEFT")
        return near(v.x, 0, 1e-6);
    if (side == "RIGHT")
        return near(v.x, box.xWidth, 1e-6);
    if (side == "TOP")
        return near(v.y, 0, 1e-6);
    return near(v.y, box.yWidth, 1e-6);
}

double fromWall(const cSonBox& box, const QString& side, const cSonVertex& v)
{
    if (side == "LEFT")
        return v.x;
    if (side == "RIGHT")
        return box.xWidth - v.x;
    if (side == "TOP")
        return v.y;
    return box.yWidth - v.y;
}

// The nearest vertex, seen from a wall, of all polygons that carry no port
// on that wall; worked out here independently of the generators.
double nearestVertex(const cSonProject& project, const QString& side)
{
    const cSonGeo& geo = project.geo;
    QSet<int> feeding;
    for (const cSonPort& port : geo.ports) {
        for (const cSonPolygon& polygon : geo.polygons) {
            const int i = port.link.vertex;
            if (polygon.polygonId == port.link.polygonId && i + 1 < polygon.vertices.size()
                && onWall(geo.box, side, polygon.vertices.at(i)) && onWall(geo.box, side, polygon.vertices.at(i + 1)))
                feeding.insert(polygon.polygonId);
        }
    }
    double nearest = std::numeric_limits<double>::infinity();
    for (const cSonPolygon& polygon : geo.polygons) {
        if (feeding.contains(polygon.polygonId))
            continue;
        for (const cSonVertex& v : polygon.vertices)
            nearest = qMin(nearest, fromWall(geo.box, side, v));
    }
    return nearest;
}

Built build(const Case& c)
{
    QStringList metals = metalsFor(2);
    QStringList functions = {"spiral", "bridge"};
    Built built {makeTemplate(c.boxX, c.boxY, 2), {}};
    std::unique_ptr<cRoundSpiral> generator = spiralGenerator(c.parameters, &metals, &functions);
    generator->addToSonnet(&built.project);
    const double length = generator->getRefLength(&built.project);
    const auto* differential = dynamic_cast<const cDifferentialSpiral*>(generator.get());
    for (const cSonRefPlane& plane : built.project.geo.refPlanes) {
        if (differential && plane.side == "RIGHT") {
            const QList<cSonVertex>& tap = differential->centerTapPaths.last().points;
            built.before << c.boxX - tap.at(tap.size() - 2).x;
        } else {
            built.before << length;
        }
    }
    return built;
}

Case shape(int type, double turns, int sides, double boxX, double boxY, double radius = 60, double width = 10,
           double bridgeWidth = 10, bool centerTap = true)
{
    Case c {cSpiralParameters(), boxX, boxY};
    c.parameters.shape = type;
    c.parameters.turns = turns;
    c.parameters.sides = sides;
    c.parameters.radius = radius;
    c.parameters.spiralWidth = width;
    c.parameters.spacing = 5;
    c.parameters.bridgeWidth = bridgeWidth;
    c.parameters.centerTap = centerTap;
    return c;
}

} // namespace

Q_DECLARE_METATYPE(Case)

class TestSpiralRefPlanes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noPlaneInsideSpiral_data();
    void noPlaneInsideSpiral();
    void knownCases_data();
    void knownCases();
    void wallClearance();
    void onlyThisSpiralCounts();
    void planesOfBuiltProject();
};

void TestSpiralRefPlanes::noPlaneInsideSpiral_data()
{
    QTest::addColumn<Case>("spiral");

    const QList<QPair<double, double>> boxes = {{1000, 1000}, {700, 450}};
    for (const auto& box : boxes) {
        const QByteArray tag = QByteArray::number(box.first) + "x" + QByteArray::number(box.second);
        for (int quarters = 4; quarters <= 16; ++quarters) {
            const double turns = quarters / 4.0;
            for (int sides = 4; sides <= 16; ++sides)
                QTest::addRow("n-sided n=%d N=%g %s", sides, turns, tag.constData())
                    << shape(spiralNSided, turns, sides, box.first, box.second);
            QTest::addRow("round N=%g %s", turns, tag.constData()) << shape(spiralRound, turns, 0, box.first, box.second);
        }
        for (int turns = 1; turns <= 4; ++turns) {
            QTest::addRow("differential N=%d no tap %s", turns, tag.constData())
                << shape(spiralDifferential, turns, 0, box.first, box.second, 60, 10, 4, false);
            for (double bw : {4.0, 10.0, 16.0})
                QTest::addRow("differential N=%d tap %g %s", turns, bw, tag.constData())
                    << shape(spiralDifferential, turns, 0, box.first, box.second, 60, 10, bw);
            for (int sides = 4; sides <= 16; sides += 2)
                QTest::addRow("n-sided differential n=%d N=%d tap 4 %s", sides, turns, tag.constData())
                    << shape(spiralNSidedDifferential, turns, sides, box.first, box.second, 100, 10, 4);
        }
    }
}

// Every plane is min(length worked out for it, distance to the spiral on its wall).
void TestSpiralRefPlanes::noPlaneInsideSpiral()
{
    QFETCH(Case, spiral);

    const Built built = build(spiral);
    const QList<cSonRefPlane>& planes = built.project.geo.refPlanes;
    QVERIFY(!planes.isEmpty());
    for (int i = 0; i < planes.size(); ++i) {
        const cSonRefPlane& plane = planes.at(i);
        const double nearest = nearestVertex(built.project, plane.side);
        const QString where = QStringLiteral("%1 plane %2, nearest vertex %3, worked out %4")
                                  .arg(plane.side)
                                  .arg(plane.length, 0, 'g', 12)
                                  .arg(nearest, 0, 'g', 12)
                                  .arg(built.before.at(i), 0, 'g', 12);
        QVERIFY2(plane.length > 0, qPrintable(where));
        QVERIFY2(plane.length <= nearest + 1e-9, qPrintable("inside the spiral: " + where));
        QVERIFY2(plane.length <= built.before.at(i), qPrintable(where));
        QVERIFY2(near(plane.length, built.before.at(i), 0) || near(plane.length, nearest, 1e-9), qPrintable(where));
    }
}

void TestSpiralRefPlanes::knownCases_data()
{
    QTest::addColumn<Case>("spiral");
    QTest::addColumn<QString>("planes");
    QTest::addColumn<QList<double>>("shortenedBy");

    // Width 10, spacing 5, radius 60, 1000 x 1000. Where the track's outer
    // end is not its outermost point on that side the plane stops at the
    // outermost vertex.
    QTest::newRow("pentagon 1.75") << shape(spiralNSided, 1.75, 5, 1000, 1000) << "BOTTOM 407.301, RIGHT 420"
                                   << QList<double>{30.6, 17.9};
    QTest::newRow("hexagon 2.25") << shape(spiralNSided, 2.25, 6, 1000, 1000) << "TOP 406.181, RIGHT 405"
                                  << QList<double>{9.5, 10.7};
    QTest::newRow("hexagon 2.75") << shape(spiralNSided, 2.75, 6, 1000, 1000) << "BOTTOM 391.747, RIGHT 403.397"
                                  << QList<double>{11.7, 0};
    QTest::newRow("square 2.75") << shape(spiralNSided, 2.75, 4, 1000, 1000) << "BOTTOM 390, RIGHT 390"
                                 << QList<double>{0, 0};
    QTest::newRow("octagon 2.25") << shape(spiralNSided, 2.25, 8, 1000, 1000) << "TOP 403.902, RIGHT 403.902"
                                  << QList<double>{0, 0};
    // The length is worked out on the RIGHT wall; the box is 150 below the centre only.
    QTest::newRow("round 1.75 in 500 x 300") << shape(spiralRound, 1.75, 0, 500, 300, 40, 12.5, 12.5)
                                             << "BOTTOM 73.125, RIGHT 173.125" << QList<double>{100, 0};
    // One turn with a centre tap narrower than the track: the tap line starts
    // (w - bw) / 2 = 3 inside the outer edge of the turn.
    QTest::newRow("differential 1 turn, tap 4") << shape(spiralDifferential, 1, 0, 1000, 1000, 50, 10, 4)
                                                << "LEFT 440, RIGHT 440" << QList<double>{0, 3};
    QTest::newRow("differential 1 turn, tap 10") << shape(spiralDifferential, 1, 0, 1000, 1000, 50, 10, 10)
                                                 << "LEFT 440, RIGHT 440" << QList<double>{0, 0};
    QTest::newRow("differential 2 turns, tap 4") << shape(spiralDifferential, 2, 0, 1000, 1000, 50, 10, 4)
                                                 << "LEFT 425, RIGHT 413" << QList<double>{0, 0};
    QTest::newRow("n-sided differential 1 turn, tap 4")
        << shape(spiralNSidedDifferential, 1, 8, 1000, 1000, 100, 10, 4) << "LEFT 390, RIGHT 390"
        << QList<double>{0, 3};
}

void TestSpiralRefPlanes::knownCases()
{
    QFETCH(Case, spiral);
    QFETCH(QString, planes);
    QFETCH(QList<double>, shortenedBy);

    const Built built = build(spiral);
    QCOMPARE(refPlaneText(built.project), planes);
    QCOMPARE(built.project.geo.refPlanes.size(), shortenedBy.size());
    for (int i = 0; i < shortenedBy.size(); ++i) {
        const double by = built.before.at(i) - built.project.geo.refPlanes.at(i).length;
        QVERIFY2(near(by, shortenedBy.at(i), 0.05), qPrintable(QStringLiteral("plane %1 shortened by %2").arg(i).arg(by)));
    }
}

// Box 100 x 50: a square from (25, 15) to (35, 25) and a line to the RIGHT
// wall from x = 60 with port 1 on its cap there.
void TestSpiralRefPlanes::wallClearance()
{
    cSonGeo geo;
    geo.box.xWidth = 100;
    geo.box.yWidth = 50;
    cSonPolygon square(30, 20, 5);
    square.polygonId = 10;
    cSonPolygon line(11, 0, 0, "N");
    line.vertices = {{60, 22}, {60, 18}, {100, 18}, {100, 22}, {60, 22}};
    geo.polygons << square << line;
    geo.ports << cSonPort(1, 11, 2);

    QCOMPARE(spiralWallClearance(geo, "RIGHT"), 65.0); // the line feeds this wall
    QCOMPARE(spiralWallClearance(geo, "LEFT"), 25.0);
    QCOMPARE(spiralWallClearance(geo, "TOP"), 15.0);
    QCOMPARE(spiralWallClearance(geo, "BOTTOM"), 25.0);
    QCOMPARE(spiralWallClearance(geo, "LEFT", 1), 60.0);
    QCOMPARE(spiralWallClearance(geo, "BOTTOM", 1), 28.0);
    QVERIFY(std::isinf(spiralWallClearance(geo, "RIGHT", 1)));
    QVERIFY(std::isinf(spiralWallClearance(geo, "NORTH")));
    // A port from before firstPort does not count: the line is an obstacle.
    QCOMPARE(spiralWallClearance(geo, "RIGHT", 0, 1), 0.0);
    // A port on another edge of the line is not on the wall.
    geo.ports[0].link.vertex = 0;
    QCOMPARE(spiralWallClearance(geo, "RIGHT"), 0.0);
    geo.ports[0].link.vertex = 4; // no edge starts at the closing vertex
    QCOMPARE(spiralWallClearance(geo, "RIGHT"), 0.0);
    geo.ports[0].link.vertex = 2;

    spiralSetRefPlane(&geo, "RIGHT", 70);
    spiralSetRefPlane(&geo, "LEFT", 20);
    spiralSetRefPlane(&geo, "TOP", 30);
    cSonProject project;
    project.geo = geo;
    QCOMPARE(refPlaneText(project), QStringLiteral("RIGHT 65, LEFT 20, TOP 15"));
    // Setting a wall again replaces its plane.
    spiralSetRefPlane(&project.geo, "RIGHT", 50);
    QCOMPARE(refPlaneText(project), QStringLiteral("LEFT 20, TOP 15, RIGHT 50"));
}

// Polygons that were in the project before the spiral was added are not its own.
void TestSpiralRefPlanes::onlyThisSpiralCounts()
{
    QStringList metals = metalsFor(2);
    QStringList functions = {"spiral", "bridge"};
    cSonProject project = makeTemplate(500, 300, 2);
    project.geo.polygons << cSonPolygon(250, 290, 5);
    cRoundSpiral(1.75, 40, 12.5, 5, 12.5, &metals, &functions).addToSonnet(&project);
    QCOMPARE(refPlaneText(project), QStringLiteral("BOTTOM 73.125, RIGHT 173.125"));
}

// What the electrical model and the layout view read: the planes of the built
// project, wall by wall, exactly as they are written.
void TestSpiralRefPlanes::planesOfBuiltProject()
{
    const Case c = shape(spiralNSided, 2.25, 6, 1000, 1000);
    cSonProject project = spiralBuildProject(makeTemplate(1000, 1000, 2), c.parameters, metalsFor(2),
                                             {"spiral", "bridge"});
    project.geo.refPlanes << cSonRefPlane();
    project.geo.refPlanes.last().type = "LINK";
    const QList<cSpiralRefPlane> planes = spiralRefPlanes(project);
    QCOMPARE(planes.size(), 2);
    QCOMPARE(planes.at(0).side, QStringLiteral("TOP"));
    QCOMPARE(planes.at(0).length, project.geo.refPlanes.at(0).length);
    QCOMPARE(planes.at(1).side, QStringLiteral("RIGHT"));
    QCOMPARE(planes.at(1).length, 405.0);
    QVERIFY(near(planes.at(0).length, nearestVertex(project, "TOP"), 1e-9));
}

QTEST_APPLESS_MAIN(TestSpiralRefPlanes)
#include "tst_spiralrefplanes.moc"
