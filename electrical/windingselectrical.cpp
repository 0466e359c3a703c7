#include "windingselectrical.h"

#include "interleavedtransformer.h"
#include "partialinductance.h"
#include "spiralrefplanes.h"

#include <cmath>

namespace {

constexpr double pi = 3.141592653589793;
constexpr double epsilon0 = 8.8541878128e-12; // F/m

// Complete elliptic integral of the first kind by the arithmetic-geometric mean.
double ellipticK(double k)
{
    double a = 1;
    double b = std::sqrt(1 - k * k);
    for (int i = 0; i < 40 && std::fabs(a - b) > 1e-15 * a; ++i) {
        const double m = (a + b) / 2;
        b = std::sqrt(a * b);
        a = m;
    }
    return pi / (2 * a);
}

// How far a point lies inside the plane on `side` (negative: between the
// wall and the plane, what the simulator de-embeds).
double insidePlane(const cSpiralRefPlane& plane, const cSonBox& box, double x, double y)
{
    if (plane.side == QLatin1String("LEFT"))
        return x - plane.length;
    if (plane.side == QLatin1String("RIGHT"))
        return box.xWidth - plane.length - x;
    if (plane.side == QLatin1String("TOP"))
        return y - plane.length;
    return box.yWidth - plane.length - y;
}

struct cBars
{
    QList<cBar> bars;
    QList<cConductorSegment> kept;
    bool missing = false;
};

// The path as bars in metres at their levels' heights, the feeds cut at
// the reference planes.
cBars windingBars(const cConductorPath& path, const cSonProject& built, const QStringList& metalNames)
{
    const double lf = const_cast<cSonProject&>(built).dimensions.lengthFactor();
    const QList<cSonLayer>& layers = built.geo.layers;
    const QList<cSpiralRefPlane> planes = spiralRefPlanes(built);
    cBars out;
    for (cConductorSegment s : path.segments) {
        if (s.level < 0) {
            out.missing = true;
            continue;
        }
        bool keep = true;
        for (const cSpiralRefPlane& plane : planes) {
            if (!keep || s.port == 0)
                break;
            const double f1 = insidePlane(plane, built.geo.box, s.x1, s.y1);
            const double f2 = insidePlane(plane, built.geo.box, s.x2, s.y2);
            if (f1 < 0 && f2 < 0) {
                keep = false;
            } else if (f1 < 0 || f2 < 0) {
                const double t = f1 / (f1 - f2);
                const double x = s.x1 + t * (s.x2 - s.x1);
                const double y = s.y1 + t * (s.y2 - s.y1);
                (f1 < 0 ? s.x1 : s.x2) = x;
                (f1 < 0 ? s.y1 : s.y2) = y;
            }
        }
        if (!keep || s.length() <= 0)
            continue;
        double z = 0;
        for (int k = s.level + 1; k < layers.size(); ++k)
            z += layers.at(k).thickness * lf;
        cBar b;
        b.ax = s.x1 * lf;
        b.ay = s.y1 * lf;
        b.bx = s.x2 * lf;
        b.by = s.y2 * lf;
        b.z = z;
        b.width = s.width * lf;
        b.thickness = sheetMetal(built.geo.metals, metalNames.value(s.level), lf).thickness;
        out.bars << b;
        out.kept << s;
    }
    return out;
}

// Length of the runs where a track of one winding lies beside a track of
// the other on the same level, a pitch (w + s) apart and nearly parallel.
double besideLength(const QList<cConductorSegment>& a, const QList<cConductorSegment>& b, double pitch)
{
    double total = 0;
    for (const cConductorSegment& p : a) {
        if (p.kind != conductorTrack)
            continue;
        const double lp = p.length();
        if (!(lp > 0))
            continue;
        const double ux = (p.x2 - p.x1) / lp;
        const double uy = (p.y2 - p.y1) / lp;
        for (const cConductorSegment& q : b) {
            if (q.kind != conductorTrack || q.level != p.level)
                continue;
            const double lq = q.length();
            if (!(lq > 0))
                continue;
            const double cosine = std::fabs(ux * (q.x2 - q.x1) + uy * (q.y2 - q.y1)) / lq;
            if (cosine < std::cos(pi / 12))
                continue;
            // Distance of q's middle from p's line, and the overlap of q
            // projected on p.
            const double mx = (q.x1 + q.x2) / 2 - p.x1;
            const double my = (q.y1 + q.y2) / 2 - p.y1;
            const double distance = std::fabs(mx * -uy + my * ux);
            if (std::fabs(distance - pitch) > 0.2 * pitch)
                continue;
            const double t1 = (q.x1 - p.x1) * ux + (q.y1 - p.y1) * uy;
            const double t2 = (q.x2 - p.x1) * ux + (q.y2 - p.y1) * uy;
            const double overlap = std::min(lp, std::max(t1, t2)) - std::max(0.0, std::min(t1, t2));
            if (overlap > 0)
                total += overlap;
        }
    }
    return total;
}

} // namespace

double coplanarStripCapacitance(double width, double gap, double thickness, double er)
{
    const double k = gap / (gap + 2 * width);
    const double kPrime = std::sqrt(1 - k * k);
    return epsilon0 * er * (ellipticK(kPrime) / ellipticK(k) + thickness / gap);
}

bool spiralHasWindings(int shape)
{
    return shape == spiralTransformer;
}

double cWindingsModel::resistancePrimary(double frequency) const
{
    return primary.resistance(frequency);
}

double cWindingsModel::resistanceSecondary(double frequency) const
{
    return primary.resistance(frequency);
}

double cWindingsModel::qualityPrimary(double frequency) const
{
    return 2 * pi * frequency * inductancePrimary / resistancePrimary(frequency);
}

double cWindingsModel::qualitySecondary(double frequency) const
{
    return 2 * pi * frequency * inductanceSecondary / resistanceSecondary(frequency);
}

cWindingsModel spiralWindingsModel(const cSonProject& templateProject, const cSpiralParameters& parameters,
                                   const QStringList& metalNames, const QStringList& layerFunctions)
{
    cWindingsModel model;
    if (!spiralHasWindings(parameters.shape)) {
        model.invalidReason = QStringLiteral("the shape has one winding");
        return model;
    }
    model.primary = spiralElectricalModel(templateProject, parameters, metalNames, layerFunctions);
    if (!model.primary.valid) {
        model.invalidReason = model.primary.invalidReason;
        return model;
    }
    cSonProject built = spiralBuildProject(templateProject, parameters, metalNames, layerFunctions);
    QStringList metals = metalNames;
    QStringList functions = layerFunctions;
    cInterleavedTransformer transformer(parameters.round ? 0 : parameters.sides, parameters.turns, parameters.radius,
                                        parameters.spiralWidth, parameters.spacing, parameters.bridgeWidth, &metals,
                                        &functions);
    const cBars first = windingBars(transformer.conductorPath(&built), built, metalNames);
    const cBars second = windingBars(transformer.secondaryPath(&built), built, metalNames);
    const cInductanceSum sum = partialInductanceSum(first.bars + second.bars, int(first.bars.size()));
    model.inductancePrimary = sum.first;
    model.inductanceSecondary = sum.second;
    model.mutualInductance = sum.mutual;
    model.coupling = sum.mutual / std::sqrt(sum.first * sum.second);

    // The dielectric the spiral level lies in: the layers above and below it.
    const double lf = built.dimensions.lengthFactor();
    const int level = first.kept.isEmpty() ? 0 : first.kept.first().level;
    const QList<cSonLayer>& layers = built.geo.layers;
    auto erel = [&](int k) { return k >= 0 && k < layers.size() && layers.at(k).erel > 0 ? layers.at(k).erel : 1.0; };
    const double er = (erel(level) + erel(level + 1)) / 2;
    const double t = sheetMetal(built.geo.metals, metalNames.value(level), lf).thickness;
    model.besideLength = besideLength(first.kept, second.kept, parameters.spiralWidth + parameters.spacing) * lf;
    model.capacitance = model.besideLength
        * coplanarStripCapacitance(parameters.spiralWidth * lf, parameters.spacing * lf, t, er);

    const double numbers[] = {model.inductancePrimary, model.inductanceSecondary, model.mutualInductance,
                              model.coupling, model.capacitance};
    for (double v : numbers) {
        if (!std::isfinite(v)) {
            model.invalidReason = QStringLiteral("the windings give numbers that are not finite");
            return model;
        }
    }
    model.valid = true;
    return model;
}
