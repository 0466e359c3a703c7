#ifndef LAYOUTVIEW_H
#define LAYOUTVIEW_H

// The window's layout view: draws a layout scene with layoutPaint, zooms
// about the pointer with the wheel, pans by dragging, fits the box on a
// double click, and reports the pointer's project coordinates. While the
// user types or drags it draws the cheaper draft first and the full picture
// once input pauses.

#include "layoutpainter.h"
#include "layoutscene.h"
#include "viewtransform.h"

#include <QTimer>
#include <QWidget>

class cLayoutView : public QWidget
{
    Q_OBJECT

public:
    explicit cLayoutView(QWidget* parent = nullptr);

    // A new scene; a fitted view fits the new one, a zoomed view keeps its
    // zoom unless the box changed. draft: drawn in draft until input pauses.
    void setScene(const cLayoutScene& scene, bool draft = false);
    const cLayoutScene& scene() const { return layout; }
    const cViewTransform& transform() const { return view; }
    bool isFitted() const { return fitted; }
    bool isDraft() const { return draft; }

    // Box and whatever leaves it, centred with a margin.
    void fitToView();
    // Wheel steps (one notch = 1) zoom about a widget point; the range runs
    // from a tenth of the fitted scale to a cell of 4000 pixels.
    void zoomAt(QPointF point, double notches);
    void panBy(QPointF delta);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void pointerMoved(QPointF projectPoint);
    void pointerLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void startDraft();
    // What lies under a widget point: a marker's text or a port's number.
    QString toolTipAt(QPointF point) const;

    cLayoutScene layout;
    cViewTransform view;
    bool fitted = true;
    bool draft = false;
    bool dragging = false;
    QPointF dragFrom;
    QTimer detailTimer;
};

#endif
