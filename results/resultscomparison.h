#ifndef RESULTSCOMPARISON_H
#define RESULTSCOMPARISON_H

// The estimate against the data, quantity by quantity, and the curves of
// both as the plots show them (a model a test reads without pixels).

#include "inductorextraction.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <limits>

struct cComparisonRow
{
    QString quantity;      // "L", "R", "Q", "self-resonance", "Q peak", "Q peak frequency"
    QString unit;          // "H", "ohm", "", "Hz"
    double frequency = 0;  // Hz, where L, R and Q are taken; 0 for the others
    double data = 0;
    double estimate = 0;
    double difference = 0; // per cent of the data; NaN when either is missing or the data is 0
};

// L and R at the lowest frequency, Q at the data's Q peak, then the
// self-resonance, the Q peak and its frequency. Both extractions must hold
// the same frequencies.
QList<cComparisonRow> compareExtractions(const cExtraction& data, const cExtraction& estimate);

// The row as the tables show it: "L at 0.5 GHz", a value with its unit
// (nH, ohm, GHz; "none in the band" for a missing frequency, "n/a" for any
// other missing value), the difference as "+5.3 %".
QString comparisonRowName(const cComparisonRow& row);
QString comparisonRowValue(const cComparisonRow& row, double value);
QString comparisonRowDifference(const cComparisonRow& row);
// A value divided by factor, four significant digits, then the unit; "n/a"
// when it is not finite.
QString resultsValueText(double value, double factor, const QString& unit);

struct cPlotCurve
{
    QString label;
    QList<QPointF> points; // x in GHz, y in the panel's unit
    bool dashed = false;   // the model's curves are dashed, the data's solid
};

// A marked place: with y finite a dot at (x, y), else a line across the
// panel at x; drawn in the colour of the curve it belongs to.
struct cPlotMarker
{
    QString label; // "SRF 12.3 GHz"; empty draws the mark alone
    QString curve; // the label of the curve it belongs to
    double x = 0;
    double y = 0;
    bool line = false;
};

struct cPlotPanel
{
    QString title; // "L_eff (nH)", "R (ohm)", "Q"
    QList<cPlotCurve> curves;
    QList<cPlotMarker> markers;
    // The top of the axis when finite; curves beyond it leave the panel.
    double yTop = std::numeric_limits<double>::quiet_NaN();
};

struct cResultsPlot
{
    QString title;
    QList<cPlotPanel> panels; // L, R, Q from top to bottom
};

// The data's curves and, where given, the estimate's and the fit's, up to
// the data's self-resonance; points whose value is not finite are left out.
cResultsPlot resultsPlot(const QString& title, const cExtraction& data, const cExtraction* estimate,
                         const cExtraction* fit);

#endif
