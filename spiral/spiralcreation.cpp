#include "spiralcreation.h"

#include "conductorpath.h"
#include "nsideddifferentialspiral.h"
#include "nsidedspiral.h"
#include "sontemplate.h"
#include "spiralestimate.h"
#include "interleavedtransformer.h"
#include "stackedspiral.h"
#include "symmetricbalun.h"

#include <QSet>
#include <atomic>
#include <cmath>

std::atomic<long long> spiralBuilds {0};
std::atomic<long long> spiralChecks {0};

namespace {
constexpr double pi = 3.141592653589793;
constexpr double sqrt2 = 1.4142135623730951;

bool isFinite(const cSonProject& project)
{
    for (const cSonPolygon& polygon : project.geo.polygons) {
        for (const cSonVertex& v : polygon.vertices) {
            if (!std::isfinite(v.x) || !std::isfinite(v.y))
                return false;
        }
    }
    for (const cSonRefPlane& plane : project.geo.refPlanes) {
        if (!std::isfinite(plane.length))
            return false;
    }
    return true;
}
} // namespace

bool spiralIsDifferential(int shape)
{
    return shape == spiralDifferential || shape == spiralNSidedDifferential;
}

const QStringList& spiralShapeNames()
{
    static const QStringList names = {"round", "nsided", "diff", "nsided-diff", "stacked", "transformer", "stacked-transformer", "balun"};
    return names;
}

bool spiralIsPolygonal(int shape)
{
    return shape == spiralNSided || shape == spiralNSidedDifferential || shape == spiralStacked
        || spiralIsTransformer(shape);
}

bool spiralIsTransformer(int shape)
{
    return shape == spiralTransformer || shape == spiralStackedTransformer || shape == spiralBalun;
}

std::unique_ptr<cRoundSpiral> spiralGenerator(const cSpiralParameters& p, QStringList* metalNames,
                                              QStringList* layerFunctions)
{
    switch (p.shape) {
    case spiralNSided: {
        auto spiral = std::make_unique<cNSidedSpiral>(p.sides, p.turns, p.radius, p.spiralWidth, p.spacing,
                                                      p.bridgeWidth, metalNames, layerFunctions);
        spiral->angles45 = p.angles45;
        return spiral;
    }
    case spiralDifferential:
        return std::make_unique<cDifferentialSpiral>(p.turns, p.radius, p.spiralWidth, p.spacing, p.bridgeWidth,
                                                     p.feedSpacingAuto, p.feedSpacing, p.centerTap, metalNames,
                                                     layerFunctions);
    case spiralNSidedDifferential: {
        auto spiral = std::make_unique<cNSidedDifferentialSpiral>(p.turns, p.sides, p.radius, p.spiralWidth,
                                                                  p.spacing, p.bridgeWidth, p.feedSpacingAuto,
                                                                  p.feedSpacing, p.centerTap, metalNames,
                                                                  layerFunctions);
        spiral->angles45 = p.angles45;
        return spiral;
    }
    case spiralStacked:
        return std::make_unique<cStackedSpiral>(p.sides, p.turns, p.radius, p.spiralWidth, p.spacing, metalNames,
                                                layerFunctions);
    case spiralTransformer: {
        auto transformer = std::make_unique<cInterleavedTransformer>(p.round ? 0 : p.sides, p.turns, p.radius,
                                                                     p.spiralWidth, p.spacing, p.bridgeWidth,
                                                                     metalNames, layerFunctions, p.secondaryTurns);
        transformer->taps = p.windingTaps;
        return transformer;
    }
    case spiralStackedTransformer:
        return cInterleavedTransformer::stacked(p.round ? 0 : p.sides, p.turns, p.secondaryTurns, p.radius,
                                                p.spiralWidth, p.spacing, p.bridgeWidth, metalNames, layerFunctions);
    case spiralBalun:
        return std::make_unique<cSymmetricBalun>(p.round ? 0 : p.sides, p.turns, p.secondaryTurns, p.radius,
                                                 p.spiralWidth, p.spacing, p.bridgeWidth, p.singleEnded, metalNames,
                                                 layerFunctions);
    default:
        return std::make_unique<cRoundSpiral>(p.turns, p.radius, p.spiralWidth, p.spacing, p.bridgeWidth, metalNames,
                                              layerFunctions);
    }
}

QString spiralSizeText(const cSpiralParameters& p, cRoundSpiral& generator)
{
    const bool round = p.shape == spiralRound || (spiralIsTransformer(p.shape) && p.round);
    const double x = round ? generator.getDiameter() : generator.getSizeX();
    const double y = round ? generator.getDiameter() : generator.getSizeY();
    return estimateNumberText(x) + QLatin1String(" / ") + estimateNumberText(y);
}

bool spiralHasSpiralLevel(const QStringList& layerFunctions)
{
    return layerFunctions.contains(QStringLiteral("spiral"), Qt::CaseSensitive);
}

double spiralCellSize(const cSonProject* project)
{
    return project ? project->geo.box.cellSizeY() : 0;
}

double spiralMinimumRadius(const cSpiralParameters& p, const cSonProject* project)
{
    if (p.shape == spiralBalun)
        return cSymmetricBalun::minimumRadius(p.spiralWidth, p.spacing, p.sides, spiralCellSize(project));
    return cNSidedDifferentialSpiral::minimumRadius(p.spiralWidth, p.spacing, p.sides, spiralCellSize(project));
}

bool spiralRadiusTooSmall(const cSpiralParameters& p, const cSonProject* project)
{
    if (p.shape == spiralBalun)
        return !p.round && p.radius < spiralMinimumRadius(p, project);
    if (p.shape != spiralNSidedDifferential)
        return false;
    const double w = p.spiralWidth;
    const double e = qMax(w * 0.5 / sqrt2, spiralCellSize(project));
    const double angle = pi / p.sides;
    return 4 * e + w + p.spacing > 2 * p.radius * std::sin(angle) / std::cos(angle);
}

double spiralFeedSpacingLimit(const cSpiralParameters& p)
{
    return p.spiralWidth / sqrt2 + p.spiralWidth + p.spacing;
}

bool spiralFeedSpacingTooLarge(const cSpiralParameters& p)
{
    return spiralIsDifferential(p.shape) && p.feedSpacing > spiralFeedSpacingLimit(p);
}

bool spiralFootprint(const cSonProject& built, const cSpiralParameters& parameters, const QStringList& metalNames,
                     const QStringList& layerFunctions, double* x, double* y)
{
    QStringList metals = metalNames;
    QStringList functions = layerFunctions;
    cSonProject scratch = built;
    return conductorPathExtent(spiralGenerator(parameters, &metals, &functions)->conductorPath(&scratch), x, y);
}

bool spiralFootprintRect(const cSonProject& built, const cSpiralParameters& parameters, const QStringList& metalNames,
                         const QStringList& layerFunctions, QRectF* footprint)
{
    QStringList metals = metalNames;
    QStringList functions = layerFunctions;
    cSonProject scratch = built;
    return conductorPathBounds(spiralGenerator(parameters, &metals, &functions)->conductorPath(&scratch), footprint);
}

cSonProject spiralBuildProject(const cSonProject& project, const cSpiralParameters& parameters,
                               const QStringList& metalNames, const QStringList& layerFunctions)
{
    spiralBuilds.fetch_add(1, std::memory_order_relaxed);
    cSonProject scratch = project;
    QStringList metals = metalNames;
    QStringList functions = layerFunctions;
    scratch.clearGeo();
    spiralGenerator(parameters, &metals, &functions)->addToSonnet(&scratch);
    if (parameters.shield.active() || parameters.guardRing.active()) {
        QRectF footprint;
        if (spiralFootprintRect(scratch, parameters, metalNames, layerFunctions, &footprint)) {
            QList<int> metalIndices;
            for (const QString& name : metalNames)
                metalIndices << scratch.findMetalIndex(name);
            shieldRingAdd(&scratch, footprint, parameters.shield, parameters.guardRing, parameters.spiralWidth,
                          parameters.spacing, metalIndices);
        }
    }
    return scratch;
}

cSpiralWorkCount spiralWorkCount()
{
    return {spiralBuilds.load(std::memory_order_relaxed), spiralChecks.load(std::memory_order_relaxed)};
}

QString spiralBuiltGeometryProblem(const cSonProject& built, const cSpiralParameters& parameters)
{
    if (isFinite(built))
        return QString();
    if (spiralIsDifferential(parameters.shape) && !std::isfinite(built.geo.box.cellSizeY()))
        return QStringLiteral("The template's box has fewer than two cells in y, so its cell size is not a finite "
                              "number.");
    return QStringLiteral("The spiral's dimensions (turns, sides, width, spacing, radius) give a geometry that is "
                          "not defined; an input that reads as 0 can cause this.");
}

QString spiralGeometryProblem(const cSonProject& project, const cSpiralParameters& parameters,
                              const QStringList& metalNames, const QStringList& layerFunctions)
{
    return spiralBuiltGeometryProblem(spiralBuildProject(project, parameters, metalNames, layerFunctions), parameters);
}

cSpiralCreateResult spiralCreateProject(cSonProject* project, const cSpiralParameters& parameters,
                                        QStringList* metalNames, QStringList* layerFunctions, bool staircase,
                                        const QString& fileName, QString* problem, bool touchstoneRequest)
{
    // The spiral is built on a copy that shares the template's data.
    return spiralCreateBuiltProject(project, spiralBuildProject(*project, parameters, *metalNames, *layerFunctions),
                                    parameters, *metalNames, *layerFunctions, staircase, fileName, problem,
                                    touchstoneRequest);
}

cSpiralCreateResult spiralCreateBuiltProject(cSonProject* project, cSonProject built,
                                             const cSpiralParameters& parameters, const QStringList& metalNames,
                                             const QStringList& layerFunctions, bool staircase,
                                             const QString& fileName, QString* problem, bool touchstoneRequest)
{
    // Checked, and then the built copy becomes the project.
    const QString cause = spiralBuiltGeometryProblem(built, parameters);
    if (!cause.isEmpty()) {
        if (problem)
            *problem = cause;
        return spiralGeometryNotFinite;
    }
    *project = std::move(built);
    if (touchstoneRequest)
        spiralRequestTouchstone(project);
    return sonnetSaveTemplate(project, metalNames, layerFunctions, staircase, fileName, problem) == 0 ? spiralCreated
                                                                                               : spiralCannotWrite;
}

void spiralRequestTouchstone(cSonProject* project)
{
    if (!project->fileOut.lines.isEmpty())
        return;
    QSet<int> numbers;
    for (const cSonPort& port : project->geo.ports)
        numbers.insert(port.portNumber);
    if (numbers.isEmpty())
        return;
    // De-embedded S-parameters, adaptive data included, 8 digits, in
    // magnitude and angle at 50 ohms; the name follows the port count.
    project->fileOut.lines = {QStringLiteral("TS D Y $BASENAME.s%1p IC 8 S MA R 50").arg(numbers.size()),
                              QStringLiteral("END FILEOUT")};
}
