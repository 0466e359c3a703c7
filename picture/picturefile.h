#ifndef PICTUREFILE_H
#define PICTUREFILE_H

// Pictures of a layout scene as files: SVG (vector, one polygon element per
// circuit polygon) or PNG, chosen by the file name's suffix, drawn by
// layoutPaint as the window's view draws.

#include "layoutscene.h"
#include "viewtransform.h"

#include <QFont>
#include <QPainter>
#include <QSize>
#include <QString>
#include <functional>

enum cPictureFormat { pictureUnknown = 0, pictureSvg = 1, picturePng = 2 };

// By the suffix, ignoring case: .svg, .png; anything else is unknown.
cPictureFormat pictureFormat(const QString& fileName);

// The largest picture each way: 8000 x 8000 pixels (256 MB) render in a
// few seconds; 20000 took 15 s and 1.6 GB.
constexpr int pictureSizeLimit = 8000;

// "800x600" (or "800X600") as a size of 1 to pictureSizeLimit pixels each
// way; an invalid size for anything else.
QSize pictureParseSize(const QString& text);

// The font of the pictures' texts: the default family at 12 pixels.
QFont pictureFont();

// Writes the scene as seen through view on a canvas of size pixels; an
// empty text on success, otherwise why nothing was written. The file is
// saved as sonnetSaveFile saves, with the system's reason when it cannot be.
QString pictureWrite(const cLayoutScene& scene, const cViewTransform& view, const QSize& size, const QString& fileName);

// Any drawing as such a file: paint draws on a canvas of size pixels with
// the pictures' font set; saved as pictureWrite saves.
QString pictureWritePainted(const QString& fileName, const QSize& size, const QString& title,
                            const QString& description, const std::function<void(QPainter*)>& paint);

// The same with the box and everything that leaves it fitted into the canvas.
QString pictureWriteFitted(const cLayoutScene& scene, const QSize& size, const QString& fileName);

#endif
