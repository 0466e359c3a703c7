#include "sontemplate.h"

#include "sonnetstream.h"

#include <cmath>
#include <memory>

const QString sonLayerSetupTag = QStringLiteral("ANN #Vlt_LayerSetup#");
const QString sonFunctionSetupTag = QStringLiteral("ANN #Vlt_FunctionSetup#");

QString sonnetTemplateProblem(const cSonProject& project)
{
    if (!project.hasGeo)
        return QStringLiteral("it has no GEO block");
    if (project.geo.layers.isEmpty())
        return QStringLiteral("its GEO block has no BOX record with dielectric layers");
    const cSonBox& box = project.geo.box;
    if (!(box.xWidth > 0) || !(box.yWidth > 0) || !std::isfinite(box.xWidth) || !std::isfinite(box.yWidth))
        return QStringLiteral("its box is %1 by %2, not a positive size")
            .arg(sonnetNumberText(box.xWidth), sonnetNumberText(box.yWidth));
    return QString();
}

int sonnetTemplateRead(const QString& fileName, cSonProject** project, QString* error)
{
    cSonProject* read = nullptr;
    QString reason;
    if (sonnetFileRead(fileName, &read, nullptr, &reason) != 0) {
        if (error)
            *error = reason;
        return 1;
    }
    std::unique_ptr<cSonProject> owned(read);
    reason = sonnetTemplateProblem(*owned);
    if (!reason.isEmpty()) {
        if (error)
            *error = QStringLiteral("not a technology template: ") + reason;
        return 1;
    }
    *project = owned.release();
    return 0;
}

int sonnetLevelCount(const cSonProject& project)
{
    return qMax(0, int(project.geo.layers.size()) - 1);
}

int sonnetFindAnnotation(const cSonProject& project, const QString& tag)
{
    // Header lines hold no line break, so a line that begins with the tag is the annotation.
    for (int i = 0; i < project.header.lines.size(); ++i) {
        if (project.header.lines.at(i).startsWith(tag))
            return i;
    }
    return -1;
}

QStringList sonnetReadAnnotation(const cSonProject& project, const QString& tag, const QString& defaultValue,
                                 bool* found)
{
    const int index = sonnetFindAnnotation(project, tag);
    *found = index >= 0;
    if (index < 0)
        return QStringList();
    const QStringList pieces = sonnetAnnotationPieces(project.header.lines.at(index));
    QStringList entries;
    for (int k = 1; k <= sonnetLevelCount(project); ++k)
        entries << (k < pieces.size() ? pieces.at(k) : defaultValue);
    return entries;
}

void sonnetTemplateLevels(const cSonProject& project, QStringList* metalNames, QStringList* layerFunctions)
{
    const int levels = sonnetLevelCount(project);
    bool found = false;
    const QStringList metals = sonnetReadAnnotation(project, sonLayerSetupTag, QStringLiteral("Lossless"), &found);
    *metalNames = found ? metals : QStringList(levels, QStringLiteral("Lossless"));
    const QStringList functions = sonnetReadAnnotation(project, sonFunctionSetupTag, QStringLiteral("none"), &found);
    *layerFunctions = found ? functions : QStringList(levels, QStringLiteral("none"));
}

QStringList sonnetAnnotationPieces(const QString& line)
{
    QStringList pieces;
    const qsizetype size = line.size();
    qsizetype at = 0;
    while (at <= size) {
        qsizetype end = line.indexOf(QLatin1Char(','), at);
        if (end < 0)
            end = size;
        if (at < size && line.at(at) == QLatin1Char('"')) {
            // A quoted piece: up to the quote that is not doubled, then to the next comma.
            QString text;
            qsizetype i = at + 1;
            bool closed = false;
            while (i < size) {
                if (line.at(i) == QLatin1Char('"')) {
                    if (i + 1 < size && line.at(i + 1) == QLatin1Char('"')) {
                        text += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                text += line.at(i++);
            }
            if (closed) {
                qsizetype after = line.indexOf(QLatin1Char(','), i + 1);
                if (after < 0)
                    after = size;
                pieces << text + line.mid(i + 1, after - i - 1);
                at = after + 1;
                continue;
            }
            // Never closed: an unquoted piece, as such lines were always read.
        }
        if (end > at)
            pieces << line.mid(at, end - at);
        at = end + 1;
    }
    return pieces;
}

QString sonnetAnnotationEntry(const QString& entry)
{
    if (!entry.isEmpty() && !entry.contains(QLatin1Char(',')) && !entry.contains(QLatin1Char('"')))
        return entry;
    QString quoted = entry;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void sonnetWriteAnnotation(cSonProject* project, const QString& tag, const QStringList& entries)
{
    QString text = tag;
    if (entries.isEmpty())
        text += QLatin1Char(',');
    for (const QString& entry : entries)
        text += QLatin1Char(',') + sonnetAnnotationEntry(entry);
    const int index = sonnetFindAnnotation(*project, tag);
    if (index >= 0)
        project->header.lines[index] = text;
    else
        project->header.lines.append(text);
}

int sonnetSaveTemplate(cSonProject* project, const QStringList& metalNames, const QStringList& layerFunctions,
                       bool staircase, const QString& fileName, QString* error)
{
    if (staircase)
        project->EnforceStaircaseFill();
    sonnetWriteAnnotation(project, sonLayerSetupTag, metalNames);
    sonnetWriteAnnotation(project, sonFunctionSetupTag, layerFunctions);
    return sonnetProjectWrite(fileName, project, error);
}

int sonnetWriteTemplateFile(cSonProject* project, const QStringList& metalNames, const QStringList& layerFunctions,
                            const QString& fileName, QString* error)
{
    sonnetWriteAnnotation(project, sonLayerSetupTag, metalNames);
    sonnetWriteAnnotation(project, sonFunctionSetupTag, layerFunctions);
    return sonnetFileWrite(fileName, project, error);
}

const QStringList& sonnetLengthUnits()
{
    static const QStringList units = {"mil", "in", "um", "mm", "cm", "m"};
    return units;
}

const QStringList& sonnetInductanceUnits()
{
    static const QStringList units = {"H", "mH", "uH", "nH", "pH", "fH"};
    return units;
}

// LNG M is metres, not the first entry that begins with "m" (mil).
int sonnetMatchUnit(const QStringList& entries, const QString& unit)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).compare(unit, Qt::CaseInsensitive) == 0)
            return i;
    }
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).startsWith(unit, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}
