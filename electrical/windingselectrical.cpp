#include "windingselectrical.h"

#include "interleavedtransformer.h"
#include "partialinductance.h"
#include "spiralrefplanes.h"

#include <QPair>
#include <algorithm>
#include <cmath>
#include <memory>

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
            keep = spiralClipToRefPlane(&s, plane, built.geo.box);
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

// Every pair of nearly parallel tracks, one of each winding, whose centre
// lines lie `distance` apart within `tolerance` (on one level or on two):
// calls f with their distance and the length they run side by side.
template <typename F>
void parallelRuns(const QList<cConductorSegment>& a, const QList<cConductorSegment>& b, bool sameLevel,
                  double distance, double tolerance, F f)
{
    for (const cConductorSegment& p : a) {
        if (p.kind != conductorTrack)
            continue;
        const double lp = p.length();
        if (!(lp > 0))
            continue;
        const double ux = (p.x2 - p.x1) / lp;
        const double uy = (p.y2 - p.y1) / lp;
        for (const cConductorSegment& q : b) {
            if (q.kind != conductorTrack || (q.level == p.level) != sameLevel)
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
            const double d = std::fabs(mx * -uy + my * ux);
            if (std::fabs(d - distance) > tolerance)
                continue;
            const double t1 = (q.x1 - p.x1) * ux + (q.y1 - p.y1) * uy;
            const double t2 = (q.x2 - p.x1) * ux + (q.y2 - p.y1) * uy;
            const double overlap = std::min(lp, std::max(t1, t2)) - std::max(0.0, std::min(t1, t2));
            if (overlap > 0)
                f(d, overlap);
        }
    }
}

// Squares of a winding's path on each level's metal.
QList<QPair<double, cSheetMetal>> squaresByLevel(const cBars& winding, const cSonProject& built,
                                                 const QStringList& metalNames)
{
    const double lf = const_cast<cSonProject&>(built).dimensions.lengthFactor();
    QList<QPair<double, cSheetMetal>> squares;
    QList<int> levels;
    for (int i = 0; i < winding.bars.size(); ++i) {
        const cBar& b = winding.bars.at(i);
        const int level = winding.kept.at(i).level;
        int k = int(levels.indexOf(level));
        if (k < 0) {
            levels << level;
            squares << qMakePair(0.0, sheetMetal(built.geo.metals, metalNames.value(level), lf));
            k = int(levels.size()) - 1;
        }
        squares[k].first += std::hypot(b.bx - b.ax, b.by - b.ay) / b.width;
    }
    return squares;
}

// A winding's bars with their metals' conductivity; empty when a level's
// metal is not a conductor with a thickness.
QList<cConductorPiece> conductorPieces(const cBars& winding, const cSonProject& built, const QStringList& metalNames)
{
    const double lf = const_cast<cSonProject&>(built).dimensions.lengthFactor();
    QList<cConductorPiece> pieces;
    for (int i = 0; i < winding.bars.size(); ++i) {
        const cSheetMetal metal = sheetMetal(built.geo.metals, metalNames.value(winding.kept.at(i).level), lf);
        if (metal.kind != cSheetMetal::normal || !(metal.conductivity > 0) || !(winding.bars.at(i).thickness > 0))
            return {};
        pieces << cConductorPiece {winding.bars.at(i), metal.conductivity};
    }
    return pieces;
}

double resistanceOf(const QList<QPair<double, cSheetMetal>>& squares, double frequency)
{
    double r = 0;
    for (const auto& [n, metal] : squares)
        r += n * metal.sheetResistance(frequency);
    return r;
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
    return spiralIsTransformer(shape);
}

double cWindingsModel::resistancePrimary(double frequency) const
{
    return resistanceOf(primarySquares, frequency);
}

double cWindingsModel::resistanceSecondary(double frequency) const
{
    return resistanceOf(secondarySquares, frequency);
}

double cWindingsModel::qualityPrimary(double frequency) const
{
    return 2 * pi * frequency * inductancePrimary / resistancePrimary(frequency);
}

double cWindingsModel::qualitySecondary(double frequency) const
{
    return 2 * pi * frequency * inductanceSecondary / resistanceSecondary(frequency);
}

cWindingsAtFrequency windingsAtFrequency(const cWindingsModel& model, double frequency, int maxFilaments)
{
    cWindingsAtFrequency out;
    out.frequency = frequency;
    if (!model.valid) {
        out.reason = model.invalidReason;
        return out;
    }
    if (!(frequency > 0)) {
        out.reason = QStringLiteral("the frequency is not above 0");
        return out;
    }
    if (model.primaryPieces.isEmpty() || model.secondaryPieces.isEmpty()) {
        out.reason = QStringLiteral("a level's metal has no conductivity and thickness");
        return out;
    }
    const QList<cConductorPiece> both = model.primaryPieces + model.secondaryPieces;
    // Fewer than three filaments a piece resolve neither skin nor proximity.
    if (3 * both.size() > maxFilaments) {
        out.reason = QStringLiteral("the windings have %1 pieces, too many for %2 filaments")
                         .arg(both.size())
                         .arg(maxFilaments);
        return out;
    }
    // Each winding meshed as finely as in the pair, so that the differences
    // below compare like with like.
    const int share = int(maxFilaments * double(model.primaryPieces.size()) / both.size());
    const cFilamentSolve first(model.primaryPieces, frequency, std::max(3 * int(model.primaryPieces.size()), share));
    const cFilamentSolve second(model.secondaryPieces, frequency,
                                std::max(3 * int(model.secondaryPieces.size()), maxFilaments - share));
    const cFilamentSolve series(both, frequency, maxFilaments);
    const double omega = 2 * pi * frequency;
    const std::complex<double> z1 = first.impedance(frequency);
    const std::complex<double> z2 = second.impedance(frequency);
    const std::complex<double> z = series.impedance(frequency);
    const double mutualDc = (series.dcInductance() - first.dcInductance() - second.dcInductance()) / 2;
    const double mutual = (z.imag() - z1.imag() - z2.imag()) / (2 * omega);
    out.resistancePrimary = z1.real();
    out.resistanceSecondary = z2.real();
    out.inductancePrimary = model.inductancePrimary + z1.imag() / omega - first.dcInductance();
    out.inductanceSecondary = model.inductanceSecondary + z2.imag() / omega - second.dcInductance();
    out.mutualInductance = model.mutualInductance + mutual - mutualDc;
    out.coupling = out.mutualInductance / std::sqrt(out.inductancePrimary * out.inductanceSecondary);
    out.qualityPrimary = omega * out.inductancePrimary / out.resistancePrimary;
    out.qualitySecondary = omega * out.inductanceSecondary / out.resistanceSecondary;
    out.filaments = series.filamentCount();
    const double numbers[] = {out.resistancePrimary, out.resistanceSecondary, out.inductancePrimary,
                              out.inductanceSecondary, out.coupling, out.qualityPrimary, out.qualitySecondary};
    for (double v : numbers) {
        if (!std::isfinite(v)) {
            out.reason = QStringLiteral("the filament solve gives numbers that are not finite");
            return out;
        }
    }
    out.solved = true;
    return out;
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
    const std::unique_ptr<cRoundSpiral> generator = spiralGenerator(parameters, &metals, &functions);
    const cBars first = windingBars(generator->conductorPath(&built), built, metalNames);
    const cBars second = windingBars(generator->secondaryPath(&built), built, metalNames);
    if (first.bars.isEmpty() || second.bars.isEmpty()) {
        model.invalidReason = QStringLiteral("a winding has no conductor path on the template's levels");
        return model;
    }
    const cInductanceSum sum = partialInductanceSum(first.bars + second.bars, int(first.bars.size()));
    model.inductancePrimary = sum.first;
    model.inductanceSecondary = sum.second;
    model.mutualInductance = sum.mutual;
    model.coupling = sum.mutual / std::sqrt(sum.first * sum.second);
    const cConductorPath primaryPath = generator->conductorPath(&built);
    if (!primaryPath.centerTap.isEmpty() && primaryPath.symmetryIndex > 0) {
        cConductorPath halves[2];
        halves[0].segments = primaryPath.segments.mid(0, primaryPath.symmetryIndex);
        halves[1].segments = primaryPath.segments.mid(primaryPath.symmetryIndex);
        const cBars a = windingBars(halves[0], built, metalNames);
        const cBars b = windingBars(halves[1], built, metalNames);
        if (!a.bars.isEmpty() && !b.bars.isEmpty()) {
            const cInductanceSum ab = partialInductanceSum(a.bars + b.bars, int(a.bars.size()));
            const cInductanceSum as = partialInductanceSum(a.bars + second.bars, int(a.bars.size()));
            const cInductanceSum bs = partialInductanceSum(b.bars + second.bars, int(b.bars.size()));
            model.centreTapped = true;
            model.inductanceHalf[0] = ab.first;
            model.inductanceHalf[1] = ab.second;
            model.mutualHalves = ab.mutual;
            model.mutualHalfSecondary[0] = as.mutual;
            model.mutualHalfSecondary[1] = bs.mutual;
        }
    }
    const cConductorPath secondaryPath = generator->secondaryPath(&built);
    if (parameters.shape == spiralTransformer && !primaryPath.centerTap.isEmpty()
        && !secondaryPath.centerTap.isEmpty()) {
        // Each winding cut at its tap, where the tap lead leaves its turns.
        cBars halves[4];
        bool cut = true;
        for (int k = 0; k < 2 && cut; ++k) {
            cConductorPath before;
            cConductorPath after;
            double x = 0;
            double y = 0;
            cut = conductorTrackMiddle(k == 0 ? primaryPath : secondaryPath, &x, &y, &before.segments,
                                       &after.segments);
            halves[2 * k] = windingBars(before, built, metalNames);
            halves[2 * k + 1] = windingBars(after, built, metalNames);
        }
        for (int i = 0; i < 4 && cut; ++i)
            cut = !halves[i].bars.isEmpty();
        if (cut) {
            model.windingsTapped = true;
            for (int i = 0; i < 4; ++i) {
                for (int j = i + 1; j < 4; ++j) {
                    const cInductanceSum pair =
                        partialInductanceSum(halves[i].bars + halves[j].bars, int(halves[i].bars.size()));
                    model.tapHalf[i] = pair.first;
                    model.tapHalf[j] = pair.second;
                    model.tapMutual[i][j] = model.tapMutual[j][i] = pair.mutual;
                }
            }
        }
    }
    model.primarySquares = squaresByLevel(first, built, metalNames);
    model.secondarySquares = squaresByLevel(second, built, metalNames);
    model.primaryPieces = conductorPieces(first, built, metalNames);
    model.secondaryPieces = conductorPieces(second, built, metalNames);

    const double lf = built.dimensions.lengthFactor();
    const QList<cSonLayer>& layers = built.geo.layers;
    auto erel = [&](int k) { return k >= 0 && k < layers.size() && layers.at(k).erel > 0 ? layers.at(k).erel : 1.0; };
    const double w = parameters.spiralWidth;
    const double s = parameters.spacing;
    if (parameters.shape == spiralStackedTransformer) {
        // One winding over the other: the plates where their tracks
        // overlap, through the layers between the two levels.
        const int a = first.kept.first().level;
        const int b = second.kept.first().level;
        double elastance = 0;
        for (int k = std::min(a, b) + 1; k <= std::max(a, b) && k < layers.size(); ++k)
            elastance += layers.at(k).thickness * lf / (epsilon0 * erel(k));
        double area = 0;
        parallelRuns(first.kept, second.kept, false, 0, w, [&](double d, double overlap) {
            area += overlap * std::max(0.0, w - d);
        });
        model.overlapArea = area * lf * lf;
        model.capacitance = elastance > 0 ? model.overlapArea / elastance : 0;
    } else {
        // Side by side on the spiral level, in the layers above and below it.
        const int level = first.kept.first().level;
        const double er = (erel(level) + erel(level + 1)) / 2;
        const double t = sheetMetal(built.geo.metals, metalNames.value(level), lf).thickness;
        double beside = 0;
        parallelRuns(first.kept, second.kept, true, w + s, 0.2 * (w + s),
                     [&](double, double overlap) { beside += overlap; });
        model.besideLength = beside * lf;
        model.capacitance = model.besideLength * coplanarStripCapacitance(w * lf, s * lf, t, er);
    }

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
