// Whole projects: block order, round trips against golden files, the file
// functions and the simulator's data directory.

#include "sontestutil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

namespace {

const QString dataDir = QStringLiteral(VOLUTOR_TEST_DATA);
const QString exampleTemplate = QStringLiteral(VOLUTOR_EXAMPLES "/rfic-2metal-um.son");

QStringList blockOrder(const QString& text)
{
    static const QStringList blocks = {"FTYP", "VER", "HEADER", "DIM", "FREQ", "CONTROL", "GEO", "OPT", "VARSWP", "QSG"};
    QStringList order;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString first = line.section(QLatin1Char(' '), 0, 0);
        if (blocks.contains(line) || first == QLatin1String("FTYP") || first == QLatin1String("VER"))
            order << first;
    }
    return order;
}

cSonProject* readProject(const QString& path)
{
    cSonProject* project = nullptr;
    if (sonnetFileRead(path, &project) != 0)
        return nullptr;
    return project;
}

} // namespace

class TestSonProject : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blockOrderOnWriting();
    void repeatedBlocks();
    void goldenRoundTrip_data();
    void goldenRoundTrip();
    void newerTemplateKeepsTechnology();
    void crlfReadsLikeLf();
    void encodingKept_data();
    void encodingKept();
    void projectOperations();
    void readMissingFile();
    void writeUnwritablePath();
    void failedWriteKeepsOldFile();
    void dataDirectory();
    void dataDirectorySymlinks();
};

void TestSonProject::blockOrderOnWriting()
{
    const cSonProject project = projectFromText("FTYP SONPROJ 10 ! x\nVER 12\nHEADER\nA\nEND HEADER\n\nDIM\nLNG UM\nEND DIM\n"
                                                "GEO\nEND GEO\nSTRAY line here\nCONTROL\nABS\nEND CONTROL\n\n"
                                                "FREQ\nEND FREQ\nQSG\nEND QSG\nVARSWP\nEND VARSWP\nOPT\nEND OPT\n");
    const QString text = writeText(project);
    QCOMPARE(blockOrder(text),
             (QStringList{"FTYP", "VER", "HEADER", "DIM", "FREQ", "CONTROL", "GEO", "OPT", "VARSWP", "QSG"}));
    QVERIFY(!text.contains("STRAY"));
    QVERIFY(!text.contains("\n\n"));

    // Empty blocks write nothing; FTYP and VER lines stay, empty.
    QCOMPARE(blockOrder(writeText(cSonProject())), (QStringList{"DIM", "GEO"}));
    QVERIFY(writeText(cSonProject()).startsWith("\n\nDIM\n"));
}

// A second header or raw block replaces the first; a second DIM keeps the
// units it does not name; a second GEO adds to the first.
void TestSonProject::repeatedBlocks()
{
    cSonProject project = projectFromText("HEADER\nA\nEND HEADER\nHEADER\nB\nEND HEADER\n"
                                          "DIM\nLNG UM\nIND NH\nEND DIM\nDIM\nIND PH\nEND DIM\n"
                                          "GEO\nMET \"One\" 1 SUP\nEND GEO\nGEO\nMET \"Two\" 2 SUP\nEND GEO\n");
    QCOMPARE(project.header.lines, QStringList{"B"});
    QCOMPARE(project.dimensions.lng, QStringLiteral("UM"));
    QCOMPARE(project.dimensions.ind, QStringLiteral("PH"));
    QCOMPARE(project.geo.metals.size(), 2);
    QCOMPARE(project.findMetalIndex(QStringLiteral("Two")), 1);
}

void TestSonProject::goldenRoundTrip_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("golden");

    // The example is kept in canonical form, so it is its own golden file.
    QTest::newRow("example template") << exampleTemplate << exampleTemplate;
    QTest::newRow("Sonnet 16 template") << dataDir + "/sonnet16-template.son" << dataDir + "/sonnet16-template.written.son";
    // Numbers of six digits would move the strip's port off the wall of a mil box.
    QTest::newRow("mil template, numbers of ten digits") << dataDir + "/mil-strip.son" << dataDir + "/mil-strip.son";
}

void TestSonProject::goldenRoundTrip()
{
    QFETCH(QString, input);
    QFETCH(QString, golden);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString output = tmp.filePath("out.son");
    std::unique_ptr<cSonProject> project(readProject(input));
    QVERIFY(project);
    QCOMPARE(sonnetFileWrite(output, project.get()), 0);
    const QString written = readFile(output);
    QVERIFY2(written == readFile(golden), qPrintable("written " + output + " differs from " + golden));
    QVERIFY(written.endsWith("END QSG\n\n"));
    tmp.setAutoRemove(written == readFile(golden));

    // A written file reads back into the same project: a second pass
    // writes it unchanged (no vertex lost, no level or via dropped).
    std::unique_ptr<cSonProject> again(readProject(output));
    QVERIFY(again);
    QCOMPARE(sonnetFileWrite(tmp.filePath("again.son"), again.get()), 0);
    COMPARE_TEXT(readFile(tmp.filePath("again.son")), written);
}

// Technology, DIM units and the blocks after GEO survive a newer template's
// TECHLAY, parameter, dimension and port group blocks.
void TestSonProject::newerTemplateKeepsTechnology()
{
    std::unique_ptr<cSonProject> project(readProject(dataDir + "/sonnet16-template.son"));
    QVERIFY(project);
    QCOMPARE(project->fileType, QStringLiteral("FTYP SONPROJ 16 ! Sonnet Project File"));
    QCOMPARE(project->dimensions.lng, QStringLiteral("UM"));
    QCOMPARE(project->dimensions.ind, QStringLiteral("PH"));
    QCOMPARE(project->geo.metals.size(), 2);
    QCOMPARE(project->findMetalIndex(QStringLiteral("Thick Copper")), 0);
    QCOMPARE(project->geo.layers.size(), 3);
    QCOMPARE(project->geo.box.xWidth, 600.0);
    QCOMPARE(project->geo.box.yCells2, 800);
    QCOMPARE(project->geo.ports.size(), 2);
    QCOMPARE(project->geo.polygons.size(), 3);
    QCOMPARE(project->geo.polygons.at(2).vertices.first().x, 290.0);
    QCOMPARE(project->optimization.lines.size(), 4);
    QCOMPARE(project->varSwp.lines.last(), QStringLiteral("END VARSWP"));
    QCOMPARE(project->qsg.lines.size(), 9);
}

void TestSonProject::crlfReadsLikeLf()
{
    QTemporaryDir tmp;
    const QByteArray lf = readFile(dataDir + "/sonnet16-template.son").toUtf8();
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    QVERIFY(writeFile(tmp.filePath("lf.son"), lf));
    QVERIFY(writeFile(tmp.filePath("crlf.son"), crlf));
    std::unique_ptr<cSonProject> a(readProject(tmp.filePath("lf.son")));
    std::unique_ptr<cSonProject> b(readProject(tmp.filePath("crlf.son")));
    QVERIFY(a && b);
    COMPARE_TEXT(writeText(*b), writeText(*a));
}

void TestSonProject::encodingKept_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("Latin-1") << QByteArray("Oxide 5\xb5m") << QStringLiteral("Oxide 5\u00b5m");
    QTest::newRow("UTF-8") << QByteArray("Oxide 5\xc2\xb5m") << QStringLiteral("Oxide 5\u00b5m");
    QTest::newRow("ASCII") << QByteArray("Oxide 5um") << QStringLiteral("Oxide 5um");
}

// A file that is not valid UTF-8 is read as Latin-1 and written back in it,
// so its bytes stay as they were.
void TestSonProject::encodingKept()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, text);

    const QByteArray file = "FTYP SONPROJ 10 ! Sonnet Project File\nVER 16.56\nHEADER\nLIC " + name
        + "\nEND HEADER\nDIM\nFREQ GHZ\nIND NH\nLNG UM\nANG DEG\nCON /OH\nCAP PF\nRES OH\nEND DIM\nGEO\n"
          "MET \"" + name + "\" 1 SUP 0 0 0 0\nBOX 1 100 100 200 200 20 0\n      10 1 1 0 0 0 0 \"Air\"\n"
          "      5 3.9 1 0 0 0 0 \"" + name + "\"\nNUM 0\nEND GEO\n\n";
    QTemporaryDir tmp;
    QVERIFY(writeFile(tmp.filePath("in.son"), file));
    std::unique_ptr<cSonProject> project(readProject(tmp.filePath("in.son")));
    QVERIFY(project);
    QCOMPARE(project->geo.layers.at(1).name, text);
    QCOMPARE(project->geo.metals.at(0).name, text);
    QCOMPARE(project->header.lines.at(0), "LIC " + text);
    QCOMPARE(sonnetFileWrite(tmp.filePath("out.son"), project.get()), 0);
    QFile out(tmp.filePath("out.son"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), file);
}

void TestSonProject::projectOperations()
{
    std::unique_ptr<cSonProject> project(readProject(dataDir + "/sonnet16-template.son"));
    QVERIFY(project);
    project->geo.vias << cSonVia(1, 2, 3);

    project->EnforceStaircaseFill();
    for (const cSonPolygon& polygon : project->geo.polygons)
        QCOMPARE(polygon.fillType, QStringLiteral("N"));

    project->clearGeo();
    QVERIFY(project->geo.polygons.isEmpty());
    QVERIFY(project->geo.vias.isEmpty());
    QVERIFY(project->geo.ports.isEmpty());
    QVERIFY(project->geo.refPlanes.isEmpty());
    QCOMPARE(project->geo.layers.size(), 3);
    QCOMPARE(project->geo.metals.size(), 2);
    QCOMPARE(project->geo.topMetal.name, QStringLiteral("Free Space"));

    QCOMPARE(project->findMetalIndex(QStringLiteral("Alu")), 1);
    QCOMPARE(project->findMetalIndex(QStringLiteral("alu")), -1);
    QCOMPARE(project->findMetalIndex(QStringLiteral("Lossless")), -1); // covers are not searched
}

void TestSonProject::readMissingFile()
{
    cSonProject* project = reinterpret_cast<cSonProject*>(0x1);
    QCOMPARE(sonnetFileRead(dataDir + "/no-such-file.son", &project), 1);
    QCOMPARE(project, reinterpret_cast<cSonProject*>(0x1));
}

void TestSonProject::writeUnwritablePath()
{
    QTemporaryDir tmp;
    cSonProject project;
    QCOMPARE(sonnetProjectWrite(tmp.filePath("missing/dir/x.son"), &project), 1);
    QVERIFY(!QFileInfo::exists(tmp.filePath("missing")));
    QCOMPARE(sonnetProjectWrite(tmp.path(), &project), 1); // a directory
    QVERIFY(!QFileInfo::exists(tmp.filePath("sondata")));
}

// A write cut short (here by a file size limit, as a full disk would) keeps
// the file that was there and reports the failure.
void TestSonProject::failedWriteKeepsOldFile()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("ind.son");
    QVERIFY(writeFile(path, "old project\n"));

    cSonProject project;
    for (int i = 0; i < 2000; ++i)
        project.geo.polygons << cSonPolygon(i, i, 1.5);

    rlimit old {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const int result = sonnetProjectWrite(path, &project, &error);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(result, 1);
    QCOMPARE(error, QStringLiteral("File too large"));
    QCOMPARE(readFile(path), QStringLiteral("old project\n"));
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ind.son"});
    QVERIFY(!QFileInfo::exists(tmp.filePath("sondata")));
}

void TestSonProject::dataDirectory()
{
    QTemporaryDir tmp;
    cSonProject project;

    // Created with its parents.
    QCOMPARE(sonnetProjectWrite(tmp.filePath("ind1.v2.son"), &project), 0);
    QVERIFY(QFileInfo(tmp.filePath("sondata/ind1.v2")).isDir());

    // Plain files emptied and removed; subdirectories and hidden files stay.
    const QString data = tmp.filePath("sondata/ind1.v2");
    QVERIFY(writeFile(data + "/result.dat", "old results"));
    QVERIFY(writeFile(data + "/.hidden", "kept"));
    QVERIFY(QDir(data).mkdir("sub"));
    QVERIFY(writeFile(data + "/sub/inner.dat", "kept"));
    QCOMPARE(sonnetProjectWrite(tmp.filePath("ind1.v2.son"), &project), 0);
    QVERIFY(!QFileInfo::exists(data + "/result.dat"));
    QCOMPARE(readFile(data + "/.hidden"), QStringLiteral("kept"));
    QCOMPARE(readFile(data + "/sub/inner.dat"), QStringLiteral("kept"));
    QCOMPARE(readFile(tmp.filePath("ind1.v2.son")), writeText(project) + "\n");
}

// Links are removed as links; nothing outside the data directory is emptied.
void TestSonProject::dataDirectorySymlinks()
{
    QTemporaryDir tmp;
    QTemporaryDir outside;
    const QString precious = outside.filePath("precious.dat");
    QVERIFY(writeFile(precious, "keep me"));
    QVERIFY(QDir(outside.path()).mkdir("base"));
    QVERIFY(writeFile(outside.filePath("base/precious.dat"), "keep me"));
    cSonProject project;

    // A link inside the data directory, and a dangling one.
    QVERIFY(QDir(tmp.path()).mkpath("a/sondata/ind"));
    QVERIFY(QFile::link(precious, tmp.filePath("a/sondata/ind/link.dat")));
    QVERIFY(QFile::link(outside.filePath("gone"), tmp.filePath("a/sondata/ind/dangling.dat")));
    QCOMPARE(sonnetProjectWrite(tmp.filePath("a/ind.son"), &project), 0);
    QVERIFY(!QFileInfo(tmp.filePath("a/sondata/ind/link.dat")).isSymLink());
    QVERIFY(!QFileInfo(tmp.filePath("a/sondata/ind/dangling.dat")).isSymLink());
    QCOMPARE(readFile(precious), QStringLiteral("keep me"));

    // The data directory itself a link: refused with the reason, before
    // anything is written.
    QString error;
    QVERIFY(QDir(tmp.path()).mkpath("b/sondata"));
    QVERIFY(QFile::link(outside.filePath("base"), tmp.filePath("b/sondata/ind")));
    QCOMPARE(sonnetProjectWrite(tmp.filePath("b/ind.son"), &project, &error), 1);
    QCOMPARE(error, QStringLiteral("sondata/ind is a symbolic link; it is left alone"));
    QCOMPARE(readFile(outside.filePath("base/precious.dat")), QStringLiteral("keep me"));
    QVERIFY(!QFileInfo::exists(tmp.filePath("b/ind.son")));

    // sondata a link to a folder that holds base/.
    QVERIFY(QDir(tmp.path()).mkpath("c"));
    QVERIFY(QFile::link(outside.path(), tmp.filePath("c/sondata")));
    QCOMPARE(sonnetProjectWrite(tmp.filePath("c/base.son"), &project, &error), 1);
    QCOMPARE(error, QStringLiteral("sondata is a symbolic link; it is left alone"));
    QCOMPARE(readFile(outside.filePath("base/precious.dat")), QStringLiteral("keep me"));
    QVERIFY(!QFileInfo::exists(tmp.filePath("c/base.son")));
}

QTEST_APPLESS_MAIN(TestSonProject)
#include "tst_sonproject.moc"
