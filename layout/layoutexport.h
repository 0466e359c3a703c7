#ifndef LAYOUTEXPORT_H
#define LAYOUTEXPORT_H

// A built spiral project as a GDSII library: every polygon a BOUNDARY on
// the layer of its level (via polygons on the via layer of every pair of
// neighbouring levels they pass), every port a TEXT label at the middle of
// its edge. Units: user unit 1 um, database unit 1 nm. The box centre (the
// spiral's centre) becomes the origin and y is mirrored, since y grows
// downwards in the project and upwards in GDSII, so the cell looks as the
// simulator's editor shows the spiral.

#include "gdslayermap.h"
#include "gdslibrary.h"
#include "gdsstream.h"
#include "sonproject.h"

#include <QList>
#include <QMap>
#include <QPoint>
#include <QPointF>
#include <QString>

// Database units (nm) per project length unit: mil, in, um, mm, cm, m;
// an unknown name counts as mil, as everywhere in the program.
double layoutNanometresPerUnit(const QString& lengthUnit);

// The file's base name, every character other than A-Z, a-z, 0-9, _ and $
// replaced by _ ("spiral" for an empty name).
QString layoutCellName(const QString& fileName);

// Pieces of a closed polygon (last point = first), each closed and with at
// most maxPoints points, cut along diagonals so that neighbouring pieces
// share an edge and together cover the polygon exactly. A polygon within
// the limit comes back as it is; none if no cut is found.
QList<QList<QPoint>> layoutSplitBoundary(const QList<QPoint>& closed, int maxPoints = gdsMaxBoundaryPoints);

// A project point in database units about the box centre, y mirrored
// (not rounded).
QPointF layoutDatabasePoint(const cSonProject& project, double x, double y);

// The middle of the port's edge in the project's frame; false if the port
// names no polygon of the project.
bool layoutPortPosition(const cSonGeo& geo, const cSonPort& port, QPointF* position);

// The library of one cell named cellName. A port's label is its entry in
// portLabels, or "P" and its number. False, with *problem saying why, when
// a coordinate does not fit GDSII's 32-bit integers or a polygon cannot be
// cut to the point limit.
bool layoutFromProject(const cSonProject& project, const cGdsLayerMap& layers, const QString& cellName,
                       const QMap<int, QString>& portLabels, cGdsLibrary* library, QString* problem);

// Writes the stream as sonnetSaveFile writes; 0 on success, 1 with the
// reason in *error if the file cannot be written.
int layoutWriteFile(const QString& fileName, const cGdsLibrary& library, QString* error = nullptr);

#endif
