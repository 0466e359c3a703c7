#include "sonproject.h"

#include "sonfile.h"
#include "sonnetstream.h"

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
        else if (word == "FILEOUT")
            in >> fileOut;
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
               << project.optimization << project.varSwp << project.fileOut << project.qsg;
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
    // Room for the vertices (most of a large project) at their longest
    // usual text, "-99999.1234567 -99999.1234567", and for the rest: a
    // spiral's project is then written without moving its buffer.
    qsizetype vertices = 0;
    for (const cSonPolygon& polygon : project.geo.polygons)
        vertices += polygon.vertices.size();
    out.reserve(vertices * 30 + (qsizetype(64) << 10));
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
    QByteArray bytes;
    if (!sonnetReadRegularFile(fileName, &bytes, error))
        return 1;
    *project = new cSonProject;
    sonnetReadProject(std::move(bytes), *project, progress);
    return 0;
}

int sonnetFileWrite(QString fileName, cSonProject* project, QString* error)
{
    return sonnetSaveFile(fileName, sonnetProjectBytes(*project), error) ? 0 : 1;
}

int sonnetProjectWrite(QString fileName, cSonProject* project, QString* error)
{
    // What stands in the way of the data folder is found before anything is written.
    const QString problem = sonnetDataFolderProblem(fileName);
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return 1;
    }
    if (sonnetFileWrite(fileName, project, error) != 0)
        return 1;
    QString reason;
    if (!sonnetPrepareDataFolder(fileName, &reason)) {
        if (error)
            *error = reason + QLatin1String("; the project file itself was written");
        return 1;
    }
    return 0;
}
