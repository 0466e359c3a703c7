// The patterned ground shield and the guard ring as drawn: the shield's
// metal, rasterised, is one piece with no hole in it (a hole would be a
// closed loop around which an eddy current flows), its strips run across
// the tracks of their side, are as wide as asked and a slot apart, and sit
// on the grid; the ring keeps its distance from the spiral's extent.

#include "shieldring.h"

#include <QTest>
#include <cmath>
#include <vector>

namespace {

bool inside(const QList<QPointF>& ring, double x, double y)
{
    bool in = false;
    for (int i = 0, j = int(ring.size()) - 1; i < ring.size(); j = i++) {
        const QPointF& a = ring.at(i);
        const QPointF& b = ring.at(j);
        if ((a.y() > y) != (b.y() > y) && x < (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()) + a.x())
            in = !in;
    }
    return in;
}

bool onGrid(double value, double grid)
{
    return std::fabs(value / grid - std::round(value / grid)) < 1e-6;
}

// The cells reached from `start` through cells of the same kind.
int flood(const std::vector<char>& metal, int n, int start)
{
    std::vector<char> seen(metal.size(), 0);
    std::vector<int> stack {start};
    seen[size_t(start)] = 1;
    int count = 0;
    while (!stack.empty()) {
        const int c = stack.back();
        stack.pop_back();
        ++count;
        const int x = c % n, y = c / n;
        for (const auto& [dx, dy] : {std::pair {1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            if (x + dx < 0 || x + dx >= n || y + dy < 0 || y + dy >= n)
                continue;
            const int d = c + dx + dy * n;
            if (!seen[size_t(d)] && metal[size_t(d)] == metal[size_t(start)]) {
                seen[size_t(d)] = 1;
                stack.push_back(d);
            }
        }
    }
    return count;
}

} // namespace

class TestShieldRing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shield_data();
    void shield();
    void ring();
};

void TestShieldRing::shield_data()
{
    QTest::addColumn<QRectF>("footprint"); // project coordinates in a 1000 x 1000 box
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("slot");
    QTest::addColumn<double>("grid");

    QTest::newRow("octagon, strips of the track") << QRectF(373.75, 377.5, 252.5, 245) << 10.0 << 5.0 << 0.0;
    QTest::newRow("narrow strips on a grid") << QRectF(440, 440.3, 120.2, 119.9) << 2.0 << 2.0 << 0.005;
    QTest::newRow("odd grid steps, off centre") << QRectF(300.001, 350, 90, 93.7) << 2.005 << 2.01 << 0.005;
    QTest::newRow("wide slots") << QRectF(450, 450, 100, 100) << 3.0 << 7.0 << 0.5;
}

void TestShieldRing::shield()
{
    QFETCH(QRectF, footprint);
    QFETCH(double, width);
    QFETCH(double, slot);
    QFETCH(double, grid);
    cSonBox box;
    box.xWidth = box.yWidth = 1000;
    const cShieldOptions options {2, width, slot};
    const cShieldRingGeometry g = shieldRingGeometry(footprint, box, options, cGuardRingOptions(), 10, 5, grid);
    const QList<QList<cShieldRect>> quarters = shieldStrips(g);
    const QList<QPointF> frame = shieldFrame(g);

    // Over the spiral: the frame's inside holds the footprint.
    const double cu = g.centreU, cv = g.centreV, inner = g.shieldHalf - g.stripWidth;
    QVERIFY(cu - inner <= footprint.left() - 500 + 1e-9 && cu + inner >= footprint.right() - 500 - 1e-9);
    QVERIFY(cv - inner <= 500 - footprint.bottom() + 1e-9 && cv + inner >= 500 - footprint.top() - 1e-9);
    QVERIFY(g.stripWidth >= width - 1e-9 && g.stripWidth < width + std::max(grid, 1e-9));
    QVERIFY(g.slot >= slot - 1e-9 && g.slot < slot + std::max(grid, 1e-9));

    for (int q = 0; q < 4; ++q) {
        QVERIFY2(quarters.at(q).size() > 3, qPrintable(QString::number(q)));
        QList<double> across;
        for (const cShieldRect& r : quarters.at(q)) {
            // Across the tracks of the side: long along u on the right and
            // left, along v at the top and bottom, in the quarter's triangle.
            const bool alongU = q % 2 == 0;
            const double length = alongU ? r.u1 - r.u0 : r.v1 - r.v0;
            const double breadth = alongU ? r.v1 - r.v0 : r.u1 - r.u0;
            QVERIFY(length >= breadth);
            QCOMPARE(qRound64(breadth * 1e6), qRound64(g.stripWidth * 1e6));
            for (const double u : {r.u0, r.u1}) {
                for (const double v : {r.v0, r.v1}) {
                    const double a = alongU ? std::fabs(u - cu) : std::fabs(v - cv);
                    const double b = alongU ? std::fabs(v - cv) : std::fabs(u - cu);
                    QVERIFY(a > b);
                    if (grid > 0)
                        QVERIFY(onGrid(u + 500, grid) && onGrid(v + 500, grid));
                }
            }
            across << (alongU ? r.v0 : r.u0);
        }
        std::sort(across.begin(), across.end());
        for (int i = 1; i < across.size(); ++i)
            QCOMPARE(qRound64((across.at(i) - across.at(i - 1)) * 1e6), qRound64((g.stripWidth + g.slot) * 1e6));
    }
    if (grid > 0) {
        for (const QPointF& p : frame)
            QVERIFY(onGrid(p.x() + 500, grid) && onGrid(p.y() + 500, grid));
    }

    // Rasterised at a quarter of the slot: one piece of metal, and the
    // space around it one piece too (no loop encloses any of it).
    const double cell = g.slot / 4;
    const double half = g.shieldHalf + 2 * cell;
    const int n = int(std::ceil(2 * half / cell));
    std::vector<char> metal(size_t(n) * size_t(n), 0);
    int metalCells = 0;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const double u = cu - half + (x + 0.5) * cell, v = cv - half + (y + 0.5) * cell;
            bool m = inside(frame, u, v);
            for (const QList<cShieldRect>& quarter : quarters) {
                for (const cShieldRect& r : quarter)
                    m = m || (u > r.u0 && u < r.u1 && v > r.v0 && v < r.v1);
            }
            metal[size_t(x + y * n)] = m;
            metalCells += m;
        }
    }
    int firstMetal = 0;
    while (!metal[size_t(firstMetal)])
        ++firstMetal;
    QCOMPARE(flood(metal, n, firstMetal), metalCells);
    QCOMPARE(flood(metal, n, 0), n * n - metalCells);
}

// The ring's inner edge lies the distance from the spiral's extent (up to
// one grid step further), the ring as wide as asked, around the whole spiral.
void TestShieldRing::ring()
{
    cSonBox box;
    box.xWidth = box.yWidth = 1000;
    const QRectF footprint(373.75, 377.502, 252.5, 245);
    const double grid = 0.005;
    const cGuardRingOptions options {{1, 2}, 40, 8};
    const cShieldRingGeometry g = shieldRingGeometry(footprint, box, cShieldOptions(), options, 10, 5, grid);
    const QList<cShieldRect> bars = guardRingBars(g);
    QCOMPARE(bars.size(), 4);
    // Spiral extent about the box centre, v upwards.
    const double left = footprint.left() - 500, right = footprint.right() - 500;
    const double bottom = 500 - footprint.bottom(), top = 500 - footprint.top();
    const double gaps[4] = {bars.at(0).v0 - top, bottom - bars.at(1).v1, left - bars.at(2).u1, bars.at(3).u0 - right};
    for (const double gap : gaps)
        QVERIFY2(gap >= 40 - 1e-9 && gap < 40 + grid, qPrintable(QString::number(gap, 'g', 12)));
    QCOMPARE(qRound64((bars.at(0).v1 - bars.at(0).v0) * 1e6), qRound64(8e6));
    QCOMPARE(qRound64((bars.at(2).u1 - bars.at(2).u0) * 1e6), qRound64(8e6));
    // Closed: the side bars reach from the bottom bar to the top bar.
    QCOMPARE(bars.at(2).v0, bars.at(1).v1);
    QCOMPARE(bars.at(2).v1, bars.at(0).v0);
    QVERIFY(bars.at(0).u0 == bars.at(2).u0 && bars.at(0).u1 == bars.at(3).u1);
}

QTEST_GUILESS_MAIN(TestShieldRing)
#include "tst_shieldring.moc"
