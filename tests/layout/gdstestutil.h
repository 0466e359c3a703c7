#ifndef GDSTESTUTIL_H
#define GDSTESTUTIL_H

// Text forms of the layer records, so that a failed comparison prints them.

#include "gdslayermap.h"

#include <QTest>

namespace QTest {
inline char* toString(const cGdsLayer& layer)
{
    return qstrdup(gdsLayerText(layer).toLatin1().constData());
}
inline char* toString(const cGdsLayerMap& map)
{
    return qstrdup(map.entries().join(QLatin1Char(',')).toLatin1().constData());
}
} // namespace QTest

#endif
