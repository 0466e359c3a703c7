#include "layoutexport.h"

#include "gdsstream.h"
#include "sonfile.h"
#include "sontemplate.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

__extension__ typedef __int128 wide; // products of 33-bit coordinate differences

// Sign of the cross product (b - a) x (c - a).
int turn(const QPoint& a, const QPoint& b, const QPoint& c)
{
    const wide cross = wide(qint64(b.x()) - a.x()) * (qint64(c.y()) - a.y())
                       - wide(qint64(b.y()) - a.y()) * (qint64(c.x()) - a.x());
    return cross > 0 ? 1 : (cross < 0 ? -1 : 0);
}

// c on the closed segment ab, given that a, b and c are collinear.
bool within(const QPoint& a, const QPoint& b, const QPoint& c)
{
    return std::min(a.x(), b.x()) <= c.x() && c.x() <= std::max(a.x(), b.x()) && std::min(a.y(), b.y()) <= c.y()
           && c.y() <= std::max(a.y(), b.y());
}

// The closed segments ab and cd meet (cross or touch).
bool meet(const QPoint& a, const QPoint& b, const QPoint& c, const QPoint& d)
{
    const int d1 = turn(c, d, a);
    const int d2 = turn(c, d, b);
    const int d3 = turn(a, b, c);
    const int d4 = turn(a, b, d);
    if (d1 * d2 < 0 && d3 * d4 < 0)
        return true;
    return (d1 == 0 && within(c, d, a)) || (d2 == 0 && within(c, d, b)) || (d3 == 0 && within(a, b, c))
           || (d4 == 0 && within(a, b, d));
}

// Even-odd test of the point (px, py) / 2 against the ring, exactly.
bool insideHalf(const std::vector<QPoint>& ring, qint64 px, qint64 py)
{
    bool inside = false;
    const size_t n = ring.size();
    for (size_t k = 0, l = n - 1; k < n; l = k++) {
        const qint64 ax = 2 * qint64(ring[l].x()), ay = 2 * qint64(ring[l].y());
        const qint64 bx = 2 * qint64(ring[k].x()), by = 2 * qint64(ring[k].y());
        if ((ay > py) == (by > py))
            continue;
        // x of the edge at height py, compared with px without division.
        const wide lhs = wide(px - ax) * (by - ay);
        const wide rhs = wide(py - ay) * (bx - ax);
        if (by > ay ? lhs < rhs : lhs > rhs)
            inside = !inside;
    }
    return inside;
}

// The segment from ring[i] to ring[j] runs inside the polygon, touching its
// outline only at its two ends.
bool isDiagonal(const std::vector<QPoint>& ring, size_t i, size_t j)
{
    const size_t n = ring.size();
    const QPoint& a = ring[i];
    const QPoint& b = ring[j];
    if (a == b)
        return false;
    for (size_t k = 0; k < n; ++k) {
        if (k != i && k != j && turn(a, b, ring[k]) == 0 && within(a, b, ring[k]))
            return false;
        const size_t l = (k + 1) % n;
        if (k == i || k == j || l == i || l == j)
            continue;
        if (meet(a, b, ring[k], ring[l]))
            return false;
    }
    return insideHalf(ring, qint64(a.x()) + b.x(), qint64(a.y()) + b.y());
}

// Ring points from i to j (indices wrap), both included.
std::vector<QPoint> arc(const std::vector<QPoint>& ring, size_t i, size_t j)
{
    std::vector<QPoint> part;
    for (size_t k = i;; k = (k + 1) % ring.size()) {
        part.push_back(ring[k]);
        if (k == j)
            break;
    }
    return part;
}

// Cuts the open ring into pieces of at most maxOpen points along the most
// even diagonal found near a set of sampled corners, then cuts the two
// halves again. Sampled corners try their nearest partners first: across a
// track that is the point on the other edge.
bool split(const std::vector<QPoint>& ring, size_t maxOpen, std::vector<std::vector<QPoint>>* pieces)
{
    const size_t n = ring.size();
    if (n <= maxOpen) {
        pieces->push_back(ring);
        return true;
    }
    size_t bestI = 0, bestJ = 0, bestLarger = n;
    auto tryCorners = [&](size_t step) {
        for (size_t i = 0; i < n; i += step) {
            std::vector<std::pair<double, size_t>> partners;
            partners.reserve(n);
            for (size_t j = 0; j < n; ++j) {
                const size_t gap = j > i ? j - i : i - j;
                if (gap < 2 || gap > n - 2)
                    continue;
                const double dx = double(ring[j].x()) - ring[i].x();
                const double dy = double(ring[j].y()) - ring[i].y();
                partners.emplace_back(dx * dx + dy * dy, j);
            }
            const size_t tried = std::min<size_t>(8, partners.size());
            std::partial_sort(partners.begin(), partners.begin() + tried, partners.end());
            for (size_t t = 0; t < tried; ++t) {
                const size_t j = partners[t].second;
                const size_t gap = j > i ? j - i : i - j;
                const size_t larger = std::max(gap + 1, n - gap + 1);
                if (larger < bestLarger && isDiagonal(ring, i, j)) {
                    bestLarger = larger;
                    bestI = i;
                    bestJ = j;
                }
            }
        }
    };
    tryCorners(std::max<size_t>(1, n / 64));
    if (bestLarger == n)
        tryCorners(1);
    if (bestLarger == n)
        return false;
    return split(arc(ring, bestI, bestJ), maxOpen, pieces) && split(arc(ring, bestJ, bestI), maxOpen, pieces);
}

QList<QPoint> closedPiece(const std::vector<QPoint>& ring)
{
    QList<QPoint> piece(ring.begin(), ring.end());
    piece.append(ring.front());
    return piece;
}

} // namespace

double layoutNanometresPerUnit(const QString& lengthUnit)
{
    // Exact values; the factors in metres would pick up rounding on the way.
    static const double nanometres[] = {25400, 25400000, 1000, 1000000, 10000000, 1000000000};
    const QStringList& units = sonnetLengthUnits(); // mil, in, um, mm, cm, m
    for (int i = 0; i < units.size(); ++i) {
        if (units.at(i).compare(lengthUnit, Qt::CaseInsensitive) == 0)
            return nanometres[i];
    }
    return nanometres[0];
}

QString layoutCellName(const QString& fileName)
{
    QString name = QFileInfo(fileName).completeBaseName();
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_'
                             || u == '$';
        if (!allowed)
            c = QLatin1Char('_');
    }
    return name.isEmpty() ? QStringLiteral("spiral") : name;
}

QList<QList<QPoint>> layoutSplitBoundary(const QList<QPoint>& closed, int maxPoints)
{
    if (closed.size() <= maxPoints)
        return {closed};
    if (maxPoints < 4)
        return {};
    std::vector<QPoint> ring(closed.begin(), closed.end());
    if (ring.front() == ring.back())
        ring.pop_back();
    std::vector<std::vector<QPoint>> pieces;
    if (!split(ring, size_t(maxPoints - 1), &pieces))
        return {};
    QList<QList<QPoint>> result;
    for (const std::vector<QPoint>& piece : pieces)
        result << closedPiece(piece);
    return result;
}

QPointF layoutDatabasePoint(const cSonProject& project, double x, double y)
{
    const double scale = layoutNanometresPerUnit(project.dimensions.lng);
    return QPointF((x - project.geo.box.xWidth / 2) * scale, (project.geo.box.yWidth / 2 - y) * scale);
}

bool layoutPortPosition(const cSonGeo& geo, const cSonPort& port, QPointF* position)
{
    for (const cSonPolygon& polygon : geo.polygons) {
        if (polygon.polygonId != port.link.polygonId || polygon.vertices.isEmpty())
            continue;
        // Edge v runs from vertex v to vertex v + 1.
        const int count = int(polygon.vertices.size());
        const int v = ((port.link.vertex % count) + count) % count;
        const cSonVertex& a = polygon.vertices.at(v);
        const cSonVertex& b = polygon.vertices.at((v + 1) % count);
        *position = QPointF((a.x + b.x) / 2, (a.y + b.y) / 2);
        return true;
    }
    return false;
}

bool layoutFromProject(const cSonProject& project, const cGdsLayerMap& layers, const QString& cellName,
                       const QMap<int, QString>& portLabels, cGdsLibrary* library, QString* problem)
{
    bool fits = true;
    auto toDatabase = [&](double x, double y) {
        const QPointF exact = layoutDatabasePoint(project, x, y);
        const double gx = std::round(exact.x());
        const double gy = std::round(exact.y());
        const double limit = std::numeric_limits<qint32>::max();
        if (!(std::fabs(gx) <= limit && std::fabs(gy) <= limit)) {
            fits = false;
            return QPoint();
        }
        return QPoint(int(gx), int(gy));
    };

    cGdsLibrary result;
    result.libraryName = cellName;
    result.cellName = cellName;
    const int levelCount = sonnetLevelCount(project);
    for (const cSonPolygon& polygon : project.geo.polygons) {
        if (polygon.vertices.isEmpty())
            continue;
        QList<QPoint> points;
        for (const cSonVertex& v : polygon.vertices)
            points << toDatabase(v.x, v.y);
        if (!fits) {
            *problem = QStringLiteral("The spiral is too large for GDSII: its coordinates exceed 2147483647 nm.");
            return false;
        }
        if (points.first() != points.last())
            points << points.first();
        const QList<QList<QPoint>> pieces = layoutSplitBoundary(points);
        if (pieces.isEmpty()) {
            *problem = QStringLiteral("Polygon %1 has %2 points and cannot be cut into pieces of at most %3.")
                           .arg(polygon.polygonId)
                           .arg(points.size())
                           .arg(gdsMaxBoundaryPoints);
            return false;
        }
        QList<cGdsLayer> targets;
        if (polygon.type == QLatin1String("VIA POLYGON")) {
            // Through every pair of neighbouring levels between its two ends.
            const unsigned int low = std::min(polygon.level, polygon.toLevel);
            const unsigned int high = std::min(std::max(polygon.level, polygon.toLevel), unsigned(levelCount));
            for (unsigned int k = low; k < high; ++k)
                targets << layers.via(int(k));
            if (targets.isEmpty())
                targets << layers.via(int(low));
        } else {
            targets << layers.level(int(polygon.level));
        }
        for (const cGdsLayer& layer : targets) {
            for (const QList<QPoint>& piece : pieces)
                result.boundaries.append(cGdsBoundary {layer, piece});
        }
    }
    for (const cSonPort& port : project.geo.ports) {
        QPointF position;
        if (!layoutPortPosition(project.geo, port, &position))
            continue;
        const QString text = portLabels.value(port.portNumber, QStringLiteral("P%1").arg(port.portNumber));
        result.texts.append(cGdsText {layers.labels, toDatabase(position.x(), position.y()), text});
    }
    if (!fits) {
        *problem = QStringLiteral("The spiral is too large for GDSII: its coordinates exceed 2147483647 nm.");
        return false;
    }
    *library = result;
    return true;
}

int layoutWriteFile(const QString& fileName, const cGdsLibrary& library, QString* error)
{
    return sonnetSaveFile(fileName, gdsLibraryBytes(library), error) ? 0 : 1;
}
