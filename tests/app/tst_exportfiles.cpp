// The window's exports (File > Export Layout, Export SPICE Model, Export
// Picture) refuse the template as their output, as Create does, and say the
// system's reason when a file cannot be written.

#include "../sonnet/sontestutil.h"
#include "windowtest.h"

#include <QTemporaryDir>
#include <QTest>

class TestExportFiles : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir settingsDir;

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void refusedWithReason_data();
    void refusedWithReason();
};

void TestExportFiles::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    isolateSettings(settingsDir);
}

void TestExportFiles::cleanup()
{
    dropTemplate();
}

void TestExportFiles::refusedWithReason_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");

    const struct
    {
        const char* label;
        const char* action;
        const char* suffix;
    } exports[] = {{"layout", "actionExportLayout", ".gds"},
                   {"SPICE model", "actionExportSpice", ".cir"},
                   {"picture", "actionExportPicture", ".svg"}};
    for (const auto& e : exports) {
        QTest::addRow("%s: output is the template", e.label)
            << e.action << QStringLiteral("template") + e.suffix << "The output is the template itself";
        QTest::addRow("%s: output in a missing folder", e.label)
            << e.action << QStringLiteral("missing/out") + e.suffix << "No such file or directory";
        QTest::addRow("%s: output is a folder", e.label)
            << e.action << QStringLiteral("folder") + e.suffix << "Is a directory";
    }
}

// One message box that names the reason; the template stays as it was.
void TestExportFiles::refusedWithReason()
{
    QFETCH(QString, action);
    QFETCH(QString, name);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString templatePath = dir.filePath("template.son");
    QVERIFY(QFile::copy(QStringLiteral(VOLUTOR_EXAMPLES "/rfic-2metal-um.son"), templatePath));
    const QString before = readFile(templatePath);
    // The template by another name (a hard link), the name the dialog returns.
    if (name.startsWith("template"))
        QVERIFY(QFile::link(templatePath, dir.filePath(name)));
    if (name.startsWith("folder"))
        QVERIFY(QDir(dir.path()).mkdir(name));

    cFakeDialogs fake;
    auto window = windowWithTemplate(fake, templatePath);
    window->resize(1000, 640);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    fake.saveAnswers << dir.filePath(name);
    window->findChild<QAction*>(action)->trigger();

    QCOMPARE(fake.asked.size(), 2);
    QVERIFY2(fake.asked.last().startsWith("critical|Volutor|") && fake.asked.last().contains(reason + "\n"),
             qPrintable(fake.asked.last()));
    QCOMPARE(readFile(templatePath), before);
}

QTEST_MAIN(TestExportFiles)
#include "tst_exportfiles.moc"
