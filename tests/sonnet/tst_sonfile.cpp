// The file layer under hostile paths and faults: no write in place, no data
// folder outside sondata/<name>, no link followed while the folder is
// emptied (also when it is swapped for a link meanwhile), no FIFO, device or
// oversized template read, no output that fails without the system's
// reason, and a reason for every refusal. Everything happens in temporary
// folders.

#include "sonfile.h"
#include "sontestutil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs as an unprivileged user while it lives, so that folder permissions
// count when the tests run as root; otherwise does nothing.
class cUnprivileged
{
public:
    cUnprivileged() : wasRoot(::geteuid() == 0)
    {
        if (wasRoot && (::setegid(65534) != 0 || ::seteuid(65534) != 0))
            qFatal("cannot drop to an unprivileged user");
    }
    ~cUnprivileged()
    {
        if (wasRoot && (::seteuid(0) != 0 || ::setegid(0) != 0))
            qFatal("cannot return to root");
    }

private:
    bool wasRoot;
};

// Gives a folder back its permissions when the test ends, so that its
// temporary parent can be removed.
class cRestoreMode
{
public:
    cRestoreMode(const QString& path, mode_t mode) : path(QFile::encodeName(path)), mode(mode) {}
    ~cRestoreMode() { ::chmod(path.constData(), mode); }

private:
    QByteArray path;
    mode_t mode;
};

// Lowers the size a written file may reach while it lives, the signal sent
// at the limit ignored: a write beyond it fails with "File too large", as
// one on a full disk fails with "No space left on device".
class cFileSizeLimit
{
public:
    explicit cFileSizeLimit(rlim_t bytes) : previous(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit lower = old;
        lower.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~cFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
    }
    cFileSizeLimit(const cFileSizeLimit&) = delete;
    cFileSizeLimit& operator=(const cFileSizeLimit&) = delete;

private:
    struct rlimit old {};
    void (*previous)(int);
};

// A temporary folder that an unprivileged user may enter.
bool openToAll(const QTemporaryDir& dir)
{
    return dir.isValid() && ::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0;
}

QStringList entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

cSonProject smallProject()
{
    cSonProject project;
    project.fileType = QStringLiteral("FTYP SONPROJ 1 ! Sonnet Project File");
    project.geo.polygons << cSonPolygon(10, 10, 2.5);
    return project;
}

} // namespace

class TestSonFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void neverWrittenInPlace();
    void unusableProjectNames_data();
    void unusableProjectNames();
    void hardLinkKeepsContents();
    void nonRegularOutputs_data();
    void nonRegularOutputs();
    void savedOutputs_data();
    void savedOutputs();
    void templatesReadOnlyFromRegularFiles_data();
    void templatesReadOnlyFromRegularFiles();
    void sameFile();
    void dataFolderFailures_data();
    void dataFolderFailures();
    void staleFileThatCannotBeRemoved();
    void folderSwappedForALink();
    void dataFolderNames_data();
    void dataFolderNames();
    void printable_data();
    void printable();
};

// A project's name is its file name less ".son", and nothing more is cut:
// N1.5 is never taken for the N1 of another project.
void TestSonFile::dataFolderNames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "lib/ind.son" << "ind";
    QTest::newRow("dots inside") << "data/ind1.v2.son" << "ind1.v2";
    QTest::newRow("upper case suffix") << "IND.SON" << "IND";
    QTest::newRow("no .son: nothing cut") << "N1.5" << "N1.5";
    QTest::newRow("another suffix: nothing cut") << "N1.cir" << "N1.cir";
}

void TestSonFile::dataFolderNames()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QCOMPARE(sonnetDataFolderName(file), name);
}

// Control characters never reach a text file through a name.
void TestSonFile::printable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("printable");
    QTest::newRow("plain") << "lib/ind 1.son" << "lib/ind 1.son";
    QTest::newRow("line feed") << "a\n.control" << "a\\n.control";
    QTest::newRow("carriage return and tab") << "a\r\tb" << "a\\r\\tb";
    QTest::newRow("escape") << "a\x1b[2Jb" << "a\\x1b[2Jb";
    QTest::newRow("delete and C1") << QString("a\x7f") + QChar(0x85) << "a\\x7f\\x85";
    QTest::newRow("line separator") << QString("a") + QChar(0x2028) + "b" << "a\\u2028b";
    QTest::newRow("non-ASCII letters stay") << QString::fromUtf8("spule-\xc3\xa4") << QString::fromUtf8("spule-\xc3\xa4");
}

void TestSonFile::printable()
{
    QFETCH(QString, text);
    QFETCH(QString, printable);
    QCOMPARE(sonnetPrintable(text), printable);
}

// A folder that allows no new file: the old project stays as it was, byte
// for byte, and the write fails with the system's reason.
void TestSonFile::neverWrittenInPlace()
{
    QTemporaryDir tmp;
    QVERIFY(openToAll(tmp));
    const QString folder = tmp.filePath("locked");
    QVERIFY(QDir(tmp.path()).mkdir("locked"));
    const QString path = folder + "/ind.son";
    QVERIFY(writeFile(path, "old project\n"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                            | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther));
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                              | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const cRestoreMode restore(folder, 0755);

    cSonProject project = smallProject();
    QString error;
    int result = 0;
    {
        cUnprivileged user;
        result = sonnetProjectWrite(path, &project, &error);
    }
    QCOMPARE(result, 1);
    QCOMPARE(error, QStringLiteral("Permission denied"));
    QCOMPARE(readFile(path), QStringLiteral("old project\n"));
    QCOMPARE(entries(folder), QStringList{"ind.son"});
}

void TestSonFile::unusableProjectNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");

    QTest::newRow("...son (data folder sondata/..)")
        << "...son" << "The file name \"...son\" leaves no name for its data folder sondata/<name>";
    QTest::newRow("..son (data folder sondata/.)")
        << "..son" << "The file name \"..son\" leaves no name for its data folder sondata/<name>";
    QTest::newRow(".son (data folder sondata/)")
        << ".son" << "The file name \".son\" leaves no name for its data folder sondata/<name>";
    QTest::newRow("a folder path ending in /") << "sub/" << "The file name \"\" leaves no name for its data folder sondata/<name>";
}

// Such a name would make the data folder the user's own folder or sondata
// itself: refused, nothing written, nothing removed.
void TestSonFile::unusableProjectNames()
{
    QFETCH(QString, name);
    QFETCH(QString, error);

    QTemporaryDir tmp;
    QVERIFY(writeFile(tmp.filePath("notes.txt"), "my notes"));
    QVERIFY(writeFile(tmp.filePath("other.son"), "another project"));
    QVERIFY(QDir(tmp.path()).mkpath("sondata/other"));
    QVERIFY(QDir(tmp.path()).mkpath("sub"));
    QVERIFY(writeFile(tmp.filePath("sondata/stale.dat"), "kept"));
    QVERIFY(writeFile(tmp.filePath("sondata/other/result.dat"), "kept"));
    const QStringList before = entries(tmp.path());

    cSonProject project = smallProject();
    QString reason;
    QCOMPARE(sonnetProjectWrite(tmp.filePath(name), &project, &reason), 1);
    QCOMPARE(reason, error);
    QCOMPARE(entries(tmp.path()), before);
    QCOMPARE(readFile(tmp.filePath("notes.txt")), QStringLiteral("my notes"));
    QCOMPARE(readFile(tmp.filePath("other.son")), QStringLiteral("another project"));
    QCOMPARE(readFile(tmp.filePath("sondata/stale.dat")), QStringLiteral("kept"));
    QCOMPARE(readFile(tmp.filePath("sondata/other/result.dat")), QStringLiteral("kept"));
    QVERIFY(entries(tmp.filePath("sub")).isEmpty());
}

// Emptying unlinks; a snapshot made with hard links (cp -al) keeps its data.
void TestSonFile::hardLinkKeepsContents()
{
    QTemporaryDir tmp;
    QVERIFY(QDir(tmp.path()).mkpath("sondata/ind"));
    QVERIFY(QDir(tmp.path()).mkpath("snapshot"));
    QVERIFY(writeFile(tmp.filePath("sondata/ind/result.dat"), "simulated results"));
    QCOMPARE(::link(QFile::encodeName(tmp.filePath("sondata/ind/result.dat")).constData(),
                    QFile::encodeName(tmp.filePath("snapshot/result.dat")).constData()),
             0);

    cSonProject project = smallProject();
    QCOMPARE(sonnetProjectWrite(tmp.filePath("ind.son"), &project), 0);
    QVERIFY(entries(tmp.filePath("sondata/ind")).isEmpty());
    QCOMPARE(readFile(tmp.filePath("snapshot/result.dat")), QStringLiteral("simulated results"));
}

void TestSonFile::nonRegularOutputs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");

    QTest::newRow("FIFO") << "fifo" << "Not a regular file but a FIFO";
    QTest::newRow("device") << "device" << "Not a regular file but a device";
    QTest::newRow("link to a device") << "device link" << "Not a regular file but a device";
    QTest::newRow("folder") << "folder" << "Is a directory";
}

// Neither replaced nor written into: refused with the reason.
void TestSonFile::nonRegularOutputs()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);

    QTemporaryDir tmp;
    QString path = tmp.filePath("out.son");
    const QByteArray encoded = QFile::encodeName(path);
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(encoded.constData(), 0644), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(tmp.path()).mkdir("out.son"));
    } else if (::geteuid() == 0) {
        // A null device of our own, so that a fault replaces nothing of the system's.
        QCOMPARE(::mknod(encoded.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    } else {
        path = QStringLiteral("/dev/null");
    }
    if (kind == QLatin1String("device link")) {
        QVERIFY(QFile::link(path, tmp.filePath("link.son")));
        path = tmp.filePath("link.son");
    }
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);

    cSonProject project = smallProject();
    QString reason;
    QCOMPARE(sonnetProjectWrite(path, &project, &reason), 1);
    QCOMPARE(reason, error);
    QCOMPARE(sonnetFileWrite(path, &project, &reason), 1);
    QCOMPARE(reason, error);
    QCOMPARE(sonnetOutputFileProblem(path), error);

    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QVERIFY(!QFileInfo::exists(tmp.filePath("sondata")));
}

void TestSonFile::savedOutputs_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");

    QTest::newRow("written over an old file") << "none" << "";
    QTest::newRow("output is a folder") << "folder" << "Is a directory";
    QTest::newRow("output in a missing folder") << "missing" << "No such file or directory";
    QTest::newRow("output in a read-only folder") << "read-only" << "Permission denied";
    QTest::newRow("output a read-only file") << "read-only file" << "Permission denied";
    QTest::newRow("output is a FIFO") << "fifo" << "Not a regular file but a FIFO";
    QTest::newRow("larger than the file size limit") << "size limit" << "File too large";
}

// Every output (layout, SPICE model, picture, summary) goes through
// sonnetSaveFile: a failure says the system's reason, an old file stays as
// it was and nothing is left beside it.
void TestSonFile::savedOutputs()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);

    QTemporaryDir tmp;
    QVERIFY(openToAll(tmp));
    QString path = tmp.filePath("out.gds");
    if (fault == QLatin1String("folder"))
        QVERIFY(QDir(tmp.path()).mkdir("out.gds"));
    else if (fault == QLatin1String("missing"))
        path = tmp.filePath("missing/out.gds");
    else if (fault == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    else
        QVERIFY(writeFile(path, "old\n"));
    // The folder refuses a new file, or the file refuses to be replaced.
    const bool unprivileged = fault.startsWith(QLatin1String("read-only"));
    if (unprivileged)
        QCOMPARE(::chmod(QFile::encodeName(tmp.path()).constData(), fault == QLatin1String("read-only") ? 0555 : 0777), 0);
    if (fault == QLatin1String("read-only"))
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
    if (fault == QLatin1String("read-only file"))
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadOther));
    const cRestoreMode restore(tmp.path(), 0755);
    const QStringList before = entries(tmp.path());

    const QByteArray bytes(4096, 'x');
    QString reason;
    bool saved = false;
    {
        std::optional<cUnprivileged> user;
        if (unprivileged)
            user.emplace();
        std::optional<cFileSizeLimit> limit;
        if (fault == QLatin1String("size limit"))
            limit.emplace(1024);
        saved = sonnetSaveFile(path, bytes, &reason);
    }
    QCOMPARE(reason, error);
    QCOMPARE(saved, error.isEmpty());
    QCOMPARE(entries(tmp.path()), before);
    if (error.isEmpty())
        QCOMPARE(readFile(path), QString::fromLatin1(bytes));
    else if (QFileInfo(path).isFile())
        QCOMPARE(readFile(path), QStringLiteral("old\n"));
}

void TestSonFile::templatesReadOnlyFromRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");

    QTest::newRow("FIFO without a writer (would block)") << "fifo" << "Not a regular file but a FIFO";
    QTest::newRow("/dev/zero (endless)") << "/dev/zero" << "Not a regular file but a device";
    QTest::newRow("folder") << "folder" << "Is a directory";
    QTest::newRow("missing") << "missing" << "No such file or directory";
    QTest::newRow("one byte over 1 GiB (sparse)")
        << "large" << "Larger than 1 GiB (1073741825 bytes), the most a template may have";
    QTest::newRow("regular file") << "regular" << "";
}

void TestSonFile::templatesReadOnlyFromRegularFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);

    QTemporaryDir tmp;
    QString path = tmp.filePath("template.son");
    const QByteArray encoded = QFile::encodeName(path);
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(encoded.constData(), 0644), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(tmp.path()).mkdir("template.son"));
    } else if (kind == QLatin1String("large")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(sonnetTemplateSizeLimit + 1));
    } else if (kind == QLatin1String("regular")) {
        QVERIFY(writeFile(path, "FTYP SONPROJ 1 ! Sonnet Project File\nVER 16.52\n"));
    } else if (kind != QLatin1String("missing")) {
        path = kind;
    }

    QByteArray bytes;
    QString reason;
    QCOMPARE(sonnetReadRegularFile(path, &bytes, &reason), error.isEmpty());
    QCOMPARE(reason, error);

    cSonProject* project = reinterpret_cast<cSonProject*>(0x1);
    QCOMPARE(sonnetFileRead(path, &project, nullptr, &reason), error.isEmpty() ? 0 : 1);
    if (error.isEmpty()) {
        QCOMPARE(project->version, QStringLiteral("VER 16.52"));
        delete project;
    } else {
        QCOMPARE(project, reinterpret_cast<cSonProject*>(0x1));
        QCOMPARE(reason, error);
    }
}

// The same file by its path, through a symbolic link, through a hard link.
void TestSonFile::sameFile()
{
    QTemporaryDir tmp;
    const QString original = tmp.filePath("template.son");
    QVERIFY(writeFile(original, "FTYP SONPROJ 1\n"));
    QVERIFY(writeFile(tmp.filePath("copy.son"), "FTYP SONPROJ 1\n"));
    QVERIFY(QFile::link(original, tmp.filePath("link.son")));
    QCOMPARE(::link(QFile::encodeName(original).constData(), QFile::encodeName(tmp.filePath("hard.son")).constData()),
             0);
    QVERIFY(QDir(tmp.path()).mkdir("sub"));

    QVERIFY(sonnetSameFile(original, original));
    QVERIFY(sonnetSameFile(tmp.filePath("sub/../template.son"), original));
    QVERIFY(sonnetSameFile(tmp.filePath("link.son"), original));
    QVERIFY(sonnetSameFile(tmp.filePath("hard.son"), original));
    QVERIFY(!sonnetSameFile(tmp.filePath("copy.son"), original));
    QVERIFY(!sonnetSameFile(tmp.filePath("new.son"), original));
    QVERIFY(!sonnetSameFile(original, QString()));

    QCOMPARE(sonnetOutputTemplateProblem(tmp.filePath("link.son"), original),
             QStringLiteral("The output is the template itself"));
    QCOMPARE(sonnetOutputTemplateProblem(tmp.filePath("new.son"), original), QString());
    QCOMPARE(sonnetOutputTemplateProblem(tmp.filePath("new.son"), QString()), QString());
}

void TestSonFile::dataFolderFailures_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("error");

    QTest::newRow("sondata a file") << "sondata file" << "sondata is a file, not a folder";
    QTest::newRow("sondata/<name> a file") << "data file" << "sondata/ind is a file, not a folder";
    QTest::newRow("sondata/<name> a dangling link") << "data link" << "sondata/ind is a symbolic link; it is left alone";
}

// Refused with the reason before the project is written.
void TestSonFile::dataFolderFailures()
{
    QFETCH(QString, setUp);
    QFETCH(QString, error);

    QTemporaryDir tmp;
    if (setUp == QLatin1String("sondata file")) {
        QVERIFY(writeFile(tmp.filePath("sondata"), "a file"));
    } else {
        QVERIFY(QDir(tmp.path()).mkdir("sondata"));
        if (setUp == QLatin1String("data file"))
            QVERIFY(writeFile(tmp.filePath("sondata/ind"), "a file"));
        else
            QVERIFY(QFile::link(tmp.filePath("nowhere"), tmp.filePath("sondata/ind")));
    }

    cSonProject project = smallProject();
    QString reason;
    QCOMPARE(sonnetDataFolderProblem(tmp.filePath("ind.son")), error);
    QCOMPARE(sonnetProjectWrite(tmp.filePath("ind.son"), &project, &reason), 1);
    QCOMPARE(reason, error);
    QVERIFY(!QFileInfo::exists(tmp.filePath("ind.son")));
    QVERIFY(!QFileInfo::exists(tmp.filePath("nowhere")));
    QVERIFY(!sonnetPrepareDataFolder(tmp.filePath("ind.son"), &reason));
    QCOMPARE(reason, error);
}

// Results the user may not remove: a failure with the system's reason,
// found before the project is written; when the folder turns read-only only
// after the check, the failure says the project itself was written.
void TestSonFile::staleFileThatCannotBeRemoved()
{
    QTemporaryDir tmp;
    QVERIFY(openToAll(tmp));
    QVERIFY(::chmod(QFile::encodeName(tmp.path()).constData(), 0777) == 0);
    const QString data = tmp.filePath("sondata/ind");
    QVERIFY(QDir(tmp.path()).mkpath("sondata/ind"));
    QVERIFY(::chmod(QFile::encodeName(tmp.filePath("sondata")).constData(), 0777) == 0);
    QVERIFY(writeFile(data + "/result.dat", "stale"));
    QVERIFY(::chmod(QFile::encodeName(data).constData(), 0555) == 0);
    const cRestoreMode restore(data, 0755);

    cSonProject project = smallProject();
    QString reason;
    int result = 0;
    {
        cUnprivileged user;
        result = sonnetProjectWrite(tmp.filePath("ind.son"), &project, &reason);
    }
    QCOMPARE(result, 1);
    QCOMPARE(reason, QStringLiteral("Cannot remove the files in sondata/ind: Permission denied"));
    QVERIFY(!QFileInfo::exists(tmp.filePath("ind.son")));

    {
        cUnprivileged user;
        QVERIFY(!sonnetPrepareDataFolder(tmp.filePath("ind.son"), &reason));
    }
    QCOMPARE(reason, QStringLiteral("Cannot remove sondata/ind/result.dat: Permission denied"));
    QCOMPARE(readFile(data + "/result.dat"), QStringLiteral("stale"));
}

// The data folder swapped for a link to another folder, again and again,
// while projects are written: the files of that folder never go, whatever
// moment the swap hits.
void TestSonFile::folderSwappedForALink()
{
    QTemporaryDir tmp;
    QTemporaryDir outside;
    QStringList names;
    for (int i = 0; i < 20; ++i) {
        names << QStringLiteral("result%1.dat").arg(i);
        QVERIFY(writeFile(outside.filePath(names.last()), "not yours"));
    }
    QVERIFY(QDir(tmp.path()).mkpath("sondata/ind"));
    const QByteArray data = QFile::encodeName(tmp.filePath("sondata/ind"));
    const QByteArray swap = QFile::encodeName(tmp.filePath("sondata/ind.swap"));
    QCOMPARE(::symlink(QFile::encodeName(outside.path()).constData(), swap.constData()), 0);
    const int real = ::open(data.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(real >= 0);

    std::atomic<bool> stop {false};
    std::atomic<int> swaps {0};
    std::atomic<int> refused {0}; // a file system without RENAME_EXCHANGE
    std::thread swapper([&] {
        // Irregular pauses, so that swaps land at every step of a write.
        unsigned pause = 1;
        while (!stop.load()) {
            if (::renameat2(AT_FDCWD, data.constData(), AT_FDCWD, swap.constData(), RENAME_EXCHANGE) == 0)
                ++swaps;
            else
                ++refused;
            pause = pause * 1103515245u + 12345u;
            ::usleep((pause >> 16) % 100);
        }
    });

    // The writes begin once the swapper runs, so that every one of them can
    // be hit, however the scheduler orders the two threads.
    while (swaps.load() == 0 && refused.load() == 0)
        std::this_thread::yield();
    cSonProject project = smallProject();
    int written = 0;
    for (int i = 0; i < 300; ++i) {
        // Stale files of the same names as those outside, put into the real
        // folder wherever it is at the moment.
        for (const QString& name : names) {
            const int stale = ::openat(real, QFile::encodeName(name).constData(),
                                       O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (stale >= 0)
                ::close(stale);
        }
        written += sonnetProjectWrite(tmp.filePath("ind.son"), &project) == 0;
    }
    stop = true;
    swapper.join();
    ::close(real);

    qInfo("%d of 300 writes found the real folder throughout; %d swaps", written, swaps.load());
    QVERIFY(swaps.load() > 0);
    names.sort();
    QCOMPARE(entries(outside.path()), names);
    for (const QString& name : names)
        QCOMPARE(readFile(outside.filePath(name)), QStringLiteral("not yours"));
}

QTEST_APPLESS_MAIN(TestSonFile)
#include "tst_sonfile.moc"
