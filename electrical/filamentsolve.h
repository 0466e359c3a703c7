#ifndef FILAMENTSOLVE_H
#define FILAMENTSOLVE_H

// The series impedance of a conductor path at a frequency, from its
// filaments: every straight piece cut across its width and thickness into
// rectangular filaments, graded towards the surfaces and sized from the skin
// depth at the highest frequency asked; the partial inductances of all
// filaments (partialinductance.h); the filaments of one piece in parallel,
// the pieces in series. This gives skin effect, proximity effect and the
// crowding of current between turns. SI units (m, S/m, Hz, ohm, H).

#include "partialinductance.h"

#include <QList>
#include <complex>
#include <vector>

// One straight piece of the path and the conductivity of its metal. The
// bar's z is the middle of its thickness; a piece needs a thickness.
struct cConductorPiece
{
    cBar bar;
    double conductivity = 0;
};

class cFilamentSolve
{
public:
    // maxFrequency sets the finest filament (a third of a skin depth at the
    // surfaces); 0 leaves every piece one filament, the DC solve. Beyond
    // maxFilaments in all, the grading coarsens until they fit.
    cFilamentSolve(const QList<cConductorPiece>& pieces, double maxFrequency, int maxFilaments = 1500,
                   double fineness = 1);

    int filamentCount() const { return int(m_resistance.size()); }
    int pieceCount() const { return m_pieces; }
    // The finest filament's edge over the skin depth at maxFrequency (1/3
    // unless the cap coarsened it).
    double surfaceCellRatio() const { return m_surfaceRatio; }

    // DC: the pieces' resistances in series, and the inductance with the
    // current spread evenly over every cross-section.
    double dcResistance() const;
    double dcInductance() const;
    // Between the path's two ends at f > 0.
    std::complex<double> impedance(double frequency) const;

private:
    std::vector<double> m_resistance; // per filament
    std::vector<double> m_area;
    std::vector<int> m_piece;         // the piece each filament belongs to
    std::vector<double> m_pieceArea;
    std::vector<double> m_inductance; // n x n, row-major
    int m_pieces = 0;
    double m_surfaceRatio = 0;
};

// Cell edges of a length cut from both ends towards the middle: first
// `first`, each next one `growth` times larger; the middle cell takes what is
// left (merged into its neighbour when that is less than half of it),
// one cell across the centre line.
QList<double> gradedCells(double length, double first, double growth = 1.6);

#endif
