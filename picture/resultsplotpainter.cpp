#include "resultsplotpainter.h"

#include "picturefile.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// Tick positions at 1, 2 or 5 times a power of ten, about five of them.
QList<double> ticks(double lo, double hi)
{
    QList<double> list;
    const double range = hi - lo;
    if (!(range > 0) || !std::isfinite(range))
        return list;
    const double raw = range / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double step = raw / power < 1.5 ? power : raw / power < 3.5 ? 2 * power : raw / power < 7.5 ? 5 * power
                                                                                                      : 10 * power;
    for (double t = std::ceil(lo / step) * step; t <= hi + 1e-9 * range; t += step)
        list << (std::fabs(t) < 1e-12 * range ? 0.0 : t);
    return list;
}

QColor curveColour(const QString& label)
{
    if (label == QLatin1String("estimate"))
        return QColor(200, 40, 40);
    if (label == QLatin1String("fit"))
        return QColor(30, 140, 60);
    if (label == QLatin1String("differential"))
        return QColor(200, 40, 40);
    return QColor(20, 60, 190);
}

} // namespace

void resultsPlotPaint(QPainter* painter, const cResultsPlot& plot, const QSizeF& size)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    const QFontMetricsF metrics(painter->font());
    const double line = metrics.height();
    painter->setPen(Qt::black);
    painter->drawText(QRectF(0, 4, size.width(), line), Qt::AlignHCenter, plot.title);

    double xLo = INFINITY, xHi = -INFINITY;
    for (const cPlotPanel& panel : plot.panels) {
        for (const cPlotCurve& curve : panel.curves) {
            for (const QPointF& p : curve.points) {
                xLo = std::min(xLo, p.x());
                xHi = std::max(xHi, p.x());
            }
        }
        for (const cPlotMarker& marker : panel.markers) {
            xLo = std::min(xLo, marker.x);
            xHi = std::max(xHi, marker.x);
        }
    }
    if (!(xHi > xLo)) {
        xLo = std::isfinite(xLo) ? xLo - 0.5 : 0;
        xHi = xLo + 1;
    }
    // A mark at the end of the axis stands clear of the frame.
    bool markAtEnd = false;
    for (const cPlotPanel& panel : plot.panels) {
        for (const cPlotMarker& marker : panel.markers)
            markAtEnd = markAtEnd || marker.x >= xHi;
    }
    if (markAtEnd)
        xHi += 0.03 * (xHi - xLo);
    const double left = 70, right = 20, top = 2 * line + 8, bottom = 2 * line + 8;
    const int count = int(plot.panels.size());
    const double gap = line + 6;
    const double height = count > 0 ? (size.height() - top - bottom - gap * (count - 1)) / count : 0;
    const double width = size.width() - left - right;
    for (int k = 0; k < count; ++k) {
        const cPlotPanel& panel = plot.panels.at(k);
        const QRectF box(left, top + k * (height + gap), width, height);
        double yLo = INFINITY, yHi = -INFINITY;
        for (const cPlotCurve& curve : panel.curves) {
            for (const QPointF& p : curve.points) {
                yLo = std::min(yLo, p.y());
                yHi = std::max(yHi, p.y());
            }
        }
        for (const cPlotMarker& marker : panel.markers) {
            if (!marker.line) {
                yLo = std::min(yLo, marker.y);
                yHi = std::max(yHi, marker.y);
            }
        }
        if (std::isfinite(panel.yTop) && panel.yTop > yLo)
            yHi = std::min(yHi, panel.yTop);
        if (!(yHi > yLo)) {
            yLo = std::isfinite(yLo) ? yLo - 1 : 0;
            yHi = yLo + 2;
        }
        const double pad = (yHi - yLo) * 0.05;
        yLo -= pad;
        yHi += pad;
        auto toCanvas = [&](const QPointF& p) {
            return QPointF(box.left() + (p.x() - xLo) / (xHi - xLo) * box.width(),
                           box.bottom() - (p.y() - yLo) / (yHi - yLo) * box.height());
        };
        painter->setPen(QPen(QColor(225, 225, 225), 1));
        for (double t : ticks(yLo, yHi)) {
            const double y = toCanvas(QPointF(xLo, t)).y();
            painter->drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
            painter->setPen(Qt::black);
            painter->drawText(QRectF(0, y - line / 2, left - 6, line), Qt::AlignRight | Qt::AlignVCenter,
                              QString::number(t, 'g', 4));
            painter->setPen(QPen(QColor(225, 225, 225), 1));
        }
        for (double t : ticks(xLo, xHi)) {
            const double x = toCanvas(QPointF(t, yLo)).x();
            painter->drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
            if (k == count - 1) {
                painter->setPen(Qt::black);
                painter->drawText(QRectF(x - 40, box.bottom() + 2, 80, line), Qt::AlignHCenter,
                                  QString::number(t, 'g', 4));
                painter->setPen(QPen(QColor(225, 225, 225), 1));
            }
        }
        painter->setPen(QPen(Qt::black, 1));
        painter->drawRect(box);
        painter->drawText(QRectF(box.left() + 6, box.top() + 2, box.width() / 2, line), Qt::AlignLeft, panel.title);
        painter->save();
        painter->setClipRect(box);
        for (const cPlotCurve& curve : panel.curves) {
            QPainterPath path;
            for (int i = 0; i < curve.points.size(); ++i) {
                const QPointF c = toCanvas(curve.points.at(i));
                i == 0 ? path.moveTo(c) : path.lineTo(c);
            }
            painter->setPen(QPen(curveColour(curve.label), 1.8, curve.dashed ? Qt::DashLine : Qt::SolidLine));
            painter->drawPath(path);
        }
        // Marks: a dotted line across the panel, or a dot; the lines' labels
        // at the bottom, where curves rising to a resonance are not, one
        // above the other; a dot's label above it.
        double labelY = box.bottom() - line - 2;
        for (const cPlotMarker& marker : panel.markers) {
            const QColor colour = curveColour(marker.curve);
            const QPointF at = toCanvas(QPointF(marker.x, marker.line ? yLo : marker.y));
            if (marker.line) {
                painter->setPen(QPen(colour, 1, Qt::DotLine));
                painter->drawLine(QPointF(at.x(), box.top()), QPointF(at.x(), box.bottom()));
            } else {
                painter->setPen(QPen(colour, 1.5));
                painter->setBrush(Qt::white);
                painter->drawEllipse(at, 4, 4);
                painter->setBrush(Qt::NoBrush);
            }
            if (marker.label.isEmpty())
                continue;
            const double textWidth = metrics.horizontalAdvance(marker.label) + 4;
            const double gap = marker.line ? 4 : 7; // clear of the line, or of the dot
            const bool leftOf =
                marker.line ? at.x() - gap - textWidth > box.left() : at.x() + gap + textWidth > box.right();
            const double x = leftOf ? at.x() - gap - textWidth : at.x() + gap;
            const double y = marker.line ? labelY : std::clamp(at.y() - line - 2, box.top() + 2, box.bottom() - line);
            painter->setPen(colour);
            painter->drawText(QRectF(x, y, textWidth, line), Qt::AlignLeft | Qt::AlignVCenter, marker.label);
            if (marker.line)
                labelY -= line;
        }
        painter->restore();
        // The legend, top right of the panel.
        double y = box.top() + 4;
        double labelWidth = 74;
        for (const cPlotCurve& curve : panel.curves)
            labelWidth = std::max(labelWidth, metrics.horizontalAdvance(curve.label) + 4);
        for (const cPlotCurve& curve : panel.curves) {
            const double x = box.right() - 36 - labelWidth;
            painter->setPen(QPen(curveColour(curve.label), 1.8, curve.dashed ? Qt::DashLine : Qt::SolidLine));
            painter->drawLine(QPointF(x, y + line / 2), QPointF(x + 30, y + line / 2));
            painter->setPen(Qt::black);
            painter->drawText(QRectF(x + 36, y, labelWidth, line), Qt::AlignLeft | Qt::AlignVCenter, curve.label);
            y += line;
        }
    }
    painter->setPen(Qt::black);
    painter->drawText(QRectF(left, size.height() - line - 4, width, line), Qt::AlignHCenter,
                      QStringLiteral("frequency (GHz)"));
    painter->restore();
}

QString resultsPlotWrite(const cResultsPlot& plot, const QSize& size, const QString& fileName)
{
    return pictureWritePainted(fileName, size, plot.title, QStringLiteral("L_eff, R and Q over frequency"),
                               [&](QPainter* painter) { resultsPlotPaint(painter, plot, QSizeF(size)); });
}
