// Installs the build into a temporary DESTDIR, as `make install` and the
// Debian package do, and checks what lands there: the file list, the desktop
// entry, the AppStream metainfo, the MIME type, the icon, the manual pages
// and the examples; and that the installed programs run from there. Then the
// Debian package, which lintian must pass without errors.

#include "installation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString prefix = QStringLiteral("/usr/local");
const QString version = QStringLiteral(VOLUTOR_PROJECT_VERSION);
const QString mimeName = QStringLiteral("application/x-sonnet-project");

struct cRun
{
    int status = -1; // -1: did not start, crashed or hung
    QString out;
    QString err;
};

cRun run(const QString& program, const QStringList& arguments,
         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    cRun result;
    if (!process.waitForFinished(300000)) {
        result.err = program + ": " + process.errorString();
        process.kill();
        process.waitForFinished();
        return result;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        result.status = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The long options a help text names.
QStringList longOptions(const QString& help)
{
    QStringList options;
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z][a-z-]*[a-z]"));
    for (auto it = option.globalMatch(help); it.hasNext();) {
        const QString name = it.next().captured();
        if (!options.contains(name))
            options << name;
    }
    return options;
}

// The commands volutor-batch's help lists in its usage lines.
QStringList batchCommands(const QString& help)
{
    QStringList commands;
    static const QRegularExpression usage(QStringLiteral("^ +volutor-batch ([a-z][a-z-]*) "),
                                          QRegularExpression::MultilineOption);
    for (auto it = usage.globalMatch(help); it.hasNext();)
        commands << it.next().captured(1);
    return commands;
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir destDir;  // DESTDIR of the installation
    QTemporaryDir scratch;  // everything else
    QString root;           // DESTDIR + prefix
    cRun mimeUpdate;        // update-mime-database over the installed MIME package

    QString installed(const QString& relative) const { return root + QLatin1Char('/') + relative; }
    QString bin(const QString& program) const { return installed(VOLUTOR_BINDIR "/" + program); }
    QString examples() const { return installed(VOLUTOR_DATADIR "/volutor/examples"); }

private Q_SLOTS:
    void initTestCase();
    void fileList();
    void desktopEntry();
    void metainfo();
    void mimeType_data();
    void mimeType();
    void icon();
    void manPages_data();
    void manPages();
    void examplesFound_data();
    void examplesFound();
    void installedBatchRuns();
    void installedWindowProgram_data();
    void installedWindowProgram();
    void debianPackage();
};

void TestInstall::initTestCase()
{
    QVERIFY(destDir.isValid() && scratch.isValid());
    root = destDir.path() + prefix;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), destDir.path());
    const cRun install =
        run(QStringLiteral(VOLUTOR_CMAKE), {"--install", VOLUTOR_BUILD_DIR, "--prefix", prefix}, environment);
    QVERIFY2(install.status == 0, qPrintable(install.out + install.err));

    // The MIME package compiled on its own, and the data folders this test
    // and the examples' lookup see: that database and the installation.
    const QString mimeShare = scratch.filePath(QStringLiteral("share"));
    QVERIFY(QDir().mkpath(mimeShare + "/mime/packages"));
    QVERIFY(QFile::copy(installed(VOLUTOR_DATADIR "/mime/packages/volutor.xml"),
                        mimeShare + "/mime/packages/volutor.xml"));
    const QString dataDirs = mimeShare + QLatin1Char(':') + installed(VOLUTOR_DATADIR);
    environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), dataDirs);
    mimeUpdate = run(QStringLiteral("update-mime-database"), {mimeShare + "/mime"}, environment);
    QStandardPaths::setTestModeEnabled(true);
    qputenv("XDG_DATA_DIRS", dataDirs.toLocal8Bit());
}

void TestInstall::fileList()
{
    QStringList expected = {
        VOLUTOR_BINDIR "/volutor",
        VOLUTOR_BINDIR "/volutor-batch",
        VOLUTOR_LIBEXECDIR "/volutor/volutor-batch-picture",
        VOLUTOR_DATADIR "/applications/volutor.desktop",
        VOLUTOR_DATADIR "/icons/hicolor/scalable/apps/volutor.svg",
        VOLUTOR_DATADIR "/metainfo/org.volutor.volutor.metainfo.xml",
        VOLUTOR_DATADIR "/mime/packages/volutor.xml",
        VOLUTOR_MANDIR "/man1/volutor-batch.1.gz",
        VOLUTOR_MANDIR "/man1/volutor.1.gz",
        VOLUTOR_DATADIR "/doc/volutor/changelog.gz",
        VOLUTOR_DATADIR "/doc/volutor/copyright",
    };
    const QStringList sourceExamples = QDir(QStringLiteral(VOLUTOR_EXAMPLES)).entryList({"*.son"}, QDir::Files);
    QVERIFY(!sourceExamples.isEmpty());
    for (const QString& example : sourceExamples)
        expected << VOLUTOR_DATADIR "/volutor/examples/" + example;
    expected.sort();

    QStringList found;
    for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        found << QDir(root).relativeFilePath(it.next());
    found.sort();
    QCOMPARE(found, expected);

    QVERIFY(QFileInfo(bin("volutor")).isExecutable());
    QVERIFY(QFileInfo(bin("volutor-batch")).isExecutable());
    for (const QString& example : sourceExamples)
        QVERIFY2(contents(examples() + "/" + example) == contents(VOLUTOR_EXAMPLES "/" + example), qPrintable(example));
}

void TestInstall::desktopEntry()
{
    const QString path = installed(VOLUTOR_DATADIR "/applications/volutor.desktop");
    const cRun validate = run(QStringLiteral("desktop-file-validate"), {path});
    QVERIFY2(validate.status == 0 && validate.out.isEmpty() && validate.err.isEmpty(),
             qPrintable(validate.out + validate.err));

    QMap<QString, QString> keys;
    for (const QByteArray& line : contents(path).split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            keys.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    QCOMPARE(keys.value("Exec"), QStringLiteral("volutor %f"));
    QCOMPARE(keys.value("Icon"), QStringLiteral("volutor"));
    QCOMPARE(keys.value("Categories"), QStringLiteral("Science;Engineering;Electronics;"));
    QCOMPARE(keys.value("MimeType"), mimeName + ';');
}

void TestInstall::metainfo()
{
    const QString path = installed(VOLUTOR_DATADIR "/metainfo/org.volutor.volutor.metainfo.xml");
    const cRun validate = run(QStringLiteral("appstreamcli"), {"validate", "--no-net", path});
    QVERIFY2(validate.status == 0, qPrintable(validate.out + validate.err));

    const QString text = QString::fromUtf8(contents(path));
    QVERIFY(text.contains(QLatin1String("<id>org.volutor.volutor</id>")));
    QVERIFY(text.contains(QLatin1String("<launchable type=\"desktop-id\">volutor.desktop</launchable>")));
    QVERIFY(text.contains("<mediatype>" + mimeName + "</mediatype>"));
    // A new project version needs its release entry.
    QVERIFY2(text.contains("<release version=\"" + version + "\""),
             qPrintable("no <release> for version " + version));
}

void TestInstall::mimeType_data()
{
    const QByteArray example = contents(VOLUTOR_EXAMPLES "/rfic-2metal-um.son");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("sonnet");
    QTest::newRow("project named .son") << "spiral.son" << example << true;
    QTest::newRow("project without extension, by its first line") << "spiral" << example << true;
    QTest::newRow("other text without extension") << "notes" << QByteArray("FTYP OTHER\n") << false;
}

void TestInstall::mimeType()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, sonnet);
    QVERIFY2(mimeUpdate.status == 0 && mimeUpdate.err.isEmpty(), qPrintable(mimeUpdate.out + mimeUpdate.err));

    QMimeDatabase database;
    const QMimeType type = database.mimeTypeForName(mimeName);
    QVERIFY(type.isValid());
    QCOMPARE(type.globPatterns(), QStringList{"*.son"});
    QCOMPARE(type.comment(), QStringLiteral("Sonnet project"));

    const QString path = scratch.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QCOMPARE(database.mimeTypeForFile(path).name() == mimeName, sonnet);
}

void TestInstall::icon()
{
    QSvgRenderer svg(installed(VOLUTOR_DATADIR "/icons/hicolor/scalable/apps/volutor.svg"));
    QVERIFY(svg.isValid());
    QCOMPARE(svg.viewBox().width(), svg.viewBox().height());

    // The window's icon is drawn from the same picture.
    const QIcon window = programIcon();
    QVERIFY(!window.isNull());
    for (int size : {16, 32, 48, 256})
        QVERIFY(window.availableSizes().contains(QSize(size, size)));
    const QImage large = window.pixmap(256).toImage();
    QVERIFY(qAlpha(large.pixel(128, 128)) == 255);
    QVERIFY(qAlpha(large.pixel(0, 0)) == 0);
}

void TestInstall::manPages_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("volutor") << "volutor";
    QTest::newRow("volutor-batch") << "volutor-batch";
}

void TestInstall::manPages()
{
    QFETCH(QString, program);
    const QString page = installed(VOLUTOR_MANDIR "/man1/" + program + ".1.gz");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    const cRun man = run(QStringLiteral("man"), {"--warnings", "-l", page}, environment);
    QVERIFY2(man.status == 0 && man.err.isEmpty(), qPrintable(man.err));
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "EXAMPLES", "FILES", "SEE ALSO"})
        QVERIFY2(man.out.contains(QLatin1Char('\n') + QLatin1String(section) + QLatin1Char('\n')), section);

    // Every option of the program's help, of every command, is in the page.
    const cRun help = run(bin(program), {"--help"});
    QCOMPARE(help.status, 0);
    QString helps = help.out;
    if (program == QLatin1String("volutor-batch")) {
        helps += QLatin1String("\n--version\n");
        for (const QString& command : batchCommands(help.out))
            helps += run(bin(program), {command, "--help"}).out;
    }
    QString source = run(QStringLiteral("gzip"), {"-dc", page}).out;
    source.replace(QRegularExpression(QStringLiteral("\\\\f[BIRP]")), QString());
    source.replace(QLatin1String("\\-"), QLatin1String("-"));
    const QStringList options = longOptions(helps);
    QVERIFY(options.contains(QLatin1String("--version")));
    for (const QString& option : options)
        QVERIFY2(source.contains(option), qPrintable(option + " is missing in " + page));
}

void TestInstall::examplesFound_data()
{
    QTest::addColumn<QString>("programFolder");
    QTest::newRow("installed beside the program") << bin(QString());
    QTest::newRow("in the data folders") << scratch.path();
}

void TestInstall::examplesFound()
{
    QFETCH(QString, programFolder);
    QCOMPARE(installedExamplesFolder(programFolder), examples());
}

void TestInstall::installedBatchRuns()
{
    const cRun versionRun = run(bin("volutor-batch"), {"--version"});
    QCOMPARE(versionRun.status, 0);
    QCOMPARE(versionRun.out, "volutor-batch " + version + "\n");

    // The installed program writes what the built one writes.
    const QStringList arguments = {"create", "--shape", "nsided", "--sides", "8", "--turns", "2.5", "--template"};
    const QString fromInstalled = scratch.filePath(QStringLiteral("installed.son"));
    const QString fromBuilt = scratch.filePath(QStringLiteral("built.son"));
    const cRun installed = run(bin("volutor-batch"),
                               arguments + QStringList {examples() + "/rfic-2metal-um.son", "--output", fromInstalled});
    QVERIFY2(installed.status == 0, qPrintable(installed.err));
    QCOMPARE(installed.out, fromInstalled + "\n");
    const cRun built = run(QStringLiteral(VOLUTOR_BATCH),
                           arguments + QStringList {VOLUTOR_EXAMPLES "/rfic-2metal-um.son", "--output", fromBuilt});
    QVERIFY2(built.status == 0, qPrintable(built.err));
    QVERIFY(!contents(fromInstalled).isEmpty());
    QCOMPARE(contents(fromInstalled), contents(fromBuilt));
    QVERIFY(QFileInfo(scratch.filePath(QStringLiteral("sondata/installed"))).isDir());

    // "picture" runs in the drawing program installed for volutor-batch;
    // volutor-batch itself loads no GUI library.
    const QString picture = scratch.filePath(QStringLiteral("installed.svg"));
    const cRun drawn = run(bin("volutor-batch"), {"picture", "--shape", "round", "--output", picture});
    QVERIFY2(drawn.status == 0, qPrintable(drawn.err));
    QVERIFY(contents(picture).startsWith("<?xml"));
    const cRun libraries = run(QStringLiteral("ldd"), {bin("volutor-batch")});
    QCOMPARE(libraries.status, 0);
    QVERIFY2(!libraries.out.contains(QLatin1String("libQt6Gui")), qPrintable(libraries.out));
}

void TestInstall::installedWindowProgram_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("display"); // false: no window system at all
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("--version without a display") << QStringList {"--version"} << false << 0
                                                 << "volutor " + version + "\n" << QString();
    QTest::newRow("--help without a display") << QStringList {"--help"} << false << 0 << "Usage: " << QString();
    QTest::newRow("--help after a Qt option") << QStringList {"-platform", "offscreen", "--help"} << true << 0
                                              << "Usage: " << QString();
    QTest::newRow("two files") << QStringList {"a.son", "b.son"} << true << 2 << QString()
                               << "volutor: give at most one template file\n";
    QTest::newRow("unknown option") << QStringList {"--frobnicate"} << true << 2 << QString()
                                    << "volutor: Unknown option 'frobnicate'.\n";
}

void TestInstall::installedWindowProgram()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, display);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    if (display)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const cRun volutor = run(bin("volutor"), arguments, environment);
    QCOMPARE(volutor.status, status);
    QVERIFY2(volutor.out.startsWith(out), qPrintable(volutor.out));
    QVERIFY2(volutor.err.contains(err), qPrintable(volutor.err));
}

// The package `make deb` builds: lintian finds no error in it (a copyright
// file, a changelog, the manual pages, ...). Warnings are not failures.
void TestInstall::debianPackage()
{
    const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
    if (lintian.isEmpty())
        QSKIP("lintian is not installed (Debian package lintian, see scripts/install-deps.sh)");
    const QString cpack = QFileInfo(QStringLiteral(VOLUTOR_CMAKE)).dir().filePath(QStringLiteral("cpack"));
    const QString packages = scratch.filePath(QStringLiteral("deb"));
    const cRun pack = run(cpack, {"-G", "DEB", "-B", packages, "--config", VOLUTOR_BUILD_DIR "/CPackConfig.cmake"});
    QVERIFY2(pack.status == 0, qPrintable(pack.out + pack.err));
    const QStringList debs = QDir(packages).entryList({QStringLiteral("*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    const cRun check = run(lintian, {"--fail-on", "error", QDir(packages).filePath(debs.first())});
    QVERIFY2(check.status == 0, qPrintable(check.out + check.err));
    QVERIFY2(!check.out.contains(QLatin1String("\nE: ")) && !check.out.startsWith(QLatin1String("E: ")),
             qPrintable(check.out));
}

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
