#ifndef LAYOUTCELL_H
#define LAYOUTCELL_H

// The last steps that make a converted project (layoutFromProject) a cell
// for a chip layout: a pin shape at every port on the map's pin layer, the
// vertices on the manufacturing grid, and every via an array of square cuts
// that keeps the rule's spacing and enclosure. Database units (nm).

#include "designrules.h"
#include "gdslayermap.h"
#include "gdslibrary.h"
#include "sonproject.h"

#include <QList>
#include <QPoint>
#include <QString>

// Every point moved to the nearest multiple of grid, repeated points
// dropped; a polygon left with fewer than three corners is dropped.
QList<QPoint> layoutSnapRing(const QList<QPoint>& closed, int grid);

// The cuts that fill the rectangle [x0, x1] x [y0, y1] (grid-aligned
// corners): as many size x size squares as fit at the spacing, enclosure
// kept on every side, the array centred on the grid. None when not even
// one fits.
QList<QRect> layoutViaCuts(const QRect& area, int size, int spacing, int enclosure, int grid);

// Pins, grid and via arrays as the map and the rules ask; project is the
// one converted (its ports give the lead ends). False, with *problem naming
// the via and the width it would need, when a via cannot hold one cut or is
// not a rectangle.
bool layoutFinishCell(cGdsLibrary* library, const cSonProject& project, const cGdsLayerMap& layers,
                      const cDesignRules& rules, QString* problem);

#endif
