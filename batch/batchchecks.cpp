#include "batchchecks.h"

#include "sonfile.h"

#include <cerrno>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

std::optional<QString> batchReportProblems(const QVector<cSpiralProblem>& problems, bool force,
                                           const QString& command, QTextStream& err)
{
    static const char* const kinds[] = {"error", "warning", "note"};
    int errors = 0;
    int warnings = 0;
    for (const cSpiralProblem& problem : problems) {
        err << "volutor-batch " << command << ": " << kinds[problem.severity] << ": " << problem.text << Qt::endl;
        errors += problem.severity == cSpiralProblem::Error;
        warnings += problem.severity == cSpiralProblem::Warning;
    }
    const QString refused = command == QLatin1String("estimate") ? QStringLiteral("no estimate")
                                                                   : QStringLiteral("nothing written");
    if (errors > 0)
        return QStringLiteral("%1 (%2 error%3)").arg(refused).arg(errors).arg(errors == 1 ? "" : "s");
    if (warnings > 0 && !force)
        return QStringLiteral("%1 (%2 warning%3; create anyway with --force)")
            .arg(refused)
            .arg(warnings)
            .arg(warnings == 1 ? "" : "s");
    return std::nullopt;
}

QStringList batchCreateMessages(const QString& errText)
{
    const QString prefix = QStringLiteral("volutor-batch create: ");
    QStringList messages;
    for (const QString& line : errText.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        messages << (line.startsWith(prefix) ? line.mid(prefix.size()) : line);
    return messages;
}

std::optional<QString> batchTemplateRefusal(const QString& option, const QString& templatePath, const QString& output)
{
    // By device and inode: a symbolic or hard link to the template is the template.
    if (sonnetSameFile(output, templatePath))
        return QStringLiteral("%1 %2 is the template: choose another file").arg(option, output);
    return std::nullopt;
}

std::optional<QString> batchOutputRefusal(const QString& templatePath, const QString& output, bool overwrite)
{
    const QFileInfo target(output);
    if (!target.exists()) {
        // Results without their project: still somebody's, kept unless asked.
        if (!overwrite && sonnetDataFolderHasResults(output))
            return QStringLiteral("sondata/%1 beside --output %2 holds results of an earlier project of that name: "
                                  "add --overwrite to delete them")
                .arg(sonnetDataFolderName(output), output);
        return std::nullopt;
    }
    if (auto refusal = batchTemplateRefusal(QStringLiteral("--output"), templatePath, output))
        return refusal;
    // A folder or a device is refused whatever --overwrite says: say that first.
    if (const QString problem = sonnetOutputFileProblem(output); !problem.isEmpty())
        return QStringLiteral("cannot write %1: %2").arg(output, problem);
    if (!overwrite)
        return QStringLiteral("--output %1 exists: add --overwrite to replace it (its results in sondata/%2 are "
                              "deleted)")
            .arg(output, sonnetDataFolderName(output));
    return std::nullopt;
}

std::optional<QString> batchProjectNameRefusal(const QString& option, const QString& output)
{
    if (sonnetIsProjectName(output))
        return std::nullopt;
    return QStringLiteral("%1 %2 does not end in .son: a project's name is its file name less .son, and its "
                          "results go to sondata/<name>")
        .arg(option, output);
}

std::optional<QString> batchSharedOutputRefusal(const QList<QPair<QString, QString>>& outputs)
{
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        for (qsizetype j = i + 1; j < outputs.size(); ++j) {
            const QString& a = outputs.at(i).second;
            const QString& b = outputs.at(j).second;
            if (sonnetOutputKey(a) == sonnetOutputKey(b) || sonnetSameFile(a, b))
                return QStringLiteral("%1 and %2 name the same file %3")
                    .arg(outputs.at(i).first, outputs.at(j).first, b);
        }
    }
    return std::nullopt;
}

std::optional<QString> batchKindRefusal(const QString& option, const QString& fileName, cBatchOutputKind kind,
                                        bool overwrite)
{
    if (overwrite || !QFileInfo(fileName).isFile())
        return std::nullopt;
    QFile file(fileName);
    QByteArray start;
    if (file.open(QIODevice::ReadOnly))
        start = file.read(64);
    // What volutor-batch itself writes begins so (the SPICE model's first
    // line as it is now and as earlier versions wrote it); anything else is
    // a file of somebody's that --overwrite must name.
    const bool ours = kind == batchGdsOutput
        ? start.startsWith(QByteArray("\x00\x06\x00\x02", 4))
        : start.startsWith("* Volutor spiral model:") || start.startsWith("* Volutor pi model:");
    if (ours)
        return std::nullopt;
    return QStringLiteral("%1 %2 exists and is not a %3 volutor-batch wrote: add --overwrite to replace it")
        .arg(option, fileName, QLatin1String(kind == batchGdsOutput ? "GDSII file" : "SPICE model"));
}

bool cBatchFolders::make(const QString& fileName, QString* error)
{
    QString folder = QFileInfo(fileName).absolutePath();
    QStringList missing;
    while (!QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink()) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString& path : missing) {
        if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0) {
            made << path;
        } else if (errno != EEXIST) { // another job of a sweep may have made it
            if (error)
                *error = sonnetSystemReason(errno); // read-only, under a file, ...
            undo();
            return false;
        }
    }
    return true;
}

void cBatchFolders::undo()
{
    for (qsizetype i = made.size() - 1; i >= 0; --i)
        QDir().rmdir(made.at(i)); // only when still empty
    made.clear();
}
