// The main window offscreen: first start, settings round trip, templates and
// their annotations, units and the live estimate. Settings live in a
// temporary folder; dialogs are answered by cFakeDialogs.

#include "testclock.h"
#include "windowtest.h"
#include "coupledshapespage.h"
#include "electricalpanel.h"
#include "mainwindow.h"
#include "problemspanel.h"
#include "shieldringgroup.h"
#include "sontemplate.h"
#include "sonproject.h"
#include "templateload.h"

#include <QBoxLayout>
#include <QScrollBar>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

namespace {

const QString exampleTemplate = QStringLiteral(VOLUTOR_EXAMPLES "/rfic-2metal-um.son");

QString minimalTemplate(int layers, const QString& header = QString(), const QString& dim = QString())
{
    QString text = "FTYP SONPROJ 10 ! Sonnet Project File\nVER 12.56\n";
    if (!header.isEmpty())
        text += "HEADER\n" + header + "END HEADER\n";
    text += dim;
    text += QStringLiteral("GEO\nMET \"Gold\" 1 SUP 0 0 0 0\nMET \"Alu\" 2 SUP 0 0 0 0\nBOX %1 400 400 800 800 20 0\n").arg(layers - 1);
    for (int i = 0; i < layers; ++i)
        text += "      100 1 1 0 0 0 0 \"L\"\n";
    return text + "NUM 0\nEND GEO\n";
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir settingsDir;
    QTemporaryDir files;
    std::unique_ptr<MainWindow> window;
    cFakeDialogs fake;

    MainWindow& open(bool fresh = true)
    {
        if (fresh)
            clearSettings();
        window = std::make_unique<MainWindow>();
        window->setDialogs(&fake);
        // A remembered template is read while the window is already up.
        if (!QTest::qWaitFor([this] { return !window->templateLoad->isRunning(); }, hungAfterMs))
            qWarning("the remembered template is still being read");
        return *window;
    }
    void closeWindow()
    {
        window->close();
        window.reset();
    }
    QString writeTemplate(const QString& name, const QString& text)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
        return path;
    }
    void openTemplate(const QString& path)
    {
        fake.openAnswers << path;
        window->OpenTechButton->click();
    }
    void typeInto(QLineEdit* edit, const QString& text)
    {
        edit->setText(text);
        Q_EMIT edit->editingFinished();
    }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstStart();
    void validators_data();
    void validators();
    void settingsRoundTrip();
    void balunSingleEndedRemembered();
    void transformerTapsRemembered();
    void settingsClampedAndMissingTemplate();
    void rememberedTemplateReadAfterShow();
    void rememberedTemplateCancelled();
    void openTemplate();
    void failedAndCancelledOpen();
    void openFromCommandLine_data();
    void openFromCommandLine();
    void openStartsInExamples();
    void annotationsCutAndPadded_data();
    void annotationsCutAndPadded();
    void templateUnits_data();
    void templateUnits();
    void saveProjectWritesAnnotations();
    void unitChangesAndEstimate();
    void minimumRadiusAndQuietInputs();
    void estimateFollowsKeystrokes();
    void invalidFieldShowsNotAvailable_data();
    void invalidFieldShowsNotAvailable();
    void unitChangeWarnsAtOnce();
    void problemsUnderTheView();
    void commaTyped_data();
    void commaTyped();
    void turnsStepOnTheGrid_data();
    void turnsStepOnTheGrid();
    void everyFieldShown_data();
    void everyFieldShown();
    void shortScreenScrollsAsOne();
    void unsavedLayersAskedAtClose_data();
    void unsavedLayersAskedAtClose();
};

void TestMainWindow::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    isolateSettings(settingsDir);
}

void TestMainWindow::init()
{
    fake = cFakeDialogs();
}

void TestMainWindow::cleanup()
{
    window.reset();
    dropTemplate();
}

void TestMainWindow::firstStart()
{
    MainWindow& w = open();
    QCOMPARE(w.windowTitle(), QStringLiteral("Volutor"));
    QCOMPARE(w.tabWidget->currentIndex(), 0);
    QCOMPARE(w.lengthUnitComboBox->currentText(), QStringLiteral("mil"));
    QCOMPARE(w.inductanceUnitComboBox->currentText(), QStringLiteral("H"));
    QCOMPARE(w.rsSpiralWidthUnitlabel->text(), QStringLiteral("mil"));
    QCOMPARE(w.InductanceUnitLabel->text(), QStringLiteral("H"));
    QVERIFY(!w.EditLayersButton->isEnabled());
    QVERIFY(!w.CreateSpiralButton->isEnabled());
    QCOMPARE(w.InductanceLabel->text(), QStringLiteral("n/a"));
    QCOMPARE(w.SizeXLabel->text(), QStringLiteral("140 / 140")); // 2 (25 + 2.5 10 + 2 10)
    QCOMPARE(w.rsTurnsDoubleSpinBox->value(), 2.0);
    QCOMPARE(w.rsSpiralWidthEdit->text(), QStringLiteral("10.0"));
    QCOMPARE(w.nsSpacingEdit->text(), QStringLiteral("10.0"));
    QCOMPARE(w.nsRadiusEdit->text(), QStringLiteral("25.0"));
    QCOMPARE(w.rsdRadiusEdit->text(), QStringLiteral("50.0"));
    QCOMPARE(w.nsdRadiusEdit->text(), QStringLiteral("50.0"));
    QCOMPARE(w.nsSidesSpinBox->value(), 8);
    QCOMPARE(w.nsdSidesSpinBox->value(), 8);
    QCOMPARE(w.rsdTurnsSpinBox->value(), 2);
    QVERIFY(w.rsdFeedAutoCheckBox->isChecked() && w.nsdFeedAutoCheckBox->isChecked());
    QVERIFY(w.rsdCenterTapCheckBox->isChecked() && w.nsdCenterTapCheckBox->isChecked());
    QVERIFY(!w.rsdFeedSpacingEdit->isEnabled() && !w.nsdFeedSpacingEdit->isEnabled());
    QVERIFY(w.rsdBridgeWidthEdit->isEnabled() && w.nsdBridgeWidthEdit->isEnabled());
    QVERIFY(w.xgeomStart);
    QVERIFY(!w.xgeomStaircase);
    QVERIFY(w.touchstoneRequest);
    QVERIFY(w.xgeomPath.isEmpty());
    // At (200, 200), or up and left as far as it takes to stay on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize frame = w.size() + windowFrameAllowance;
    QCOMPARE(w.pos(), QPoint(qMax(screen.x(), qMin(200, screen.right() + 1 - frame.width())),
                             qMax(screen.y(), qMin(200, screen.bottom() + 1 - frame.height()))));
    QVERIFY(screen.contains(QRect(w.pos(), frame)));
    QVERIFY(w.width() >= qMin(1100, screen.width() - windowFrameAllowance.width()));
    // The view shows the round spiral in an assumed box until a template is open.
    QVERIFY(w.layoutView->scene().placeholderBox);
    QCOMPARE(w.layoutView->scene().polygons.size(), 5); // track, pad, feed, bridge, via
    QVERIFY(!w.DrawnSizeLabel->text().isEmpty());
    QVERIFY(fake.asked.isEmpty());
}

void TestMainWindow::validators_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");

    const int invalid = QValidator::Invalid;
    const int acceptable = QValidator::Acceptable;
    QTest::newRow("3 decimals") << "rsSpiralWidthEdit" << "1.234" << acceptable;
    QTest::newRow("4 decimals refused") << "rsSpiralWidthEdit" << "1.2345" << invalid;
    QTest::newRow("page 3 width: 2 decimals") << "nsdSpiralWidthEdit" << "1.23" << acceptable;
    QTest::newRow("page 3 width: 3 refused") << "nsdSpiralWidthEdit" << "1.234" << invalid;
    QTest::newRow("page 3 spacing: 3 decimals") << "nsdSpacingEdit" << "1.234" << acceptable;
    QTest::newRow("comma is the decimal point") << "rsdFeedSpacingEdit" << "1,5" << acceptable;
    QTest::newRow("comma before three digits too") << "nsBridgeWidthEdit" << "1,000" << acceptable;
    QTest::newRow("two commas are two points") << "nsBridgeWidthEdit" << "1,0,0" << invalid;
    QTest::newRow("frequency: comma") << "electricalFrequencyEdit" << "2,4" << acceptable;
    QTest::newRow("below 0.001") << "rsRadiusEdit" << "0.0001" << invalid;
    QTest::newRow("zero is not acceptable") << "rsRadiusEdit" << "0" << int(QValidator::Intermediate);
    QTest::newRow("above 1000000") << "nsRadiusEdit" << "1000001" << int(QValidator::Intermediate);
    QTest::newRow("top") << "nsRadiusEdit" << "1000000" << acceptable;
}

// In the C locale whatever the user's locale.
void TestMainWindow::validators()
{
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(int, state);

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    MainWindow& w = open();
    QLocale::setDefault(QLocale::c());
    const auto* lineEdit = w.findChild<QLineEdit*>(edit);
    QVERIFY(lineEdit && lineEdit->validator());
    int pos = 0;
    QCOMPARE(int(lineEdit->validator()->validate(text, pos)), state);
}

// Every key set away from its default, closed, reopened.
void TestMainWindow::settingsRoundTrip()
{
    const QString path = writeTemplate("t.son", minimalTemplate(3));
    {
        MainWindow& w = open();
        openTemplate(path);
        w.lengthUnitComboBox->setCurrentIndex(4);
        w.inductanceUnitComboBox->setCurrentIndex(2);
        w.tabWidget->setCurrentIndex(2);
        w.xgeomPath = "/opt/sonnet/bin/xgeom";
        w.xgeomStart = false;
        w.xgeomStaircase = true;
        w.touchstoneRequest = false;
        w.rsTurnsDoubleSpinBox->setValue(3.75);
        w.rsSpiralWidthEdit->setText("11");
        w.rsSpacingEdit->setText("12");
        w.rsRadiusEdit->setText("13");
        w.rsBridgeWidthEdit->setText("14");
        w.nsSidesSpinBox->setValue(12);
        w.nsTurnsDoubleSpinBox->setValue(4.5);
        w.nsSpiralWidthEdit->setText("21");
        w.nsSpacingEdit->setText("22");
        w.nsRadiusEdit->setText("23");
        w.nsBridgeWidthEdit->setText("24");
        w.rsdTurnsSpinBox->setValue(5);
        w.rsdSpiralWidthEdit->setText("31");
        w.rsdSpacingEdit->setText("32");
        w.rsdRadiusEdit->setText("33");
        w.rsdBridgeWidthEdit->setText("34");
        w.rsdFeedSpacingEdit->setText("35");
        w.rsdFeedAutoCheckBox->setChecked(false);
        w.rsdCenterTapCheckBox->setChecked(false);
        w.nsdTurnsSpinBox->setValue(6);
        w.nsdSidesSpinBox->setValue(10);
        w.nsdSpiralWidthEdit->setText("41");
        w.nsdSpacingEdit->setText("42");
        w.nsdRadiusEdit->setText("43");
        w.nsdBridgeWidthEdit->setText("44");
        w.nsdFeedSpacingEdit->setText("45");
        w.nsdFeedAutoCheckBox->setChecked(false);
        w.nsdCenterTapCheckBox->setChecked(true);
        w.nsdAngles45CheckBox->setChecked(true);
        w.coupledShapes()->setShape(spiralTransformer);
        w.coupledShapes()->turnsBox->setValue(3);
        w.coupledShapes()->sidesBox->setValue(4);
        w.coupledShapes()->roundBox->setChecked(true);
        w.coupledShapes()->widthEdit->setText("51");
        w.coupledShapes()->spacingEdit->setText("52");
        w.coupledShapes()->radiusEdit->setText("53");
        w.coupledShapes()->bridgeWidthEdit->setText("54");
        w.coupledShapes()->secondaryTurnsBox->setValue(2);
        w.electricalPanel->frequencyEdit->setText("2.4");
        w.shieldRingGroup->shieldBox->setChecked(true);
        w.shieldRingGroup->shieldLevelBox->setValue(1);
        w.shieldRingGroup->stripEdit->setText("4");
        w.shieldRingGroup->ringBox->setChecked(true);
        w.shieldRingGroup->ringLevelsEdit->setText("1+2");
        w.shieldRingGroup->distanceEdit->setText("30");
        w.outputFolder = files.path();
        w.resize(700, 800);
        w.move(40, 50);
        closeWindow();
    }

    QSettings stored(QStringLiteral("KTW"), QStringLiteral("Volutor"));
    QCOMPARE(stored.value("roundDiffSpiral/FeedSpacingAuto").toInt(), 0);
    QCOMPARE(stored.value("nSidedDiffSpiral/CenterTap").toInt(), 2);
    QCOMPARE(stored.value("Base/SonTemplate").toString(), path);
    QCOMPARE(stored.childGroups(), (QStringList{"Base", "RoundSpiral", "coupledShapes", "nSidedDiffSpiral", "nSidedSpiral",
                                                "roundDiffSpiral", "shieldRing"}));

    MainWindow& w = open(false);
    QCOMPARE(w.TechTemplateFileEdit->text(), path);
    QVERIFY(sonProject);
    QCOMPARE(w.lengthUnitComboBox->currentIndex(), 4);
    QCOMPARE(w.inductanceUnitComboBox->currentIndex(), 2);
    QCOMPARE(sonProject->dimensions.lng, QStringLiteral("cm"));
    QCOMPARE(w.tabWidget->currentIndex(), 2);
    QCOMPARE(w.xgeomPath, QStringLiteral("/opt/sonnet/bin/xgeom"));
    QVERIFY(!w.xgeomStart);
    QVERIFY(w.xgeomStaircase);
    QVERIFY(!w.touchstoneRequest);
    QCOMPARE(w.rsTurnsDoubleSpinBox->value(), 3.75);
    const QStringList texts = {w.rsSpiralWidthEdit->text(),  w.rsSpacingEdit->text(),     w.rsRadiusEdit->text(),
                               w.rsBridgeWidthEdit->text(),  w.nsSpiralWidthEdit->text(), w.nsSpacingEdit->text(),
                               w.nsRadiusEdit->text(),       w.nsBridgeWidthEdit->text(), w.rsdSpiralWidthEdit->text(),
                               w.rsdSpacingEdit->text(),     w.rsdRadiusEdit->text(),     w.rsdBridgeWidthEdit->text(),
                               w.rsdFeedSpacingEdit->text(), w.nsdSpiralWidthEdit->text(), w.nsdSpacingEdit->text(),
                               w.nsdRadiusEdit->text(),      w.nsdBridgeWidthEdit->text(), w.nsdFeedSpacingEdit->text()};
    QCOMPARE(texts, (QStringList{"11", "12", "13", "14", "21", "22", "23", "24", "31", "32", "33", "34", "35", "41", "42",
                                 "43", "44", "45"}));
    QCOMPARE(w.nsSidesSpinBox->value(), 12);
    QCOMPARE(w.nsTurnsDoubleSpinBox->value(), 4.5);
    QCOMPARE(w.rsdTurnsSpinBox->value(), 5);
    QCOMPARE(w.nsdTurnsSpinBox->value(), 6);
    QCOMPARE(w.nsdSidesSpinBox->value(), 10);
    QVERIFY(!w.rsdFeedAutoCheckBox->isChecked() && !w.rsdCenterTapCheckBox->isChecked());
    QVERIFY(!w.nsdFeedAutoCheckBox->isChecked() && w.nsdCenterTapCheckBox->isChecked());
    // The 45-degree layout remembered, offered for 4 and 8 sides only.
    QVERIFY(w.nsdAngles45CheckBox->isChecked() && !w.nsdAngles45CheckBox->isEnabled());
    QVERIFY(!w.formParameters(spiralNSidedDifferential).angles45);
    w.nsdSidesSpinBox->setValue(8);
    QVERIFY(w.nsdAngles45CheckBox->isEnabled() && w.formParameters(spiralNSidedDifferential).angles45);
    w.nsdSidesSpinBox->setValue(10);
    QVERIFY(w.rsdFeedSpacingEdit->isEnabled() && !w.rsdBridgeWidthEdit->isEnabled());
    QVERIFY(w.nsdFeedSpacingEdit->isEnabled() && w.nsdBridgeWidthEdit->isEnabled());
    const cSpiralParameters coupled = w.coupledShapes()->parameters();
    QCOMPARE(coupled.shape, int(spiralTransformer));
    QCOMPARE(coupled.turns, 3.0);
    QCOMPARE(coupled.sides, 4);
    QVERIFY(coupled.round);
    QCOMPARE(coupled.secondaryTurns, 2.0);
    QVERIFY(w.coupledShapes()->secondaryTurnsBox->isEnabled());
    QCOMPARE((QList<double>{coupled.spiralWidth, coupled.spacing, coupled.radius, coupled.bridgeWidth}),
             (QList<double>{51, 52, 53, 54}));
    QCOMPARE(w.electricalPanel->frequencyEdit->text(), QStringLiteral("2.4"));
    QCOMPARE(w.electricalPanel->frequency(), 2.4e9);
    // The shield and the ring, for every shape; empty lengths are the defaults.
    const cSpiralParameters shielded = w.formParameters(spiralNSided);
    QVERIFY(shielded.shield == (cShieldOptions {1, 4, 0}));
    QVERIFY(shielded.guardRing == (cGuardRingOptions {{1, 2}, 30, 0}));
    QVERIFY(w.shieldRingGroup->ringWidthEdit->isEnabled());
    QCOMPARE(w.outputFolder, files.path());
    QCOMPARE(w.size(), QSize(700, 800));
    QCOMPARE(w.pos(), QPoint(40, 50));
}

// The balun in the Coupled tab's chooser: the single-ended secondary is its
// alone, and remembered with it.
void TestMainWindow::balunSingleEndedRemembered()
{
    {
        MainWindow& w = open();
        QVERIFY(w.coupledShapes()->shapeBox->findData(int(spiralBalun)) >= 0);
        w.coupledShapes()->setShape(spiralTransformer);
        QVERIFY(!w.coupledShapes()->singleEndedBox->isEnabled());
        w.coupledShapes()->setShape(spiralBalun);
        QVERIFY(w.coupledShapes()->singleEndedBox->isEnabled());
        w.coupledShapes()->singleEndedBox->setChecked(true);
        w.coupledShapes()->turnsBox->setValue(2);
        closeWindow();
    }
    MainWindow& w = open(false);
    QCOMPARE(w.coupledShapes()->shape(), int(spiralBalun));
    QVERIFY(w.coupledShapes()->parameters().singleEnded);
    w.coupledShapes()->setShape(spiralTransformer);
    QVERIFY(!w.coupledShapes()->parameters().singleEnded);
}

// The interleaved transformer's centre taps: the box is the transformer's
// alone, remembered, and gives the project its ports 5 and 6 in the
// layout view.
void TestMainWindow::transformerTapsRemembered()
{
    {
        MainWindow& w = open();
        w.coupledShapes()->setShape(spiralStackedTransformer);
        QVERIFY(!w.coupledShapes()->centreTapsBox->isEnabled());
        w.coupledShapes()->setShape(spiralTransformer);
        QVERIFY(w.coupledShapes()->centreTapsBox->isEnabled());
        QVERIFY(!w.coupledShapes()->parameters().windingTaps);
        w.coupledShapes()->centreTapsBox->setChecked(true);
        closeWindow();
    }
    MainWindow& w = open(false);
    QCOMPARE(w.coupledShapes()->shape(), int(spiralTransformer));
    QVERIFY(w.coupledShapes()->centreTapsBox->isChecked());
    QVERIFY(w.coupledShapes()->parameters().windingTaps);
    w.coupledShapes()->setShape(spiralBalun);
    QVERIFY(!w.coupledShapes()->parameters().windingTaps);
}

// Out-of-range numbers are clamped by their boxes; any non-zero check
// state counts as checked; a template that is gone shows its path quietly.
void TestMainWindow::settingsClampedAndMissingTemplate()
{
    {
        QSettings stored(QStringLiteral("KTW"), QStringLiteral("Volutor"));
        stored.clear();
        stored.setValue("RoundSpiral/turns", 150);
        stored.setValue("nSidedSpiral/sides", 20);
        stored.setValue("roundDiffSpiral/FeedSpacingAuto", 1);
        stored.setValue("Base/SonTemplate", files.filePath("gone.son"));
    }
    MainWindow& w = open(false);
    QCOMPARE(w.rsTurnsDoubleSpinBox->value(), 99.99);
    QCOMPARE(w.nsSidesSpinBox->value(), 16);
    QVERIFY(w.rsdFeedAutoCheckBox->isChecked());
    QCOMPARE(w.TechTemplateFileEdit->text(), files.filePath("gone.son"));
    QVERIFY(!sonProject);
    QVERIFY(!w.EditLayersButton->isEnabled() && !w.CreateSpiralButton->isEnabled());
    QCOMPARE(w.InductanceLabel->text(), QStringLiteral("n/a"));
    closeWindow();
    QCOMPARE(QSettings(QStringLiteral("KTW"), QStringLiteral("Volutor")).value("Base/SonTemplate").toString(),
             files.filePath("gone.son"));
}

// The window is up and usable before the remembered template has been
// read: a progress bar with Cancel sits in the template field, Create
// follows once the template is there.
void TestMainWindow::rememberedTemplateReadAfterShow()
{
    clearSettings();
    QSettings(QStringLiteral("KTW"), QStringLiteral("Volutor")).setValue("Base/SonTemplate", exampleTemplate);
    window = std::make_unique<MainWindow>();
    MainWindow& w = *window;
    w.setDialogs(&fake);
    w.show();
    QVERIFY(w.templateLoad->isRunning());
    QVERIFY(!sonProject);
    QVERIFY(!w.CreateSpiralButton->isEnabled());
    QCOMPARE(w.TechTemplateFileEdit->text(), exampleTemplate);
    QVERIFY(w.findChild<QProgressBar*>("templateLoadProgress")->isVisible());
    QVERIFY(w.findChild<QPushButton*>("templateLoadCancel")->isVisible());
    QVERIFY(w.rsSpiralWidthEdit->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(sonProject, hungAfterMs);
    QVERIFY(!w.templateLoad->isRunning());
    QVERIFY(!w.findChild<QProgressBar*>("templateLoadProgress")->isVisible());
    QVERIFY(w.CreateSpiralButton->isEnabled() && w.EditLayersButton->isEnabled());
    QCOMPARE(w.layerFunctions, (QStringList{"spiral", "bridge", "none"}));
    QVERIFY(w.InductanceLabel->text() != QStringLiteral("n/a"));
    // The stored units win over the template's own, as before.
    QCOMPARE(w.lengthUnitComboBox->currentIndex(), 0);
    QVERIFY(fake.asked.isEmpty());
    closeWindow();
}

void TestMainWindow::rememberedTemplateCancelled()
{
    clearSettings();
    QSettings(QStringLiteral("KTW"), QStringLiteral("Volutor")).setValue("Base/SonTemplate", exampleTemplate);
    window = std::make_unique<MainWindow>();
    MainWindow& w = *window;
    w.setDialogs(&fake);
    w.show();
    w.findChild<QPushButton*>("templateLoadCancel")->click();
    QVERIFY(!w.templateLoad->isRunning());
    QTest::qWait(50);
    QVERIFY(!sonProject);
    QVERIFY(!w.CreateSpiralButton->isEnabled() && !w.EditLayersButton->isEnabled());
    QCOMPARE(w.InductanceLabel->text(), QStringLiteral("n/a"));
    QCOMPARE(w.TechTemplateFileEdit->text(), exampleTemplate);
    QVERIFY(!w.findChild<QProgressBar*>("templateLoadProgress")->isVisible());

    // "Open ..." works as ever afterwards.
    openTemplate(exampleTemplate);
    QVERIFY(sonProject);
    QVERIFY(w.CreateSpiralButton->isEnabled());
    closeWindow();
}

void TestMainWindow::openTemplate()
{
    MainWindow& w = open();
    w.TechTemplateFileEdit->setText("/start/here.son");
    openTemplate(exampleTemplate);
    QCOMPARE(fake.asked, QStringList{"open|Open Template File|/start/here.son|Sonnet Files (*.son);;All Files (*.*)"});
    QVERIFY(sonProject);
    QCOMPARE(w.TechTemplateFileEdit->text(), exampleTemplate);
    QVERIFY(w.EditLayersButton->isEnabled() && w.CreateSpiralButton->isEnabled());
    QCOMPARE(w.metalNames, (QStringList{"Top Copper", "Aluminium", "Aluminium"}));
    QCOMPARE(w.layerFunctions, (QStringList{"spiral", "bridge", "none"}));
    QCOMPARE(w.lengthUnitComboBox->currentText(), QStringLiteral("um"));
    QCOMPARE(w.inductanceUnitComboBox->currentText(), QStringLiteral("nH"));
    QVERIFY(w.InductanceLabel->text() != QStringLiteral("n/a"));
}

void TestMainWindow::failedAndCancelledOpen()
{
    MainWindow& w = open();
    openTemplate(exampleTemplate);
    fake.asked.clear();

    openTemplate(QString()); // cancelled
    QVERIFY(sonProject);
    QCOMPARE(w.TechTemplateFileEdit->text(), exampleTemplate);
    QVERIFY(w.CreateSpiralButton->isEnabled());

    const QString missing = files.filePath("missing.son");
    openTemplate(missing);
    QCOMPARE(fake.asked.last(), "critical|Volutor|Error reading sonnet file\n" + missing + "\nNo such file or directory\n");
    QVERIFY(!sonProject);
    QVERIFY(w.TechTemplateFileEdit->text().isEmpty());
    QVERIFY(w.metalNames.isEmpty() && w.layerFunctions.isEmpty());
    QVERIFY(!w.EditLayersButton->isEnabled() && !w.CreateSpiralButton->isEnabled());
    QCOMPARE(w.InductanceLabel->text(), QStringLiteral("n/a"));

    // A FIFO would block the window for good: refused at once, with the reason.
    const QString fifo = files.filePath("fifo.son");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    openTemplate(fifo);
    QCOMPARE(fake.asked.last(), "critical|Volutor|Error reading sonnet file\n" + fifo + "\nNot a regular file but a FIFO\n");
    QVERIFY(!sonProject);
    QVERIFY(w.TechTemplateFileEdit->text().isEmpty());
}

// `volutor file.son`: the template opens as "Open ..." opens the chosen
// file, with no dialog but the report of a file that cannot be read.
void TestMainWindow::openFromCommandLine_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("readable");
    QTest::newRow("example template") << exampleTemplate << true;
    QTest::newRow("missing file") << files.filePath("missing.son") << false;
}

void TestMainWindow::openFromCommandLine()
{
    QFETCH(QString, path);
    QFETCH(bool, readable);
    MainWindow& w = open();
    w.OpenTemplate(path);
    if (readable) {
        QVERIFY(fake.asked.isEmpty());
        QVERIFY(sonProject);
        QCOMPARE(w.TechTemplateFileEdit->text(), path);
        QVERIFY(w.EditLayersButton->isEnabled() && w.CreateSpiralButton->isEnabled());
        QCOMPARE(w.layerFunctions, (QStringList{"spiral", "bridge", "none"}));
        QCOMPARE(w.lengthUnitComboBox->currentText(), QStringLiteral("um"));
        QVERIFY(w.InductanceLabel->text() != QStringLiteral("n/a"));
    } else {
        QCOMPARE(fake.asked,
                 QStringList{"critical|Volutor|Error reading sonnet file\n" + path + "\nNo such file or directory\n"});
        QVERIFY(!sonProject);
        QVERIFY(w.TechTemplateFileEdit->text().isEmpty());
        QVERIFY(!w.CreateSpiralButton->isEnabled());
        QCOMPARE(w.InductanceLabel->text(), QStringLiteral("n/a"));
    }
}

// Until a template is open, "Open ..." starts in the installed examples.
void TestMainWindow::openStartsInExamples()
{
    MainWindow& w = open();
    w.examplesFolder = QStringLiteral(VOLUTOR_EXAMPLES);
    openTemplate(QString());
    const QString filter = QStringLiteral("|Sonnet Files (*.son);;All Files (*.*)");
    QCOMPARE(fake.asked, QStringList{"open|Open Template File|" VOLUTOR_EXAMPLES + filter});

    openTemplate(exampleTemplate);
    fake.asked.clear();
    openTemplate(QString());
    QCOMPARE(fake.asked, QStringList{"open|Open Template File|" + exampleTemplate + filter});
}

void TestMainWindow::annotationsCutAndPadded_data()
{
    QTest::addColumn<int>("layers");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("metals");
    QTest::addColumn<QStringList>("functions");

    QTest::newRow("no annotations") << 4 << "" << QStringList{"Lossless", "Lossless", "Lossless"}
                                    << QStringList{"none", "none", "none"};
    QTest::newRow("cut") << 3 << "ANN #Vlt_LayerSetup#,A,B,C,D\nANN #Vlt_FunctionSetup#,spiral,bridge,none,none\n"
                         << QStringList{"A", "B"} << QStringList{"spiral", "bridge"};
    QTest::newRow("padded, empty entries dropped") << 4 << "ANN #Vlt_LayerSetup#,,A\nANN #Vlt_FunctionSetup#,\n"
                                                   << QStringList{"A", "Lossless", "Lossless"}
                                                   << QStringList{"none", "none", "none"};
    QTest::newRow("first line of a tag counts") << 2 << "ANN #Vlt_LayerSetup#,A\nANN #Vlt_LayerSetup#,B\nann #Vlt_FunctionSetup#,bridge\n"
                                                << QStringList{"A"} << QStringList{"none"};
    QTest::newRow("one layer: no levels") << 1 << "ANN #Vlt_LayerSetup#,A\n" << QStringList() << QStringList();
}

void TestMainWindow::annotationsCutAndPadded()
{
    QFETCH(int, layers);
    QFETCH(QString, header);
    QFETCH(QStringList, metals);
    QFETCH(QStringList, functions);

    MainWindow& w = open();
    openTemplate(writeTemplate("a.son", minimalTemplate(layers, header)));
    // No DIM block: the units stay mil and H, and the estimate still follows the template.
    QCOMPARE(w.lengthUnitComboBox->currentIndex(), 0);
    QVERIFY(w.InductanceLabel->text() != QStringLiteral("n/a"));
    QCOMPARE(w.metalNames, metals);
    QCOMPARE(w.layerFunctions, functions);
}

void TestMainWindow::templateUnits_data()
{
    QTest::addColumn<QString>("dim");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("inductance");

    QTest::newRow("UM NH") << "DIM\nLNG UM\nIND NH\nEND DIM\n" << "um" << "nH";
    QTest::newRow("MM PH") << "DIM\nLNG MM\nIND PH\nEND DIM\n" << "mm" << "pH";
    QTest::newRow("M is metres, not mil") << "DIM\nLNG M\nIND H\nEND DIM\n" << "m" << "H";
    QTest::newRow("unknown unit keeps the box") << "DIM\nLNG FT\nIND XH\nEND DIM\n" << "cm" << "uH";
    QTest::newRow("no DIM block: first entries") << "" << "mil" << "H";
}

void TestMainWindow::templateUnits()
{
    QFETCH(QString, dim);
    QFETCH(QString, length);
    QFETCH(QString, inductance);

    MainWindow& w = open();
    w.lengthUnitComboBox->setCurrentIndex(4);
    w.inductanceUnitComboBox->setCurrentIndex(2);
    openTemplate(writeTemplate("u.son", minimalTemplate(3, QString(), dim)));
    QCOMPARE(w.lengthUnitComboBox->currentText(), length);
    QCOMPARE(w.inductanceUnitComboBox->currentText(), inductance);
    QVERIFY(w.InductanceLabel->text() != QStringLiteral("n/a"));
    if (!dim.contains("FT")) { // the template states the unit as the box shows it
        QCOMPARE(sonProject->dimensions.lng, length);
        QCOMPARE(sonProject->dimensions.ind, inductance);
    }

    // Opened again with the entries already current, the names still follow the boxes.
    openTemplate(writeTemplate("u.son", minimalTemplate(3, QString(), dim)));
    if (!dim.contains("FT"))
        QCOMPARE(sonProject->dimensions.ind, inductance);
}

// The annotations go into the written file and come back when it is opened.
void TestMainWindow::saveProjectWritesAnnotations()
{
    MainWindow& w = open();
    openTemplate(writeTemplate("s.son", minimalTemplate(4, "LIC 1\nANN #Vlt_FunctionSetup#,bridge\n")));
    w.metalNames = QStringList{"Gold", "Lossless", "Alu"};
    w.layerFunctions = QStringList{"spiral", "none", "bridge"};
    const QString saved = files.filePath("saved.son");
    QCOMPARE(w.SaveProject(saved), 0);
    QCOMPARE(sonProject->header.lines, (QStringList{"LIC 1", "ANN #Vlt_FunctionSetup#,spiral,none,bridge",
                                                    "ANN #Vlt_LayerSetup#,Gold,Lossless,Alu"}));
    QVERIFY(QFileInfo(files.filePath("sondata/saved")).isDir());

    w.metalNames.clear();
    w.layerFunctions.clear();
    QCOMPARE(w.SaveProject(files.filePath("empty.son")), 0);
    QCOMPARE(sonProject->header.lines.at(1), QStringLiteral("ANN #Vlt_FunctionSetup#,"));

    openTemplate(saved);
    QCOMPARE(w.metalNames, (QStringList{"Gold", "Lossless", "Alu"}));
    QCOMPARE(w.layerFunctions, (QStringList{"spiral", "none", "bridge"}));
    QCOMPARE(w.SaveProject(files.filePath("no/such/dir/x.son")), 1);
}

void TestMainWindow::unitChangesAndEstimate()
{
    MainWindow& w = open();
    w.tabWidget->setCurrentIndex(0);
    w.rsTurnsDoubleSpinBox->setValue(2);
    typeInto(w.rsSpiralWidthEdit, "10");
    typeInto(w.rsSpacingEdit, "5");
    typeInto(w.rsRadiusEdit, "50");
    QCOMPARE(w.InductanceLabel->text(), QStringLiteral("n/a"));
    QCOMPARE(w.SizeXLabel->text(), QStringLiteral("170 / 170"));
    typeInto(w.rsRadiusEdit, "60");
    QCOMPARE(w.SizeXLabel->text(), QStringLiteral("190 / 190"));
    typeInto(w.rsRadiusEdit, "50");

    openTemplate(exampleTemplate); // um, nH
    QCOMPARE(w.InductanceLabel->text(), QStringLiteral("0.767998"));

    w.lengthUnitComboBox->setCurrentText("mm");
    const double inMillimetres = w.InductanceLabel->text().toDouble();
    QCOMPARE(sonProject->dimensions.lng, QStringLiteral("mm"));
    w.lengthUnitComboBox->setCurrentText("um");
    QCOMPARE(w.rsSpiralWidthEdit->text(), QStringLiteral("10"));
    QCOMPARE(w.SizeXLabel->text(), QStringLiteral("170 / 170"));
    for (QLabel* label : w.findChildren<QLabel*>(QRegularExpression("UnitLabel$|Unitlabel$"))) {
        if (label != w.InductanceUnitLabel)
            QCOMPARE(label->text(), QStringLiteral("um"));
    }
    QCOMPARE(w.InductanceLabel->text(), QStringLiteral("0.767998"));
    QVERIFY(w.InductanceLabel->text().toDouble() < inMillimetres / 100);

    w.inductanceUnitComboBox->setCurrentText("pH");
    QCOMPARE(w.InductanceLabel->text(), QStringLiteral("767.998"));
    QCOMPARE(w.InductanceUnitLabel->text(), QStringLiteral("pH"));
    QCOMPARE(sonProject->dimensions.ind, QStringLiteral("pH"));
    QCOMPARE(w.SizeXLabel->text(), QStringLiteral("170 / 170"));

    // Each tab shows its own shape's estimate when it becomes current.
    w.tabWidget->setCurrentIndex(1);
    QVERIFY(w.InductanceLabel->text().contains(" to "));
    w.tabWidget->setCurrentIndex(2);
    QVERIFY(!w.InductanceLabel->text().contains(" to "));
}

// 41.2132 = (4 e + w + s) / (2 tan(pi / 8)) with e = 10 0.5 / sqrt 2. The
// widths of bridge, centre tap and feed and the check boxes do not refresh.
void TestMainWindow::minimumRadiusAndQuietInputs()
{
    MainWindow& w = open();
    w.tabWidget->setCurrentIndex(3);
    w.nsdSidesSpinBox->setValue(8);
    typeInto(w.nsdSpiralWidthEdit, "10");
    typeInto(w.nsdSpacingEdit, "10");
    QCOMPARE(w.nsdMinRadiusLabel->text(), QStringLiteral("(min > 41.2132)"));

    openTemplate(exampleTemplate);
    const QString before = w.InductanceLabel->text();
    const QString size = w.SizeXLabel->text();
    typeInto(w.nsdBridgeWidthEdit, "3");
    typeInto(w.nsdFeedSpacingEdit, "30");
    w.nsdFeedAutoCheckBox->setChecked(false);
    QVERIFY(w.nsdFeedSpacingEdit->isEnabled());
    w.nsdCenterTapCheckBox->setChecked(false);
    QVERIFY(!w.nsdBridgeWidthEdit->isEnabled());
    typeInto(w.nsdSpiralWidthEdit, "12"); // a connected input refreshes
    QVERIFY(w.SizeXLabel->text() != size);
    typeInto(w.nsdSpiralWidthEdit, "10");
    QCOMPARE(w.InductanceLabel->text(), before);

    w.tabWidget->setCurrentIndex(2);
    const QString round = w.InductanceLabel->text();
    typeInto(w.rsdBridgeWidthEdit, "2");
    typeInto(w.rsdFeedSpacingEdit, "40");
    w.rsdFeedAutoCheckBox->setChecked(false);
    w.rsdCenterTapCheckBox->setChecked(true);
    QVERIFY(w.rsdFeedSpacingEdit->isEnabled() && w.rsdBridgeWidthEdit->isEnabled());
    QCOMPARE(w.InductanceLabel->text(), round);
}

// No Enter, no change of focus: every keystroke refreshes the estimate.
void TestMainWindow::estimateFollowsKeystrokes()
{
    MainWindow& w = open();
    w.tabWidget->setCurrentIndex(0);
    w.rsTurnsDoubleSpinBox->setValue(2);
    w.rsSpiralWidthEdit->setText("10");
    w.rsSpacingEdit->setText("5");
    w.rsRadiusEdit->clear();
    QTest::keyClicks(w.rsRadiusEdit, "5");
    QCOMPARE(w.SizeXLabel->text(), QStringLiteral("80 / 80"));
    QTest::keyClicks(w.rsRadiusEdit, "0");
    QCOMPARE(w.SizeXLabel->text(), QStringLiteral("170 / 170"));
    QTest::keyClick(w.rsRadiusEdit, Qt::Key_Backspace);
    QCOMPARE(w.SizeXLabel->text(), QStringLiteral("80 / 80"));
}

void TestMainWindow::invalidFieldShowsNotAvailable_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("empty width") << "rsSpiralWidthEdit" << 0 << "" << "Width is empty or not a number.";
    QTest::newRow("zero radius") << "nsRadiusEdit" << 1 << "0" << "Inner radius 0 um is outside 0.001 to 1e+06 um.";
    QTest::newRow("unparsable spacing") << "rsdSpacingEdit" << 2 << "." << "Spacing is empty or not a number.";
    QTest::newRow("empty centre tap width") << "nsdBridgeWidthEdit" << 3 << "" << "Center tap width is empty or not a number.";
}

// While a field is refused the estimate shows "n/a", not a stale value, and
// the list names the field; a sound value brings both back.
void TestMainWindow::invalidFieldShowsNotAvailable()
{
    QFETCH(QString, edit);
    QFETCH(int, tab);
    QFETCH(QString, text);
    QFETCH(QString, error);

    MainWindow& w = open();
    openTemplate(exampleTemplate);
    w.tabWidget->setCurrentIndex(tab);
    auto* field = w.findChild<QLineEdit*>(edit);
    QVERIFY(field);
    const QString before = field->text();
    const QString inductance = w.InductanceLabel->text();
    const QString size = w.SizeXLabel->text();
    QVERIFY(inductance != QLatin1String("n/a"));

    field->setText(text);
    QCOMPARE(w.InductanceLabel->text(), QStringLiteral("n/a"));
    QCOMPARE(w.SizeXLabel->text(), QStringLiteral("n/a"));
    auto* panel = w.findChild<cProblemsPanel*>();
    QVERIFY(panel->rowTexts().contains("error: " + error));
    QVERIFY(!panel->isHidden());

    field->setText(before);
    QCOMPARE(w.InductanceLabel->text(), inductance);
    QCOMPARE(w.SizeXLabel->text(), size);
    QVERIFY(!spiralHasProblem(panel->problems(), cSpiralProblem::Error));
}

// Changing the length unit away from the template's shows the warning at
// once, with the factor; going back removes it.
void TestMainWindow::unitChangeWarnsAtOnce()
{
    MainWindow& w = open();
    openTemplate(exampleTemplate);
    auto* panel = w.findChild<cProblemsPanel*>();
    const QString warning = "warning: Length unit mm differs from the template's um: its box, layers and metal "
                            "thicknesses would be read in mm, 1000 times larger.";
    QVERIFY(!panel->rowTexts().contains(warning));
    w.lengthUnitComboBox->setCurrentText("mm");
    QVERIFY(panel->rowTexts().contains(warning));
    w.tabWidget->setCurrentIndex(3);
    QVERIFY(panel->rowTexts().contains(warning));
    w.lengthUnitComboBox->setCurrentText("um");
    QVERIFY(!panel->rowTexts().contains(warning));

    // A template in mil read with mm: the factor follows the units.
    w.lengthUnitComboBox->setCurrentText("mil");
    QVERIFY(panel->rowTexts().contains("warning: Length unit mil differs from the template's um: its box, layers and "
                                       "metal thicknesses would be read in mil, 25.4 times larger."));
}

// The list comes under the view and its electrical model, as wide as the
// view; errors, warnings and notes in this order.
void TestMainWindow::problemsUnderTheView()
{
    MainWindow& w = open();
    openTemplate(exampleTemplate);
    auto* panel = w.findChild<cProblemsPanel*>();
    QVERIFY(panel);
    auto* outer = qobject_cast<QBoxLayout*>(panel->parentWidget()->layout());
    QVERIFY(outer);
    QCOMPARE(outer->indexOf(w.layoutView), 0);
    QVERIFY(outer->itemAt(1)->widget()->isAncestorOf(w.electricalPanel));
    QCOMPARE(outer->indexOf(panel), 2);

    w.tabWidget->setCurrentIndex(2);
    w.rsdFeedAutoCheckBox->setChecked(false);
    w.rsdFeedSpacingEdit->setText("100");
    w.rsdSpacingEdit->setText("");
    const QStringList rows = panel->rowTexts();
    QVERIFY2(rows.size() >= 1 && rows.first().startsWith("error: Spacing"), qPrintable(rows.join('|')));
    w.rsdSpacingEdit->setText("10");
    QVERIFY(panel->rowTexts().first().startsWith("warning: Feed spacing to large! 100 um"));
    QVERIFY(panel->rowTexts().last().startsWith("note: "));
}

void TestMainWindow::commaTyped_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::newRow("width") << "rsSpiralWidthEdit" << "12,5" << "12.5";
    QTest::newRow("frequency") << "electricalFrequencyEdit" << "2,4" << "2.4";
    QTest::newRow("turns") << "nsTurnsDoubleSpinBox" << "2,5" << "2.5";
}

// A comma typed is the decimal point, shown as one: "12,5" is 12.5, never 125.
void TestMainWindow::commaTyped()
{
    QFETCH(QString, field);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    MainWindow& w = open();
    QLocale::setDefault(QLocale::c());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.tabWidget->setCurrentIndex(field.startsWith("ns") ? 1 : 0);
    QWidget* widget = w.findChild<QWidget*>(field);
    QVERIFY(widget);
    auto* edit = qobject_cast<QLineEdit*>(widget);
    auto* spin = qobject_cast<QAbstractSpinBox*>(widget);
    if (spin)
        spin->findChild<QLineEdit*>()->clear();
    else
        edit->clear();
    widget->setFocus();
    QTest::keyClicks(widget, keys);
    QCOMPARE(spin ? spin->text() : edit->text(), shown);
    if (spin)
        QCOMPARE(w.nsTurnsDoubleSpinBox->value(), 2.5);
    else if (field == QLatin1String("rsSpiralWidthEdit"))
        QCOMPARE(w.formParameters(0).spiralWidth, 12.5);
}

void TestMainWindow::turnsStepOnTheGrid_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<int>("steps");
    QTest::addColumn<double>("to");
    QTest::newRow("on the grid, up") << 3.25 << 1 << 3.5;
    QTest::newRow("on the grid, down") << 3.25 << -1 << 3.0;
    QTest::newRow("off the grid, up to the next") << 3.3 << 1 << 3.5;
    QTest::newRow("off the grid, down to the next") << 3.3 << -1 << 3.25;
    QTest::newRow("off the grid, two up") << 3.3 << 2 << 3.75;
    QTest::newRow("off the grid, page down") << 3.3 << -10 << 1.0;
    QTest::newRow("at the top") << 99.99 << 1 << 99.99;
}

// The arrows of the quarter-turn boxes land on quarter turns.
void TestMainWindow::turnsStepOnTheGrid()
{
    QFETCH(double, from);
    QFETCH(int, steps);
    QFETCH(double, to);
    MainWindow& w = open();
    for (QDoubleSpinBox* turns : {static_cast<QDoubleSpinBox*>(w.rsTurnsDoubleSpinBox),
                                  static_cast<QDoubleSpinBox*>(w.nsTurnsDoubleSpinBox)}) {
        turns->setValue(from);
        turns->stepBy(steps);
        QCOMPARE(turns->value(), to);
    }
}

void TestMainWindow::everyFieldShown_data()
{
    QTest::addColumn<int>("tab");
    for (int tab = 0; tab < 5; ++tab)
        QTest::newRow(qPrintable(QStringLiteral("tab %1 at 1280 x 800").arg(tab))) << tab;
}

// In a window that fills a 1280 x 800 screen, every input of the current tab,
// the estimate and Create are in sight without scrolling, with problems listed.
void TestMainWindow::everyFieldShown()
{
    QFETCH(int, tab);
    MainWindow& w = open();
    openTemplate(exampleTemplate);
    w.tabWidget->setCurrentIndex(tab);
    w.resize(QSize(1280, 800) - windowFrameAllowance);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.findChild<cProblemsPanel*>()->isVisible());
    QWidget* viewport = w.inputScrollArea->viewport();
    const QRect seen = viewport->rect();
    QList<QWidget*> fields = w.tabWidget->currentWidget()->findChildren<QWidget*>();
    fields << w.groupBox_4 << w.CreateSpiralButton;
    for (QWidget* field : fields) {
        if (!field->isVisibleTo(&w) || (!qobject_cast<QLineEdit*>(field) && !qobject_cast<QAbstractSpinBox*>(field)
                                        && !qobject_cast<QAbstractButton*>(field) && field != w.groupBox_4))
            continue;
        const QRect at(field->mapTo(viewport, QPoint(0, 0)), field->size());
        QVERIFY2(seen.contains(at), qPrintable(field->objectName()));
    }
}

// On a short screen (a small one at twice the scale) the inputs, the
// estimate, Create, the electrical model and the problems are one column
// that scrolls as one; the view has the right side to itself.
void TestMainWindow::shortScreenScrollsAsOne()
{
    MainWindow& w = open();
    openTemplate(exampleTemplate);
    w.resize(640, 400);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* problems = w.findChild<cProblemsPanel*>();
    for (QWidget* part : {static_cast<QWidget*>(w.tabWidget), static_cast<QWidget*>(w.groupBox_4),
                          static_cast<QWidget*>(w.CreateSpiralButton), static_cast<QWidget*>(w.electricalPanel),
                          static_cast<QWidget*>(problems)})
        QVERIFY(w.inputWidget->isAncestorOf(part));
    QScrollBar* bar = w.inputScrollArea->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    w.inputScrollArea->ensureWidgetVisible(w.CreateSpiralButton);
    QVERIFY(bar->value() > 0);

    // Taller again: the panels go back under the view.
    w.resize(1000, 760);
    QVERIFY(!w.inputWidget->isAncestorOf(w.electricalPanel) && !w.inputWidget->isAncestorOf(problems));
    QCOMPARE(problems->parentWidget(), w.layoutView->parentWidget());
}

void TestMainWindow::unsavedLayersAskedAtClose_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("saveAs"); // "": the save dialog is cancelled
    QTest::addColumn<bool>("closed");
    QTest::newRow("Discard closes") << int(QMessageBox::Discard) << "" << true;
    QTest::newRow("Cancel stays open") << int(QMessageBox::Cancel) << "" << false;
    QTest::newRow("Save, then cancelled, stays open") << int(QMessageBox::Save) << "" << false;
    QTest::newRow("Save writes and closes") << int(QMessageBox::Save) << "kept.son" << true;
}

// A layer change not saved as a template is not lost without a question.
void TestMainWindow::unsavedLayersAskedAtClose()
{
    QFETCH(int, answer);
    QFETCH(QString, saveAs);
    QFETCH(bool, closed);
    MainWindow& w = open();
    openTemplate(exampleTemplate);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Changed in the dialog, and not saved when asked.
    fake.questionAnswers << QMessageBox::No;
    editLayerFunction(w, 2, "spiral");
    fake.asked.clear();

    const QString saved = saveAs.isEmpty() ? QString() : files.filePath(saveAs);
    fake.questionAnswers << QMessageBox::StandardButton(answer);
    fake.saveAnswers << saved;
    QCOMPARE(w.close(), closed);
    QCOMPARE(fake.asked.first(), QStringLiteral("question|Volutor|The layer setup was changed and not saved.\nSave "
                                                "it as a template before closing?"));
    QCOMPARE(fake.lastDefault, QMessageBox::Save);
    if (!saved.isEmpty()) {
        cSonProject* back = nullptr;
        QCOMPARE(sonnetFileRead(saved, &back), 0);
        std::unique_ptr<cSonProject> project(back);
        QVERIFY(project->header.lines.contains("ANN #Vlt_FunctionSetup#,spiral,bridge,spiral"));
    }
    // Asked once: a second close after saving or discarding asks nothing.
    if (closed) {
        fake.asked.clear();
        w.close();
        QVERIFY(answer == QMessageBox::Discard || fake.asked.isEmpty());
    }
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
