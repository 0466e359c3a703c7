#ifndef NETWORKMATRIX_H
#define NETWORKMATRIX_H

// A small complex matrix of network parameters (1 to 4 ports, row-major)
// and the conversions between S, Y and Z for real per-port reference
// impedances. Y in siemens, Z in ohms, S dimensionless.

#include <QList>
#include <array>
#include <complex>

using cComplex = std::complex<double>;

struct cNetworkMatrix
{
    static constexpr int maxPorts = 4;

    int ports = 0;
    std::array<cComplex, maxPorts * maxPorts> values {};

    cComplex& at(int row, int column) { return values[std::size_t(row * maxPorts + column)]; }
    cComplex at(int row, int column) const { return values[std::size_t(row * maxPorts + column)]; }

    static cNetworkMatrix identity(int ports);
    // The matrix without the given port's row and column.
    cNetworkMatrix without(int port) const;
    // The matrix of the other ports when no current flows into the given one
    // (Kron reduction of an admittance matrix); false when that port's own
    // element is zero.
    bool withPortOpen(int port, cNetworkMatrix* reduced) const;
};

cNetworkMatrix operator*(const cNetworkMatrix& a, const cNetworkMatrix& b);
cNetworkMatrix operator+(const cNetworkMatrix& a, const cNetworkMatrix& b);
cNetworkMatrix operator-(const cNetworkMatrix& a, const cNetworkMatrix& b);

// Gauss-Jordan with partial pivoting; false when the matrix is singular
// (a pivot below 1e-14 of the largest element).
bool networkInverse(const cNetworkMatrix& m, cNetworkMatrix* inverse);

enum cNetworkParameter { networkS, networkY, networkZ };

// Converts between parameter kinds; reference holds one real impedance per
// port (ohm). False when the target does not exist (Z of a network with a
// series element alone, for example).
bool networkConvert(const cNetworkMatrix& m, cNetworkParameter from, cNetworkParameter to,
                    const QList<double>& reference, cNetworkMatrix* result);

#endif
