#include "openemsports.h"

#include <QFile>
#include <algorithm>
#include <array>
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

qsizetype openEmsSettledLength(const cProbeSignal& signal, double settle)
{
    double peak = 0;
    for (double v : signal.value)
        peak = std::max(peak, std::abs(v));
    const double last = signal.value.last();
    qsizetype n = signal.value.size();
    while (n > 1 && std::abs(signal.value.at(n - 1) - last) <= settle * peak)
        --n;
    return std::min(signal.value.size(), n + 1);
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

namespace {

constexpr double referenceImpedance = 50;

// The incident and reflected waves at every port of one run, per port and
// frequency. openEMS checks its end criterion on a clock, so a run goes on
// for a varying while after its transient; its signals then hold a small
// constant (a static field the excitation leaves, about 1e-4 of the peak),
// which over that varying length would move the low frequencies from run to
// run. The signals are therefore cut where the last of them settles: the
// last sample further than settle (of its peak) from its final value.
bool runWaves(const QString& folder, const QList<int>& portNumbers, const QList<double>& frequencies,
              double settle, QList<QList<std::complex<double>>>* a, QList<QList<std::complex<double>>>* b,
              QString* error)
{
    QList<cProbeSignal> voltages, currents;
    qsizetype end = 0;
    for (int number : portNumbers) {
        cProbeSignal u, c;
        const QString base = folder + QLatin1Char('/');
        if (!openEmsReadProbe(base + QStringLiteral("port_ut%1").arg(number), &u, error)
            || !openEmsReadProbe(base + QStringLiteral("port_it%1").arg(number), &c, error))
            return false;
        end = std::max(end, openEmsSettledLength(u, settle));
        end = std::max(end, openEmsSettledLength(c, settle));
        voltages << u;
        currents << c;
    }
    for (int i = 0; i < portNumbers.size(); ++i) {
        for (cProbeSignal* signal : {&voltages[i], &currents[i]}) {
            signal->time.resize(std::min(signal->time.size(), end));
            signal->value.resize(std::min(signal->value.size(), end));
        }
        QList<std::complex<double>> ai, bi;
        for (double f : frequencies) {
            const std::complex<double> v = openEmsTransform(voltages.at(i), f);
            const std::complex<double> current = openEmsTransform(currents.at(i), f);
            ai << (v + referenceImpedance * current) / 2.0;
            bi << (v - referenceImpedance * current) / 2.0;
        }
        *a << ai;
        *b << bi;
    }
    return true;
}

cTouchstoneData emptyData(int ports, const QList<double>& frequencies)
{
    cTouchstoneData data;
    data.version = 1;
    data.ports = ports;
    data.parameter = networkS;
    data.format = touchstoneRealImaginary;
    for (int i = 0; i < ports; ++i)
        data.reference << referenceImpedance;
    data.frequencies = frequencies;
    for (int f = 0; f < frequencies.size(); ++f) {
        cNetworkMatrix s;
        s.ports = ports;
        data.matrices << s;
    }
    return data;
}

// Column k of the data from the run with port k excited.
bool fillColumn(const QString& folder, const QList<int>& portNumbers, int k, double settle, cTouchstoneData* data,
                QString* error)
{
    QList<QList<std::complex<double>>> a, b;
    if (!runWaves(folder, portNumbers, data->frequencies, settle, &a, &b, error))
        return false;
    for (int f = 0; f < data->frequencies.size(); ++f) {
        const std::complex<double> incident = a.at(k).at(f);
        if (std::abs(incident) == 0) {
            *error = QStringLiteral("port %1 was excited with no signal at %2 Hz")
                         .arg(portNumbers.at(k))
                         .arg(data->frequencies.at(f));
            return false;
        }
        for (int i = 0; i < portNumbers.size(); ++i)
            data->matrices[f].at(i, k) = b.at(i).at(f) / incident;
    }
    return true;
}

// The four k x k blocks of the 2k x 2k m, row by row: 11, 12, 21, 22 (blocks()
// undoes it).
std::array<cNetworkMatrix, 4> quarters(const cNetworkMatrix& m, int k)
{
    std::array<cNetworkMatrix, 4> q;
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            cNetworkMatrix& b = q[size_t(2 * r + c)];
            b.ports = k;
            for (int i = 0; i < k; ++i) {
                for (int j = 0; j < k; ++j)
                    b.at(i, j) = m.at(r * k + i, c * k + j);
            }
        }
    }
    return q;
}

cNetworkMatrix blocks(const cNetworkMatrix& b11, const cNetworkMatrix& b12, const cNetworkMatrix& b21,
                      const cNetworkMatrix& b22)
{
    const int k = b11.ports;
    cNetworkMatrix m;
    m.ports = 2 * k;
    const cNetworkMatrix* parts[2][2] = {{&b11, &b12}, {&b21, &b22}};
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < k; ++i) {
                for (int j = 0; j < k; ++j)
                    m.at(r * k + i, c * k + j) = parts[r][c]->at(i, j);
            }
        }
    }
    return m;
}

cNetworkMatrix scaled(cNetworkMatrix m, double factor)
{
    for (cComplex& v : m.values)
        v *= factor;
    return m;
}

double largest(const cNetworkMatrix& m)
{
    double v = 0;
    for (const cComplex& x : m.values)
        v = std::max(v, std::abs(x));
    return v;
}

// The principal square root (Denman-Beavers iteration: Y -> (Y + Z^-1) / 2,
// Z -> (Z + Y^-1) / 2 from Y = m, Z = 1 converges to the root whose
// eigenvalues have positive real parts); ports 0 when it does not converge.
cNetworkMatrix squareRoot(const cNetworkMatrix& m)
{
    cNetworkMatrix y = m, z = cNetworkMatrix::identity(m.ports);
    for (int iteration = 0; iteration < 100; ++iteration) {
        cNetworkMatrix yi, zi;
        if (!networkInverse(y, &yi) || !networkInverse(z, &zi))
            break;
        const cNetworkMatrix next = scaled(y + zi, 0.5);
        z = scaled(z + yi, 0.5);
        const double change = largest(next - y);
        y = next;
        if (change <= 1e-14 * largest(y))
            return y;
    }
    return cNetworkMatrix();
}

// Half of a line of 2k ports (k at each end, the first k at one end) as
// halfLine takes it, through the wave-transfer matrix of its ends,
// (a1, b1) = T (b2, a2): T11 = S21^-1, T12 = -S21^-1 S22, T21 = S11 S21^-1,
// T22 = S12 - S11 S21^-1 S22. T of a cascade is the product of the T's, and
// T is the ABCD matrix in other variables (a similarity), so its principal
// root is the ABCD matrix's.
cNetworkMatrix halfOfLines(const cNetworkMatrix& line)
{
    const int k = line.ports / 2;
    if (k < 1 || 2 * k != line.ports)
        return cNetworkMatrix();
    const auto [s11, s12, s21, s22] = quarters(line, k);
    cNetworkMatrix s21i;
    if (!networkInverse(s21, &s21i))
        return cNetworkMatrix();
    const cNetworkMatrix zero = scaled(s11, 0.0);
    const cNetworkMatrix t = blocks(s21i, zero - s21i * s22, s11 * s21i, s12 - s11 * s21i * s22);
    const cNetworkMatrix h = squareRoot(t);
    if (h.ports != 2 * k)
        return cNetworkMatrix();
    const auto [t11, t12, t21, t22] = quarters(h, k);
    cNetworkMatrix t11i;
    if (!networkInverse(t11, &t11i))
        return cNetworkMatrix();
    return blocks(t21 * t11i, t22 - t21 * t11i * t12, t11i, zero - t11i * t12);
}

} // namespace

bool openEmsScattering(const QStringList& folders, const QList<int>& portNumbers, const QList<double>& frequencies,
                       double settle, cTouchstoneData* data, QString* error)
{
    *data = emptyData(int(portNumbers.size()), frequencies);
    for (int k = 0; k < portNumbers.size(); ++k) {
        if (!fillColumn(folders.at(k), portNumbers, k, settle, data, error))
            return false;
    }
    return true;
}

bool openEmsSymmetricLine(const QString& folder, const QList<double>& frequencies, double settle,
                          cTouchstoneData* data, QString* error)
{
    *data = emptyData(2, frequencies);
    if (!fillColumn(folder, {1, 2}, 0, settle, data, error))
        return false;
    for (cNetworkMatrix& s : data->matrices) {
        s.at(1, 1) = s.at(0, 0);
        s.at(0, 1) = s.at(1, 0);
    }
    return true;
}

bool openEmsCoupledLine(const QStringList& folders, const QList<double>& frequencies, double settle,
                        cTouchstoneData* data, QString* error)
{
    *data = emptyData(4, frequencies);
    const QList<int> numbers = {1, 2, 3, 4};
    for (int k = 0; k < 2; ++k) {
        if (!fillColumn(folders.value(k), numbers, k, settle, data, error))
            return false;
    }
    const int mirrored[4] = {2, 3, 0, 1};
    for (cNetworkMatrix& s : data->matrices) {
        for (int i = 0; i < 4; ++i) {
            for (int k = 2; k < 4; ++k)
                s.at(i, k) = s.at(mirrored[i], mirrored[k]);
        }
    }
    return true;
}

cNetworkMatrix openEmsHalfLine(const cNetworkMatrix& line)
{
    if (line.ports != 2)
        return halfOfLines(line);
    using c = std::complex<double>;
    const double z0 = referenceImpedance;
    const c s11 = line.at(0, 0), s12 = line.at(0, 1), s21 = line.at(1, 0), s22 = line.at(1, 1);
    // ABCD of the line.
    const c a = ((1.0 + s11) * (1.0 - s22) + s12 * s21) / (2.0 * s21);
    const c b = z0 * ((1.0 + s11) * (1.0 + s22) - s12 * s21) / (2.0 * s21);
    const c cc = ((1.0 - s11) * (1.0 - s22) - s12 * s21) / (2.0 * z0 * s21);
    const c d = ((1.0 - s11) * (1.0 + s22) + s12 * s21) / (2.0 * s21);
    // The square root of a 2 x 2 matrix M with determinant delta:
    // (M + sqrt(delta) I) / sqrt(trace + 2 sqrt(delta)); the principal roots
    // give the half that tends to the identity at low frequency.
    const c root = std::sqrt(a * d - b * cc);
    const c scale = 1.0 / std::sqrt(a + d + 2.0 * root);
    const c ha = (a + root) * scale, hb = b * scale, hc = cc * scale, hd = (d + root) * scale;
    // Back to S.
    const c den = ha + hb / z0 + hc * z0 + hd;
    cNetworkMatrix half;
    half.ports = 2;
    half.at(0, 0) = (ha + hb / z0 - hc * z0 - hd) / den;
    half.at(0, 1) = 2.0 * (ha * hd - hb * hc) / den;
    half.at(1, 0) = 2.0 / den;
    half.at(1, 1) = (-ha + hb / z0 - hc * z0 + hd) / den;
    return half;
}

bool openEmsDeembedBoxes(cTouchstoneData* data, const QList<cOpenEmsFeedBox>& boxes, QString* error)
{
    const int n = data->ports;
    for (int f = 0; f < data->frequencies.size(); ++f) {
        // S_measured = E11 + E12 S (1 - E22 S)^-1 E21, the E's the error
        // boxes side by side (side 1 at the walls); a port without a feed
        // is a through connection.
        cNetworkMatrix e[2][2];
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < 2; ++c) {
                e[r][c] = cNetworkMatrix();
                e[r][c].ports = n;
            }
        }
        for (int i = 0; i < n; ++i)
            e[0][1].at(i, i) = e[1][0].at(i, i) = 1;
        for (const cOpenEmsFeedBox& box : boxes) {
            const int k = int(box.ports.size());
            if (!box.line || box.line->ports != 2 * k || f >= box.line->matrices.size()) {
                *error = QStringLiteral("a feed standard does not fit its ports");
                return false;
            }
            const cNetworkMatrix half = openEmsHalfLine(box.line->matrices.at(f));
            if (half.ports != 2 * k) {
                *error = QStringLiteral("the half of a coupled feed standard cannot be found at %1 Hz")
                             .arg(data->frequencies.at(f));
                return false;
            }
            for (int r = 0; r < 2; ++r) {
                for (int c = 0; c < 2; ++c) {
                    for (int a = 0; a < k; ++a) {
                        for (int b = 0; b < k; ++b)
                            e[r][c].at(box.ports.at(a), box.ports.at(b)) = half.at(r * k + a, c * k + b);
                    }
                }
            }
        }
        cNetworkMatrix e12, e21, inverse;
        if (!networkInverse(e[0][1], &e12) || !networkInverse(e[1][0], &e21)) {
            *error = QStringLiteral("the feeds cannot be de-embedded at %1 Hz").arg(data->frequencies.at(f));
            return false;
        }
        const cNetworkMatrix x = e12 * (data->matrices.at(f) - e[0][0]) * e21;
        if (!networkInverse(cNetworkMatrix::identity(n) + x * e[1][1], &inverse)) {
            *error = QStringLiteral("the feeds cannot be de-embedded at %1 Hz").arg(data->frequencies.at(f));
            return false;
        }
        data->matrices[f] = inverse * x;
        data->matrices[f].ports = n;
    }
    return true;
}

bool openEmsDeembed(cTouchstoneData* data, const QList<const cTouchstoneData*>& feeds, QString* error)
{
    QList<cOpenEmsFeedBox> boxes;
    for (int i = 0; i < feeds.size() && i < data->ports; ++i) {
        if (feeds.at(i))
            boxes << cOpenEmsFeedBox {{i}, feeds.at(i)};
    }
    return openEmsDeembedBoxes(data, boxes, error);
}
