// The "Electrical" group of the window: where it sits, the five numbers for
// every shape, the frequency field, large spirals computed off the UI
// thread, the classic label's tooltip and the SPICE export.

#include "testclock.h"
#include "electricalpanel.h"
#include "nsidedspiral.h"
#include "sonnetstream.h"
#include "windowtest.h"

#include <QAction>
#include <QtTest>

namespace {
const QString exampleTemplate = QStringLiteral(VOLUTOR_EXAMPLES "/rfic-2metal-um.son");

QList<QLabel*> values(ElectricalPanel* panel)
{
    return {panel->inductanceLabel, panel->resistanceDcLabel, panel->resistanceAcLabel, panel->qualityLabel,
            panel->resonanceLabel};
}

bool showsNumbers(ElectricalPanel* panel)
{
    for (QLabel* label : values(panel)) {
        bool ok = false;
        label->text().toDouble(&ok);
        if (!ok)
            return false;
    }
    return true;
}
} // namespace

class TestElectricalPanel : public QObject
{
    Q_OBJECT

    QTemporaryDir settingsDir;
    QTemporaryDir files;
    QTemporaryDir home;
    cFakeDialogs fake;

    ElectricalPanel* panelOf(MainWindow& window) { return window.findChild<ElectricalPanel*>("electricalPanel"); }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void underTheView();
    void noTemplate();
    void everyShape_data();
    void everyShape();
    void frequencyField();
    void largeSpiralOffTheUiThread();
    void classicLabelKeepsItsText();
    void spiceExport();
};

void TestElectricalPanel::initTestCase()
{
    QVERIFY(settingsDir.isValid() && home.isValid());
    isolateSettings(settingsDir);
    isolateHome(home);
}

void TestElectricalPanel::init()
{
    fake = cFakeDialogs();
}

void TestElectricalPanel::cleanup()
{
    dropTemplate();
}

void TestElectricalPanel::underTheView()
{
    auto window = windowWithTemplate(fake, exampleTemplate);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    ElectricalPanel* panel = panelOf(*window);
    QVERIFY(panel);
    QCOMPARE(panel->title(), QStringLiteral("Electrical"));
    // Under the view, in its column: the inputs keep the height of the screen.
    QWidget* view = window->layoutView;
    const int viewBottom = view->mapTo(window.get(), QPoint(0, view->height())).y();
    const QPoint panelTop = panel->mapTo(window.get(), QPoint(0, 0));
    QVERIFY(panelTop.y() >= viewBottom);
    QVERIFY(qAbs(panelTop.x() - view->mapTo(window.get(), QPoint(0, 0)).x()) <= 5);
    for (QWidget* w : {static_cast<QWidget*>(panel->inductanceLabel), static_cast<QWidget*>(panel->qualityLabel),
                       static_cast<QWidget*>(panel->resistanceAcLabel), static_cast<QWidget*>(panel->resonanceLabel),
                       static_cast<QWidget*>(panel->resistanceDcLabel)})
        QVERIFY(!w->toolTip().isEmpty());
    QVERIFY(panel->inductanceLabel->toolTip().contains("reference planes"));
}

void TestElectricalPanel::noTemplate()
{
    clearSettings();
    MainWindow window;
    window.setDialogs(&fake);
    ElectricalPanel* panel = panelOf(window);
    for (QLabel* label : values(panel))
        QCOMPARE(label->text(), QStringLiteral("n/a"));
    QCOMPARE(panel->statusLabel->text(), QStringLiteral("no template loaded"));
}

void TestElectricalPanel::everyShape_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("round") << 0;
    QTest::newRow("n-sided") << 1;
    QTest::newRow("round differential") << 2;
    QTest::newRow("n-sided differential") << 3;
}

void TestElectricalPanel::everyShape()
{
    QFETCH(int, tab);
    auto window = windowWithTemplate(fake, exampleTemplate);
    window->tabWidget->setCurrentIndex(tab);
    ElectricalPanel* panel = panelOf(*window);
    QTRY_VERIFY_WITH_TIMEOUT(panel->ready(), hungAfterMs);
    QVERIFY2(showsNumbers(panel), qPrintable(panel->inductanceLabel->text() + " " + panel->qualityLabel->text()));
    QCOMPARE(panel->inductanceUnitLabel->text(), window->InductanceUnitLabel->text());
    QCOMPARE(panel->frequencyUnitLabel->text(), QStringLiteral("GHz"));
    QCOMPARE(panel->inductanceLabel->text(), sonnetNumberText(panel->model().inductance * 1e9));
    QVERIFY(!panel->statusLabel->toolTip().isEmpty());
}

// The field is in the template's frequency unit; a new frequency changes
// R(f) and Q(f), not L or R (DC).
void TestElectricalPanel::frequencyField()
{
    auto window = windowWithTemplate(fake, exampleTemplate);
    ElectricalPanel* panel = panelOf(*window);
    QCOMPARE(panel->frequencyEdit->text(), QStringLiteral("1"));
    QCOMPARE(panel->frequency(), 1e9);
    const QString l = panel->inductanceLabel->text();
    const QString rdc = panel->resistanceDcLabel->text();
    const QString rac = panel->resistanceAcLabel->text();
    panel->frequencyEdit->setText("5");
    Q_EMIT panel->frequencyEdit->editingFinished();
    QCOMPARE(panel->frequency(), 5e9);
    QCOMPARE(panel->inductanceLabel->text(), l);
    QCOMPARE(panel->resistanceDcLabel->text(), rdc);
    QVERIFY(panel->resistanceAcLabel->text() != rac);
    QCOMPARE(panel->qualityLabel->text(), sonnetNumberText(panel->model().qualityFactor(5e9)));
}

// 60 turns: computed on the worker; the numbers read "..." until they come.
void TestElectricalPanel::largeSpiralOffTheUiThread()
{
    auto window = windowWithTemplate(fake, exampleTemplate);
    window->tabWidget->setCurrentIndex(0);
    ElectricalPanel* panel = panelOf(*window);
    QSignalSpy shown(panel, &ElectricalPanel::modelShown);
    window->rsTurnsDoubleSpinBox->setValue(60);
    QVERIFY(!panel->ready());
    QCOMPARE(panel->inductanceLabel->text(), QStringLiteral("..."));
    QCOMPARE(panel->statusLabel->text(), QStringLiteral("computing ..."));
    // A change while the worker runs: only the last spiral is shown.
    window->rsTurnsDoubleSpinBox->setValue(61);
    QTRY_VERIFY_WITH_TIMEOUT(panel->ready(), hungAfterMs);
    QVERIFY(showsNumbers(panel));
    QCOMPARE(shown.count(), 1);
    QVERIFY(panel->model().segments > 36 * 60);
}

void TestElectricalPanel::classicLabelKeepsItsText()
{
    auto window = windowWithTemplate(fake, exampleTemplate);
    window->tabWidget->setCurrentIndex(1);
    // The tab's first-start values: 8 sides, 2 turns, radius 25, width and spacing 10 (um, nH).
    cNSidedSpiral classic(8, 2, 25, 10, 10, 10, nullptr, nullptr);
    QCOMPARE(window->InductanceLabel->text(), classic.estimatedInductanceText(1e-6, 1e9));
    QVERIFY(window->InductanceLabel->toolTip().contains("current-sheet"));
    QVERIFY(window->InductanceLabel->toolTip().contains("Wheeler"));
}

void TestElectricalPanel::spiceExport()
{
    auto window = windowWithTemplate(fake, exampleTemplate);
    window->tabWidget->setCurrentIndex(2);
    auto* action = window->findChild<QAction*>("actionExportSpice");
    QVERIFY(action);
    QVERIFY(window->menu_File->actions().contains(action));
    const QString path = files.filePath("spiral.cir");
    fake.saveAnswers << path;
    action->trigger();
    QCOMPARE(fake.asked.value(0), "save|Export SPICE Model|" + home.filePath("Documents/spiral.cir")
                                      + "|SPICE Files (*.cir);;All Files (*.*)");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.contains(".subckt spiral p1 p2 ct gnd\n"));

    // Cancelled: nothing asked further, nothing written.
    fake.asked.clear();
    action->trigger();
    QCOMPARE(fake.asked.size(), 1);

    dropTemplate();
    clearSettings();
    MainWindow bare;
    bare.setDialogs(&fake);
    fake.asked.clear();
    bare.findChild<QAction*>("actionExportSpice")->trigger();
    QVERIFY(fake.asked.value(0).startsWith("critical|"));
}

QTEST_MAIN(TestElectricalPanel)
#include "tst_electricalpanel.moc"
