#include "shieldring.h"

#include "layoutexport.h"
#include "sontemplate.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// Up to the grid (a value already on it stays).
double ceilTo(double value, double grid)
{
    return grid > 0 ? std::ceil(value / grid - 1e-6) * grid : value;
}
double roundTo(double value, double grid)
{
    return grid > 0 ? std::round(value / grid) * grid : value;
}
double floorTo(double value, double grid)
{
    return grid > 0 ? std::floor(value / grid + 1e-6) * grid : value;
}

double unitsPerUm(const cSonProject& project)
{
    return 1000 / layoutNanometresPerUnit(project.dimensions.lng);
}

double gridOf(const cSonProject& project)
{
    return designRulesOf(project).grid * unitsPerUm(project);
}

QString number(double value)
{
    return QString::number(value, 'g', 10);
}

// The project's point of (u, v) about the box centre, v upwards.
cSonVertex vertex(const cSonBox& box, double u, double v)
{
    return cSonVertex(box.xWidth / 2 + u, box.yWidth / 2 - v);
}

cSonPolygon polygon(const cSonBox& box, const QList<QPointF>& ring, int id, int level, int metal)
{
    cSonPolygon result(id, level, metal, QStringLiteral("N"));
    for (const QPointF& p : ring)
        result.vertices << vertex(box, p.x(), p.y());
    result.vertices << result.vertices.first();
    return result;
}

QList<QPointF> corners(const cShieldRect& r)
{
    return {QPointF(r.u0, r.v0), QPointF(r.u1, r.v0), QPointF(r.u1, r.v1), QPointF(r.u0, r.v1)};
}

// The ring's outer edge about the box centre.
void ringOuter(const cShieldRingGeometry& g, double* left, double* right, double* bottom, double* top)
{
    *left = g.ringInnerLeft - g.ringWidth;
    *right = g.ringInnerRight + g.ringWidth;
    *bottom = g.ringInnerBottom - g.ringWidth;
    *top = g.ringInnerTop + g.ringWidth;
}

// Lengths that are numbers, 0 (the default) or above.
bool sound(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return v >= 0 && v <= 1e6; });
}
bool shieldSound(const cShieldOptions& shield)
{
    return sound({shield.width, shield.slot});
}
bool ringSound(const cGuardRingOptions& ring)
{
    return sound({ring.distance, ring.width});
}

} // namespace

cShieldRingGeometry shieldRingGeometry(const QRectF& footprint, const cSonBox& box, const cShieldOptions& shield,
                                       const cGuardRingOptions& ring, double trackWidth, double spacing, double grid)
{
    cShieldRingGeometry g;
    g.grid = grid;
    // The footprint about the box centre, v upwards, widened to the grid.
    const double left = floorTo(footprint.left() - box.xWidth / 2, grid);
    const double right = ceilTo(footprint.right() - box.xWidth / 2, grid);
    const double bottom = floorTo(box.yWidth / 2 - footprint.bottom(), grid);
    const double top = ceilTo(box.yWidth / 2 - footprint.top(), grid);
    g.centreU = roundTo((left + right) / 2, grid);
    g.centreV = roundTo((bottom + top) / 2, grid);
    g.stripWidth = ceilTo(shield.width > 0 ? shield.width : trackWidth, grid);
    g.slot = ceilTo(shield.slot > 0 ? shield.slot : spacing, grid);
    const double half = std::max({g.centreU - left, right - g.centreU, g.centreV - bottom, top - g.centreV});
    // The strips cover the spiral; the frame lies outside it.
    g.shieldHalf = ceilTo(half, grid) + g.stripWidth;
    const double distance = ceilTo(ring.distance > 0 ? ring.distance : 2 * trackWidth, grid);
    g.ringWidth = ceilTo(ring.width > 0 ? ring.width : trackWidth, grid);
    g.ringInnerLeft = left - distance;
    g.ringInnerRight = right + distance;
    g.ringInnerBottom = bottom - distance;
    g.ringInnerTop = top + distance;
    return g;
}

QList<QList<cShieldRect>> shieldStrips(const cShieldRingGeometry& g)
{
    const double w = g.stripWidth;
    const double s = g.slot;
    const double inner = g.shieldHalf - w; // the frame's inner edge
    const double pitch = w + s;
    // Strip edges at a0 + j pitch, one strip about the middle; all on the
    // grid when w and s are (half the width rounded down to a whole step).
    const double a0 = -floorTo(w / 2, g.grid);
    QList<cShieldRect> right;
    if (!(w > 0 && s > 0 && inner > 0))
        return {right, right, right, right};
    const int first = int(std::ceil((-(inner - s) - a0) / pitch - 1e-9));
    const int last = int(std::floor((inner - s - w - a0) / pitch + 1e-9));
    for (int j = first; j <= last; ++j) {
        const double a = a0 + j * pitch;
        // The strip ends a slot short of the diagonals, in a step.
        const double start = std::max(std::fabs(a), std::fabs(a + w)) + s;
        if (inner - start >= w)
            right << cShieldRect {start, a, inner, a + w};
    }
    // The other quarters by turning the right one a quarter at a time.
    QList<QList<cShieldRect>> quarters {right, {}, {}, {}};
    for (const cShieldRect& r : right) {
        quarters[1] << cShieldRect {-r.v1, r.u0, -r.v0, r.u1};   // (u, v) -> (-v, u)
        quarters[2] << cShieldRect {-r.u1, -r.v1, -r.u0, -r.v0}; // (u, v) -> (-u, -v)
        quarters[3] << cShieldRect {r.v0, -r.u1, r.v1, -r.u0};   // (u, v) -> (v, -u)
    }
    for (QList<cShieldRect>& quarter : quarters) {
        for (cShieldRect& r : quarter) {
            r.u0 += g.centreU;
            r.u1 += g.centreU;
            r.v0 += g.centreV;
            r.v1 += g.centreV;
        }
    }
    return quarters;
}

QList<QPointF> shieldFrame(const cShieldRingGeometry& g)
{
    const double h = g.shieldHalf;
    const double i = h - g.stripWidth;
    const double s = g.slot;
    QList<QPointF> ring {{h, i - s}, {h, -h}, {-h, -h}, {-h, h}, {h, h}, {h, i}, {-i, i}, {-i, -i}, {i, -i}, {i, i - s}};
    for (QPointF& p : ring)
        p += QPointF(g.centreU, g.centreV);
    return ring;
}

QList<cShieldRect> guardRingBars(const cShieldRingGeometry& g)
{
    double left, right, bottom, top;
    ringOuter(g, &left, &right, &bottom, &top);
    return {{left, g.ringInnerTop, right, top},
            {left, bottom, right, g.ringInnerBottom},
            {left, g.ringInnerBottom, g.ringInnerLeft, g.ringInnerTop},
            {g.ringInnerRight, g.ringInnerBottom, right, g.ringInnerTop}};
}

void shieldRingAdd(cSonProject* built, const QRectF& footprint, const cShieldOptions& shield,
                   const cGuardRingOptions& ring, double trackWidth, double spacing, const QList<int>& metalIndices)
{
    if ((!shield.active() || !shieldSound(shield)) && (!ring.active() || !ringSound(ring)))
        return;
    const cShieldRingGeometry g =
        shieldRingGeometry(footprint, built->geo.box, shield, ring, trackWidth, spacing, gridOf(*built));
    int id = 0;
    for (const cSonPolygon& p : built->geo.polygons)
        id = std::max(id, p.polygonId);
    const cSonBox box = built->geo.box;
    if (shield.active() && shieldSound(shield)) {
        const int metal = metalIndices.value(shield.level, -1);
        built->geo.polygons << polygon(box, shieldFrame(g), ++id, shield.level, metal);
        for (const QList<cShieldRect>& quarter : shieldStrips(g)) {
            for (const cShieldRect& r : quarter)
                built->geo.polygons << polygon(box, corners(r), ++id, shield.level, metal);
        }
    }
    for (const int level : ringSound(ring) ? ring.levels : QList<int>()) {
        if (level < 0)
            continue;
        for (const cShieldRect& r : guardRingBars(g))
            built->geo.polygons << polygon(box, corners(r), ++id, level, metalIndices.value(level, -1));
    }
}

QRectF guardRingOuter(const cSonProject& built, const QRectF& footprint, const cShieldOptions& shield,
                      const cGuardRingOptions& ring, double trackWidth, double spacing)
{
    if (!ring.active())
        return QRectF();
    const cShieldRingGeometry g =
        shieldRingGeometry(footprint, built.geo.box, shield, ring, trackWidth, spacing, gridOf(built));
    double left, right, bottom, top;
    ringOuter(g, &left, &right, &bottom, &top);
    const cSonVertex a = vertex(built.geo.box, left, top);
    const cSonVertex b = vertex(built.geo.box, right, bottom);
    return QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y));
}

QList<cShieldRingProblem> shieldRingProblems(const cSonProject& spiral, const QRectF& footprint,
                                             const cShieldOptions& shield, const cGuardRingOptions& ring,
                                             double trackWidth, double spacing, const QStringList& layerFunctions)
{
    QList<cShieldRingProblem> problems;
    if (!shield.active() && !ring.active())
        return problems;
    const int levels = sonnetLevelCount(spiral);
    const cDesignRules rules = designRulesOf(spiral);
    const double perUm = unitsPerUm(spiral);
    const double grid = rules.grid * perUm;
    const QString unit = spiral.dimensions.lng;
    auto length = [&](double value) { return number(value) + QLatin1Char(' ') + unit; };
    const cShieldRingGeometry g =
        shieldRingGeometry(footprint, spiral.geo.box, shield, ring, trackWidth, spacing, grid);

    // The levels of the spiral's metal (by function), and the highest (smallest number) spiral level.
    QList<int> used;
    int topSpiral = levels;
    for (int k = 0; k < layerFunctions.size(); ++k) {
        const QString& function = layerFunctions.at(k);
        if (function == QLatin1String("spiral") || function == QLatin1String("bridge")
            || function == QLatin1String("secondary"))
            used << k;
        if (function == QLatin1String("spiral"))
            topSpiral = std::min(topSpiral, k);
    }
    auto levelProblem = [&](int level, const char* what, bool below) -> QString {
        if (level < 0 || level >= levels)
            return QStringLiteral("The %1 is on level %2, which the template does not have (levels 0 to %3).")
                .arg(QLatin1String(what))
                .arg(level)
                .arg(levels - 1);
        if (used.contains(level))
            return QStringLiteral("The %1 is on level %2, which carries the spiral's metal (%3): choose a level "
                                  "without it.")
                .arg(QLatin1String(what))
                .arg(level)
                .arg(layerFunctions.value(level));
        if (below && level < topSpiral)
            return QStringLiteral("The %1 is on level %2, above the spiral (level %3): choose a level below it.")
                .arg(QLatin1String(what))
                .arg(level)
                .arg(topSpiral);
        return QString();
    };
    auto outside = [&](double left, double right, double bottom, double top) {
        const double hx = spiral.geo.box.xWidth / 2, hy = spiral.geo.box.yWidth / 2;
        return left <= -hx || right >= hx || bottom <= -hy || top >= hy;
    };
    auto rule = [&](const QString& id, const QString& name, double value, double ruleUm, const QString& what,
                    int level) {
        if (ruleUm > 0 && value < ruleUm * perUm * (1 - 1e-9))
            problems << cShieldRingProblem {id, QStringLiteral("%1 %2 is below the %3 on level %4 of %5 um (design "
                                                               "rules).")
                                                    .arg(name, length(value), what)
                                                    .arg(level)
                                                    .arg(number(ruleUm))};
    };

    if (shield.active() && !shieldSound(shield))
        problems << cShieldRingProblem {QStringLiteral("shield-value"),
                                        QStringLiteral("The shield's strip width and slot must be lengths above 0 "
                                                       "(empty for the defaults).")};
    if (ring.active() && !ringSound(ring))
        problems << cShieldRingProblem {QStringLiteral("ring-value"),
                                        QStringLiteral("The guard ring's distance and width must be lengths above 0 "
                                                       "(empty for the defaults).")};
    if (!problems.isEmpty())
        return problems;
    if (shield.active()) {
        const QString level = levelProblem(shield.level, "shield", true);
        if (!level.isEmpty()) {
            problems << cShieldRingProblem {QStringLiteral("shield-level"), level};
        } else {
            const cMetalRule metal = rules.metal(shield.level);
            rule(QStringLiteral("shield-rule"), QStringLiteral("Shield strip width"), g.stripWidth, metal.width,
                 QStringLiteral("minimum width"), shield.level);
            rule(QStringLiteral("shield-rule"), QStringLiteral("Shield slot"), g.slot, metal.spacing,
                 QStringLiteral("minimum spacing"), shield.level);
        }
        const double h = g.shieldHalf;
        if (outside(g.centreU - h, g.centreU + h, g.centreV - h, g.centreV + h))
            problems << cShieldRingProblem {QStringLiteral("shield-box"),
                                            QStringLiteral("The shield, %1 square, does not fit inside the %2 by %3 "
                                                           "box: make the box larger.")
                                                .arg(length(2 * h), number(spiral.geo.box.xWidth),
                                                     length(spiral.geo.box.yWidth))};
        if (shieldStrips(g).first().isEmpty())
            problems << cShieldRingProblem {QStringLiteral("shield-strips"),
                                            QStringLiteral("The shield holds no strip: its strip width %1 and slot "
                                                           "%2 are too large for the spiral.")
                                                .arg(length(g.stripWidth), length(g.slot))};
    }
    if (ring.active()) {
        double left, right, bottom, top;
        ringOuter(g, &left, &right, &bottom, &top);
        for (const int k : ring.levels) {
            const QString level = levelProblem(k, "guard ring", false);
            if (!level.isEmpty()) {
                problems << cShieldRingProblem {QStringLiteral("ring-level"), level};
                continue;
            }
            rule(QStringLiteral("ring-rule"), QStringLiteral("Guard ring width"), g.ringWidth, rules.metal(k).width,
                 QStringLiteral("minimum width"), k);
            if (shield.active() && k == shield.level) {
                // Clear of the shield by the spacing rule, and never touching it.
                const double gap = std::min({g.ringInnerRight - (g.centreU + g.shieldHalf),
                                             (g.centreU - g.shieldHalf) - g.ringInnerLeft,
                                             g.ringInnerTop - (g.centreV + g.shieldHalf),
                                             (g.centreV - g.shieldHalf) - g.ringInnerBottom});
                const double need = std::max(rules.metal(k).spacing * perUm, 0.0);
                if (gap <= 0 || gap < need * (1 - 1e-9))
                    problems << cShieldRingProblem {QStringLiteral("ring-shield"),
                                                    QStringLiteral("The guard ring on level %1 comes %2 from the "
                                                                   "shield on that level%3: take a larger distance.")
                                                        .arg(k)
                                                        .arg(length(gap),
                                                             need > 0 ? QStringLiteral(", below the spacing of %1 um "
                                                                                       "(design rules)")
                                                                            .arg(number(rules.metal(k).spacing))
                                                                      : QString())};
            }
        }
        if (outside(left, right, bottom, top))
            problems << cShieldRingProblem {QStringLiteral("ring-box"),
                                            QStringLiteral("The guard ring, %1 by %2 outside, does not fit inside the "
                                                           "%3 by %4 box: take a smaller distance or width, or make "
                                                           "the box larger.")
                                                .arg(length(right - left), length(top - bottom),
                                                     number(spiral.geo.box.xWidth), length(spiral.geo.box.yWidth))};
    }
    return problems;
}
