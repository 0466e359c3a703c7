#ifndef VIEWTRANSFORM_H
#define VIEWTRANSFORM_H

// The map from project coordinates (length unit, y down from the TOP wall)
// to device pixels of a view or a picture: a uniform scale and the device
// position of the project's origin. Zoom keeps the point under the pointer
// in place, pan moves by device pixels, fit centres a rectangle.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

class cViewTransform
{
public:
    cViewTransform() = default;
    cViewTransform(double scale, QPointF origin);

    // The content as large as fits into the device area, centred in it; an
    // empty content or area gives scale 1 with the content's centre in the
    // middle of the area.
    static cViewTransform fit(const QRectF& content, const QRectF& area);

    QPointF toDevice(QPointF project) const { return origin + project * scale; }
    QPointF toProject(QPointF device) const { return (device - origin) / scale; }
    QRectF toDevice(const QRectF& project) const;
    QRectF toProject(const QRectF& device) const;
    QTransform matrix() const { return QTransform(scale, 0, 0, scale, origin.x(), origin.y()); }

    // Scales by factor about the device point, the new scale held within
    // [minimumScale, maximumScale].
    void zoomAbout(QPointF device, double factor, double minimumScale, double maximumScale);
    void pan(QPointF deviceDelta) { origin += deviceDelta; }

    double scale = 1;  // device pixels per length unit
    QPointF origin;    // device position of project point (0, 0)
};

#endif
