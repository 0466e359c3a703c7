// son-big-template IN OUT MEGABYTES: writes a copy of the template IN whose
// circuit holds polygons (rectangles and many-sided outlines, coordinates with
// seven decimals) until the file is about MEGABYTES long; the large templates
// of tools/benchmark.sh. Written with Volutor's own writer.

#include "sonproject.h"

#include <QCoreApplication>
#include <QStringList>
#include <cmath>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    bool ok = false;
    const double megabytes = args.value(2).toDouble(&ok);
    if (args.size() != 3 || !ok || megabytes <= 0) {
        std::fprintf(stderr, "usage: son-big-template IN OUT MEGABYTES\n");
        return 2;
    }
    cSonProject* project = nullptr;
    if (sonnetFileRead(args.at(0), &project) != 0) {
        std::fprintf(stderr, "son-big-template: cannot read %s\n", qPrintable(args.at(0)));
        return 1;
    }
    project->clearGeo();
    const double width = project->geo.box.xWidth > 0 ? project->geo.box.xWidth : 1000;
    const double height = project->geo.box.yWidth > 0 ? project->geo.box.yWidth : 1000;
    const int levels = qMax(1, int(project->geo.layers.size()) - 1);

    const double target = megabytes * 1024 * 1024;
    double size = 2000;
    quint32 state = 12345;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1 << 24);
    };
    for (int id = 1; size < target; ++id) {
        cSonPolygon polygon(id, id % levels, int(id % qMax<qsizetype>(1, project->geo.metals.size())) - 1,
                            id % 3 ? QStringLiteral("N") : QStringLiteral("V"));
        const double cx = width * next();
        const double cy = height * next();
        const double r = 1 + 20 * next();
        const int sides = id % 4 ? 4 : 8 + int(56 * next());
        for (int k = 0; k <= sides; ++k) {
            const double a = 2 * 3.141592653589793 * (k % sides) / sides + 0.25;
            polygon.vertices << cSonVertex(cx + r * std::cos(a), cy + r * std::sin(a));
        }
        size += 40 + 24.0 * polygon.vertices.size();
        project->geo.polygons << polygon;
    }
    const int result = sonnetFileWrite(args.at(1), project);
    delete project;
    if (result != 0)
        std::fprintf(stderr, "son-big-template: cannot write %s\n", qPrintable(args.at(1)));
    return result;
}
