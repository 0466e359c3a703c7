#include "batch.h"
#include "picturecommand.h"
#include "sonfile.h"

#include <QTextStream>
#include <cstdio>

int main(int argc, char* argv[])
{
    sonnetReportFileSizeLimit();
    const std::unique_ptr<QCoreApplication> app = batchApplication(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int status = volutorBatch(app->arguments().mid(1), out, err);
    out.flush();
    err.flush();
    return status;
}
