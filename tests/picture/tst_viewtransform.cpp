// The view transform as tables: fitting a rectangle into a device area,
// zooming about a device point within limits, panning, and the round trip
// between project and device coordinates.

#include "viewtransform.h"

#include <QTest>

class TestViewTransform : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fit_data();
    void fit();
    void zoomAbout_data();
    void zoomAbout();
    void panAndRoundTrip();
};

void TestViewTransform::fit_data()
{
    QTest::addColumn<QRectF>("content");
    QTest::addColumn<QRectF>("area");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPointF>("origin");

    // 1000 x 1000 box into 500 x 400: height limits, centred in x.
    QTest::newRow("square into wide") << QRectF(0, 0, 1000, 1000) << QRectF(0, 0, 500, 400) << 0.4 << QPointF(50, 0);
    QTest::newRow("wide into square") << QRectF(0, 0, 200, 50) << QRectF(0, 0, 100, 100) << 0.5 << QPointF(0, 37.5);
    QTest::newRow("offset content and area") << QRectF(-10, 20, 20, 40) << QRectF(40, 40, 200, 200) << 5.0
                                             << QPointF(140 - 0 * 5, 140 - 40 * 5);
    QTest::newRow("enlarged") << QRectF(0, 0, 2, 1) << QRectF(0, 0, 400, 400) << 200.0 << QPointF(0, 100);
    QTest::newRow("line along x") << QRectF(0, 5, 10, 0) << QRectF(0, 0, 100, 50) << 10.0 << QPointF(0, -25);
    QTest::newRow("empty content") << QRectF(3, 4, 0, 0) << QRectF(0, 0, 100, 50) << 1.0 << QPointF(47, 21);
    QTest::newRow("empty area") << QRectF(0, 0, 10, 10) << QRectF(10, 10, 0, 0) << 1.0 << QPointF(5, 5);
}

void TestViewTransform::fit()
{
    QFETCH(QRectF, content);
    QFETCH(QRectF, area);
    QFETCH(double, scale);
    QFETCH(QPointF, origin);

    const cViewTransform view = cViewTransform::fit(content, area);
    QCOMPARE(view.scale, scale);
    QCOMPARE(view.origin, origin);
    QCOMPARE(view.toDevice(content.center()), area.center());
}

void TestViewTransform::zoomAbout_data()
{
    QTest::addColumn<QPointF>("device");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPointF>("origin");

    // Start: scale 2, origin (10, 20); limits 0.5 to 50.
    QTest::newRow("in about origin") << QPointF(10, 20) << 2.0 << 4.0 << QPointF(10, 20);
    QTest::newRow("in about a point") << QPointF(110, 20) << 2.0 << 4.0 << QPointF(-90, 20);
    QTest::newRow("out about a point") << QPointF(110, 120) << 0.5 << 1.0 << QPointF(60, 70);
    QTest::newRow("held at the top") << QPointF(10, 20) << 100.0 << 50.0 << QPointF(10, 20);
    QTest::newRow("held at the bottom") << QPointF(110, 20) << 0.01 << 0.5 << QPointF(85, 20);
    QTest::newRow("factor 1") << QPointF(300, 300) << 1.0 << 2.0 << QPointF(10, 20);
}

void TestViewTransform::zoomAbout()
{
    QFETCH(QPointF, device);
    QFETCH(double, factor);
    QFETCH(double, scale);
    QFETCH(QPointF, origin);

    cViewTransform view(2, QPointF(10, 20));
    const QPointF under = view.toProject(device);
    view.zoomAbout(device, factor, 0.5, 50);
    QCOMPARE(view.scale, scale);
    QCOMPARE(view.origin, origin);
    QCOMPARE(view.toDevice(under), device); // the point under the pointer stays there
}

void TestViewTransform::panAndRoundTrip()
{
    cViewTransform view(0.25, QPointF(3, 4));
    view.pan(QPointF(-13, 6));
    QCOMPARE(view.origin, QPointF(-10, 10));
    QCOMPARE(view.toDevice(QPointF(40, 80)), QPointF(0, 30));
    QCOMPARE(view.toProject(QPointF(0, 30)), QPointF(40, 80));
    QCOMPARE(view.toDevice(QRectF(0, 0, 40, 80)), QRectF(-10, 10, 10, 20));
    QCOMPARE(view.toProject(QRectF(-10, 10, 10, 20)), QRectF(0, 0, 40, 80));
    QCOMPARE(view.matrix().map(QPointF(40, 80)), QPointF(0, 30));
}

QTEST_GUILESS_MAIN(TestViewTransform)
#include "tst_viewtransform.moc"
