// The "Electrical" group of the window: where it sits, the six numbers for
// every shape (those at the frequency from the filament solve, as
// volutor-batch estimate gives them), the frequency field, large spirals and
// every solve computed off the UI thread, the classic label's tooltip and the
// SPICE export (solved off the UI thread, writing what is shown).

#include "testclock.h"
#include "../batch/batchrun.h"
#include "electricalpanel.h"
#include "electricalplotdialog.h"
#include "resultsdialog.h"
#include "nsidedspiral.h"
#include "sonnetstream.h"
#include "spicemodel.h"
#include "windowtest.h"

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {

QList<QLabel*> values(ElectricalPanel* panel)
{
    return {panel->inductanceLabel, panel->resistanceDcLabel, panel->resistanceAcLabel,
            panel->effectiveInductanceLabel, panel->qualityLabel, panel->resonanceLabel};
}

// The numbers at the frequency, in the order of the labels below.
QList<QLabel*> atFrequency(ElectricalPanel* panel)
{
    return {panel->resistanceAcLabel, panel->effectiveInductanceLabel, panel->qualityLabel, panel->resonanceLabel};
}

// A number in every label (L_eff and Q may read "above self-resonance":
// a 60-turn spiral resonates below 1 GHz).
bool showsNumbers(ElectricalPanel* panel)
{
    for (QLabel* label : values(panel)) {
        bool ok = false;
        label->text().toDouble(&ok);
        const bool above = label->text() == QLatin1String("above self-resonance")
            && (label == panel->qualityLabel || label == panel->effectiveInductanceLabel);
        if (!ok && !above)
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
    void oneBuildPerKeystroke_data();
    void oneBuildPerKeystroke();
    void refusedFieldShowsNoNumbers_data();
    void refusedFieldShowsNoNumbers();
    void frequencyFollowsKeystrokes();
    void aboveSelfResonanceFits();
    void refusedValueIsNotExported();
    void plot_data();
    void plot();
    void sameNumbersAsEstimate_data();
    void sameNumbersAsEstimate();
    void solvePendingShowsDcAtOnce();
    void exportWritesWhatIsShown_data();
    void exportWritesWhatIsShown();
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
    QTRY_VERIFY_WITH_TIMEOUT(panel->frequencyReady(), hungAfterMs);
    QVERIFY2(showsNumbers(panel), qPrintable(panel->inductanceLabel->text() + " " + panel->qualityLabel->text()));
    // The numbers at the frequency come from the filament solve.
    QVERIFY(panel->model().frequencySolved());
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
    QTRY_VERIFY_WITH_TIMEOUT(panel->frequencyReady(), hungAfterMs);
    const QString rac = panel->resistanceAcLabel->text();
    panel->frequencyEdit->setText("5");
    Q_EMIT panel->frequencyEdit->editingFinished();
    QCOMPARE(panel->frequency(), 5e9);
    QTRY_VERIFY_WITH_TIMEOUT(panel->frequencyReady(), hungAfterMs);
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
    QTRY_VERIFY_WITH_TIMEOUT(panel->frequencyReady(), hungAfterMs);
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

// One keystroke checks the spiral once and builds it once, for the problems
// list, the estimate, the electrical panel and the view alike; a keystroke in
// the frequency field neither checks nor builds.
void TestElectricalPanel::oneBuildPerKeystroke_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("withTemplate");
    QTest::addColumn<int>("builds");
    QTest::addColumn<int>("checks");
    QTest::newRow("round radius") << 0 << "rsRadiusEdit" << true << 1 << 1;
    QTest::newRow("n-sided width") << 1 << "nsSpiralWidthEdit" << true << 1 << 1;
    QTest::newRow("round differential spacing") << 2 << "rsdSpacingEdit" << true << 1 << 1;
    QTest::newRow("n-sided differential radius") << 3 << "nsdRadiusEdit" << true << 1 << 1;
    QTest::newRow("frequency") << 2 << "electricalFrequencyEdit" << true << 0 << 0;
    // Without a template the view draws the spiral in an assumed box.
    QTest::newRow("round radius, no template") << 0 << "rsRadiusEdit" << false << 1 << 1;
}

void TestElectricalPanel::oneBuildPerKeystroke()
{
    QFETCH(int, tab);
    QFETCH(QString, field);
    QFETCH(bool, withTemplate);
    QFETCH(int, builds);
    QFETCH(int, checks);
    clearSettings();
    std::unique_ptr<MainWindow> window =
        withTemplate ? windowWithTemplate(fake, exampleTemplate) : std::make_unique<MainWindow>();
    window->tabWidget->setCurrentIndex(tab);
    ElectricalPanel* panel = panelOf(*window);
    QTRY_VERIFY_WITH_TIMEOUT(panel->ready(), hungAfterMs);
    auto* edit = window->findChild<QLineEdit*>(field);
    QVERIFY(edit);
    edit->setFocus();
    edit->end(false);
    const cSpiralWorkCount before = spiralWorkCount();
    QTest::keyClick(edit, Qt::Key_5);
    // The worker (above 100 segments) models the spiral built already.
    QTRY_VERIFY_WITH_TIMEOUT(panel->ready(), hungAfterMs);
    const cSpiralWorkCount after = spiralWorkCount();
    QCOMPARE(after.builds - before.builds, builds);
    QCOMPARE(after.checks - before.checks, checks);
}

// While a field holds no value the panel reads "n/a" with the reason,
// never the numbers of the spiral before; a spiral computed on the worker
// that arrives after the field was emptied is not shown either.
void TestElectricalPanel::refusedFieldShowsNoNumbers_data()
{
    QTest::addColumn<double>("turns");
    QTest::newRow("computed at once") << 2.0;
    QTest::newRow("computed on the worker") << 60.0;
}

void TestElectricalPanel::refusedFieldShowsNoNumbers()
{
    QFETCH(double, turns);
    auto window = windowWithTemplate(fake, exampleTemplate);
    window->tabWidget->setCurrentIndex(0);
    ElectricalPanel* panel = panelOf(*window);
    window->rsTurnsDoubleSpinBox->setValue(turns);
    window->rsRadiusEdit->setText("");
    for (QLabel* label : values(panel))
        QCOMPARE(label->text(), QStringLiteral("n/a"));
    QVERIFY2(panel->statusLabel->text().contains("Inner radius"), qPrintable(panel->statusLabel->text()));
    QCOMPARE(window->InductanceLabel->text(), QStringLiteral("n/a"));
    QTest::qWait(50); // a worker's late result has time to arrive
    QCoreApplication::processEvents();
    QCOMPARE(panel->inductanceLabel->text(), QStringLiteral("n/a"));
    window->rsRadiusEdit->setText("40");
    QTRY_VERIFY_WITH_TIMEOUT(panel->frequencyReady(), hungAfterMs);
    QVERIFY(showsNumbers(panel));
}

// Typed, not confirmed: R(f) and Q(f) follow each keystroke; an empty field
// gives "n/a" for them, L and R (DC) stay.
void TestElectricalPanel::frequencyFollowsKeystrokes()
{
    auto window = windowWithTemplate(fake, exampleTemplate);
    ElectricalPanel* panel = panelOf(*window);
    QTRY_VERIFY_WITH_TIMEOUT(panel->ready(), hungAfterMs);
    const QString l = panel->inductanceLabel->text();
    panel->frequencyEdit->selectAll();
    QTest::keyClick(panel->frequencyEdit, Qt::Key_Backspace);
    QCOMPARE(panel->resistanceAcLabel->text(), QStringLiteral("n/a"));
    QCOMPARE(panel->qualityLabel->text(), QStringLiteral("n/a"));
    QCOMPARE(panel->inductanceLabel->text(), l);
    QVERIFY(!panel->unavailableReason().isEmpty());
    QTest::keyClicks(panel->frequencyEdit, "3");
    QTRY_VERIFY_WITH_TIMEOUT(panel->frequencyReady(), hungAfterMs);
    QCOMPARE(panel->qualityLabel->text(), sonnetNumberText(panel->model().qualityFactor(3e9)));
    QTest::keyClick(panel->frequencyEdit, Qt::Key_5);
    QTRY_VERIFY_WITH_TIMEOUT(panel->frequencyReady(), hungAfterMs);
    const double q = panel->model().qualityFactor(35e9);
    QCOMPARE(panel->qualityLabel->text(), q < 0 ? QStringLiteral("above self-resonance") : sonnetNumberText(q));
}

// Above self-resonance L_eff and Q read as words, without a unit, and the
// panel still shows every row at the window's size: the words wrap instead
// of pushing the right-hand column out of sight.
void TestElectricalPanel::aboveSelfResonanceFits()
{
    auto window = windowWithTemplate(fake, exampleTemplate);
    window->resize(1100, 760);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    ElectricalPanel* panel = panelOf(*window);
    panel->frequencyEdit->setText("1000");
    QTRY_VERIFY_WITH_TIMEOUT(panel->frequencyReady(), hungAfterMs);
    QCOMPARE(panel->effectiveInductanceLabel->text(), QStringLiteral("above self-resonance"));
    QCOMPARE(panel->qualityLabel->text(), QStringLiteral("above self-resonance"));
    QVERIFY(!panel->effectiveInductanceUnitLabel->isVisible());
    auto* area = window->findChild<QScrollArea*>("electricalArea");
    QVERIFY(area);
    QTRY_VERIFY(!area->horizontalScrollBar()->isVisible() && !area->verticalScrollBar()->isVisible());
    QVERIFY(panel->resonanceUnitLabel->visibleRegion().boundingRect().width() == panel->resonanceUnitLabel->width());
    QVERIFY(!panel->statusLabel->visibleRegion().isEmpty());
    // Back below it, the number has its unit again.
    panel->frequencyEdit->setText("1");
    QTRY_VERIFY_WITH_TIMEOUT(panel->frequencyReady(), hungAfterMs);
    QVERIFY(panel->effectiveInductanceUnitLabel->isVisible());
}

// The SPICE export writes the model shown, or refuses with the reason the
// panel shows none: no file is asked for.
void TestElectricalPanel::refusedValueIsNotExported()
{
    auto window = windowWithTemplate(fake, exampleTemplate);
    window->tabWidget->setCurrentIndex(1);
    window->nsSpacingEdit->setText("");
    const QString path = files.filePath("refused.cir");
    fake.saveAnswers << path;
    window->findChild<QAction*>("actionExportSpice")->trigger();
    QCOMPARE(fake.asked.size(), 1);
    QVERIFY2(fake.asked.value(0).startsWith("critical|") && fake.asked.value(0).contains("Spacing"),
             qPrintable(fake.asked.value(0)));
    QVERIFY(!QFileInfo::exists(path));
}

// "Plot ...": L_eff, R and Q in each mode the shape has, the self-resonance
// marked in every panel and the Q peak in Q's, the filament solve drawn
// when the worker has it; the plot exports, and follows the form.
void TestElectricalPanel::plot_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("modes");
    QTest::newRow("round") << 0 << QStringList {"single-ended"};
    QTest::newRow("round differential") << 2 << QStringList {"differential", "single-ended"};
}

void TestElectricalPanel::plot()
{
    QFETCH(int, tab);
    QFETCH(QStringList, modes);
    auto window = windowWithTemplate(fake, exampleTemplate);
    window->tabWidget->setCurrentIndex(tab);
    ElectricalPanel* panel = panelOf(*window);
    QTRY_VERIFY_WITH_TIMEOUT(panel->frequencyReady(), hungAfterMs);
    panel->plotButton->click();
    auto* dialog = window->findChild<cElectricalPlotDialog*>("electricalPlotDialog");
    QVERIFY(dialog && dialog->isVisible());
    // The panel's solve, drawn as it is.
    QVERIFY(dialog->solved());
    const cResultsPlot& plot = dialog->plot();
    QCOMPARE(plot.panels.size(), 3);
    for (const cPlotPanel& p : plot.panels) {
        QStringList labels;
        for (const cPlotCurve& curve : p.curves) {
            labels << curve.label;
            QVERIFY2(curve.points.size() > 10, qPrintable(p.title + " " + curve.label));
        }
        QCOMPARE(labels, modes);
    }
    const double srf = panel->model().selfResonance();
    QVERIFY(std::isfinite(srf));
    // The panel's self-resonance: one solve on one screen.
    QCOMPARE(plot.panels[0].markers.value(0).x, srf / 1e9);
    QCOMPARE(panel->resonanceLabel->text(), sonnetNumberText(srf / 1e9));
    QVERIFY(plot.panels[0].markers.value(0).label.startsWith("SRF "));
    bool peak = false;
    for (const cPlotMarker& marker : plot.panels[2].markers)
        peak = peak || marker.label.startsWith("Q peak ");
    QVERIFY(peak);

    const QString svg = files.filePath(QStringLiteral("plot%1.svg").arg(tab));
    fake.saveAnswers << svg;
    dialog->exportButton->click();
    QFile file(svg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("<svg"));

    // A refused value: no curves and no export, with the reason.
    const QStringList radius = {"rsRadiusEdit", "", "rsdRadiusEdit"};
    window->findChild<QLineEdit*>(radius.at(tab))->setText("");
    QVERIFY(dialog->plot().panels[0].curves.isEmpty());
    QVERIFY(dialog->statusLabel->text().contains("Inner radius"));
    fake.asked.clear();
    dialog->exportButton->setEnabled(true);
    dialog->exportPlot();
    QVERIFY(fake.asked.value(0).startsWith("critical|"));
}

// The panel and volutor-batch estimate give the same numbers for the same
// spiral: R(f), L_eff, Q and the self-resonance from one filament solve.
void TestElectricalPanel::sameNumbersAsEstimate_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("fields"); // object name, text
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("round") << 0
                           << QStringList {"rsSpiralWidthEdit", "8", "rsSpacingEdit", "3", "rsRadiusEdit", "30",
                                           "rsBridgeWidthEdit", "6"}
                           << QStringList {"--shape", "round", "--turns", "2.75", "--width", "8", "--spacing", "3",
                                           "--radius", "30", "--bridge-width", "6"};
    QTest::newRow("round differential")
        << 2 << QStringList {"rsdSpiralWidthEdit", "10", "rsdSpacingEdit", "5", "rsdRadiusEdit", "50"}
        << QStringList {"--shape", "diff", "--turns", "3", "--width", "10", "--spacing", "5", "--radius", "50"};
}

void TestElectricalPanel::sameNumbersAsEstimate()
{
    QFETCH(int, tab);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, arguments);
    auto window = windowWithTemplate(fake, exampleTemplate);
    window->tabWidget->setCurrentIndex(tab);
    if (tab == 0)
        window->rsTurnsDoubleSpinBox->setValue(2.75);
    else
        window->rsdTurnsSpinBox->setValue(3);
    for (int i = 0; i + 1 < fields.size(); i += 2)
        window->findChild<QLineEdit*>(fields.at(i))->setText(fields.at(i + 1));
    ElectricalPanel* panel = panelOf(*window);
    panel->frequencyEdit->setText("2.4");
    QTRY_VERIFY_WITH_TIMEOUT(panel->frequencyReady(), hungAfterMs);
    const Run run = batch(QStringList {"estimate", "--template", exampleTemplate, "--frequency", "2.4G", "--format",
                                       "json"}
                          + arguments);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
    auto text = [&json](const char* key, double factor) {
        return sonnetNumberText(json.value(QLatin1String(key)).toDouble() / factor);
    };
    QCOMPARE(panel->inductanceLabel->text(), text("inductance", 1e-9));
    QCOMPARE(panel->resistanceDcLabel->text(), text("resistance_dc", 1));
    QCOMPARE(panel->resistanceAcLabel->text(), text("resistance_ac", 1));
    QCOMPARE(panel->effectiveInductanceLabel->text(), text("inductance_effective", 1e-9));
    QCOMPARE(panel->qualityLabel->text(), text("quality_factor", 1));
    QCOMPARE(panel->resonanceLabel->text(), text("self_resonance", 1e9));
    QVERIFY(panel->statusLabel->text().contains("filament solve"));
}

// While the solve for a new frequency runs, the DC numbers stay and those
// at the frequency read "..." (never the old frequency's); then they come.
void TestElectricalPanel::solvePendingShowsDcAtOnce()
{
    auto window = windowWithTemplate(fake, exampleTemplate);
    window->tabWidget->setCurrentIndex(1);
    ElectricalPanel* panel = panelOf(*window);
    QSignalSpy solved(panel, &ElectricalPanel::frequencyShown);
    QTRY_VERIFY_WITH_TIMEOUT(panel->frequencyReady(), hungAfterMs);
    const QString l = panel->inductanceLabel->text();
    const QString rdc = panel->resistanceDcLabel->text();
    // Far above every self-resonance of the example: a band of its own.
    panel->frequencyEdit->setText("90");
    QVERIFY(!panel->frequencyReady());
    QCOMPARE(panel->inductanceLabel->text(), l);
    QCOMPARE(panel->resistanceDcLabel->text(), rdc);
    for (QLabel* label : atFrequency(panel))
        QCOMPARE(label->text(), QStringLiteral("..."));
    QVERIFY(panel->statusLabel->text().startsWith("computing"));
    solved.clear();
    QTRY_VERIFY_WITH_TIMEOUT(panel->frequencyReady(), hungAfterMs);
    QCOMPARE(solved.count(), 1);
    QVERIFY(panel->model().frequencySolved());
    QCOMPARE(panel->model().solvedFrequencies.last(), panel->model().solveTop(90e9));
    QCOMPARE(panel->resistanceAcLabel->text(), sonnetNumberText(panel->model().resistance(90e9)));
}

// File > Export SPICE Model solves on a worker thread and writes the model
// the panel shows: exported while the panel's solve still runs or after it
// arrived, the same bytes, those of the panel's model.
void TestElectricalPanel::exportWritesWhatIsShown_data()
{
    QTest::addColumn<bool>("waitForPanel");
    QTest::newRow("panel solved") << true;
    QTest::newRow("panel still solving") << false;
}

void TestElectricalPanel::exportWritesWhatIsShown()
{
    QFETCH(bool, waitForPanel);
    auto window = windowWithTemplate(fake, exampleTemplate);
    window->tabWidget->setCurrentIndex(1);
    ElectricalPanel* panel = panelOf(*window);
    QTRY_VERIFY_WITH_TIMEOUT(panel->frequencyReady(), hungAfterMs);
    panel->frequencyEdit->setText("45");
    if (waitForPanel)
        QTRY_VERIFY_WITH_TIMEOUT(panel->frequencyReady(), hungAfterMs);
    else
        QVERIFY(!panel->frequencyReady());
    const QString path = files.filePath(QStringLiteral("shown%1.cir").arg(waitForPanel));
    fake.saveAnswers << path;
    window->findChild<QAction*>("actionExportSpice")->trigger();
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(fake.asked.join('\n')));
    const QString written = QString::fromUtf8(file.readAll());
    QTRY_VERIFY_WITH_TIMEOUT(panel->frequencyReady(), hungAfterMs);
    QString problem;
    const QString title = window->tabWidget->tabText(1) + ", 2 turns";
    QCOMPARE(written, spiceSubcircuit(panel->model(), 45e9, spiceSubcircuitName(path), title, &problem));
    QVERIFY(written.contains("filament solve"));
}

QTEST_MAIN(TestElectricalPanel)
#include "tst_electricalpanel.moc"
