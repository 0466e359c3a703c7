#ifndef LAYOUTPAINTER_H
#define LAYOUTPAINTER_H

// Draws a layout scene with QPainter, for the window's view and for the
// SVG and PNG pictures alike: the box with its cell grid (once cells are at
// least a few pixels wide), the polygons level by level in their level's
// colour with the vias on top, the reference planes dashed with their
// lengths, the numbered ports outside their wall edges, the problem markers,
// the legend with the drawn extent, and a scale bar.

#include "layoutscene.h"
#include "viewtransform.h"

#include <QColor>
#include <QFont>
#include <QSizeF>

class QPainter;

struct cLayoutPaintOptions
{
    bool draft = false;  // cheaper drawing while the user types or drags: no antialiasing, outlines or grid
    bool legend = true;  // legend, extent and scale bar
};

// Fill colour of a metal level; vias (level -1) are dark grey.
QColor layoutLevelColour(int level);

// The margin (device pixels) a fitted picture leaves around the box, room
// for the port numbers outside the walls.
constexpr double layoutFitMargin = 40;

// The rectangle a fitted view shows: the box and whatever leaves it.
QRectF layoutFitRect(const cLayoutScene& scene);

// The view that shows the fit rectangle centred in the viewport below the
// legend (drawn in font), with the margin on every side.
cViewTransform layoutFit(const cLayoutScene& scene, const QSizeF& viewport, const QFont& font, bool legend = true);

// Paints the whole viewport (0, 0, viewport) with the scene seen through view.
void layoutPaint(QPainter* painter, const cLayoutScene& scene, const cViewTransform& view, const QSizeF& viewport,
                 const cLayoutPaintOptions& options = cLayoutPaintOptions());

#endif
