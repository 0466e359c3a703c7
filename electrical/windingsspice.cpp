#include "windingsspice.h"

#include "sonfile.h"

#include <QTextStream>
#include <cmath>

namespace {

QString value(double v)
{
    return QString::number(v, 'g', 12);
}

} // namespace

QString spiceWindingsSubcircuit(const cWindingsModel& model, double frequency, const QString& name,
                                const QString& title, QString* problem, const cWindingsAtFrequency* atFrequency)
{
    if (!model.valid) {
        *problem = model.invalidReason;
        return QString();
    }
    const bool solved = atFrequency && atFrequency->solved;
    const double r1 = solved ? atFrequency->resistancePrimary : model.resistancePrimary(frequency);
    const double r2 = solved ? atFrequency->resistanceSecondary : model.resistanceSecondary(frequency);
    const double l1 = solved ? atFrequency->inductancePrimary : model.inductancePrimary;
    const double l2 = solved ? atFrequency->inductanceSecondary : model.inductanceSecondary;
    const double k = solved ? atFrequency->coupling : model.coupling;
    const double mutual = solved ? atFrequency->mutualInductance : model.mutualInductance;
    if (!std::isfinite(r1) || !std::isfinite(r2)) {
        *problem = QStringLiteral("the windings' resistance is not known: %1")
                       .arg(model.primary.notes.join(QLatin1String("; ")));
        return QString();
    }
    const cElectricalModel& m = model.primary;
    QString text;
    QTextStream out(&text);
    out << "* Volutor coupled windings: " << sonnetPrintable(title) << "\n";
    if (solved) {
        out << "* L1, L2, K and R from a filament solve of the windings at " << value(frequency)
            << " Hz (skin and\n* proximity effect; feeds beyond the reference planes left out), so the model "
               "holds near that frequency.\n";
        out << "* low-frequency values: L1 = " << value(model.inductancePrimary) << " H, L2 = "
            << value(model.inductanceSecondary) << " H, k = " << value(model.coupling) << "\n";
    } else {
        out << "* L1, L2 and K from one partial-inductance sum over both conductor paths (feeds beyond the\n"
               "* reference planes left out); R of the metals at "
            << value(frequency) << " Hz, so the model holds near that frequency.\n";
    }
    out << "* k = " << value(k) << "; M = " << value(mutual) << " H\n";
    out << "* Ports: p1, p2 the primary (ports 1 and 2), s1, s2 the secondary (ports 3 and 4); currents into\n"
           "* p1 and s1 add their fluxes; gnd: the ground under the substrate.\n";
    if (model.windingsTapped) {
        // Each winding as its two halves to its tap, in the proportions of
        // the partial-inductance sum, scaled to L1, L2 and M as above.
        const double scale[4] = {l1 / model.inductancePrimary, l1 / model.inductancePrimary,
                                 l2 / model.inductanceSecondary, l2 / model.inductanceSecondary};
        const double mScale = model.mutualInductance != 0 ? mutual / model.mutualInductance : 1;
        const char* const names[4] = {"L1a", "L1b", "L2a", "L2b"};
        const char* const from[4] = {"p1", "ct1", "s1", "ct2"};
        const char* const to[4] = {"ct1", "p2", "ct2", "s2"};
        const double r[4] = {r1 / 2, r1 / 2, r2 / 2, r2 / 2};
        out << "* ct1, ct2: the windings' centre taps (ports 5 and 6), each at half its turns' length;\n"
               "* L1 = L1a + L1b + 2 M(L1a, L1b), L2 = L2a + L2b + 2 M(L2a, L2b).\n";
        out << ".subckt " << name << " p1 p2 s1 s2 ct1 ct2 gnd\n";
        for (int i = 0; i < 4; ++i) {
            out << names[i] << ' ' << from[i] << " n" << i + 1 << ' ' << value(model.tapHalf[i] * scale[i]) << "\n";
            out << 'R' << (names[i] + 1) << " n" << i + 1 << ' ' << to[i] << ' ' << value(r[i] > 0 ? r[i] : 1e-12)
                << "\n";
        }
        for (int i = 0; i < 4; ++i) {
            for (int j = i + 1; j < 4; ++j) {
                const bool across = i < 2 && j >= 2;
                const double m = model.tapMutual[i][j] * (across ? mScale : std::sqrt(scale[i] * scale[j]));
                out << 'K' << (names[i] + 1) << (names[j] + 1) << ' ' << names[i] << ' ' << names[j] << ' '
                    << value(m / std::sqrt(model.tapHalf[i] * scale[i] * model.tapHalf[j] * scale[j])) << "\n";
            }
        }
    } else if (model.centreTapped) {
        // The primary as its two halves to the tap, in the proportions of
        // the partial-inductance sum, scaled to L1 and M as above.
        const double la = model.inductanceHalf[0];
        const double lb = model.inductanceHalf[1];
        const double mab = model.mutualHalves;
        const double scale = l1 / model.inductancePrimary;
        const double mScale = model.mutualInductance != 0 ? mutual / model.mutualInductance : 1;
        out << "* ct: the primary's centre tap (port 5); L1a p1-ct, L1b ct-p2, L1 = L1a + L1b + 2 M1ab.\n";
        out << ".subckt " << name << " p1 p2 s1 s2 ct gnd\n";
        out << "L1a p1 n1a " << value(la * scale) << "\n";
        out << "R1a n1a ct " << value(r1 > 0 ? r1 / 2 : 1e-12) << "\n";
        out << "L1b ct n1b " << value(lb * scale) << "\n";
        out << "R1b n1b p2 " << value(r1 > 0 ? r1 / 2 : 1e-12) << "\n";
        out << "L2 s1 n2 " << value(l2) << "\n";
        out << "R2 n2 s2 " << value(r2 > 0 ? r2 : 1e-12) << "\n";
        out << "K1ab L1a L1b " << value(mab / std::sqrt(la * lb)) << "\n";
        out << "K1a2 L1a L2 " << value(model.mutualHalfSecondary[0] * mScale / std::sqrt(la * scale * l2)) << "\n";
        out << "K1b2 L1b L2 " << value(model.mutualHalfSecondary[1] * mScale / std::sqrt(lb * scale * l2)) << "\n";
    } else {
        out << ".subckt " << name << " p1 p2 s1 s2 gnd\n";
        out << "L1 p1 n1 " << value(l1) << "\n";
        out << "R1 n1 p2 " << value(r1 > 0 ? r1 : 1e-12) << "\n";
        out << "L2 s1 n2 " << value(l2) << "\n";
        out << "R2 n2 s2 " << value(r2 > 0 ? r2 : 1e-12) << "\n";
        out << "K12 L1 L2 " << value(k) << "\n";
    }
    if (model.capacitance > 0) {
        out << "Cw1 p1 s1 " << value(model.capacitance / 2) << "\n";
        out << "Cw2 p2 s2 " << value(model.capacitance / 2) << "\n";
    }
    if (m.substrate) {
        const char* const ends[] = {"p1", "p2", "s1", "s2"};
        for (int i = 0; i < 4; ++i) {
            QString node = QLatin1String(ends[i]);
            if (std::isfinite(m.oxideCapacitance)) {
                node = QStringLiteral("x%1").arg(i + 1);
                out << "Cox" << i + 1 << ' ' << ends[i] << ' ' << node << ' ' << value(m.oxideCapacitance / 2) << "\n";
            }
            out << "Csub" << i + 1 << ' ' << node << " gnd " << value(m.substrateCapacitance / 2) << "\n";
            out << "Rsub" << i + 1 << ' ' << node << " gnd " << value(2 / m.substrateConductance) << "\n";
        }
    }
    out << ".ends " << name << "\n";
    out.flush();
    return text;
}

QString spiceWindingsFor(const cSonProject& project, const cSpiralParameters& parameters,
                         const QStringList& metalNames, const QStringList& layerFunctions, double frequency,
                         const QString& name, const QString& title, bool solve, QString* problem)
{
    const cWindingsModel model = spiralWindingsModel(project, parameters, metalNames, layerFunctions);
    if (!solve || !model.valid)
        return spiceWindingsSubcircuit(model, frequency, name, title, problem);
    const cWindingsAtFrequency solved = windingsAtFrequency(model, frequency);
    if (!solved.solved) {
        *problem = QStringLiteral("no filament solve of the windings: %1").arg(solved.reason);
        return QString();
    }
    return spiceWindingsSubcircuit(model, frequency, name, title, problem, &solved);
}
