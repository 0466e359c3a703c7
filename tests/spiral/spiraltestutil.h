#ifndef SPIRALTESTUTIL_H
#define SPIRALTESTUTIL_H

// A template in memory for the generator tests: a box, one metal type per
// level and the level rows that the window would hand over.

#include "../sonnet/sontestutil.h"

#include <cmath>

inline cSonProject makeTemplate(double boxX, double boxY, int levels, int yCells2 = 2000)
{
    cSonProject project;
    project.geo.box.xWidth = boxX;
    project.geo.box.yWidth = boxY;
    project.geo.box.xCells2 = yCells2;
    project.geo.box.yCells2 = yCells2;
    for (int i = 0; i <= levels; ++i)
        project.geo.layers.append(cSonLayer());
    for (int i = 0; i < levels; ++i) {
        cSonMetal metal(QStringLiteral("MET"));
        metal.name = QStringLiteral("M%1").arg(i);
        project.geo.metals.append(metal);
    }
    return project;
}

inline QStringList metalsFor(int levels)
{
    QStringList names;
    for (int i = 0; i < levels; ++i)
        names << QStringLiteral("M%1").arg(i);
    return names;
}

inline bool near(double a, double b, double tolerance = 1e-9)
{
    return std::fabs(a - b) <= tolerance;
}

inline bool nearVertex(const cSonVertex& a, const cSonVertex& b, double tolerance = 1e-9)
{
    return near(a.x, b.x, tolerance) && near(a.y, b.y, tolerance);
}

// The reference planes as "SIDE length, ..." in list order.
inline QString refPlaneText(const cSonProject& project)
{
    QStringList parts;
    for (const cSonRefPlane& plane : project.geo.refPlanes)
        parts << plane.side + QLatin1Char(' ') + QString::number(plane.length);
    return parts.join(QLatin1String(", "));
}

// Compares vertex lists within rounding, naming the first differing vertex.
#define COMPARE_VERTICES(actual, expected)                                                                             \
    do {                                                                                                               \
        const QList<cSonVertex> a_ = (actual);                                                                         \
        const QList<cSonVertex> e_ = (expected);                                                                       \
        QCOMPARE(a_.size(), e_.size());                                                                                \
        for (int i_ = 0; i_ < a_.size(); ++i_)                                                                         \
            QVERIFY2(nearVertex(a_[i_], e_[i_], 1e-7),                                                                 \
                     qPrintable(QStringLiteral("vertex %1 is (%2, %3), expected (%4, %5)")                             \
                                    .arg(i_)                                                                           \
                                    .arg(a_[i_].x, 0, 'g', 12)                                                         \
                                    .arg(a_[i_].y, 0, 'g', 12)                                                         \
                                    .arg(e_[i_].x, 0, 'g', 12)                                                         \
                                    .arg(e_[i_].y, 0, 'g', 12)));                                                      \
    } while (false)

#endif
