#ifndef BATCHGDS_H
#define BATCHGDS_H

// The layout options of "volutor-batch create": --gds FILE writes the
// spiral as GDSII beside the project, --gds-only writes no project,
// --gds-layers overrides the template's GDSII layer map for this run (and
// the written project stores the map used), --cell names the cell,
// --lead-length keeps leads that long beyond the spiral, --rules reads the
// process's design rules from a file (the checks use them and the written
// project stores them), --drc runs KLayout's design-rule check on the
// written layout. The file is staged first and made visible only after the
// project has been written, so that on any error nothing is written.

#include "designrules.h"
#include "drcdeck.h"
#include "sonfile.h"
#include "spiralcreation.h"
#include "spirallayout.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class cBatchGds
{
public:
    static QStringList valuedOptions(); // --gds, --gds-layers, --cell, --lead-length, --rules
    static QStringList flags();         // --gds-only, --drc
    static QString help();

    // The option values as given; requested: --gds was given.
    cBatchGds(bool requested, const QString& fileName, bool only, bool layersGiven, const QString& layers);

    // The cell options as given (empty texts for options not given).
    struct cCellArguments
    {
        bool cellGiven = false;
        QString cell;
        bool leadGiven = false;
        QString leadLength;
        bool rulesGiven = false;
        QString rulesFile;
        bool drc = false;
    };
    void setCellArguments(const cCellArguments& arguments) { cellArguments = arguments; }

    bool requested() const { return isRequested; }
    bool only() const { return isOnly; }

    // Combinations that make no sense, before any file is read; empty if fine.
    QString usageProblem(bool hasOutput) const;

    struct cError
    {
        int status; // 1 or 2, as volutor-batch exits
        QString message;
    };
    // Reads --rules into the template's header (so the checks and the written
    // project have them) and --lead-length in the project's unit; before the
    // checks.
    std::optional<cError> applyRules(cSonProject* project);
    // Applies --gds-layers to the template's map (and its header), builds
    // the layout and stages the file.
    std::optional<cError> prepare(cSonProject* project, const cSpiralParameters& parameters,
                                  const QStringList& metalNames, const QStringList& layerFunctions);
    // Makes the staged file visible; false with the reason if that fails.
    bool commit(QString* error);
    QString fileName() const { return file; }
    bool drcRequested() const { return cellArguments.drc; }
    // Runs the deck of the rules on the written file: every broken rule one
    // line in *lines; false with *error when KLayout cannot run.
    bool runDrc(QStringList* lines, QString* error) const;

private:
    bool isRequested;
    QString file;
    bool isOnly;
    bool layersGiven;
    QString layers;
    cCellArguments cellArguments;
    cSpiralCellOptions cellOptions;
    cGdsLayerMap usedLayers;
    std::unique_ptr<cSonSaveFile> staged;
};

// --shield LEVEL[,width,slot] and --guard-ring LEVELS[,distance,width]
// (LEVELS joined by '+'): the shield and guard ring of the shape, lengths
// in lengthUnit or with a unit of their own, an empty entry for the
// default. Empty on success, else the usage error.
QString batchReadShield(const QString& text, const QString& lengthUnit, cShieldOptions* shield);
QString batchReadGuardRing(const QString& text, const QString& lengthUnit, cGuardRingOptions* ring);

#endif
