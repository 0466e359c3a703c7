#include "picturecommand.h"

#include "layoutscene.h"
#include "spiralcreation.h"
#include "picturefile.h"

#include <cstdio>

namespace {

// The offscreen platform needs no runtime directory; its absence is no news.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

std::unique_ptr<QGuiApplication> batchPictureApplication(int& argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qInstallMessageHandler(quietMessages);
    return std::make_unique<QGuiApplication>(argc, argv);
}

cBatchPictureResult batchWritePicture(const cSonProject* project, const cSpiralParameters& parameters,
                                      const QStringList& metalNames, const QStringList& layerFunctions,
                                      const QString& lengthUnit, const QString& output, const QString& size)
{
    if (pictureFormat(output) == pictureUnknown)
        return {2, QStringLiteral("--output: '%1' does not end in .svg or .png").arg(output)};
    QSize pixels(800, 800);
    if (!size.isEmpty()) {
        pixels = pictureParseSize(size);
        if (!pixels.isValid())
            return {2, QStringLiteral("--size: '%1' is not WIDTHxHEIGHT in pixels (1 to %2 each)")
                           .arg(size)
                           .arg(pictureSizeLimit)};
    }
    cLayoutScene scene = layoutSceneFor(project, parameters, metalNames, layerFunctions);
    scene.unit = lengthUnit;
    if (scene.undefinedPolygons > 0)
        return {1, QStringLiteral("Cannot draw spiral: %1").arg(scene.notice)};
    const QString problem = pictureWriteFitted(scene, pixels, output);
    if (!problem.isEmpty())
        return {1, problem};
    return {};
}
