// Pictures as files: the size and format of the name, an SVG with one path
// element per circuit polygon and the texts of ports, planes and legend, a
// PNG of the asked size that is not blank, and the refusals.

#include "layoutpainter.h"
#include "picturefile.h"
#include "sontemplate.h"

#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <memory>

namespace {

const QString exampleTemplate = QStringLiteral(VOLUTOR_EXAMPLES "/rfic-2metal-um.son");

cLayoutScene exampleScene(int shape)
{
    cSonProject* project = nullptr;
    if (sonnetFileRead(exampleTemplate, &project) != 0)
        return cLayoutScene();
    const std::unique_ptr<cSonProject> owned(project);
    QStringList metals;
    QStringList functions;
    sonnetTemplateLevels(*project, &metals, &functions);
    cSpiralParameters p;
    p.shape = shape;
    p.turns = 3;
    p.radius = 60;
    return layoutSceneFor(project, p, metals, functions);
}

// Element name -> count, and every text of the picture.
QMap<QString, int> svgElements(const QString& path, QStringList* texts)
{
    QMap<QString, int> counts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return counts;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            ++counts[xml.name().toString()];
            if (xml.name() == QLatin1String("text"))
                *texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
        }
    }
    if (xml.hasError())
        counts.insert(QStringLiteral("error"), 1);
    return counts;
}

} // namespace

class TestPictureFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir files;

private Q_SLOTS:
    void sizeText_data();
    void sizeText();
    void format_data();
    void format();
    void svgHoldsEveryPolygon_data();
    void svgHoldsEveryPolygon();
    void pngIsDrawn();
    void gridOnceCellsAreVisible();
    void refusals();
};

void TestPictureFile::sizeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    QTest::newRow("plain") << "800x600" << QSize(800, 600);
    QTest::newRow("capital X") << "1X8000" << QSize(1, 8000);
    QTest::newRow("zero") << "0x100" << QSize();
    QTest::newRow("too large") << "8001x10" << QSize();
    QTest::newRow("what took 15 s and 1.6 GB") << "20000x20000" << QSize();
    QTest::newRow("one number") << "800" << QSize();
    QTest::newRow("blank inside") << "800 x 600" << QSize();
    QTest::newRow("negative") << "-8x6" << QSize();
    QTest::newRow("fraction") << "8.5x6" << QSize();
    QTest::newRow("empty") << "" << QSize();
}

void TestPictureFile::sizeText()
{
    QFETCH(QString, text);
    QFETCH(QSize, size);
    QCOMPARE(pictureParseSize(text), size);
}

void TestPictureFile::format_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::newRow("svg") << "a/b.svg" << int(pictureSvg);
    QTest::newRow("PNG") << "PIC.PNG" << int(picturePng);
    QTest::newRow("jpeg") << "pic.jpg" << int(pictureUnknown);
    QTest::newRow("no suffix") << "svg" << int(pictureUnknown);
}

void TestPictureFile::format()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    QCOMPARE(int(pictureFormat(name)), format);
}

void TestPictureFile::svgHoldsEveryPolygon_data()
{
    QTest::addColumn<int>("shape");
    QTest::newRow("round") << int(spiralRound);
    QTest::newRow("n-sided") << int(spiralNSided);
    QTest::newRow("round differential") << int(spiralDifferential);
    QTest::newRow("n-sided differential") << int(spiralNSidedDifferential);
}

// Polygons are the picture's only path elements; the texts name every
// port, every plane's length and every level.
void TestPictureFile::svgHoldsEveryPolygon()
{
    QFETCH(int, shape);
    cLayoutScene scene = exampleScene(shape);
    QVERIFY(!scene.polygons.isEmpty());
    // Problem markers are drawn, but never as paths.
    scene.markers = {{cLayoutMarker::Error, QStringLiteral("leaves the box"), scene.extent.topLeft()},
                     {cLayoutMarker::Warning, QStringLiteral("off the grid"), scene.extent.center()},
                     {cLayoutMarker::Note, QStringLiteral("narrow"), scene.extent.bottomRight()}};
    const QString path = files.filePath(QStringLiteral("shape%1.svg").arg(shape));
    QCOMPARE(pictureWriteFitted(scene, QSize(640, 480), path), QString());

    QStringList texts;
    const QMap<QString, int> elements = svgElements(path, &texts);
    QVERIFY(!elements.contains(QStringLiteral("error")));
    QCOMPARE(elements.value(QStringLiteral("path")), scene.polygons.size());
    QVERIFY(elements.value(QStringLiteral("ellipse")) + elements.value(QStringLiteral("circle")) >= 3);
    for (const cLayoutPort& port : scene.ports)
        QVERIFY2(texts.contains(QString::number(port.number) + (port.centreTap ? QStringLiteral(" CT") : QString())),
                 qPrintable(texts.join('|')));
    for (const cLayoutRefPlane& plane : scene.planes)
        QVERIFY(texts.contains(QString::number(plane.length) + QLatin1Char(' ') + scene.unit));
    QVERIFY(texts.contains(QStringLiteral("0 Top Copper \u00b7 spiral")));
    QVERIFY(texts.contains(QStringLiteral("drawn ") + scene.extentText()));
}

void TestPictureFile::pngIsDrawn()
{
    const cLayoutScene scene = exampleScene(spiralNSided);
    const QString path = files.filePath(QStringLiteral("octagon.png"));
    QCOMPARE(pictureWriteFitted(scene, QSize(300, 200), path), QString());
    const QImage image(path);
    QCOMPARE(image.size(), QSize(300, 200));
    QSet<QRgb> colours;
    int spiralPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            colours.insert(c.rgb());
            if (c.blue() > 150 && c.red() < 120)
                ++spiralPixels;
        }
    }
    QVERIFY(colours.size() > 20);
    QVERIFY(spiralPixels > 100);
}

// The cell grid is drawn once a cell is at least 6 pixels wide: none in the
// fitted picture of a box of 1000 cells, lines 10 pixels apart zoomed in.
void TestPictureFile::gridOnceCellsAreVisible()
{
    const cLayoutScene scene = exampleScene(spiralRound);
    QCOMPARE(scene.cell, QSizeF(1, 1));
    // Runs of tinted pixels along a row of the empty box (white) are lines.
    auto gridColumns = [&](const cViewTransform& view) {
        const QString path = files.filePath(QStringLiteral("grid.png"));
        if (!pictureWrite(scene, view, QSize(200, 200), path).isEmpty())
            return -1;
        const QImage image(path);
        int runs = 0;
        bool inside = false;
        for (int x = 25; x < 175; ++x) { // inside the box, off its outline
            const QColor c = image.pixelColor(x, 155); // between two rows of cells
            const bool tinted = c != QColor(Qt::white) && c.red() > 0xc0 && c.blue() >= c.red();
            runs += tinted && !inside ? 1 : 0;
            inside = tinted;
        }
        return runs;
    };
    QCOMPARE(gridColumns(cViewTransform::fit(scene.box, QRectF(20, 20, 160, 160))), 0);
    // 10 pixels per cell, the box's top left corner in the picture's.
    const int columns = gridColumns(cViewTransform(10, QPointF(0, 0)));
    QVERIFY2(columns >= 14 && columns <= 16, qPrintable(QString::number(columns)));
}

void TestPictureFile::refusals()
{
    const cLayoutScene scene = exampleScene(spiralRound);
    QVERIFY(!pictureWriteFitted(scene, QSize(10, 10), files.filePath("p.jpg")).isEmpty());
    QVERIFY(!pictureWriteFitted(scene, QSize(0, 10), files.filePath("p.png")).isEmpty());
    QVERIFY(!pictureWriteFitted(scene, QSize(10, 10), files.filePath("no/such/dir/p.svg")).isEmpty());
    QVERIFY(!QFile::exists(files.filePath("p.jpg")) && !QFile::exists(files.filePath("p.png")));

    // A failed write leaves an older picture as it was.
    const QString kept = files.filePath("kept.png");
    QCOMPARE(pictureWriteFitted(scene, QSize(50, 40), kept), QString());
    QVERIFY(!pictureWriteFitted(scene, QSize(0, 0), kept).isEmpty());
    QCOMPARE(QImage(kept).size(), QSize(50, 40));
}

QTEST_MAIN(TestPictureFile)
#include "tst_picturefile.moc"
