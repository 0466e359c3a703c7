#include "layoutview.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>

namespace {
// The full picture follows this long after the last keystroke or drag step.
constexpr int detailDelay = 150;
} // namespace

cLayoutView::cLayoutView(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    detailTimer.setSingleShot(true);
    detailTimer.setInterval(detailDelay);
    connect(&detailTimer, &QTimer::timeout, this, [this]() {
        draft = false;
        update();
    });
}

void cLayoutView::setScene(const cLayoutScene& scene, bool draftFirst)
{
    const bool newBox = scene.box != layout.box;
    layout = scene;
    if (fitted || newBox)
        fitToView();
    if (draftFirst)
        startDraft();
    update();
}

void cLayoutView::fitToView()
{
    view = layoutFit(layout, QSizeF(size()), font());
    fitted = true;
    update();
}

void cLayoutView::zoomAt(QPointF point, double notches)
{
    const double fitScale = layoutFit(layout, QSizeF(size()), font()).scale;
    const double cell = qMax(layout.cell.width(), layout.cell.height());
    double most = fitScale * 1e4;
    if (cell > 0)
        most = qMax(fitScale, 4000 / cell);
    view.zoomAbout(point, std::pow(1.25, notches), fitScale / 10, most);
    fitted = false;
    startDraft();
    update();
}

void cLayoutView::panBy(QPointF delta)
{
    view.pan(delta);
    fitted = false;
    startDraft();
    update();
}

void cLayoutView::startDraft()
{
    draft = true;
    detailTimer.start();
}

QSize cLayoutView::sizeHint() const
{
    return QSize(560, 560);
}

QSize cLayoutView::minimumSizeHint() const
{
    return QSize(160, 160);
}

void cLayoutView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    cLayoutPaintOptions options;
    options.draft = draft;
    layoutPaint(&painter, layout, view, QSizeF(size()), options);
}

void cLayoutView::resizeEvent(QResizeEvent* event)
{
    if (fitted)
        fitToView();
    else
        view.pan(QPointF(event->size().width() - event->oldSize().width(),
                         event->size().height() - event->oldSize().height())
                 / 2);
    QWidget::resizeEvent(event);
}

void cLayoutView::wheelEvent(QWheelEvent* event)
{
    zoomAt(event->position(), event->angleDelta().y() / 120.0);
    event->accept();
}

void cLayoutView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        dragging = true;
        dragFrom = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
    QWidget::mousePressEvent(event);
}

void cLayoutView::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging) {
        panBy(event->position() - dragFrom);
        dragFrom = event->position();
    }
    Q_EMIT pointerMoved(view.toProject(event->position()));
    QWidget::mouseMoveEvent(event);
}

void cLayoutView::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragging) {
        dragging = false;
        unsetCursor();
    }
    QWidget::mouseReleaseEvent(event);
}

void cLayoutView::mouseDoubleClickEvent(QMouseEvent* event)
{
    fitToView();
    event->accept();
}

void cLayoutView::leaveEvent(QEvent* event)
{
    Q_EMIT pointerLeft();
    QWidget::leaveEvent(event);
}

bool cLayoutView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

QString cLayoutView::toolTipAt(QPointF point) const
{
    QStringList texts;
    for (const cLayoutMarker& marker : layout.markers) {
        if (QLineF(view.toDevice(marker.where), point).length() <= 9)
            texts << marker.text;
    }
    for (const cLayoutPort& port : layout.ports) {
        if (QLineF(view.toDevice(port.line.center()), point).length() <= 12)
            texts << (port.centreTap ? tr("Port %1: centre tap").arg(port.number) : tr("Port %1").arg(port.number));
    }
    return texts.join(QLatin1Char('\n'));
}
