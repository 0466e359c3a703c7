#ifndef BATCHRUN_H
#define BATCHRUN_H

// Runs the built volutor-batch as a user would and keeps what it said.

#include "testclock.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

inline const QString exampleTemplate = QStringLiteral(VOLUTOR_EXAMPLES "/rfic-2metal-um.son");

// The file's bytes; empty when it cannot be read.
inline QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Run
{
    int status = -1; // -1 when the program did not end in time
    QString out;
    QString err;
};

// inChild runs in the started process before the program does (a lower
// limit, another user); folder, when given, is its working folder.
inline Run batch(const QStringList& arguments, const std::function<void()>& inChild = {},
                 const QString& folder = QString())
{
    QProcess process;
    if (inChild)
        process.setChildProcessModifier(inChild);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(QStringLiteral(VOLUTOR_BATCH), arguments);
    Run run;
    if (!process.waitForFinished(hungAfterMs))
        return run;
    run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

#endif
