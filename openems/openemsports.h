#ifndef OPENEMSPORTS_H
#define OPENEMSPORTS_H

// The port signals openEMS writes (port_utN, port_itN: time in seconds and
// volts or amperes, one sample a line after '%' comment lines), their
// Fourier transform, and the S-parameters of a set of runs, one per excited
// port, referred to 50 ohm.

#include "touchstonefile.h"

#include <QList>
#include <QString>
#include <complex>

struct cProbeSignal
{
    QList<double> time;
    QList<double> value;
};

// False with *error "FILE: line N: reason" when the file cannot be read.
bool openEmsReadProbe(const QString& fileName, cProbeSignal* signal, QString* error);

// The Fourier transform sum v(t) exp(-j 2 pi f t) dt at f.
std::complex<double> openEmsTransform(const cProbeSignal& signal, double frequency);

// folders.at(k) holds the run with port k excited (ports numbered as in
// portNumbers); S_ik = b_i / a_k with the waves a = (V + Z0 I) / 2,
// b = (V - Z0 I) / 2, I flowing into the circuit.
bool openEmsScattering(const QStringList& folders, const QList<int>& portNumbers, const QList<double>& frequencies,
                       cTouchstoneData* data, QString* error);

#endif
