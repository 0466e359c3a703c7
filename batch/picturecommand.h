#ifndef PICTURECOMMAND_H
#define PICTURECOMMAND_H

// volutor-batch picture: the window's layout view of a spiral as an SVG or
// PNG file, drawn by the same code as the view. Built into
// volutor-batch-picture only (it needs QtGui and QtSvg).

#include "batchpicture.h"

#include <QGuiApplication>
#include <memory>

// The application of a picture run: a GUI application (text needs fonts) on
// the offscreen platform unless QT_QPA_PLATFORM names one.
std::unique_ptr<QGuiApplication> batchPictureApplication(int& argc, char** argv);

// The writer of batchpicture.h.
cBatchPictureResult batchWritePicture(const cSonProject* project, const cSpiralParameters& parameters,
                                      const QStringList& metalNames, const QStringList& layerFunctions,
                                      const QString& lengthUnit, const QString& output, const QString& size);

#endif
