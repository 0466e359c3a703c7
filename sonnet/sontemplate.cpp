#include "sontemplate.h"

#include <QRegularExpression>

const QString sonLayerSetupTag = QStringLiteral("ANN #Vlt_LayerSetup#");
const QString sonFunctionSetupTag = QStringLiteral("ANN #Vlt_FunctionSetup#");

int sonnetLevelCount(const cSonProject& project)
{
    return qMax(0, int(project.geo.layers.size()) - 1);
}

int sonnetFindAnnotation(const cSonProject& project, const QString& tag)
{
    const QRegularExpression line(QRegularExpression::anchoredPattern(QRegularExpression::escape(tag) + ".*"));
    for (int i = 0; i < project.header.lines.size(); ++i) {
        if (line.match(project.header.lines.at(i)).hasMatch())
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
    // Piece 0 is the tag itself; empty pieces are dropped.
    const QStringList pieces = project.header.lines.at(index).split(QLatin1Char(','), Qt::SkipEmptyParts);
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

void sonnetWriteAnnotation(cSonProject* project, const QString& tag, const QStringList& entries)
{
    const QString text = tag + QLatin1Char(',') + entries.join(QLatin1Char(','));
    const int index = sonnetFindAnnotation(*project, tag);
    if (index >= 0)
        project->header.lines[index] = text;
    else
        project->header.lines.append(text);
}

int sonnetSaveTemplate(cSonProject* project, const QStringList& metalNames, const QStringList& layerFunctions,
                       bool staircase, const QString& fileName)
{
    if (staircase)
        project->EnforceStaircaseFill();
    sonnetWriteAnnotation(project, sonLayerSetupTag, metalNames);
    sonnetWriteAnnotation(project, sonFunctionSetupTag, layerFunctions);
    return sonnetProjectWrite(fileName, project);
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
