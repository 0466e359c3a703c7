#include "spicemodel.h"

#include "sonfile.h"

#include <QFileInfo>
#include <QTextStream>
#include <cmath>

namespace {

QString value(double v)
{
    return QString::number(v, 'g', 12);
}

void writeSeries(QTextStream& out, double inductance, double resistance)
{
    out << "Ls p1 n1 " << value(inductance) << "\n";
    out << "Rs n1 p2 " << value(resistance) << "\n";
}

// The overlap capacitance across the ports, and at each port half the
// oxide in series with half the substrate to ground.
void writeCapacitances(QTextStream& out, double seriesCapacitance, bool substrate, double oxideCapacitance,
                       double substrateCapacitance, double substrateConductance)
{
    if (seriesCapacitance > 0)
        out << "Cs p1 p2 " << value(seriesCapacitance) << "\n";
    if (!substrate)
        return;
    for (int port = 1; port <= 2; ++port) {
        const QString p = QStringLiteral("p%1").arg(port);
        QString node = p;
        if (std::isfinite(oxideCapacitance)) {
            node = QStringLiteral("s%1").arg(port);
            out << "Cox" << port << ' ' << p << ' ' << node << ' ' << value(oxideCapacitance / 2) << "\n";
        }
        out << "Csub" << port << ' ' << node << " gnd " << value(substrateCapacitance / 2) << "\n";
        out << "Rsub" << port << ' ' << node << " gnd " << value(2 / substrateConductance) << "\n";
    }
}

} // namespace

QString spiceSubcircuitName(const QString& fileName)
{
    QString name = QFileInfo(fileName).completeBaseName();
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        const bool kept = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!kept)
            c = u == '.' ? QLatin1Char('p') : u == '-' ? QLatin1Char('m') : QLatin1Char('_');
    }
    if (name.isEmpty() || !name.at(0).isLetter())
        name.prepend(QLatin1Char('x'));
    return name;
}

QString spiceSubcircuit(const cElectricalModel& model, double frequency, const QString& name, const QString& title,
                        QString* problem)
{
    if (!model.valid) {
        *problem = model.invalidReason;
        return QString();
    }
    const double r = model.resistance(frequency);
    if (!std::isfinite(r)) {
        *problem = QStringLiteral("the series resistance is not known: %1").arg(model.notes.join(QLatin1String("; ")));
        return QString();
    }
    // A lossless metal still needs a resistor ngspice accepts.
    const double rs = r > 0 ? r : 1e-12;
    const bool tap = model.centerTap && model.tapInductance > 0;

    QString text;
    QTextStream out(&text);
    // A name is data: no line break of it may start a SPICE line.
    out << "* Volutor pi model: " << sonnetPrintable(title) << "\n";
    out << "* L from the partial-inductance sum over the drawn conductor path (feeds beyond the reference\n"
           "* planes left out); R of the metals at "
        << value(frequency) << " Hz, so the model holds near that frequency.\n";
    out << "* Q at " << value(frequency) << " Hz: " << value(model.qualityFactor(frequency))
        << "; self-resonance: "
        << (std::isfinite(model.selfResonance()) ? value(model.selfResonance()) + QLatin1String(" Hz")
                                                  : QStringLiteral("none found below 10 THz"))
        << ", "
        << (model.differential ? "differential mode (between p1 and p2, centre tap open)"
                               : "single-ended mode (p2 grounded)")
        << "\n";
    out << "* Ports: p1 and p2 (the outer ports)" << (tap ? ", ct (the centre tap)" : "")
        << "; gnd: the ground under the substrate.\n";
    for (const QString& note : model.notes)
        out << "* " << sonnetPrintable(note) << "\n";
    out << ".subckt " << name << " p1 p2" << (tap ? " ct" : "") << " gnd\n";
    if (tap) {
        const double k = model.inductanceMutual / std::sqrt(model.inductanceFirst * model.inductanceSecond);
        out << "L1 p1 n1 " << value(model.inductanceFirst) << "\n";
        out << "R1 n1 c " << value(rs / 2) << "\n";
        out << "R2 c n2 " << value(rs / 2) << "\n";
        out << "L2 n2 p2 " << value(model.inductanceSecond) << "\n";
        if (k != 0 && std::isfinite(k))
            out << "K12 L1 L2 " << value(k) << "\n";
        const double rt = model.tapResistance(frequency);
        out << "Rt c t1 " << value(rt > 0 && std::isfinite(rt) ? rt : 1e-12) << "\n";
        out << "Lt t1 ct " << value(model.tapInductance) << "\n";
    } else {
        writeSeries(out, model.inductance, rs);
    }
    writeCapacitances(out, model.overlapCapacitance, model.substrate, model.oxideCapacitance,
                      model.substrateCapacitance, model.substrateConductance);
    out << ".ends " << name << "\n";
    out.flush();
    return text;
}

QString spiceWriteFile(const QString& fileName, const cElectricalModel& model, double frequency, const QString& title)
{
    QString problem;
    const QString text = spiceSubcircuit(model, frequency, spiceSubcircuitName(fileName), title, &problem);
    if (text.isEmpty())
        return problem;
    QString reason;
    if (!sonnetSaveFile(fileName, text.toUtf8(), &reason))
        return QStringLiteral("cannot write %1: %2").arg(fileName, reason);
    return QString();
}

QString spicePiSubcircuit(double inductance, double resistance, double seriesCapacitance, bool substrate,
                          double oxideCapacitance, double substrateCapacitance, double substrateConductance,
                          const QString& name, const QStringList& comments)
{
    QString text;
    QTextStream out(&text);
    for (const QString& comment : comments)
        out << "* " << sonnetPrintable(comment) << "\n";
    out << ".subckt " << name << " p1 p2 gnd\n";
    writeSeries(out, inductance, resistance > 0 ? resistance : 1e-12);
    writeCapacitances(out, seriesCapacitance, substrate, oxideCapacitance, substrateCapacitance, substrateConductance);
    out << ".ends " << name << "\n";
    out.flush();
    return text;
}
