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

// The samples up to the first after which the signal stays within settle
// (a fraction of its peak) of its final value.
qsizetype openEmsSettledLength(const cProbeSignal& signal, double settle);

// The Fourier transform sum v(t) exp(-j 2 pi f t) dt at f.
std::complex<double> openEmsTransform(const cProbeSignal& signal, double frequency);

// folders.at(k) holds the run with port k excited (ports numbered as in
// portNumbers); S_ik = b_i / a_k with the waves a = (V + Z0 I) / 2,
// b = (V - Z0 I) / 2, I flowing into the circuit. The signals of a run are
// cut where they have settled (openEmsSettledLength, the latest of them):
// what openEMS goes on to write until it next looks at its clock is the
// same for every port and only makes runs differ.
bool openEmsScattering(const QStringList& folders, const QList<int>& portNumbers, const QList<double>& frequencies,
                       double settle, cTouchstoneData* data, QString* error);

// The two-port of a line symmetric end to end from its run with port 1
// excited (S22 = S11, S12 = S21).
bool openEmsSymmetricLine(const QString& folder, const QList<double>& frequencies, double settle,
                          cTouchstoneData* data, QString* error);

// Half of a symmetric line (its ABCD matrix's square root that tends to the
// identity at low frequency), as S-parameters.
cNetworkMatrix openEmsHalfLine(const cNetworkMatrix& line);

// Takes a feed off each port of the data: feeds.at(i), when not null, is the
// line twice port i's feed long (frequency for frequency with the data),
// whose half is the feed with its port.
bool openEmsDeembed(cTouchstoneData* data, const QList<const cTouchstoneData*>& feeds, QString* error);

#endif
