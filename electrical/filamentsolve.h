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

// The partial inductances among the filaments of one piece, kept for other
// solves of the same piece meshed alike (the windows of windowedSolve share
// one); safe between threads.
struct cPieceBlocks;

class cFilamentSolve
{
public:
    // maxFrequency sets the finest filament (a third of a skin depth at the
    // surfaces); 0 leaves every piece one filament, the DC solve. Beyond
    // maxFilaments in all, the grading coarsens until they fit.
    cFilamentSolve(const QList<cConductorPiece>& pieces, double maxFrequency, int maxFilaments = 1500,
                   double fineness = 1, cPieceBlocks* shared = nullptr);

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
    // The voltage across one piece per unit of the path's current at f > 0
    // (every piece carrying it), and its DC inductance part: the piece's
    // filaments' partial inductances to every filament, the current spread
    // evenly over each cross-section. They sum over the pieces to
    // impedance() and dcInductance().
    std::complex<double> pieceImpedance(double frequency, int piece) const;
    double pieceDcInductance(int piece) const;
    // The same at many frequencies: from three on, from one eigen
    // decomposition of the filaments' R^-1/2 L R^-1/2 (the circuit's modes)
    // instead of a factorisation at each frequency.
    std::vector<std::complex<double>> impedances(const QList<double>& frequencies) const;
    std::vector<std::complex<double>> pieceImpedances(const QList<double>& frequencies, int piece) const;

private:
    // The voltage across every piece per unit current, all pieces carrying it.
    std::vector<std::complex<double>> pieceVoltages(double frequency) const;
    std::vector<std::vector<std::complex<double>>> pieceVoltages(const QList<double>& frequencies) const;
    // The DC inductance of one piece's filaments' rows, or of all (-1).
    double dcRows(int piece) const;

    std::vector<double> m_resistance; // per filament
    std::vector<double> m_area;
    std::vector<int> m_piece;         // the piece each filament belongs to
    std::vector<double> m_pieceArea;
    std::vector<double> m_inductance; // n x n, row-major
    int m_pieces = 0;
    double m_surfaceRatio = 0;
};

// A path too long for one solve, solved piece by piece: each piece with the
// nearly parallel pieces beside it (its neighbouring turns, within `reach`
// of its centre line and along it, at most `neighbours` of them), meshed as
// cFilamentSolve meshes (at most `windowFilaments` filaments a window), all
// carrying the path's current; the piece's own voltage summed along the path.
// This keeps skin effect and the proximity of the nearest turns, which
// dominate, and leaves out that of farther ones. Pieces whose windows agree
// in section and in their neighbours' offsets to 5 % of the width (and in
// length to 15 %) share one solve, scaled by their R_dc and length: the
// pieces of a round turn, the sides of a square one. threads 0 takes the
// machine's cores.
struct cWindowedSolve
{
    QList<double> resistance;       // ohm, per frequency
    QList<double> inductanceChange; // H, L(f) less the DC inductance of the same windows
    int windows = 0;                // solved (distinct) windows
    int maxFilaments = 0;           // in the largest window
    double surfaceCellRatio = 0;    // the coarsest finest cell over the skin depth
};
cWindowedSolve windowedSolve(const QList<cConductorPiece>& pieces, const QList<double>& frequencies,
                             double meshFrequency, double reach, int neighbours = 4, int windowFilaments = 120,
                             int threads = 0);

// Cell edges of a length cut from both ends towards the middle: first
// `first`, each next one `growth` times larger; the middle cell takes what is
// left (merged into its neighbour when that is less than half of it),
// one cell across the centre line.
QList<double> gradedCells(double length, double first, double growth = 1.6);

#endif
