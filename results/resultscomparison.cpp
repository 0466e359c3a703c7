#include "resultscomparison.h"

#include <cmath>
#include <limits>

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();

double percent(double data, double estimate)
{
    if (!std::isfinite(data) || !std::isfinite(estimate) || data == 0)
        return notANumber;
    return (estimate - data) / std::fabs(data) * 100;
}

cComparisonRow row(const QString& quantity, const QString& unit, double frequency, double data, double estimate)
{
    return {quantity, unit, frequency, data, estimate, percent(data, estimate)};
}

} // namespace

QList<cComparisonRow> compareExtractions(const cExtraction& data, const cExtraction& estimate)
{
    QList<cComparisonRow> rows;
    if (data.points.isEmpty() || estimate.points.size() != data.points.size())
        return rows;
    const cExtractedPoint& low = data.points.first();
    const cExtractedPoint& lowEstimate = estimate.points.first();
    rows << row(QStringLiteral("L"), QStringLiteral("H"), low.frequency, low.inductance, lowEstimate.inductance);
    rows << row(QStringLiteral("R"), QStringLiteral("ohm"), low.frequency, low.resistance, lowEstimate.resistance);
    int peak = 0;
    for (int i = 0; i < data.points.size(); ++i) {
        if (data.points.at(i).frequency == data.qualityPeakFrequency)
            peak = i;
    }
    rows << row(QStringLiteral("Q"), QString(), data.points.at(peak).frequency, data.points.at(peak).quality,
                estimate.points.at(peak).quality);
    rows << row(QStringLiteral("self-resonance"), QStringLiteral("Hz"), 0, data.selfResonance, estimate.selfResonance);
    rows << row(QStringLiteral("Q peak"), QString(), 0, data.qualityPeak, estimate.qualityPeak);
    rows << row(QStringLiteral("Q peak frequency"), QStringLiteral("Hz"), 0, data.qualityPeakFrequency,
                estimate.qualityPeakFrequency);
    return rows;
}

QString resultsValueText(double value, double factor, const QString& unit)
{
    if (!std::isfinite(value))
        return QStringLiteral("n/a");
    const QString text = QString::number(value / factor, 'g', 4);
    return unit.isEmpty() ? text : text + QLatin1Char(' ') + unit;
}

QString comparisonRowName(const cComparisonRow& row)
{
    return row.frequency > 0
        ? QStringLiteral("%1 at %2").arg(row.quantity, resultsValueText(row.frequency, 1e9, QStringLiteral("GHz")))
        : row.quantity;
}

QString comparisonRowValue(const cComparisonRow& row, double value)
{
    if (row.unit == QLatin1String("H"))
        return resultsValueText(value, 1e-9, QStringLiteral("nH"));
    if (row.unit == QLatin1String("Hz"))
        return std::isnan(value) ? QStringLiteral("none in the band")
                                 : resultsValueText(value, 1e9, QStringLiteral("GHz"));
    return resultsValueText(value, 1, row.unit);
}

QString comparisonRowDifference(const cComparisonRow& row)
{
    return std::isfinite(row.difference) ? QString::asprintf("%+.1f %%", row.difference) : QStringLiteral("n/a");
}

cResultsPlot resultsPlot(const QString& title, const cExtraction& data, const cExtraction* estimate,
                         const cExtraction* fit)
{
    cResultsPlot plot;
    plot.title = title;
    const QString titles[] = {QStringLiteral("L_eff (nH)"), QStringLiteral("R (ohm)"), QStringLiteral("Q")};
    for (int panel = 0; panel < 3; ++panel) {
        cPlotPanel p;
        p.title = titles[panel];
        const std::pair<const cExtraction*, QString> sources[] = {
            {&data, QStringLiteral("data")}, {estimate, QStringLiteral("estimate")}, {fit, QStringLiteral("fit")}};
        for (const auto& [source, label] : sources) {
            if (!source)
                continue;
            cPlotCurve curve;
            curve.label = label;
            curve.dashed = source != &data;
            for (const cExtractedPoint& point : source->points) {
                // Beyond the data's self-resonance L, R and Q swing through
                // infinity and tell nothing about the inductor.
                if (point.frequency > data.selfResonance)
                    break;
                const double y = panel == 0 ? point.inductance * 1e9 : panel == 1 ? point.resistance : point.quality;
                if (std::isfinite(y))
                    curve.points << QPointF(point.frequency / 1e9, y);
            }
            p.curves << curve;
        }
        plot.panels << p;
    }
    return plot;
}
