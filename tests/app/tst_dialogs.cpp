// The technology setup dialog, the options dialog and the About box, alone
// and as the main window runs them.

#include "aboutdialog.h"
#include "windowtest.h"
#include "mainwindow.h"
#include "modal.h"
#include "setupdialog.h"
#include "viewtechdialog.h"

#include <QComboBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

const QString exampleTemplate = QStringLiteral(VOLUTOR_EXAMPLES "/rfic-2metal-um.son");

QList<cSonLayer> threeLayers()
{
    QList<cSonLayer> layers;
    for (const char* name : {"Air", "Oxide", "Silicon"}) {
        cSonLayer layer;
        layer.name = QString::fromLatin1(name);
        layer.thickness = 2.5;
        layer.erel = 3.9;
        layers << layer;
    }
    return layers;
}

QList<cSonMetal> twoMetals()
{
    cSonMetal gold(QStringLiteral("MET"));
    gold.name = QStringLiteral("Gold");
    cSonMetal alu(QStringLiteral("MET"));
    alu.name = QStringLiteral("Alu");
    return {gold, alu};
}

QString cell(QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

QComboBox* selector(ViewTechDialog* dialog, int row, int column)
{
    return qobject_cast<QComboBox*>(dialog->metalTableWidget->cellWidget(row, column));
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir settingsDir;
    QTemporaryDir out;
    std::unique_ptr<MainWindow> window;
    cFakeDialogs fake;

    MainWindow& start()
    {
        window = windowWithTemplate(fake, exampleTemplate);
        return *window;
    }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void techTables();
    void selectorsCommit();
    void layerDialogFromWindow_data();
    void layerDialogFromWindow();
    void templateSavedOverItself();
    void templateStaysProtected_data();
    void templateStaysProtected();
    void layerButtonWithoutTemplate();
    void thicknessInTheTemplateUnit();
    void templateSaveFailureSaysWhy();
    void templateSaveAsExisting_data();
    void templateSaveAsExisting();
    void optionsDialog_data();
    void optionsDialog();
    void about();
};

void TestDialogs::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    isolateSettings(settingsDir);
}

void TestDialogs::init()
{
    fake = cFakeDialogs();
}

void TestDialogs::cleanup()
{
    window.reset();
    dropTemplate();
}

// Three layers: both tables three rows; metal rows 1 and 2 are levels 0 and 1.
void TestDialogs::techTables()
{
    ViewTechDialog dialog({"Gold", "Alu"}, {"spiral", "bridge"}, twoMetals(), threeLayers(), nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Technology Setup"));
    QCOMPARE(dialog.techTableWidget->rowCount(), 3);
    QCOMPARE(dialog.metalTableWidget->rowCount(), 3);
    QCOMPARE(dialog.metalTableWidget->verticalHeaderItem(0)->text(), QStringLiteral(" "));
    QCOMPARE(dialog.metalTableWidget->verticalHeaderItem(1)->text(), QStringLiteral("- 0 -"));
    QCOMPARE(dialog.metalTableWidget->verticalHeaderItem(2)->text(), QStringLiteral("- 1 -"));
    QCOMPARE(cell(dialog.metalTableWidget, 0, 0), QStringLiteral(" "));
    QCOMPARE(cell(dialog.metalTableWidget, 1, 0), QStringLiteral("Gold"));
    QCOMPARE(cell(dialog.metalTableWidget, 2, 1), QStringLiteral("bridge"));
    QCOMPARE(cell(dialog.techTableWidget, 1, 0), QStringLiteral("Oxide"));
    QCOMPARE(cell(dialog.techTableWidget, 1, 1), QStringLiteral("2.5um"));
    QCOMPARE(cell(dialog.techTableWidget, 1, 2), QStringLiteral("3.9"));
    QCOMPARE(dialog.techTableWidget->horizontalHeaderItem(6)->text(), QStringLiteral("Magn. Loss Tan"));
    QVERIFY(dialog.techTableWidget->verticalHeader()->isHidden());
    QCOMPARE(dialog.metalTableWidget->rowHeight(0), dialog.techTableWidget->horizontalHeader()->sizeHint().height() / 2);

    QComboBox* metals = dialog.getMetalComboBox();
    QCOMPARE(metals->count(), 3);
    QCOMPARE(metals->itemText(0), QStringLiteral("Lossless"));
    QVERIFY(metals->isHidden() && !metals->isEditable());
    delete metals;
    std::unique_ptr<QComboBox> functions(dialog.getSpiralFunctionComboBox());
    QCOMPARE(functions->itemText(2), QStringLiteral("bridge"));
}

// A selector sits in the current cell; leaving the cell, or OK, writes its
// text back. Row 0 never gets one. An unknown metal becomes "Lossless".
void TestDialogs::selectorsCommit()
{
    ViewTechDialog dialog({"Copper", "Alu"}, {"none", "bridge"}, twoMetals(), threeLayers(), nullptr);
    QTableWidget* table = dialog.metalTableWidget;

    table->setCurrentCell(1, 1);
    QComboBox* box = selector(&dialog, 1, 1);
    QVERIFY(box);
    QCOMPARE(box->currentText(), QStringLiteral("none"));
    box->setCurrentText("spiral");

    table->setCurrentCell(1, 0);
    QCOMPARE(cell(table, 1, 1), QStringLiteral("spiral"));
    QVERIFY(!selector(&dialog, 1, 1));
    QCOMPARE(selector(&dialog, 1, 0)->currentText(), QStringLiteral("Lossless"));

    table->setCurrentCell(0, 0);
    QCOMPARE(cell(table, 1, 0), QStringLiteral("Lossless"));
    QVERIFY(!selector(&dialog, 0, 0));

    table->setCurrentCell(2, 0);
    selector(&dialog, 2, 0)->setCurrentText("Gold");
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(cell(table, 2, 0), QStringLiteral("Gold"));
}

void TestDialogs::layerDialogFromWindow_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<int>("answer");       // to "Save modified template?"
    QTest::addColumn<QString>("saveAs");   // answer of "Save Template As"
    QTest::addColumn<QString>("path");     // template field afterwards

    QTest::newRow("OK without changes asks nothing") << false << 0 << "" << exampleTemplate;
    QTest::newRow("No empties the path") << true << int(QMessageBox::No) << "" << "";
    QTest::newRow("Yes, then cancel writes nothing") << true << int(QMessageBox::Yes) << "" << "";
    QTest::newRow("Yes, then a name saves there") << true << int(QMessageBox::Yes) << "saved.son" << "saved.son";
}

void TestDialogs::layerDialogFromWindow()
{
    QFETCH(bool, change);
    QFETCH(int, answer);
    QFETCH(QString, saveAs);
    QFETCH(QString, path);

    MainWindow& w = start();
    const QString saved = saveAs.isEmpty() ? QString() : out.filePath(saveAs);
    if (!path.isEmpty() && !saveAs.isEmpty())
        path = saved;
    fake.questionAnswers << QMessageBox::StandardButton(answer);
    fake.saveAnswers << saved;

    whenModal([change](QDialog* d) {
        auto* dialog = qobject_cast<ViewTechDialog*>(d);
        QVERIFY(dialog);
        if (change) {
            dialog->metalTableWidget->setCurrentCell(3, 1);
            selector(dialog, 3, 1)->setCurrentText("spiral");
        }
        dialog->okButton->click();
    });
    w.EditLayersButton->click();

    if (!change) {
        QVERIFY(fake.asked.isEmpty());
    } else {
        QCOMPARE(fake.asked.first(), QStringLiteral("question|Volutor|Layer setup changed\nSave modified template?"));
        QCOMPARE(w.layerFunctions, (QStringList{"spiral", "bridge", "spiral"}));
    }
    QCOMPARE(w.TechTemplateFileEdit->text(), path);
    if (answer == QMessageBox::Yes) {
        // A new name beside the template, never the template itself.
        const QString proposed = QFileInfo(exampleTemplate).dir().filePath("rfic-2metal-um-layers.son");
        QCOMPARE(fake.asked.at(1), "save|Save Template As|" + proposed + "|Sonnet Files (*.son);;All Files (*.*)");
        QCOMPARE(QFileInfo::exists(saved), !saveAs.isEmpty());
    }
    if (!saveAs.isEmpty()) {
        cSonProject* back = nullptr;
        QCOMPARE(sonnetFileRead(saved, &back), 0);
        std::unique_ptr<cSonProject> project(back);
        QVERIFY(project->header.lines.contains("ANN #Vlt_FunctionSetup#,spiral,bridge,spiral"));
        QVERIFY(project->geo.polygons.isEmpty());
    }
}

// The thicknesses carry the unit the template states, not always um.
void TestDialogs::thicknessInTheTemplateUnit()
{
    ViewTechDialog dialog({"Gold", "Alu"}, {"spiral", "bridge"}, twoMetals(), threeLayers(), nullptr, "mil");
    QCOMPARE(cell(dialog.techTableWidget, 1, 1), QStringLiteral("2.5mil"));

    MainWindow& w = start();
    w.lengthUnitComboBox->setCurrentText("mm");
    QString shown;
    whenModal([&shown](QDialog* d) {
        auto* dialog = qobject_cast<ViewTechDialog*>(d);
        shown = cell(dialog->techTableWidget, 0, 1);
        dialog->reject();
    });
    w.EditLayersButton->click();
    QCOMPARE(shown, QStringLiteral("500mm"));
}

void TestDialogs::templateSaveAsExisting_data()
{
    // (The template itself is refused without a question: templateSavedOverItself.)
    QTest::addColumn<int>("replace"); // the answer to "replace?", when asked
    QTest::addColumn<QStringList>("asked"); // after the save dialog; FILE stands for its path
    QTest::addColumn<bool>("written");
    QTest::newRow("an existing file, No keeps it") << int(QMessageBox::No)
                                                << QStringList {"question|Volutor|FILE exists.\nReplace it?"} << false;
    QTest::newRow("an existing file, Yes replaces it") << int(QMessageBox::Yes)
                                                    << QStringList {"question|Volutor|FILE exists.\nReplace it?"} << true;
}

// The save dialog asks nothing itself: an existing file is asked about
// here, after the name is known not to be refused.
void TestDialogs::templateSaveAsExisting()
{
    QFETCH(int, replace);
    QFETCH(QStringList, asked);
    QFETCH(bool, written);
    const QString other = out.filePath("other.son");
    QFile file(other);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("old\n");
    file.close();

    MainWindow& w = start();
    fake.questionAnswers << QMessageBox::Yes << QMessageBox::StandardButton(replace);
    fake.saveAnswers << other;
    editLayerFunction(w, 2, "spiral");
    QCOMPARE(fake.asked.size(), 2 + asked.size());
    QCOMPARE(fake.asked.mid(2).join('\n'), asked.join('\n').replace("FILE", other));
    QFile target(other);
    QVERIFY(target.open(QIODevice::ReadOnly));
    QCOMPARE(target.readAll() != "old\n", written);
}

// "Save Template As" to a folder that does not exist says so.
void TestDialogs::templateSaveFailureSaysWhy()
{
    MainWindow& w = start();
    const QString target = out.filePath("no/such/dir/t.son");
    fake.questionAnswers << QMessageBox::Yes;
    fake.saveAnswers << target;
    editLayerFunction(w, 2, "spiral");
    QCOMPARE(fake.asked.size(), 3);
    QCOMPARE(fake.asked.at(2), "critical|Volutor|Error saving template\n" + target + "\nNo such file or directory\n");
}

// "Save Template As" answered with the template's own name: its circuit
// and its simulation results would go, so it is refused with the reason.
void TestDialogs::templateSavedOverItself()
{
    QTemporaryDir folder;
    const QString copy = folder.filePath("template.son");
    QVERIFY(QFile::copy(exampleTemplate, copy));
    QVERIFY(QDir(folder.path()).mkpath("sondata/template"));
    QVERIFY(QFile(folder.filePath("sondata/template/results.dat")).open(QIODevice::WriteOnly));
    const QByteArray before = [&] {
        QFile file(copy);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    window = windowWithTemplate(fake, copy);
    fake.questionAnswers << QMessageBox::Yes;
    fake.saveAnswers << copy;
    whenModal([](QDialog* d) {
        auto* dialog = qobject_cast<ViewTechDialog*>(d);
        QVERIFY(dialog);
        dialog->metalTableWidget->setCurrentCell(3, 1);
        selector(dialog, 3, 1)->setCurrentText("spiral");
        dialog->okButton->click();
    });
    window->EditLayersButton->click();

    QCOMPARE(fake.asked.size(), 3);
    QCOMPARE(fake.asked.at(2), "critical|Volutor|Error saving template\n" + copy + "\nThe output is the template itself\n");
    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QVERIFY(QFileInfo::exists(folder.filePath("sondata/template/results.dat")));
    QCOMPARE(window->TechTemplateFileEdit->text(), copy);
}

// A changed layer setup left unsaved empties the template field; the file
// the template was read from is still refused as an output.
void TestDialogs::templateStaysProtected_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("saveTemplate");
    QTest::newRow("not saved") << QMessageBox::No;
    QTest::newRow("save cancelled") << QMessageBox::Yes;
}

void TestDialogs::templateStaysProtected()
{
    QFETCH(QMessageBox::StandardButton, saveTemplate);
    QTemporaryDir folder;
    const QString copy = folder.filePath("template.son");
    QVERIFY(QFile::copy(exampleTemplate, copy));
    const QByteArray before = [&] {
        QFile file(copy);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    window = windowWithTemplate(fake, copy);
    fake.questionAnswers << saveTemplate;
    fake.saveAnswers << QString(); // the template's save dialog cancelled, when asked
    whenModal([](QDialog* d) {
        auto* dialog = qobject_cast<ViewTechDialog*>(d);
        QVERIFY(dialog);
        dialog->gdsLabelEdit->setText("62/0");
        dialog->okButton->click();
    });
    window->EditLayersButton->click();
    QVERIFY(window->TechTemplateFileEdit->text().isEmpty());

    fake.asked.clear();
    fake.questionAnswers = {QMessageBox::Yes, QMessageBox::Yes};
    fake.saveAnswers = {copy};
    window->CreateSpiralButton->click();
    QVERIFY2(!fake.asked.isEmpty(), "Create Spiral asked nothing");
    QCOMPARE(fake.asked.last(), "critical|Volutor|Error creating sonnet project\n" + copy
                                    + "\nThe output is the template itself\n");
    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestDialogs::layerButtonWithoutTemplate()
{
    clearSettings();
    window = std::make_unique<MainWindow>();
    QMetaObject::invokeMethod(window.get(), "ViewTechButtonClicked");
    QVERIFY(!QApplication::activeModalWidget());
}

void TestDialogs::optionsDialog_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("browse"); // answer of the file chooser
    QTest::addColumn<QString>("path");   // xgeomPath afterwards

    QTest::newRow("OK without changes") << true << "" << "/opt/xgeom";
    QTest::newRow("OK after browsing") << true << "/usr/local/bin/xgeom" << "/usr/local/bin/xgeom";
    QTest::newRow("Cancel after browsing keeps all") << false << "/usr/local/bin/xgeom" << "/opt/xgeom";
}

void TestDialogs::optionsDialog()
{
    QFETCH(bool, ok);
    QFETCH(QString, browse);
    QFETCH(QString, path);

    MainWindow& w = start();
    w.xgeomPath = "/opt/xgeom";
    w.xgeomStart = true;
    w.xgeomStaircase = false;
    w.touchstoneRequest = true;
    fake.openAnswers << browse;

    whenModal([ok](QDialog* d) {
        auto* dialog = qobject_cast<SetupDialog*>(d);
        QVERIFY(dialog);
        QCOMPARE(dialog->xgeomPathEdit->text(), QStringLiteral("/opt/xgeom"));
        QVERIFY(!dialog->xgeomPathEdit->isEnabled());
        dialog->browseButton->click();
        dialog->xgeomStartCheckBox->setChecked(false);
        dialog->StaircaseCheckBox->setChecked(true);
        QVERIFY(dialog->TouchstoneCheckBox->isChecked());
        dialog->TouchstoneCheckBox->setChecked(false);
        if (ok)
            dialog->buttonBox->button(QDialogButtonBox::Ok)->click();
        else
            dialog->buttonBox->button(QDialogButtonBox::Cancel)->click();
    });
    w.actionSetup->trigger();

    QCOMPARE(fake.asked, QStringList{"open|xGeom executable|/opt/xgeom|" + xgeomExecutableFilter()});
    QCOMPARE(w.xgeomPath, path);
    QCOMPARE(w.xgeomStart, !ok);
    QCOMPARE(w.xgeomStaircase, ok);
    QCOMPARE(w.touchstoneRequest, !ok);
}

void TestDialogs::about()
{
    AboutDialog dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("About"));
    QCOMPARE(dialog.label->text(), QStringLiteral("Volutor"));
    // The version of the CMake project.
    QCOMPARE(dialog.versionLabel->text(), QStringLiteral("Version " VOLUTOR_PROJECT_VERSION));
    QVERIFY(QRegularExpression("^[A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}$").match(dialog.dateLabel->text()).hasMatch());
    QVERIFY(!dialog.label_4->pixmap().isNull());

    MainWindow& w = start();
    whenModal([](QDialog* d) {
        QVERIFY(qobject_cast<AboutDialog*>(d));
        d->accept();
    });
    w.actionAbout->trigger();
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
