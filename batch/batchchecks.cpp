#include "batchchecks.h"

#include "sonfile.h"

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
    if (!target.exists())
        return std::nullopt;
    if (auto refusal = batchTemplateRefusal(QStringLiteral("--output"), templatePath, output))
        return refusal;
    // A folder or a device is refused whatever --overwrite says: say that first.
    if (const QString problem = sonnetOutputFileProblem(output); !problem.isEmpty())
        return QStringLiteral("cannot write %1: %2").arg(output, problem);
    if (!overwrite)
        return QStringLiteral("--output %1 exists: add --overwrite to replace it (its results in sondata/%2 are "
                              "deleted)")
            .arg(output, target.completeBaseName());
    return std::nullopt;
}

std::optional<QString> batchSharedOutputRefusal(const QList<QPair<QString, QString>>& outputs)
{
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        for (qsizetype j = i + 1; j < outputs.size(); ++j) {
            const QString& a = outputs.at(i).second;
            const QString& b = outputs.at(j).second;
            if (QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath() || sonnetSameFile(a, b))
                return QStringLiteral("%1 and %2 name the same file %3")
                    .arg(outputs.at(i).first, outputs.at(j).first, b);
        }
    }
    return std::nullopt;
}
