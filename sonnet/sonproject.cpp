#include "sonproject.h"

#include "sonnetstream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Empties and removes the plain files directly in the data directory. A
// symbolic link is removed as a link and its target left alone; a data
// directory that is itself a link, or lies behind one, is not touched.
void prepareDataDirectory(const QString& fileName)
{
    const QFileInfo file(fileName);
    const QString sondata = file.absolutePath() + QLatin1String("/sondata");
    const QString dataDir = sondata + QLatin1Char('/') + file.completeBaseName();
    if (QFileInfo(sondata).isSymLink() || QFileInfo(dataDir).isSymLink())
        return;

    QDir dir(dataDir);
    if (!dir.exists()) {
        QDir(file.absolutePath()).mkpath(QLatin1String("sondata/") + file.completeBaseName());
        return;
    }

    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink()) {
            QFile::remove(entry.absoluteFilePath());
        } else if (entry.isFile()) {
            QFile data(entry.absoluteFilePath());
            if (data.open(QIODevice::WriteOnly | QIODevice::Truncate))
                data.close();
            data.remove();
        }
    }
}

} // namespace

void cSonProject::read(QTextStream& in)
{
    while (!sonnetAtEnd(in)) {
        const QString word = sonnetReadWord(in);
        if (word == QLatin1String("FTYP"))
            fileType = word + sonnetReadLine(in);
        else if (word == QLatin1String("VER"))
            version = word + sonnetReadLine(in);
        else if (word == QLatin1String("HEADER"))
            in >> header;
        else if (word == QLatin1String("DIM"))
            in >> dimensions;
        else if (word == QLatin1String("CONTROL"))
            in >> control;
        else if (word == QLatin1String("FREQ"))
            in >> frequency;
        else if (word == QLatin1String("GEO"))
            in >> geo;
        else if (word == QLatin1String("VARSWP"))
            in >> varSwp;
        else if (word == QLatin1String("OPT"))
            in >> optimization;
        else if (word == QLatin1String("QSG"))
            in >> qsg;
        else
            sonnetSkipLine(in);
    }
}

void cSonProject::clearGeo()
{
    geo.polygons.clear();
    geo.vias.clear();
    geo.ports.clear();
    geo.refPlanes.clear();
}

void cSonProject::EnforceStaircaseFill()
{
    for (cSonPolygon& polygon : geo.polygons)
        polygon.fillType = QStringLiteral("N");
}

int cSonProject::findMetalIndex(QString name)
{
    for (int i = 0; i < geo.metals.size(); ++i) {
        if (geo.metals.at(i).name == name)
            return i;
    }
    return -1;
}

QTextStream& operator<<(QTextStream& out, cSonProject project)
{
    out << project.fileType << Qt::endl << project.version << Qt::endl;
    return out << project.header << project.dimensions << project.frequency << project.control << project.geo
               << project.optimization << project.varSwp << project.qsg;
}

int sonnetFileRead(QString fileName, cSonProject** project)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return 1;
    // The reader looks ahead, so it reads from memory rather than the device.
    QString text = QTextStream(&file).readAll();
    file.close();

    QTextStream in(&text, QIODevice::ReadOnly);
    *project = new cSonProject;
    (*project)->read(in);
    return 0;
}

int sonnetFileWrite(QString fileName, cSonProject* project)
{
    // Written beside the target and renamed over it, so a failed write never
    // leaves a truncated project in place of the old file. In a directory
    // that allows no new file the file itself is written.
    QSaveFile file(fileName);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return 1;
    QTextStream out(&file);
    out << *project << Qt::endl;
    out.flush();
    if (out.status() != QTextStream::Ok)
        file.cancelWriting();
    return file.commit() ? 0 : 1;
}

int sonnetProjectWrite(QString fileName, cSonProject* project)
{
    if (sonnetFileWrite(fileName, project) != 0)
        return 1;
    prepareDataDirectory(fileName);
    return 0;
}
