// Property checks over every generator across typical form values: closed,
// finite, simple outlines inside the box, ports on edges that lie on a box
// wall, unique polygon ids.

#include "nsideddifferentialspiral.h"
#include "nsidedspiral.h"
#include "spiraltestutil.h"

#include <QSet>
#include <boost/geometry.hpp>
#include <memory>

namespace bg = boost::geometry;
using Point = bg::model::d2::point_xy<double>;
using Polygon = bg::model::polygon<Point>;

namespace {

enum Shape { Round, NSided, Differential, NSidedDifferential };

struct Case
{
    Shape shape;
    double turns;
    int sides;
    double width;
    double spacing;
    double radius;
    bool centerTap;
    QStringList functions;
};

std::unique_ptr<cRoundSpiral> makeSpiral(const Case& c, QStringList* metals, QStringList* functions)
{
    switch (c.shape) {
    case Round:
        return std::make_unique<cRoundSpiral>(c.turns, c.radius, c.width, c.spacing, c.width, metals, functions);
    case NSided:
        return std::make_unique<cNSidedSpiral>(c.sides, c.turns, c.radius, c.width, c.spacing, c.width, metals, functions);
    case Differential:
        return std::make_unique<cDifferentialSpiral>(c.turns, c.radius, c.width, c.spacing, c.width / 2, true, 0,
                                                     c.centerTap, metals, functions);
    default:
        return std::make_unique<cNSidedDifferentialSpiral>(c.turns, c.sides, c.radius, c.width, c.spacing, c.width / 2,
                                                           true, 0, c.centerTap, metals, functions);
    }
}

bool onWall(const cSonVertex& v, const cSonBox& box)
{
    return near(v.x, 0, 1e-6) || near(v.x, box.xWidth, 1e-6) || near(v.y, 0, 1e-6) || near(v.y, box.yWidth, 1e-6);
}

bool sameWall(const cSonVertex& a, const cSonVertex& b, const cSonBox& box)
{
    return (near(a.x, 0, 1e-6) && near(b.x, 0, 1e-6)) || (near(a.x, box.xWidth, 1e-6) && near(b.x, box.xWidth, 1e-6))
        || (near(a.y, 0, 1e-6) && near(b.y, 0, 1e-6)) || (near(a.y, box.yWidth, 1e-6) && near(b.y, box.yWidth, 1e-6));
}

// Empty when the outline is a valid simple polygon, else Boost's reason.
QString simplicity(const cSonPolygon& polygon)
{
    Polygon p;
    for (const cSonVertex& v : polygon.vertices)
        bg::append(p.outer(), Point(v.x, v.y));
    bg::correct(p); // orientation only; closure is already there
    std::string reason;
    return bg::is_valid(p, reason) ? QString() : QString::fromStdString(reason);
}

} // namespace

Q_DECLARE_METATYPE(Case)

class TestSpiralSweep : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checkerCatchesCrossings();
    void sweep_data();
    void sweep();
};

// The simplicity check itself: a bow tie and an outline that runs back on itself fail.
void TestSpiralSweep::checkerCatchesCrossings()
{
    cSonPolygon bowTie;
    bowTie.vertices = {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}};
    QVERIFY(!simplicity(bowTie).isEmpty());
    cSonPolygon square(5, 5, 5);
    QVERIFY2(simplicity(square).isEmpty(), qPrintable(simplicity(square)));

    // An n-sided differential turn below its minimum radius runs back along its side.
    QStringList metals = metalsFor(2);
    QStringList functions = {"spiral", "bridge"};
    cNSidedDifferentialSpiral tight(1, 16, 20, 10, 5, 5, true, 0, false, &metals, &functions);
    cSonProject project = makeTemplate(400, 400, 2, 1600);
    tight.addToSonnet(&project);
    QVERIFY(!simplicity(project.geo.polygons.at(0)).isEmpty());
}

void TestSpiralSweep::sweep_data()
{
    QTest::addColumn<Case>("spiral");

    const QList<QStringList> levelSetups = {{"spiral", "bridge"}, {"bridge", "none", "spiral"}};
    for (const QStringList& levels : levelSetups) {
        const QString tag = QString::number(levels.size()) + " levels";
        for (double turns : {1.0, 1.25, 2.5, 3.75, 6.0})
            for (double w : {4.0, 10.0})
                QTest::addRow("round N=%g w=%g %s", turns, w, qPrintable(tag))
                    << Case {Round, turns, 0, w, w / 2, 40, false, levels};
        for (int sides : {4, 5, 6, 8, 12, 16})
            for (double turns : {1.0, 2.25, 3.5, 4.75})
                QTest::addRow("n-sided n=%d N=%g %s", sides, turns, qPrintable(tag))
                    << Case {NSided, turns, sides, 8, 4, 40, false, levels};
        for (int turns : {1, 2, 3, 4, 7})
            for (bool tap : {true, false})
                QTest::addRow("differential N=%d tap=%d %s", turns, tap, qPrintable(tag))
                    << Case {Differential, double(turns), 0, 10, 5, 50, tap, levels};
        for (int sides : {4, 6, 8, 10, 16})
            for (int turns : {1, 2, 3, 5})
                QTest::addRow("n-sided differential n=%d N=%d %s", sides, turns, qPrintable(tag))
                    << Case {NSidedDifferential, double(turns), sides, 10, 5, 100, turns % 2 == 1, levels};
    }
    QTest::newRow("differential, two spiral levels")
        << Case {Differential, 3, 0, 10, 5, 50, true, {"spiral", "spiral", "bridge"}};
    QTest::newRow("n-sided differential, two spiral levels")
        << Case {NSidedDifferential, 3, 8, 10, 5, 80, true, {"spiral", "bridge", "spiral"}};
}

void TestSpiralSweep::sweep()
{
    QFETCH(Case, spiral);

    QStringList metals = metalsFor(int(spiral.functions.size()));
    QStringList functions = spiral.functions;
    std::unique_ptr<cRoundSpiral> generator = makeSpiral(spiral, &metals, &functions);
    const double size = qMax(generator->getSizeX(), generator->getSizeY());
    const double box = std::ceil(size / 100) * 100 + 200;
    cSonProject project = makeTemplate(box, box, int(functions.size()), int(4 * box));
    generator->addToSonnet(&project);
    const cSonBox& b = project.geo.box;

    QVERIFY(!project.geo.polygons.isEmpty());
    QSet<int> ids;
    for (const cSonPolygon& polygon : project.geo.polygons) {
        const QString name = QStringLiteral("polygon %1").arg(polygon.polygonId);
        QVERIFY2(!ids.contains(polygon.polygonId), qPrintable(name + " id twice"));
        ids.insert(polygon.polygonId);
        QVERIFY2(polygon.vertices.size() >= 4, qPrintable(name));
        QVERIFY2(nearVertex(polygon.vertices.first(), polygon.vertices.last(), 0), qPrintable(name + " not closed"));
        for (const cSonVertex& v : polygon.vertices) {
            QVERIFY2(std::isfinite(v.x) && std::isfinite(v.y), qPrintable(name + " not finite"));
            QVERIFY2(v.x >= -1e-6 && v.x <= b.xWidth + 1e-6 && v.y >= -1e-6 && v.y <= b.yWidth + 1e-6,
                     qPrintable(name + QStringLiteral(" outside the box at (%1, %2)").arg(v.x).arg(v.y)));
        }
        const QString reason = simplicity(polygon);
        QVERIFY2(reason.isEmpty(), qPrintable(name + ": " + reason));
    }

    QVERIFY(!project.geo.ports.isEmpty());
    for (const cSonPort& port : project.geo.ports) {
        const auto polygon = std::find_if(project.geo.polygons.cbegin(), project.geo.polygons.cend(),
                                          [&](const cSonPolygon& p) { return p.polygonId == port.link.polygonId; });
        QVERIFY(polygon != project.geo.polygons.cend());
        const cSonVertex a = polygon->vertices.at(port.link.vertex);
        const cSonVertex c = polygon->vertices.at(port.link.vertex + 1);
        QVERIFY2(onWall(a, b) && sameWall(a, c, b), qPrintable(QStringLiteral("port %1").arg(port.portNumber)));
    }
    for (const cSonRefPlane& plane : project.geo.refPlanes)
        QVERIFY2(plane.length > 0 && plane.length < box / 2, qPrintable(plane.side));
}

QTEST_APPLESS_MAIN(TestSpiralSweep)
#include "tst_spiralsweep.moc"
