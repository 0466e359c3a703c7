#include "electricalplot.h"

#include <algorithm>
#include <cmath>

namespace {

const QString singleEnded = QStringLiteral("single-ended");
const QString differential = QStringLiteral("differential");

QString gigahertzText(double hertz)
{
    return QString::number(hertz / 1e9, 'g', 4) + QLatin1String(" GHz");
}

} // namespace

QList<double> electricalPlotBand(const cElectricalModel& model)
{
    double top = model.selfResonance(portSingleEnded);
    if (model.differential) {
        const double d = model.selfResonance(portDifferential);
        if (std::isfinite(d))
            top = std::isfinite(top) ? std::max(top, d) : d;
    }
    top = std::isfinite(top) ? 1.5 * top : 20e9;
    // Evenly spaced: the plot's frequency axis is linear.
    QList<double> band;
    const int points = 200;
    for (int k = 1; k <= points; ++k)
        band << top * k / points;
    return band;
}

cResultsPlot electricalPlot(const cElectricalModel& model, const QList<double>& frequencies, const QString& title)
{
    cResultsPlot plot;
    plot.title = title;
    const QString titles[] = {QStringLiteral("L_eff (nH)"), QStringLiteral("R (ohm)"), QStringLiteral("Q")};
    for (const QString& t : titles) {
        cPlotPanel panel;
        panel.title = t;
        plot.panels << panel;
    }
    if (!model.valid)
        return plot;
    QList<cPortMode> modes = {model.ownMode()};
    if (model.differential)
        modes << portSingleEnded;
    double lowInductance = 0;
    double lowResistance = 0;
    for (cPortMode mode : modes) {
        const QString label = mode == portDifferential ? differential : singleEnded;
        const double srf = model.selfResonance(mode);
        cPlotCurve curves[3];
        for (cPlotCurve& c : curves) {
            c.label = label;
            c.dashed = mode != model.ownMode();
        }
        for (double f : frequencies) {
            // Above self-resonance the port is a capacitor: no L or Q to give.
            if (std::isfinite(srf) && f >= srf)
                break;
            const double x = f / 1e9;
            const double values[] = {model.effectiveInductance(f, mode) * 1e9, model.portResistance(f, mode),
                                     model.qualityFactor(f, mode)};
            for (int k = 0; k < 3; ++k) {
                if (std::isfinite(values[k]))
                    curves[k].points << QPointF(x, values[k]);
            }
        }
        for (int k = 0; k < 3; ++k)
            plot.panels[k].curves << curves[k];
        if (!curves[0].points.isEmpty())
            lowInductance = std::max(lowInductance, curves[0].points.first().y());
        // The resistance well below resonance sets the scale; near it the
        // port resistance swings through its peak.
        for (const QPointF& p : curves[1].points) {
            if (!std::isfinite(srf) || p.x() * 1e9 <= srf / 2)
                lowResistance = std::max(lowResistance, p.y());
        }
        const bool inBand = !frequencies.isEmpty() && std::isfinite(srf) && srf >= frequencies.first()
            && srf <= frequencies.last();
        if (inBand) {
            for (int k = 0; k < 3; ++k)
                plot.panels[k].markers << cPlotMarker {k == 0 ? QStringLiteral("SRF ") + gigahertzText(srf)
                                                              : QString(),
                                                       label, srf / 1e9, 0, true};
        }
        double q = 0;
        double at = 0;
        model.qualityPeak(mode, &q, &at);
        if (std::isfinite(q) && !frequencies.isEmpty() && at >= frequencies.first() && at <= frequencies.last())
            plot.panels[2].markers << cPlotMarker {
                QStringLiteral("Q peak %1 at %2").arg(QString::number(q, 'g', 3), gigahertzText(at)), label, at / 1e9,
                q, false};
    }
    if (lowInductance > 0)
        plot.panels[0].yTop = 3 * lowInductance;
    if (lowResistance > 0)
        plot.panels[1].yTop = 4 * lowResistance;
    return plot;
}

void electricalSolveForBand(cElectricalModel* model, double highest)
{
    if (!model->valid)
        return;
    const double resonanceDc = model->selfResonance(portSingleEnded);
    const double top = std::max(highest, std::isfinite(resonanceDc) ? resonanceDc : 20e9);
    model->solveFrequencies(std::clamp(top, 1e9, 100e9), 13, 600, highest);
}
