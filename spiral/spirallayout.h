#ifndef SPIRALLAYOUT_H
#define SPIRALLAYOUT_H

// The spiral as a GDSII layout, from the same polygons, vias and ports that
// Create writes into the project (spiralBuildProject): one cell named after
// the output file, the spiral's centre at the origin, labels "P1", "P2" and,
// for the centre tap of the differential shapes, "CT".

#include "gdslayermap.h"
#include "gdslibrary.h"
#include "spiralcreation.h"

#include <QMap>
#include <QString>
#include <QStringList>

// Port number to label for the shape.
QMap<int, QString> spiralPortLabels(int shape);

// The layout library of the spiral; false, with *problem saying why, when
// the geometry is not finite or does not fit GDSII. The template is not
// changed.
bool spiralLayoutLibrary(const cSonProject& project, const cSpiralParameters& parameters,
                         const QStringList& metalNames, const QStringList& layerFunctions, const cGdsLayerMap& layers,
                         const QString& fileName, cGdsLibrary* library, QString* problem);

enum cSpiralLayoutResult { spiralLayoutWritten = 0, spiralLayoutCannotWrite = 1, spiralLayoutGeometryProblem = 2 };

// spiralLayoutLibrary written to fileName; nothing is written on a problem,
// and *problem says why (the system's reason when the file cannot be written).
cSpiralLayoutResult spiralExportLayout(const cSonProject& project, const cSpiralParameters& parameters,
                                       const QStringList& metalNames, const QStringList& layerFunctions,
                                       const cGdsLayerMap& layers, const QString& fileName,
                                       QString* problem = nullptr);

#endif
