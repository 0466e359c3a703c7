#include "picturefile.h"

#include "layoutpainter.h"
#include "sonfile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>

QFont pictureFont()
{
    QFont font;
    font.setPixelSize(12);
    return font;
}

cPictureFormat pictureFormat(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("svg"))
        return pictureSvg;
    if (suffix == QLatin1String("png"))
        return picturePng;
    return pictureUnknown;
}

QSize pictureParseSize(const QString& text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("(\\d{1,5})[xX](\\d{1,5})")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return QSize();
    const int width = match.captured(1).toInt();
    const int height = match.captured(2).toInt();
    if (width < 1 || height < 1 || width > pictureSizeLimit || height > pictureSizeLimit)
        return QSize();
    return QSize(width, height);
}

QString pictureWritePainted(const QString& fileName, const QSize& size, const QString& title,
                            const QString& description, const std::function<void(QPainter*)>& paint)
{
    const cPictureFormat format = pictureFormat(fileName);
    if (format == pictureUnknown)
        return QStringLiteral("%1: the name must end in .svg or .png").arg(fileName);
    if (!size.isValid() || size.isEmpty())
        return QStringLiteral("the picture size is empty");

    // Drawn into memory, then saved as every output is.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    bool painted = false;
    if (format == pictureSvg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(title);
        svg.setDescription(description);
        QPainter painter;
        painted = painter.begin(&svg);
        if (painted) {
            painter.setFont(pictureFont());
            paint(&painter);
            painted = painter.end();
        }
    } else {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return QStringLiteral("cannot make a picture of %1 x %2 pixels").arg(size.width()).arg(size.height());
        QPainter painter(&image);
        painter.setFont(pictureFont());
        paint(&painter);
        painter.end();
        painted = image.save(&buffer, "PNG");
    }
    if (!painted)
        return QStringLiteral("cannot draw the picture %1").arg(fileName);
    QString reason;
    if (!sonnetSaveFile(fileName, buffer.data(), &reason))
        return QStringLiteral("cannot write %1: %2").arg(fileName, reason);
    return QString();
}

QString pictureWrite(const cLayoutScene& scene, const cViewTransform& view, const QSize& size, const QString& fileName)
{
    return pictureWritePainted(fileName, size, QStringLiteral("Volutor layout"), scene.extentText(),
                               [&](QPainter* painter) { layoutPaint(painter, scene, view, QSizeF(size)); });
}

QString pictureWriteFitted(const cLayoutScene& scene, const QSize& size, const QString& fileName)
{
    const cViewTransform view = layoutFit(scene, QSizeF(size), pictureFont());
    return pictureWrite(scene, view, size, fileName);
}
