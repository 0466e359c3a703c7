#include "spiralchecks.h"

#include "designrules.h"
#include "layoutexport.h"
#include "spiralestimate.h"
#include "interleavedtransformer.h"
#include "stackedspiral.h"
#include "symmetricbalun.h"

#include <QRectF>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

// Counted for spiralWorkCount (spiralcreation.cpp).
extern std::atomic<long long> spiralChecks;

namespace {

using Severity = cSpiralProblem::Severity;

class cProblems
{
public:
    explicit cProblems(QString unit)
        : unit(std::move(unit))
    {
    }

    void add(Severity severity, const QString& id, const QString& text, QVector<QPointF> where = {})
    {
        list.append(cSpiralProblem {severity, id, text, std::move(where)});
    }
    // A length with the unit after it: "12.5 um".
    QString length(double value) const
    {
        return unit.isEmpty() ? estimateNumberText(value) : estimateNumberText(value) + QLatin1Char(' ') + unit;
    }

    const QString unit;
    QVector<cSpiralProblem> list;
    QString ruleReason; // why a rule is taken with an allowance, ", ..."
};

QString number(double value)
{
    return estimateNumberText(value);
}

// "1 polygon", "3 polygons".
QString count(int n, const char* thing)
{
    return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(thing)).arg(n == 1 ? QString() : QStringLiteral("s"));
}

// ---------------------------------------------------------------- values

void checkLength(cProblems& p, const QString& id, const QString& name, double value)
{
    if (!std::isfinite(value)) {
        p.add(cSpiralProblem::Error, id, QStringLiteral("%1 is empty or not a number.").arg(name));
    } else if (value < spiralMinimumLength || value > spiralMaximumLength) {
        p.add(cSpiralProblem::Error, id,
              QStringLiteral("%1 %2 is outside %3 to %4.")
                  .arg(name, p.length(value), number(spiralMinimumLength), p.length(spiralMaximumLength)));
    }
}

void checkTurns(cProblems& p, const cSpiralParameters& s)
{
    const double t = s.turns;
    const bool transformer = spiralIsTransformer(s.shape);
    const bool whole = spiralIsDifferential(s.shape) || transformer;
    const double maximum = whole ? spiralMaximumWholeTurns : spiralMaximumQuarterTurns;
    const double step = whole ? 1 : 0.25;
    if (!std::isfinite(t)) {
        p.add(cSpiralProblem::Error, QStringLiteral("value-turns"), QStringLiteral("Turns is empty or not a number."));
    } else if (t < 1 || t > maximum) {
        p.add(cSpiralProblem::Error, QStringLiteral("value-turns"),
              QStringLiteral("Turns %1 is outside 1 to %2.").arg(number(t), number(maximum)));
    } else if (std::fabs(t / step - std::round(t / step)) > 1e-9) {
        const double below = std::floor(t / step) * step;
        const double above = std::ceil(t / step) * step;
        p.add(cSpiralProblem::Error, QStringLiteral("value-turns-step"),
              transformer ? QStringLiteral("Turns %1 is not a whole number (the transformer takes whole turns, so "
                                           "that each winding ends beside its underpass): take %2 or %3.")
                                .arg(number(t), number(below), number(above))
              : whole ? QStringLiteral("Turns %1 is not a whole number (the differential shapes take whole turns): "
                                     "take %2 or %3.")
                          .arg(number(t), number(below), number(above))
                    : QStringLiteral("Turns %1 is not a quarter step: take %2 or %3.")
                          .arg(number(t), number(below), number(above)));
    } else if (s.shape == spiralBalun && !cSymmetricBalun::turnsAllowed(t, 1)) {
        p.add(cSpiralProblem::Error, QStringLiteral("value-turns-balun"),
              QStringLiteral("Turns %1 is more than the balun draws: each winding takes 1 or 2 turns (with more, "
                             "two crossings of one band would interlock, four connections crossing pairwise, which "
                             "three levels cannot draw).")
                  .arg(number(t)));
    } else if (s.shape == spiralStacked && !cStackedSpiral::turnsAllowed(t)) {
        p.add(cSpiralProblem::Error, QStringLiteral("value-turns-stacked"),
              QStringLiteral("Turns %1 would end both spirals on the same wall, one above the other (the stacked "
                             "inductor takes k + 1/4 or k + 3/4 turns, so its ports face opposite walls): take %2.")
                  .arg(number(t), t - 0.25 >= 1 ? QStringLiteral("%1 or %2").arg(number(t - 0.25), number(t + 0.25))
                                                : number(t + 0.25)));
    }
}

void checkSides(cProblems& p, const cSpiralParameters& s)
{
    if (!spiralIsPolygonal(s.shape) || (spiralIsTransformer(s.shape) && s.round))
        return;
    if (s.sides < spiralMinimumSides || s.sides > spiralMaximumSides) {
        p.add(cSpiralProblem::Error, QStringLiteral("value-sides"),
              QStringLiteral("Sides %1 is outside %2 to %3.").arg(s.sides).arg(spiralMinimumSides).arg(spiralMaximumSides));
    } else if ((s.shape == spiralNSidedDifferential || spiralIsTransformer(s.shape)) && s.sides % 2 != 0) {
        p.add(cSpiralProblem::Error, QStringLiteral("value-sides-odd"),
              QStringLiteral("Sides %1 is odd (the %2 takes an even number): take %3 or %4.")
                  .arg(s.sides)
                  .arg(s.shape == spiralBalun ? QStringLiteral("balun, whose halves meet at vertical sides,")
                       : spiralIsTransformer(s.shape) ? QStringLiteral("transformer, whose secondary is the primary "
                                                                       "turned by half a turn,")
                                                      : QStringLiteral("n-sided differential spiral"))
                  .arg(s.sides - 1)
                  .arg(s.sides + 1));
    }
}

// The bridge width is used by the single-ended shapes and, as centre-tap
// width, by the differential ones with a centre tap; the feed spacing only
// with "Auto" off.
bool usesBridgeWidth(const cSpiralParameters& s)
{
    if (s.shape == spiralStacked)
        return false; // the lower spiral is as wide as the upper
    return !spiralIsDifferential(s.shape) || s.centerTap;
}

bool usesFeedSpacing(const cSpiralParameters& s)
{
    return spiralIsDifferential(s.shape) && !s.feedSpacingAuto;
}

QString bridgeName(const cSpiralParameters& s)
{
    return spiralIsDifferential(s.shape) ? QStringLiteral("Center tap width") : QStringLiteral("Bridge width");
}

// The transformers' secondary: whole turns, 0 for the primary's. Each
// winding ends on a whole turn beside its own underpass, so the ratios the
// windings allow are those of whole numbers: said with the primary's turns.
void checkSecondaryTurns(cProblems& p, const cSpiralParameters& s)
{
    const double t = s.secondaryTurns;
    if (!spiralIsTransformer(s.shape) || t == 0)
        return;
    if (s.shape == spiralBalun) {
        if (!cSymmetricBalun::turnsAllowed(1, t))
            p.add(cSpiralProblem::Error, QStringLiteral("value-secondary-turns"),
                  QStringLiteral("Secondary turns %1 is not 1 or 2 (0 takes the primary's): the balun's windings "
                                 "take 1 or 2 turns each.")
                      .arg(number(t)));
        return;
    }
    if (!std::isfinite(t) || t < 1 || t > spiralMaximumWholeTurns || t != std::floor(t)) {
        const double n1 = s.turns;
        const bool wholePrimary = std::isfinite(n1) && n1 >= 1 && n1 == std::floor(n1);
        const QString ratios = wholePrimary ? QStringLiteral(": the windings allow the ratios %1:1 to %1:%2 in whole "
                                                             "turns")
                                                  .arg(number(n1), number(spiralMaximumWholeTurns))
                                            : QString();
        p.add(cSpiralProblem::Error, QStringLiteral("value-secondary-turns"),
              QStringLiteral("Secondary turns %1 is not a whole number from 1 to %2 (0 takes the primary's)%3.")
                  .arg(number(t), number(spiralMaximumWholeTurns), ratios));
    }
}

void checkValues(cProblems& p, const cSpiralParameters& s)
{
    checkTurns(p, s);
    checkSecondaryTurns(p, s);
    checkSides(p, s);
    if (s.angles45
        && !((s.shape == spiralNSided || s.shape == spiralNSidedDifferential) && (s.sides == 4 || s.sides == 8)))
        p.add(cSpiralProblem::Error, QStringLiteral("value-45-degree"),
              QStringLiteral("The 45-degree layout takes the n-sided spiral with 4 or 8 sides: take 8 sides, or "
                             "draw without it."));
    checkLength(p, QStringLiteral("value-width"), QStringLiteral("Width"), s.spiralWidth);
    checkLength(p, QStringLiteral("value-spacing"), QStringLiteral("Spacing"), s.spacing);
    checkLength(p, QStringLiteral("value-radius"), QStringLiteral("Inner radius"), s.radius);
    if (usesBridgeWidth(s))
        checkLength(p, QStringLiteral("value-bridge-width"), bridgeName(s), s.bridgeWidth);
    if (usesFeedSpacing(s))
        checkLength(p, QStringLiteral("value-feed-spacing"), QStringLiteral("Feed spacing"), s.feedSpacing);
}

// ---------------------------------------------------------------- shape bounds and levels

void checkShapeBounds(cProblems& p, const cSpiralParameters& s, const cSonProject* project)
{
    // The radius is the first turn's centre line: below half the width the
    // track runs across the centre and overlaps itself.
    if (s.radius < s.spiralWidth / 2) {
        p.add(cSpiralProblem::Error, QStringLiteral("radius-width"),
              QStringLiteral("Inner radius %1 is less than half the width (%2): the track would run through the "
                             "centre.")
                  .arg(p.length(s.radius), p.length(s.spiralWidth / 2)));
    } else if (spiralRadiusTooSmall(s, project)) {
        p.add(cSpiralProblem::Error, QStringLiteral("radius-minimum"),
              QStringLiteral("Inner radius must exceed %1.").arg(p.length(spiralMinimumRadius(s, project))));
    }
    if (usesFeedSpacing(s) && spiralFeedSpacingTooLarge(s)) {
        p.add(cSpiralProblem::Warning, QStringLiteral("feed-spacing-limit"),
              QStringLiteral("Feed spacing to large! %1 is more than the %2 the crossings leave "
                             "(width / sqrt 2 + width + spacing).")
                  .arg(p.length(s.feedSpacing), p.length(spiralFeedSpacingLimit(s))));
    }
}

void checkLevels(cProblems& p, const cSpiralParameters& s, const QStringList& layerFunctions)
{
    // Without a spiral level the project would hold no track, feed or port 1.
    if (!spiralHasSpiralLevel(layerFunctions)) {
        p.add(cSpiralProblem::Error, QStringLiteral("level-no-spiral"),
              QStringLiteral("No layer for spiral selected: give one level the function spiral (Edit Layers)."));
        return;
    }
    if (s.shape == spiralStackedTransformer) {
        const int secondary = int(layerFunctions.indexOf(QStringLiteral("secondary")));
        const int spiral = int(layerFunctions.indexOf(QStringLiteral("spiral")));
        const int bridge = int(layerFunctions.indexOf(QStringLiteral("bridge")));
        if (secondary < 0) {
            p.add(cSpiralProblem::Error, QStringLiteral("level-no-secondary"),
                  QStringLiteral("No layer for the secondary selected: the stacked transformer draws its secondary "
                                 "on the level with the function secondary (Edit Layers)."));
        } else if (bridge >= 0 && std::min(secondary, bridge) < spiral && spiral < std::max(secondary, bridge)) {
            p.add(cSpiralProblem::Error, QStringLiteral("level-secondary-order"),
                  QStringLiteral("The spiral level lies between the secondary and the bridge level: the "
                                 "secondary's via would pass the primary's track. Put the bridge level on the "
                                 "secondary's side (Edit Layers)."));
        }
    }
    if (s.shape == spiralBalun) {
        const int secondary = int(layerFunctions.indexOf(QStringLiteral("secondary")));
        const int spiral = int(layerFunctions.indexOf(QStringLiteral("spiral")));
        const int bridge = int(layerFunctions.indexOf(QStringLiteral("bridge")));
        if (secondary < 0) {
            p.add(cSpiralProblem::Error, QStringLiteral("level-no-secondary"),
                  QStringLiteral("No third level selected: where the balun's turns cross over, the other winding's "
                                 "track runs across the crossing, three connections crossing pairwise; it takes "
                                 "the level with the function secondary besides spiral and bridge (Edit Layers)."));
        } else if (bridge >= 0 && std::min(spiral, bridge) < secondary && secondary < std::max(spiral, bridge)) {
            p.add(cSpiralProblem::Error, QStringLiteral("level-secondary-order"),
                  QStringLiteral("The secondary level lies between the spiral and the bridge level: the crossings' "
                                 "vias would pass the primary's feeds. Put it above or below both (Edit Layers)."));
        }
    }
    if (layerFunctions.contains(QStringLiteral("bridge")))
        return;
    if (s.shape == spiralBalun) {
        p.add(cSpiralProblem::Error, QStringLiteral("level-no-bridge"),
              QStringLiteral("No layer for bridge selected: one piece of each of the balun's crossings runs on the "
                             "bridge level (Edit Layers)."));
    } else if (spiralIsTransformer(s.shape)) {
        p.add(cSpiralProblem::Error, QStringLiteral("level-no-bridge"),
              QStringLiteral("No layer for bridge selected: the transformer's windings leave their inner ends on "
                             "underpasses on the bridge level to ports 2 and 4 (Edit Layers)."));
    } else if (s.shape == spiralStacked) {
        p.add(cSpiralProblem::Error, QStringLiteral("level-no-bridge"),
              QStringLiteral("No layer for bridge selected: the stacked inductor draws its lower spiral, which "
                             "leads to port 2, on the bridge level (Edit Layers)."));
    } else if (spiralIsDifferential(s.shape)) {
        p.add(cSpiralProblem::Warning, QStringLiteral("level-no-bridge"),
              s.centerTap ? QStringLiteral("No layer for bridge selected: the crossings get no underpass and the "
                                           "center tap (port 3) is missing.")
                          : QStringLiteral("No layer for bridge selected: the crossings get no underpass."));
    } else {
        p.add(cSpiralProblem::Warning, QStringLiteral("level-no-bridge"),
              QStringLiteral("No layer for bridge selected: the spiral gets no underpass, so it has one port only and "
                             "a reference plane for port 2, which does not exist."));
    }
}

// The template's own circuit (a shield strip the user drew, say) is
// replaced by the spiral: said, with how much goes. A note, as the template
// file keeps it and a project written before serves as a template too.
void checkTemplateCircuit(cProblems& p, const cSonProject& project)
{
    const int polygons = int(project.geo.polygons.size());
    if (polygons == 0)
        return;
    // Marked where each of them lay: the middle of its vertices' bounds.
    QVector<QPointF> where;
    for (const cSonPolygon& polygon : project.geo.polygons) {
        QRectF bounds;
        for (const cSonVertex& v : polygon.vertices)
            bounds |= QRectF(v.x, v.y, 0, 0).normalized();
        if (!polygon.vertices.isEmpty() && std::isfinite(bounds.center().x()) && std::isfinite(bounds.center().y()))
            where << bounds.center();
    }
    p.add(cSpiralProblem::Note, QStringLiteral("template-circuit"),
          QStringLiteral("The template's %1 %2 not kept: the written project holds the spiral only.")
              .arg(count(polygons, "polygon"), polygons == 1 ? QStringLiteral("is") : QStringLiteral("are")),
          where);
}

// ---------------------------------------------------------------- units

// Metres per unit of a length unit name the unit box offers (any case); 0
// for any other name.
double metresPer(const QString& unit)
{
    static const QStringList names = {"mil", "in", "um", "mm", "cm", "m"};
    static const double factors[] = {2.54e-5, 0.0254, 1e-6, 0.001, 0.01, 1.0};
    for (int i = 0; i < names.size(); ++i) {
        if (unit.compare(names.at(i), Qt::CaseInsensitive) == 0)
            return factors[i];
    }
    return 0;
}

// The name the unit box gives a unit ("UM" is "um"), or the name itself.
QString unitName(const QString& unit)
{
    static const QStringList names = {"mil", "in", "um", "mm", "cm", "m"};
    for (const QString& name : names) {
        if (unit.compare(name, Qt::CaseInsensitive) == 0)
            return name;
    }
    return unit;
}

void checkUnits(cProblems& p, const QString& lengthUnit, const QString& templateLengthUnit)
{
    const QString factor = spiralUnitFactorText(templateLengthUnit, lengthUnit);
    if (factor.isEmpty())
        return;
    p.add(cSpiralProblem::Warning, QStringLiteral("unit-length"),
          QStringLiteral("Length unit %1 differs from the template's %2: its box, layers and metal thicknesses "
                         "would be read in %1, %3.")
              .arg(unitName(lengthUnit), unitName(templateLengthUnit), factor));
}

// ---------------------------------------------------------------- fit

enum cWall { wallLeft, wallRight, wallTop, wallBottom, wallCount };
const char* const wallNames[] = {"LEFT", "RIGHT", "TOP", "BOTTOM"};

// How far a point lies beyond a wall (negative inside).
double beyond(const cSonVertex& v, int wall, const cSonBox& box)
{
    switch (wall) {
    case wallLeft:
        return -v.x;
    case wallRight:
        return v.x - box.xWidth;
    case wallTop:
        return -v.y;
    default:
        return v.y - box.yWidth;
    }
}

QPointF point(const cSonVertex& v)
{
    return QPointF(v.x, v.y);
}

// The walls on which a port of this polygon lies: the port's edge runs
// from vertex k to vertex k + 1.
unsigned portWalls(const cSonPolygon& polygon, const QList<cSonPort>& ports, const cSonBox& box, double tolerance)
{
    unsigned walls = 0;
    const int n = int(polygon.vertices.size());
    for (const cSonPort& port : ports) {
        if (port.link.polygonId != polygon.polygonId || n < 2)
            continue;
        const int k = port.link.vertex;
        if (k < 0 || k >= n)
            continue;
        const cSonVertex& a = polygon.vertices.at(k);
        const cSonVertex& b = polygon.vertices.at((k + 1) % n);
        for (int wall = 0; wall < wallCount; ++wall) {
            if (std::fabs(beyond(a, wall, box)) <= tolerance && std::fabs(beyond(b, wall, box)) <= tolerance)
                walls |= 1u << wall;
        }
    }
    return walls;
}

// groundedWalls: walls a piece may end on without a port (a single-ended
// balun's secondary is grounded on the RIGHT wall).
void checkFit(cProblems& p, const cSonProject& built, unsigned groundedWalls = 0)
{
    const cSonBox& box = built.geo.box;
    const double tolerance = 1e-9 * std::max(box.xWidth, box.yWidth);
    double overshoot[wallCount] = {0, 0, 0, 0};
    int crossing[wallCount] = {0, 0, 0, 0};
    int touching[wallCount] = {0, 0, 0, 0};
    QVector<QPointF> crossingAt[wallCount];
    QVector<QPointF> touchingAt[wallCount];

    for (const cSonPolygon& polygon : built.geo.polygons) {
        if (polygon.vertices.isEmpty())
            continue;
        // The polygon's extremes first: a wall that its farthest vertex
        // keeps clear of (most walls of most polygons) needs no pass over
        // the vertices.
        double left = polygon.vertices.first().x;
        double right = left;
        double top = polygon.vertices.first().y;
        double bottom = top;
        for (const cSonVertex& v : polygon.vertices) {
            left = std::min(left, v.x);
            right = std::max(right, v.x);
            top = std::min(top, v.y);
            bottom = std::max(bottom, v.y);
        }
        const double farthest[wallCount] = {beyond(cSonVertex(left, top), wallLeft, box),
                                            beyond(cSonVertex(right, top), wallRight, box),
                                            beyond(cSonVertex(left, top), wallTop, box),
                                            beyond(cSonVertex(left, bottom), wallBottom, box)};
        const unsigned allowed = portWalls(polygon, built.geo.ports, box, tolerance) | groundedWalls;
        for (int wall = 0; wall < wallCount; ++wall) {
            if (farthest[wall] < -tolerance)
                continue;
            double worst = -1;
            const cSonVertex* worstAt = nullptr;
            const cSonVertex* touchAt = nullptr;
            for (const cSonVertex& v : polygon.vertices) {
                const double d = beyond(v, wall, box);
                if (d > tolerance && d > worst) {
                    worst = d;
                    worstAt = &v;
                } else if (std::fabs(d) <= tolerance && !touchAt) {
                    touchAt = &v;
                }
            }
            if (worstAt) {
                ++crossing[wall];
                overshoot[wall] = std::max(overshoot[wall], worst);
                crossingAt[wall] << point(*worstAt);
            } else if (touchAt && !(allowed & (1u << wall))) {
                ++touching[wall];
                touchingAt[wall] << point(*touchAt);
            }
        }
    }

    for (int wall = 0; wall < wallCount; ++wall) {
        if (crossing[wall] > 0) {
            p.add(cSpiralProblem::Error, QStringLiteral("fit-outside"),
                  QStringLiteral("The spiral reaches %1 beyond the %2 wall of the %3 by %4 box (%5): make the "
                                 "spiral smaller or the box larger.")
                      .arg(p.length(overshoot[wall]), QLatin1String(wallNames[wall]), number(box.xWidth),
                           p.length(box.yWidth), count(crossing[wall], "polygon")),
                  crossingAt[wall]);
        }
        if (touching[wall] > 0) {
            p.add(cSpiralProblem::Error, QStringLiteral("fit-wall"),
                  QStringLiteral("%1 %2 the %3 wall where no port is: the box wall would short %4.")
                      .arg(count(touching[wall], "polygon"), touching[wall] == 1 ? "touches" : "touch",
                           QLatin1String(wallNames[wall]), touching[wall] == 1 ? "it" : "them"),
                  touchingAt[wall]);
        }
    }

    for (const cSonRefPlane& plane : built.geo.refPlanes) {
        if (plane.type != QLatin1String("FIX") || plane.length > tolerance)
            continue;
        QPointF at(box.xWidth / 2, box.yWidth / 2);
        if (plane.side == QLatin1String("LEFT"))
            at.setX(0);
        else if (plane.side == QLatin1String("RIGHT"))
            at.setX(box.xWidth);
        else if (plane.side == QLatin1String("TOP"))
            at.setY(0);
        else
            at.setY(box.yWidth);
        p.add(cSpiralProblem::Error, QStringLiteral("fit-reference-plane"),
              QStringLiteral("The reference plane at the %1 wall would be %2 long: it must be longer than 0, so the "
                             "spiral is too large for the %3 by %4 box.")
                  .arg(plane.side, p.length(plane.length), number(box.xWidth), p.length(box.yWidth)),
              {at});
    }
}

// ---------------------------------------------------------------- grid

void checkWidthAgainstCell(cProblems& p, const QString& id, const QString& name, double value, double cell)
{
    if (value < cell * (1 - 1e-9)) {
        p.add(cSpiralProblem::Warning, id,
              QStringLiteral("%1 %2 is narrower than one cell of the template (%3): the simulator snaps it to the "
                             "cell grid and simulates another geometry than the one drawn.")
                  .arg(name, p.length(value), p.length(cell)));
    }
}

// std::round (halves away from zero) without the library call, for the
// thousands of coordinates of a large spiral: below 2^52 the integer part
// and the fraction are exact.
double nearestWhole(double x)
{
    if (!(std::fabs(x) < 4503599627370496.0))
        return std::round(x);
    const double whole = double(std::int64_t(x));
    const double fraction = x - whole;
    if (fraction >= 0.5)
        return whole + 1;
    if (fraction <= -0.5)
        return whole - 1;
    return whole;
}

double offGrid(double value, double cell)
{
    return std::fabs(value - nearestWhole(value / cell) * cell);
}

void checkGrid(cProblems& p, const cSpiralParameters& s, const cSonProject& built)
{
    const cSonBox& box = built.geo.box;
    const int xCells = box.xCells2 / 2;
    const int yCells = box.yCells2 / 2;
    if (xCells < 1 || yCells < 1)
        return;
    const double cx = box.xWidth / xCells;
    const double cy = box.yWidth / yCells;
    const double cell = std::max(cx, cy);

    // The differential shapes cut their crossing vias the width less twice
    // the crossing offset wide; the offset is at least one cell in y.
    if (spiralIsDifferential(s.shape)) {
        const double offset = std::max(s.spiralWidth * 0.5 / std::sqrt(2.0), cy);
        if (s.spiralWidth - 2 * offset <= 1e-9 * s.spiralWidth) {
            p.add(cSpiralProblem::Error, QStringLiteral("grid-via-width"),
                  QStringLiteral("Width %1 leaves the crossing vias no width: they are the width less twice the "
                                 "crossing offset (%2, one cell in y) wide, so the width must exceed %3.")
                      .arg(p.length(s.spiralWidth), p.length(offset), p.length(2 * offset)));
        }
    }
    checkWidthAgainstCell(p, QStringLiteral("grid-width"), QStringLiteral("Width"), s.spiralWidth, cell);
    checkWidthAgainstCell(p, QStringLiteral("grid-spacing"), QStringLiteral("Spacing"), s.spacing, cell);
    if (usesBridgeWidth(s))
        checkWidthAgainstCell(p, QStringLiteral("grid-bridge-width"), bridgeName(s), s.bridgeWidth, cell);
    if (usesFeedSpacing(s))
        checkWidthAgainstCell(p, QStringLiteral("grid-feed-spacing"), QStringLiteral("Feed spacing"), s.feedSpacing,
                              cell);

    const double tolerance = 1e-6 * std::min(cx, cy);
    int vertices = 0;
    int off = 0;
    double largest = 0;
    // Room for every vertex, written in place: most of a large spiral's
    // vertices lie off the grid.
    qsizetype total = 0;
    for (const cSonPolygon& polygon : built.geo.polygons)
        total += polygon.vertices.size();
    QVector<QPointF> offAt(total);
    QPointF* offNext = offAt.data();
    int narrow = 0;
    int narrowVias = 0;
    double narrowest = cell;
    QVector<QPointF> narrowAt;
    for (const cSonPolygon& polygon : built.geo.polygons) {
        // A closed outline repeats its first point; count it once.
        int n = int(polygon.vertices.size());
        if (n > 1 && polygon.vertices.first().x == polygon.vertices.last().x
            && polygon.vertices.first().y == polygon.vertices.last().y)
            --n;
        if (n < 1)
            continue;
        double left = polygon.vertices.first().x;
        double right = left;
        double top = polygon.vertices.first().y;
        double bottom = top;
        const cSonVertex* const first = polygon.vertices.constData();
        vertices += n;
        for (const cSonVertex* v = first; v != first + n; ++v) {
            const double deviation = std::max(offGrid(v->x, cx), offGrid(v->y, cy));
            if (deviation > tolerance) {
                ++off;
                largest = std::max(largest, deviation);
                *offNext++ = point(*v);
            }
            left = std::min(left, v->x);
            right = std::max(right, v->x);
            top = std::min(top, v->y);
            bottom = std::max(bottom, v->y);
        }
        const double extent = std::min(right - left, bottom - top);
        if (extent < cell * (1 - 1e-9)) {
            ++narrow;
            narrowVias += polygon.type == QLatin1String("VIA POLYGON");
            narrowest = std::min(narrowest, extent);
            narrowAt << QPointF((left + right) / 2, (top + bottom) / 2);
        }
    }

    offAt.resize(off);
    const QString cellText = cx == cy ? p.length(cx) : QStringLiteral("%1 by %2").arg(number(cx), p.length(cy));
    if (off > 0) {
        p.add(cSpiralProblem::Note, QStringLiteral("grid-vertices"),
              QStringLiteral("%1 of %2 vertices lie off the %3 cell grid, by up to %4: the simulator moves them onto "
                             "it.")
                  .arg(off)
                  .arg(vertices)
                  .arg(cellText, p.length(largest)),
              offAt);
    }
    if (narrow > 0) {
        const QString vias = narrowVias > 0 ? QStringLiteral(" (%1 of them vias)").arg(narrowVias) : QString();
        p.add(cSpiralProblem::Note, QStringLiteral("grid-narrow"),
              QStringLiteral("%1%2 %3 narrower than one cell (%4), the narrowest %5: the simulator's mesh "
                             "may lose %6.")
                  .arg(count(narrow, "polygon"), vias, narrow == 1 ? "is" : "are", p.length(cell),
                       p.length(narrowest), narrow == 1 ? "it" : "them"),
              narrowAt);
    }
}

void checkVias(cProblems& p, const cSonProject& built)
{
    QVector<QPointF> at;
    unsigned int level = 0;
    for (const cSonPolygon& polygon : built.geo.polygons) {
        if (polygon.type != QLatin1String("VIA POLYGON") || polygon.level != polygon.toLevel
            || polygon.vertices.isEmpty())
            continue;
        level = polygon.level;
        at << point(polygon.vertices.first());
    }
    if (at.isEmpty())
        return;
    p.add(cSpiralProblem::Warning, QStringLiteral("level-via-self"),
          QStringLiteral("%1 would join level %2 to itself: only one level has a function; give another level "
                         "the function bridge.")
              .arg(count(int(at.size()), "via"))
              .arg(level),
          at);
}

// ---------------------------------------------------------------- design rules

// A value below a rule of the process (rules in um, values in the project's unit).
void checkRule(cProblems& p, const QString& id, const QString& name, double value, double rule, double unitsPerUm,
               const QString& what)
{
    if (rule <= 0 || value >= rule * unitsPerUm * (1 - 1e-9))
        return;
    p.add(cSpiralProblem::Error, id,
          QStringLiteral("%1 %2 is below the %3 of %4 um (design rules%5).")
              .arg(name, p.length(value), what, number(rule), p.ruleReason));
}

// What a width or spacing must reach so that the layout keeps the rule:
// slanted edges lose up to one grid step when their corners are snapped to
// the grid, and the round shapes draw arcs as 10-degree chords, which bring
// the edges of a track or a gap closer by the factor cos 5 degrees; their
// chords' corners, snapped on both edges of a track or gap, take up to two
// grid steps (KLayout finds the round spiral 2 to 5 nm short with one).
// Whether every edge is drawn on the grid as asked, so that snapping moves
// nothing: the square, and the 45-degree layouts (tracks and gaps rounded
// up to whole grid steps on each kind of side).
bool onGridEdges(const cSpiralParameters& s)
{
    const bool sides45 = s.sides == 4 || s.sides == 8;
    return (s.shape == spiralNSided && (s.sides == 4 || (sides45 && s.angles45)))
        || (s.shape == spiralNSidedDifferential && sides45 && s.angles45);
}

double ruleAllowance(const cSpiralParameters& s, double rule, double grid)
{
    if (rule <= 0)
        return 0;
    // The 45-degree layout rounds track and gap up to whole grid steps on
    // every side (cNSidedSpiral::angles45): the rule itself.
    const bool manhattan = onGridEdges(s);
    if (manhattan)
        return rule;
    const bool round = s.shape == spiralRound || s.shape == spiralDifferential;
    const double chord = round ? 1 / std::cos(5 * M_PI / 180) : 1;
    return rule * chord + (round ? 2 : 1) * grid;
}

// Distance from p to the segment ab.
double segmentDistance(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF d = b - a;
    const double length2 = QPointF::dotProduct(d, d);
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0) : 0;
    const QPointF q = a + t * d - p;
    return std::hypot(q.x(), q.y());
}

// The round spiral's square landing pad at its inner end reaches with its
// outer corners beyond the track's arc towards the next turn, whose inner
// edge is drawn as 10-degree chords that cut inside the arc: the gap there
// (up to about 0.1 um below the spacing), for a spacing of `spacing`.
double roundPadGap(const cSpiralParameters& s, double spacing)
{
    const double w = s.spiralWidth, b = s.radius;
    const double pitch = (w + spacing) / (2 * M_PI);
    QList<QPointF> edge; // one turn on, 30 degrees either side of the pad
    for (int k = -3; k <= 3; ++k) {
        const double a = k * 10 * M_PI / 180;
        const double r = b - w / 2 + (2 * M_PI + a) * pitch;
        edge << QPointF(r * std::cos(a), r * std::sin(a));
    }
    double gap = std::numeric_limits<double>::infinity();
    for (int i = 0; i + 1 < edge.size(); ++i) {
        for (const double y : {w / 2, -w / 2})
            gap = std::min(gap, segmentDistance(QPointF(b + w / 2, y), edge.at(i), edge.at(i + 1)));
    }
    return gap;
}

// The pad against the spacing rule of the spiral's level, one grid step
// kept for snapping; says which spacing would do.
void checkRoundPad(cProblems& p, const cSpiralParameters& s, double rule, double grid, double unitsPerUm, int level)
{
    if (s.shape != spiralRound || s.turns < 1 || rule <= 0)
        return;
    const double need = (rule + grid) * unitsPerUm;
    if (roundPadGap(s, s.spacing) >= need * (1 - 1e-9))
        return;
    // The gap grows with the spacing nearly one to one: step up to it.
    const double step = grid > 0 ? grid * unitsPerUm : need / 1000;
    double spacing = std::ceil(s.spacing / step - 1e-9) * step;
    for (int i = 0; i < 100000 && roundPadGap(s, spacing) < need * (1 - 1e-9); ++i)
        spacing += step;
    p.add(cSpiralProblem::Error, QStringLiteral("rule-round-pad"),
          QStringLiteral("The inner pad's outer corners come %1 from the next turn on level %2 (its 10-degree chords "
                         "cut inside the arc), below the spacing of %3 um and one grid step (design rules): take a "
                         "spacing of at least %4.")
              .arg(p.length(roundPadGap(s, s.spacing)))
              .arg(level)
              .arg(number(rule), p.length(spacing)));
}

void checkRules(cProblems& p, const cSpiralParameters& s, const cSonProject& built, const QStringList& functions,
                cDesignRules rules)
{
    const cDesignRules given = rules;
    const double unitsPerUm = 1000 / layoutNanometresPerUnit(built.dimensions.lng);
    // The crossing vias are lengthened by one cut with its enclosure (on the grid).
    const double viaLength = rules.via(0).narrowestArea() > 0
                                 ? (rules.grid > 0 ? std::ceil(rules.via(0).narrowestArea() / rules.grid - 1e-9) * rules.grid
                                                         + rules.grid
                                                   : rules.via(0).narrowestArea())
                                 : 0;
    for (cMetalRule& metal : rules.metals) {
        metal.width = ruleAllowance(s, metal.width, rules.grid);
        metal.spacing = ruleAllowance(s, metal.spacing, rules.grid);
    }
    if (!onGridEdges(s)) {
        p.ruleReason = s.shape == spiralRound || s.shape == spiralDifferential
                           ? QStringLiteral(", raised for the 10-degree chords of the arcs and two grid steps for "
                                            "snapping them")
                           : QStringLiteral(", raised by one grid step for snapping slanted edges");
        if (rules.grid <= 0 && s.shape != spiralRound && s.shape != spiralDifferential)
            p.ruleReason.clear();
    }
    for (int k = 0; k < functions.size(); ++k) {
        const cMetalRule metal = rules.metal(k);
        const QString level = QStringLiteral("level %1").arg(k);
        if (functions.at(k) == QLatin1String("spiral")) {
            checkRule(p, QStringLiteral("rule-width"), QStringLiteral("Width"), s.spiralWidth, metal.width, unitsPerUm,
                      QStringLiteral("minimum width on ") + level);
            checkRule(p, QStringLiteral("rule-spacing"), QStringLiteral("Spacing"), s.spacing, metal.spacing,
                      unitsPerUm, QStringLiteral("minimum spacing on ") + level);
            checkRoundPad(p, s, given.metal(k).spacing, given.grid, unitsPerUm, k);
            if (usesFeedSpacing(s))
                checkRule(p, QStringLiteral("rule-feed-spacing"), QStringLiteral("Feed spacing"), s.feedSpacing,
                          metal.spacing, unitsPerUm, QStringLiteral("minimum spacing on ") + level);
            // The crossings jog by one pitch at 45 degrees: the gap between
            // neighbouring diagonals is (width + spacing) / sqrt 2 - width.
            if (spiralIsDifferential(s.shape) && metal.spacing > 0) {
                const double gap = (s.spiralWidth + s.spacing) / std::sqrt(2.0) - s.spiralWidth;
                const double rule = metal.spacing * unitsPerUm;
                if (gap < rule * (1 - 1e-9))
                    p.add(cSpiralProblem::Error, QStringLiteral("rule-crossing-gap"),
                          QStringLiteral("The crossings' 45-degree jogs leave %1 between neighbouring tracks on %2, "
                                         "below the spacing of %3 um (design rules): take a spacing of at least %4.")
                              .arg(p.length(gap), level, number(metal.spacing),
                                   p.length(std::sqrt(2.0) * (rule + s.spiralWidth) - s.spiralWidth)));
            }
        } else if (functions.at(k) == QLatin1String("bridge")) {
            if (usesBridgeWidth(s))
                checkRule(p, QStringLiteral("rule-bridge-width"), bridgeName(s), s.bridgeWidth, metal.width,
                          unitsPerUm, QStringLiteral("minimum width on ") + level);
            // The crossings' underpasses are as wide and as far apart as the
            // track; the centre tap's branches pass half their width from
            // the crossings' ends, where the vias reach in.
            if (spiralIsDifferential(s.shape) && s.centerTap && s.turns > 1 && metal.spacing > 0) {
                const double gap = s.bridgeWidth / 2 - viaLength * unitsPerUm;
                if (gap < metal.spacing * unitsPerUm * (1 - 1e-9))
                    p.add(cSpiralProblem::Error, QStringLiteral("rule-center-tap"),
                          QStringLiteral("Center tap width %1 leaves %2 between its branches and the crossing vias "
                                         "on level %3, below the spacing of %4 um (design rules): take a center tap "
                                         "width of at least %5.")
                              .arg(p.length(s.bridgeWidth), p.length(gap))
                              .arg(k)
                              .arg(number(metal.spacing), p.length(2 * (metal.spacing + viaLength) * unitsPerUm)));
            }
            if (spiralIsDifferential(s.shape)) {
                checkRule(p, QStringLiteral("rule-width"), QStringLiteral("Width"), s.spiralWidth, metal.width,
                          unitsPerUm, QStringLiteral("minimum width on ") + level);
                checkRule(p, QStringLiteral("rule-spacing"), QStringLiteral("Spacing"), s.spacing, metal.spacing,
                          unitsPerUm, QStringLiteral("minimum spacing on ") + level);
            }
        }
    }
    // Every via must hold one cut with its enclosure: as drawn for the
    // bridge and the centre tap; the crossings' thin strips are lengthened
    // in the layout, so only their width counts.
    for (const cSonPolygon& polygon : built.geo.polygons) {
        if (polygon.type != QLatin1String("VIA POLYGON") || polygon.vertices.isEmpty())
            continue;
        const unsigned int low = std::min(polygon.level, polygon.toLevel);
        const unsigned int high = std::max(polygon.level, polygon.toLevel);
        double need = 0;
        for (unsigned int k = low; k < high; ++k)
            need = std::max(need, rules.via(int(k)).narrowestArea() * unitsPerUm);
        if (rules.via(int(low)).size <= 0 && need <= 0)
            continue;
        double left = polygon.vertices.first().x, right = left, top = polygon.vertices.first().y, bottom = top;
        for (const cSonVertex& v : polygon.vertices) {
            left = std::min(left, v.x);
            right = std::max(right, v.x);
            top = std::min(top, v.y);
            bottom = std::max(bottom, v.y);
        }
        const QRectF bounds(QPointF(left, top), QPointF(right, bottom));
        const double shorter = std::min(bounds.width(), bounds.height());
        const double longer = std::max(bounds.width(), bounds.height());
        const bool strip = spiralIsDifferential(s.shape) && shorter < s.spiralWidth / 4;
        // The layout lengthens a strip into a via one cut with its enclosure
        // long, rounded up to the grid with one grid step kept for snapping
        // (lengthenCrossingVias); its width must hold that too.
        const double cutArea = need;
        if (strip && rules.grid > 0)
            need = (std::ceil(need / unitsPerUm / rules.grid - 1e-9) + 1) * rules.grid * unitsPerUm;
        // The bridge may be narrower than the pad it lands on.
        const double wide = strip ? longer : spiralIsDifferential(s.shape) ? shorter : std::min(shorter, s.bridgeWidth);
        if (wide >= need * (1 - 1e-9))
            continue;
        QString how = QStringLiteral("a wider track");
        if (!spiralIsDifferential(s.shape))
            how = QStringLiteral("width and bridge width of at least %1").arg(p.length(need));
        else if (strip)
            how = QStringLiteral("a width of at least %1").arg(p.length(s.spiralWidth + need - wide));
        else
            how = QStringLiteral("width and center tap width of at least %1").arg(p.length(s.spiralWidth + need - wide));
        const QString cut = need > cutArea * (1 + 1e-9)
                                ? QStringLiteral("%1 um with its enclosure, %2 with a grid step for snapping")
                                      .arg(number(cutArea / unitsPerUm), p.length(need))
                                : QStringLiteral("%1 um with its enclosure, %2").arg(number(need / unitsPerUm), p.length(need));
        p.add(cSpiralProblem::Error, QStringLiteral("rule-via"),
              QStringLiteral("A via %1 wide holds no cut of the design rules (%2): take %3.")
                  .arg(p.length(wide), cut, how),
              {bounds.center()});
        return;
    }
}

// The shield and the guard ring: levels, box and rules (shieldring.h).
void checkShieldRing(cProblems& p, const cSpiralParameters& s, const cSonProject& built, const QStringList& metalNames,
                     const QStringList& functions)
{
    QRectF footprint;
    if ((!s.shield.active() && !s.guardRing.active())
        || !spiralFootprintRect(built, s, metalNames, functions, &footprint))
        return;
    for (const cShieldRingProblem& problem :
         shieldRingProblems(built, footprint, s.shield, s.guardRing, s.spiralWidth, s.spacing, functions))
        p.add(cSpiralProblem::Error, problem.id, problem.text);
}

// The interleaved transformer's centre taps: each lead on the bridge level
// a spacing from the underpasses on the axis and from the other lead.
void checkTaps(cProblems& p, const cSpiralParameters& s, cSonProject* built, const QStringList& metalNames,
               const QStringList& layerFunctions)
{
    if (s.shape != spiralTransformer || !s.windingTaps)
        return;
    QStringList metals = metalNames;
    QStringList functions = layerFunctions;
    const std::unique_ptr<cRoundSpiral> generator = spiralGenerator(s, &metals, &functions);
    QVector<QPointF> where;
    const QString problem = static_cast<cInterleavedTransformer*>(generator.get())->tapProblem(built, p.unit, &where);
    if (!problem.isEmpty())
        p.add(cSpiralProblem::Error, QStringLiteral("transformer-tap"), problem, where);
}

} // namespace

QVector<cSpiralProblem> spiralCheck(const cSonProject* project, const cSpiralParameters& parameters,
                                    const QStringList& metalNames, const QStringList& layerFunctions,
                                    const QString& lengthUnit, const QString& templateLengthUnit,
                                    std::optional<cSonProject>* built)
{
    spiralChecks.fetch_add(1, std::memory_order_relaxed);
    cProblems p(lengthUnit);
    checkValues(p, parameters);
    const bool valuesSound = p.list.isEmpty();
    if (valuesSound)
        checkShapeBounds(p, parameters, project);
    // Below its smallest radius a shape folds back over itself: where its
    // polygons then reach says nothing (lines nearly parallel meet far off).
    const bool shapeSound = valuesSound && !spiralHasProblem(p.list, cSpiralProblem::Error);
    if (project) {
        checkLevels(p, parameters, layerFunctions);
        checkTemplateCircuit(p, *project);
        checkUnits(p, lengthUnit, templateLengthUnit);
    }
    if (project && valuesSound) {
        cSonProject spiral = spiralBuildProject(*project, parameters, metalNames, layerFunctions);
        const QString geometry = spiralBuiltGeometryProblem(spiral, parameters);
        if (!geometry.isEmpty()) {
            p.add(cSpiralProblem::Error, QStringLiteral("geometry-not-finite"), geometry);
        } else {
            if (shapeSound)
                checkFit(p, spiral,
                         parameters.shape == spiralBalun && parameters.singleEnded ? 1u << wallRight : 0u);
            checkVias(p, spiral);
            if (shapeSound) {
                checkTaps(p, parameters, &spiral, metalNames, layerFunctions);
                checkGrid(p, parameters, spiral);
                checkRules(p, parameters, spiral, layerFunctions, designRulesOf(*project));
                checkShieldRing(p, parameters, spiral, metalNames, layerFunctions);
            }
            if (built)
                built->emplace(std::move(spiral));
        }
    }
    std::stable_sort(p.list.begin(), p.list.end(),
                     [](const cSpiralProblem& a, const cSpiralProblem& b) { return a.severity < b.severity; });
    return p.list;
}

bool spiralHasProblem(const QVector<cSpiralProblem>& problems, cSpiralProblem::Severity severity)
{
    return std::any_of(problems.begin(), problems.end(),
                       [severity](const cSpiralProblem& problem) { return problem.severity == severity; });
}

QStringList spiralProblemTexts(const QVector<cSpiralProblem>& problems, cSpiralProblem::Severity severity)
{
    QStringList texts;
    for (const cSpiralProblem& problem : problems) {
        if (problem.severity == severity)
            texts << problem.text;
    }
    return texts;
}

bool spiralHasValueProblem(const QVector<cSpiralProblem>& problems)
{
    return std::any_of(problems.begin(), problems.end(), [](const cSpiralProblem& problem) {
        return problem.id.startsWith(QLatin1String("value-"));
    });
}

QString spiralUnitFactorText(const QString& fromUnit, const QString& toUnit)
{
    const double from = metresPer(fromUnit);
    const double to = metresPer(toUnit);
    if (from <= 0 || to <= 0 || from == to)
        return QString();
    return to > from ? QStringLiteral("%1 times larger").arg(number(to / from))
                     : QStringLiteral("%1 times smaller").arg(number(from / to));
}
