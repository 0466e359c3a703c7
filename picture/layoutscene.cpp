#include "layoutscene.h"

#include "sontemplate.h"
#include "spiralchecks.h"
#include "spiralestimate.h"

#include <QHash>
#include <cmath>

namespace {

bool isFinite(const cSonPolygon& polygon)
{
    for (const cSonVertex& v : polygon.vertices) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y))
            return false;
    }
    return true;
}

QPolygonF outlineOf(const cSonPolygon& polygon)
{
    QPolygonF outline;
    outline.reserve(polygon.vertices.size());
    for (const cSonVertex& v : polygon.vertices)
        outline.append(QPointF(v.x, v.y));
    return outline;
}

// The wall an edge lies on, within a millionth of the box.
QString wallOf(const QLineF& line, const QRectF& box)
{
    const double tolerance = 1e-6 * qMax(box.width(), box.height());
    auto near = [tolerance](double a, double b) { return std::fabs(a - b) <= tolerance; };
    if (near(line.x1(), 0) && near(line.x2(), 0))
        return QStringLiteral("LEFT");
    if (near(line.x1(), box.width()) && near(line.x2(), box.width()))
        return QStringLiteral("RIGHT");
    if (near(line.y1(), 0) && near(line.y2(), 0))
        return QStringLiteral("TOP");
    if (near(line.y1(), box.height()) && near(line.y2(), box.height()))
        return QStringLiteral("BOTTOM");
    return QString();
}

// The line of a plane at distance length from its wall, across the box.
QLineF planeLine(const QString& side, double length, const QRectF& box)
{
    const double x = box.width();
    const double y = box.height();
    if (side == QLatin1String("RIGHT"))
        return QLineF(x - length, 0, x - length, y);
    if (side == QLatin1String("TOP"))
        return QLineF(0, length, x, length);
    if (side == QLatin1String("BOTTOM"))
        return QLineF(0, y - length, x, y - length);
    return QLineF(length, 0, length, y);
}

// Distance of a point from a wall, measured into the box.
double fromWall(const QString& side, QPointF p, const QRectF& box)
{
    if (side == QLatin1String("RIGHT"))
        return box.width() - p.x();
    if (side == QLatin1String("TOP"))
        return p.y();
    if (side == QLatin1String("BOTTOM"))
        return box.height() - p.y();
    return p.x();
}

// A box just larger than the spiral, over three dielectric layers (two
// levels), with cells fine enough not to widen the crossings.
cSonProject placeholderProject(const cSpiralParameters& parameters)
{
    QStringList metals;
    QStringList functions;
    const std::unique_ptr<cRoundSpiral> spiral = spiralGenerator(parameters, &metals, &functions);
    double side = qMax(spiral->getSizeX(), spiral->getSizeY()) + 6 * parameters.spiralWidth;
    if (!std::isfinite(side) || side <= 0)
        side = 100;
    side = std::ceil(side);
    cSonProject project;
    project.dimensions.lng = QStringLiteral("mil");
    project.geo.box.xWidth = side;
    project.geo.box.yWidth = side;
    const double cells = std::ceil(side / qMax(parameters.spiralWidth / 20, 1e-3));
    project.geo.box.xCells2 = project.geo.box.yCells2 = 2 * int(qMin(cells, 1e8));
    for (int i = 0; i < 3; ++i)
        project.geo.layers.append(cSonLayer());
    return project;
}

} // namespace

QString cLayoutScene::extentText() const
{
    if (polygons.isEmpty())
        return QString();
    return estimateNumberText(extent.width()) + QLatin1Char(' ') + QChar(0x00D7) + QLatin1Char(' ')
        + estimateNumberText(extent.height()) + QLatin1Char(' ') + unit;
}

cLayoutScene layoutScene(const cSonProject& built, const QStringList& metalNames, const QStringList& layerFunctions,
                         bool centreTap)
{
    cLayoutScene scene;
    const cSonGeo& geo = built.geo;
    scene.unit = built.dimensions.lng;
    scene.box = QRectF(0, 0, geo.box.xWidth, geo.box.yWidth);
    const int xCells = geo.box.xCells2 / 2;
    const int yCells = geo.box.yCells2 / 2;
    scene.cell = QSizeF(xCells > 0 ? geo.box.xWidth / xCells : 0, yCells > 0 ? geo.box.yWidth / yCells : 0);

    const int levels = sonnetLevelCount(built);
    for (int i = 0; i < levels; ++i)
        scene.legend.append({i, metalNames.value(i), layerFunctions.value(i), 0});

    QHash<int, int> byId;
    int vias = 0;
    for (const cSonPolygon& polygon : geo.polygons) {
        if (!isFinite(polygon)) {
            ++scene.undefinedPolygons;
            continue;
        }
        if (polygon.vertices.isEmpty())
            continue;
        cLayoutPolygon p;
        p.polygonId = polygon.polygonId;
        p.level = int(polygon.level);
        p.via = polygon.type == QLatin1String("VIA POLYGON");
        p.toLevel = p.via ? int(polygon.toLevel) : p.level;
        p.metal = polygon.metalType >= 0 && polygon.metalType < geo.metals.size() ? geo.metals.at(polygon.metalType).name
                                                                                  : QString();
        p.outline = outlineOf(polygon);
        p.bounds = p.outline.boundingRect();
        byId.insert(p.polygonId, int(scene.polygons.size()));
        scene.extent = scene.polygons.isEmpty() ? p.bounds : scene.extent | p.bounds;
        if (p.via)
            ++vias;
        else if (p.level >= 0 && p.level < scene.legend.size())
            ++scene.legend[p.level].polygonCount;
        scene.polygons.append(p);
    }
    if (vias > 0)
        scene.legend.append({-1, QString(), QStringLiteral("via"), vias});

    for (const cSonPort& port : geo.ports) {
        const auto found = byId.constFind(port.link.polygonId);
        if (found == byId.constEnd())
            continue;
        const QPolygonF& outline = scene.polygons.at(*found).outline;
        const int from = port.link.vertex;
        if (from < 0 || from >= outline.size())
            continue;
        const int to = from + 1 < outline.size() ? from + 1 : 0;
        cLayoutPort p;
        p.number = port.portNumber;
        p.polygonId = port.link.polygonId;
        p.edge = from;
        p.line = QLineF(outline.at(from), outline.at(to));
        p.wall = wallOf(p.line, scene.box);
        p.centreTap = centreTap && port.portNumber == 3;
        scene.ports.append(p);
    }

    // A plane tied to a polygon edge lies at that edge's first vertex.
    for (const cSonRefPlane& plane : geo.refPlanes) {
        double length = plane.length;
        if (plane.type != QLatin1String("FIX")) {
            if (!plane.link)
                continue;
            const auto found = byId.constFind(plane.link->polygonId);
            if (found == byId.constEnd())
                continue;
            const QPolygonF& outline = scene.polygons.at(*found).outline;
            if (plane.link->vertex < 0 || plane.link->vertex >= outline.size())
                continue;
            length = fromWall(plane.side, outline.at(plane.link->vertex), scene.box);
        }
        if (!std::isfinite(length))
            continue;
        scene.planes.append({plane.side, length, planeLine(plane.side, length, scene.box)});
    }
    return scene;
}

namespace {

// The footprint of a scene that draws a sound spiral: none while a value
// is refused (the shape is then not the one the user means).
void setFootprint(cLayoutScene* scene, const cSonProject& built, const cSpiralParameters& parameters,
                  const QStringList& metalNames, const QStringList& layerFunctions, bool valuesSound)
{
    double x = 0;
    double y = 0;
    if (scene->undefinedPolygons == 0 && !scene->polygons.isEmpty() && valuesSound
        && spiralFootprint(built, parameters, metalNames, layerFunctions, &x, &y) && std::isfinite(x)
        && std::isfinite(y))
        scene->footprint = QSizeF(x, y);
}

} // namespace

cLayoutScene layoutSceneFor(const cSonProject* project, const cSpiralParameters& parameters,
                            const QStringList& metalNames, const QStringList& layerFunctions)
{
    // The checks build the spiral once and hand it over when it is sound.
    std::optional<cSonProject> checked;
    const QString unit = project ? project->dimensions.lng : QString();
    const QVector<cSpiralProblem> problems =
        spiralCheck(project, parameters, metalNames, layerFunctions, unit, unit, project ? &checked : nullptr);
    return layoutSceneOfChecked(project, parameters, metalNames, layerFunctions, problems,
                                checked ? &*checked : nullptr);
}

namespace {

// The interleaved transformer's taps, ports 5 and 6.
void markWindingTaps(cLayoutScene* scene, const cSpiralParameters& parameters)
{
    if (parameters.shape != spiralTransformer || !parameters.windingTaps)
        return;
    for (cLayoutPort& port : scene->ports)
        port.centreTap = port.centreTap || port.number == 5 || port.number == 6;
}

} // namespace

cLayoutScene layoutSceneOfChecked(const cSonProject* project, const cSpiralParameters& parameters,
                                  const QStringList& metalNames, const QStringList& layerFunctions,
                                  const QVector<cSpiralProblem>& problems, const cSonProject* checked)
{
    const bool centreTap = spiralIsDifferential(parameters.shape) && parameters.centerTap;
    const bool valuesSound = !spiralHasValueProblem(problems);
    if (!project) {
        const cSonProject box = placeholderProject(parameters);
        const QStringList metals = {QString(), QString()};
        const QStringList functions = {QStringLiteral("spiral"), QStringLiteral("bridge")};
        const cSonProject built = spiralBuildProject(box, parameters, metals, functions);
        cLayoutScene scene = layoutScene(built, metals, functions, centreTap);
        markWindingTaps(&scene, parameters);
        setFootprint(&scene, built, parameters, metals, functions, valuesSound);
        scene.cell = QSizeF();
        scene.placeholderBox = true;
        scene.notice = QStringLiteral("No template: the box and the levels are assumed");
        if (scene.undefinedPolygons > 0)
            scene.notice = spiralBuiltGeometryProblem(built, parameters);
        return scene;
    }
    // Where the checks built none (values refused, a geometry not finite),
    // the spiral is built here, to draw what there is.
    std::optional<cSonProject> own;
    if (!checked)
        own.emplace(spiralBuildProject(*project, parameters, metalNames, layerFunctions));
    const cSonProject& built = checked ? *checked : *own;
    cLayoutScene scene = layoutScene(built, metalNames, layerFunctions, centreTap);
    markWindingTaps(&scene, parameters);
    setFootprint(&scene, built, parameters, metalNames, layerFunctions, valuesSound);
    scene.markers = layoutMarkersOf(problems);
    if (scene.undefinedPolygons > 0)
        scene.notice = spiralBuiltGeometryProblem(built, parameters);
    return scene;
}

// One marker per point of each problem the checking function finds.
QList<cLayoutMarker> layoutMarkers(const cSonProject* project, const cSpiralParameters& parameters,
                                   const QStringList& metalNames, const QStringList& layerFunctions,
                                   std::optional<cSonProject>* built)
{
    if (!project)
        return {};
    const QString unit = project->dimensions.lng;
    return layoutMarkersOf(spiralCheck(project, parameters, metalNames, layerFunctions, unit, unit, built));
}

QList<cLayoutMarker> layoutMarkersOf(const QVector<cSpiralProblem>& problems)
{
    QList<cLayoutMarker> markers;
    for (const cSpiralProblem& problem : problems) {
        for (const QPointF& where : problem.where)
            markers.append({cLayoutMarker::Severity(problem.severity), problem.text, where});
    }
    return markers;
}
