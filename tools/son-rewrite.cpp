// son-rewrite IN OUT [--clear]: reads a Sonnet project and writes it back in
// Volutor's canonical form (with --clear, without its circuit). Writes no
// data directory.

#include "sonproject.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2 || (args.size() == 3 && args.at(2) != QLatin1String("--clear")) || args.size() > 3) {
        std::fprintf(stderr, "usage: son-rewrite IN OUT [--clear]\n");
        return 2;
    }
    cSonProject* project = nullptr;
    if (sonnetFileRead(args.at(0), &project) != 0) {
        std::fprintf(stderr, "son-rewrite: cannot read %s\n", qPrintable(args.at(0)));
        return 1;
    }
    if (args.size() == 3)
        project->clearGeo();
    const int result = sonnetFileWrite(args.at(1), project);
    delete project;
    if (result != 0)
        std::fprintf(stderr, "son-rewrite: cannot write %s\n", qPrintable(args.at(1)));
    return result;
}
