// bench-hello: the smallest QtCore program that prints a line; the
// reference of tools/benchmark.sh for the start-up of volutor-batch.

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << "hello" << Qt::endl;
    return 0;
}
