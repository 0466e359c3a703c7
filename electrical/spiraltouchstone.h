#ifndef SPIRALTOUCHSTONE_H
#define SPIRALTOUCHSTONE_H

// The model's two-port S-parameters as a Touchstone 1.0 file (.s2p): ports 1
// and 2 against ground, "# Hz S RI R 50", one line a frequency with S11,
// S21, S12, S22 as real and imaginary parts.

#include "spiralelectrical.h"

#include <QList>
#include <QString>
#include <complex>

// S of the two-port with admittance matrix y in a reference impedance z0.
void scatteringFromAdmittance(const std::complex<double> y[2][2], double z0, std::complex<double> s[2][2]);

// The file's text; comment lines (without their "!") come first.
QString spiralTouchstone(const cElectricalModel& model, const QList<double>& frequencies, const QStringList& comments);

#endif
