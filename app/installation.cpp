#include "installation.h"

#include "volutorconfig.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QSvgRenderer>

QString installedExamplesFolder(const QString& programFolder)
{
    const QString beside =
        QDir::cleanPath(QDir(programFolder).absoluteFilePath(QStringLiteral(VOLUTOR_EXAMPLES_FROM_BINDIR)));
    if (QFileInfo(beside).isDir())
        return beside;
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("volutor/examples"),
                                  QStandardPaths::LocateDirectory);
}

QIcon programIcon()
{
    Q_INIT_RESOURCE(volutor);
    QSvgRenderer svg(QStringLiteral(":/icons/volutor.svg"));
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        svg.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
