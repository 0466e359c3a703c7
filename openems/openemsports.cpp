#include "openemsports.h"

#include <QFile>
#include <cmath>

bool openEmsReadProbe(const QString& fileName, cProbeSignal* signal, QString* error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return false;
    }
    *signal = cProbeSignal();
    int lineNumber = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        ++lineNumber;
        if (line.isEmpty() || line.startsWith('%'))
            continue;
        const QList<QByteArray> words = line.simplified().split(' ');
        bool okTime = false, okValue = false;
        const double t = words.value(0).toDouble(&okTime);
        const double v = words.value(1).toDouble(&okValue);
        if (words.size() < 2 || !okTime || !okValue || !std::isfinite(t) || !std::isfinite(v)) {
            *error = QStringLiteral("%1: line %2: not a time and a value").arg(fileName).arg(lineNumber);
            return false;
        }
        signal->time << t;
        signal->value << v;
    }
    if (signal->time.size() < 2) {
        *error = QStringLiteral("%1: fewer than two samples").arg(fileName);
        return false;
    }
    return true;
}

std::complex<double> openEmsTransform(const cProbeSignal& signal, double frequency)
{
    const double omega = 2 * 3.141592653589793 * frequency;
    std::complex<double> sum;
    const qsizetype n = signal.time.size();
    const double dt = (signal.time.last() - signal.time.first()) / double(n - 1);
    for (qsizetype i = 0; i < n; ++i)
        sum += signal.value.at(i) * std::polar(1.0, -omega * signal.time.at(i));
    return sum * dt;
}

bool openEmsScattering(const QStringList& folders, const QList<int>& portNumbers, const QList<double>& frequencies,
                       cTouchstoneData* data, QString* error)
{
    const int ports = int(portNumbers.size());
    const double z0 = 50;
    *data = cTouchstoneData();
    data->version = 1;
    data->ports = ports;
    data->parameter = networkS;
    data->format = touchstoneRealImaginary;
    for (int i = 0; i < ports; ++i)
        data->reference << z0;
    data->frequencies = frequencies;
    for (int f = 0; f < frequencies.size(); ++f) {
        cNetworkMatrix s;
        s.ports = ports;
        data->matrices << s;
    }
    for (int k = 0; k < ports; ++k) {
        QList<QList<std::complex<double>>> a, b; // per port, per frequency
        for (int i = 0; i < ports; ++i) {
            cProbeSignal u, c;
            const QString base = folders.at(k) + QLatin1Char('/');
            if (!openEmsReadProbe(base + QStringLiteral("port_ut%1").arg(portNumbers.at(i)), &u, error)
                || !openEmsReadProbe(base + QStringLiteral("port_it%1").arg(portNumbers.at(i)), &c, error))
                return false;
            QList<std::complex<double>> ai, bi;
            for (double f : frequencies) {
                const std::complex<double> v = openEmsTransform(u, f);
                const std::complex<double> current = openEmsTransform(c, f);
                ai << (v + z0 * current) / 2.0;
                bi << (v - z0 * current) / 2.0;
            }
            a << ai;
            b << bi;
        }
        for (int f = 0; f < frequencies.size(); ++f) {
            const std::complex<double> incident = a.at(k).at(f);
            if (std::abs(incident) == 0) {
                *error = QStringLiteral("port %1 was excited with no signal at %2 Hz").arg(portNumbers.at(k)).arg(frequencies.at(f));
                return false;
            }
            for (int i = 0; i < ports; ++i)
                data->matrices[f].at(i, k) = b.at(i).at(f) / incident;
        }
    }
    return true;
}
