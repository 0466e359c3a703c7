// electrical-benchmark: how long the electrical model of a spiral takes, for
// every shape, at a few turn counts up to 99, on the example template (its
// box widened to hold the spiral). Prints one line per case:
// shape, turns, segments, mutual pairs, milliseconds (best of the runs),
// inductance (nH), Q at 1 GHz, then the filament solve of R(f) and L(f) at
// 50 frequencies up to 20 GHz (filaments, milliseconds, Q at 1 GHz from it;
// up to 30 turns).
//
//   electrical-benchmark [TEMPLATE] [RUNS]

#include "sonproject.h"
#include "sontemplate.h"
#include "spiralelectrical.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <cstdio>
#include <limits>
#include <memory>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString templateFile = args.value(1, QStringLiteral(VOLUTOR_EXAMPLES "/rfic-2metal-um.son"));
    const int runs = args.value(2, QStringLiteral("3")).toInt();
    QTextStream out(stdout);

    cSonProject* loaded = nullptr;
    if (sonnetFileRead(templateFile, &loaded) != 0) {
        QTextStream(stderr) << "cannot read " << templateFile << Qt::endl;
        return 1;
    }
    std::unique_ptr<cSonProject> project(loaded);
    QStringList metals;
    QStringList functions;
    sonnetTemplateLevels(*project, &metals, &functions);

    static const char* const names[] = {"round", "nsided", "diff", "nsided-diff"};
    out << "shape\tturns\tsegments\tpairs\tms\tL_nH\tQ_1GHz\tfilaments\tsolve_ms\tQ_1GHz_solved" << Qt::endl;
    for (int shape = 0; shape < 4; ++shape) {
        for (int turns : {2, 10, 30, 99}) {
            cSpiralParameters p;
            p.shape = shape;
            p.turns = turns;
            p.radius = shape >= 2 ? 50 : 25;
            p.spiralWidth = 10;
            p.spacing = 10;
            // Room for the spiral and its feeds.
            const double size = 2 * (p.radius + turns * 20 + 40);
            project->geo.box.xWidth = size;
            project->geo.box.yWidth = size;
            project->geo.box.xCells2 = int(size);
            project->geo.box.yCells2 = int(size);
            double best = std::numeric_limits<double>::infinity();
            cElectricalModel model;
            for (int run = 0; run < runs; ++run) {
                QElapsedTimer timer;
                timer.start();
                model = spiralElectricalModel(*project, p, metals, functions);
                best = qMin(best, timer.nsecsElapsed() / 1e6);
            }
            out << names[shape] << '\t' << turns << '\t' << model.segments << '\t' << model.pairs << '\t'
                << QString::number(best, 'f', 1) << '\t' << QString::number(model.inductance * 1e9, 'g', 6) << '\t'
                << QString::number(model.qualityFactor(1e9), 'g', 4);
            if (turns <= 30) {
                QElapsedTimer timer;
                timer.start();
                model.solveFrequencies(20e9, 50);
                out << '\t' << model.filaments << '\t' << QString::number(timer.nsecsElapsed() / 1e6, 'f', 0) << '\t'
                    << QString::number(model.qualityFactor(1e9), 'g', 4);
            }
            out << Qt::endl;
        }
    }
    return 0;
}
