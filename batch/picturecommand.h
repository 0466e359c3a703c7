#ifndef PICTURECOMMAND_H
#define PICTURECOMMAND_H

// volutor-batch picture: the window's layout view of a spiral as an SVG or
// PNG file, drawn by the same code as the view.

#include "spiralcreation.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <memory>

// The application object of one run: a GUI application for "picture" (text
// needs fonts; on the offscreen platform unless QT_QPA_PLATFORM names one),
// a core application otherwise.
std::unique_ptr<QCoreApplication> batchApplication(int& argc, char** argv);

struct cBatchPictureResult
{
    int status = 0; // 0 written, 1 cannot write, 2 a usage error
    QString message;
};

// Draws the spiral built from the template (or, without one, in an assumed
// box) into output (.svg or .png) of size "WxH" (empty: 800x800).
cBatchPictureResult batchWritePicture(const cSonProject* project, const cSpiralParameters& parameters,
                                      const QStringList& metalNames, const QStringList& layerFunctions,
                                      const QString& lengthUnit, const QString& output, const QString& size);

#endif
