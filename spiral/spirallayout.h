#ifndef SPIRALLAYOUT_H
#define SPIRALLAYOUT_H

// The spiral as a GDSII cell a layout engineer places, from the same
// polygons, vias and ports that Create writes into the project
// (spiralBuildProject): one cell named after the output file (or as asked),
// the spiral's centre at the origin, the leads cut where the simulator's
// reference planes de-embed them (or a given length beyond the spiral), a
// pin at each lead end named "P1", "P2" and, for the centre tap of the
// differential shapes and the balun, "CT" (the transformer's two taps
// "CT1" and "CT2"). An underpass lead that would leave on the same
// line as the top lead is routed out beside it. With design rules, the
// layout is snapped to the manufacturing grid and every via is an array of
// cuts.

#include "designrules.h"
#include "gdslayermap.h"
#include "gdslibrary.h"
#include "spiralcreation.h"

#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>

// Port number to label for the shape.
QMap<int, QString> spiralPortLabels(int shape);

struct cSpiralCellOptions
{
    QString cellName;       // empty: from the file name (layoutCellName)
    double leadLength = -1; // project length unit beyond the spiral's drawn extent; < 0: cut at the reference planes
    cDesignRules rules;     // empty: no grid snapping, the vias as drawn
    QRectF leadsReach;      // project coordinates; leads cut at the reference planes reach at least to its
                            // edges (the guard ring's outer edge, so that the pins lie outside the ring)
};

// The built spiral as the cell draws it, still in project coordinates:
// every lead (a polygon that carries a port) cut at its wall's reference
// plane, or leadLength beyond the nearest vertex of the rest of the spiral,
// its port moved onto the cut edge; an underpass lead that overlaps another
// lead at its end routed out beside it (a jog at the via, then parallel to
// the other lead, spaced by the larger of the spiral's spacing and the
// spacing rules). False, with *problem, when a lead cannot be cut.
bool spiralCellProject(const cSonProject& built, const cSpiralParameters& parameters,
                       const cSpiralCellOptions& options, cSonProject* cell, QString* problem);

// The layout library of the spiral; false, with *problem saying why, when
// the geometry is not finite, does not fit GDSII or (with rules) a via
// cannot hold a cut. The template is not changed.
bool spiralLayoutLibrary(const cSonProject& project, const cSpiralParameters& parameters,
                         const QStringList& metalNames, const QStringList& layerFunctions, const cGdsLayerMap& layers,
                         const QString& fileName, cGdsLibrary* library, QString* problem,
                         const cSpiralCellOptions& options = cSpiralCellOptions());

// The built project (spiralBuildProject) with its vias as the layout draws
// them: every via replaced by the layout's array of cuts, one via polygon
// per cut between two neighbouring levels, and the crossings' metal reaching
// under their lengthened vias as in the layout; its own feeds kept. Needs
// design rules with via rules (the template's); false, with *problem, when
// there are none or the layout cannot be built.
bool spiralViaArrayProject(cSonProject* built, const cSpiralParameters& parameters, QString* problem);

enum cSpiralLayoutResult { spiralLayoutWritten = 0, spiralLayoutCannotWrite = 1, spiralLayoutGeometryProblem = 2 };

// spiralLayoutLibrary written to fileName; nothing is written on a problem,
// and *problem says why (the system's reason when the file cannot be written).
cSpiralLayoutResult spiralExportLayout(const cSonProject& project, const cSpiralParameters& parameters,
                                       const QStringList& metalNames, const QStringList& layerFunctions,
                                       const cGdsLayerMap& layers, const QString& fileName,
                                       QString* problem = nullptr,
                                       const cSpiralCellOptions& options = cSpiralCellOptions());

#endif
