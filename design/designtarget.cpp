#include "designtarget.h"

#include "conductorpath.h"
#include "spiralchecks.h"
#include "spiralelectrical.h"
#include "windingselectrical.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The drawn extent of the spiral on the template, without the feeds to the walls.
std::pair<double, double> drawnExtent(const cSonProject& project, const cSpiralParameters& p,
                                      const QStringList& metalNames, const QStringList& layerFunctions)
{
    cSonProject built = spiralBuildProject(project, p, metalNames, layerFunctions);
    QStringList metals = metalNames;
    QStringList functions = layerFunctions;
    std::unique_ptr<cRoundSpiral> generator = spiralGenerator(p, &metals, &functions);
    double x = 0;
    double y = 0;
    conductorPathExtent(generator->conductorPath(&built), &x, &y);
    return {x, y};
}

} // namespace

cDesignOutcome designForTarget(const cSonProject& project, const QStringList& metalNames,
                               const QStringList& layerFunctions, const cDesignOptions& options)
{
    cDesignModel model;
    // The closest the windings came to the coupling asked, among the
    // geometries that met the target and the checks.
    double bestCoupling = -1;
    cSpiralParameters bestCoupled;
    model.inductance = [&](const cSpiralParameters& p) {
        const cElectricalModel m = spiralElectricalModel(project, p, metalNames, layerFunctions);
        return m.valid ? m.inductance : std::nan("");
    };
    model.extent = [&](const cSpiralParameters& p) { return drawnExtent(project, p, metalNames, layerFunctions); };
    model.minimumRadius = [&](const cSpiralParameters& p) {
        return p.shape == spiralNSidedDifferential ? spiralMinimumRadius(p, &project) : 0.0;
    };
    // The checks decide: any error or warning (the box, the grid, the
    // levels) rules a geometry out; notes do not.
    model.problem = [&](const cSpiralParameters& p) {
        const QString unit = project.dimensions.lng;
        for (const cSpiralProblem& problem : spiralCheck(&project, p, metalNames, layerFunctions, unit, unit)) {
            if (problem.severity != cSpiralProblem::Note)
                return problem.text;
        }
        if (options.minCoupling > 0 && spiralHasWindings(p.shape)) {
            const cWindingsModel w = spiralWindingsModel(project, p, metalNames, layerFunctions);
            if (!w.valid)
                return QStringLiteral("no windings model: %1").arg(w.invalidReason);
            if (w.coupling > bestCoupling) {
                bestCoupling = w.coupling;
                bestCoupled = p;
            }
            if (w.coupling < options.minCoupling)
                return QStringLiteral("coupling k %1 below the %2 asked (a narrower spacing, a wider track or "
                                      "more turns couple more)")
                    .arg(w.coupling, 0, 'g', 3)
                    .arg(options.minCoupling);
        }
        return QString();
    };

    cDesignRequest request = options.request;
    const double box = std::min(project.geo.box.xWidth, project.geo.box.yWidth);
    if (request.maxExtent <= 0 || request.maxExtent > box)
        request.maxExtent = box;
    if (request.unit.isEmpty())
        request.unit = project.dimensions.lng;
    const cDesignResult result = designSearch(request, model);

    cDesignOutcome outcome;
    outcome.found = result.candidates.size();
    for (const cDesignCandidate& c : result.candidates) {
        cDesignRow row;
        row.parameters = c.parameters;
        row.inductance = c.evaluation.inductance;
        row.extentX = c.evaluation.extentX;
        row.extentY = c.evaluation.extentY;
        const cElectricalModel m = spiralElectricalModel(project, c.parameters, metalNames, layerFunctions);
        row.resistance = m.resistance(options.frequency);
        row.quality = m.qualityFactor(options.frequency);
        if (spiralHasWindings(c.parameters.shape)) {
            const cWindingsModel w = spiralWindingsModel(project, c.parameters, metalNames, layerFunctions);
            if (w.valid)
                row.coupling = w.coupling;
        }
        outcome.rows << row;
    }
    // Best first: the smallest footprint, or the highest Q; a Q the model
    // cannot give ranks last.
    auto area = [](const cDesignRow& r) { return r.extentX * r.extentY; };
    std::stable_sort(outcome.rows.begin(), outcome.rows.end(), [&](const cDesignRow& a, const cDesignRow& b) {
        if (options.sortByQuality) {
            const double qa = std::isfinite(a.quality) ? a.quality : -INFINITY;
            const double qb = std::isfinite(b.quality) ? b.quality : -INFINITY;
            return qa > qb;
        }
        return area(a) < area(b);
    });
    if (outcome.rows.size() > options.top)
        outcome.rows.resize(options.top);
    if (outcome.rows.isEmpty()) {
        if (bestCoupling >= 0) {
            // Out of reach by the coupling: say how far the windings came.
            outcome.nearestMiss = QStringLiteral("the windings that meet the target couple at most k = %1 (%2 turns, "
                                                 "width %3, spacing %4 %5), below the %6 asked")
                                      .arg(bestCoupling, 0, 'g', 3)
                                      .arg(bestCoupled.turns)
                                      .arg(bestCoupled.spiralWidth)
                                      .arg(bestCoupled.spacing)
                                      .arg(request.unit)
                                      .arg(options.minCoupling);
        } else if (result.hasNearest) {
            const cSpiralParameters& p = result.nearest.parameters;
            outcome.nearestMiss = QStringLiteral("nearest: %1 turns, radius %2 %3 gives %4 H; limited by %5")
                                      .arg(p.turns)
                                      .arg(p.radius)
                                      .arg(request.unit)
                                      .arg(result.nearest.evaluation.inductance)
                                      .arg(result.limit);
        } else {
            // Say why, when the model itself refuses the template.
            cSpiralParameters p = request.base;
            p.spiralWidth = request.widths.value(0, p.spiralWidth);
            p.spacing = request.spacings.value(0, p.spacing);
            const cElectricalModel m = spiralElectricalModel(project, p, metalNames, layerFunctions);
            outcome.nearestMiss = m.valid ? QStringLiteral("no geometry could be evaluated on this template")
                                          : QStringLiteral("no geometry could be evaluated: %1").arg(m.invalidReason);
        }
    }
    return outcome;
}
