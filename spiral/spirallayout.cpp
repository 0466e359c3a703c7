#include "spirallayout.h"

#include "layoutexport.h"

QMap<int, QString> spiralPortLabels(int shape)
{
    QMap<int, QString> labels {{1, QStringLiteral("P1")}, {2, QStringLiteral("P2")}};
    if (spiralIsDifferential(shape))
        labels.insert(3, QStringLiteral("CT"));
    if (spiralIsTransformer(shape)) {
        // Primary and secondary, each from its outer end to its underpass.
        labels.insert(3, QStringLiteral("S1"));
        labels.insert(4, QStringLiteral("S2"));
    }
    return labels;
}

bool spiralLayoutLibrary(const cSonProject& project, const cSpiralParameters& parameters,
                         const QStringList& metalNames, const QStringList& layerFunctions, const cGdsLayerMap& layers,
                         const QString& fileName, cGdsLibrary* library, QString* problem)
{
    const cSonProject built = spiralBuildProject(project, parameters, metalNames, layerFunctions);
    const QString cause = spiralBuiltGeometryProblem(built, parameters);
    if (!cause.isEmpty()) {
        *problem = cause;
        return false;
    }
    return layoutFromProject(built, layers, layoutCellName(fileName), spiralPortLabels(parameters.shape), library,
                             problem);
}

cSpiralLayoutResult spiralExportLayout(const cSonProject& project, const cSpiralParameters& parameters,
                                       const QStringList& metalNames, const QStringList& layerFunctions,
                                       const cGdsLayerMap& layers, const QString& fileName, QString* problem)
{
    cGdsLibrary library;
    QString cause;
    if (!spiralLayoutLibrary(project, parameters, metalNames, layerFunctions, layers, fileName, &library, &cause)) {
        if (problem)
            *problem = cause;
        return spiralLayoutGeometryProblem;
    }
    return layoutWriteFile(fileName, library, problem) == 0 ? spiralLayoutWritten : spiralLayoutCannotWrite;
}
