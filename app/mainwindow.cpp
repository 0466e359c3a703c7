#include "mainwindow.h"

#include "nsideddifferentialspiral.h"
#include "nsidedspiral.h"
#include "sontemplate.h"
#include "spiralestimate.h"
#include "userdialogs.h"

#include <QCloseEvent>
#include <QDoubleValidator>
#include <QSettings>

cSonProject* sonProject = nullptr;

namespace {

// Parameter edits take 0.001 to 1000000 with the given decimals, in the C
// locale whatever the user's locale ("1.5", never "1,5").
void installValidator(QLineEdit* edit, int decimals = 3)
{
    auto* validator = new QDoubleValidator(0.001, 1000000, decimals, edit);
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    validator->setLocale(c);
    edit->setValidator(validator);
}

bool isChecked(const QCheckBox* box)
{
    return box->checkState() == Qt::Checked;
}

} // namespace

MainWindow::MainWindow()
    : QMainWindow(nullptr)
    , dialogs(cUserDialogs::standard())
{
    setupUi(this);

    connect(OpenTechButton, &QPushButton::clicked, this, &MainWindow::OpenTechButtonClicked);
    connect(lengthUnitComboBox, &QComboBox::currentIndexChanged, this, &MainWindow::UpdateLengthUnits);
    connect(inductanceUnitComboBox, &QComboBox::currentIndexChanged, this, &MainWindow::UpdateInductanceUnits);
    connect(actionAbout, &QAction::triggered, this, &MainWindow::helpAbout);
    connect(actionSetup, &QAction::triggered, this, &MainWindow::optionsSetup);
    connect(EditLayersButton, &QPushButton::clicked, this, &MainWindow::ViewTechButtonClicked);
    connect(CreateSpiralButton, &QPushButton::clicked, this, &MainWindow::CreateSpiralButtonClicked);
    connect(tabWidget, &QTabWidget::currentChanged, this, &MainWindow::ChangeShapeTab);
    EditLayersButton->setEnabled(false);
    CreateSpiralButton->setEnabled(false);

    connectPages();

    UpdateLengthUnits(0);
    UpdateInductanceUnits(3);
    readSettings();
    UpdateEstimate();
}

MainWindow::~MainWindow() = default;

void MainWindow::setDialogs(cUserDialogs* userDialogs)
{
    dialogs = userDialogs;
}

// Page by page: the inputs that refresh the estimate, the check boxes that
// enable their edits, and the validators.
void MainWindow::connectPages()
{
    auto estimateOnEdit = [this](std::initializer_list<QLineEdit*> edits) {
        for (QLineEdit* edit : edits)
            connect(edit, &QLineEdit::editingFinished, this, &MainWindow::UpdateEstimate);
    };

    estimateOnEdit({rsSpiralWidthEdit, rsRadiusEdit, rsSpacingEdit});
    connect(rsTurnsDoubleSpinBox, &QDoubleSpinBox::valueChanged, this, &MainWindow::UpdateEstimate);
    for (QLineEdit* edit : {rsSpiralWidthEdit, rsSpacingEdit, rsRadiusEdit, rsBridgeWidthEdit})
        installValidator(edit);

    estimateOnEdit({nsSpiralWidthEdit, nsRadiusEdit, nsSpacingEdit});
    connect(nsTurnsDoubleSpinBox, &QDoubleSpinBox::valueChanged, this, &MainWindow::UpdateEstimate);
    connect(nsSidesSpinBox, &QSpinBox::valueChanged, this, &MainWindow::UpdateEstimate);
    for (QLineEdit* edit : {nsSpiralWidthEdit, nsSpacingEdit, nsRadiusEdit, nsBridgeWidthEdit})
        installValidator(edit);

    estimateOnEdit({rsdSpiralWidthEdit, rsdRadiusEdit, rsdSpacingEdit});
    connect(rsdTurnsSpinBox, &QSpinBox::valueChanged, this, &MainWindow::UpdateEstimate);
    connect(rsdFeedAutoCheckBox, &QCheckBox::stateChanged, this, &MainWindow::UpdateRsdFeedEdit);
    connect(rsdCenterTapCheckBox, &QCheckBox::stateChanged, this, &MainWindow::UpdateRsdCenterTapEdit);
    for (QLineEdit* edit : {rsdSpiralWidthEdit, rsdSpacingEdit, rsdRadiusEdit, rsdBridgeWidthEdit, rsdFeedSpacingEdit})
        installValidator(edit);

    estimateOnEdit({nsdSpiralWidthEdit, nsdRadiusEdit, nsdSpacingEdit});
    connect(nsdTurnsSpinBox, &QSpinBox::valueChanged, this, &MainWindow::UpdateEstimate);
    connect(nsdFeedAutoCheckBox, &QCheckBox::stateChanged, this, &MainWindow::UpdateNsdFeedEdit);
    connect(nsdCenterTapCheckBox, &QCheckBox::stateChanged, this, &MainWindow::UpdateNsdCenterTapEdit);
    connect(nsdSidesSpinBox, &QSpinBox::valueChanged, this, &MainWindow::UpdateEstimate);
    installValidator(nsdSpiralWidthEdit, 2);
    for (QLineEdit* edit : {nsdSpacingEdit, nsdRadiusEdit, nsdBridgeWidthEdit, nsdFeedSpacingEdit})
        installValidator(edit);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    writeSettings();
    event->accept();
}

void MainWindow::ChangeShapeTab(int)
{
    UpdateEstimate();
}

// ---------------------------------------------------------------- settings

void MainWindow::readSettings()
{
    QSettings settings(QStringLiteral("KTW"), QStringLiteral("Volutor"));
    const QPoint pos = settings.value("pos", QPoint(200, 200)).toPoint();
    const QSize size = settings.value("size", QSize(400, 400)).toSize();
    resize(size);
    move(pos);
    xgeomPath = settings.value("xgeomPath", "").toString();
    xgeomStart = settings.value("xgeomStart", true).toBool();
    xgeomStaircase = settings.value("xgeomStaircase", false).toBool();
    metalNames.clear();

    settings.beginGroup("Base");
    OpenTechFile(settings.value("SonTemplate", "").toString());
    lengthUnitComboBox->setCurrentIndex(settings.value("LengthIndex", 0).toInt());
    inductanceUnitComboBox->setCurrentIndex(settings.value("InductanceIndex", 0).toInt());
    tabWidget->setCurrentIndex(settings.value("SpiralType", "0").toInt());
    settings.endGroup();

    settings.beginGroup("RoundSpiral");
    rsTurnsDoubleSpinBox->setValue(settings.value("turns", "2.00").toDouble());
    rsSpiralWidthEdit->setText(settings.value("spiralWidth", "10.0").toString());
    rsSpacingEdit->setText(settings.value("spacing", "10.0").toString());
    rsRadiusEdit->setText(settings.value("radius", "25.0").toString());
    rsBridgeWidthEdit->setText(settings.value("bridgeWidth", "10.0").toString());
    settings.endGroup();

    settings.beginGroup("nSidedSpiral");
    nsSidesSpinBox->setValue(settings.value("sides", "8").toInt());
    nsTurnsDoubleSpinBox->setValue(settings.value("turns", "2.00").toDouble());
    nsSpiralWidthEdit->setText(settings.value("spiralWidth", "10.0").toString());
    nsSpacingEdit->setText(settings.value("spacing", "10.0").toString());
    nsRadiusEdit->setText(settings.value("radius", "25.0").toString());
    nsBridgeWidthEdit->setText(settings.value("bridgeWidth", "10.0").toString());
    settings.endGroup();

    settings.beginGroup("roundDiffSpiral");
    rsdTurnsSpinBox->setValue(settings.value("turns", "2").toInt());
    rsdSpiralWidthEdit->setText(settings.value("spiralWidth", "10.0").toString());
    rsdSpacingEdit->setText(settings.value("spacing", "10.0").toString());
    rsdRadiusEdit->setText(settings.value("radius", "50.0").toString());
    rsdBridgeWidthEdit->setText(settings.value("bridgeWidth", "10.0").toString());
    rsdFeedSpacingEdit->setText(settings.value("FeedSpacing", "10.0").toString());
    rsdFeedAutoCheckBox->setChecked(settings.value("FeedSpacingAuto", true).toInt() != 0);
    rsdCenterTapCheckBox->setChecked(settings.value("CenterTap", true).toInt() != 0);
    settings.endGroup();
    UpdateRsdFeedEdit();
    UpdateRsdCenterTapEdit();

    settings.beginGroup("nSidedDiffSpiral");
    nsdTurnsSpinBox->setValue(settings.value("turns", "2").toInt());
    nsdSidesSpinBox->setValue(settings.value("sides", "8").toInt());
    nsdSpiralWidthEdit->setText(settings.value("spiralWidth", "10.0").toString());
    nsdSpacingEdit->setText(settings.value("spacing", "10.0").toString());
    nsdRadiusEdit->setText(settings.value("radius", "50.0").toString());
    nsdBridgeWidthEdit->setText(settings.value("bridgeWidth", "10.0").toString());
    nsdFeedSpacingEdit->setText(settings.value("FeedSpacing", "10.0").toString());
    nsdFeedAutoCheckBox->setChecked(settings.value("FeedSpacingAuto", true).toInt() != 0);
    nsdCenterTapCheckBox->setChecked(settings.value("CenterTap", true).toInt() != 0);
    settings.endGroup();
    UpdateNsdFeedEdit();
    UpdateNsdCenterTapEdit();
}

void MainWindow::writeSettings()
{
    QSettings settings(QStringLiteral("KTW"), QStringLiteral("Volutor"));
    settings.setValue("pos", pos());
    settings.setValue("size", size());
    settings.setValue("xgeomPath", xgeomPath);
    settings.setValue("xgeomStart", xgeomStart);
    settings.setValue("xgeomStaircase", xgeomStaircase);

    settings.beginGroup("Base");
    settings.setValue("SonTemplate", TechTemplateFileEdit->text());
    settings.setValue("LengthIndex", lengthUnitComboBox->currentIndex());
    settings.setValue("InductanceIndex", inductanceUnitComboBox->currentIndex());
    settings.setValue("SpiralType", tabWidget->currentIndex());
    settings.endGroup();

    settings.beginGroup("RoundSpiral");
    settings.setValue("turns", rsTurnsDoubleSpinBox->value());
    settings.setValue("spiralWidth", rsSpiralWidthEdit->text());
    settings.setValue("spacing", rsSpacingEdit->text());
    settings.setValue("radius", rsRadiusEdit->text());
    settings.setValue("bridgeWidth", rsBridgeWidthEdit->text());
    settings.endGroup();

    settings.beginGroup("nSidedSpiral");
    settings.setValue("sides", nsSidesSpinBox->value());
    settings.setValue("turns", nsTurnsDoubleSpinBox->value());
    settings.setValue("spiralWidth", nsSpiralWidthEdit->text());
    settings.setValue("spacing", nsSpacingEdit->text());
    settings.setValue("radius", nsRadiusEdit->text());
    settings.setValue("bridgeWidth", nsBridgeWidthEdit->text());
    settings.endGroup();

    settings.beginGroup("roundDiffSpiral");
    settings.setValue("turns", rsdTurnsSpinBox->value());
    settings.setValue("spiralWidth", rsdSpiralWidthEdit->text());
    settings.setValue("spacing", rsdSpacingEdit->text());
    settings.setValue("radius", rsdRadiusEdit->text());
    settings.setValue("bridgeWidth", rsdBridgeWidthEdit->text());
    settings.setValue("FeedSpacing", rsdFeedSpacingEdit->text());
    settings.setValue("FeedSpacingAuto", int(rsdFeedAutoCheckBox->checkState()));
    settings.setValue("CenterTap", int(rsdCenterTapCheckBox->checkState()));
    settings.endGroup();

    settings.beginGroup("nSidedDiffSpiral");
    settings.setValue("turns", nsdTurnsSpinBox->value());
    settings.setValue("sides", nsdSidesSpinBox->value());
    settings.setValue("spiralWidth", nsdSpiralWidthEdit->text());
    settings.setValue("spacing", nsdSpacingEdit->text());
    settings.setValue("radius", nsdRadiusEdit->text());
    settings.setValue("bridgeWidth", nsdBridgeWidthEdit->text());
    settings.setValue("FeedSpacing", nsdFeedSpacingEdit->text());
    settings.setValue("FeedSpacingAuto", int(nsdFeedAutoCheckBox->checkState()));
    settings.setValue("CenterTap", int(nsdCenterTapCheckBox->checkState()));
    settings.endGroup();
}

// ---------------------------------------------------------------- template

void MainWindow::OpenTechButtonClicked()
{
    const QString fileName = dialogs->getOpenFileName(this, tr("Open Template File"), TechTemplateFileEdit->text(),
                                                      tr("Sonnet Files (*.son);;All Files (*.*)"));
    if (fileName.isEmpty())
        return;
    if (OpenTechFile(fileName) != 0) {
        dialogs->critical(this, windowTitle(),
                          tr("Error reading sonnet file\n") + TechTemplateFileEdit->text() + QLatin1String("\n"),
                          QMessageBox::Ok);
        TechTemplateFileEdit->clear();
    }
    // The estimate follows the template even when its units equal the
    // current ones (no unit slot runs then), and shows "n/a" once it is gone.
    UpdateEstimate();
}

int MainWindow::OpenTechFile(QString fileName)
{
    if (fileName.isEmpty())
        return 1;
    delete sonProject;
    sonProject = nullptr;
    metalNames.clear();
    layerFunctions.clear();
    TechTemplateFileEdit->setText(fileName);
    CreateSpiralButton->setEnabled(false);
    EditLayersButton->setEnabled(false);

    if (sonnetFileRead(fileName, &sonProject) != 0)
        return 1;
    EditLayersButton->setEnabled(true);

    const int levels = sonnetLevelCount(*sonProject);
    for (int i = 0; i < levels; ++i)
        metalNames << QStringLiteral("Lossless");
    for (int i = 0; i < levels; ++i)
        layerFunctions << QStringLiteral("none");
    parseAnnotations(sonLayerSetupTag, &metalNames, QStringLiteral("Lossless"));
    parseAnnotations(sonFunctionSetupTag, &layerFunctions, QStringLiteral("none"));

    // The template's own units; the unit slots copy the entry's name back.
    const int length = sonnetMatchUnit(sonnetLengthUnits(), sonProject->dimensions.lng);
    if (length >= 0)
        lengthUnitComboBox->setCurrentIndex(length);
    const int inductance = sonnetMatchUnit(sonnetInductanceUnits(), sonProject->dimensions.ind);
    if (inductance >= 0)
        inductanceUnitComboBox->setCurrentIndex(inductance);

    CreateSpiralButton->setEnabled(true);
    return 0;
}

void MainWindow::parseAnnotations(QString tag, QStringList* list, QString defaultValue)
{
    bool found = false;
    const QStringList entries = sonnetReadAnnotation(*sonProject, tag, defaultValue, &found);
    if (found)
        *list = entries;
}

int MainWindow::SaveProject(QString fileName)
{
    if (xgeomStaircase)
        sonProject->EnforceStaircaseFill();
    sonnetWriteAnnotation(sonProject, sonLayerSetupTag, metalNames);
    sonnetWriteAnnotation(sonProject, sonFunctionSetupTag, layerFunctions);
    return sonnetProjectWrite(fileName, sonProject);
}

// ---------------------------------------------------------------- units and estimate

void MainWindow::UpdateLengthUnits(int)
{
    const QString unit = lengthUnitComboBox->currentText();
    for (QLabel* label : {rsSpiralWidthUnitlabel, rsSpiralSpacingUnitlabel, rsSpiralRadiusUnitlabel,
                          rsBridgeWidthUnitlabel, nsSpiralWidthUnitlabel, nsSpiralSpacingUnitlabel,
                          nsSpiralRadiusUnitlabel, nsBridgeWidthUnitlabel, rsdSpiralWidthUnitlabel,
                          rsdSpiralSpacingUnitlabel, rsdSpiralRadiusUnitlabel, rsdBridgeWidthUnitlabel,
                          rsdFeedWithUnitLabel, nsdSpiralWidthUnitlabel, nsdSpiralSpacingUnitlabel,
                          nsdSpiralRadiusUnitlabel, nsdBridgeWidthUnitlabel, nsdFeedWithUnitLabel, SizeXUnitLabel})
        label->setText(unit);
    if (sonProject)
        sonProject->dimensions.lng = unit;
    UpdateEstimate();
}

void MainWindow::UpdateInductanceUnits(int)
{
    const QString unit = inductanceUnitComboBox->currentText();
    InductanceUnitLabel->setText(unit);
    if (sonProject)
        sonProject->dimensions.ind = unit;
    UpdateEstimate();
}

void MainWindow::UpdateEstimate()
{
    switch (tabWidget->currentIndex()) {
    case 0:
        rsUpdateEstimate();
        break;
    case 1:
        nsUpdateEstimate();
        break;
    case 2:
        rsdUpdateEstimate();
        break;
    case 3:
        nsdUpdateEstimate();
        break;
    default:
        break;
    }
}

double MainWindow::editValue(const QLineEdit* edit) const
{
    return edit->text().toDouble();
}

void MainWindow::showEstimate(cRoundSpiral& spiral, const QString& sizeText)
{
    if (!sonProject) {
        InductanceLabel->setText(QStringLiteral("n/a"));
    } else {
        const double lengthScale = sonProject->dimensions.lengthFactor();
        const double inductanceScale = 1 / sonProject->dimensions.inductanceFactor();
        spiral.getEstimatedInductance(lengthScale, inductanceScale, InductanceLabel);
    }
    SizeXLabel->setText(sizeText);
}

void MainWindow::rsUpdateEstimate()
{
    cRoundSpiral spiral(rsTurnsDoubleSpinBox->value(), editValue(rsRadiusEdit), editValue(rsSpiralWidthEdit),
                        editValue(rsSpacingEdit), editValue(rsBridgeWidthEdit), &metalNames, &layerFunctions);
    showEstimate(spiral, estimateNumberText(spiral.getDiameter()) + QLatin1String(" / ")
                             + estimateNumberText(spiral.getDiameter()));
}

void MainWindow::nsUpdateEstimate()
{
    cNSidedSpiral spiral(nsSidesSpinBox->value(), nsTurnsDoubleSpinBox->value(), editValue(nsRadiusEdit),
                         editValue(nsSpiralWidthEdit), editValue(nsSpacingEdit), editValue(nsBridgeWidthEdit),
                         &metalNames, &layerFunctions);
    showEstimate(spiral, estimateNumberText(spiral.getSizeX()) + QLatin1String(" / ")
                             + estimateNumberText(spiral.getSizeY()));
}

void MainWindow::rsdUpdateEstimate()
{
    cDifferentialSpiral spiral(double(rsdTurnsSpinBox->value()), editValue(rsdRadiusEdit),
                               editValue(rsdSpiralWidthEdit), editValue(rsdSpacingEdit), editValue(rsdBridgeWidthEdit),
                               isChecked(rsdFeedAutoCheckBox), editValue(rsdFeedSpacingEdit),
                               isChecked(rsdCenterTapCheckBox), &metalNames, &layerFunctions);
    showEstimate(spiral, estimateNumberText(spiral.getSizeX()) + QLatin1String(" / ")
                             + estimateNumberText(spiral.getSizeY()));
}

void MainWindow::nsdUpdateEstimate()
{
    cNSidedDifferentialSpiral spiral(double(nsdTurnsSpinBox->value()), nsdSidesSpinBox->value(),
                                     editValue(nsdRadiusEdit), editValue(nsdSpiralWidthEdit), editValue(nsdSpacingEdit),
                                     editValue(nsdBridgeWidthEdit), isChecked(nsdFeedAutoCheckBox),
                                     editValue(nsdFeedSpacingEdit), isChecked(nsdCenterTapCheckBox), &metalNames,
                                     &layerFunctions);
    showEstimate(spiral, estimateNumberText(spiral.getSizeX()) + QLatin1String(" / ")
                             + estimateNumberText(spiral.getSizeY()));

    const double cellSize = sonProject ? sonProject->geo.box.cellSizeY() : 0;
    const double minimum = cNSidedDifferentialSpiral::minimumRadius(editValue(nsdSpiralWidthEdit),
                                                                    editValue(nsdSpacingEdit),
                                                                    nsdSidesSpinBox->value(), cellSize);
    nsdMinRadiusLabel->setText(QLatin1String("(min > ") + estimateNumberText(minimum) + QLatin1String(")"));
}

void MainWindow::UpdateRsdFeedEdit()
{
    rsdFeedSpacingEdit->setEnabled(!rsdFeedAutoCheckBox->isChecked());
}

void MainWindow::UpdateNsdFeedEdit()
{
    nsdFeedSpacingEdit->setEnabled(!nsdFeedAutoCheckBox->isChecked());
}

void MainWindow::UpdateRsdCenterTapEdit()
{
    rsdBridgeWidthEdit->setEnabled(rsdCenterTapCheckBox->isChecked());
}

void MainWindow::UpdateNsdCenterTapEdit()
{
    nsdBridgeWidthEdit->setEnabled(nsdCenterTapCheckBox->isChecked());
}

// ---------------------------------------------------------------- creation and dialogs

void MainWindow::CreateSpiralButtonClicked()
{
    CreateSpiral(tabWidget->currentIndex());
}

int MainWindow::CreateSpiral(int)
{
    return 0;
}

void MainWindow::ViewTechButtonClicked()
{
}

void MainWindow::optionsSetup()
{
}

void MainWindow::helpAbout()
{
}
