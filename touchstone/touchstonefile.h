#ifndef TOUCHSTONEFILE_H
#define TOUCHSTONEFILE_H

// Touchstone files (.s1p to .s4p, versions 1.0 and 2.0): the network data of
// 1 to 4 ports as the simulator or a network analyser writes it. Noise data
// after the network data is passed over. Frequencies in Hz; Y and Z held in
// siemens and ohms (version 1.0 files store them normalised to R).

#include "networkmatrix.h"

#include <QByteArray>
#include <QList>
#include <QString>

enum cTouchstoneFormat { touchstoneRealImaginary, touchstoneMagnitudeAngle, touchstoneDecibelAngle };

struct cTouchstoneData
{
    int version = 1;                // 1 or 2, as the file says
    int ports = 0;
    cNetworkParameter parameter = networkS;
    cTouchstoneFormat format = touchstoneMagnitudeAngle;
    QList<double> reference;        // ohm, one per port
    QList<double> frequencies;      // Hz, increasing
    QList<cNetworkMatrix> matrices; // one per frequency, of the parameter the file holds

    // The matrix at frequency index i as the given parameter; false when it
    // does not exist for this network.
    bool matrix(int i, cNetworkParameter as, cNetworkMatrix* result) const;
};

// The number of ports its name gives (".s2p" gives 2, any case); 0 when the
// name says nothing.
int touchstonePortsFromName(const QString& fileName);

// Reads the text of a file. ports is the count the file name gives, 0 when
// unknown: a version 1.0 file then takes it from its first data line (1, 2
// or 3 ports; 4 ports need the name, as their first line looks like a
// 2-port's). False with *error "line N: reason" on anything it cannot read.
bool touchstoneRead(const QByteArray& text, int ports, cTouchstoneData* data, QString* error);
// The same from a file; the port count from its name.
bool touchstoneReadFile(const QString& fileName, cTouchstoneData* data, QString* error);

// The data as a file of the given version and format, every number with 12
// significant digits, frequencies in the given unit ("Hz", "kHz", "MHz",
// "GHz"); Y and Z normalised to R in version 1.0 as that version stores them.
// For tests and export.
QByteArray touchstoneText(const cTouchstoneData& data, int version, cTouchstoneFormat format,
                          const QString& frequencyUnit = QStringLiteral("GHz"));

#endif
