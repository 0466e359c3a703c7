// volutor-batch-picture: volutor-batch's "picture" command, started by
// volutor-batch, which itself loads no GUI library.

#include "batch.h"
#include "batchresults.h"
#include "picturecommand.h"
#include "picturefile.h"
#include "resultsplotpainter.h"

int main(int argc, char* argv[])
{
    const std::unique_ptr<QGuiApplication> app = batchPictureApplication(argc, argv);
    batchSetPictureWriter(batchWritePicture);
    batchSetPlotWriter([](const cResultsPlot& plot, const QString& fileName) {
        if (pictureFormat(fileName) == pictureUnknown)
            return QStringLiteral("--plot: '%1' does not end in .svg or .png").arg(fileName);
        return resultsPlotWrite(plot, QSize(900, 900), fileName);
    });
    return volutorBatchMain(app->arguments().mid(1));
}
