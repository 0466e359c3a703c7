#ifndef BATCHPICTURE_H
#define BATCHPICTURE_H

// "volutor-batch picture" draws with QtGui, which volutor-batch itself does
// not load, so that every other command starts as a QtCore program: the
// command runs in volutor-batch-picture, whose main sets the writer here.

#include <QString>
#include <QStringList>

class cSonProject;
struct cSpiralParameters;

struct cBatchPictureResult
{
    int status = 0; // 0 written, 1 cannot write, 2 a usage error
    QString message;
};

// Draws the spiral built from the template (or, without one, in an assumed
// box) into output (.svg or .png) of size "WxH" (empty: 800x800).
using cBatchPictureWriter = cBatchPictureResult (*)(const cSonProject* project, const cSpiralParameters& parameters,
                                                    const QStringList& metalNames, const QStringList& layerFunctions,
                                                    const QString& lengthUnit, const QString& output,
                                                    const QString& size);

void batchSetPictureWriter(cBatchPictureWriter writer);
// The writer set, null in volutor-batch itself.
cBatchPictureWriter batchPictureWriter();

// The program that runs "picture", beside volutor-batch or where it is
// installed; the name to report when it is in neither place.
QString batchPictureProgram(const QString& batchFolder);

#endif
