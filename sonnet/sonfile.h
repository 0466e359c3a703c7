#ifndef SONFILE_H
#define SONFILE_H

// The file system side of project files, kept safe against unlucky and
// hostile paths: templates are read only from regular files of bounded size,
// outputs that are not regular files are refused, and the simulator's data
// folder sondata/<name> beside a project is emptied through folder
// descriptors, so a link swapped in is never followed and nothing outside it
// is touched. Every output, the project and every file made from it, is
// written by cSonSaveFile. Every failure comes with a reason a user can act
// on, the system's own text where the system refused ("Permission denied").

#include <QByteArray>
#include <QString>
#include <memory>

class QSaveFile;

// Called once at the start of a program that writes files: a write beyond
// the process's file size limit (ulimit -f) then fails with "File too large"
// and is reported like any other failed write, instead of the system ending
// the program with nothing said and a half-written file in place.
void sonnetReportFileSizeLimit();

// The largest template that is read, 1 GiB.
constexpr qint64 sonnetTemplateSizeLimit = qint64(1) << 30;

// The system's text for an error number, as strerror gives it.
QString sonnetSystemReason(int error);

// Reads the whole file, which must be a regular file (checked on the opened
// descriptor, so a FIFO or a device is never read) of at most
// sonnetTemplateSizeLimit bytes. False with the reason in *error otherwise.
bool sonnetReadRegularFile(const QString& fileName, QByteArray* bytes, QString* error = nullptr);

// Why fileName cannot be written as a project file, empty when it can: it
// exists (through links) and is a folder, a device, a FIFO or a socket.
QString sonnetOutputFileProblem(const QString& fileName);

// Whether both names reach the same existing file (same device and inode:
// the same path, a symbolic link to it or a hard link).
bool sonnetSameFile(const QString& a, const QString& b);

// Why a project read from templateFile must not be written to fileName,
// empty when it may: the output is the template itself, by any path.
QString sonnetOutputTemplateProblem(const QString& fileName, const QString& templateFile);

// One output file, written beside its target and renamed over it, never
// written in place: a failed write leaves an old file as it was, and in a
// folder that allows no new file the write fails. A target that is not a
// regular file (sonnetOutputFileProblem) is refused. A short write is tried
// again, so that the system says why it stopped; an existing file the user
// may not write is not replaced ("Permission denied"). Staged apart from its
// commit, a file can be checked before another one is written; a file staged
// but not committed leaves nothing behind.
class cSonSaveFile
{
public:
    explicit cSonSaveFile(const QString& fileName);
    ~cSonSaveFile();
    cSonSaveFile(const cSonSaveFile&) = delete;
    cSonSaveFile& operator=(const cSonSaveFile&) = delete;

    // Writes bytes into the staged file; false with the reason in *error.
    bool stage(const QByteArray& bytes, QString* error = nullptr);
    // Puts the staged file in the target's place; false with the reason.
    bool commit(QString* error = nullptr);

private:
    QString fileName;
    std::unique_ptr<QSaveFile> file;
};

// Stages and commits bytes as fileName; false with the reason in *error.
bool sonnetSaveFile(const QString& fileName, const QByteArray& bytes, QString* error = nullptr);

// The file an output will be once its missing folders are made: the part
// of the path that exists with every link resolved, then the rest with "."
// and ".." taken as the folders to be made take them. Two outputs with one
// key are one file, whatever their texts.
QString sonnetOutputKey(const QString& fileName);

// The text with every control character (line breaks, escape, delete,
// the Unicode line and paragraph separators) written as a C escape ("\n",
// "\x1b", "\u2028"): a name copied into a text file stays on its line and
// can start no command there.
QString sonnetPrintable(const QString& text);

// Whether the file name is a project's: it ends in ".son" (any case).
bool sonnetIsProjectName(const QString& fileName);

// The name of the data folder of a project file: its file name less ".son"
// and nothing else (data/ind1.v2.son gives ind1.v2; N1.5 stays N1.5, never
// the N1 of another project), the folder sondata/<name> beside it.
QString sonnetDataFolderName(const QString& fileName);

// Whether sondata/<name> beside fileName (beside the target of a link)
// holds files that preparing it would delete: results of a project of
// that name.
bool sonnetDataFolderHasResults(const QString& fileName);

// Why the data folder of fileName could not be prepared, checked before
// anything is written, empty when nothing stands in the way: a file name
// that leaves no usable folder name ("", "." or ".."), sondata or
// sondata/<name> that is a file or a symbolic link, a data folder whose
// stale files cannot be removed.
QString sonnetDataFolderProblem(const QString& fileName);

// Creates sondata/<name> beside fileName (with sondata) or removes every
// entry directly in it that is neither a folder nor hidden, never through
// a link: a link is removed as a link, a file is only unlinked (a hard link
// elsewhere keeps its contents). False with the reason in *error when the
// folder cannot be created or entered or an entry cannot be removed.
bool sonnetPrepareDataFolder(const QString& fileName, QString* error = nullptr);

#endif
