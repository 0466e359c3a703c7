#ifndef SONPROJECT_H
#define SONPROJECT_H

// A whole Sonnet project (.son) in memory, and the functions that read it
// from a file and write it with the simulator's data directory beside it.

#include "sonblocks.h"
#include "songeo.h"

#include <QHash>
#include <QString>
#include <QTextStream>

class cSonProject
{
public:
    // Reads a whole file; blocks may come in any order, unknown lines are dropped.
    void read(cSonReader& in);
    void read(QTextStream& in);
    // Removes the circuit (polygons, vias, ports, reference planes) and keeps
    // the technology.
    void clearGeo();
    void EnforceStaircaseFill();
    // Index of the metal type of that name (case-sensitive), -1 if none.
    // Constant time after the first call for a metal list.
    int findMetalIndex(QString name);

    // Whether read() met a GEO block; a file without one is no project.
    bool hasGeo = false;

    QString fileType; // the whole FTYP line
    QString version;  // the whole VER line
    cSonHeader header;
    cSonDimensions dimensions;
    cSonControl control;
    cSonFrequency frequency;
    cSonGeo geo;
    cSonVarSwp varSwp;
    cSonOptimization optimization;
    cSonFileOut fileOut;
    cSonQsg qsg;
    // The file's encoding, kept for writing it back: UTF-8, or Latin-1 for a
    // file that is not valid UTF-8.
    cSonEncoding encoding = sonUtf8;

private:
    // The metal list the index was built for, shared with geo.metals: any
    // change to geo.metals detaches it, so its data no longer matches.
    QList<cSonMetal> indexedMetals;
    QHash<QString, int> metalIndex;
};

// Writes FTYP, VER, HEADER, DIM, FREQ, CONTROL, GEO, OPT, VARSWP, FILEOUT, QSG in this order.
cSonWriter& operator<<(cSonWriter& out, const cSonProject& project);
QTextStream& operator<<(QTextStream& out, cSonProject project);

// Reads the bytes of a whole file into the project: line ends LF or CR LF
// (every CR is dropped, as a text-mode read drops it), UTF-8 or, when the
// bytes are not valid UTF-8, Latin-1.
// With progress, it reports how far it has read and stops early (leaving a
// partly read project) once asked to cancel.
void sonnetReadProject(QByteArray bytes, cSonProject* project, cSonReadProgress* progress = nullptr);
// The whole file as it is written: the project, then one more line end.
QByteArray sonnetProjectBytes(const cSonProject& project);

// Every file function takes an optional *error that, on failure, receives
// the reason: the system's ("Permission denied", "No such file or
// directory", "Is a directory", "No space left on device") or the
// program's ("Not a regular file but a FIFO").

// 0 after reading fileName into a new project in *project (owned by the
// caller); 1 when the file cannot be read, *project untouched. Only regular
// files of at most 1 GiB are read.
int sonnetFileRead(QString fileName, cSonProject** project);
// The same, reporting progress to (and stopping on a cancel from) another thread.
int sonnetFileRead(QString fileName, cSonProject** project, cSonReadProgress* progress);
// The same, with the reason in *error, if given, on failure.
int sonnetFileRead(QString fileName, cSonProject** project, cSonReadProgress* progress, QString* error);
// 0 after writing the project; 1 when the file cannot be written or is not
// a regular file. The file is replaced only once it has been written
// completely, and never written in place.
int sonnetFileWrite(QString fileName, cSonProject* project, QString* error = nullptr);
// sonnetFileWrite, then empties or creates the data directory
// sondata/<base name> beside the file. 0 on success; 1 when the file cannot
// be written or the data directory cannot be prepared. What stands in the
// way of the data directory (a file name without a usable base name,
// sondata or sondata/<name> a file or a link) is refused before anything is
// written.
int sonnetProjectWrite(QString fileName, cSonProject* project, QString* error = nullptr);

#endif
