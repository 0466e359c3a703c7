#ifndef GDSREADBACK_H
#define GDSREADBACK_H

// Reads a written GDSII file back with libGDSII, a reader we did not write,
// and compares it with what the project says: every polygon a boundary on
// its level's layer (vias on the via layers between their levels) with the
// same points, converted to nm about the box centre and mirrored in y,
// within one database unit; every port a label at the middle of its edge.
// The expected values are computed here from the project alone.

#include "gdslayermap.h"
#include "gdstestutil.h"
#include "sonproject.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <cmath>
#include <libGDSII.h>

struct cReadBoundary
{
    int layer = 0;
    int datatype = 0;
    QList<QPoint> points;
};

struct cReadText
{
    int layer = 0;
    int texttype = 0;
    QPoint position;
    QString text;
};

struct cReadBack
{
    QString error;
    QString libraryName;
    QStringList cellNames;
    double units[2] = {0, 0};
    QList<cReadBoundary> boundaries;
    QList<cReadText> texts;
};

inline cReadBack readGds(const QString& fileName)
{
    cReadBack back;
    libGDSII::GDSIIData data(fileName.toStdString());
    if (data.ErrMsg) {
        back.error = QString::fromStdString(*data.ErrMsg);
        return back;
    }
    back.libraryName = data.LibName ? QString::fromStdString(*data.LibName) : QString();
    back.units[0] = data.FileUnits[0];
    back.units[1] = data.FileUnits[1];
    for (const GDSIIStruct* structure : data.Structs) {
        back.cellNames << QString::fromStdString(*structure->Name);
        for (const GDSIIElement* element : structure->Elements) {
            if (element->Type == BOUNDARY) {
                cReadBoundary boundary {element->Layer, element->DataType, {}};
                for (size_t i = 0; i + 1 < element->XY.size(); i += 2)
                    boundary.points << QPoint(element->XY[i], element->XY[i + 1]);
                back.boundaries << boundary;
            } else if (element->Type == TEXT) {
                cReadText text {element->Layer, element->TextType, {}, {}};
                if (element->XY.size() >= 2)
                    text.position = QPoint(element->XY[0], element->XY[1]);
                if (element->Text)
                    text.text = QString::fromStdString(*element->Text);
                back.texts << text;
            }
        }
    }
    return back;
}

// nm per length unit, from the unit names of the length box.
inline double nanometresPer(const QString& unit)
{
    const QString u = unit.toLower();
    if (u == "in")
        return 2.54e7;
    if (u == "um")
        return 1e3;
    if (u == "mm")
        return 1e6;
    if (u == "cm")
        return 1e7;
    if (u == "m")
        return 1e9;
    return 25400; // mil
}

struct cExpectedBoundary
{
    cGdsLayer layer;
    QList<QPointF> points; // nm, closed
};

struct cExpectedText
{
    cGdsLayer layer;
    QPointF position; // nm
    QString text;
};

inline QPointF toNanometres(const cSonProject& project, double x, double y)
{
    const double s = nanometresPer(project.dimensions.lng);
    return QPointF((x - project.geo.box.xWidth / 2) * s, (project.geo.box.yWidth / 2 - y) * s);
}

inline QList<cExpectedBoundary> expectedBoundaries(const cSonProject& project, const cGdsLayerMap& map)
{
    QList<cExpectedBoundary> expected;
    for (const cSonPolygon& polygon : project.geo.polygons) {
        QList<QPointF> points;
        for (const cSonVertex& v : polygon.vertices)
            points << toNanometres(project, v.x, v.y);
        QList<cGdsLayer> layers;
        if (polygon.type == "VIA POLYGON") {
            for (unsigned k = qMin(polygon.level, polygon.toLevel); k < qMax(polygon.level, polygon.toLevel); ++k)
                layers << map.via(int(k));
        } else {
            layers << map.level(int(polygon.level));
        }
        for (const cGdsLayer& layer : layers)
            expected << cExpectedBoundary {layer, points};
    }
    return expected;
}

inline QList<cExpectedText> expectedTexts(const cSonProject& project, const cGdsLayerMap& map, bool differential)
{
    QList<cExpectedText> expected;
    for (const cSonPort& port : project.geo.ports) {
        for (const cSonPolygon& polygon : project.geo.polygons) {
            if (polygon.polygonId != port.link.polygonId)
                continue;
            const cSonVertex a = polygon.vertices.at(port.link.vertex);
            const cSonVertex b = polygon.vertices.at(port.link.vertex + 1);
            const QString name = differential && port.portNumber == 3 ? QStringLiteral("CT")
                                                                     : QStringLiteral("P%1").arg(port.portNumber);
            expected << cExpectedText {map.labels, toNanometres(project, (a.x + b.x) / 2, (a.y + b.y) / 2), name};
        }
    }
    return expected;
}

inline bool withinOne(const QPoint& read, const QPointF& expected)
{
    return std::fabs(read.x() - expected.x()) <= 1 && std::fabs(read.y() - expected.y()) <= 1;
}

// Empty when the file holds exactly the expected boundaries and labels, in
// order; else what differs first.
inline QString compareLayout(const cReadBack& back, const QList<cExpectedBoundary>& boundaries,
                             const QList<cExpectedText>& texts)
{
    if (!back.error.isEmpty())
        return "libGDSII: " + back.error;
    if (back.boundaries.size() != boundaries.size())
        return QString("%1 boundaries read, %2 expected").arg(back.boundaries.size()).arg(boundaries.size());
    for (int i = 0; i < boundaries.size(); ++i) {
        const cReadBoundary& r = back.boundaries.at(i);
        const cExpectedBoundary& e = boundaries.at(i);
        if (r.layer != e.layer.layer || r.datatype != e.layer.datatype)
            return QString("boundary %1 on %2/%3, expected %4/%5")
                .arg(i).arg(r.layer).arg(r.datatype).arg(e.layer.layer).arg(e.layer.datatype);
        if (r.points.size() != e.points.size())
            return QString("boundary %1 has %2 points, expected %3").arg(i).arg(r.points.size()).arg(e.points.size());
        for (int k = 0; k < e.points.size(); ++k) {
            if (!withinOne(r.points.at(k), e.points.at(k)))
                return QString("boundary %1 point %2 is (%3, %4), expected (%5, %6)")
                    .arg(i).arg(k).arg(r.points.at(k).x()).arg(r.points.at(k).y())
                    .arg(e.points.at(k).x(), 0, 'f', 3).arg(e.points.at(k).y(), 0, 'f', 3);
        }
    }
    if (back.texts.size() != texts.size())
        return QString("%1 labels read, %2 expected").arg(back.texts.size()).arg(texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        const cReadText& r = back.texts.at(i);
        const cExpectedText& e = texts.at(i);
        if (r.text != e.text || r.layer != e.layer.layer || r.texttype != e.layer.datatype
            || !withinOne(r.position, e.position))
            return QString("label %1 is %2 on %3/%4 at (%5, %6), expected %7 on %8/%9 at (%10, %11)")
                .arg(i).arg(r.text).arg(r.layer).arg(r.texttype).arg(r.position.x()).arg(r.position.y())
                .arg(e.text).arg(e.layer.layer).arg(e.layer.datatype)
                .arg(e.position.x(), 0, 'f', 3).arg(e.position.y(), 0, 'f', 3);
    }
    return QString();
}

#endif
