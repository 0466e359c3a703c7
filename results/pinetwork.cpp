#include "pinetwork.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

} // namespace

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
    n.seriesCapacitance = model.overlapCapacitance;
    n.substrate = model.substrate;
    n.oxideCapacitance = model.oxideCapacitance;
    n.substrateCapacitance = model.substrateCapacitance;
    n.substrateConductance = model.substrateConductance;
    return n;
}

bool extractNetwork(const std::function<cPiNetwork(double)>& network, const QList<double>& frequencies,
                    cExtractionMode mode, cExtraction* result, QString* problem)
{
    cTouchstoneData data;
    data.ports = 2;
    data.parameter = networkY;
    data.reference = {50, 50};
    for (double f : frequencies) {
        data.frequencies << f;
        data.matrices << network(f).admittance(f);
    }
    const bool ok = extractInductor(data, mode == extractTapGrounded ? extractDifferential : mode, result, problem);
    result->mode = mode;
    return ok;
}

bool extractModel(const cElectricalModel& model, const QList<double>& frequencies, cExtractionMode mode,
                  cExtraction* result, QString* problem)
{
    if (!model.valid) {
        *problem = model.invalidReason;
        return false;
    }
    return extractNetwork([&](double f) { return piNetworkFromModel(model, f); }, frequencies, mode, result, problem);
}
