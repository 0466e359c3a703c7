#include "batchgds.h"

#include "gdslayermap.h"
#include "layoutexport.h"
#include "sontemplate.h"
#include "spirallayout.h"


QStringList cBatchGds::valuedOptions()
{
    return {QStringLiteral("--gds"), QStringLiteral("--gds-layers")};
}

QStringList cBatchGds::flags()
{
    return {QStringLiteral("--gds-only")};
}

QString cBatchGds::help()
{
    return QStringLiteral(
        "layout (GDSII; user unit 1 um, database unit 1 nm, origin at the spiral's centre):\n"
        "  --gds FILE            also write the spiral as a GDSII file, one cell named after FILE\n"
        "  --gds-only            write only the GDSII file (no --output, no project)\n"
        "  --gds-layers L/D,...  layer/datatype of every level, then of every via pair (levels 0-1, 1-2, ...),\n"
        "                        then of the labels; an empty entry keeps the template's (default: level k on\n"
        "                        k+1/0, vias on 100+k/0, labels on 63/0); stored in the written project, if any\n");
}

cBatchGds::cBatchGds(bool requested, const QString& fileName, bool only, bool layersGiven, const QString& layers)
    : isRequested(requested)
    , file(fileName)
    , isOnly(only)
    , layersGiven(layersGiven)
    , layers(layers)
{
}

QString cBatchGds::usageProblem(bool hasOutput) const
{
    if (!isRequested && (isOnly || layersGiven))
        return QStringLiteral("%1 needs --gds FILE").arg(isOnly ? "--gds-only" : "--gds-layers");
    if (isOnly && hasOutput)
        return QStringLiteral("--gds-only writes no project; drop --output or --gds-only");
    if (isRequested && file.isEmpty())
        return QStringLiteral("--gds needs a file name");
    return QString();
}

std::optional<cBatchGds::cError> cBatchGds::prepare(cSonProject* project, const cSpiralParameters& parameters,
                                                    const QStringList& metalNames, const QStringList& layerFunctions)
{
    cGdsLayerMap map = gdsTemplateLayers(*project);
    if (layersGiven) {
        QString problem;
        if (!map.setEntries(layers.split(QLatin1Char(',')), &problem))
            return cError {2, QStringLiteral("--gds-layers: %1").arg(problem)};
        gdsWriteLayerAnnotation(project, map);
    }
    cGdsLibrary library;
    QString problem;
    if (!spiralLayoutLibrary(*project, parameters, metalNames, layerFunctions, map, file, &library, &problem))
        return cError {1, QStringLiteral("Cannot export layout: %1").arg(problem)};
    staged = std::make_unique<cSonSaveFile>(file);
    if (!staged->stage(gdsLibraryBytes(library), &problem)) {
        staged.reset();
        return cError {1, QStringLiteral("cannot write %1: %2").arg(file, problem)};
    }
    return std::nullopt;
}

bool cBatchGds::commit(QString* error)
{
    return staged && staged->commit(error);
}
