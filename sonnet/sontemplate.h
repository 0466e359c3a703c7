#ifndef SONTEMPLATE_H
#define SONTEMPLATE_H

// A project read as technology template: its metal levels, the two header
// annotations that store the level setup, and the unit names the program
// offers.

#include "sonproject.h"

#include <QString>
#include <QStringList>

// The tags of the annotation lines: "ANN #Vlt_LayerSetup#,M1,M2,..." holds
// the metal type of every level, "ANN #Vlt_FunctionSetup#,spiral,..." its
// function.
extern const QString sonLayerSetupTag;
extern const QString sonFunctionSetupTag;

// Why a project read from a file cannot serve as technology template (no
// GEO block, no BOX record with at least one dielectric layer, a box size
// that is not positive), or an empty text when it can. Looks at the model
// only, so it costs nothing next to reading the file.
QString sonnetTemplateProblem(const cSonProject& project);

// Reads fileName as a technology template: 0 and a new project in *project
// (owned by the caller), or 1 with *project untouched and the reason in
// *error: the system's reason when the file cannot be read, "not a
// technology template: " and what it lacks otherwise.
int sonnetTemplateRead(const QString& fileName, cSonProject** project, QString* error = nullptr);

// One level fewer than dielectric layers; none for one layer or none.
int sonnetLevelCount(const cSonProject& project);

// Index of the first header line that begins with the tag (case-sensitive), -1 if none.
int sonnetFindAnnotation(const cSonProject& project, const QString& tag);

// The entries of the tag's annotation line, cut or padded with
// defaultValue to the template's level count. Without such a line *found is
// false and the result empty.
QStringList sonnetReadAnnotation(const cSonProject& project, const QString& tag, const QString& defaultValue,
                                 bool* found);

// The level setup a template brings: "Lossless" and "none" for every level,
// replaced by the entries of its annotation lines where it has them.
void sonnetTemplateLevels(const cSonProject& project, QStringList* metalNames, QStringList* layerFunctions);

// The pieces of an annotation line, separated by commas; piece 0 is the tag.
// A piece in double quotes may hold commas and doubled quotes (""); empty
// pieces without quotes are dropped, so "A,,B" has the pieces A and B.
QStringList sonnetAnnotationPieces(const QString& line);
// An entry as written: in double quotes (inner quotes doubled) when it is
// empty or holds a comma or a quote, as it is otherwise.
QString sonnetAnnotationEntry(const QString& entry);

// Replaces the first line with the tag, or appends one, with the entries
// after the tag, each after a comma (the tag and one comma for none).
void sonnetWriteAnnotation(cSonProject* project, const QString& tag, const QStringList& entries);

// Writes the project with the level setup in its annotations (staircase
// fill first, when asked) and prepares its data directory; the result of
// sonnetProjectWrite, with its reason in *error on failure.
int sonnetSaveTemplate(cSonProject* project, const QStringList& metalNames, const QStringList& layerFunctions,
                       bool staircase, const QString& fileName, QString* error = nullptr);

// Writes a template: the project with the level setup in its annotations,
// and no data directory (a template is no project that is simulated). The
// result of sonnetFileWrite, with its reason in *error on failure.
int sonnetWriteTemplateFile(cSonProject* project, const QStringList& metalNames, const QStringList& layerFunctions,
                            const QString& fileName, QString* error = nullptr);

// The unit names of the unit boxes, in their order.
const QStringList& sonnetLengthUnits();
const QStringList& sonnetInductanceUnits();

// The entry a template unit name selects: one equal to it (ignoring case),
// else the first that begins with it (an empty name selects the first
// entry); -1 if none.
int sonnetMatchUnit(const QStringList& entries, const QString& unit);

#endif
