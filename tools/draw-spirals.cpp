// draw-spirals OUTDIR: draws the pictures of the shape tabs and the About
// box from the generators' own outlines (spiral level in blue, bridge level
// in orange, vias dark) into OUTDIR: Round200.png, nSided200.png,
// diffround.png, diffocta.png and spirale.png.

#include "nsideddifferentialspiral.h"
#include "nsidedspiral.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <memory>

namespace {

const QColor spiralColour(0x1f, 0x6f, 0xb2);
const QColor bridgeColour(0xe0, 0x8a, 0x1e);
const QColor viaColour(0x30, 0x30, 0x30);
const QColor boxColour(0xf2, 0xf4, 0xf7);

bool draw(cRoundSpiral& spiral, const QString& path, int pixels)
{
    // A box just larger than the spiral, so the feeds stay short.
    const double w = spiral.spiralWidth;
    const double box = qMax(spiral.getSizeX(), spiral.getSizeY()) + 6 * w;
    cSonProject project;
    project.geo.box.xWidth = box;
    project.geo.box.yWidth = box;
    project.geo.box.yCells2 = int(box * 20);
    for (int i = 0; i < 3; ++i)
        project.geo.layers.append(cSonLayer());
    spiral.addToSonnet(&project);

    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = pixels / box;
    painter.scale(scale, scale);
    painter.fillRect(QRectF(0, 0, box, box), boxColour);
    painter.setPen(Qt::NoPen);

    // Bridge level first, so the spiral level lies on top and the vias on both.
    for (int pass = 0; pass < 3; ++pass) {
        for (const cSonPolygon& polygon : project.geo.polygons) {
            const bool via = polygon.type == QLatin1String("VIA POLYGON");
            const bool bridge = !via && polygon.level == 1;
            if ((pass == 0) != bridge || (pass == 2) != via)
                continue;
            QPainterPath outline;
            outline.moveTo(polygon.vertices.first().x, polygon.vertices.first().y);
            for (const cSonVertex& v : polygon.vertices)
                outline.lineTo(v.x, v.y);
            outline.closeSubpath();
            painter.setBrush(via ? viaColour : bridge ? bridgeColour : spiralColour);
            painter.drawPath(outline);
        }
    }
    painter.end();
    return image.save(path);
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: draw-spirals OUTDIR\n");
        return 2;
    }
    const QDir out(app.arguments().at(1));
    QStringList metals = {"M0", "M1", "M2"};
    QStringList functions = {"spiral", "bridge", "none"};

    cRoundSpiral round(2.75, 25, 10, 5, 10, &metals, &functions);
    cNSidedSpiral octagon(8, 2.5, 25, 10, 5, 10, &metals, &functions);
    cDifferentialSpiral differential(3, 25, 10, 5, 10, true, 0, true, &metals, &functions);
    cNSidedDifferentialSpiral differentialOctagon(3, 8, 50, 10, 5, 10, true, 0, true, &metals, &functions);
    cRoundSpiral about(3.5, 20, 8, 4, 8, &metals, &functions);

    const bool ok = draw(round, out.filePath("Round200.png"), 200) && draw(octagon, out.filePath("nSided200.png"), 200)
        && draw(differential, out.filePath("diffround.png"), 200)
        && draw(differentialOctagon, out.filePath("diffocta.png"), 200) && draw(about, out.filePath("spirale.png"), 128);
    if (!ok)
        std::fprintf(stderr, "draw-spirals: cannot write into %s\n", qPrintable(out.path()));
    return ok ? 0 : 1;
}
