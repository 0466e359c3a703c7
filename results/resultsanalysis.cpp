#include "resultsanalysis.h"

#include <QTextStream>
#include <cmath>

cExtractionMode resultsDefaultMode(int ports, bool differentialShape)
{
    return differentialShape || ports == 3 ? extractDifferential : extractSingle;
}

bool analyseResults(const cTouchstoneData& data, cExtractionMode mode, const cElectricalModel* model,
                    cResultsAnalysis* analysis, QString* problem)
{
    cResultsAnalysis a;
    a.ports = data.ports;
    if (!extractInductor(data, mode, &a.data, problem))
        return false;

    // The fit starts from the estimate when there is one.
    const double middle = std::sqrt(data.frequencies.first() * data.frequencies.last());
    const bool fromModel = model && model->valid && std::isfinite(model->resistance(middle));
    const cPiNetwork start = fromModel ? piNetworkFromModel(*model, middle) : piFitStartFromData(data);
    QString why;
    a.fitted = piFitNetwork(data, start, &a.fit, &why)
        && extractNetwork([&](double) { return a.fit.network; }, data.frequencies, mode, &a.fitExtraction, &why);
    if (!a.fitted)
        a.noFit = why;

    if (model) {
        why.clear();
        a.compared = extractModel(*model, data.frequencies, mode, &a.estimate, &why);
        if (a.compared)
            a.comparison = compareExtractions(a.data, a.estimate);
        else
            a.noComparison = why;
    }
    *analysis = a;
    return true;
}

QString resultsCsv(const cResultsAnalysis& a)
{
    QString text;
    QTextStream out(&text);
    auto number = [](double v) { return std::isfinite(v) ? QString::number(v, 'g', 10) : QString(); };
    out << "frequency,inductance_effective,resistance,quality_factor";
    if (a.compared)
        out << ",inductance_effective_estimate,resistance_estimate,quality_factor_estimate";
    out << '\n';
    for (int i = 0; i < a.data.points.size(); ++i) {
        const cExtractedPoint& p = a.data.points.at(i);
        out << number(p.frequency) << ',' << number(p.inductance) << ',' << number(p.resistance) << ','
            << number(p.quality);
        if (a.compared) {
            const cExtractedPoint& q = a.estimate.points.at(i);
            out << ',' << number(q.inductance) << ',' << number(q.resistance) << ',' << number(q.quality);
        }
        out << '\n';
    }
    out.flush();
    return text;
}
