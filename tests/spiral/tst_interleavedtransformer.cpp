// The interleaved transformer: the secondary is the primary turned by half
// a turn, its tracks lie one track and one gap beside the primary's, the
// four ports sit on opposite walls, and nothing of one winding touches the
// other on the spiral level.

#include "interleavedtransformer.h"
#include "sontemplate.h"
#include "spiralchecks.h"
#include "spiralrefplanes.h"
#include "spiraltestutil.h"

#include <QTemporaryDir>
#include <algorithm>

namespace {

double pointToSegment(double px, double py, const cConductorSegment& s)
{
    const double dx = s.x2 - s.x1;
    const double dy = s.y2 - s.y1;
    const double l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((px - s.x1) * dx + (py - s.y1) * dy) / l2, 0.0, 1.0) : 0;
    return std::hypot(px - s.x1 - t * dx, py - s.y1 - t * dy);
}

// Two centre lines that do not cross: the closest is at an end of one.
double segmentDistance(const cConductorSegment& a, const cConductorSegment& b)
{
    return std::min({pointToSegment(a.x1, a.y1, b), pointToSegment(a.x2, a.y2, b), pointToSegment(b.x1, b.y1, a),
                     pointToSegment(b.x2, b.y2, a)});
}

// The nearest the two windings' centre lines come on the spiral level.
double closestOnSpiral(const cConductorPath& primary, const cConductorPath& secondary)
{
    double closest = INFINITY;
    for (const cConductorSegment& a : primary.segments) {
        for (const cConductorSegment& b : secondary.segments) {
            if (a.role == conductorOnSpiral && b.role == conductorOnSpiral)
                closest = std::min(closest, segmentDistance(a, b));
        }
    }
    return closest;
}

cSpiralParameters transformer(int sides, double turns, bool round = false)
{
    cSpiralParameters p;
    p.shape = spiralTransformer;
    p.sides = sides;
    p.round = round;
    p.turns = turns;
    p.radius = 40;
    p.spiralWidth = 10;
    p.spacing = 5;
    p.bridgeWidth = 10;
    return p;
}

} // namespace

Q_DECLARE_METATYPE(cSpiralParameters)

class TestInterleavedTransformer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void geometry_data();
    void geometry();
    void turnRatio_data();
    void turnRatio();
    void checks_data();
    void checks();
    void stacked_data();
    void stacked();
    void stackedLevels_data();
    void stackedLevels();
    void taps_data();
    void taps();
    void tapChecks_data();
    void tapChecks();
    void tapsReadBack();
};

void TestInterleavedTransformer::geometry_data()
{
    QTest::addColumn<cSpiralParameters>("parameters");
    QTest::newRow("square 2") << transformer(4, 2);
    QTest::newRow("octagon 3") << transformer(8, 3);
    QTest::newRow("round 2") << transformer(8, 2, true);
}

void TestInterleavedTransformer::geometry()
{
    QFETCH(cSpiralParameters, parameters);
    const cSonProject box = makeTemplate(1000, 1000, 2);
    const QStringList metals = metalsFor(2);
    const QStringList functions = {"spiral", "bridge"};
    const cSonProject built = spiralBuildProject(box, parameters, metals, functions);

    // Two halves: every polygon of the secondary is one of the primary's
    // turned about the centre.
    const QList<cSonPolygon>& polygons = built.geo.polygons;
    QVERIFY(polygons.size() % 2 == 0);
    const int half = int(polygons.size()) / 2;
    for (int i = 0; i < half; ++i) {
        const cSonPolygon& a = polygons.at(i);
        const cSonPolygon& b = polygons.at(half + i);
        QCOMPARE(b.level, a.level);
        QCOMPARE(b.vertices.size(), a.vertices.size());
        QVERIFY(nearVertex(a.vertices.first(), a.vertices.last()));
        for (int k = 0; k < a.vertices.size(); ++k)
            QVERIFY(nearVertex(b.vertices.at(k), cSonVertex(1000 - a.vertices.at(k).x, 1000 - a.vertices.at(k).y)));
    }

    // Ports 1 and 2 on the RIGHT wall, 3 and 4 on the LEFT; planes on both.
    QCOMPARE(built.geo.ports.size(), 4);
    for (const cSonPort& port : built.geo.ports) {
        const double wallX = port.portNumber <= 2 ? 1000 : 0;
        bool found = false;
        for (const cSonPolygon& polygon : polygons) {
            if (polygon.polygonId != port.link.polygonId)
                continue;
            found = true;
            QVERIFY(near(polygon.vertices.at(port.link.vertex).x, wallX));
            QVERIFY(near(polygon.vertices.at(port.link.vertex + 1).x, wallX));
        }
        QVERIFY2(found, qPrintable(QStringLiteral("port %1").arg(port.portNumber)));
    }
    QCOMPARE(refPlaneText(built).section(' ', 0, 0), QStringLiteral("LEFT"));
    QCOMPARE(built.geo.refPlanes.size(), 2);
    QCOMPARE(built.geo.refPlanes.at(0).length, built.geo.refPlanes.at(1).length);

    // The secondary's path is the primary's turned, ports 3 to 4, and both
    // wind the same way from their outer ends: currents into 1 and 3 add.
    QStringList m = metals;
    QStringList f = functions;
    cSonProject scratch = built;
    auto* generator = static_cast<cInterleavedTransformer*>(spiralGenerator(parameters, &m, &f).release());
    std::unique_ptr<cInterleavedTransformer> owner(generator);
    const cConductorPath primary = generator->conductorPath(&scratch);
    const cConductorPath secondary = generator->secondaryPath(&scratch);
    QCOMPARE(primary.segments.first().port, 1);
    QCOMPARE(primary.segments.last().port, 2);
    QCOMPARE(secondary.segments.first().port, 3);
    QCOMPARE(secondary.segments.last().port, 4);
    auto swept = [](const cConductorPath& path) {
        double area = 0;
        for (const cConductorSegment& s : path.segments) {
            if (s.kind == conductorTrack)
                area += (s.x1 - 500) * (s.y2 - 500) - (s.x2 - 500) * (s.y1 - 500);
        }
        return area;
    };
    QVERIFY(swept(primary) != 0);

    // On the spiral level the windings' centre lines keep a track and a gap
    // apart: the tracks never touch (the chords of the round turns sag
    // inwards by a few tenths of a unit, within a tenth of the spacing).
    const double closest = closestOnSpiral(primary, secondary);
    QVERIFY2(closest >= parameters.spiralWidth + 0.9 * parameters.spacing,
             qPrintable(QStringLiteral("closest %1").arg(closest)));
    QVERIFY(near(swept(primary), swept(secondary), 1e-6 * std::fabs(swept(primary))));
}

// Other turn ratios: each winding turns its own number of turns about the
// centre, the windings still keep a track and a gap apart on the spiral
// level, and both outer ends lie on the outer turn, so the ports and planes
// sit as in the 1:1 transformer.
void TestInterleavedTransformer::turnRatio_data()
{
    QTest::addColumn<cSpiralParameters>("parameters");
    QTest::addColumn<double>("secondaryTurns");
    QTest::newRow("square 3:1") << transformer(4, 3) << 1.0;
    QTest::newRow("octagon 2:4") << transformer(8, 2) << 4.0;
    QTest::newRow("round 3:2") << transformer(8, 3, true) << 2.0;
}

void TestInterleavedTransformer::turnRatio()
{
    QFETCH(cSpiralParameters, parameters);
    QFETCH(double, secondaryTurns);
    const cSonProject box = makeTemplate(1000, 1000, 2);
    const QStringList metals = metalsFor(2);
    const QStringList functions = {"spiral", "bridge"};
    cSpiralParameters equal = parameters;
    equal.turns = std::max(parameters.turns, secondaryTurns);
    parameters.secondaryTurns = secondaryTurns;
    const cSonProject built = spiralBuildProject(box, parameters, metals, functions);
    const cSonProject oneToOne = spiralBuildProject(box, equal, metals, functions);

    QStringList m = metals;
    QStringList f = functions;
    cSonProject scratch = built;
    std::unique_ptr<cRoundSpiral> owner = spiralGenerator(parameters, &m, &f);
    auto* generator = static_cast<cInterleavedTransformer*>(owner.get());
    const cConductorPath primary = generator->conductorPath(&scratch);
    const cConductorPath secondary = generator->secondaryPath(&scratch);
    // Turns from the angle each winding's tracks sweep about the centre.
    auto turnsOf = [](const cConductorPath& path) {
        double angle = 0;
        for (const cConductorSegment& s : path.segments) {
            if (s.kind != conductorTrack)
                continue;
            const double ax = s.x1 - 500, ay = s.y1 - 500, bx = s.x2 - 500, by = s.y2 - 500;
            angle += std::atan2(ax * by - ay * bx, ax * bx + ay * by);
        }
        return std::fabs(angle) / (2 * 3.141592653589793);
    };
    QVERIFY2(std::fabs(turnsOf(primary) - parameters.turns) < 1e-6, qPrintable(QString::number(turnsOf(primary))));
    QVERIFY2(std::fabs(turnsOf(secondary) - secondaryTurns) < 1e-6, qPrintable(QString::number(turnsOf(secondary))));

    const double closest = closestOnSpiral(primary, secondary);
    QVERIFY2(closest >= parameters.spiralWidth + 0.9 * parameters.spacing,
             qPrintable(QStringLiteral("closest %1").arg(closest)));

    // Ports and planes where the 1:1 transformer of the larger turns has them.
    QCOMPARE(built.geo.ports.size(), 4);
    QCOMPARE(built.geo.refPlanes.size(), 2);
    QCOMPARE(built.geo.refPlanes.at(0).length, oneToOne.geo.refPlanes.at(0).length);
    for (const cSonPort& port : built.geo.ports) {
        auto edge = [&](const cSonProject& project) {
            for (const cSonPolygon& polygon : project.geo.polygons) {
                for (const cSonPort& q : project.geo.ports) {
                    if (q.portNumber == port.portNumber && polygon.polygonId == q.link.polygonId)
                        return polygon.vertices.at(q.link.vertex);
                }
            }
            return cSonVertex(-1, -1);
        };
        const cSonVertex a = edge(built);
        const cSonVertex b = edge(oneToOne);
        QVERIFY2(nearVertex(a, b), qPrintable(QStringLiteral("port %1").arg(port.portNumber)));
    }
    const QVector<cSpiralProblem> problems =
        spiralCheck(&box, parameters, metals, functions, QStringLiteral("um"), QStringLiteral("um"));
    for (const cSpiralProblem& problem : problems)
        QVERIFY2(problem.severity != cSpiralProblem::Error, qPrintable(problem.text));
}

void TestInterleavedTransformer::checks_data()
{
    QTest::addColumn<cSpiralParameters>("parameters");
    QTest::addColumn<QString>("id");
    QTest::newRow("half turn") << transformer(8, 2.5) << "value-turns-step";
    QTest::newRow("odd sides") << transformer(5, 2) << "value-sides-odd";
    QTest::newRow("round ignores sides") << transformer(5, 2, true) << "";
    QTest::newRow("sound") << transformer(8, 2) << "";
    cSpiralParameters half = transformer(8, 3);
    half.secondaryTurns = 1.5;
    QTest::newRow("half a secondary turn") << half << "value-secondary-turns";
}

void TestInterleavedTransformer::checks()
{
    QFETCH(cSpiralParameters, parameters);
    QFETCH(QString, id);
    const cSonProject box = makeTemplate(1000, 1000, 2);
    const QVector<cSpiralProblem> problems = spiralCheck(&box, parameters, metalsFor(2), {"spiral", "bridge"},
                                                         QStringLiteral("um"), QStringLiteral("um"));
    QStringList errors;
    for (const cSpiralProblem& problem : problems) {
        if (problem.severity == cSpiralProblem::Error)
            errors << problem.id;
    }
    QCOMPARE(errors.join(QLatin1Char(',')), id);
}

void TestInterleavedTransformer::stacked_data()
{
    QTest::addColumn<QStringList>("functions");
    QTest::addColumn<double>("secondaryTurns");
    QTest::newRow("secondary between, same turns") << QStringList{"spiral", "secondary", "bridge"} << 0.0;
    QTest::newRow("secondary lowest, 2 of 3 turns") << QStringList{"spiral", "bridge", "secondary"} << 2.0;
    QTest::newRow("secondary on top, 4 turns") << QStringList{"secondary", "bridge", "spiral"} << 4.0;
}

// The stacked transformer: the secondary's track on its own level, under
// the primary's; every via passes other levels a gap away from the other
// winding; ports 1, 2 RIGHT and 3, 4 LEFT.
void TestInterleavedTransformer::stacked()
{
    QFETCH(QStringList, functions);
    QFETCH(double, secondaryTurns);
    cSpiralParameters p = transformer(8, 3);
    p.shape = spiralStackedTransformer;
    p.secondaryTurns = secondaryTurns;
    const cSonProject box = makeTemplate(1000, 1000, 3);
    const QStringList metals = metalsFor(3);
    const cSonProject built = spiralBuildProject(box, p, metals, functions);
    const int spiralLevel = int(functions.indexOf("spiral"));
    const int secondaryLevel = int(functions.indexOf("secondary"));
    const int bridgeLevel = int(functions.indexOf("bridge"));

    QCOMPARE(built.geo.ports.size(), 4);
    for (const cSonPort& port : built.geo.ports) {
        for (const cSonPolygon& polygon : built.geo.polygons) {
            if (polygon.polygonId != port.link.polygonId)
                continue;
            QVERIFY(near(polygon.vertices.at(port.link.vertex).x, port.portNumber <= 2 ? 1000 : 0));
            const int level = port.portNumber == 1 ? spiralLevel : port.portNumber == 3 ? secondaryLevel : bridgeLevel;
            QCOMPARE(int(polygon.level), level);
        }
    }

    QStringList m = metals;
    QStringList f = functions;
    cSonProject scratch = built;
    std::unique_ptr<cRoundSpiral> generator = spiralGenerator(p, &m, &f);
    auto* t = static_cast<cInterleavedTransformer*>(generator.get());
    const cConductorPath primary = t->conductorPath(&scratch);
    const cConductorPath secondary = t->secondaryPath(&scratch);
    QCOMPARE(primary.spiralLevels, QList<int>{spiralLevel});
    QCOMPARE(secondary.spiralLevels, QList<int>{secondaryLevel});
    int turnsUnder = 0;
    for (const cConductorSegment& s : secondary.segments) {
        if (s.kind != conductorTrack)
            continue;
        QCOMPARE(s.level, secondaryLevel);
        for (const cConductorSegment& q : primary.segments)
            turnsUnder += q.kind == conductorTrack && near(segmentDistance(s, q), 0, 1e-6);
    }
    QVERIFY2(turnsUnder > 0, "the secondary's track lies under no primary track");

    // Each via: where it passes a level of the other winding, that winding's
    // centre line stays a track and a gap away.
    for (const cSonPolygon& via : built.geo.polygons) {
        if (via.type != QLatin1String("VIA POLYGON"))
            continue;
        double x = 0;
        double y = 0;
        for (int k = 0; k < 4; ++k) {
            x += via.vertices.at(k).x / 4;
            y += via.vertices.at(k).y / 4;
        }
        const bool ofPrimary = x > 500;
        const cConductorPath& other = ofPrimary ? secondary : primary;
        const int otherLevel = ofPrimary ? secondaryLevel : spiralLevel;
        const bool passes = int(std::min(via.level, via.toLevel)) < otherLevel
            && otherLevel < int(std::max(via.level, via.toLevel));
        QCOMPARE(int(std::max(via.level, via.toLevel)) - int(std::min(via.level, via.toLevel)),
                 std::abs((ofPrimary ? spiralLevel : secondaryLevel) - bridgeLevel));
        if (!passes)
            continue;
        cConductorSegment point;
        point.x1 = point.x2 = x;
        point.y1 = point.y2 = y;
        for (const cConductorSegment& s : other.segments) {
            if (s.level == otherLevel)
                QVERIFY2(segmentDistance(point, s) >= p.spiralWidth + 0.9 * p.spacing, "a via meets the other winding");
        }
    }
}

void TestInterleavedTransformer::stackedLevels_data()
{
    QTest::addColumn<QStringList>("functions");
    QTest::addColumn<double>("secondaryTurns");
    QTest::addColumn<QString>("id");
    QTest::newRow("sound") << QStringList{"spiral", "secondary", "bridge"} << 0.0 << "";
    QTest::newRow("no secondary level") << QStringList{"spiral", "none", "bridge"} << 0.0 << "level-no-secondary";
    QTest::newRow("spiral between") << QStringList{"secondary", "spiral", "bridge"} << 0.0 << "level-secondary-order";
    QTest::newRow("half secondary turn") << QStringList{"spiral", "secondary", "bridge"} << 2.5
                                         << "value-secondary-turns";
}

void TestInterleavedTransformer::stackedLevels()
{
    QFETCH(QStringList, functions);
    QFETCH(double, secondaryTurns);
    QFETCH(QString, id);
    cSpiralParameters p = transformer(8, 3);
    p.shape = spiralStackedTransformer;
    p.secondaryTurns = secondaryTurns;
    const cSonProject box = makeTemplate(1000, 1000, 3);
    QStringList errors;
    for (const cSpiralProblem& problem :
         spiralCheck(&box, p, metalsFor(3), functions, QStringLiteral("um"), QStringLiteral("um"))) {
        if (problem.severity == cSpiralProblem::Error)
            errors << problem.id;
    }
    QCOMPARE(errors.join(QLatin1Char(',')), id);
}

// Centre taps: at half each winding's turns, a via to the bridge level and
// a lead from it straight to the TOP or BOTTOM wall, ports 5 and 6; the
// rest of the project as without taps.
void TestInterleavedTransformer::taps_data()
{
    QTest::addColumn<cSpiralParameters>("parameters");
    QTest::addColumn<double>("secondaryTurns");
    QTest::newRow("square 2") << transformer(4, 2) << 0.0;
    QTest::newRow("octagon 3") << transformer(8, 3) << 0.0;
    QTest::newRow("round 3") << transformer(8, 3, true) << 0.0;
    QTest::newRow("octagon 3:2") << transformer(8, 3) << 2.0;
    QTest::newRow("round 4:3") << transformer(8, 4, true) << 3.0;
}

void TestInterleavedTransformer::taps()
{
    QFETCH(cSpiralParameters, parameters);
    QFETCH(double, secondaryTurns);
    parameters.secondaryTurns = secondaryTurns;
    const cSonProject box = makeTemplate(1000, 1000, 2);
    const QStringList metals = metalsFor(2);
    const QStringList functions = {"spiral", "bridge"};
    const cSonProject plain = spiralBuildProject(box, parameters, metals, functions);
    parameters.windingTaps = true;
    const cSonProject built = spiralBuildProject(box, parameters, metals, functions);

    for (const cSpiralProblem& problem :
         spiralCheck(&box, parameters, metals, functions, QStringLiteral("um"), QStringLiteral("um")))
        QVERIFY2(problem.severity != cSpiralProblem::Error, qPrintable(problem.text));

    // Without taps, the same polygons, ports and planes; the taps add a
    // lead and a via each, ports 5 and 6, and their walls' planes.
    const QList<cSonPolygon>& polygons = built.geo.polygons;
    QCOMPARE(polygons.size(), plain.geo.polygons.size() + 4);
    for (int i = 0; i < plain.geo.polygons.size(); ++i)
        COMPARE_VERTICES(polygons.at(i).vertices, plain.geo.polygons.at(i).vertices);
    QCOMPARE(built.geo.ports.mid(0, 4).size(), 4);
    QCOMPARE(refPlaneText(built).left(refPlaneText(plain).size()), refPlaneText(plain));
    for (const cSonPolygon& polygon : polygons)
        QVERIFY(nearVertex(polygon.vertices.first(), polygon.vertices.last()));

    QStringList m = metals;
    QStringList f = functions;
    cSonProject scratch = built;
    std::unique_ptr<cRoundSpiral> owner = spiralGenerator(parameters, &m, &f);
    auto* generator = static_cast<cInterleavedTransformer*>(owner.get());
    const cConductorPath paths[2] = {generator->conductorPath(&scratch), generator->secondaryPath(&scratch)};
    QList<QRectF> onBridge; // every polygon on the bridge level, all axis-parallel rectangles
    for (const cSonPolygon& polygon : polygons) {
        if (polygon.type == QLatin1String("VIA POLYGON") || polygon.level != 1)
            continue;
        QRectF r;
        for (const cSonVertex& v : polygon.vertices)
            r |= QRectF(v.x, v.y, 0, 0).normalized();
        onBridge << r;
    }
    QCOMPARE(onBridge.size(), 4);
    for (int k = 0; k < 2; ++k) {
        // The port's edge on the TOP or BOTTOM wall, its lead on the bridge level.
        const int number = 5 + k;
        const cSonPort* port = nullptr;
        for (const cSonPort& q : built.geo.ports)
            port = q.portNumber == number ? &q : port;
        QVERIFY2(port, qPrintable(QStringLiteral("port %1").arg(number)));
        const cSonPolygon* lead = nullptr;
        for (const cSonPolygon& polygon : polygons)
            lead = polygon.polygonId == port->link.polygonId ? &polygon : lead;
        QVERIFY(lead);
        QCOMPARE(int(lead->level), 1);
        const cSonVertex a = lead->vertices.at(port->link.vertex);
        const cSonVertex b = lead->vertices.at(port->link.vertex + 1);
        QVERIFY(near(a.y, b.y) && (near(a.y, 0) || near(a.y, 1000)));
        const bool top = near(a.y, 0);
        QVERIFY(refPlaneText(built).contains(top ? QStringLiteral("TOP") : QStringLiteral("BOTTOM")));

        // The lead starts at half the winding's turns: the tap is on its
        // track's centre line, as far from the outer end as from the inner.
        QCOMPARE(paths[k].centerTap.size(), 1);
        const cConductorSegment& tap = paths[k].centerTap.first();
        QCOMPARE(tap.port, number);
        QVERIFY(near(tap.y2, top ? 0 : 1000));
        double total = 0;
        double at = -1;
        for (const cConductorSegment& s : paths[k].segments) {
            if (s.kind != conductorTrack)
                continue;
            if (at < 0 && pointToSegment(tap.x1, tap.y1, s) < 1e-9)
                at = total + std::hypot(tap.x1 - s.x1, tap.y1 - s.y1);
            total += s.length();
        }
        QVERIFY2(at >= 0, "the tap is not on the winding's track");
        QVERIFY2(near(at, total / 2, 1e-9 * total), qPrintable(QStringLiteral("%1 of %2").arg(at).arg(total)));
        // The lead stays in its half of the box: away from both underpasses.
        QVERIFY(top ? tap.y1 < 500 : tap.y1 > 500);
        QVERIFY(near(tap.x2, tap.x1));
    }

    // On the bridge level nothing overlaps: every two rectangles keep a
    // spacing apart.
    for (int i = 0; i < onBridge.size(); ++i) {
        for (int j = i + 1; j < onBridge.size(); ++j) {
            const QRectF& a = onBridge.at(i);
            const QRectF& b = onBridge.at(j);
            const double gap = std::max(std::max(a.left() - b.right(), b.left() - a.right()),
                                        std::max(a.top() - b.bottom(), b.top() - a.bottom()));
            QVERIFY2(gap >= parameters.spacing - 1e-9, qPrintable(QStringLiteral("gap %1").arg(gap)));
        }
    }
}

// Taps whose leads cannot be drawn are refused.
void TestInterleavedTransformer::tapChecks_data()
{
    QTest::addColumn<cSpiralParameters>("parameters");
    QTest::addColumn<QString>("id");
    cSpiralParameters sound = transformer(8, 3);
    sound.windingTaps = true;
    QTest::newRow("sound") << sound << "";
    cSpiralParameters onAxis = transformer(8, 4);
    onAxis.radius = 50;
    onAxis.windingTaps = true;
    QTest::newRow("tap beside the axis") << onAxis << "transformer-tap";
    onAxis.round = true;
    QTest::newRow("round, tap beside the axis") << onAxis << "transformer-tap";
    cSpiralParameters oneWall = transformer(8, 2);
    oneWall.radius = 30;
    oneWall.secondaryTurns = 4;
    oneWall.windingTaps = true;
    QTest::newRow("2:4, both leads to the TOP wall on one another") << oneWall << "transformer-tap";
}

void TestInterleavedTransformer::tapChecks()
{
    QFETCH(cSpiralParameters, parameters);
    QFETCH(QString, id);
    const cSonProject box = makeTemplate(1000, 1000, 2);
    QStringList errors;
    for (const cSpiralProblem& problem : spiralCheck(&box, parameters, metalsFor(2), {"spiral", "bridge"},
                                                     QStringLiteral("um"), QStringLiteral("um"))) {
        if (problem.severity == cSpiralProblem::Error)
            errors << problem.id;
    }
    QCOMPARE(errors.join(QLatin1Char(',')), id);
}

// A written project with taps reads back with its six ports, their planes
// and the request for six ports' data.
void TestInterleavedTransformer::tapsReadBack()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    cSonProject* example = nullptr;
    QCOMPARE(sonnetFileRead(QStringLiteral(VOLUTOR_EXAMPLES "/rfic-2metal-um.son"), &example), 0);
    std::unique_ptr<cSonProject> owner(example);
    cSonProject& project = *example;
    QStringList metals;
    QStringList functions;
    sonnetTemplateLevels(project, &metals, &functions);
    cSpiralParameters p = transformer(8, 3);
    p.windingTaps = true;
    const cSonProject built = spiralBuildProject(project, p, metals, functions);
    const QString file = dir.filePath(QStringLiteral("taps.son"));
    QString problem;
    QCOMPARE(int(spiralCreateProject(&project, p, &metals, &functions, false, file, &problem)), int(spiralCreated));
    cSonProject* read = nullptr;
    QCOMPARE(sonnetFileRead(file, &read), 0);
    std::unique_ptr<cSonProject> back(read);
    QList<int> numbers;
    for (const cSonPort& port : back->geo.ports)
        numbers << port.portNumber;
    std::sort(numbers.begin(), numbers.end());
    QCOMPARE(numbers, (QList<int>{1, 2, 3, 4, 5, 6}));
    QCOMPARE(back->geo.polygons.size(), built.geo.polygons.size());
    QCOMPARE(refPlaneText(*back), refPlaneText(built));
    QVERIFY(readFile(file).contains(QStringLiteral("$BASENAME.s6p")));
}

QTEST_APPLESS_MAIN(TestInterleavedTransformer)
#include "tst_interleavedtransformer.moc"
