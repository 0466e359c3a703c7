#include "conductorpath.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

double cConductorSegment::length() const
{
    return std::hypot(x2 - x1, y2 - y1);
}

QList<int> conductorLevels(const QStringList* layerFunctions, const char* function)
{
    QList<int> levels;
    if (!layerFunctions)
        return levels;
    for (int i = 0; i < layerFunctions->size(); ++i) {
        if (layerFunctions->at(i) == QLatin1String(function))
            levels << i;
    }
    return levels;
}

bool conductorPathExtent(const cConductorPath& path, double* x, double* y)
{
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    for (const cConductorSegment& s : path.segments) {
        if (s.port != 0)
            continue;
        const double h = s.width / 2;
        x0 = std::min({x0, s.x1 - h, s.x2 - h});
        x1 = std::max({x1, s.x1 + h, s.x2 + h});
        y0 = std::min({y0, s.y1 - h, s.y2 - h});
        y1 = std::max({y1, s.y1 + h, s.y2 + h});
    }
    if (!(x1 >= x0 && y1 >= y0))
        return false;
    *x = x1 - x0;
    *y = y1 - y0;
    return true;
}
