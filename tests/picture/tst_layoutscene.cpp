// The drawing model against the file Create writes: for every shape, on
// the example template and on a stacked template with three levels, the
// scene holds exactly the written polygons (level, via, vertices), ports
// (number, polygon edge, wall), reference planes and legend; and the scene
// without a template, with an undefined geometry, and with a linked plane.

#include "../spiral/spiraltestutil.h"
#include "layoutscene.h"
#include "sontemplate.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

const QString exampleTemplate = QStringLiteral(VOLUTOR_EXAMPLES "/rfic-2metal-um.son");

// Three metal levels over four dielectric layers: two spiral levels joined
// by the vias, the bridge below them.
const char* const stackedTemplate = "FTYP SONPROJ 10 ! Sonnet Project File\nVER 12.56\nHEADER\n"
                                    "ANN #Vlt_LayerSetup#,M1,M2,M3\nANN #Vlt_FunctionSetup#,spiral,spiral,bridge\n"
                                    "END HEADER\nDIM\nLNG UM\nIND NH\nEND DIM\nGEO\n"
                                    "MET \"M1\" 1 SUP 0 0 0 0\nMET \"M2\" 2 SUP 0 0 0 0\nMET \"M3\" 3 SUP 0 0 0 0\n"
                                    "BOX 4 800 600 1600 1200 20 0\n"
                                    "      100 1 1 0 0 0 0 \"Air\"\n      2 4 1 0 0 0 0 \"Ox1\"\n"
                                    "      2 4 1 0 0 0 0 \"Ox2\"\n      2 4 1 0 0 0 0 \"Ox3\"\n"
                                    "      200 11.9 1 0 0 0 0 \"Si\"\nNUM 0\nEND GEO\n";

std::unique_ptr<cSonProject> readTemplate(const QString& path)
{
    cSonProject* project = nullptr;
    if (sonnetFileRead(path, &project) != 0)
        return nullptr;
    return std::unique_ptr<cSonProject>(project);
}

// Numbers as the file holds them, so a scene value and its written text compare exactly.
QString text(double value)
{
    return QString::number(value);
}

// A vertex as the writer puts it: fixed notation, 7 decimals, no negative zero.
QString vertexText(QPointF p)
{
    return QString::number(p.x() + 0.0, 'f', 7) + QLatin1Char(' ') + QString::number(p.y() + 0.0, 'f', 7);
}

// The polygon records of a written file, read as text: the reader is
// tolerant rather than exact, the text is what the simulator gets.
struct cWrittenPolygon
{
    bool via = false;
    int level = -1;
    int metalType = -1;
    int polygonId = 0;
    int toLevel = -1;
    QStringList vertices;
};

QList<cWrittenPolygon> writtenPolygons(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    int i = int(lines.indexOf(QRegularExpression(QStringLiteral("^NUM \\d+$"))));
    if (i < 0)
        return {};
    const int count = lines.at(i++).mid(4).toInt();
    QList<cWrittenPolygon> polygons;
    for (int n = 0; n < count && i < lines.size(); ++n) {
        cWrittenPolygon polygon;
        if (lines.at(i) == QLatin1String("VIA POLYGON")) {
            polygon.via = true;
            ++i;
        }
        const QStringList header = lines.value(i++).split(QLatin1Char(' '));
        polygon.level = header.value(0).toInt();
        polygon.metalType = header.value(2).toInt();
        polygon.polygonId = header.value(4).toInt();
        if (lines.value(i).startsWith(QLatin1String("TOLEVEL ")))
            polygon.toLevel = lines.value(i++).mid(8).toInt();
        while (i < lines.size() && lines.at(i) != QLatin1String("END"))
            polygon.vertices << lines.at(i++);
        ++i;
        polygons << polygon;
    }
    return polygons;
}

cSpiralParameters parametersFor(int shape, double turns, bool centreTap)
{
    cSpiralParameters p;
    p.shape = shape;
    p.turns = turns;
    p.sides = 6;
    p.spiralWidth = 8;
    p.spacing = 4;
    p.radius = 60;
    p.bridgeWidth = 6;
    p.centerTap = centreTap;
    return p;
}

} // namespace

Q_DECLARE_METATYPE(cSpiralParameters)

class TestLayoutScene : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir files;

private Q_SLOTS:
    void matchesWrittenFile_data();
    void matchesWrittenFile();
    void withoutTemplate();
    void undefinedGeometryIsLeftOut();
    void linkedPlaneAndInnerPort();
    void extentText();
};

void TestLayoutScene::matchesWrittenFile_data()
{
    QTest::addColumn<bool>("stacked");
    QTest::addColumn<cSpiralParameters>("parameters");

    const char* const names[] = {"round", "n-sided", "round differential", "n-sided differential"};
    for (bool stacked : {false, true}) {
        for (int shape = 0; shape < 4; ++shape) {
            const QByteArray base = QByteArray(stacked ? "stacked " : "example ") + names[shape];
            QTest::newRow(base + " 3 turns") << stacked << parametersFor(shape, 3, true);
            const double turns = spiralIsDifferential(shape) ? 4 : 2.75;
            QTest::newRow(base + " other turns, no tap") << stacked << parametersFor(shape, turns, false);
        }
    }
}

void TestLayoutScene::matchesWrittenFile()
{
    QFETCH(bool, stacked);
    QFETCH(cSpiralParameters, parameters);

    QString templatePath = exampleTemplate;
    if (stacked) {
        templatePath = files.filePath("stacked.son");
        QFile file(templatePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(stackedTemplate);
    }
    const std::unique_ptr<cSonProject> project = readTemplate(templatePath);
    QVERIFY(project);
    QStringList metals;
    QStringList functions;
    sonnetTemplateLevels(*project, &metals, &functions);
    const cLayoutScene scene = layoutSceneFor(project.get(), parameters, metals, functions);
    QVERIFY(project->geo.polygons.isEmpty()); // the template keeps its empty circuit

    const QString output = files.filePath("written.son");
    QCOMPARE(int(spiralCreateProject(project.get(), parameters, &metals, &functions, false, output)), int(spiralCreated));
    const std::unique_ptr<cSonProject> written = readTemplate(output);
    QVERIFY(written);
    const cSonGeo& geo = written->geo;

    QCOMPARE(scene.box, QRectF(0, 0, geo.box.xWidth, geo.box.yWidth));
    QCOMPARE(scene.cell, QSizeF(geo.box.xWidth / (geo.box.xCells2 / 2), geo.box.yWidth / (geo.box.yCells2 / 2)));
    QCOMPARE(scene.unit, written->dimensions.lng);
    QVERIFY(!scene.placeholderBox);
    QCOMPARE(scene.undefinedPolygons, 0);

    const QList<cWrittenPolygon> polygons = writtenPolygons(output);
    QCOMPARE(scene.polygons.size(), polygons.size());
    QCOMPARE(polygons.size(), geo.polygons.size());
    double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
    int vias = 0;
    for (int i = 0; i < polygons.size(); ++i) {
        const cWrittenPolygon& expected = polygons.at(i);
        const cLayoutPolygon& actual = scene.polygons.at(i);
        QCOMPARE(actual.polygonId, expected.polygonId);
        QCOMPARE(actual.level, expected.level);
        QCOMPARE(actual.via, expected.via);
        if (actual.via) {
            QCOMPARE(actual.toLevel, expected.toLevel);
            ++vias;
        }
        QCOMPARE(actual.metal, expected.metalType >= 0 ? geo.metals.at(expected.metalType).name : QString());
        QCOMPARE(actual.outline.size(), expected.vertices.size());
        for (int k = 0; k < expected.vertices.size(); ++k) {
            const QPointF v = actual.outline.at(k);
            QVERIFY2(vertexText(v) == expected.vertices.at(k),
                     qPrintable(QStringLiteral("polygon %1 vertex %2: %3 in the scene, %4 in the file")
                                    .arg(i).arg(k).arg(vertexText(v), expected.vertices.at(k))));
            left = qMin(left, v.x());
            right = qMax(right, v.x());
            top = qMin(top, v.y());
            bottom = qMax(bottom, v.y());
        }
    }
    QVERIFY(vias > 0);
    QCOMPARE(scene.extent, QRectF(QPointF(left, top), QPointF(right, bottom)));

    // Ports on the edge the file names, at their wall; port 3 is the centre tap.
    QCOMPARE(scene.ports.size(), geo.ports.size());
    const bool tap = spiralIsDifferential(parameters.shape) && parameters.centerTap;
    for (int i = 0; i < geo.ports.size(); ++i) {
        const cSonPort& expected = geo.ports.at(i);
        const cLayoutPort& actual = scene.ports.at(i);
        QCOMPARE(actual.number, expected.portNumber);
        QCOMPARE(actual.polygonId, expected.link.polygonId);
        QCOMPARE(actual.edge, expected.link.vertex);
        const auto owner = std::find_if(polygons.cbegin(), polygons.cend(), [&expected](const cWrittenPolygon& p) {
            return p.polygonId == expected.link.polygonId;
        });
        QVERIFY(owner != polygons.cend());
        QCOMPARE(vertexText(actual.line.p1()), owner->vertices.at(expected.link.vertex));
        QCOMPARE(vertexText(actual.line.p2()), owner->vertices.at(expected.link.vertex + 1));
        QVERIFY2(!actual.wall.isEmpty(), qPrintable(QStringLiteral("port %1 off the walls").arg(actual.number)));
        QCOMPARE(actual.centreTap, tap && actual.number == 3);
        if (spiralIsDifferential(parameters.shape))
            QCOMPARE(actual.wall, actual.number == 3 ? QStringLiteral("RIGHT") : QStringLiteral("LEFT"));
    }
    QCOMPARE(std::count_if(scene.ports.cbegin(), scene.ports.cend(), [](const cLayoutPort& p) { return p.centreTap; }),
             tap ? 1 : 0);

    QCOMPARE(scene.planes.size(), geo.refPlanes.size());
    for (int i = 0; i < geo.refPlanes.size(); ++i) {
        const cSonRefPlane& expected = geo.refPlanes.at(i);
        const cLayoutRefPlane& actual = scene.planes.at(i);
        QCOMPARE(actual.side, expected.side);
        QCOMPARE(text(actual.length), text(expected.length));
        const bool vertical = expected.side == QLatin1String("LEFT") || expected.side == QLatin1String("RIGHT");
        QCOMPARE(vertical ? actual.line.dy() : actual.line.dx(), vertical ? geo.box.yWidth : geo.box.xWidth);
    }

    // One legend entry per level, as the file's annotations state them, then the vias.
    QStringList levels;
    for (const cLayoutLegendEntry& entry : scene.legend)
        levels << QStringLiteral("%1 %2 %3 %4").arg(entry.level).arg(entry.metal, entry.function).arg(entry.polygonCount > 0);
    QStringList expectedLevels;
    QStringList writtenMetals;
    QStringList writtenFunctions;
    sonnetTemplateLevels(*written, &writtenMetals, &writtenFunctions);
    for (int i = 0; i < sonnetLevelCount(*written); ++i) {
        const bool used = std::any_of(polygons.cbegin(), polygons.cend(),
                                      [i](const cWrittenPolygon& p) { return p.level == i && !p.via; });
        expectedLevels << QStringLiteral("%1 %2 %3 %4").arg(i).arg(writtenMetals.value(i), writtenFunctions.value(i)).arg(used);
    }
    expectedLevels << QStringLiteral("-1  via 1");
    QCOMPARE(levels, expectedLevels);
}

void TestLayoutScene::withoutTemplate()
{
    for (int shape = 0; shape < 4; ++shape) {
        const cSpiralParameters p = parametersFor(shape, 3, true);
        const cLayoutScene scene = layoutSceneFor(nullptr, p, {}, {});
        QVERIFY(scene.placeholderBox);
        QVERIFY(!scene.notice.isEmpty());
        QVERIFY(scene.cell.isEmpty());
        QVERIFY(!scene.polygons.isEmpty());
        QVERIFY(!scene.ports.isEmpty());
        // The spiral in the middle; feeds reach the walls (the square ends of
        // the differential feeds half a track beyond).
        const double w = p.spiralWidth;
        QVERIFY2(scene.box.adjusted(-w / 2, -w / 2, w / 2, w / 2).contains(scene.extent), qPrintable(QString::number(shape)));
        QCOMPARE(scene.legend.size(), 3);
        QCOMPARE(scene.legend.at(0).function, QStringLiteral("spiral"));
        QCOMPARE(scene.legend.at(1).function, QStringLiteral("bridge"));
        QCOMPARE(scene.legend.at(2).function, QStringLiteral("via"));
    }
}

// A box with fewer than two cells in y gives the differential crossings no
// finite offset: those polygons are left out and the scene says why.
void TestLayoutScene::undefinedGeometryIsLeftOut()
{
    cSonProject project = makeTemplate(400, 400, 2, 0);
    const QStringList functions = {"spiral", "bridge"};
    const cSpiralParameters p = parametersFor(spiralDifferential, 2, true);
    const cLayoutScene scene = layoutSceneFor(&project, p, metalsFor(2), functions);
    QVERIFY(scene.undefinedPolygons > 0);
    QCOMPARE(scene.notice, spiralGeometryProblem(project, p, metalsFor(2), functions));
    for (const cLayoutPolygon& polygon : scene.polygons) {
        for (const QPointF& v : polygon.outline)
            QVERIFY(std::isfinite(v.x()) && std::isfinite(v.y()));
    }
}

// A plane tied to a polygon edge lies at that edge's first vertex; a port
// on an edge inside the box has no wall; a port on a missing polygon is left out.
void TestLayoutScene::linkedPlaneAndInnerPort()
{
    cSonProject project = makeTemplate(100, 50, 1);
    project.geo.polygons.append(cSonPolygon(40, 20, 5));
    project.geo.polygons.last().polygonId = 7;
    project.geo.ports.append(cSonPort(1, 7, 2));
    project.geo.ports.append(cSonPort(2, 99, 0));
    cSonRefPlane linked(QStringLiteral("RIGHT"), 0);
    linked.type = QStringLiteral("LINK");
    linked.link = cSonPolyLink(7, 0);
    project.geo.refPlanes.append(linked);
    project.geo.refPlanes.append(cSonRefPlane(QStringLiteral("BOTTOM"), 12.5));

    const cLayoutScene scene = layoutScene(project, {"M0"}, {"spiral"});
    QCOMPARE(scene.ports.size(), 1);
    QCOMPARE(scene.ports.at(0).wall, QString());
    QCOMPARE(scene.ports.at(0).line, QLineF(35, 15, 45, 15));
    QCOMPARE(scene.planes.size(), 2);
    const QPointF first(project.geo.polygons.at(0).vertices.at(0).x, project.geo.polygons.at(0).vertices.at(0).y);
    QCOMPARE(scene.planes.at(0).length, 100 - first.x());
    QCOMPARE(scene.planes.at(0).line, QLineF(first.x(), 0, first.x(), 50));
    QCOMPARE(scene.planes.at(1).line, QLineF(0, 37.5, 100, 37.5));
    QCOMPARE(scene.legend.size(), 1);
    QCOMPARE(scene.legend.at(0).polygonCount, 1);
}

void TestLayoutScene::extentText()
{
    cLayoutScene scene;
    QCOMPARE(scene.extentText(), QString());
    scene.unit = QStringLiteral("um");
    scene.polygons.append(cLayoutPolygon());
    scene.extent = QRectF(10, 20, 123.4567891, 1000000);
    QCOMPARE(scene.extentText(), QStringLiteral("123.457 \u00d7 1e+06 um"));
}

QTEST_GUILESS_MAIN(TestLayoutScene)
#include "tst_layoutscene.moc"
