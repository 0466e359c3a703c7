#ifndef LAYOUTSCENE_H
#define LAYOUTSCENE_H

// What the layout view and the pictures draw, as plain data in the project's
// frame and length unit (x from the LEFT box wall, y from the TOP wall): the
// box and its cell grid, the spiral's polygons by level, the vias, the ports
// on their polygon edges, the reference planes, the centre tap, the legend,
// the drawn extent and the problem markers. Tests read it without pixels.

#include "spiralchecks.h"
#include "spiralcreation.h"

#include <QLineF>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

// One polygon of the circuit, in file order.
struct cLayoutPolygon
{
    int polygonId = 0;
    int level = 0;
    int toLevel = 0;   // the level a via reaches; equal to level otherwise
    bool via = false;
    QString metal;     // metal type name, empty for none
    QPolygonF outline; // the vertices as the file lists them
    QRectF bounds;     // of the outline
};

// A port on one polygon edge; wall is "LEFT", "RIGHT", "TOP", "BOTTOM" when
// the edge lies on that wall, else empty.
struct cLayoutPort
{
    int number = 0;
    int polygonId = 0;
    int edge = 0; // edge number: from vertex edge to vertex edge + 1
    QLineF line;
    QString wall;
    bool centreTap = false; // the centre tap of a differential spiral, or a transformer winding's
};

// A reference plane at one wall: the dashed line at its length from the wall.
struct cLayoutRefPlane
{
    QString side;
    double length = 0;
    QLineF line;
};

// One entry of the legend: a metal level (with its metal type and function)
// or, with level -1, the vias.
struct cLayoutLegendEntry
{
    int level = -1;
    QString metal;
    QString function;
    int polygonCount = 0;
};

// A problem of the spiral at one place.
struct cLayoutMarker
{
    enum Severity { Error, Warning, Note };
    Severity severity = Warning;
    QString text;
    QPointF where;
};

class cLayoutScene
{
public:
    // "x × y unit" of the drawn extent, empty without polygons.
    QString extentText() const;

    QString unit;                  // the project's length unit name
    QRectF box;                    // (0, 0, x width, y width)
    QSizeF cell;                   // cell size in x and y; 0 where the box has no grid
    bool placeholderBox = false;   // no template: an assumed box and two levels
    int undefinedPolygons = 0;     // polygons left out for coordinates that are not numbers
    QString notice;                // a line the picture shows above the box, or empty
    QList<cLayoutPolygon> polygons;
    QList<cLayoutPort> ports;
    QList<cLayoutRefPlane> planes;
    QList<cLayoutLegendEntry> legend;
    QRectF extent;                 // bounding box of every polygon, feeds to the walls included
    // What the spiral itself occupies, feeds to the walls left out
    // (spiralFootprint); empty when nothing is drawn or it is not defined.
    QSizeF footprint;
    QList<cLayoutMarker> markers;
};

// The scene of a project whose circuit holds the spiral (spiralBuildProject),
// with the level setup that built it; centreTap marks port 3 as the tap.
cLayoutScene layoutScene(const cSonProject& built, const QStringList& metalNames, const QStringList& layerFunctions,
                         bool centreTap = false);

// The scene of the spiral the window or volutor-batch would create from the
// template with these parameters: built on a scratch copy, the template is
// not changed. Without a template the spiral is drawn in an assumed box just
// larger than its size, with the spiral on level 0 and the bridge on level 1.
cLayoutScene layoutSceneFor(const cSonProject* project, const cSpiralParameters& parameters,
                            const QStringList& metalNames, const QStringList& layerFunctions);

// The same from the checks already run (spiralCheck: its problems and the
// spiral it built, null when it built none): what the window does, which
// checks and builds once per keystroke for the problems list, the estimate,
// the electrical model and the view.
cLayoutScene layoutSceneOfChecked(const cSonProject* project, const cSpiralParameters& parameters,
                                  const QStringList& metalNames, const QStringList& layerFunctions,
                                  const QVector<cSpiralProblem>& problems, const cSonProject* built);

// The problems of the spiral as markers, one per place a problem names:
// the one place the view and the pictures take them from (the checking
// function's problems, with their points in project coordinates, go here).
// With built given, it receives the spiral the checks built, as spiralCheck
// hands it over.
QList<cLayoutMarker> layoutMarkers(const cSonProject* project, const cSpiralParameters& parameters,
                                   const QStringList& metalNames, const QStringList& layerFunctions,
                                   std::optional<cSonProject>* built = nullptr);
// The markers of problems found already.
QList<cLayoutMarker> layoutMarkersOf(const QVector<cSpiralProblem>& problems);

#endif
