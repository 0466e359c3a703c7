#include "batchpicture.h"

#include <QFileInfo>

namespace {

cBatchPictureWriter pictureWriter = nullptr;

} // namespace

void batchSetPictureWriter(cBatchPictureWriter writer)
{
    pictureWriter = writer;
}

cBatchPictureWriter batchPictureWriter()
{
    return pictureWriter;
}

QString batchPictureProgram(const QString& batchFolder)
{
    // Beside volutor-batch in the build tree; installed, in the folder for
    // programs that only other programs start (libexec/volutor).
    const QString beside = batchFolder + QLatin1String("/volutor-batch-picture");
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QFileInfo(batchFolder + QLatin1String("/" VOLUTOR_PICTURE_FROM_BINDIR "/volutor-batch-picture"))
        .absoluteFilePath();
}
