#include "touchstonefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <cmath>
#include <vector>

namespace {

constexpr double degree = 3.14159265358979323846 / 180;

enum cMatrixLayout { layoutFull, layoutLower, layoutUpper };
enum cSection { sectionHeader, sectionNetwork, sectionNoise, sectionInformation, sectionEnd };

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// The words of a line, split at blanks.
std::vector<QByteArray> words(const char* begin, const char* end)
{
    std::vector<QByteArray> list;
    const char* p = begin;
    while (p < end) {
        while (p < end && isBlank(*p))
            ++p;
        const char* start = p;
        while (p < end && !isBlank(*p))
            ++p;
        if (p > start)
            list.push_back(QByteArray(start, int(p - start)));
    }
    return list;
}

QString shown(const QByteArray& word)
{
    // A word as the message quotes it: printable ASCII, at most 40 characters.
    QString s;
    for (char c : word.left(40))
        s += (c >= 32 && c < 127) ? QChar(QLatin1Char(c)) : QChar(u'?');
    return word.size() > 40 ? s + QStringLiteral("...") : s;
}

class cReader
{
public:
    cReader(int portsFromName, cTouchstoneData* data) : namePorts(portsFromName), out(data) {}

    bool read(const QByteArray& text, QString* error);

private:
    bool fail(const QString& message)
    {
        problem = QStringLiteral("line %1: %2").arg(lineNumber).arg(message);
        return false;
    }
    bool line(const char* begin, const char* end);
    bool keyword(const QByteArray& name, const std::vector<QByteArray>& rest);
    bool optionLine(const std::vector<QByteArray>& tokens);
    bool numbers(const std::vector<QByteArray>& tokens, std::vector<double>* values);
    bool data(const std::vector<QByteArray>& tokens);
    bool addReferences(const std::vector<double>& values);
    bool setPorts(int n);
    int valuesPerRecord() const
    {
        const int n = out->ports;
        return 1 + 2 * (layout == layoutFull ? n * n : n * (n + 1) / 2);
    }
    bool finishRecord();
    bool finish();

    int namePorts;
    cTouchstoneData* out;
    QString problem;
    int lineNumber = 0;
    bool contentSeen = false; // a line other than comments and blanks
    bool optionSeen = false;
    bool versionTwo = false;
    cSection section = sectionHeader;
    cMatrixLayout layout = layoutFull;
    bool twoPortOrderGiven = false;
    bool order12First = false; // [Two-Port Data Order] 12_21
    long long frequenciesDeclared = -1;
    int referencePending = 0;    // [Reference] values still to come
    QList<double> optionReference;
    double frequencyFactor = 1e9;
    bool noise = false;          // version 1.0: the noise data has begun
    std::vector<double> record;  // the record being read
    int recordLine = 0;
};

bool cReader::read(const QByteArray& text, QString* error)
{
    const char* p = text.constData();
    const char* end = p + text.size();
    bool ok = true;
    while (ok && p < end && section != sectionEnd) {
        const char* stop = p;
        while (stop < end && *stop != '\n')
            ++stop;
        ++lineNumber;
        ok = line(p, stop);
        p = stop < end ? stop + 1 : end;
    }
    if (ok)
        ok = finish();
    if (!ok && error)
        *error = problem;
    return ok;
}

bool cReader::line(const char* begin, const char* end)
{
    for (const char* c = begin; c < end; ++c) {
        if (*c == '!') {
            end = c;
            break;
        }
        if (*c == '\0')
            return fail(QStringLiteral("a NUL byte: this is not a text file"));
    }
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && isBlank(end[-1]))
        --end;
    if (begin == end)
        return true;

    if (section == sectionInformation) {
        // Everything up to [End Information] is free text.
        const QByteArray text = QByteArray(begin, int(end - begin)).simplified().toLower();
        if (text.startsWith("[end information]"))
            section = sectionHeader;
        return true;
    }

    const bool first = !contentSeen;
    contentSeen = true;
    if (*begin == '[') {
        const char* close = begin;
        while (close < end && *close != ']')
            ++close;
        if (close == end)
            return fail(QStringLiteral("a keyword without its closing ']'"));
        const QByteArray name = QByteArray(begin + 1, int(close - begin - 1)).simplified().toLower();
        if (first && name == "version")
            versionTwo = true;
        else if (!versionTwo)
            return fail(QStringLiteral("[%1] in a version 1.0 file (a version 2.0 file starts with [Version] 2.0)")
                            .arg(shown(name)));
        return keyword(name, words(close + 1, end));
    }
    if (*begin == '#') {
        if (optionSeen)
            return true; // only the first option line counts
        if (!out->frequencies.isEmpty() || !record.empty())
            return fail(QStringLiteral("the option line (# ...) must come before the data"));
        optionSeen = true;
        return optionLine(words(begin + 1, end));
    }
    return data(words(begin, end));
}

bool cReader::setPorts(int n)
{
    if (n < 1 || n > cNetworkMatrix::maxPorts)
        return fail(QStringLiteral("%1 ports: only 1 to 4 ports are read").arg(n));
    out->ports = n;
    return true;
}

bool cReader::keyword(const QByteArray& name, const std::vector<QByteArray>& rest)
{
    const QByteArray value = rest.empty() ? QByteArray() : rest.front().toLower();
    auto wholeNumber = [&](long long* n) {
        bool ok = false;
        *n = rest.size() == 1 ? value.toLongLong(&ok) : 0;
        if (!ok || *n < 0)
            return fail(QStringLiteral("[%1] needs one whole number").arg(shown(name)));
        return true;
    };
    if (section == sectionNetwork || section == sectionNoise) {
        if (!finishRecord())
            return false;
        // The data's shape is fixed once it has begun.
        if (name != "noise data" && name != "end" && name != "begin information")
            return fail(QStringLiteral("[%1] after [Network Data]").arg(shown(name)));
    }
    if (name == "version") {
        if (!versionTwo || out->version == 2)
            return fail(QStringLiteral("[Version] must be the first line"));
        if (value != "2.0" && value != "2.1")
            return fail(QStringLiteral("[Version] '%1' is not read (2.0 and 2.1 are)").arg(shown(value)));
        out->version = 2;
    } else if (name == "number of ports") {
        if (out->ports != 0)
            return fail(QStringLiteral("a second [Number of Ports]"));
        long long n = 0;
        if (!wholeNumber(&n) || !setPorts(int(qMin(n, 1000LL))))
            return false;
    } else if (name == "two-port data order") {
        if (value != "12_21" && value != "21_12")
            return fail(QStringLiteral("[Two-Port Data Order] is 12_21 or 21_12, not '%1'").arg(shown(value)));
        twoPortOrderGiven = true;
        order12First = value == "12_21";
    } else if (name == "number of frequencies") {
        if (!wholeNumber(&frequenciesDeclared))
            return false;
        if (frequenciesDeclared < 1)
            return fail(QStringLiteral("[Number of Frequencies] must be at least 1"));
    } else if (name == "number of noise frequencies") {
        long long n = 0;
        return wholeNumber(&n);
    } else if (name == "reference") {
        if (out->ports == 0)
            return fail(QStringLiteral("[Reference] before [Number of Ports]"));
        out->reference.clear();
        referencePending = out->ports;
        std::vector<double> values;
        return numbers(rest, &values) && addReferences(values);
    } else if (name == "matrix format") {
        if (value == "full")
            layout = layoutFull;
        else if (value == "lower")
            layout = layoutLower;
        else if (value == "upper")
            layout = layoutUpper;
        else
            return fail(QStringLiteral("[Matrix Format] is Full, Lower or Upper, not '%1'").arg(shown(value)));
    } else if (name == "mixed-mode order") {
        return fail(QStringLiteral("mixed-mode data is not read"));
    } else if (name == "network data") {
        if (!optionSeen)
            return fail(QStringLiteral("[Network Data] before the option line (# ...)"));
        if (out->ports == 0)
            return fail(QStringLiteral("[Network Data] before [Number of Ports]"));
        if (frequenciesDeclared < 0)
            return fail(QStringLiteral("[Network Data] before [Number of Frequencies]"));
        if (out->ports == 2 && !twoPortOrderGiven)
            return fail(QStringLiteral("a 2-port file needs [Two-Port Data Order] before [Network Data]"));
        if (referencePending > 0)
            return fail(QStringLiteral("[Reference] has %1 of the %2 values").arg(out->ports - referencePending)
                            .arg(out->ports));
        if (!out->frequencies.isEmpty())
            return fail(QStringLiteral("a second [Network Data]"));
        section = sectionNetwork;
    } else if (name == "noise data") {
        section = sectionNoise;
    } else if (name == "end") {
        section = sectionEnd;
    } else if (name == "begin information") {
        section = sectionInformation;
    } else if (name == "end information") {
        return fail(QStringLiteral("[End Information] without [Begin Information]"));
    } else {
        return fail(QStringLiteral("unknown keyword [%1]").arg(shown(name)));
    }
    return true;
}

bool cReader::optionLine(const std::vector<QByteArray>& tokens)
{
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const QByteArray t = tokens[i].toLower();
        if (t == "hz" || t == "khz" || t == "mhz" || t == "ghz")
            frequencyFactor = t == "hz" ? 1 : t == "khz" ? 1e3 : t == "mhz" ? 1e6 : 1e9;
        else if (t == "s" || t == "y" || t == "z")
            out->parameter = t == "s" ? networkS : t == "y" ? networkY : networkZ;
        else if (t == "h" || t == "g")
            return fail(QStringLiteral("%1-parameters are not read (S, Y and Z are)").arg(shown(t.toUpper())));
        else if (t == "ri" || t == "ma" || t == "db")
            out->format = t == "ri" ? touchstoneRealImaginary : t == "ma" ? touchstoneMagnitudeAngle
                                                                          : touchstoneDecibelAngle;
        else if (t == "r") {
            optionReference.clear();
            while (i + 1 < tokens.size()) {
                bool ok = false;
                const double r = tokens[i + 1].toDouble(&ok);
                if (!ok)
                    break;
                if (!(r > 0) || !std::isfinite(r))
                    return fail(QStringLiteral("the reference resistance must be positive, not '%1'")
                                    .arg(shown(tokens[i + 1])));
                optionReference << r;
                ++i;
            }
            if (optionReference.isEmpty())
                return fail(QStringLiteral("R needs the reference resistance in ohms"));
        } else
            return fail(QStringLiteral("'%1' on the option line is none of HZ, KHZ, MHZ, GHZ, S, Y, Z, RI, MA, DB, R")
                            .arg(shown(tokens[i])));
    }
    return true;
}

bool cReader::numbers(const std::vector<QByteArray>& tokens, std::vector<double>* values)
{
    for (const QByteArray& t : tokens) {
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return fail(QStringLiteral("'%1' is not a number").arg(shown(t)));
        values->push_back(v);
    }
    return true;
}

bool cReader::data(const std::vector<QByteArray>& tokens)
{
    if (section == sectionNoise || noise)
        return true;
    std::vector<double> values;
    values.reserve(tokens.size());
    if (!numbers(tokens, &values))
        return false;
    if (referencePending > 0)
        return addReferences(values); // [Reference] continued
    if (versionTwo && section != sectionNetwork)
        return fail(QStringLiteral("numbers outside [Network Data]"));
    if (out->ports == 0) {
        // Version 1.0 without a port count from the name: the first line tells.
        const int n = namePorts > 0 ? namePorts
                      : values.size() == 3 ? 1
                      : values.size() == 9 ? 2
                      : values.size() == 7 ? 3
                                           : 0;
        if (n == 0)
            return fail(QStringLiteral("%1 values on the first data line: not a 1-, 2- or 3-port record "
                                       "(name a 4-port file .s4p)")
                            .arg(values.size()));
        if (!setPorts(n))
            return false;
    }
    if (record.empty()) {
        const double f = values.front();
        if (f < 0)
            return fail(QStringLiteral("negative frequency %1").arg(f));
        if (!out->frequencies.isEmpty() && !(f * frequencyFactor > out->frequencies.last())) {
            if (!versionTwo && out->ports == 2) {
                noise = true; // the noise parameters follow the network data
                return true;
            }
            return fail(QStringLiteral("frequency %1 does not increase").arg(f));
        }
        recordLine = lineNumber;
    }
    const std::size_t need = std::size_t(valuesPerRecord());
    if (!versionTwo && out->ports <= 2 && values.size() != need)
        return fail(QStringLiteral("%1 values: a %2-port record is one line of %3")
                        .arg(values.size()).arg(out->ports).arg(need));
    if (record.size() + values.size() > need)
        return fail(QStringLiteral("%1 values where the record begun on line %2 needs %3 more")
                        .arg(values.size()).arg(recordLine).arg(need - record.size()));
    record.insert(record.end(), values.begin(), values.end());
    return record.size() == need ? finishRecord() : true;
}

bool cReader::addReferences(const std::vector<double>& values)
{
    for (double v : values) {
        if (referencePending == 0)
            return fail(QStringLiteral("[Reference] has more values than the %1 ports").arg(out->ports));
        if (!(v > 0))
            return fail(QStringLiteral("a reference impedance must be positive"));
        out->reference << v;
        --referencePending;
    }
    return true;
}

bool cReader::finishRecord()
{
    if (record.empty())
        return true;
    const std::size_t need = std::size_t(valuesPerRecord());
    if (record.size() != need)
        return fail(QStringLiteral("the record begun on line %1 has %2 of its %3 values")
                        .arg(recordLine).arg(record.size()).arg(need));
    if (out->reference.isEmpty() || out->reference.size() != out->ports) {
        out->reference.clear();
        for (int i = 0; i < out->ports; ++i)
            out->reference << (optionReference.size() == out->ports ? optionReference.at(i)
                                                                     : optionReference.value(0, 50.0));
    }
    const int n = out->ports;
    cNetworkMatrix m;
    m.ports = n;
    std::size_t k = 1;
    auto next = [&]() {
        const double a = record[k];
        const double b = record[k + 1];
        k += 2;
        switch (out->format) {
        case touchstoneRealImaginary:
            return cComplex(a, b);
        case touchstoneMagnitudeAngle:
            return std::polar(a, b * degree);
        case touchstoneDecibelAngle:
            break;
        }
        return std::polar(std::pow(10.0, a / 20), b * degree);
    };
    if (n == 2 && layout == layoutFull) {
        // Version 1.0 and 21_12: N11 N21 N12 N22; 12_21: N11 N12 N21 N22.
        const bool rowMajor = versionTwo && order12First;
        m.at(0, 0) = next();
        (rowMajor ? m.at(0, 1) : m.at(1, 0)) = next();
        (rowMajor ? m.at(1, 0) : m.at(0, 1)) = next();
        m.at(1, 1) = next();
    } else {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                if ((layout == layoutLower && j > i) || (layout == layoutUpper && j < i))
                    continue;
                m.at(i, j) = next();
                if (layout != layoutFull)
                    m.at(j, i) = m.at(i, j); // a triangle gives a reciprocal network
            }
        }
    }
    if (!versionTwo && out->parameter != networkS) {
        // Version 1.0 stores Y and Z normalised to the reference.
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const double r = std::sqrt(out->reference.at(i) * out->reference.at(j));
                m.at(i, j) = out->parameter == networkZ ? m.at(i, j) * r : m.at(i, j) / r;
            }
        }
    }
    for (const cComplex& v : m.values) {
        if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) {
            lineNumber = recordLine;
            return fail(QStringLiteral("a value out of range in the record of frequency %1").arg(record[0]));
        }
    }
    out->frequencies << record[0] * frequencyFactor;
    out->matrices << m;
    record.clear();
    return true;
}

bool cReader::finish()
{
    if (referencePending > 0)
        return fail(QStringLiteral("[Reference] has %1 of the %2 values").arg(out->ports - referencePending)
                        .arg(out->ports));
    if (!finishRecord())
        return false;
    if (versionTwo && section != sectionEnd && section != sectionNetwork && section != sectionNoise
        && out->frequencies.isEmpty())
        return fail(QStringLiteral("no [Network Data]"));
    if (out->frequencies.isEmpty())
        return fail(QStringLiteral("no network data"));
    if (versionTwo && frequenciesDeclared != out->frequencies.size())
        return fail(QStringLiteral("[Number of Frequencies] is %1 but the file holds %2")
                        .arg(frequenciesDeclared).arg(out->frequencies.size()));
    if (!versionTwo && namePorts > 0 && out->ports != namePorts)
        return fail(QStringLiteral("the name says %1 ports, the data has %2").arg(namePorts).arg(out->ports));
    return true;
}

} // namespace

bool cTouchstoneData::matrix(int i, cNetworkParameter as, cNetworkMatrix* result) const
{
    if (i < 0 || i >= matrices.size())
        return false;
    return networkConvert(matrices.at(i), parameter, as, reference, result);
}

int touchstonePortsFromName(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("\\.s(\\d{1,3})p$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(fileName);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

bool touchstoneRead(const QByteArray& text, int ports, cTouchstoneData* data, QString* error)
{
    *data = cTouchstoneData();
    cReader reader(ports, data);
    return reader.read(text, error);
}

bool touchstoneReadFile(const QString& fileName, cTouchstoneData* data, QString* error)
{
    const QFileInfo info(fileName);
    QFile file(fileName);
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("cannot read %1: not a regular file").arg(fileName);
        return false;
    }
    if (info.size() > (qint64(1) << 30)) {
        *error = QStringLiteral("cannot read %1: larger than 1 GiB").arg(fileName);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString());
        return false;
    }
    QString problem;
    if (touchstoneRead(file.readAll(), touchstonePortsFromName(fileName), data, &problem))
        return true;
    *error = QStringLiteral("%1: %2").arg(fileName, problem);
    return false;
}

QByteArray touchstoneText(const cTouchstoneData& data, int version, cTouchstoneFormat format,
                          const QString& frequencyUnit)
{
    const QString unit = frequencyUnit.toUpper();
    const double factor = unit == QLatin1String("HZ") ? 1 : unit == QLatin1String("KHZ") ? 1e3
                          : unit == QLatin1String("MHZ")                                 ? 1e6
                                                                                         : 1e9;
    const int n = data.ports;
    const double r = data.reference.value(0, 50.0);
    QByteArray text;
    QTextStream out(&text);
    out.setRealNumberPrecision(12);
    out << "! written by Volutor\n";
    if (version == 2)
        out << "[Version] 2.0\n";
    out << "# " << frequencyUnit << ' ' << (data.parameter == networkS ? "S" : data.parameter == networkY ? "Y" : "Z")
        << ' ' << (format == touchstoneRealImaginary ? "RI" : format == touchstoneMagnitudeAngle ? "MA" : "DB")
        << " R " << r << '\n';
    if (version == 2) {
        out << "[Number of Ports] " << n << '\n';
        if (n == 2)
            out << "[Two-Port Data Order] 12_21\n";
        out << "[Number of Frequencies] " << data.frequencies.size() << '\n';
        out << "[Reference]";
        for (int i = 0; i < n; ++i)
            out << ' ' << data.reference.value(i, 50.0);
        out << "\n[Network Data]\n";
    }
    for (int k = 0; k < data.frequencies.size(); ++k) {
        out << data.frequencies.at(k) / factor;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                // 2-port rows of version 1.0: N11 N21 N12 N22.
                const bool swap = n == 2 && version == 1;
                cComplex v = data.matrices.at(k).at(swap ? j : i, swap ? i : j);
                if (version == 1 && data.parameter != networkS) {
                    const double norm = std::sqrt(data.reference.value(i, 50.0) * data.reference.value(j, 50.0));
                    v = data.parameter == networkZ ? v / norm : v * norm;
                }
                if (format == touchstoneRealImaginary)
                    out << ' ' << v.real() << ' ' << v.imag();
                else
                    out << ' ' << (format == touchstoneMagnitudeAngle ? std::abs(v) : 20 * std::log10(std::abs(v)))
                        << ' ' << std::arg(v) / degree;
            }
            if (n > 2 && i + 1 < n)
                out << "\n ";
        }
        out << '\n';
    }
    if (version == 2)
        out << "[End]\n";
    out.flush();
    return text;
}
