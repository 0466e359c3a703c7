// view-benchmark [TEMPLATE]: times what the layout view does on every
// keystroke for a 99-turn spiral of each shape: building the spiral (as
// Create builds it, on a scratch copy of the template) and its scene, painting
// it in full detail and in the draft the view shows while the user types,
// on a 1000 x 700 canvas, fitted and zoomed in 20 times, and, to compare,
// the polygons filled with antialiasing in one pass ("aa-fill"). Prints the median
// fastest and the median of several runs in milliseconds.

#include "layoutpainter.h"
#include "layoutscene.h"
#include "sontemplate.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// "fastest/median" of several runs in milliseconds; the fastest is the
// cost on an idle machine, the median what a busy one gives.
QString milliseconds(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return QString::number(times.front(), 'f', 1) + QLatin1Char('/') + QString::number(times[times.size() / 2], 'f', 1);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString templatePath =
        app.arguments().value(1, QStringLiteral(VOLUTOR_EXAMPLES "/rfic-2metal-um.son"));
    cSonProject* loaded = nullptr;
    if (sonnetFileRead(templatePath, &loaded) != 0) {
        std::fprintf(stderr, "view-benchmark: cannot read %s\n", qPrintable(templatePath));
        return 1;
    }
    const std::unique_ptr<cSonProject> project(loaded);
    QStringList metals;
    QStringList functions;
    sonnetTemplateLevels(*project, &metals, &functions);

    const char* names[] = {"round", "nsided", "diff", "nsided-diff"};
    const QSize canvas(1000, 700);
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    std::printf("99 turns, width 2, spacing 1, radius 20, %s, canvas %dx%d; ms fastest/median\n",
                qPrintable(templatePath), canvas.width(), canvas.height());
    std::printf("%-12s %8s %8s %12s %12s %12s %12s %12s %12s\n", "shape", "polygons", "vertices", "geometry", "scene",
                "detail", "draft", "zoom20", "aa-fill");
    for (int shape = 0; shape < 4; ++shape) {
        cSpiralParameters p;
        p.shape = shape;
        p.turns = 99;
        p.spiralWidth = 2;
        p.spacing = 1;
        p.radius = 20;
        p.sides = 8;
        cLayoutScene scene;
        const QString geometry =
            milliseconds(15, [&]() { spiralBuildProject(*project, p, metals, functions); });
        const QString build = milliseconds(15, [&]() { scene = layoutSceneFor(project.get(), p, metals, functions); });
        qsizetype vertices = 0;
        for (const cLayoutPolygon& polygon : scene.polygons)
            vertices += polygon.outline.size();

        QFont font;
        font.setPixelSize(12);
        const cViewTransform fitted = layoutFit(scene, QSizeF(canvas), font);
        cViewTransform zoomed = fitted;
        zoomed.zoomAbout(QPointF(canvas.width() / 2.0, canvas.height() / 2.0), 20, 0, 1e9);
        auto paint = [&](const cViewTransform& view, bool draft) {
            return milliseconds(15, [&]() {
                QPainter painter(&image);
                painter.setFont(font);
                cLayoutPaintOptions options;
                options.draft = draft;
                layoutPaint(&painter, scene, view, QSizeF(canvas), options);
            });
        };
        const QString detail = paint(fitted, false);
        const QString draft = paint(fitted, true);
        const QString zoom = paint(zoomed, false);
        // For comparison: the polygons filled and outlined in one antialiased
        // pass, the plain way, which the renderer avoids.
        const QString plain = milliseconds(5, [&]() {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setTransform(fitted.matrix());
            QPen pen(Qt::darkBlue, 1);
            pen.setCosmetic(true);
            painter.setPen(pen);
            painter.setBrush(QColor(0x1f, 0x6f, 0xb2, 200));
            for (const cLayoutPolygon& polygon : scene.polygons)
                painter.drawPolygon(polygon.outline);
        });
        std::printf("%-12s %8lld %8lld %12s %12s %12s %12s %12s %12s\n", names[shape],
                    static_cast<long long>(scene.polygons.size()), static_cast<long long>(vertices), qPrintable(geometry),
                    qPrintable(build), qPrintable(detail), qPrintable(draft), qPrintable(zoom), qPrintable(plain));
    }
    return 0;
}
