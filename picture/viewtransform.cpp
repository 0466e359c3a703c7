#include "viewtransform.h"

#include <algorithm>
#include <cmath>

cViewTransform::cViewTransform(double scale, QPointF origin)
    : scale(scale)
    , origin(origin)
{
}

cViewTransform cViewTransform::fit(const QRectF& content, const QRectF& area)
{
    const double width = area.width();
    const double height = area.height();
    double scale = 1;
    if (content.width() > 0 && content.height() > 0 && width > 0 && height > 0)
        scale = std::min(width / content.width(), height / content.height());
    else if (content.width() > 0 && width > 0)
        scale = width / content.width();
    else if (content.height() > 0 && height > 0)
        scale = height / content.height();
    return cViewTransform(scale, area.center() - content.center() * scale);
}

QRectF cViewTransform::toDevice(const QRectF& project) const
{
    return QRectF(toDevice(project.topLeft()), toDevice(project.bottomRight()));
}

QRectF cViewTransform::toProject(const QRectF& device) const
{
    return QRectF(toProject(device.topLeft()), toProject(device.bottomRight()));
}

void cViewTransform::zoomAbout(QPointF device, double factor, double minimumScale, double maximumScale)
{
    const double wanted = std::clamp(scale * factor, minimumScale, maximumScale);
    if (!(wanted > 0) || !std::isfinite(wanted))
        return;
    const QPointF fixed = toProject(device);
    scale = wanted;
    origin = device - fixed * scale;
}
