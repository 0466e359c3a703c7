// The layout view in the window, offscreen: it shows what Create would
// build for every tab and follows every keystroke, check box, tab, unit and
// level change without touching the template; wheel, drag and double click
// move it; the status bar shows the pointer; the keyboard shortcuts and
// File > Export Picture... work.

#include "layoutpainter.h"
#include "mainwindow.h"
#include "modal.h"
#include "spiralestimate.h"
#include "viewtechdialog.h"
#include "windowtest.h"

#include <QComboBox>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <memory>

namespace {

const QString exampleTemplate = QStringLiteral(VOLUTOR_EXAMPLES "/rfic-2metal-um.son");

QString sizeText(const QSizeF& r)
{
    return QString::number(r.width()) + QStringLiteral(" \u00d7 ") + QString::number(r.height());
}

int svgPaths(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QXmlStreamReader xml(&file);
    int paths = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("path"))
            ++paths;
    }
    return xml.hasError() ? -1 : paths;
}

void sendMouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestLayoutView : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir settingsDir;
    QTemporaryDir files;
    cFakeDialogs fake;

    std::unique_ptr<MainWindow> shownWindow()
    {
        auto w = windowWithTemplate(fake, exampleTemplate);
        w->resize(1000, 640);
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            return nullptr;
        return w;
    }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void showsWhatCreateBuilds_data();
    void showsWhatCreateBuilds();
    void followsEveryInput();
    void followsLevels();
    void withoutTemplate();
    void zoomPanFitAndPointer();
    void shortcuts();
    void mnemonics();
    void exportPicture_data();
    void exportPicture();
};

void TestLayoutView::initTestCase()
{
    isolateSettings(settingsDir);
}

void TestLayoutView::init()
{
    fake = cFakeDialogs();
}

void TestLayoutView::cleanup()
{
    dropTemplate();
}

void TestLayoutView::showsWhatCreateBuilds_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("round") << 0;
    QTest::newRow("n-sided") << 1;
    QTest::newRow("round differential") << 2;
    QTest::newRow("n-sided differential") << 3;
}

void TestLayoutView::showsWhatCreateBuilds()
{
    QFETCH(int, tab);
    auto w = windowWithTemplate(fake, exampleTemplate);
    w->tabWidget->setCurrentIndex(tab);

    const cLayoutScene expected = layoutSceneFor(sonProject, w->formParameters(tab), w->metalNames, w->layerFunctions);
    const cLayoutScene& shown = w->layoutView->scene();
    QCOMPARE(shown.polygons.size(), expected.polygons.size());
    QCOMPARE(shown.extent, expected.extent);
    QCOMPARE(shown.ports.size(), expected.ports.size());
    QCOMPARE(shown.planes.size(), expected.planes.size());
    QCOMPARE(shown.box, QRectF(0, 0, 1000, 1000));
    QCOMPARE(shown.unit, QStringLiteral("um"));
    // The footprint leaves out the feeds that run to the walls.
    QCOMPARE(shown.footprint, expected.footprint);
    QVERIFY(shown.footprint.width() > 0 && shown.footprint.width() < shown.extent.width());
    QCOMPARE(w->DrawnSizeLabel->text(), sizeText(shown.footprint));
    QCOMPARE(w->DrawnSizeUnitLabel->text(), QStringLiteral("um"));
    QVERIFY(sonProject->geo.polygons.isEmpty() && sonProject->geo.ports.isEmpty());
    QVERIFY(w->layoutView->isFitted());
}

// Every keystroke redraws the view, also in the inputs that leave the
// estimate alone until editing ends (and the bridge width, which never
// refreshes it).
void TestLayoutView::followsEveryInput()
{
    auto w = windowWithTemplate(fake, exampleTemplate);
    w->tabWidget->setCurrentIndex(0);
    const QString size = w->SizeXLabel->text();

    w->rsRadiusEdit->selectAll();
    QTest::keyClicks(w->rsRadiusEdit, QStringLiteral("1"));
    const QRectF one = w->layoutView->scene().extent;
    QTest::keyClicks(w->rsRadiusEdit, QStringLiteral("20"));
    const QRectF hundredTwenty = w->layoutView->scene().extent;
    QVERIFY(hundredTwenty.height() > one.height() + 200);
    QVERIFY(w->SizeXLabel->text() != size); // the estimate follows every keystroke too
    QVERIFY(w->layoutView->isDraft());

    const cLayoutPolygon bridgeBefore = w->layoutView->scene().polygons.at(3); // track, pad, feed, bridge
    QCOMPARE(bridgeBefore.level, 1);
    QTest::keyClicks(w->rsBridgeWidthEdit, QStringLiteral("5"));
    QVERIFY(w->layoutView->scene().polygons.at(3).outline != bridgeBefore.outline);

    const int polygons = int(w->layoutView->scene().polygons.size());
    w->tabWidget->setCurrentIndex(2);
    QVERIFY(w->layoutView->scene().polygons.size() != polygons);
    auto hasTap = [&w]() {
        const QList<cLayoutPort>& ports = w->layoutView->scene().ports;
        return std::any_of(ports.cbegin(), ports.cend(), [](const cLayoutPort& p) { return p.centreTap; });
    };
    QVERIFY(hasTap());
    w->rsdCenterTapCheckBox->setChecked(false);
    QVERIFY(!hasTap());
    w->rsdTurnsSpinBox->setValue(5);
    QCOMPARE(w->layoutView->scene().extent,
             layoutSceneFor(sonProject, w->formParameters(2), w->metalNames, w->layerFunctions).extent);

    w->lengthUnitComboBox->setCurrentText(QStringLiteral("mm"));
    QCOMPARE(w->layoutView->scene().unit, QStringLiteral("mm"));
    QCOMPARE(w->DrawnSizeUnitLabel->text(), QStringLiteral("mm"));
    QVERIFY(sonProject->geo.polygons.isEmpty());
}

// A new level setup from "Edit Layers ..." redraws: the third level becomes
// a second spiral level, joined to the first by the vias.
void TestLayoutView::followsLevels()
{
    auto w = windowWithTemplate(fake, exampleTemplate);
    QCOMPARE(w->layoutView->scene().legend.at(2).polygonCount, 0);
    whenModal([](QDialog* d) {
        auto* dialog = qobject_cast<ViewTechDialog*>(d);
        QVERIFY(dialog);
        dialog->metalTableWidget->setCurrentCell(3, 1);
        qobject_cast<QComboBox*>(dialog->metalTableWidget->cellWidget(3, 1))->setCurrentText("spiral");
        dialog->okButton->click();
    });
    fake.questionAnswers << QMessageBox::No;
    w->EditLayersButton->click();
    const cLayoutScene& scene = w->layoutView->scene();
    QCOMPARE(scene.legend.at(2).function, QStringLiteral("spiral"));
    QVERIFY(scene.legend.at(2).polygonCount > 0);
}

void TestLayoutView::withoutTemplate()
{
    clearSettings();
    MainWindow w;
    w.setDialogs(&fake);
    const cLayoutScene& scene = w.layoutView->scene();
    QVERIFY(scene.placeholderBox);
    QVERIFY(!scene.polygons.isEmpty());
    QCOMPARE(scene.unit, QStringLiteral("mil"));
    QCOMPARE(w.DrawnSizeLabel->text(), sizeText(scene.footprint));
}

void TestLayoutView::zoomPanFitAndPointer()
{
    auto w = shownWindow();
    QVERIFY(w);
    cLayoutView* view = w->layoutView;
    QVERIFY(view->width() > 300 && view->height() > 300);
    QCOMPARE(view->transform().scale, layoutFit(view->scene(), QSizeF(view->size()), view->font()).scale);

    // One wheel notch in: 1.25 times, the point under the pointer stays put.
    const QPointF at(view->width() * 0.3, view->height() * 0.6);
    const double fitted = view->transform().scale;
    const QPointF under = view->transform().toProject(at);
    QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    QCOMPARE(view->transform().scale, fitted * 1.25);
    QVERIFY(QLineF(view->transform().toDevice(under), at).length() < 1e-9);
    QVERIFY(!view->isFitted());

    // A zoomed view keeps its zoom while the user types.
    QTest::keyClicks(w->rsSpacingEdit, QStringLiteral("1"));
    QCOMPARE(view->transform().scale, fitted * 1.25);

    // Drag: the picture follows the pointer.
    const QPointF origin = view->transform().origin;
    sendMouse(view, QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton, Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, QPointF(130, 90), Qt::NoButton, Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, QPointF(150, 80), Qt::NoButton, Qt::LeftButton);
    sendMouse(view, QEvent::MouseButtonRelease, QPointF(150, 80), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(view->transform().origin, origin + QPointF(50, -20));

    // The pointer's project coordinates in the status bar, in the project's unit.
    const QPointF p = view->transform().toProject(QPointF(150, 80));
    auto* pointer = w->findChild<QLabel*>(QStringLiteral("pointerLabel"));
    QVERIFY(pointer);
    QCOMPARE(pointer->text(), QStringLiteral("x %1  y %2 um").arg(estimateNumberText(p.x()), estimateNumberText(p.y())));

    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QVERIFY(view->isFitted());
    QCOMPARE(view->transform().scale, fitted);

    // Zoom is held between a tenth of the fitted scale and a cell of 4000 pixels.
    for (int i = 0; i < 40; ++i)
        view->zoomAt(at, -1);
    QCOMPARE(view->transform().scale, fitted / 10);
    for (int i = 0; i < 100; ++i)
        view->zoomAt(at, 1);
    QCOMPARE(view->transform().scale, 4000.0); // cells of 1 um
}

void TestLayoutView::shortcuts()
{
    auto w = shownWindow();
    QVERIFY(w);

    // Ctrl+O opens a template.
    fake.openAnswers << QString();
    QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(fake.asked.size(), 1);
    QVERIFY(fake.asked.first().startsWith(QStringLiteral("open|Open Template File|")));

    // Ctrl+L edits the layers.
    bool edited = false;
    whenModal([&edited](QDialog* d) {
        edited = qobject_cast<ViewTechDialog*>(d) != nullptr;
        d->reject();
    });
    QTest::keyClick(w.get(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(edited);
    w->activateWindow(); // no window manager hands the focus back offscreen
    QVERIFY(QTest::qWaitForWindowActive(w.get()));

    // Ctrl+Return creates, also while typing in an input.
    fake.asked.clear();
    const QString output = files.filePath(QStringLiteral("shortcut.son"));
    fake.saveAnswers << output;
    fake.questionAnswers << QMessageBox::No; // no xGeom
    w->rsRadiusEdit->setFocus();
    QTest::keyClick(w->rsRadiusEdit, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY2(QFile::exists(output), qPrintable(fake.asked.join('\n')));
    QVERIFY(fake.asked.first().startsWith(QStringLiteral("save|Create Simulation File|")));

    // Ctrl+Q closes and stores the settings, as Close does.
    clearSettings();
    QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!w->isVisible());
    QCOMPARE(QSettings(QStringLiteral("KTW"), QStringLiteral("Volutor")).value("Base/SonTemplate").toString(),
             exampleTemplate);
}

// Without a template the creation shortcut and the layer editor are off,
// as their buttons are.
void TestLayoutView::mnemonics()
{
    clearSettings();
    MainWindow w;
    w.setDialogs(&fake);
    QCOMPARE(w.OpenTechButton->text(), QStringLiteral("&Open ..."));
    QCOMPARE(w.EditLayersButton->text(), QStringLiteral("Edit &Layers ..."));
    QCOMPARE(w.CreateSpiralButton->text(), QStringLiteral("&Create Spiral ..."));
    QCOMPARE(w.actionOpenTemplate->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    QCOMPARE(w.actionEditLayers->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    QCOMPARE(w.actionCreateSpiral->shortcut(), QKeySequence(QStringLiteral("Ctrl+Return")));
    QCOMPARE(w.actionClose->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    QVERIFY(!w.actionCreateSpiral->isEnabled() && !w.actionEditLayers->isEnabled());
    fake.openAnswers << exampleTemplate;
    w.actionOpenTemplate->trigger();
    QVERIFY(w.actionCreateSpiral->isEnabled() && w.actionEditLayers->isEnabled());
}

void TestLayoutView::exportPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::newRow("svg") << "view.svg" << "view.svg";
    QTest::newRow("png") << "view.png" << "view.png";
    QTest::newRow("no suffix") << "plain" << "plain.svg";
    QTest::newRow("jpeg") << "view.jpg" << "";
}

void TestLayoutView::exportPicture()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    auto w = shownWindow();
    QVERIFY(w);
    w->tabWidget->setCurrentIndex(3);
    fake.saveAnswers << files.filePath(name);
    w->actionExportPicture->trigger();
    QVERIFY(fake.asked.first().startsWith(QStringLiteral("save|Export Picture|")));
    if (written.isEmpty()) {
        QCOMPARE(fake.asked.size(), 2);
        QVERIFY(fake.asked.last().startsWith(QStringLiteral("critical|Volutor|Cannot export the picture:")));
        QVERIFY(!QFile::exists(files.filePath(name)));
        return;
    }
    const QString path = files.filePath(written);
    QVERIFY(QFile::exists(path));
    if (written.endsWith(QLatin1String(".svg")))
        QCOMPARE(svgPaths(path), w->layoutView->scene().polygons.size());
    else
        QCOMPARE(QImage(path).size(), w->layoutView->size());
}

QTEST_MAIN(TestLayoutView)
#include "tst_layoutview.moc"
