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

void cSonProject::read(cSonReader& in)
{
    while (!in.atEnd()) {
        const std::string_view word = in.readWordView();
        if (word == "FTYP")
            fileType = in.text(word) + in.readLine();
        else if (word == "VER")
            version = in.text(word) + in.readLine();
        else if (word == "HEADER")
            in >> header;
        else if (word == "DIM")
            in >> dimensions;
        else if (word == "CONTROL")
            in >> control;
        else if (word == "FREQ")
            in >> frequency;
        else if (word == "GEO") {
            hasGeo = true;
            in >> geo;
        }
        else if (word == "VARSWP")
            in >> varSwp;
        else if (word == "OPT")
            in >> optimization;
        else if (word == "QSG")
            in >> qsg;
        else
            in.skipLine();
        in.checkpoint();
    }
}

void cSonProject::read(QTextStream& in)
{
    cSonStreamReader adapter(in);
    read(adapter.reader());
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
    if (indexedMetals.constData() != geo.metals.constData() || indexedMetals.size() != geo.metals.size()
        || (metalIndex.isEmpty() && !geo.metals.isEmpty())) {
        indexedMetals = geo.metals;
        metalIndex.clear();
        for (int i = 0; i < indexedMetals.size(); ++i) {
            if (!metalIndex.contains(indexedMetals.at(i).name))
                metalIndex.insert(indexedMetals.at(i).name, i);
        }
    }
    return metalIndex.value(name, -1);
}

cSonWriter& operator<<(cSonWriter& out, const cSonProject& project)
{
    out << project.fileType << '\n' << project.version << '\n';
    return out << project.header << project.dimensions << project.frequency << project.control << project.geo
               << project.optimization << project.varSwp << project.qsg;
}

QTextStream& operator<<(QTextStream& out, cSonProject project)
{
    return sonnetStreamWrite(out, project);
}

void sonnetReadProject(QByteArray bytes, cSonProject* project, cSonReadProgress* progress)
{
    if (bytes.contains('\r'))
        bytes.replace("\r", "");
    std::string_view text(bytes.constData(), std::size_t(bytes.size()));
    if (text.substr(0, 3) == "\xef\xbb\xbf")
        text.remove_prefix(3);
    project->encoding = sonnetIsUtf8(text) ? sonUtf8 : sonLatin1;
    cSonReader in(text, project->encoding);
    if (progress)
        progress->total.store(qint64(text.size()));
    in.watch(progress);
    // Nothing else reads these bytes: what has been read goes back.
    if (bytes.isDetached())
        in.releaseBehind();
    project->read(in);
}

QByteArray sonnetProjectBytes(const cSonProject& project)
{
    cSonWriter out(project.encoding);
    out << project;
    out.endl();
    return out.bytes();
}

int sonnetFileRead(QString fileName, cSonProject** project)
{
    return sonnetFileRead(fileName, project, nullptr);
}

int sonnetFileRead(QString fileName, cSonProject** project, cSonReadProgress* progress)
{
    return sonnetFileRead(fileName, project, progress, nullptr);
}

int sonnetFileRead(QString fileName, cSonProject** project, cSonReadProgress* progress, QString* error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return 1;
    }
    QByteArray bytes = file.readAll();
    file.close();

    *project = new cSonProject;
    sonnetReadProject(std::move(bytes), *project, progress);
    return 0;
}

int sonnetFileWrite(QString fileName, cSonProject* project, QString* error)
{
    // Written beside the target and renamed over it, so a failed write never
    // leaves a truncated project in place of the old file. In a directory
    // that allows no new file the file itself is written.
    QSaveFile file(fileName);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return 1;
    }
    const QByteArray bytes = sonnetProjectBytes(*project);
    QString reason;
    if (file.write(bytes) != bytes.size()) {
        reason = file.errorString();
        file.cancelWriting();
    }
    if (file.commit())
        return 0;
    if (error)
        *error = reason.isEmpty() ? file.errorString() : reason;
    return 1;
}

int sonnetProjectWrite(QString fileName, cSonProject* project, QString* error)
{
    if (sonnetFileWrite(fileName, project, error) != 0)
        return 1;
    prepareDataDirectory(fileName);
    return 0;
}
