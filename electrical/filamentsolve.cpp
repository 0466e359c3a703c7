#include "filamentsolve.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

// The solve. With Z = R + j omega L over the filaments (R diagonal, L the
// partial inductances) and B the incidence of filaments on pieces (the
// filaments of a piece share its voltage; their currents add up to the
// path's current I), the path's impedance is
//   Z_path = 1^T (B^T Z^-1 B)^-1 1.
// Z is complex symmetric with positive definite real and imaginary parts, so
// L D L^T without pivoting is stable; with Y = L^-1 B,
//   B^T Z^-1 B = Y^T D^-1 Y,
// a small pieces x pieces matrix factored the same way.

// Key: a piece's bar and its cells across and up, exactly; value: its
// filaments' block, row-major.
struct cPieceBlocks
{
    std::mutex mutex;
    std::map<std::vector<double>, std::vector<double>> blocks;
};

namespace {

constexpr double pi = 3.141592653589793;
using complex = std::complex<double>;

// In place, the lower triangle of the row-major n x n matrix a: unit lower
// L below the diagonal, D on it.
void factorSymmetric(std::vector<complex>& a, size_t n)
{
    std::vector<complex> column(n);
    for (size_t k = 0; k < n; ++k) {
        const complex d = a[k * n + k];
        for (size_t i = k + 1; i < n; ++i)
            column[i] = a[i * n + k];
        for (size_t i = k + 1; i < n; ++i) {
            const complex l = column[i] / d;
            a[i * n + k] = l;
            complex* row = &a[i * n];
            for (size_t j = k + 1; j <= i; ++j)
                row[j] -= l * column[j];
        }
    }
}

// y = L^-1 b for the factor above, b given as n x m row-major, in place.
void forwardSubstitute(const std::vector<complex>& a, size_t n, std::vector<complex>& b, size_t m)
{
    for (size_t i = 1; i < n; ++i) {
        complex* bi = &b[i * m];
        for (size_t k = 0; k < i; ++k) {
            const complex l = a[i * n + k];
            if (l == complex(0))
                continue;
            const complex* bk = &b[k * m];
            for (size_t c = 0; c < m; ++c)
                bi[c] -= l * bk[c];
        }
    }
}

// The voltages across the pieces, every piece carrying the unit current:
// V = K^-1 1 for the complex symmetric pieces x pieces K of which the lower
// triangle is given, factored in place; forward, diagonal, backward.
std::vector<complex> unitCurrentVoltages(std::vector<complex>& k, size_t m)
{
    factorSymmetric(k, m);
    std::vector<complex> v(m, 1.0);
    forwardSubstitute(k, m, v, 1);
    for (size_t a = 0; a < m; ++a)
        v[a] /= k[a * m + a];
    for (size_t a = m; a-- > 0;) {
        for (size_t b = a + 1; b < m; ++b)
            v[a] -= k[b * m + a] * v[b];
    }
    return v;
}

// The eigenvalues of the symmetric n x n row-major matrix a = Q diag(values)
// Q^T, and Q^T x for the n x columns row-major x, in place; a is overwritten.
// Householder reduction to tridiagonal form a = H T H^T, then the implicit
// QL iteration with shifts T = G diag(values) G^T (as EISPACK's tred2 and
// tql2), so Q = H G. Q itself is never formed: the reflections of H and the
// rotations of G are applied to x as they come, some n^2 columns operations
// where forming Q takes n^3. The reduction works on the upper triangle, so
// that its inner loops run along rows.
void symmetricEigen(std::vector<double>& a, size_t n, std::vector<double>& values, std::vector<double>& x,
                    size_t columns)
{
    std::vector<double>& v = a;
    std::vector<double>& d = values;
    d.assign(n, 0);
    std::vector<double> e(n, 0);
    if (n == 0)
        return;
    auto at = [&v, n](size_t i, size_t j) -> double& { return v[i * n + j]; };
    for (size_t j = 0; j < n; ++j)
        d[j] = at(n - 1, j);
    for (size_t i = n - 1; i > 0; --i) {
        double scale = 0;
        double h = 0;
        for (size_t k = 0; k < i; ++k)
            scale += std::fabs(d[k]);
        if (scale == 0) {
            e[i] = d[i - 1];
            for (size_t j = 0; j < i; ++j) {
                d[j] = at(j, i - 1);
                at(i, j) = 0;
            }
        } else {
            for (size_t k = 0; k < i; ++k) {
                d[k] /= scale;
                h += d[k] * d[k];
            }
            double f = d[i - 1];
            double g = f > 0 ? -std::sqrt(h) : std::sqrt(h);
            e[i] = scale * g;
            h -= f * g;
            d[i - 1] = f - g;
            for (size_t j = 0; j < i; ++j)
                e[j] = 0;
            for (size_t j = 0; j < i; ++j) {
                f = d[j];
                at(i, j) = f;
                const double* aj = &at(j, 0);
                g = e[j] + aj[j] * f;
                for (size_t k = j + 1; k < i; ++k)
                    g += aj[k] * d[k];
                for (size_t k = j + 1; k < i; ++k)
                    e[k] += aj[k] * f;
                e[j] = g;
            }
            f = 0;
            for (size_t j = 0; j < i; ++j) {
                e[j] /= h;
                f += e[j] * d[j];
            }
            const double hh = f / (h + h);
            for (size_t j = 0; j < i; ++j)
                e[j] -= hh * d[j];
            for (size_t j = 0; j < i; ++j) {
                f = d[j];
                g = e[j];
                double* aj = &at(j, 0);
                for (size_t k = j; k < i; ++k)
                    aj[k] -= f * e[k] + g * d[k];
                d[j] = aj[i - 1];
            }
        }
        d[i] = h;
    }
    // x := H^T x. H = P_{n-1} ... P_1, the reflection P_i = 1 - u u^T / h
    // acting on the first i rows, u kept left of the diagonal in row i and h
    // in d[i]; so P_{n-1} first.
    std::vector<double> dot(columns);
    for (size_t i = n - 1; i > 0; --i) {
        const double h = d[i];
        if (h == 0)
            continue;
        std::fill(dot.begin(), dot.end(), 0.0);
        for (size_t k = 0; k < i; ++k) {
            const double u = at(i, k);
            const double* xk = &x[k * columns];
            for (size_t c = 0; c < columns; ++c)
                dot[c] += u * xk[c];
        }
        for (double& g : dot)
            g /= h;
        for (size_t k = 0; k < i; ++k) {
            const double u = at(i, k);
            double* xk = &x[k * columns];
            for (size_t c = 0; c < columns; ++c)
                xk[c] -= u * dot[c];
        }
    }
    for (size_t j = 0; j < n; ++j)
        d[j] = at(j, j);
    e[0] = 0;
    for (size_t i = 1; i < n; ++i)
        e[i - 1] = e[i];
    e[n - 1] = 0;
    double shift = 0;
    double largest = 0;
    const double eps = std::ldexp(1.0, -52);
    for (size_t l = 0; l < n; ++l) {
        largest = std::max(largest, std::fabs(d[l]) + std::fabs(e[l]));
        size_t m = l;
        while (m < n && std::fabs(e[m]) > eps * largest)
            ++m;
        if (m == n)
            m = n - 1;
        if (m > l) {
            for (int iteration = 0; iteration < 60 && std::fabs(e[l]) > eps * largest; ++iteration) {
                double g = d[l];
                double p = (d[l + 1] - g) / (2 * e[l]);
                double r = std::hypot(p, 1.0);
                if (p < 0)
                    r = -r;
                d[l] = e[l] / (p + r);
                d[l + 1] = e[l] * (p + r);
                const double dl1 = d[l + 1];
                double h = g - d[l];
                for (size_t i = l + 2; i < n; ++i)
                    d[i] -= h;
                shift += h;
                p = d[m];
                double c = 1;
                double c2 = c;
                double c3 = c;
                const double el1 = e[l + 1];
                double s = 0;
                double s2 = 0;
                for (size_t i = m; i-- > l;) {
                    c3 = c2;
                    c2 = c;
                    s2 = s;
                    g = c * e[i];
                    h = c * p;
                    r = std::hypot(p, e[i]);
                    e[i + 1] = s * r;
                    s = e[i] / r;
                    c = p / r;
                    p = c * d[i] - s * g;
                    d[i + 1] = h + s * (c * g + s * d[i]);
                    // G^T x: the rotation of rows i and i + 1.
                    double* xi = &x[i * columns];
                    double* xi1 = &x[(i + 1) * columns];
                    for (size_t k = 0; k < columns; ++k) {
                        const double next = xi1[k];
                        xi1[k] = s * xi[k] + c * next;
                        xi[k] = c * xi[k] - s * next;
                    }
                }
                p = -s * s2 * c3 * el1 * e[l] / dl1;
                e[l] = s * p;
                d[l] = c * p;
            }
        }
        d[l] += shift;
        e[l] = 0;
    }
}

// The partial inductances of all filaments, as partialInductanceMatrix
// gives them, each distinct pair computed once. Two filaments of one piece
// (parallel, of its length, ends aligned) depend only on their sections and
// the size of their offsets across and up (the piece mirrored across or up
// is the same piece); a filament of one piece and one of a parallel piece
// on their sections and their offset across and up (the filaments of a
// piece all span the same length of the other). Graded cells repeat those
// under the mesh's symmetries and wherever cells of equal size lie equally
// far apart; the near pairs, exact rectangular-bar integrals, are most of
// the work. Two inclined pieces with one mid-plane (pieceZ) are their own
// mirror image through it, and so is each pair of their filaments with the
// pair of the filaments mirrored through it (mirror: each filament's own).
// A piece's own block depends on its filaments alone: taken from shared when
// there, else left there (pieceKeys: cPieceBlocks' keys).
std::vector<double> filamentInductances(const QList<cBar>& filaments, const std::vector<int>& pieceOf,
                                        const std::vector<size_t>& mirror, const std::vector<double>& pieceZ,
                                        const std::vector<std::vector<double>>& pieceKeys, cPieceBlocks* shared)
{
    const size_t n = size_t(filaments.size());
    std::vector<double> matrix(n * n);
    // Each piece's direction and the across normal, from its first filament.
    struct cFrame
    {
        double ux, uy, nx, ny;
    };
    std::vector<cFrame> frames(n);
    for (size_t i = 0; i < n; ++i) {
        const cBar& f = filaments.at(qsizetype(i));
        const double l = std::hypot(f.bx - f.ax, f.by - f.ay);
        const double ux = l > 0 ? (f.bx - f.ax) / l : 1;
        const double uy = l > 0 ? (f.by - f.ay) / l : 0;
        frames[i] = i > 0 && pieceOf[i - 1] == pieceOf[i] ? frames[i - 1] : cFrame {ux, uy, -uy, ux};
    }
    // Sizes and offsets to a billionth of the row's piece's first filament,
    // in one unit a piece (graded cells are similar to each other: relative
    // units would take a pair for its enlarged copy). Keys: the other piece
    // (-1 for the same one), both sections, the offsets.
    std::map<std::array<long long, 7>, double> known;
    double unit = 0;
    size_t start = 0; // the row's piece's first filament
    size_t count = 0; // and its filaments
    const std::vector<double>* block = nullptr;
    for (size_t i = 0; i < n; ++i) {
        const cBar& a = filaments.at(qsizetype(i));
        const cFrame& fa = frames[i];
        if (i == 0 || pieceOf[i - 1] != pieceOf[i]) {
            known.clear(); // one piece's rows at a time
            unit = 1e-9 * (a.width + a.thickness);
            start = i;
            count = 0;
            while (start + count < n && pieceOf[start + count] == pieceOf[i])
                ++count;
            block = nullptr;
            if (shared) {
                // Map nodes stay where they are: the block is read unlocked.
                const std::lock_guard<std::mutex> lock(shared->mutex);
                const auto found = shared->blocks.find(pieceKeys[size_t(pieceOf[i])]);
                if (found != shared->blocks.end())
                    block = &found->second;
            }
        }
        auto q = [unit](double v) { return static_cast<long long>(std::llround(v / unit)); };
        matrix[i * n + i] = block ? (*block)[(i - start) * count + (i - start)]
                                  : barSelfInductance(std::hypot(a.bx - a.ax, a.by - a.ay), a.width, a.thickness);
        for (size_t j = i + 1; j < n; ++j) {
            const cBar& b = filaments.at(qsizetype(j));
            const bool same = pieceOf[i] == pieceOf[j];
            if (same && block) {
                matrix[i * n + j] = matrix[j * n + i] = (*block)[(i - start) * count + (j - start)];
                continue;
            }
            const cFrame& fb = frames[j];
            if (!same && std::fabs(fa.ux * fb.uy - fa.uy * fb.ux) > 1e-12) {
                // The mirrored pair, when its row came first.
                const size_t mi = mirror[i];
                const size_t mj = mirror[j];
                const bool mirrored = pieceZ[size_t(pieceOf[i])] == pieceZ[size_t(pieceOf[j])] &&
                    (mi < i || (mi == i && mj < j));
                matrix[i * n + j] = matrix[j * n + i] = mirrored ? matrix[mi * n + mj] : barMutualInductance(a, b);
                continue;
            }
            const double dy = (b.ax - a.ax) * fa.nx + (b.ay - a.ay) * fa.ny;
            const double dz = b.z - a.z;
            std::array<long long, 7> key;
            if (same) {
                key = {-1, q(a.width), q(a.thickness), q(b.width), q(b.thickness), q(std::fabs(dy)), q(std::fabs(dz))};
                // Swapped: the same pair seen from the other filament.
                const std::array<long long, 7> swapped = {-1, key[3], key[4], key[1], key[2], key[5], key[6]};
                key = std::min(key, swapped);
            } else {
                key = {pieceOf[j], q(a.width), q(a.thickness), q(b.width), q(b.thickness), q(dy), q(dz)};
            }
            const auto found = known.find(key);
            double value;
            if (found != known.end()) {
                value = found->second;
            } else {
                value = barMutualInductance(a, b);
                known.emplace(key, value);
            }
            matrix[i * n + j] = matrix[j * n + i] = value;
        }
        if (shared && !block && i + 1 == start + count) {
            std::vector<double> own(count * count);
            for (size_t r = 0; r < count; ++r) {
                for (size_t c = 0; c < count; ++c)
                    own[r * count + c] = matrix[(start + r) * n + start + c];
            }
            const std::lock_guard<std::mutex> lock(shared->mutex);
            shared->blocks.emplace(pieceKeys[size_t(pieceOf[i])], std::move(own));
        }
    }
    return matrix;
}

} // namespace

QList<double> gradedCells(double length, double first, double growth)
{
    if (!(length > 0))
        return {};
    const double half = length / 2;
    if (!(first > 0) || first >= half)
        return {length};
    QList<double> side;
    double sum = 0;
    double h = first;
    while (sum + h < half) {
        side << h;
        sum += h;
        h *= growth;
    }
    const double rest = half - sum;
    if (rest < 0.5 * side.last() && side.size() > 1)
        side.last() += rest;
    else
        side << rest;
    QList<double> cells = side;
    // The two middle cells meet at the centre line: one cell across it.
    cells.last() *= 2;
    for (int i = int(side.size()) - 2; i >= 0; --i)
        cells << side.at(i);
    return cells;
}

cFilamentSolve::cFilamentSolve(const QList<cConductorPiece>& pieces, double maxFrequency, int maxFilaments,
                               double fineness, cPieceBlocks* shared)
{
    m_pieces = int(pieces.size());
    // The finest cell: a third of a skin depth (at fineness 1), coarsened by 1.25
    // at a time while the filaments would be more than maxFilaments.
    double ratio = 1 / (3 * std::max(fineness, 1e-3));
    QList<QList<double>> across;
    QList<QList<double>> up;
    // Until it fits: at worst one filament a piece (metres-sized tracks).
    for (int attempt = 0; attempt < 400; ++attempt) {
        across.clear();
        up.clear();
        long long count = 0;
        for (const cConductorPiece& p : pieces) {
            const double delta = maxFrequency > 0 && p.conductivity > 0
                ? 1 / std::sqrt(pi * maxFrequency * mu0 * p.conductivity)
                : 0;
            const double first = ratio * delta;
            across << gradedCells(p.bar.width, first);
            up << gradedCells(p.bar.thickness, first);
            count += across.last().size() * up.last().size();
        }
        if (count <= maxFilaments || maxFrequency <= 0)
            break;
        ratio *= 1.25;
    }
    m_surfaceRatio = ratio;

    QList<cBar> filaments;
    std::vector<size_t> mirror; // each filament's image through its piece's mid-plane
    std::vector<double> pieceZ;
    m_pieceArea.assign(size_t(m_pieces), 0);
    for (int p = 0; p < m_pieces; ++p) {
        const cBar& bar = pieces.at(p).bar;
        pieceZ.push_back(bar.z);
        const size_t layers = size_t(up.at(p).size()); // symmetric about the mid-plane
        const double l = std::hypot(bar.bx - bar.ax, bar.by - bar.ay);
        const double nx = l > 0 ? -(bar.by - bar.ay) / l : 0;
        const double ny = l > 0 ? (bar.bx - bar.ax) / l : 1;
        double y = -bar.width / 2;
        for (double w : across.at(p)) {
            const double yc = y + w / 2;
            y += w;
            double z = -bar.thickness / 2;
            const size_t column = size_t(filaments.size());
            for (double t : up.at(p)) {
                mirror.push_back(column + layers - 1 - (size_t(filaments.size()) - column));
                const double zc = z + t / 2;
                z += t;
                cBar f = bar;
                f.ax += yc * nx;
                f.ay += yc * ny;
                f.bx += yc * nx;
                f.by += yc * ny;
                f.z += zc;
                f.width = w;
                f.thickness = t;
                filaments << f;
                const double area = w * t;
                m_area.push_back(area);
                m_piece.push_back(p);
                m_pieceArea[size_t(p)] += area;
                const double sigma = pieces.at(p).conductivity;
                m_resistance.push_back(sigma > 0 && area > 0 ? l / (sigma * area) : 0);
            }
        }
    }
    std::vector<std::vector<double>> pieceKeys;
    if (shared) {
        for (int p = 0; p < m_pieces; ++p) {
            const cBar& b = pieces.at(p).bar;
            std::vector<double> key = {b.ax, b.ay, b.bx, b.by, b.z, b.width, b.thickness, -1};
            key.insert(key.end(), across.at(p).begin(), across.at(p).end());
            key.push_back(-1);
            key.insert(key.end(), up.at(p).begin(), up.at(p).end());
            pieceKeys.push_back(std::move(key));
        }
    }
    m_inductance = filamentInductances(filaments, m_piece, mirror, pieceZ, pieceKeys, shared);
}

double cFilamentSolve::dcResistance() const
{
    std::vector<double> conductance(size_t(m_pieces), 0);
    for (size_t i = 0; i < m_resistance.size(); ++i) {
        if (m_resistance[i] > 0)
            conductance[size_t(m_piece[i])] += 1 / m_resistance[i];
    }
    double r = 0;
    for (double g : conductance)
        r += g > 0 ? 1 / g : 0;
    return r;
}

double cFilamentSolve::dcInductance() const
{
    return dcRows(-1);
}

complex cFilamentSolve::impedance(double frequency) const
{
    const std::vector<complex> v = pieceVoltages(frequency);
    complex result = 0;
    for (const complex& x : v)
        result += x;
    return result;
}

complex cFilamentSolve::pieceImpedance(double frequency, int piece) const
{
    const std::vector<complex> v = pieceVoltages(frequency);
    return piece >= 0 && size_t(piece) < v.size() ? v[size_t(piece)] : complex(0);
}

double cFilamentSolve::pieceDcInductance(int piece) const
{
    return piece >= 0 ? dcRows(piece) : 0;
}

double cFilamentSolve::dcRows(int piece) const
{
    const size_t n = m_area.size();
    double l = 0;
    for (size_t i = 0; i < n; ++i) {
        if (piece >= 0 && m_piece[i] != piece)
            continue;
        const double fi = m_area[i] / m_pieceArea[size_t(m_piece[i])];
        double row = 0;
        for (size_t j = 0; j < n; ++j)
            row += m_inductance[i * n + j] * m_area[j] / m_pieceArea[size_t(m_piece[j])];
        l += fi * row;
    }
    return l;
}

std::vector<complex> cFilamentSolve::pieceVoltages(double frequency) const
{
    const size_t n = m_area.size();
    const size_t m = size_t(m_pieces);
    if (n == 0)
        return std::vector<complex>(m, 0.0);
    const double omega = 2 * pi * frequency;
    std::vector<complex> z(n * n);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j <= i; ++j)
            z[i * n + j] = complex(i == j ? m_resistance[i] : 0, omega * m_inductance[i * n + j]);
    }
    factorSymmetric(z, n);
    std::vector<complex> y(n * m);
    for (size_t i = 0; i < n; ++i)
        y[i * m + size_t(m_piece[i])] = 1;
    forwardSubstitute(z, n, y, m);
    // K = Y^T D^-1 Y, pieces x pieces; only its lower triangle is factored.
    std::vector<complex> k(m * m);
    for (size_t i = 0; i < n; ++i) {
        const complex inverse = 1.0 / z[i * n + i];
        const complex* yi = &y[i * m];
        for (size_t a = 0; a < m; ++a) {
            if (yi[a] == complex(0))
                continue;
            const complex ya = yi[a] * inverse;
            complex* row = &k[a * m];
            for (size_t b = 0; b <= a; ++b)
                row[b] += ya * yi[b];
        }
    }
    return unitCurrentVoltages(k, m);
}

std::vector<std::vector<complex>> cFilamentSolve::pieceVoltages(const QList<double>& frequencies) const
{
    const size_t n = m_area.size();
    const size_t m = size_t(m_pieces);
    const size_t count = size_t(frequencies.size());
    const bool resistive = std::all_of(m_resistance.begin(), m_resistance.end(), [](double r) { return r > 0; });
    // One frequency or a perfect conductor: factored at each frequency.
    if (n == 0 || count < 3 || !resistive) {
        std::vector<std::vector<complex>> v;
        for (double f : frequencies)
            v.push_back(pieceVoltages(f));
        return v;
    }
    // Modes: with S = R^-1/2, Z = S^-1 (1 + j omega S L S) S^-1 and
    // S L S = Q diag(lambda) Q^T once, so that
    //   B^T Z^-1 B = W^T diag(1 / (1 + j omega lambda)) W,  W = Q^T S B,
    // a sum over the n modes of pieces x pieces terms at each frequency.
    std::vector<double> scale(n);
    for (size_t i = 0; i < n; ++i)
        scale[i] = 1 / std::sqrt(m_resistance[i]);
    std::vector<double> a(n * n);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j <= i; ++j)
            a[i * n + j] = a[j * n + i] = scale[i] * m_inductance[i * n + j] * scale[j];
    }
    std::vector<double> lambda;
    // W = Q^T S B: S B first, then row k is mode k's weight on each piece.
    std::vector<double> w(n * m, 0.0);
    for (size_t i = 0; i < n; ++i)
        w[i * m + size_t(m_piece[i])] = scale[i];
    symmetricEigen(a, n, lambda, w, m);
    std::vector<std::vector<complex>> v;
    v.reserve(count);
    for (double f : frequencies) {
        const double omega = 2 * pi * f;
        std::vector<complex> k(m * m);
        for (size_t mode = 0; mode < n; ++mode) {
            const complex g = 1.0 / complex(1, omega * lambda[mode]);
            const double* wk = &w[mode * m];
            for (size_t x = 0; x < m; ++x) {
                if (wk[x] == 0)
                    continue;
                const complex gx = g * wk[x];
                complex* row = &k[x * m];
                for (size_t y = 0; y <= x; ++y)
                    row[y] += gx * wk[y];
            }
        }
        v.push_back(unitCurrentVoltages(k, m));
    }
    return v;
}

std::vector<complex> cFilamentSolve::impedances(const QList<double>& frequencies) const
{
    std::vector<complex> z;
    for (const std::vector<complex>& v : pieceVoltages(frequencies)) {
        complex sum = 0;
        for (const complex& x : v)
            sum += x;
        z.push_back(sum);
    }
    return z;
}

std::vector<complex> cFilamentSolve::pieceImpedances(const QList<double>& frequencies, int piece) const
{
    std::vector<complex> z;
    for (const std::vector<complex>& v : pieceVoltages(frequencies))
        z.push_back(piece >= 0 && size_t(piece) < v.size() ? v[size_t(piece)] : complex(0));
    return z;
}

namespace {

// A window as its piece sees it: the piece's section, metal and length
// (in 15 % steps), and each neighbour's offset across and above it (to 5 % of
// the width), section, metal, direction and the part of the piece it runs
// beside (in tenths). Pieces with equal keys have the same R(f) / R_dc and
// the same change of inductance per length, to a per cent or so: the
// pieces of a round turn, the sides of a square one.
std::vector<long long> windowKey(const QList<cConductorPiece>& window)
{
    const cBar& p = window.first().bar;
    const double l = std::hypot(p.bx - p.ax, p.by - p.ay);
    const double ux = l > 0 ? (p.bx - p.ax) / l : 1;
    const double uy = l > 0 ? (p.by - p.ay) / l : 0;
    const double unit = 0.05 * std::max(p.width, 1e-300);
    auto q = [unit](double v) { return static_cast<long long>(std::llround(v / unit)); };
    auto metal = [](const cConductorPiece& piece) {
        return static_cast<long long>(std::llround(std::log(std::max(piece.conductivity, 1e-300)) * 1e6));
    };
    std::vector<long long> key = {static_cast<long long>(std::llround(std::log(std::max(l, 1e-300)) / std::log(1.15))),
                                  q(p.width), q(p.thickness), metal(window.first())};
    for (int k = 1; k < window.size(); ++k) {
        const cBar& b = window.at(k).bar;
        const double bl = std::hypot(b.bx - b.ax, b.by - b.ay);
        const double s0 = (b.ax - p.ax) * ux + (b.ay - p.ay) * uy;
        const double s1 = (b.bx - p.ax) * ux + (b.by - p.ay) * uy;
        const double mx = (b.ax + b.bx) / 2 - p.ax;
        const double my = (b.ay + b.by) / 2 - p.ay;
        const double from = std::clamp(std::min(s0, s1), 0.0, l);
        const double to = std::clamp(std::max(s0, s1), 0.0, l);
        key.push_back(q(-mx * uy + my * ux));
        key.push_back(q(b.z - p.z));
        key.push_back(q(b.width));
        key.push_back(q(b.thickness));
        key.push_back(metal(window.at(k)));
        key.push_back(s1 >= s0 ? 1 : -1);
        key.push_back(static_cast<long long>(std::llround(10 * (to - from) / std::max(l, 1e-300))));
        key.push_back(static_cast<long long>(std::llround(10 * std::min(bl / std::max(l, 1e-300), 3.0))));
    }
    return key;
}

} // namespace

cWindowedSolve windowedSolve(const QList<cConductorPiece>& pieces, const QList<double>& frequencies,
                             double meshFrequency, double reach, int neighbours, int windowFilaments, int threads)
{
    const int n = int(pieces.size());
    const int nf = int(frequencies.size());
    cWindowedSolve result;
    result.resistance = QList<double>(nf, 0.0);
    result.inductanceChange = QList<double>(nf, 0.0);
    if (n == 0)
        return result;
    // Each piece's window: itself first, then the nearly parallel pieces
    // beside it, nearest first.
    struct cLine
    {
        double ax, ay, ux, uy, l;
    };
    std::vector<cLine> lines;
    for (const cConductorPiece& piece : pieces) {
        const cBar& b = piece.bar;
        const double l = std::hypot(b.bx - b.ax, b.by - b.ay);
        lines.push_back({b.ax, b.ay, l > 0 ? (b.bx - b.ax) / l : 1, l > 0 ? (b.by - b.ay) / l : 0, l});
    }
    std::vector<std::vector<int>> windows(static_cast<size_t>(n));
    for (int p = 0; p < n; ++p) {
        const cLine& a = lines[size_t(p)];
        std::vector<std::pair<double, int>> near;
        for (int j = 0; j < n; ++j) {
            if (j == p)
                continue;
            const cLine& b = lines[size_t(j)];
            if (std::fabs(a.ux * b.uy - a.uy * b.ux) > 0.2)
                continue;
            // b's ends along and across a.
            const double s0 = (b.ax - a.ax) * a.ux + (b.ay - a.ay) * a.uy;
            const double s1 = s0 + b.l * (b.ux * a.ux + b.uy * a.uy);
            if (std::max(s0, s1) <= 0 || std::min(s0, s1) >= a.l)
                continue;
            const double mx = b.ax + b.ux * b.l / 2 - a.ax;
            const double my = b.ay + b.uy * b.l / 2 - a.ay;
            const double across = std::fabs(-mx * a.uy + my * a.ux);
            const double dz = pieces.at(j).bar.z - pieces.at(p).bar.z;
            const double d = std::hypot(across, dz);
            if (d <= reach)
                near.push_back({d, j});
        }
        std::sort(near.begin(), near.end());
        windows[size_t(p)].push_back(p);
        for (size_t k = 0; k < near.size() && int(k) < neighbours; ++k)
            windows[size_t(p)].push_back(near[k].second);
    }
    // Distinct windows, each solved once.
    std::map<std::vector<long long>, int> classes;
    std::vector<int> classOf(static_cast<size_t>(n));
    std::vector<int> representative;
    for (int p = 0; p < n; ++p) {
        QList<cConductorPiece> window;
        for (int j : windows[size_t(p)])
            window << pieces.at(j);
        const auto [it, added] = classes.emplace(windowKey(window), int(representative.size()));
        if (added)
            representative.push_back(p);
        classOf[size_t(p)] = it->second;
    }
    const int classCount = int(representative.size());
    std::vector<std::vector<complex>> voltage(static_cast<size_t>(classCount), std::vector<complex>(static_cast<size_t>(nf)));
    std::vector<double> dcInductance(static_cast<size_t>(classCount));
    std::vector<int> filaments(static_cast<size_t>(classCount));
    std::vector<double> ratio(static_cast<size_t>(classCount));
    // A piece is in its own window and its neighbours': its filaments' block
    // is computed once (the same numbers in every window).
    cPieceBlocks blocks;
    auto solveClasses = [&](int part, int parts) {
        for (int c = part; c < classCount; c += parts) {
            QList<cConductorPiece> window;
            for (int j : windows[size_t(representative[size_t(c)])])
                window << pieces.at(j);
            const cFilamentSolve solve(window, meshFrequency, windowFilaments, 1, &blocks);
            voltage[size_t(c)] = solve.pieceImpedances(frequencies, 0);
            dcInductance[size_t(c)] = solve.pieceDcInductance(0);
            filaments[size_t(c)] = solve.filamentCount();
            ratio[size_t(c)] = solve.surfaceCellRatio();
        }
    };
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::clamp(threads, 1, std::max(1, classCount));
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(solveClasses, t, threads);
    solveClasses(0, threads);
    for (std::thread& worker : workers)
        worker.join();
    // Each piece takes its window's R(f) / R_dc and change of inductance per
    // length; summed in the path's order, so the result does not depend on
    // the timing.
    auto dcResistance = [&](int p) {
        const cConductorPiece& piece = pieces.at(p);
        const double area = piece.bar.width * piece.bar.thickness;
        return piece.conductivity > 0 && area > 0 ? lines[size_t(p)].l / (piece.conductivity * area) : 0.0;
    };
    for (int p = 0; p < n; ++p) {
        const int c = classOf[size_t(p)];
        const int r = representative[size_t(c)];
        const double rdc = dcResistance(r);
        const double scale = lines[size_t(r)].l > 0 ? lines[size_t(p)].l / lines[size_t(r)].l : 0;
        for (int k = 0; k < nf; ++k) {
            const complex v = voltage[size_t(c)][size_t(k)];
            result.resistance[k] += rdc > 0 ? v.real() / rdc * dcResistance(p) : 0;
            result.inductanceChange[k] +=
                (v.imag() / (2 * pi * frequencies.at(k)) - dcInductance[size_t(c)]) * scale;
        }
    }
    result.windows = classCount;
    for (int c = 0; c < classCount; ++c) {
        result.maxFilaments = std::max(result.maxFilaments, filaments[size_t(c)]);
        result.surfaceCellRatio = std::max(result.surfaceCellRatio, ratio[size_t(c)]);
    }
    return result;
}
