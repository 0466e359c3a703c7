// Layout export read back with libGDSII: for every shape, unit and layer
// map the file holds exactly the project's polygons and ports; the y
// mirror, the cell name, the point limit with its cut polygons, and the
// refusals.

#include "../sonnet/sontestutil.h"
#include "gdsreadback.h"
#include "gdsstream.h"
#include "layoutexport.h"
#include "sontemplate.h"
#include "spirallayout.h"
#include "spiralrefplanes.h"

#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

namespace {

const QString exampleTemplate = QStringLiteral(VOLUTOR_EXAMPLES "/rfic-2metal-um.son");

struct cTemplate
{
    cSonProject project;
    QStringList metals;
    QStringList functions;
};

cTemplate example()
{
    cTemplate t;
    cSonProject* read = nullptr;
    if (sonnetFileRead(exampleTemplate, &read) != 0)
        return t;
    std::unique_ptr<cSonProject> project(read);
    t.project = *project;
    sonnetTemplateLevels(t.project, &t.metals, &t.functions);
    return t;
}

// Twice the signed area, exactly.
qint64 doubleArea(const QList<QPoint>& closed)
{
    qint64 sum = 0;
    for (int i = 0; i + 1 < closed.size(); ++i)
        sum += qint64(closed.at(i).x()) * closed.at(i + 1).y() - qint64(closed.at(i + 1).x()) * closed.at(i).y();
    return sum;
}

QList<QPoint> toPoints(const QList<QPointF>& points)
{
    QList<QPoint> result;
    for (const QPointF& p : points)
        result << QPoint(int(std::lround(p.x())), int(std::lround(p.y())));
    return result;
}

// A band along an Archimedean spiral with the given points per edge: a
// polygon far beyond the point limit, shaped like a long track.
cSonProject longBand(int perEdge)
{
    cSonProject project;
    project.dimensions.lng = "um";
    project.geo.box.xWidth = 2000;
    project.geo.box.yWidth = 2000;
    for (int i = 0; i < 3; ++i)
        project.geo.layers << cSonLayer();
    cSonPolygon band(10, 0, -1, "N");
    const double step = 0.02;
    for (int k = 0; k < perEdge; ++k) {
        const double a = k * step;
        const double r = 20 + 0.8 * a + 1.5;
        band.vertices << cSonVertex(1000 + r * std::cos(a), 1000 - r * std::sin(a));
    }
    for (int k = perEdge - 1; k >= 0; --k) {
        const double a = k * step;
        const double r = 20 + 0.8 * a - 1.5;
        band.vertices << cSonVertex(1000 + r * std::cos(a), 1000 - r * std::sin(a));
    }
    band.vertices << band.vertices.first();
    project.geo.polygons << band;
    return project;
}

} // namespace

class TestLayoutExport : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir out;

private Q_SLOTS:
    void readBack_data();
    void readBack();
    void mirrorAndOrigin();
    void cellName_data();
    void cellName();
    void roundSpiral99Turns();
    void splitKeepsTheArea_data();
    void splitKeepsTheArea();
    void longPolygonThroughTheExport();
    void refusals();
};

void TestLayoutExport::readBack_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("scale"); // box and lengths, times the example's
    QTest::addColumn<QString>("layers"); // --gds-layers style, "" for the template's
    QTest::addColumn<QString>("functions");

    const QString mapped = "31/0,30/2,29/0,131/1,132/0,60/7";
    QTest::newRow("round um") << int(spiralRound) << "um" << 1.0 << "" << "spiral,bridge,none";
    QTest::newRow("round 2.25 turns mil, mapped") << int(spiralRound) << "mil" << 1.0 << mapped << "spiral,bridge,none";
    QTest::newRow("nsided um, mapped") << int(spiralNSided) << "um" << 1.0 << mapped << "spiral,bridge,none";
    QTest::newRow("nsided in") << int(spiralNSided) << "in" << 0.001 << "" << "spiral,bridge,none";
    QTest::newRow("diff mm") << int(spiralDifferential) << "mm" << 0.001 << "" << "spiral,bridge,none";
    QTest::newRow("diff um, via through three levels") << int(spiralDifferential) << "um" << 1.0 << mapped
                                                       << "spiral,none,bridge";
    QTest::newRow("nsided-diff um, mapped") << int(spiralNSidedDifferential) << "um" << 1.0 << mapped
                                            << "spiral,bridge,none";
    QTest::newRow("nsided-diff cm") << int(spiralNSidedDifferential) << "cm" << 0.0001 << "" << "spiral,bridge,none";
    QTest::newRow("round m") << int(spiralRound) << "m" << 1e-6 << "" << "spiral,bridge,none";
    QTest::newRow("diff two spiral levels") << int(spiralDifferential) << "um" << 1.0 << "" << "spiral,spiral,bridge";
    QTest::newRow("stacked um, mapped") << int(spiralStacked) << "um" << 1.0 << mapped << "spiral,none,bridge";
}

void TestLayoutExport::readBack()
{
    QFETCH(int, shape);
    QFETCH(QString, unit);
    QFETCH(double, scale);
    QFETCH(QString, layers);
    QFETCH(QString, functions);

    cTemplate t = example();
    t.project.dimensions.lng = unit;
    t.project.geo.box.xWidth *= scale;
    t.project.geo.box.yWidth *= scale;
    t.functions = functions.split(',');
    cSpiralParameters p;
    p.shape = shape;
    p.turns = QTest::currentDataTag() == QLatin1String("round 2.25 turns mil, mapped") ? 2.25 : 3;
    if (shape == spiralStacked)
        p.turns = 3.25; // its ports on opposite walls
    p.spiralWidth = 8 * scale;
    p.spacing = 4 * scale;
    p.radius = 60 * scale;
    p.bridgeWidth = 6 * scale;
    p.feedSpacing = 4 * scale;
    cGdsLayerMap map = gdsTemplateLayers(t.project);
    QString error;
    QVERIFY(map.setEntries(layers.isEmpty() ? QStringList() : layers.split(','), &error));

    const QString path = out.filePath(QString("shape%1-%2.gds").arg(shape).arg(unit));
    QString problem;
    QCOMPARE(spiralExportLayout(t.project, p, t.metals, t.functions, map, path, &problem), spiralLayoutWritten);

    // The cell: the built spiral with its leads cut at the reference planes.
    const cSonProject built = spiralBuildProject(t.project, p, t.metals, t.functions);
    cSonProject cell;
    QVERIFY(spiralCellProject(built, p, cSpiralCellOptions(), &cell, &problem));
    QVERIFY(cell.geo.polygons.size() >= 3);
    const cReadBack back = readGds(path);
    const QString difference = compareLayout(back, expectedBoundaries(cell, map),
                                             expectedTexts(cell, map, spiralIsDifferential(shape)));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QStringList labels;
    for (const cReadText& text : back.texts)
        labels << text.text;
    QVERIFY(labels.contains("P1") && labels.contains("P2"));
    QCOMPARE(labels.contains("CT"), spiralIsDifferential(shape));

    // Units: 1 nm database unit, 1 um user unit; one cell named after the file.
    QVERIFY(std::fabs(back.units[0] - 1e-3) < 1e-15);
    QVERIFY(std::fabs(back.units[1] - 1e-9) < 1e-21);
    QCOMPARE(back.cellNames, QStringList {layoutCellName(path)});
    QCOMPARE(back.libraryName, layoutCellName(path));
    QCOMPARE(readFile(path).isEmpty(), false);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(QByteArray::fromHex("001403053e4189374bc6a7f03944b82fa09b5a54")));
}

// The round spiral with 2.25 turns feeds to the TOP wall (small y in the
// project): in the layout its label lies above the origin, where the TOP
// reference plane cuts the lead, and the bridge label where the RIGHT plane
// cuts the underpass, at y = 0.
void TestLayoutExport::mirrorAndOrigin()
{
    cTemplate t = example();
    cSpiralParameters p;
    p.turns = 2.25;
    cGdsLibrary library;
    QString problem;
    QVERIFY(spiralLayoutLibrary(t.project, p, t.metals, t.functions, gdsTemplateLayers(t.project), "m.gds", &library,
                                &problem));
    QCOMPARE(library.texts.size(), 2);
    QCOMPARE(library.texts.at(0).text, QStringLiteral("P1"));
    double top = 0;
    double right = 0;
    for (const cSpiralRefPlane& plane : spiralRefPlanes(spiralBuildProject(t.project, p, t.metals, t.functions))) {
        if (plane.side == "TOP")
            top = plane.length;
        if (plane.side == "RIGHT")
            right = plane.length;
    }
    QVERIFY(top > 0 && right > 0);
    QCOMPARE(library.texts.at(0).position.y(), int(std::lround((500 - top) * 1000))); // half the 1000 um box, in nm
    QCOMPARE(library.texts.at(1).text, QStringLiteral("P2"));
    QCOMPARE(library.texts.at(1).position, QPoint(int(std::lround((500 - right) * 1000)), 0));
    // The landing pad is centred on (radius, 0).
    const cGdsBoundary& pad = library.boundaries.at(1);
    int xSum = 0;
    int ySum = 0;
    for (int i = 0; i < 4; ++i) {
        xSum += pad.points.at(i).x();
        ySum += pad.points.at(i).y();
    }
    QCOMPARE(xSum / 4, 25000);
    QCOMPARE(ySum / 4, 0);
}

void TestLayoutExport::cellName_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("cell");
    QTest::newRow("plain") << "lib/diff_N3.gds" << "diff_N3";
    QTest::newRow("blank and dash") << "/tmp/my spiral-2.gds" << "my_spiral_2";
    QTest::newRow("inner dot") << "a.b.gds" << "a_b";
    QTest::newRow("dollar stays") << "$L1.gds" << "$L1";
    QTest::newRow("non-ASCII") << QString::fromUtf8("spirale_ü.gds") << "spirale__";
    QTest::newRow("no name") << "dir/.gds" << "spiral";
}

void TestLayoutExport::cellName()
{
    QFETCH(QString, file);
    QFETCH(QString, cell);
    QCOMPARE(layoutCellName(file), cell);
}

// 99 turns: the longest track the round spiral makes (7132 points) stays
// within the limit and reads back whole; cut to a limit of 1000 it reads
// back as pieces that cover it exactly.
void TestLayoutExport::roundSpiral99Turns()
{
    cTemplate t = example();
    cSpiralParameters p;
    p.turns = 99;
    p.spiralWidth = 1;
    p.spacing = 1;
    p.radius = 10;
    const QString path = out.filePath("round99.gds");
    const cGdsLayerMap map = gdsTemplateLayers(t.project);
    QCOMPARE(spiralExportLayout(t.project, p, t.metals, t.functions, map, path), spiralLayoutWritten);
    const cSonProject built = spiralBuildProject(t.project, p, t.metals, t.functions);
    QCOMPARE(built.geo.polygons.first().vertices.size(), 7132);
    cSonProject cell;
    QString problem;
    QVERIFY(spiralCellProject(built, p, cSpiralCellOptions(), &cell, &problem));
    const cReadBack back = readGds(path);
    const QString difference = compareLayout(back, expectedBoundaries(cell, map), expectedTexts(cell, map, false));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    for (const cReadBoundary& boundary : back.boundaries)
        QVERIFY(boundary.points.size() <= gdsMaxBoundaryPoints);

    const QList<QPoint> track = toPoints(expectedBoundaries(built, map).first().points);
    const QList<QList<QPoint>> pieces = layoutSplitBoundary(track, 1000);
    QVERIFY(pieces.size() >= 8);
    cGdsLibrary library;
    library.libraryName = library.cellName = "PIECES";
    for (const QList<QPoint>& piece : pieces)
        library.boundaries << cGdsBoundary {{1, 0}, piece};
    const QString piecesPath = out.filePath("pieces.gds");
    QCOMPARE(layoutWriteFile(piecesPath, library), 0);
    const cReadBack cut = readGds(piecesPath);
    QCOMPARE(cut.boundaries.size(), pieces.size());
    qint64 area = 0;
    for (int i = 0; i < pieces.size(); ++i) {
        QCOMPARE(cut.boundaries.at(i).points, pieces.at(i));
        QVERIFY(pieces.at(i).size() <= 1000);
        area += std::llabs(doubleArea(pieces.at(i)));
    }
    QCOMPARE(area, std::llabs(doubleArea(track)));
}

void TestLayoutExport::splitKeepsTheArea_data()
{
    QTest::addColumn<int>("perEdge");
    QTest::addColumn<int>("limit");
    QTest::newRow("just over the limit") << 4096 << gdsMaxBoundaryPoints;
    QTest::newRow("three times the limit") << 12000 << gdsMaxBoundaryPoints;
    QTest::newRow("small pieces") << 600 << 64;
    QTest::newRow("smallest pieces: quadrilaterals") << 50 << 5;
}

// Every piece closed and within the limit, every point one of the
// polygon's, the areas adding up exactly, and every cut edge shared by
// exactly two pieces, in opposite directions.
void TestLayoutExport::splitKeepsTheArea()
{
    QFETCH(int, perEdge);
    QFETCH(int, limit);
    const cSonProject band = longBand(perEdge);
    QList<QPointF> exact;
    for (const cSonVertex& v : band.geo.polygons.first().vertices)
        exact << toNanometres(band, v.x, v.y);
    const QList<QPoint> polygon = toPoints(exact);
    const QList<QList<QPoint>> pieces = layoutSplitBoundary(polygon, limit);
    QVERIFY(pieces.size() >= 2);

    QSet<QPair<int, int>> corners;
    for (const QPoint& p : polygon)
        corners.insert({p.x(), p.y()});
    QMap<QPair<QPair<int, int>, QPair<int, int>>, int> edges;
    qint64 area = 0;
    for (const QList<QPoint>& piece : pieces) {
        QVERIFY(piece.size() <= limit);
        QCOMPARE(piece.first(), piece.last());
        for (int i = 0; i + 1 < piece.size(); ++i) {
            QVERIFY(corners.contains({piece.at(i).x(), piece.at(i).y()}));
            edges[{{piece.at(i).x(), piece.at(i).y()}, {piece.at(i + 1).x(), piece.at(i + 1).y()}}] += 1;
        }
        area += std::llabs(doubleArea(piece));
    }
    QCOMPARE(area, std::llabs(doubleArea(polygon)));
    int shared = 0;
    for (auto e = edges.cbegin(); e != edges.cend(); ++e) {
        const auto reverse = qMakePair(e.key().second, e.key().first);
        if (edges.contains(reverse))
            ++shared;
    }
    QCOMPARE(shared, 2 * int(pieces.size() - 1));
}

// A polygon of 24001 points goes out as pieces within the limit that read
// back with the same total area.
void TestLayoutExport::longPolygonThroughTheExport()
{
    const cSonProject band = longBand(12000);
    cGdsLibrary library;
    QString problem;
    QVERIFY2(layoutFromProject(band, cGdsLayerMap::defaults(2), "BAND", {}, &library, &problem), qPrintable(problem));
    QVERIFY(library.boundaries.size() >= 3);
    const QString path = out.filePath("band.gds");
    QCOMPARE(layoutWriteFile(path, library), 0);
    const cReadBack back = readGds(path);
    QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
    QCOMPARE(back.boundaries.size(), library.boundaries.size());
    qint64 area = 0;
    for (const cReadBoundary& boundary : back.boundaries) {
        QVERIFY(boundary.points.size() <= gdsMaxBoundaryPoints);
        QCOMPARE(boundary.layer, 1);
        area += std::llabs(doubleArea(boundary.points));
    }
    QList<QPointF> exact;
    for (const cSonVertex& v : band.geo.polygons.first().vertices)
        exact << toNanometres(band, v.x, v.y);
    QCOMPARE(area, std::llabs(doubleArea(toPoints(exact))));
}

// Too large for 32-bit coordinates, or not finite: nothing is written.
void TestLayoutExport::refusals()
{
    cTemplate t = example();
    t.project.dimensions.lng = "m"; // the 1000 x 1000 box is now a square kilometre
    cSpiralParameters p;
    const QString path = out.filePath("refused.gds");
    QString problem;
    QCOMPARE(spiralExportLayout(t.project, p, t.metals, t.functions, gdsTemplateLayers(t.project), path, &problem),
             spiralLayoutGeometryProblem);
    QCOMPARE(problem, QStringLiteral("The spiral is too large for GDSII: its coordinates exceed 2147483647 nm."));
    QVERIFY(!QFile::exists(path));

    t = example();
    p.turns = std::nan("");
    QCOMPARE(spiralExportLayout(t.project, p, t.metals, t.functions, gdsTemplateLayers(t.project), path, &problem),
             spiralLayoutGeometryProblem);
    QVERIFY(problem.contains("not defined"));
    QVERIFY(!QFile::exists(path));

    QCOMPARE(layoutWriteFile(out.filePath("no/such/dir/x.gds"), cGdsLibrary()), 1);
}

QTEST_APPLESS_MAIN(TestLayoutExport)
#include "tst_layoutexport.moc"
