#ifndef BATCHGDS_H
#define BATCHGDS_H

// The layout options of "volutor-batch create": --gds FILE writes the
// spiral as GDSII beside the project, --gds-only writes no project,
// --gds-layers overrides the template's GDSII layer map for this run (and
// the written project stores the map used). The file is staged first and
// made visible only after the project has been written, so that on any
// error nothing is written.

#include "sonfile.h"
#include "spiralcreation.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class cBatchGds
{
public:
    static QStringList valuedOptions(); // --gds, --gds-layers
    static QStringList flags();         // --gds-only
    static QString help();

    // The option values as given; requested: --gds was given.
    cBatchGds(bool requested, const QString& fileName, bool only, bool layersGiven, const QString& layers);

    bool requested() const { return isRequested; }
    bool only() const { return isOnly; }

    // Combinations that make no sense, before any file is read; empty if fine.
    QString usageProblem(bool hasOutput) const;

    struct cError
    {
        int status; // 1 or 2, as volutor-batch exits
        QString message;
    };
    // Applies --gds-layers to the template's map (and its header), builds
    // the layout and stages the file.
    std::optional<cError> prepare(cSonProject* project, const cSpiralParameters& parameters,
                                  const QStringList& metalNames, const QStringList& layerFunctions);
    // Makes the staged file visible; false with the reason if that fails.
    bool commit(QString* error);
    QString fileName() const { return file; }

private:
    bool isRequested;
    QString file;
    bool isOnly;
    bool layersGiven;
    QString layers;
    std::unique_ptr<cSonSaveFile> staged;
};

#endif
