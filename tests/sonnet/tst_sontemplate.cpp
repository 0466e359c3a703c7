// The level annotations of a template: entries with commas, quotes or
// nothing in them come back as written, and every annotation written by
// earlier versions reads as it always did.

#include "sontemplate.h"
#include "sontestutil.h"

namespace {

cSonProject projectWithLevels(int levels)
{
    cSonProject project;
    for (int i = 0; i <= levels; ++i)
        project.geo.layers << cSonLayer();
    return project;
}

} // namespace

class TestSonTemplate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void earlierAnnotations_data();
    void earlierAnnotations();
};

void TestSonTemplate::roundTrip_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("line");

    QTest::newRow("plain names") << QStringList{"M1", "Lossless", "M2"} << "ANN #Vlt_LayerSetup#,M1,Lossless,M2";
    QTest::newRow("comma in a name") << QStringList{"Cu, thick", "Alu", "M2"}
                                     << "ANN #Vlt_LayerSetup#,\"Cu, thick\",Alu,M2";
    QTest::newRow("quotes in a name") << QStringList{"Cu \"A\"", "x\"", "\""}
                                      << "ANN #Vlt_LayerSetup#,\"Cu \"\"A\"\"\",\"x\"\"\",\"\"\"\"";
    QTest::newRow("empty entry keeps its place") << QStringList{"M1", "", "M2"} << "ANN #Vlt_LayerSetup#,M1,\"\",M2";
    QTest::newRow("blanks kept") << QStringList{" Gold ", "Alu", "M2"} << "ANN #Vlt_LayerSetup#, Gold ,Alu,M2";
}

void TestSonTemplate::roundTrip()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, line);

    cSonProject project = projectWithLevels(3);
    sonnetWriteAnnotation(&project, sonLayerSetupTag, entries);
    QCOMPARE(project.header.lines, QStringList{line});

    // Through a written and read file, too.
    const cSonProject back = projectFromText(writeText(project));
    bool found = false;
    QCOMPARE(sonnetReadAnnotation(back, sonLayerSetupTag, QStringLiteral("Lossless"), &found), entries);
    QVERIFY(found);
}

void TestSonTemplate::earlierAnnotations_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("entries") << "ANN #Vlt_FunctionSetup#,spiral,none,bridge" << QStringList{"spiral", "none", "bridge"};
    QTest::newRow("no entries") << "ANN #Vlt_FunctionSetup#," << QStringList{"none", "none", "none"};
    QTest::newRow("empty pieces dropped") << "ANN #Vlt_FunctionSetup#,spiral,,bridge"
                                          << QStringList{"spiral", "bridge", "none"};
    QTest::newRow("more entries than levels") << "ANN #Vlt_FunctionSetup#,a,b,c,d" << QStringList{"a", "b", "c"};
    QTest::newRow("quote never closed") << "ANN #Vlt_FunctionSetup#,\"a,b" << QStringList{"\"a", "b", "none"};
    QTest::newRow("quote inside a name") << "ANN #Vlt_FunctionSetup#,a\"b,c" << QStringList{"a\"b", "c", "none"};
    QTest::newRow("text after the tag") << "ANN #Vlt_FunctionSetup#x,a" << QStringList{"a", "none", "none"};
}

void TestSonTemplate::earlierAnnotations()
{
    QFETCH(QString, line);
    QFETCH(QStringList, entries);

    cSonProject project = projectWithLevels(3);
    project.header.lines << line;
    bool found = false;
    QCOMPARE(sonnetReadAnnotation(project, sonFunctionSetupTag, QStringLiteral("none"), &found), entries);
    QVERIFY(found);
}

QTEST_APPLESS_MAIN(TestSonTemplate)
#include "tst_sontemplate.moc"
