// "Create Spiral ..." in the real window: the checks and questions, the save
// dialog, the report-or-launch flow of xGeom, and the written file of each
// shape read back. Settings live in a temporary folder; dialogs are answered
// by cFakeDialogs.

#include "testclock.h"
#include "windowtest.h"
#include "../spiral/checkcases.h"
#include "coupledshapespage.h"
#include "mainwindow.h"
#include "problemspanel.h"
#include "setupdialog.h"
#include "sontemplate.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

namespace {

const QString exampleTemplate = QStringLiteral(VOLUTOR_EXAMPLES "/rfic-2metal-um.son");
const QString noSpiralLevel =
    QStringLiteral("critical|Volutor|No layer for spiral selected: give one level the function spiral (Edit Layers).\nCannot create spiral.");
const QString feedTooLarge = QStringLiteral("question|Volutor|Feed spacing to large! 22.1 um is more than the 22.0711 um "
                                            "the crossings leave (width / sqrt 2 + width + spacing).\nContinue anyway?");

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int countVias(const cSonProject& project)
{
    int vias = 0;
    for (const cSonPolygon& polygon : project.geo.polygons)
        vias += polygon.type == QLatin1String("VIA POLYGON");
    return vias;
}

} // namespace

class TestCreateSpiral : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir settingsDir;
    QTemporaryDir out;
    QTemporaryDir home;
    std::unique_ptr<MainWindow> window;
    cFakeDialogs fake;

    // A fresh window with the example template loaded and launch off.
    MainWindow& start(bool launch = false)
    {
        window = windowWithTemplate(fake, exampleTemplate);
        window->xgeomStart = launch;
        return *window;
    }
    QStringList create(int tab, const QString& file)
    {
        window->tabWidget->setCurrentIndex(tab);
        fake.asked.clear();
        fake.saveAnswers.clear();
        if (!file.isEmpty())
            fake.saveAnswers << file;
        window->CreateSpiralButton->click();
        return fake.asked;
    }
    // The first Create proposes the documents folder (here of a temporary home).
    QString saveDialog(const QString& start = QString())
    {
        const QString proposed = start.isEmpty() ? home.filePath("Documents/spiral.son") : start;
        return "save|Create Simulation File|" + proposed + "|Sonnet Files (*.son);;All Files (*.*)";
    }
    QString created(const QString& path) { return "information|Volutor|Spiral created at\n" + path + "\n"; }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void spiralLevelQuestion_data();
    void spiralLevelQuestion();
    void minimumRadius_data();
    void minimumRadius();
    void feedSpacing_data();
    void feedSpacing();
    void cancelledSaveDialog();
    void failedSave();
    void templateAsOutput_data();
    void templateAsOutput();
    void nonFiniteGeometry();
    void twoCreationsInARow();
    void firstUseNo();
    void firstUseYesLaunches();
    void storedXgeomGone();
    void xgeomNotExecutable_data();
    void xgeomNotExecutable();
    void outputFolderKept();
    void endToEnd_data();
    void endToEnd();
    void coupledEndToEnd_data();
    void coupledEndToEnd();
    void checkTable_data();
    void checkTable();
    void notTemplates_data();
    void notTemplates();
};

void TestCreateSpiral::initTestCase()
{
    QVERIFY(settingsDir.isValid() && home.isValid());
    isolateSettings(settingsDir);
    isolateHome(home);
}

void TestCreateSpiral::init()
{
    fake = cFakeDialogs();
}

void TestCreateSpiral::cleanup()
{
    window.reset();
    dropTemplate();
}

void TestCreateSpiral::spiralLevelQuestion_data()
{
    QTest::addColumn<QStringList>("functions");
    QTest::addColumn<bool>("asked");

    QTest::newRow("spiral") << QStringList{"spiral", "bridge", "none"} << false;
    QTest::newRow("capital S does not count") << QStringList{"Spiral", "bridge", "none"} << true;
    QTest::newRow("none") << QStringList{"none", "none", "none"} << true;
}

// Refused: nothing follows the message.
void TestCreateSpiral::spiralLevelQuestion()
{
    QFETCH(QStringList, functions);
    QFETCH(bool, asked);

    MainWindow& w = start();
    w.layerFunctions = functions;
    const QStringList expected = asked ? QStringList{noSpiralLevel} : QStringList{saveDialog()};
    QCOMPARE(create(0, QString()), expected);
}

void TestCreateSpiral::minimumRadius_data()
{
    QTest::addColumn<QString>("radius");
    QTest::addColumn<bool>("refused");

    QTest::newRow("41 refused") << "41" << true;
    QTest::newRow("41.22 passes") << "41.22" << false;
}

// w = 10, s = 10, n = 8 with cells of 1 um: the bound is 41.2132 um.
void TestCreateSpiral::minimumRadius()
{
    QFETCH(QString, radius);
    QFETCH(bool, refused);

    MainWindow& w = start();
    w.nsdSpiralWidthEdit->setText("10");
    w.nsdSpacingEdit->setText("10");
    w.nsdSidesSpinBox->setValue(8);
    w.nsdRadiusEdit->setText(radius);
    const QString file = out.filePath("nsd.son");
    QFile::remove(file);
    const QStringList asked = create(3, file);
    if (refused) {
        QCOMPARE(asked, QStringList{"critical|Volutor|Inner radius must exceed 41.2132 um.\nCannot create spiral."});
        QVERIFY(!QFileInfo::exists(file));
    } else {
        QCOMPARE(asked, (QStringList{saveDialog(), created(file)}));
        QVERIFY(QFileInfo::exists(file));
    }
}

void TestCreateSpiral::feedSpacing_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("feed");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("asked");

    // The bound for w = 10, s = 5 is 10 / sqrt 2 + 15 = 22.0711.
    QTest::newRow("round differential 22") << 2 << "22" << false << false;
    QTest::newRow("round differential 22.1") << 2 << "22.1" << false << true;
    QTest::newRow("n-sided differential 22.1") << 3 << "22.1" << false << true;
    QTest::newRow("Auto on: the edit is not used") << 2 << "22.1" << true << false;
    QTest::newRow("Auto on: not even a number") << 3 << "" << true << false;
}

// Only a feed spacing that is used ("Auto" off) is checked; the question
// says the limit.
void TestCreateSpiral::feedSpacing()
{
    QFETCH(int, tab);
    QFETCH(QString, feed);
    QFETCH(bool, automatic);
    QFETCH(bool, asked);

    MainWindow& w = start();
    w.rsdFeedAutoCheckBox->setChecked(automatic);
    w.nsdFeedAutoCheckBox->setChecked(automatic);
    for (QLineEdit* edit : {w.rsdSpiralWidthEdit, w.nsdSpiralWidthEdit})
        edit->setText("10");
    for (QLineEdit* edit : {w.rsdSpacingEdit, w.nsdSpacingEdit})
        edit->setText("5");
    w.nsdRadiusEdit->setText("80");
    w.rsdFeedSpacingEdit->setText(feed);
    w.nsdFeedSpacingEdit->setText(feed);
    const QStringList expected = asked ? QStringList{feedTooLarge} : QStringList{saveDialog()};
    QCOMPARE(create(tab, QString()), expected);
}

void TestCreateSpiral::cancelledSaveDialog()
{
    MainWindow& w = start();
    w.lastSpiralFile = out.filePath("before.son");
    QCOMPARE(create(0, QString()), QStringList{saveDialog(out.filePath("before.son"))});
    QVERIFY(w.lastSpiralFile.isEmpty());
    QCOMPARE(create(0, QString()), QStringList{saveDialog()});
}

void TestCreateSpiral::failedSave()
{
    start();
    const QString path = out.filePath("no/such/folder/x.son");
    QCOMPARE(create(1, path), (QStringList{saveDialog(), "critical|Volutor|Error creating sonnet project\n" + path
                                                            + "\nNo such file or directory\n"}));
}

void TestCreateSpiral::templateAsOutput_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("the template's own path") << "template.son";
    QTest::newRow("a link to the template") << "link.son";
    QTest::newRow("a path through ..") << "sub/../template.son";
}

// Writing the spiral over the template would replace it: refused with the
// reason, the template left byte for byte.
void TestCreateSpiral::templateAsOutput()
{
    QFETCH(QString, answer);

    QTemporaryDir folder;
    const QString copy = folder.filePath("template.son");
    QVERIFY(QFile::copy(exampleTemplate, copy));
    QVERIFY(QFile::link(copy, folder.filePath("link.son")));
    QVERIFY(QDir(folder.path()).mkdir("sub"));
    const QByteArray before = fileBytes(copy);

    window = windowWithTemplate(fake, copy);
    window->xgeomStart = false;
    const QString path = folder.filePath(answer);
    QCOMPARE(create(0, path), (QStringList{saveDialog(), "critical|Volutor|Error creating sonnet project\n" + path
                                                             + "\nThe output is the template itself\n"}));
    QCOMPARE(fileBytes(copy), before);
    QVERIFY(QFileInfo(folder.filePath("link.son")).isSymLink());
    QVERIFY(!QFileInfo::exists(folder.filePath("sondata")));

    // Any other name is written.
    QCOMPARE(create(0, folder.filePath("spiral.son")).last(), created(folder.filePath("spiral.son")));
}

// A box with fewer than two cells in y makes the cell size infinite; the
// differential shapes would write coordinates that are no numbers.
void TestCreateSpiral::nonFiniteGeometry()
{
    MainWindow& w = start();
    sonProject->geo.box.yCells2 = 1;
    const QStringList asked = create(2, out.filePath("inf.son"));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first(), QStringLiteral("critical|Volutor|The template's box has fewer than two cells in y, so its "
                                           "cell size is not a finite number.\nCannot create spiral."));
    QVERIFY(!QFileInfo::exists(out.filePath("inf.son")));
    QVERIFY(w.lastSpiralFile.isEmpty());

    // The round shape does not use the cell size.
    QCOMPARE(create(0, out.filePath("fine.son")).size(), 2);
    QVERIFY(QFileInfo::exists(out.filePath("fine.son")));
}

void TestCreateSpiral::twoCreationsInARow()
{
    MainWindow& w = start();
    w.rsTurnsDoubleSpinBox->setValue(5);
    const QString first = out.filePath("first.son");
    const QString second = out.filePath("second.son");
    create(0, first);
    QCOMPARE(create(2, second), (QStringList{saveDialog(first), created(second)}));

    cSonProject* back = nullptr;
    QCOMPARE(sonnetFileRead(second, &back), 0);
    std::unique_ptr<cSonProject> project(back);
    QCOMPARE(project->geo.polygons.size(), 16); // the differential spiral's alone
    for (const cSonPolygon& polygon : project->geo.polygons)
        QVERIFY(polygon.polygonId < 26);
}

// Launch on and no path: the first-use question comes after the file is
// written; No reports the file and turns launch off for good.
void TestCreateSpiral::firstUseNo()
{
    MainWindow& w = start(true);
    const QString file = out.filePath("first-use.son");
    const QStringList asked = create(0, file);
    QCOMPARE(asked.size(), 3);
    QVERIFY(asked.at(1).startsWith("question|Volutor|Launch xGeom automatically on create?\n\nIf YES, please specify"));
    QVERIFY(asked.at(1).contains(", xGeom is typically found under something like\n\"" + xgeomTypicalPath() + "\",\n"));
#ifdef Q_OS_LINUX
    QVERIFY(asked.at(1).contains("\nOn Linux, xGeom"));
#endif
    QCOMPARE(asked.at(2), created(file));
    QVERIFY(!w.xgeomStart);
    // Written again over itself: asked once, by the program, with what is lost.
    fake.questionAnswers = {QMessageBox::Yes};
    QCOMPARE(create(0, file), (QStringList {saveDialog(file),
                                            "question|Volutor|" + file + " exists.\nReplace it?\nIts simulation "
                                                                         "results in sondata/ are deleted.",
                                            created(file)}));
}

// Yes: the picked executable is started with the spiral file as its only argument.
void TestCreateSpiral::firstUseYesLaunches()
{
    const QString record = out.filePath("xgeom-args.txt");
    const QString script = out.filePath("fake-xgeom.sh");
    QFile stand(script);
    QVERIFY(stand.open(QIODevice::WriteOnly));
    stand.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1'\n").arg(record).toUtf8());
    stand.close();
    QVERIFY(stand.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    MainWindow& w = start(true);
    fake.questionAnswers << QMessageBox::Yes;
    fake.openAnswers << script;
    const QString file = out.filePath("launch me.son");
    const QStringList asked = create(1, file);
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked.at(2), "open|xGeom executable||" + xgeomExecutableFilter());
#ifndef Q_OS_WIN
    // An executable without extension shows: the filter has no "*.exe" or "*.*".
    QCOMPARE(xgeomExecutableFilter(), QStringLiteral("xGeom (xgeom);;All Files (*)"));
#endif
    QCOMPARE(w.xgeomPath, script);
    QVERIFY(w.xgeomStart);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record) && QFileInfo(record).size() > 0, hungAfterMs);
    QFile recorded(record);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(recorded.readAll()), "1\n" + file + "\n");
}

void TestCreateSpiral::storedXgeomGone()
{
    clearSettings();
    MainWindow& w = start(true);
    w.xgeomPath = out.filePath("gone/xgeom");
    const QString file = out.filePath("gone.son");
    QCOMPARE(create(0, file),
             (QStringList{saveDialog(), "critical|Volutor|XGeom executable not found.\nPlease specify xGeom executable location\n",
                          "open|xGeom executable|" + out.filePath("gone/xgeom") + "|" + xgeomExecutableFilter(),
                          created(file)}));
    QVERIFY(w.xgeomStart);
}

void TestCreateSpiral::xgeomNotExecutable_data()
{
    QTest::addColumn<QString>("program"); // relative to the output folder
    QTest::newRow("a file without execute permission") << "xgeom.txt";
    QTest::newRow("a folder") << "bin";
}

// xGeom set to something that cannot run: the spiral is written and the
// message says why the editor did not start.
void TestCreateSpiral::xgeomNotExecutable()
{
    QFETCH(QString, program);
    MainWindow& w = start(true);
    const QString path = out.filePath(program);
    if (program.endsWith(".txt")) {
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a program\n");
    } else {
        QVERIFY(QDir().mkpath(path));
    }
    w.xgeomPath = path;
    const QString file = out.filePath(QLatin1String("not-started-") + QTest::currentDataTag() + ".son");
    QCOMPARE(create(0, file),
             (QStringList {saveDialog(), "critical|Volutor|Spiral created at\n" + file + "\n\nxGeom was not started: "
                                             + path + " is not an executable file.\nChoose the xGeom program under "
                                                      "Options > Setup.\n"}));
    QVERIFY(QFileInfo::exists(file));
}

// The folder of the last project is proposed again after a restart, never
// the installed examples.
void TestCreateSpiral::outputFolderKept()
{
    MainWindow& w = start();
    QVERIFY(QDir().mkpath(out.filePath("lib")));
    const QString first = out.filePath("lib/first.son");
    create(0, first);
    w.close();
    window = std::make_unique<MainWindow>();
    window->setDialogs(&fake);
    fake.openAnswers << exampleTemplate;
    window->OpenTechButton->click();
    window->xgeomStart = false;
    QCOMPARE(create(0, QString()), QStringList {saveDialog(out.filePath("lib/spiral.son"))});
}

// The coupled shapes that take a third level or a flag, from the Coupled
// tab to the file read back, and the same bytes from volutor-batch.
void TestCreateSpiral::coupledEndToEnd_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<bool>("flag"); // centre taps, or a single-ended balun
    QTest::addColumn<QList<int>>("ports");
    QTest::addColumn<QStringList>("batchFlags");
    QTest::newRow("transformer, centre taps") << int(spiralTransformer) << true << QList<int>{1, 2, 3, 4, 5, 6}
                                              << QStringList{"--center-tap"};
    QTest::newRow("stacked transformer") << int(spiralStackedTransformer) << false << QList<int>{1, 2, 3, 4}
                                         << QStringList{};
    QTest::newRow("balun") << int(spiralBalun) << false << QList<int>{1, 2, 3, 4, 5} << QStringList{};
    QTest::newRow("balun, single-ended") << int(spiralBalun) << true << QList<int>{1, 2, 3, 5}
                                         << QStringList{"--single-ended"};
}

void TestCreateSpiral::coupledEndToEnd()
{
    QFETCH(int, shape);
    QFETCH(bool, flag);
    QFETCH(QList<int>, ports);
    QFETCH(QStringList, batchFlags);
    const QString dir = out.filePath(QStringLiteral("coupled-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-').remove(','));
    QVERIFY(QDir().mkpath(dir));

    MainWindow& w = start();
    w.layerFunctions = QStringList{"spiral", "bridge", "secondary"};
    cCoupledShapesPage* page = w.coupledShapes();
    page->setShape(shape);
    page->turnsBox->setValue(2);
    page->widthEdit->setText("15");
    page->spacingEdit->setText("5");
    page->radiusEdit->setText("100");
    page->bridgeWidthEdit->setText("10");
    (shape == int(spiralBalun) ? page->singleEndedBox : page->centreTapsBox)->setChecked(flag);
    const QString file = dir + "/spiral.son";
    QCOMPARE(create(4, file), (QStringList{saveDialog(), created(file)}));

    cSonProject* back = nullptr;
    QCOMPARE(sonnetFileRead(file, &back), 0);
    std::unique_ptr<cSonProject> project(back);
    QList<int> numbers;
    for (const cSonPort& port : project->geo.ports)
        numbers << port.portNumber;
    std::sort(numbers.begin(), numbers.end());
    QCOMPARE(numbers, ports);
    QVERIFY(project->header.lines.contains("ANN #Vlt_FunctionSetup#,spiral,bridge,secondary"));

    const QString fromBatch = dir + "/batch.son";
    QProcess batch;
    batch.start(QStringLiteral(VOLUTOR_BATCH),
                QStringList{"create", "--template", exampleTemplate, "--shape", spiralShapeNames().at(shape), "--turns",
                            "2", "--sides", "8", "--width", "15", "--spacing", "5", "--radius", "100", "--bridge-width",
                            "10", "--functions", "spiral,bridge,secondary", "--output", fromBatch}
                    + batchFlags);
    QVERIFY(batch.waitForFinished(hungAfterMs));
    QVERIFY2(batch.exitCode() == 0, batch.readAllStandardError().constData());
    QFile a(file);
    QFile b(fromBatch);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QVERIFY2(a.readAll() == b.readAll(), qPrintable(file + " differs from " + fromBatch));
}

void TestCreateSpiral::endToEnd_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("polygons");
    QTest::addColumn<int>("ports");
    QTest::addColumn<int>("vias");
    QTest::addColumn<QStringList>("planes");

    // First-start values on the example template (spiral, bridge, none).
    QTest::newRow("round") << 0 << 0 << 5 << 2 << 1 << QStringList{"RIGHT"};
    QTest::newRow("n-sided") << 1 << 1 << 5 << 2 << 1 << QStringList{"RIGHT"};
    // 4 half-turns, link, crossing, 2 feeds; crossing piece, 4 tap pieces; 3 vias.
    QTest::newRow("round differential") << 2 << 2 << 16 << 3 << 3 << QStringList{"LEFT", "RIGHT"};
    QTest::newRow("n-sided differential") << 3 << 3 << 16 << 3 << 3 << QStringList{"LEFT", "RIGHT"};
    // Track, pad and feed on each level, one via; 2.25 turns end at the top.
    QTest::newRow("stacked") << 4 << int(spiralStacked) << 7 << 2 << 1 << QStringList{"TOP", "BOTTOM"};
    // Track, pad, feed, underpass and via of each winding; 2.25 turns go down to 2.
    QTest::newRow("transformer") << 4 << int(spiralTransformer) << 10 << 4 << 2 << QStringList{"LEFT", "RIGHT"};
}

// From opening the template through "Create Spiral ..." to the file read back.
void TestCreateSpiral::endToEnd()
{
    QFETCH(int, tab);
    QFETCH(int, shape);
    QFETCH(int, polygons);
    QFETCH(int, ports);
    QFETCH(int, vias);
    QFETCH(QStringList, planes);

    const QString dir = out.filePath(QString::number(shape));
    QVERIFY(QDir().mkpath(dir + "/sondata/spiral"));
    QFile stale(dir + "/sondata/spiral/old.dat");
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();

    start();
    window->coupledShapes()->setShape(shape == int(spiralTransformer) ? shape : int(spiralStacked));
    const QString file = dir + "/spiral.son";
    QCOMPARE(create(tab, file), (QStringList{saveDialog(), created(file)}));
    // The transformer shows its coupling beside its inputs.
    const QString windings = window->coupledShapes()->windingsLabel->text();
    QVERIFY2(windings.contains(QRegularExpression("k 0\\.[0-9]")) == (shape == int(spiralTransformer)),
             qPrintable(windings));

    cSonProject* back = nullptr;
    QCOMPARE(sonnetFileRead(file, &back), 0);
    std::unique_ptr<cSonProject> project(back);
    QCOMPARE(project->geo.polygons.size(), polygons);
    QCOMPARE(project->geo.ports.size(), ports);
    QCOMPARE(countVias(*project), vias);
    QStringList sides;
    for (const cSonRefPlane& plane : project->geo.refPlanes) {
        sides << plane.side;
        QVERIFY(plane.length > 0 && plane.length < 500);
    }
    QCOMPARE(sides, planes);
    QVERIFY(project->header.lines.contains("ANN #Vlt_LayerSetup#,Top Copper,Aluminium,Aluminium"));
    QVERIFY(project->header.lines.contains("ANN #Vlt_FunctionSetup#,spiral,bridge,none"));
    QCOMPARE(project->dimensions.lng, QStringLiteral("um"));
    QCOMPARE(project->geo.layers.size(), 4);
    QVERIFY(QFileInfo(dir + "/sondata/spiral").isDir());
    QVERIFY(QDir(dir + "/sondata/spiral").isEmpty());

    // volutor-batch writes the same bytes for the same template and values.
    const QStringList& shapes = spiralShapeNames();
    const QString fromBatch = dir + "/batch.son";
    QProcess batch;
    batch.start(QStringLiteral(VOLUTOR_BATCH),
                {"create", "--template", exampleTemplate, "--shape", shapes.at(shape), "--output", fromBatch});
    QVERIFY(batch.waitForFinished(hungAfterMs));
    QCOMPARE(batch.exitCode(), 0);
    QFile a(file);
    QFile b(fromBatch);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QVERIFY2(a.readAll() == b.readAll(), qPrintable(file + " differs from " + fromBatch));
}

void TestCreateSpiral::checkTable_data()
{
    QTest::addColumn<cCheckCase>("c");
    for (const cCheckCase& c : checkCases()) {
        if (c.inWindow)
            QTest::newRow(qPrintable(c.name)) << c;
    }
}

namespace {
QString fieldText(double value)
{
    return std::isfinite(value) ? QString::number(value, 'g', 17) : QString();
}
} // namespace

// The shared table through the form and "Create Spiral ...": errors refuse
// with their texts, warnings ask once (No by default), and nothing is
// written unless the user says Yes to the warnings.
void TestCreateSpiral::checkTable()
{
    QFETCH(cCheckCase, c);
    window = windowWithTemplate(fake, c.templateFile);
    MainWindow& w = *window;
    w.xgeomStart = false;
    const cSpiralParameters& p = c.parameters;
    switch (p.shape) {
    case spiralRound:
        w.rsTurnsDoubleSpinBox->setValue(p.turns);
        w.rsSpiralWidthEdit->setText(fieldText(p.spiralWidth));
        w.rsSpacingEdit->setText(fieldText(p.spacing));
        w.rsRadiusEdit->setText(fieldText(p.radius));
        w.rsBridgeWidthEdit->setText(fieldText(p.bridgeWidth));
        break;
    case spiralNSided:
        w.nsTurnsDoubleSpinBox->setValue(p.turns);
        w.nsSidesSpinBox->setValue(p.sides);
        w.nsSpiralWidthEdit->setText(fieldText(p.spiralWidth));
        w.nsSpacingEdit->setText(fieldText(p.spacing));
        w.nsRadiusEdit->setText(fieldText(p.radius));
        w.nsBridgeWidthEdit->setText(fieldText(p.bridgeWidth));
        break;
    case spiralDifferential:
        w.rsdTurnsSpinBox->setValue(int(p.turns));
        w.rsdSpiralWidthEdit->setText(fieldText(p.spiralWidth));
        w.rsdSpacingEdit->setText(fieldText(p.spacing));
        w.rsdRadiusEdit->setText(fieldText(p.radius));
        w.rsdBridgeWidthEdit->setText(fieldText(p.bridgeWidth));
        w.rsdFeedSpacingEdit->setText(fieldText(p.feedSpacing));
        w.rsdFeedAutoCheckBox->setChecked(p.feedSpacingAuto);
        w.rsdCenterTapCheckBox->setChecked(p.centerTap);
        break;
    default:
        w.nsdTurnsSpinBox->setValue(int(p.turns));
        w.nsdSidesSpinBox->setValue(p.sides);
        w.nsdSpiralWidthEdit->setText(fieldText(p.spiralWidth));
        w.nsdSpacingEdit->setText(fieldText(p.spacing));
        w.nsdRadiusEdit->setText(fieldText(p.radius));
        w.nsdBridgeWidthEdit->setText(fieldText(p.bridgeWidth));
        w.nsdFeedSpacingEdit->setText(fieldText(p.feedSpacing));
        w.nsdFeedAutoCheckBox->setChecked(p.feedSpacingAuto);
        w.nsdCenterTapCheckBox->setChecked(p.centerTap);
        break;
    }
    if (!c.functions.isEmpty())
        w.layerFunctions = c.functions;
    if (!c.lengthUnit.isEmpty())
        w.lengthUnitComboBox->setCurrentText(c.lengthUnit);
    w.tabWidget->setCurrentIndex(p.shape);
    w.UpdateEstimate();

    // The live list shows exactly the checks' problems.
    const QVector<cSpiralProblem> problems = checkCaseProblems(c);
    auto* panel = w.findChild<cProblemsPanel*>();
    QVERIFY(panel);
    QStringList texts;
    for (const cSpiralProblem& problem : problems)
        texts << problem.text;
    QStringList shown;
    for (const cSpiralProblem& problem : panel->problems())
        shown << problem.text;
    QCOMPARE(shown, texts);
    QCOMPARE(w.InductanceLabel->text() == QLatin1String("n/a"), spiralHasValueProblem(problems));

    const QString file = out.filePath("table.son");
    QFile::remove(file);
    QDir(out.filePath("sondata/table")).removeRecursively();
    fake.asked.clear();
    fake.saveAnswers = QStringList{file};
    w.CreateSpiralButton->click();
    const QStringList errors = spiralProblemTexts(problems, cSpiralProblem::Error);
    const QStringList warnings = spiralProblemTexts(problems, cSpiralProblem::Warning);
    if (!errors.isEmpty()) {
        QCOMPARE(fake.asked, QStringList{"critical|Volutor|" + errors.join('\n') + "\nCannot create spiral."});
    } else if (!warnings.isEmpty()) {
        QCOMPARE(fake.asked, QStringList{"question|Volutor|" + warnings.join('\n') + "\nContinue anyway?"});
        QCOMPARE(fake.lastDefault, QMessageBox::No);
        QVERIFY(!QFileInfo::exists(file));
        // Yes writes it.
        fake.asked.clear();
        fake.questionAnswers << QMessageBox::Yes;
        fake.saveAnswers = QStringList{file};
        w.CreateSpiralButton->click();
        QCOMPARE(fake.asked.size(), 3);
        QVERIFY(QFileInfo::exists(file));
        return;
    } else {
        QCOMPARE(fake.asked, (QStringList{saveDialog(), created(file)}));
        QVERIFY(QFileInfo::exists(file));
        return;
    }
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(!QFileInfo::exists(out.filePath("sondata/table")));
}

void TestCreateSpiral::notTemplates_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");

    QTest::newRow("random bytes") << QStringLiteral(VOLUTOR_TEST_DATA "/random-bytes.son")
                                  << "not a technology template: it has no GEO block";
    QTest::newRow("empty file") << QStringLiteral(VOLUTOR_TEST_DATA "/empty.son")
                                << "not a technology template: it has no GEO block";
    QTest::newRow("no such file") << QStringLiteral(VOLUTOR_TEST_DATA "/no-such.son") << "No such file or directory";
}

// A file that is no technology template is refused with the reason, and the
// window keeps no half-loaded template (the one before is gone too).
void TestCreateSpiral::notTemplates()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    MainWindow& w = start();
    fake.asked.clear();
    fake.openAnswers << path;
    w.OpenTechButton->click();
    QCOMPARE(fake.asked.last(), "critical|Volutor|Error reading sonnet file\n" + path + "\n" + reason + "\n");
    QVERIFY(!sonProject);
    QVERIFY(w.metalNames.isEmpty() && w.layerFunctions.isEmpty());
    QVERIFY(!w.CreateSpiralButton->isEnabled() && !w.EditLayersButton->isEnabled());
    QVERIFY(w.TechTemplateFileEdit->text().isEmpty());
}

QTEST_MAIN(TestCreateSpiral)
#include "tst_createspiral.moc"
