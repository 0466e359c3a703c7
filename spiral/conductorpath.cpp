#include "conductorpath.h"

#include <QStringList>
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
