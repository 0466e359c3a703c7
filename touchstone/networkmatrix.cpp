#include "networkmatrix.h"

#include <cmath>

cNetworkMatrix cNetworkMatrix::identity(int ports)
{
    cNetworkMatrix m;
    m.ports = ports;
    for (int i = 0; i < ports; ++i)
        m.at(i, i) = 1;
    return m;
}

namespace {

// The matrix without one port's row and column; with open, each element
// less the current that port would carry (Kron reduction).
cNetworkMatrix reduce(const cNetworkMatrix& a, int port, bool open)
{
    cNetworkMatrix m;
    m.ports = a.ports - 1;
    for (int i = 0, r = 0; i < a.ports; ++i) {
        if (i == port)
            continue;
        for (int j = 0, c = 0; j < a.ports; ++j) {
            if (j != port)
                m.at(r, c++) = a.at(i, j) - (open ? a.at(i, port) * a.at(port, j) / a.at(port, port) : cComplex(0));
        }
        ++r;
    }
    return m;
}

} // namespace

cNetworkMatrix cNetworkMatrix::without(int port) const
{
    return reduce(*this, port, false);
}

bool cNetworkMatrix::withPortOpen(int port, cNetworkMatrix* reduced) const
{
    if (std::abs(at(port, port)) == 0)
        return false;
    *reduced = reduce(*this, port, true);
    return true;
}

cNetworkMatrix operator*(const cNetworkMatrix& a, const cNetworkMatrix& b)
{
    cNetworkMatrix m;
    m.ports = a.ports;
    for (int i = 0; i < a.ports; ++i) {
        for (int j = 0; j < a.ports; ++j) {
            cComplex sum = 0;
            for (int k = 0; k < a.ports; ++k)
                sum += a.at(i, k) * b.at(k, j);
            m.at(i, j) = sum;
        }
    }
    return m;
}

cNetworkMatrix operator+(const cNetworkMatrix& a, const cNetworkMatrix& b)
{
    cNetworkMatrix m = a;
    for (std::size_t k = 0; k < m.values.size(); ++k)
        m.values[k] += b.values[k];
    return m;
}

cNetworkMatrix operator-(const cNetworkMatrix& a, const cNetworkMatrix& b)
{
    cNetworkMatrix m = a;
    for (std::size_t k = 0; k < m.values.size(); ++k)
        m.values[k] -= b.values[k];
    return m;
}

bool networkInverse(const cNetworkMatrix& m, cNetworkMatrix* inverse)
{
    const int n = m.ports;
    cNetworkMatrix a = m;
    cNetworkMatrix r = cNetworkMatrix::identity(n);
    double largest = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            largest = std::max(largest, std::abs(m.at(i, j)));
    }
    if (!(largest > 0) || !std::isfinite(largest))
        return false;
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int i = c + 1; i < n; ++i) {
            if (std::abs(a.at(i, c)) > std::abs(a.at(pivot, c)))
                pivot = i;
        }
        if (!(std::abs(a.at(pivot, c)) > 1e-14 * largest))
            return false;
        for (int j = 0; j < n; ++j) {
            std::swap(a.at(c, j), a.at(pivot, j));
            std::swap(r.at(c, j), r.at(pivot, j));
        }
        const cComplex p = a.at(c, c);
        for (int j = 0; j < n; ++j) {
            a.at(c, j) /= p;
            r.at(c, j) /= p;
        }
        for (int i = 0; i < n; ++i) {
            if (i == c)
                continue;
            const cComplex f = a.at(i, c);
            if (f == cComplex(0))
                continue;
            for (int j = 0; j < n; ++j) {
                a.at(i, j) -= f * a.at(c, j);
                r.at(i, j) -= f * r.at(c, j);
            }
        }
    }
    *inverse = r;
    return true;
}

namespace {

cNetworkMatrix diagonal(const QList<double>& reference, int ports, double power)
{
    cNetworkMatrix d;
    d.ports = ports;
    for (int i = 0; i < ports; ++i)
        d.at(i, i) = std::pow(reference.value(i, 50.0), power);
    return d;
}

} // namespace

bool networkConvert(const cNetworkMatrix& m, cNetworkParameter from, cNetworkParameter to,
                    const QList<double>& reference, cNetworkMatrix* result)
{
    if (from == to) {
        *result = m;
        return true;
    }
    const int n = m.ports;
    const cNetworkMatrix unit = cNetworkMatrix::identity(n);
    const cNetworkMatrix root = diagonal(reference, n, 0.5);      // sqrt(z0)
    const cNetworkMatrix rootInv = diagonal(reference, n, -0.5);  // 1 / sqrt(z0)
    cNetworkMatrix inverse;
    if (from == networkS) {
        // Z = G (I - S)^-1 (I + S) G and Y = G^-1 (I + S)^-1 (I - S) G^-1, G = diag(sqrt(z0)).
        if (to == networkZ) {
            if (!networkInverse(unit - m, &inverse))
                return false;
            *result = root * inverse * (unit + m) * root;
        } else {
            if (!networkInverse(unit + m, &inverse))
                return false;
            *result = rootInv * inverse * (unit - m) * rootInv;
        }
        return true;
    }
    if (to != networkS)
        return networkInverse(m, result); // Y <-> Z
    // Normalised y = G Y G (or z = G^-1 Z G^-1); S = (I - y)(I + y)^-1 = (z - I)(z + I)^-1.
    if (from == networkY) {
        const cNetworkMatrix y = root * m * root;
        if (!networkInverse(unit + y, &inverse))
            return false;
        *result = (unit - y) * inverse;
    } else {
        const cNetworkMatrix z = rootInv * m * rootInv;
        if (!networkInverse(z + unit, &inverse))
            return false;
        *result = (z - unit) * inverse;
    }
    return true;
}
