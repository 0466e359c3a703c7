// Fuzz target: random spiral parameters within the ranges the window and
// volutor-batch accept (turns in quarter steps or whole turns, 4 to 16 sides,
// every length from 0.001 to 1000000), on a template whose box is sized for
// the spiral. Every spiral that is not refused must have only finite
// coordinates and every polygon inside the box.

#include "sonproject.h"
#include "spiralcreation.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// A length from 0.001 to 1000000, spread evenly over the decades.
double length(FuzzedDataProvider& in)
{
    return qBound(0.001, std::pow(10.0, in.ConsumeFloatingPointInRange(-3.0, 6.0)), 1000000.0);
}

cSonProject boxTemplate(double width, double cell, int levels)
{
    cSonProject project;
    project.geo.box.xWidth = width;
    project.geo.box.yWidth = width;
    const double cells = qBound(2.0, std::floor(width / cell), double(1 << 28));
    project.geo.box.xCells2 = int(2 * cells);
    project.geo.box.yCells2 = int(2 * cells);
    for (int i = 0; i <= levels; ++i)
        project.geo.layers.append(cSonLayer());
    for (int i = 0; i < levels; ++i) {
        cSonMetal metal(QStringLiteral("MET"));
        metal.name = QStringLiteral("M%1").arg(i);
        project.geo.metals.append(metal);
    }
    return project;
}

[[noreturn]] void fail(const char* what, const cSpiralParameters& p, const cSonPolygon& polygon, const cSonVertex& v,
                       double box)
{
    std::fprintf(stderr,
                 "%s: polygon %d vertex (%.17g, %.17g), box %.17g\n"
                 "shape %d turns %.17g sides %d width %.17g spacing %.17g radius %.17g bridge %.17g feed %s %.17g "
                 "centre tap %d\n",
                 what, polygon.polygonId, v.x, v.y, box, p.shape, p.turns, p.sides, p.spiralWidth, p.spacing, p.radius,
                 p.bridgeWidth, p.feedSpacingAuto ? "auto" : "typed", p.feedSpacing, int(p.centerTap));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    cSpiralParameters p;
    p.shape = in.ConsumeIntegralInRange(int(spiralRound), int(spiralNSidedDifferential));
    if (spiralIsDifferential(p.shape))
        p.turns = in.ConsumeIntegralInRange(1, 99);
    else
        p.turns = in.ConsumeIntegralInRange(4, 399) / 4.0;
    p.sides = in.ConsumeIntegralInRange(4, 16);
    if (p.shape == spiralNSidedDifferential)
        p.sides &= ~1;
    p.spiralWidth = length(in);
    p.spacing = length(in);
    p.radius = length(in);
    p.bridgeWidth = length(in);
    p.feedSpacingAuto = in.ConsumeBool();
    p.feedSpacing = length(in);
    p.centerTap = in.ConsumeBool();

    static const QList<QStringList> setups = {
        {"spiral", "bridge"}, {"bridge", "spiral"}, {"bridge", "none", "spiral"}, {"spiral", "spiral", "bridge"},
        {"spiral"},           {"spiral", "none"},
    };
    QStringList functions = setups.at(in.ConsumeIntegralInRange<int>(0, int(setups.size()) - 1));
    QStringList metals;
    for (int i = 0; i < functions.size(); ++i)
        metals << QStringLiteral("M%1").arg(i);

    // A box four times the spiral's size plus room for feeds and bridges, on
    // a grid of cells no coarser than a quarter of the narrowest width.
    std::unique_ptr<cRoundSpiral> sizing = spiralGenerator(p, &metals, &functions);
    const double extent = p.shape == spiralRound ? sizing->getDiameter() : qMax(sizing->getSizeX(), sizing->getSizeY());
    const double widest = qMax(qMax(p.spiralWidth, p.spacing), qMax(p.bridgeWidth, p.feedSpacing));
    const double box = std::ceil(4 * extent + 8 * widest);
    const double narrowest = qMin(qMin(p.spiralWidth, p.spacing), qMin(p.bridgeWidth, p.feedSpacing));
    const cSonProject project = boxTemplate(box, qMax(narrowest / 4, box / double(1 << 28)), int(functions.size()));

    // What the front ends refuse is not written, so it need not be sound.
    if (!std::isfinite(box) || spiralRadiusTooSmall(p, &project)
        || !spiralGeometryProblem(project, p, metals, functions).isEmpty())
        return 0;

    const cSonProject created = spiralBuildProject(project, p, metals, functions);
    const double tolerance = 1e-9 * box;
    for (const cSonPolygon& polygon : created.geo.polygons) {
        for (const cSonVertex& v : polygon.vertices) {
            if (!std::isfinite(v.x) || !std::isfinite(v.y))
                fail("coordinate not finite", p, polygon, v, box);
            if (v.x < -tolerance || v.x > box + tolerance || v.y < -tolerance || v.y > box + tolerance)
                fail("vertex outside the box", p, polygon, v, box);
        }
    }
    return 0;
}
