// The GDSII layer map: defaults, the layer/datatype text, entries set in
// order, and the header annotation that a template stores it in.

#include "../sonnet/sontestutil.h"
#include "gdslayermap.h"
#include "gdstestutil.h"
#include "sontemplate.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

const QString exampleTemplate = QStringLiteral(VOLUTOR_EXAMPLES "/rfic-2metal-um.son");

cSonProject readExample()
{
    cSonProject* read = nullptr;
    if (sonnetFileRead(exampleTemplate, &read) != 0)
        return cSonProject();
    std::unique_ptr<cSonProject> project(read);
    return *project;
}

} // namespace

class TestGdsLayerMap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaults();
    void parse_data();
    void parse();
    void setEntries_data();
    void setEntries();
    void annotation_data();
    void annotation();
    void savedAndOpened();
};

// Level k on k+1, vias between k and k+1 on 100+k, labels on 63.
void TestGdsLayerMap::defaults()
{
    QCOMPARE(cGdsLayerMap::defaults(3).entries(), QStringList({"1/0", "2/0", "3/0", "100/0", "101/0", "63/0"}));
    QCOMPARE(cGdsLayerMap::defaults(1).entries(), QStringList({"1/0", "63/0"}));
    QCOMPARE(cGdsLayerMap::defaults(0).entries(), QStringList({"63/0"}));
    const cGdsLayerMap none = cGdsLayerMap::defaults(0);
    QCOMPARE(none.level(4), (cGdsLayer {5, 0}));
    QCOMPARE(none.via(2), (cGdsLayer {102, 0}));
}

void TestGdsLayerMap::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("layer");
    QTest::addColumn<int>("datatype");

    QTest::newRow("layer/datatype") << "31/2" << true << 31 << 2;
    QTest::newRow("layer alone: datatype 0") << "31" << true << 31 << 0;
    QTest::newRow("blanks around") << " 7/1 " << true << 7 << 1;
    QTest::newRow("largest") << "32767/32767" << true << 32767 << 32767;
    QTest::newRow("zero") << "0/0" << true << 0 << 0;
    QTest::newRow("beyond 16 bits") << "32768/0" << false << 0 << 0;
    QTest::newRow("negative") << "-1/0" << false << 0 << 0;
    QTest::newRow("empty") << "" << false << 0 << 0;
    QTest::newRow("slash without datatype") << "1/" << false << 0 << 0;
    QTest::newRow("three numbers") << "1/2/3" << false << 0 << 0;
    QTest::newRow("words") << "M1/0" << false << 0 << 0;
    QTest::newRow("decimal point") << "1.5/0" << false << 0 << 0;
}

void TestGdsLayerMap::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, layer);
    QFETCH(int, datatype);
    cGdsLayer parsed {-1, -1};
    QCOMPARE(gdsParseLayer(text, &parsed), valid);
    if (valid) {
        QCOMPARE(parsed, (cGdsLayer {layer, datatype}));
        QCOMPARE(gdsLayerText(parsed), QStringLiteral("%1/%2").arg(layer).arg(datatype));
    } else {
        QCOMPARE(parsed, (cGdsLayer {-1, -1}));
    }
}

void TestGdsLayerMap::setEntries_data()
{
    QTest::addColumn<QString>("entries");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("result"); // entries() afterwards, joined
    QTest::addColumn<QString>("error");

    const QString defaults = "1/0,2/0,3/0,100/0,101/0,63/0";
    QTest::newRow("all six") << "31/0,30/0,29/0,131/1,132/1,60/5" << true << "31/0,30/0,29/0,131/1,132/1,60/5" << "";
    QTest::newRow("fewer: the rest stays") << "31/0,30" << true << "31/0,30/0,3/0,100/0,101/0,63/0" << "";
    QTest::newRow("empty entries keep") << ",,,,,60/1" << true << "1/0,2/0,3/0,100/0,101/0,60/1" << "";
    QTest::newRow("with a pin layer") << ",,,,,,64/2" << true << "1/0,2/0,3/0,100/0,101/0,63/0,64/2" << "";
    QTest::newRow("too many") << "1,2,3,4,5,6,7,8" << false << defaults
                              << "8 entries, but the map has 7 (3 levels, 2 via pairs, labels, pins)";
    QTest::newRow("a bad entry changes nothing") << "31/0,x/1" << false << defaults
                                                 << "'x/1' is not layer/datatype with numbers from 0 to 32767";
}

void TestGdsLayerMap::setEntries()
{
    QFETCH(QString, entries);
    QFETCH(bool, ok);
    QFETCH(QString, result);
    QFETCH(QString, error);
    cGdsLayerMap map = cGdsLayerMap::defaults(3);
    QString message;
    QCOMPARE(map.setEntries(entries.split(','), &message), ok);
    QCOMPARE(map.entries().join(','), result);
    QCOMPARE(message, error);
}

void TestGdsLayerMap::annotation_data()
{
    QTest::addColumn<QString>("line"); // header line, "" for none
    QTest::addColumn<QString>("map");  // entries read, joined

    QTest::newRow("no annotation: defaults") << "" << "1/0,2/0,3/0,100/0,101/0,63/0";
    QTest::newRow("full") << "ANN #Vlt_GdsLayers#,31/0,30/0,29/0,131/1,132/1,60/5"
                          << "31/0,30/0,29/0,131/1,132/1,60/5";
    QTest::newRow("short: padded with defaults") << "ANN #Vlt_GdsLayers#,31/0" << "31/0,2/0,3/0,100/0,101/0,63/0";
    QTest::newRow("long: cut after the pins") << "ANN #Vlt_GdsLayers#,1,2,3,4,5,6,7,8" << "1/0,2/0,3/0,4/0,5/0,6/0,7/0";
    QTest::newRow("unreadable entry keeps its default") << "ANN #Vlt_GdsLayers#,5/1,junk,7"
                                                        << "5/1,2/0,7/0,100/0,101/0,63/0";
    QTest::newRow("tag alone") << "ANN #Vlt_GdsLayers#," << "1/0,2/0,3/0,100/0,101/0,63/0";
}

// Read from the example template (three levels) with one header line added.
void TestGdsLayerMap::annotation()
{
    QFETCH(QString, line);
    QFETCH(QString, map);
    cSonProject project = readExample();
    QCOMPARE(sonnetLevelCount(project), 3);
    if (!line.isEmpty())
        project.header.lines << line;
    QCOMPARE(gdsTemplateLayers(project).entries().join(','), map);
}

// Stored beside the level setup, written with the template, read back on
// open; writing again replaces the line.
void TestGdsLayerMap::savedAndOpened()
{
    QTemporaryDir dir;
    cSonProject project = readExample();
    QStringList metals;
    QStringList functions;
    sonnetTemplateLevels(project, &metals, &functions);
    cGdsLayerMap map = cGdsLayerMap::defaults(3);
    QString error;
    QVERIFY(map.setEntries({"31/0", "30/0", "29/2", "131/0", "132/0", "60/1"}, &error));
    gdsWriteLayerAnnotation(&project, cGdsLayerMap::defaults(3));
    gdsWriteLayerAnnotation(&project, map);
    QCOMPARE(project.header.lines.filter("#Vlt_").size(), 3);

    const QString path = dir.filePath("mapped.son");
    QCOMPARE(sonnetSaveTemplate(&project, metals, functions, false, path), 0);
    const QStringList lines = readFile(path).split('\n');
    const int layerSetup = int(lines.indexOf(QRegularExpression("ANN #Vlt_LayerSetup#.*")));
    QVERIFY(layerSetup > 0);
    QCOMPARE(lines.at(layerSetup + 1), QStringLiteral("ANN #Vlt_FunctionSetup#,spiral,bridge,none"));
    QCOMPARE(lines.at(layerSetup + 2), QStringLiteral("ANN #Vlt_GdsLayers#,31/0,30/0,29/2,131/0,132/0,60/1"));

    cSonProject* read = nullptr;
    QCOMPARE(sonnetFileRead(path, &read), 0);
    std::unique_ptr<cSonProject> back(read);
    QCOMPARE(gdsTemplateLayers(*back), map);
}

QTEST_APPLESS_MAIN(TestGdsLayerMap)
#include "tst_gdslayermap.moc"
