#include "layoutcell.h"

#include "layoutexport.h"

#include <QRect>
#include <algorithm>
#include <cmath>

namespace {

int nanometres(double um)
{
    return int(std::lround(um * 1000));
}

qint64 snap(qint64 value, int grid)
{
    const qint64 half = grid / 2;
    return value >= 0 ? (value + half) / grid * grid : -((-value + half) / grid * grid);
}

// An axis-aligned rectangle (closed ring of five points): its box.
bool rectangleOf(const QList<QPoint>& closed, QRect* box)
{
    if (closed.size() != 5 || closed.first() != closed.last())
        return false;
    int left = closed.first().x(), right = left, top = closed.first().y(), bottom = top;
    for (int i = 0; i < 4; ++i) {
        const QPoint& a = closed.at(i);
        const QPoint& b = closed.at(i + 1);
        if (a.x() != b.x() && a.y() != b.y())
            return false;
        left = std::min(left, a.x());
        right = std::max(right, a.x());
        top = std::min(top, a.y());
        bottom = std::max(bottom, a.y());
    }
    *box = QRect(QPoint(left, top), QPoint(right, bottom)); // inclusive corners: width() is right - left + 1
    return right > left && bottom > top;
}

QList<QPoint> closedRect(int x0, int y0, int x1, int y1)
{
    return {QPoint(x0, y0), QPoint(x1, y0), QPoint(x1, y1), QPoint(x0, y1), QPoint(x0, y0)};
}

// Start and count of cuts along one side from lo to hi.
int fit(int lo, int hi, int size, int spacing, int enclosure, int grid, int* start)
{
    const int room = hi - lo - 2 * enclosure;
    if (room < size)
        return 0;
    const int count = (room + spacing) / (size + spacing);
    const int used = count * size + (count - 1) * spacing;
    const int margin = (room - used) / 2 / grid * grid;
    *start = lo + enclosure + margin;
    return count;
}

// Even-odd: the point lies inside the closed ring.
bool inside(const QList<QPoint>& closed, double x, double y)
{
    bool in = false;
    for (int i = 0; i + 1 < closed.size(); ++i) {
        const QPointF a = closed.at(i);
        const QPointF b = closed.at(i + 1);
        if ((a.y() > y) != (b.y() > y) && x < (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()) + a.x())
            in = !in;
    }
    return in;
}

// The via's area where the metal of one layer covers it: whole when one
// shape of the layer holds it, else its largest overlap with a rectangle of
// the layer (an underpass narrower than the pad above it).
// Whether the pieces of a layer cover the area together (a via across two
// abutting pieces of track): the area cut at every vertex coordinate of the
// pieces within it, each cell inside one piece.
bool coveredTogether(const QRect& area, const QList<cGdsBoundary>& boundaries, const cGdsLayer& layer)
{
    QList<int> xs {area.left(), area.right()};
    QList<int> ys {area.top(), area.bottom()};
    QList<const cGdsBoundary*> pieces;
    for (const cGdsBoundary& boundary : boundaries) {
        if (boundary.layer != layer)
            continue;
        pieces << &boundary;
        for (const QPoint& p : boundary.points) {
            if (p.x() > area.left() && p.x() < area.right())
                xs << p.x();
            if (p.y() > area.top() && p.y() < area.bottom())
                ys << p.y();
        }
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    if (pieces.size() < 2 || xs.size() * ys.size() > 10000)
        return false;
    for (int i = 0; i + 1 < xs.size(); ++i) {
        for (int j = 0; j + 1 < ys.size(); ++j) {
            const double l = xs.at(i) + 0.5, r = xs.at(i + 1) - 0.5, t = ys.at(j) + 0.5, b = ys.at(j + 1) - 0.5;
            const bool held = std::any_of(pieces.begin(), pieces.end(), [&](const cGdsBoundary* piece) {
                return inside(piece->points, l, t) && inside(piece->points, r, t) && inside(piece->points, l, b)
                    && inside(piece->points, r, b);
            });
            if (!held)
                return false;
        }
    }
    return true;
}

QRect coveredBy(const QRect& area, const QList<cGdsBoundary>& boundaries, const cGdsLayer& layer)
{
    if (coveredTogether(area, boundaries, layer))
        return area;
    QRect best;
    qint64 bestArea = 0;
    for (const cGdsBoundary& boundary : boundaries) {
        if (boundary.layer != layer)
            continue;
        const double l = area.left() + 0.5, r = area.right() - 0.5, t = area.top() + 0.5, b = area.bottom() - 0.5;
        if (inside(boundary.points, l, t) && inside(boundary.points, r, t) && inside(boundary.points, l, b)
            && inside(boundary.points, r, b))
            return area;
        QRect shape;
        if (!rectangleOf(boundary.points, &shape))
            continue;
        const QRect overlap(QPoint(std::max(area.left(), shape.left()), std::max(area.top(), shape.top())),
                            QPoint(std::min(area.right(), shape.right()), std::min(area.bottom(), shape.bottom())));
        const qint64 size = qint64(overlap.right() - overlap.left()) * (overlap.bottom() - overlap.top());
        if (overlap.right() > overlap.left() && overlap.bottom() > overlap.top() && size > bestArea) {
            bestArea = size;
            best = overlap;
        }
    }
    return bestArea > 0 ? best : area;
}

QString um(double nm)
{
    return QString::number(nm / 1000, 'g', 10);
}

} // namespace

QList<QPoint> layoutSnapRing(const QList<QPoint>& closed, int grid)
{
    if (grid <= 1)
        return closed;
    QList<QPoint> points;
    for (const QPoint& p : closed) {
        const QPoint s(int(snap(p.x(), grid)), int(snap(p.y(), grid)));
        if (points.isEmpty() || points.last() != s)
            points << s;
    }
    while (points.size() > 1 && points.first() == points.last())
        points.removeLast();
    if (points.size() < 3)
        return {};
    points << points.first();
    return points;
}

QList<QRect> layoutViaCuts(const QRect& area, int size, int spacing, int enclosure, int grid)
{
    grid = std::max(grid, 1);
    int x = 0, y = 0;
    const int nx = fit(area.left(), area.right(), size, spacing, enclosure, grid, &x);
    const int ny = fit(area.top(), area.bottom(), size, spacing, enclosure, grid, &y);
    QList<QRect> cuts;
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < ny; ++j)
            cuts << QRect(QPoint(x + i * (size + spacing), y + j * (size + spacing)),
                          QPoint(x + i * (size + spacing) + size, y + j * (size + spacing) + size));
    }
    return cuts;
}

bool layoutFinishCell(cGdsLibrary* library, const cSonProject& project, const cGdsLayerMap& layers,
                      const cDesignRules& rules, QString* problem)
{
    const int grid = std::max(1, nanometres(rules.grid));
    // Pins: over the lead's end, as wide as the lead and half as deep.
    if (layers.hasPins) {
        for (const cSonPort& port : project.geo.ports) {
            for (const cSonPolygon& polygon : project.geo.polygons) {
                if (polygon.polygonId != port.link.polygonId || port.link.vertex + 1 >= polygon.vertices.size())
                    continue;
                const cSonVertex& a = polygon.vertices.at(port.link.vertex);
                const cSonVertex& b = polygon.vertices.at(port.link.vertex + 1);
                const QPointF pa = layoutDatabasePoint(project, a.x, a.y);
                const QPointF pb = layoutDatabasePoint(project, b.x, b.y);
                // Inwards: towards the middle of the polygon's points.
                QPointF middle;
                for (const cSonVertex& v : polygon.vertices)
                    middle += layoutDatabasePoint(project, v.x, v.y);
                middle /= double(polygon.vertices.size());
                const QPointF edge = pb - pa;
                const double length = std::hypot(edge.x(), edge.y());
                QPointF inward(-edge.y() / length, edge.x() / length);
                if (QPointF::dotProduct(inward, middle - (pa + pb) / 2) < 0)
                    inward = -inward;
                const QPointF depth = inward * (length / 2);
                QList<QPoint> pin;
                for (const QPointF& p : {pa, pb, pb + depth, pa + depth, pa})
                    pin << QPoint(int(std::lround(p.x())), int(std::lround(p.y())));
                library->boundaries.append(cGdsBoundary {layers.pins, pin});
            }
        }
    }
    if (grid > 1) {
        QList<cGdsBoundary> snapped;
        for (const cGdsBoundary& boundary : library->boundaries) {
            const QList<QPoint> points = layoutSnapRing(boundary.points, grid);
            if (!points.isEmpty())
                snapped.append(cGdsBoundary {boundary.layer, points});
        }
        library->boundaries = snapped;
        for (cGdsText& text : library->texts)
            text.position = QPoint(int(snap(text.position.x(), grid)), int(snap(text.position.y(), grid)));
    }
    // Vias as arrays of cuts.
    QList<cGdsBoundary> result;
    for (const cGdsBoundary& boundary : library->boundaries) {
        int k = -1;
        for (int v = 0; v < layers.vias.size(); ++v) {
            if (layers.via(v) == boundary.layer && !(layers.level(v) == boundary.layer))
                k = v;
        }
        const cViaRule rule = rules.via(k);
        if (k < 0 || rule.size <= 0) {
            result << boundary;
            continue;
        }
        QRect area;
        const QPoint at = boundary.points.first();
        if (!rectangleOf(boundary.points, &area)) {
            *problem = QStringLiteral("The via at (%1, %2) um is not a rectangle, so it cannot take an array of cuts.")
                           .arg(um(at.x()), um(at.y()));
            return false;
        }
        area = coveredBy(coveredBy(area, library->boundaries, layers.level(k)), library->boundaries, layers.level(k + 1));
        const int size = nanometres(rule.size);
        const int enclosure = (nanometres(rule.enclosure()) + grid - 1) / grid * grid;
        const QList<QRect> cuts = layoutViaCuts(area, size, nanometres(rule.spacing), enclosure, grid);
        if (cuts.isEmpty()) {
            const int narrow = std::min(area.right() - area.left(), area.bottom() - area.top());
            *problem = QStringLiteral("The via at (%1, %2) um is %3 um wide: it holds no %4 um cut with %5 um "
                                      "enclosure; it needs %6 um.")
                           .arg(um(area.center().x()), um(area.center().y()), um(narrow), um(size), um(enclosure),
                                um(size + 2 * enclosure));
            return false;
        }
        for (const QRect& cut : cuts)
            result << cGdsBoundary {boundary.layer, closedRect(cut.left(), cut.top(), cut.right(), cut.bottom())};
    }
    library->boundaries = result;
    return true;
}
