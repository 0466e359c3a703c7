// Every file volutor-batch writes besides the project (the layout, the SPICE
// model, the pictures, the sweep's summary) under the faults of the file
// layer: refused or failed with the system's reason on standard error and
// exit status 1, nothing blocks, an old file and the template stay as they
// were.

#include "batchrun.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// In the child: when the tests run as root, root without the capabilities
// that pass over file permissions, so that folder permissions count. Dropped
// from the bounding set, so that they stay dropped in the program started;
// root still reaches the program wherever the tree lies (a clone in a
// mktemp -d folder, 0700, is out of reach of another user).
void unprivileged()
{
    if (::geteuid() != 0)
        return;
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
            ::_exit(127);
    }
}

// In the child: written files may reach 256 bytes; a write beyond fails with
// "File too large", as one on a full disk fails with "No space left on
// device". The signal the system sends at the limit keeps its default action,
// ending the process: volutor-batch has to set it aside itself.
void smallFileSizeLimit()
{
    std::signal(SIGXFSZ, SIG_DFL);
    const struct rlimit limit {256, 256};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// The status of a child that may not mount a file system of its own.
constexpr int cannotMount = 77;

// In the child: folder becomes a small file system of the child's own (in a
// mount namespace of its own, gone with the child), filled up, so that a
// write into it fails with "No space left on device".
void fullDisk(const QByteArray& folder)
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=64k") != 0)
        ::_exit(cannotMount);
    const int fd = ::open((folder + "/filler").constData(), O_WRONLY | O_CREAT, 0644);
    static const char zeros[4096] = {};
    while (fd >= 0 && ::write(fd, zeros, sizeof zeros) > 0) {
    }
    if (fd >= 0)
        ::close(fd);
}

} // namespace

class TestBatchOutputs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failures_data();
    void failures();
};

void TestBatchOutputs::failures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");

    // TEMPLATE, OUT and DIR stand for the template, the output and the
    // temporary folder.
    const QStringList round = {"--template", "TEMPLATE", "--shape", "round"};
    const struct
    {
        const char* label;
        QStringList arguments;
        const char* option;
        const char* name;
    } outputs[] = {
        // --overwrite: the old files of the faults are no layout or model volutor-batch wrote.
        {"create --gds", QStringList {"create"} + round + QStringList {"--gds", "OUT", "--gds-only", "--overwrite"},
         "--gds", "out.gds"},
        {"create --spice",
         QStringList {"create"} + round + QStringList {"--output", "DIR/p.son", "--spice", "OUT", "--overwrite"},
         "--spice", "out.cir"},
        {"picture SVG", QStringList {"picture"} + round + QStringList {"--output", "OUT"}, "--output", "out.svg"},
        {"picture PNG", QStringList {"picture"} + round + QStringList {"--output", "OUT"}, "--output", "out.png"},
        {"sweep --summary",
         QStringList {"sweep"} + round + QStringList {"--turns", "2", "--output", "DIR/s{turns}.son", "--summary", "OUT",
                                                     "--overwrite"},
         "--summary", "out.csv"},
    };
    const struct
    {
        const char* label;
        const char* fault;
        const char* reason;
    } faults[] = {
        {"output is a folder", "folder", "Is a directory"},
        // A missing folder is made (tst_batch::foldersMade); one that cannot be is refused.
        {"output in a folder that cannot be made", "under a file", "Not a directory"},
        {"output in a read-only folder", "read-only", "Permission denied"},
        {"output is a FIFO", "fifo", "Not a regular file but a FIFO"},
        {"output is the template", "template", ""},
        {"larger than the file size limit", "size limit", "File too large"},
        {"disk full", "full", "No space left on device"},
    };
    for (const auto& output : outputs) {
        for (const auto& fault : faults) {
            QTest::addRow("%s: %s", output.label, fault.label)
                << output.arguments << output.option << output.name << fault.fault << fault.reason;
        }
    }
}

void TestBatchOutputs::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, option);
    QFETCH(QString, name);
    QFETCH(QString, fault);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    // Open to the unprivileged user, who writes the other files of the run.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString templatePath = dir.filePath("template.son");
    QVERIFY(QFile::copy(exampleTemplate, templatePath));
    const QByteArray templateBytes = contents(templatePath);
    QString out = dir.filePath(name);
    std::function<void()> inChild;
    if (fault == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(name));
    } else if (fault == QLatin1String("under a file")) {
        QVERIFY(QFile(dir.filePath("plain")).open(QIODevice::WriteOnly));
        out = dir.filePath("plain/missing/" + name);
    } else if (fault == QLatin1String("read-only")) {
        QVERIFY(QDir(dir.path()).mkdir("locked"));
        out = dir.filePath("locked/" + name);
        // An old file anyone may write: the folder is what refuses.
        QVERIFY(QFile(out).open(QIODevice::WriteOnly));
        QCOMPARE(::chmod(QFile::encodeName(out).constData(), 0666), 0);
        QCOMPARE(::chmod(QFile::encodeName(dir.filePath("locked")).constData(), 0555), 0);
        inChild = unprivileged;
    } else if (fault == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(out).constData(), 0644), 0);
    } else if (fault == QLatin1String("template")) {
        QVERIFY(QFile::link(templatePath, out));
    } else if (fault == QLatin1String("full")) {
        QVERIFY(QDir(dir.path()).mkdir("full"));
        out = dir.filePath("full/" + name);
        const QByteArray folder = QFile::encodeName(dir.filePath("full"));
        inChild = [folder]() { fullDisk(folder); };
    } else {
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old\n") == 4);
        inChild = smallFileSizeLimit;
    }
    arguments.replaceInStrings(QRegularExpression("^TEMPLATE$"), templatePath)
        .replaceInStrings(QRegularExpression("^OUT$"), out)
        .replaceInStrings(QRegularExpression("^DIR/"), dir.path() + "/");

    const Run run = batch(arguments, inChild);
    QVERIFY2(run.status != -1, "volutor-batch did not end");
    if (fault == QLatin1String("full") && run.status == cannotMount)
        QSKIP("this system allows no file system of the test's own (root in a mount namespace)");
    QCOMPARE(run.status, 1);
    const QString message = reason.isEmpty() ? option + " " + out + " is the template: choose another file"
                                             : "cannot write " + out + ": " + reason;
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(contents(templatePath), templateBytes);
    if (fault == QLatin1String("size limit"))
        QCOMPARE(contents(out), QByteArray("old\n"));
    if (fault == QLatin1String("read-only"))
        QCOMPARE(QDir(dir.filePath("locked")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList {name});
    // A summary that cannot be written is found before any spiral is.
    if (option == QLatin1String("--summary") && fault != QLatin1String("full") && fault != QLatin1String("size limit"))
        QVERIFY(!QFileInfo::exists(dir.filePath("s2.son")));
}

QTEST_APPLESS_MAIN(TestBatchOutputs)
#include "tst_batchoutputs.moc"
