#ifndef BATCHCHECKS_H
#define BATCHCHECKS_H

// How volutor-batch shows the checks of spiralchecks.h and refuses an
// output file: every problem one line on standard error, in the texts the
// window shows.

#include "spiralchecks.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVector>
#include <optional>

// Prints every problem as "volutor-batch COMMAND: error: TEXT" (or
// "warning:", "note:"). Returns the line that ends the command when an error
// is among them, or a warning without force; nothing when it may go on.
std::optional<QString> batchReportProblems(const QVector<cSpiralProblem>& problems, bool force,
                                           const QString& command, QTextStream& err);

// The messages of a create run's standard error, one per line without the
// "volutor-batch create: " prefix: the problems the checks found, then the
// reason it ended.
QStringList batchCreateMessages(const QString& errText);

// Why the file given to option must not be written: it is the template
// itself (by device and inode, so also through a link).
std::optional<QString> batchTemplateRefusal(const QString& option, const QString& templatePath, const QString& output);

// Why output must not be written: it is the template itself, or it exists
// and overwrite is not given (writing it empties its sondata/ folder).
std::optional<QString> batchOutputRefusal(const QString& templatePath, const QString& output, bool overwrite);

// Why output must not be written as a project: its name does not end in
// ".son" (one rule for every project a command writes; a usage error).
std::optional<QString> batchProjectNameRefusal(const QString& option, const QString& output);

// Why two of the outputs (option and file name, in the order given) must
// not be written: they name the same file, by path or through a link, and
// the one written last would replace the other.
std::optional<QString> batchSharedOutputRefusal(const QList<QPair<QString, QString>>& outputs);

enum cBatchOutputKind { batchGdsOutput, batchSpiceOutput };

// Why an existing file must not be replaced by a --gds or --spice output
// without overwrite: it is not such a file volutor-batch wrote (a project, a
// netlist of one's own, ...).
std::optional<QString> batchKindRefusal(const QString& option, const QString& fileName, cBatchOutputKind kind,
                                        bool overwrite);

// The folders an output needs, made as a sweep makes them; undo() removes
// those made that are still empty, when nothing was written after all.
class cBatchFolders
{
public:
    // Makes the missing folders of fileName's path; false with the reason.
    bool make(const QString& fileName, QString* error);
    void undo();

private:
    QStringList made;
};

#endif
