// Which files serve as technology template: the reasons a file is refused,
// the system's reason when it cannot be read, and a sound template passing.

#include "sontestutil.h"
#include "sontemplate.h"

#include <QTemporaryDir>
#include <memory>

class TestSonTemplateCheck : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

private Q_SLOTS:
    void refused_data();
    void refused();
    void soundTemplates_data();
    void soundTemplates();
    void readAndWriteReasons();
};

void TestSonTemplateCheck::refused_data()
{
    QTest::addColumn<QString>("path"); // a fixture, or "TEXT" to write the text
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");

    const QString example = readFile(VOLUTOR_EXAMPLES "/rfic-2metal-um.son");
    QTest::newRow("random bytes") << VOLUTOR_TEST_DATA "/random-bytes.son" << "" << "not a technology template: it has no GEO block";
    QTest::newRow("empty file") << VOLUTOR_TEST_DATA "/empty.son" << "" << "not a technology template: it has no GEO block";
    QTest::newRow("text without GEO") << "TEXT" << "FTYP SONPROJ 10\nHEADER\nLIC 1\nEND HEADER\n"
                                      << "not a technology template: it has no GEO block";
    QTest::newRow("GEO without BOX") << "TEXT" << "GEO\nTMET \"Free Space\" 0 FREESPACE 376.7303 0 0 0\nEND GEO\n"
                                     << "not a technology template: its GEO block has no BOX record with dielectric layers";
    QTest::newRow("BOX at the end of the file") << "TEXT" << "GEO\nBOX 3 1000 1000 2000 2000 20 0"
                                                << "not a technology template: its GEO block has no BOX record with dielectric layers";
    QTest::newRow("zero width") << "TEXT" << QString(example).replace("BOX 3 1000 1000", "BOX 3 0 1000")
                                << "not a technology template: its box is 0 by 1000, not a positive size";
    QTest::newRow("negative height") << "TEXT" << QString(example).replace("BOX 3 1000 1000", "BOX 3 1000 -5")
                                     << "not a technology template: its box is 1000 by -5, not a positive size";
    QTest::newRow("unreadable number") << "TEXT" << QString(example).replace("BOX 3 1000 1000", "BOX 3 wide 1000")
                                       << "not a technology template: its box is 0 by 0, not a positive size";
    QTest::newRow("no such file") << "/no/such/template.son" << "" << "No such file or directory";
}

// Refused: 1, the reason, and *project untouched.
void TestSonTemplateCheck::refused()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    QFETCH(QString, reason);
    if (path == QLatin1String("TEXT")) {
        path = dir.filePath("t.son");
        QVERIFY(writeFile(path, text.toUtf8()));
    }
    cSonProject* project = nullptr;
    QString error;
    QCOMPARE(sonnetTemplateRead(path, &project, &error), 1);
    QCOMPARE(error, reason);
    QVERIFY(!project);
}

void TestSonTemplateCheck::soundTemplates_data()
{
    QTest::addColumn<QString>("text");
    const QString example = readFile(VOLUTOR_EXAMPLES "/rfic-2metal-um.son");
    QTest::newRow("the example") << example;
    QTest::newRow("one dielectric layer, nothing else") << QStringLiteral("GEO\nBOX 0 10 20 20 40 20 0\n 1 1 1 0 0 0 0 \"A\"\nEND GEO\n");
    QTest::newRow("one cell in y (the spiral checks refuse what it cannot hold)")
        << QString(example).replace("BOX 3 1000 1000 2000 2000", "BOX 3 1000 1000 2000 1");
}

void TestSonTemplateCheck::soundTemplates()
{
    QFETCH(QString, text);
    const QString path = dir.filePath("sound.son");
    QVERIFY(writeFile(path, text.toUtf8()));
    cSonProject* read = nullptr;
    QString error = "untouched";
    QCOMPARE(sonnetTemplateRead(path, &read, &error), 0);
    std::unique_ptr<cSonProject> project(read);
    QVERIFY(project);
    QCOMPARE(error, QStringLiteral("untouched"));
    QCOMPARE(sonnetTemplateProblem(*project), QString());
}

// The file layer hands on the system's reason; the int results stay.
void TestSonTemplateCheck::readAndWriteReasons()
{
    cSonProject* project = nullptr;
    QString error;
    QCOMPARE(sonnetFileRead(dir.filePath("missing.son"), &project, nullptr, &error), 1);
    QCOMPARE(error, QStringLiteral("No such file or directory"));
    QCOMPARE(sonnetFileRead(dir.filePath("missing.son"), &project), 1);

    cSonProject empty;
    error.clear();
    QCOMPARE(sonnetFileWrite(dir.filePath("no/such/dir/x.son"), &empty, &error), 1);
    QCOMPARE(error, QStringLiteral("No such file or directory"));
    error.clear();
    QCOMPARE(sonnetProjectWrite(dir.filePath("no/such/dir/x.son"), &empty, &error), 1);
    QCOMPARE(error, QStringLiteral("No such file or directory"));
    QCOMPARE(sonnetProjectWrite(dir.filePath("fine.son"), &empty, &error), 0);
}

QTEST_APPLESS_MAIN(TestSonTemplateCheck)
#include "tst_sontemplatecheck.moc"
