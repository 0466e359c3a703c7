// template-refusal [MB]: how long refusing a large file that is no Sonnet
// project takes, split into reading the file, parsing it and checking the
// model, for MB and 4 x MB of random bytes and of text lines (default 12.5,
// so the larger files are 50 MB). Linear work shows as a factor near 4.

#include "sonproject.h"
#include "sontemplate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

namespace {

struct cTimes
{
    double read = 0;
    double parse = 0;
    double check = 0;
    QString reason;
};

cTimes measure(const QString& path)
{
    cTimes t;
    QElapsedTimer clock;
    clock.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return t;
    QString text = QTextStream(&file).readAll();
    t.read = double(clock.nsecsElapsed()) / 1e6;

    clock.restart();
    QTextStream in(&text, QIODevice::ReadOnly);
    cSonProject project;
    project.read(in);
    t.parse = double(clock.nsecsElapsed()) / 1e6;

    clock.restart();
    t.reason = sonnetTemplateProblem(project);
    t.check = double(clock.nsecsElapsed()) / 1e6;
    return t;
}

void write(const QString& path, qint64 bytes, bool random)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QRandomGenerator generator(42);
    QByteArray chunk(1 << 20, 'a');
    for (qint64 done = 0; done < bytes; done += chunk.size()) {
        if (random) {
            for (char& c : chunk)
                c = char(generator.bounded(256));
        } else {
            for (int i = 79; i < chunk.size(); i += 80)
                chunk[i] = '\n';
        }
        file.write(chunk.constData(), qMin<qint64>(chunk.size(), bytes - done));
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const double megabytes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 12.5;
    QTemporaryDir dir;
    std::printf("%-7s %8s %10s %10s %10s  %s\n", "kind", "MB", "read ms", "parse ms", "check ms", "reason");
    for (bool random : {true, false}) {
        for (double mb : {megabytes, 4 * megabytes}) {
            const QString path = dir.filePath("big.bin");
            write(path, qint64(mb * 1024 * 1024), random);
            const cTimes t = measure(path);
            std::printf("%-7s %8.1f %10.1f %10.1f %10.4f  %s\n", random ? "random" : "text", mb, t.read, t.parse,
                        t.check, qPrintable(t.reason));
        }
    }
    return 0;
}
