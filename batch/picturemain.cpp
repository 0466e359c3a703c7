// volutor-batch-picture: volutor-batch's "picture" command, started by
// volutor-batch, which itself loads no GUI library.

#include "batch.h"
#include "picturecommand.h"

int main(int argc, char* argv[])
{
    const std::unique_ptr<QGuiApplication> app = batchPictureApplication(argc, argv);
    batchSetPictureWriter(batchWritePicture);
    return volutorBatchMain(app->arguments().mid(1));
}
