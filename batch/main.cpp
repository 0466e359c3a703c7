#include "batch.h"
#include "batchpicture.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// The folder of this program, read from the system before any Qt object exists.
QString programFolder(const char* argv0)
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    const QString self = length > 0 ? QFile::decodeName(QByteArray(path, int(length))) : QFile::decodeName(argv0);
    return QFileInfo(self).absolutePath();
}

// "picture" runs in volutor-batch-picture, which loads QtGui; this program
// becomes that one, with the same arguments. Returns only when it cannot.
int runPictureProgram(char** argv)
{
    const QString program = batchPictureProgram(programFolder(argv[0]));
    const QByteArray file = QFile::encodeName(program);
    ::execv(file.constData(), argv);
    const int reason = errno;
    std::fprintf(stderr, "volutor-batch picture: cannot start %s: %s\n", file.constData(), std::strerror(reason));
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "picture") == 0)
        return runPictureProgram(argv);
    const bool plots = argc > 1 && (std::strcmp(argv[1], "results") == 0 || std::strcmp(argv[1], "estimate") == 0
                               || std::strcmp(argv[1], "simulate") == 0);
    for (int i = 2; plots && i < argc; ++i) {
        if (std::strcmp(argv[i], "--plot") == 0 || std::strncmp(argv[i], "--plot=", 7) == 0)
            return runPictureProgram(argv); // the plot is drawn with QtGui too
    }
    QCoreApplication app(argc, argv);
    return volutorBatchMain(app.arguments().mid(1));
}
