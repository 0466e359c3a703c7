// File > Export Layout (GDSII)... in the real window, and the GDSII layer
// column of the technology dialog: the checks of Create, the save dialog,
// the file read back with libGDSII for every tab, and a layer map edited in
// the dialog reaching the template and the layout.

#include "../layout/gdsreadback.h"
#include "../sonnet/sontestutil.h"
#include "modal.h"
#include "sontemplate.h"
#include "spirallayout.h"
#include "viewtechdialog.h"
#include "windowtest.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

const QString exampleTemplate = QStringLiteral(VOLUTOR_EXAMPLES "/rfic-2metal-um.son");

cSonProject builtFrom(const cSonProject& project, const cSpiralParameters& parameters, const QStringList& functions)
{
    QStringList metals;
    QStringList ignored;
    sonnetTemplateLevels(project, &metals, &ignored);
    return spiralBuildProject(project, parameters, metals, functions);
}

QString cell(QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

QList<cSonLayer> layers(int count)
{
    QList<cSonLayer> list;
    for (int i = 0; i < count; ++i)
        list << cSonLayer();
    return list;
}

} // namespace

class TestExportLayout : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir settingsDir;
    QTemporaryDir out;
    QTemporaryDir home;
    // Before the first spiral, the first export proposes the documents folder.
    QString saveDialog() const
    {
        return "save|Export Layout (GDSII)|" + home.filePath("Documents/spiral.gds") + "|GDSII Files (*.gds);;All Files (*.*)";
    }
    std::unique_ptr<MainWindow> window;
    cFakeDialogs fake;

    MainWindow& start()
    {
        window = windowWithTemplate(fake, exampleTemplate);
        return *window;
    }
    QStringList exportLayout(const QString& file)
    {
        fake.asked.clear();
        fake.saveAnswers.clear();
        if (!file.isEmpty())
            fake.saveAnswers << file;
        window->actionExportLayout->trigger();
        return fake.asked;
    }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void everyTab_data();
    void everyTab();
    void spiralLevelRefused();
    void minimumRadius();
    void cancelledAndFailed();
    void withoutTemplate();
    void dialogColumn();
    void dialogEditing();
    void mapFromTheDialog();
    void rulesFromTheDialog();
};

void TestExportLayout::initTestCase()
{
    QVERIFY(settingsDir.isValid() && home.isValid());
    isolateSettings(settingsDir);
    isolateHome(home);
}

void TestExportLayout::init()
{
    fake = cFakeDialogs();
}

void TestExportLayout::cleanup()
{
    window.reset();
    dropTemplate();
}

void TestExportLayout::everyTab_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("round") << 0;
    QTest::newRow("nsided") << 1;
    QTest::newRow("diff") << 2;
    QTest::newRow("nsided-diff") << 3;
}

// The current tab's spiral as Create would write it, read back with
// libGDSII; the save dialog starts beside the last created project.
void TestExportLayout::everyTab()
{
    QFETCH(int, tab);
    MainWindow& w = start();
    w.tabWidget->setCurrentIndex(tab);
    w.rsTurnsDoubleSpinBox->setValue(2.25);
    w.nsdRadiusEdit->setText("60");
    const QString path = out.filePath(QString("tab%1.gds").arg(tab));
    const QStringList asked = exportLayout(path);
    QCOMPARE(asked, QStringList({saveDialog(), "information|Volutor|Layout written to\n" + path + "\n"}));

    cSpiralParameters p;
    p.shape = tab;
    p.turns = tab == 0 ? 2.25 : 2;
    p.radius = tab >= 2 ? (tab == 3 ? 60 : 50) : 25;
    // The cell: the spiral with its leads cut at the reference planes.
    cSonProject built;
    QString problem;
    QVERIFY2(spiralCellProject(builtFrom(*sonProject, p, {"spiral", "bridge", "none"}), p, cSpiralCellOptions(), &built,
                               &problem),
             qPrintable(problem));
    const cGdsLayerMap map = cGdsLayerMap::defaults(3);
    const cReadBack back = readGds(path);
    const QString difference = compareLayout(back, expectedBoundaries(built, map),
                                             expectedTexts(built, map, spiralIsDifferential(tab)));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(back.cellNames, QStringList {QString("tab%1").arg(tab)});

    // The next export starts at the last one.
    QCOMPARE(exportLayout(QString()).first(),
             QString("save|Export Layout (GDSII)|%1|GDSII Files (*.gds);;All Files (*.*)").arg(path));
}

// Without a spiral level there is nothing to export: refused, nothing asked
// further, nothing written.
void TestExportLayout::spiralLevelRefused()
{
    MainWindow& w = start();
    // Level 0 to "none" through the dialog, kept without saving.
    fake.questionAnswers << QMessageBox::No;
    editLayerFunction(w, 0, "none");

    const QString path = out.filePath("nolevel.gds");
    QFile::remove(path);
    const QStringList asked = exportLayout(path);
    QCOMPARE(asked, QStringList {"critical|Volutor|No layer for spiral selected: give one level the function spiral "
                                 "(Edit Layers).\nCannot create spiral."});
    QVERIFY(!QFile::exists(path));
}

void TestExportLayout::minimumRadius()
{
    MainWindow& w = start();
    w.tabWidget->setCurrentIndex(3);
    w.nsdRadiusEdit->setText("41");
    const QString path = out.filePath("small.gds");
    QCOMPARE(exportLayout(path),
             QStringList {"critical|Volutor|Inner radius must exceed 41.2132 um.\nCannot create spiral."});
    QVERIFY(!QFile::exists(path));
}

void TestExportLayout::cancelledAndFailed()
{
    MainWindow& w = start();
    QCOMPARE(exportLayout(QString()), QStringList {saveDialog()});
    // After a Create the dialog starts beside the project, named like it.
    fake.saveAnswers << out.filePath("created.son");
    w.CreateSpiralButton->click();
    QCOMPARE(exportLayout(QString()),
             QStringList {"save|Export Layout (GDSII)|" + out.filePath("created.gds") + "|GDSII Files (*.gds);;All Files (*.*)"});
    const QString bad = out.filePath("no/such/dir/x.gds");
    QCOMPARE(exportLayout(bad).last(), "critical|Volutor|Error writing layout\n" + bad + "\nNo such file or directory\n");

    // In metres the 1000 x 1000 box is a square kilometre: refused before
    // the save dialog.
    // The unit warning is answered Yes.
    w.lengthUnitComboBox->setCurrentText("m");
    fake.questionAnswers << QMessageBox::Yes;
    QCOMPARE(exportLayout(out.filePath("large.gds")),
             (QStringList {"question|Volutor|Length unit m differs from the template's um: its box, layers and metal "
                           "thicknesses would be read in m, 1e+06 times larger.\nContinue anyway?",
                           "critical|Volutor|Cannot export layout:\nThe spiral is too large for GDSII: its coordinates "
                           "exceed 2147483647 nm.\nNothing was written.\n"}));
    QVERIFY(!QFile::exists(out.filePath("large.gds")));
}

// Disabled in the menu, and silent if triggered anyway.
void TestExportLayout::withoutTemplate()
{
    clearSettings();
    window = std::make_unique<MainWindow>();
    window->setDialogs(&fake);
    QMetaObject::invokeMethod(window->menu_File, "aboutToShow");
    QVERIFY(!window->actionExportLayout->isEnabled());
    QVERIFY(exportLayout(out.filePath("none.gds")).isEmpty());
    QCOMPARE(window->actionExportLayout->text(), QStringLiteral("Export Layout (GDSII)..."));

    window.reset();
    MainWindow& w = start();
    QMetaObject::invokeMethod(w.menu_File, "aboutToShow");
    QVERIFY(w.actionExportLayout->isEnabled());
}

// A "GDS Layer" column beside Metal and Function, defaults until set; the
// via pairs and the labels below the tables.
void TestExportLayout::dialogColumn()
{
    ViewTechDialog dialog({"Lossless", "Lossless", "Lossless"}, {"spiral", "bridge", "none"}, {}, layers(4), nullptr);
    QTableWidget* table = dialog.metalTableWidget;
    QCOMPARE(table->columnCount(), 3);
    QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("GDS Layer"));
    QCOMPARE(cell(table, 1, 2), QStringLiteral("1/0"));
    QCOMPARE(cell(table, 3, 2), QStringLiteral("3/0"));
    QCOMPARE(dialog.gdsViaEdit->text(), QStringLiteral("100/0,101/0"));
    QCOMPARE(dialog.gdsLabelEdit->text(), QStringLiteral("63/0"));
    QCOMPARE(dialog.gdsLayers(), cGdsLayerMap::defaults(3));

    cGdsLayerMap map = cGdsLayerMap::defaults(3);
    QString error;
    QVERIFY(map.setEntries({"31/0", "30/1", "29/2", "131/0", "132/0", "60/5"}, &error));
    dialog.setGdsLayers(map);
    QCOMPARE(cell(table, 2, 2), QStringLiteral("30/1"));
    QCOMPARE(dialog.gdsViaEdit->text(), QStringLiteral("131/0,132/0"));
    QCOMPARE(dialog.gdsLayers(), map);
    // Every column fits the table.
    int columns = 0;
    for (int c = 0; c < table->columnCount(); ++c)
        columns += table->columnWidth(c);
    QVERIFY(table->minimumWidth() >= columns);
}

// A line edit in the cell; leaving the cell writes what it reads as, or
// keeps the old text; fields that do not read keep the value set.
void TestExportLayout::dialogEditing()
{
    ViewTechDialog dialog({"Lossless", "Lossless"}, {"spiral", "bridge"}, {}, layers(3), nullptr);
    QTableWidget* table = dialog.metalTableWidget;
    table->setCurrentCell(1, 2);
    auto* edit = qobject_cast<QLineEdit*>(table->cellWidget(1, 2));
    QVERIFY(edit);
    QCOMPARE(edit->text(), QStringLiteral("1/0"));
    QVERIFY(edit->validator());
    edit->setText("7");
    table->setCurrentCell(2, 2);
    QCOMPARE(cell(table, 1, 2), QStringLiteral("7/0"));
    QVERIFY(!table->cellWidget(1, 2));
    edit = qobject_cast<QLineEdit*>(table->cellWidget(2, 2));
    edit->setText("5/");
    table->setCurrentCell(2, 1);
    QCOMPARE(cell(table, 2, 2), QStringLiteral("2/0"));
    QVERIFY(qobject_cast<QComboBox*>(table->cellWidget(2, 1)));

    QTest::keyClicks(dialog.gdsViaEdit, "x"); // refused by the validator
    QCOMPARE(dialog.gdsViaEdit->text(), QStringLiteral("100/0"));
    dialog.gdsLabelEdit->setText("99999");
    table->setCurrentCell(1, 2);
    qobject_cast<QLineEdit*>(table->cellWidget(1, 2))->setText("40/4");
    dialog.accept();
    const cGdsLayerMap map = dialog.gdsLayers();
    QCOMPARE(map.entries(), QStringList({"40/4", "2/0", "100/0", "63/0"}));
}

// Edited in the dialog, the map goes into the template's header (a change
// of the map alone asks to save), travels with the saved template and is
// what the export writes.
void TestExportLayout::mapFromTheDialog()
{
    MainWindow& w = start();
    const QString saved = out.filePath("mapped-template.son");
    fake.questionAnswers << QMessageBox::Yes;
    fake.saveAnswers << saved;
    whenModal([](QDialog* d) {
        auto* dialog = qobject_cast<ViewTechDialog*>(d);
        dialog->metalTableWidget->setCurrentCell(1, 2);
        qobject_cast<QLineEdit*>(dialog->metalTableWidget->cellWidget(1, 2))->setText("31/5");
        dialog->gdsLabelEdit->setText("60/1");
        dialog->okButton->click();
    });
    w.EditLayersButton->click();
    QCOMPARE(fake.asked.first(), QStringLiteral("question|Volutor|Layer setup changed\nSave modified template?"));
    const QString line = QStringLiteral("ANN #Vlt_GdsLayers#,31/5,2/0,3/0,100/0,101/0,60/1");
    QVERIFY(sonProject->header.lines.contains(line));
    QVERIFY(readFile(saved).contains(line + "\n"));

    const QString path = out.filePath("mapped.gds");
    exportLayout(path);
    const cReadBack back = readGds(path);
    QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
    QCOMPARE(back.boundaries.first().layer, 31);
    QCOMPARE(back.boundaries.first().datatype, 5);
    QCOMPARE(back.texts.first().layer, 60);

    // Opened again, the template brings the map back into the dialog.
    fake.openAnswers << saved;
    w.OpenTechButton->click();
    whenModal([](QDialog* d) {
        auto* dialog = qobject_cast<ViewTechDialog*>(d);
        QCOMPARE(cell(dialog->metalTableWidget, 1, 2), QStringLiteral("31/5"));
        QCOMPARE(dialog->gdsLabelEdit->text(), QStringLiteral("60/1"));
        dialog->cancelButton->click();
    });
    w.EditLayersButton->click();
}

// Design rules typed in the dialog go into the template's header and make
// the export's vias arrays of cuts; a field that does not read is said and
// changes nothing.
void TestExportLayout::rulesFromTheDialog()
{
    MainWindow& w = start();
    fake.questionAnswers << QMessageBox::No;
    whenModal([](QDialog* d) {
        auto* dialog = qobject_cast<ViewTechDialog*>(d);
        QCOMPARE(dialog->rulesEdit->text(), QString());
        dialog->rulesEdit->setText("grid=0.005,M0=2/2,V0=0.5/0.5/0.2/0.2");
        dialog->okButton->click();
    });
    w.EditLayersButton->click();
    const QString line = QStringLiteral("ANN #Vlt_DesignRules#,grid=0.005,M0=2/2,V0=0.5/0.5/0.2/0.2");
    QVERIFY(sonProject->header.lines.contains(line));

    const QString path = out.filePath("arrays.gds");
    exportLayout(path);
    const cReadBack back = readGds(path);
    QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
    int cuts = 0;
    for (const cReadBoundary& boundary : back.boundaries) {
        if (boundary.layer != 100)
            continue;
        ++cuts;
        QCOMPARE(boundary.points.at(2) - boundary.points.at(0), QPoint(500, 500));
    }
    QVERIFY(cuts > 1);

    whenModal([](QDialog* d) {
        auto* dialog = qobject_cast<ViewTechDialog*>(d);
        dialog->rulesEdit->setText("grid=0.005,M0=2");
        dialog->okButton->click();
    });
    w.EditLayersButton->click();
    QVERIFY(fake.asked.last().startsWith("critical|Volutor|The design rules were not changed: 'M0=2' is not"));
    QVERIFY(sonProject->header.lines.contains(line));
}

QTEST_MAIN(TestExportLayout)
#include "tst_exportlayout.moc"
