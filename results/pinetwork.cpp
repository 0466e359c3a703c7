#include "pinetwork.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

// The inductor read from a two-port admittance given at each frequency.
bool extractAdmittances(const std::function<cNetworkMatrix(double)>& admittance, const QList<double>& frequencies,
                        cExtractionMode mode, cExtraction* result, QString* problem)
{
    const cTouchstoneData data = twoPortAdmittanceData(admittance, frequencies);
    const bool ok = extractInductor(data, mode == extractTapGrounded ? extractDifferential : mode, result, problem);
    result->mode = mode;
    return ok;
}

} // namespace

cTouchstoneData twoPortAdmittanceData(const std::function<cNetworkMatrix(double)>& admittance,
                                      const QList<double>& frequencies)
{
    cTouchstoneData data;
    data.ports = 2;
    data.parameter = networkY;
    data.reference = {50, 50};
    for (double f : frequencies) {
        data.frequencies << f;
        data.matrices << admittance(f);
    }
    return data;
}

cNetworkMatrix cPiNetwork::admittance(double frequency) const
{
    const double w = 2 * pi * frequency;
    const cComplex j(0, 1);
    const cComplex series = 1.0 / cComplex(resistance, w * inductance) + j * w * seriesCapacitance;
    cComplex shunt = 0;
    if (substrate) {
        cComplex z = 1.0 / (substrateConductance / 2 + j * (w * substrateCapacitance / 2));
        if (std::isfinite(oxideCapacitance))
            z += 1.0 / (j * (w * oxideCapacitance / 2));
        shunt = 1.0 / z;
    }
    cNetworkMatrix y;
    y.ports = 2;
    y.at(0, 0) = y.at(1, 1) = series + shunt;
    y.at(0, 1) = y.at(1, 0) = -series;
    return y;
}

cPiNetwork piNetworkFromModel(const cElectricalModel& model, double frequency)
{
    cPiNetwork n;
    n.inductance = model.inductance;
    n.resistance = model.resistance(frequency);
    n.seriesCapacitance = model.seriesCapacitance();
    n.substrate = model.substrate;
    n.oxideCapacitance = model.oxideCapacitance;
    n.substrateCapacitance = model.substrateCapacitance;
    n.substrateConductance = model.substrateConductance;
    return n;
}

bool extractNetwork(const std::function<cPiNetwork(double)>& network, const QList<double>& frequencies,
                    cExtractionMode mode, cExtraction* result, QString* problem)
{
    return extractAdmittances([&](double f) { return network(f).admittance(f); }, frequencies, mode, result, problem);
}

bool extractModel(const cElectricalModel& model, const QList<double>& frequencies, cExtractionMode mode,
                  cExtraction* result, QString* problem)
{
    if (!model.valid) {
        *problem = model.invalidReason;
        return false;
    }
    // The model's own network (two pi sections), not the one-pi start of a
    // fit, so that the comparison shows what the estimate says.
    auto admittance = [&](double f) {
        std::complex<double> y[2][2];
        model.twoPortAdmittance(f, y);
        cNetworkMatrix m;
        m.ports = 2;
        for (int i = 0; i < 2; ++i) {
            for (int k = 0; k < 2; ++k)
                m.at(i, k) = y[i][k];
        }
        return m;
    };
    return extractAdmittances(admittance, frequencies, mode, result, problem);
}
