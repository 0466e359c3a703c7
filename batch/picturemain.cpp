// volutor-batch-picture: volutor-batch's "picture" command, started by
// volutor-batch, which itself loads no GUI library.

#include "batch.h"
#include "picturecommand.h"
#include "sonfile.h"

#include <QTextStream>

int main(int argc, char* argv[])
{
    sonnetReportFileSizeLimit();
    const std::unique_ptr<QGuiApplication> app = batchPictureApplication(argc, argv);
    batchSetPictureWriter(batchWritePicture);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int status = volutorBatch(app->arguments().mid(1), out, err);
    out.flush();
    err.flush();
    return status;
}
