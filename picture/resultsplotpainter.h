#ifndef RESULTSPLOTPAINTER_H
#define RESULTSPLOTPAINTER_H

// Draws the plot of extracted results (L_eff, R and Q over frequency, the
// data solid, the estimate and the fit dashed) or of the electrical model
// (electricalplot.h: both modes, the self-resonance and the Q peak marked)
// with QPainter, and writes it as an SVG or PNG file.

#include "resultscomparison.h"

#include <QPainter>
#include <QSize>

void resultsPlotPaint(QPainter* painter, const cResultsPlot& plot, const QSizeF& size);

// An empty text on success, otherwise why nothing was written.
QString resultsPlotWrite(const cResultsPlot& plot, const QSize& size, const QString& fileName);

#endif
