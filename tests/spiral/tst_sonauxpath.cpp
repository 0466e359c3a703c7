// The path builder: the program's arctangent and mitred widening of centre lines.

#include "sonauxpath.h"
#include "spiraltestutil.h"

#include <cmath>

class TestSonAuxPath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void arctangent_data();
    void arctangent();
    void widen_data();
    void widen();
    void shortPathsAddNothing();
    void clearKeepsWidth();
    void manyOutlines_data();
    void manyOutlines();
};

void TestSonAuxPath::arctangent_data()
{
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("angle");

    QTest::newRow("origin") << 0.0 << 0.0 << -1.5707963267948966;
    QTest::newRow("up") << 1.0 << 0.0 << 1.5707963267948966;
    QTest::newRow("right") << 0.0 << 1.0 << 0.0;
    QTest::newRow("left") << 0.0 << -1.0 << 3.141592653589793;
    QTest::newRow("lower left") << -1.0 << -1.0 << 5 * 3.141592653589793 / 4;
    QTest::newRow("tiny x counts as zero") << 1.0 << 1e-11 << 1.5707963267948966;
    QTest::newRow("tiny x, y negative") << -1.0 << -1e-11 << -1.5707963267948966;
}

void TestSonAuxPath::arctangent()
{
    QFETCH(double, y);
    QFETCH(double, x);
    QFETCH(double, angle);
    QVERIFY(near(arctan(y, x), angle, 1e-15));
}

void TestSonAuxPath::widen_data()
{
    QTest::addColumn<QList<cSonVertex>>("centre");
    QTest::addColumn<QList<cSonVertex>>("outline");

    QTest::newRow("straight") << QList<cSonVertex>{{0, 0}, {10, 0}}
                              << QList<cSonVertex>{{0, 1}, {10, 1}, {10, -1}, {0, -1}, {0, 1}};
    QTest::newRow("right angle, mitred")
        << QList<cSonVertex>{{0, 0}, {10, 0}, {10, 10}}
        << QList<cSonVertex>{{0, 1}, {9, 1}, {9, 10}, {11, 10}, {11, -1}, {0, -1}, {0, 1}};
    QTest::newRow("collinear middle point stays")
        << QList<cSonVertex>{{0, 0}, {5, 0}, {10, 0}}
        << QList<cSonVertex>{{0, 1}, {5, 1}, {10, 1}, {10, -1}, {5, -1}, {0, -1}, {0, 1}};
    QTest::newRow("zero-length segment points down") << QList<cSonVertex>{{3, 3}, {3, 3}}
                                                     << QList<cSonVertex>{{4, 3}, {4, 3}, {2, 3}, {2, 3}, {4, 3}};
}

void TestSonAuxPath::widen()
{
    QFETCH(QList<cSonVertex>, centre);
    QFETCH(QList<cSonVertex>, outline);

    cSonAuxPath path(2);
    for (const cSonVertex& v : centre)
        path.addVertex(v);
    cSonPolygon polygon;
    polygon.vertices << cSonVertex(-5, -5);
    path.addPathToPolygon(&polygon);
    COMPARE_VERTICES(polygon.vertices.mid(1), outline);
    QVERIFY(nearVertex(polygon.vertices.first(), cSonVertex(-5, -5)));
}

void TestSonAuxPath::shortPathsAddNothing()
{
    cSonPolygon polygon;
    cSonAuxPath().addPathToPolygon(&polygon);
    cSonAuxPath(1, 2, 3).addPathToPolygon(&polygon);
    QVERIFY(polygon.vertices.isEmpty());
}

void TestSonAuxPath::clearKeepsWidth()
{
    cSonAuxPath path(4, 4, 2);
    path.addPointFront(0, 0);
    QCOMPARE(path.points.first().x, 0.0);
    path.clear();
    QVERIFY(path.points.isEmpty());
    path.addPoint(0, 0);
    path.addPoint(0, 10);
    cSonPolygon polygon;
    path.addPathToPolygon(&polygon);
    COMPARE_VERTICES(polygon.vertices, (QList<cSonVertex>{{-1, 0}, {-1, 10}, {1, 10}, {1, 0}, {-1, 0}}));
}

// The outlines of many paths, shared out between threads where they are
// many, are those addPathToPolygon gives, path by path, to the last bit.
void TestSonAuxPath::manyOutlines_data()
{
    QTest::addColumn<int>("paths");
    QTest::newRow("few points, one thread") << 3;
    QTest::newRow("thousands of points") << 400;
    QTest::newRow("none") << 0;
}

void TestSonAuxPath::manyOutlines()
{
    QFETCH(int, paths);
    QList<cSonAuxPath> list;
    for (int k = 0; k < paths; ++k) {
        cSonAuxPath path(1.5 + k % 3);
        for (int j = 0; j < 5 + k % 40; ++j)
            path.addPoint(100 + (k + 1) * std::cos(0.1 * j), 200 + (k + 1) * std::sin(0.1 * j));
        list.append(path);
    }
    const QList<QList<cSonVertex>> outlines = sonAuxPathOutlines(list);
    QCOMPARE(outlines.size(), list.size());
    for (int k = 0; k < paths; ++k) {
        cSonPolygon polygon;
        list[k].addPathToPolygon(&polygon);
        QCOMPARE(outlines.at(k).size(), polygon.vertices.size());
        for (qsizetype i = 0; i < polygon.vertices.size(); ++i) {
            QVERIFY(outlines.at(k).at(i).x == polygon.vertices.at(i).x);
            QVERIFY(outlines.at(k).at(i).y == polygon.vertices.at(i).y);
        }
    }
}

QTEST_APPLESS_MAIN(TestSonAuxPath)
#include "tst_sonauxpath.moc"
