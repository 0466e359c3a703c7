#include "filamentsolve.h"

#include <algorithm>
#include <cmath>

// The solve. With Z = R + j omega L over the filaments (R diagonal, L the
// partial inductances) and B the incidence of filaments on pieces (the
// filaments of a piece share its voltage; their currents add up to the
// path's current I), the path's impedance is
//   Z_path = 1^T (B^T Z^-1 B)^-1 1.
// Z is complex symmetric with positive definite real and imaginary parts, so
// L D L^T without pivoting is stable; with Y = L^-1 B,
//   B^T Z^-1 B = Y^T D^-1 Y,
// a small pieces x pieces matrix factored the same way.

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
                               double fineness)
{
    m_pieces = int(pieces.size());
    // The finest cell: a third of a skin depth (at fineness 1), coarsened by 1.25
    // at a time while the filaments would be more than maxFilaments.
    double ratio = 1 / (3 * std::max(fineness, 1e-3));
    QList<QList<double>> across;
    QList<QList<double>> up;
    for (int attempt = 0; attempt < 60; ++attempt) {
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
    m_pieceArea.assign(size_t(m_pieces), 0);
    for (int p = 0; p < m_pieces; ++p) {
        const cBar& bar = pieces.at(p).bar;
        const double l = std::hypot(bar.bx - bar.ax, bar.by - bar.ay);
        const double nx = l > 0 ? -(bar.by - bar.ay) / l : 0;
        const double ny = l > 0 ? (bar.bx - bar.ax) / l : 1;
        double y = -bar.width / 2;
        for (double w : across.at(p)) {
            const double yc = y + w / 2;
            y += w;
            double z = -bar.thickness / 2;
            for (double t : up.at(p)) {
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
    m_inductance = partialInductanceMatrix(filaments);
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
    const size_t n = m_area.size();
    double l = 0;
    for (size_t i = 0; i < n; ++i) {
        const double fi = m_area[i] / m_pieceArea[size_t(m_piece[i])];
        double row = 0;
        for (size_t j = 0; j < n; ++j)
            row += m_inductance[i * n + j] * m_area[j] / m_pieceArea[size_t(m_piece[j])];
        l += fi * row;
    }
    return l;
}

complex cFilamentSolve::impedance(double frequency) const
{
    const size_t n = m_area.size();
    const size_t m = size_t(m_pieces);
    if (n == 0)
        return 0;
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
    factorSymmetric(k, m);
    // 1^T K^-1 1 = sum of (L^-1 1)_i^2 / D_i.
    std::vector<complex> ones(m, 1.0);
    forwardSubstitute(k, m, ones, 1);
    complex result = 0;
    for (size_t a = 0; a < m; ++a)
        result += ones[a] * ones[a] / k[a * m + a];
    return result;
}
