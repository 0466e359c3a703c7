#include "mainwindow.h"

#include "coupledshapespage.h"
#include "shieldringgroup.h"
#include "windingsspice.h"

#include "aboutdialog.h"
#include "designdialog.h"
#include "electricalpanel.h"
#include "gdslayermap.h"
#include "installation.h"
#include "layoutexport.h"
#include "layoutscene.h"
#include "numberinput.h"
#include "picturefile.h"
#include "problemspanel.h"
#include "setupdialog.h"
#include "sonfile.h"
#include "sontemplate.h"
#include "spicemodel.h"
#include "spiralcreation.h"
#include "spiralestimate.h"
#include "spirallayout.h"
#include "templateload.h"
#include "userdialogs.h"
#include "viewtechdialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QMenu>
#include <QFileInfo>
#include <QBoxLayout>
#include <QGridLayout>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

cSonProject* sonProject = nullptr;

namespace {

// Parameter edits take 0.001 to 1000000 with the given decimals, in the C
// locale whatever the user's locale ("1.5"; a comma typed becomes the point).
void installValidator(QLineEdit* edit, int decimals = 3)
{
    installNumberValidator(edit, 0.001, 1000000, decimals);
}

// "On Windows" and its kin, as the first-use question names the platform.
QString platformName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("On Windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("On macOS");
#else
    return QStringLiteral("On Linux");
#endif
}

bool isChecked(const QCheckBox* box)
{
    return box->checkState() == Qt::Checked;
}

// Keeps a scroll area as high as its widget needs at the width it has, so
// that a value wrapping onto a second line grows the area rather than hiding
// the last row behind a scroll bar (a scroll area sizes itself by its
// widget's width-independent hint).
class cHeightFollower : public QObject
{
public:
    explicit cHeightFollower(QScrollArea* area)
        : QObject(area)
        , area(area)
    {
        area->widget()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
            const QWidget* w = area->widget();
            const int needed = w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->sizeHint().height();
            const QScrollBar* bar = area->horizontalScrollBar();
            const int height = needed + 2 * area->frameWidth() + (bar->isVisible() ? bar->sizeHint().height() : 0);
            if (needed > 0 && area->maximumHeight() != height)
                area->setFixedHeight(height);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QScrollArea* area;
};

// Keeps an action's enabled state equal to its button's, so a shortcut or a
// menu item is available exactly when the button is.
class cEnabledFollower : public QObject
{
public:
    cEnabledFollower(QAbstractButton* button, QAction* action)
        : QObject(button)
        , action(action)
    {
        button->installEventFilter(this);
        action->setEnabled(button->isEnabled());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange)
            action->setEnabled(static_cast<QWidget*>(watched)->isEnabled());
        return false;
    }

private:
    QAction* action;
};

} // namespace

MainWindow::MainWindow()
    : QMainWindow(nullptr)
    , dialogs(cUserDialogs::standard())
    , examplesFolder(installedExamplesFolder(QCoreApplication::applicationDirPath()))
{
    setupUi(this);
    addCoupledShapesPage();
    addElectricalPanel();
    templateLoad = new cTemplateLoad(TechTemplateFileEdit);
    connect(templateLoad, &cTemplateLoad::finished, this, &MainWindow::templateLoaded);

    arrangeColumns();

    connect(OpenTechButton, &QPushButton::clicked, this, &MainWindow::OpenTechButtonClicked);
    connect(lengthUnitComboBox, &QComboBox::currentIndexChanged, this, &MainWindow::UpdateLengthUnits);
    connect(inductanceUnitComboBox, &QComboBox::currentIndexChanged, this, &MainWindow::UpdateInductanceUnits);
    connect(actionAbout, &QAction::triggered, this, &MainWindow::helpAbout);
    connect(actionSetup, &QAction::triggered, this, &MainWindow::optionsSetup);
    connect(EditLayersButton, &QPushButton::clicked, this, &MainWindow::ViewTechButtonClicked);
    connect(CreateSpiralButton, &QPushButton::clicked, this, &MainWindow::CreateSpiralButtonClicked);
    connect(tabWidget, &QTabWidget::currentChanged, this, &MainWindow::ChangeShapeTab);
    connect(actionExportLayout, &QAction::triggered, this, &MainWindow::ExportLayout);
    // Like "Create Spiral ...", only with a template.
    connect(menu_File, &QMenu::aboutToShow, this, [this]() { actionExportLayout->setEnabled(sonProject != nullptr); });
    EditLayersButton->setEnabled(false);
    CreateSpiralButton->setEnabled(false);

    connectPages();
    connectView();

    UpdateLengthUnits(0);
    UpdateInductanceUnits(3);
    readSettings();
    // The restored form is checked, estimated and drawn once, not field by field.
    viewReady = true;
    UpdateEstimate();
}

MainWindow::~MainWindow() = default;

// The electrical model under the estimate, its SPICE export in the File
// menu, and the basis of the classic estimate on its label.
void MainWindow::addElectricalPanel()
{
    electricalPanel = new ElectricalPanel(centralWidget());
    connect(electricalPanel, &ElectricalPanel::plotRequested, this, &MainWindow::showElectricalPlot);
    connect(electricalPanel, &ElectricalPanel::modelShown, this, &MainWindow::updateElectricalPlot);
    connect(electricalPanel, &ElectricalPanel::frequencyShown, this, &MainWindow::updateElectricalPlot);

    InductanceLabel->setToolTip(
        tr("Classic closed-form estimates of a planar spiral: the current-sheet expression and the modified "
           "Wheeler expression (Mohan et al.), the smaller first; the round spiral shows the current-sheet "
           "expression alone.\nThey know only turns and diameters: no feeds, underpass or centre tap."));

    actionExportSpice = new QAction(tr("Export SPICE Model ..."), this);
    actionExportSpice->setObjectName(QStringLiteral("actionExportSpice"));
    menu_File->insertAction(actionClose, actionExportSpice);
    connect(actionExportSpice, &QAction::triggered, this, &MainWindow::ExportSpiceModel);
    actionOpenResults = new QAction(tr("Open Results..."), this);
    actionOpenResults->setObjectName(QStringLiteral("actionOpenResults"));
    menu_File->insertAction(actionExportSpice, actionOpenResults);
    connect(actionOpenResults, &QAction::triggered, this, &MainWindow::openResults);

    auto* tools = new QMenu(tr("&Tools"), menubar);
    menubar->insertMenu(menuOptions->menuAction(), tools);
    actionDesign = tools->addAction(tr("&Design for Inductance..."));
    actionDesign->setObjectName(QStringLiteral("actionDesign"));
    connect(actionDesign, &QAction::triggered, this, &MainWindow::designForInductance);
    actionSimulate = tools->addAction(tr("&Simulate with openEMS..."));
    actionSimulate->setObjectName(QStringLiteral("actionSimulate"));
    connect(actionSimulate, &QAction::triggered, this, &MainWindow::simulateWithOpenEms);
}

// The pi model of the current tab's spiral as a SPICE subcircuit, its
// resistance at the panel's frequency: the model the panel shows, or a
// refusal with the reason the panel shows none.
void MainWindow::ExportSpiceModel()
{
    if (!sonProject) {
        dialogs->critical(this, windowTitle(), tr("Open a technology template first.\n"), QMessageBox::Ok);
        return;
    }
    const QString unavailable = electricalPanel->unavailableReason();
    if (!unavailable.isEmpty()) {
        dialogs->critical(this, windowTitle(),
                          tr("Cannot export the SPICE model:\n%1\nNothing was written.\n").arg(unavailable),
                          QMessageBox::Ok);
        return;
    }
    const QString fileName =
        askOutputFile(tr("Export SPICE Model"), besideLastSpiral(".cir"), tr("SPICE Files (*.cir);;All Files (*.*)"));
    if (fileName.isEmpty())
        return;
    // The panel's model: what is shown is what is written, solved on a
    // worker thread (the panel's solve when it is in, else the same one).
    const cSpiralParameters parameters = formParameters(currentShape());
    const QString title = tabWidget->tabText(tabWidget->currentIndex()) + QLatin1String(", ")
        + QString::number(parameters.turns) + QLatin1String(" turns");
    // Written over the template, the model would replace it.
    QString problem = templateOutputProblem(fileName);
    bool cancelled = false;
    if (problem.isEmpty())
        problem = electricalPanel->exportSpice(fileName, *sonProject, parameters, metalNames, layerFunctions, title,
                                               spiralHasWindings(parameters.shape), &cancelled);
    if (cancelled) {
        statusBar()->showMessage(tr("SPICE export cancelled: nothing written"));
        return;
    }
    if (!problem.isEmpty()) {
        dialogs->critical(this, windowTitle(), tr("Cannot write the SPICE model:\n") + problem + QLatin1String("\n"),
                          QMessageBox::Ok);
        return;
    }
    statusBar()->showMessage(tr("SPICE model written to %1").arg(fileName));
}

// The stacked inductor and the transformer share one tab after the four
// spiral tabs; its box chooses between them.
void MainWindow::addCoupledShapesPage()
{
    // The page itself is built when first needed (coupledShapes); until
    // then the tab holds an empty page.
    coupledHolder = new QWidget(tabWidget);
    coupledHolder->setObjectName(QStringLiteral("coupledHolder"));
    // A short title keeps all five tabs in sight at 1280 x 800.
    coupledTab = tabWidget->addTab(coupledHolder, tr("Coupled"));
    tabWidget->setTabToolTip(coupledTab, tr("Stacked inductor, interleaved and stacked transformer, symmetric balun"));
    // The shield and the guard ring apply to every shape: under the tabs.
    shieldRingGroup = new cShieldRingGroup;
    inputLayout->insertWidget(inputLayout->indexOf(tabWidget) + 1, shieldRingGroup);
    connect(shieldRingGroup, &cShieldRingGroup::changed, this, &MainWindow::UpdateEstimate);
}

int MainWindow::currentShape() const
{
    const int tab = tabWidget->currentIndex();
    return tab == coupledTab ? coupledShapes()->shape() : tab;
}

// Built on first use, with the stored settings, the current unit and the
// number widths of the other tabs; the window's state is otherwise
// unchanged by it (hence const).
cCoupledShapesPage* MainWindow::coupledShapes() const
{
    if (coupledPage)
        return coupledPage;
    auto* self = const_cast<MainWindow*>(this);
    auto* page = new cCoupledShapesPage(coupledHolder);
    auto* layout = new QVBoxLayout(coupledHolder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    self->coupledPage = page;
    self->limitNumberWidths(page);
    page->setLengthUnit(lengthUnitComboBox->currentText());
    QSettings settings(QStringLiteral("KTW"), QStringLiteral("Volutor"));
    page->readSettings(settings);
    connect(page, &cCoupledShapesPage::changed, self, &MainWindow::UpdateEstimate);
    connect(page->shapeBox, &QComboBox::currentIndexChanged, self, &MainWindow::UpdateEstimate);
    return page;
}

// Two columns that fit a 1280 x 800 screen: on the left the template, the
// shape tabs, the estimate and Create, in one scroll area that scrolls as one
// where the window is short; on the right the view with the electrical model
// and the problems list under it, where long texts have the width to read.
// In a window too low for that (a small screen at twice the scale) the two
// panels join the end of the column and the view takes the whole right side.
void MainWindow::arrangeColumns()
{
    problemsPanel = new cProblemsPanel(centralWidget());
    inputColumn = qobject_cast<QBoxLayout*>(inputWidget->layout());
    for (QWidget* box : {groupBox_4, groupBox_5})
        inputColumn->addWidget(box);
    inputColumn->addStretch(1);

    auto* right = new QWidget(centralWidget());
    right->setObjectName(QStringLiteral("viewColumn"));
    right->setSizePolicy(layoutView->sizePolicy());
    delete centralWidget()->layout()->replaceWidget(layoutView, right);
    viewColumn = new QVBoxLayout(right);
    viewColumn->setContentsMargins(0, 0, 0, 0);
    viewColumn->addWidget(layoutView, 1);
    // Where the window is narrower than the panel it scrolls sideways
    // rather than being cut off.
    electricalArea = new QScrollArea(right);
    electricalArea->setObjectName(QStringLiteral("electricalArea"));
    electricalArea->setFrameShape(QFrame::NoFrame);
    electricalArea->setWidgetResizable(true);
    electricalArea->setWidget(electricalPanel);
    electricalArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    new cHeightFollower(electricalArea);
    viewColumn->addWidget(electricalArea);
    viewColumn->addWidget(problemsPanel);
    // A few rows of problems; the list scrolls beyond them, the view keeps the rest.
    problemsPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    problemsPanel->setMaximumHeight(7 * fontMetrics().lineSpacing());
}

// The panels under the view, or at the end of the input column in a low window.
void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    const bool low = height() < lowWindowHeight;
    if (low == panelsInColumn)
        return;
    panelsInColumn = low;
    QBoxLayout* target = low ? inputColumn : viewColumn;
    // In the column before its closing stretch, under the view after it.
    int at = low ? inputColumn->count() - 1 : viewColumn->count();
    for (QWidget* panel : {static_cast<QWidget*>(electricalArea), static_cast<QWidget*>(problemsPanel)})
        target->insertWidget(at++, panel);
}

void MainWindow::setDialogs(cUserDialogs* userDialogs)
{
    dialogs = userDialogs;
}

// Page by page: the inputs that refresh the estimate and the problems (at
// every keystroke), the check boxes that enable their edits, and the
// validators.
// The check box "45-degree edges on the manufacturing grid" under a
// polygonal tab's fields, enabled for 4 or 8 sides.
QCheckBox* MainWindow::angles45CheckBox(QGridLayout* grid, QSpinBox* sides, const QString& name)
{
    auto* box = new QCheckBox(tr("45-degree edges on the manufacturing grid"));
    box->setObjectName(name);
    box->setToolTip(tr("4 or 8 sides: every edge at a multiple of 45 degrees and every vertex on the grid of the "
                       "design rules (1 nm without), as octagonal inductors are drawn; track and gaps rounded up to "
                       "whole grid steps"));
    grid->addWidget(box, grid->rowCount(), 0, 1, -1);
    auto sidesTake45 = [box, sides] { box->setEnabled(sides->value() == 4 || sides->value() == 8); };
    connect(sides, &QSpinBox::valueChanged, this, sidesTake45);
    sidesTake45();
    connect(box, &QCheckBox::stateChanged, this, &MainWindow::UpdateEstimate);
    return box;
}

void MainWindow::connectPages()
{
    auto estimateOnEdit = [this](std::initializer_list<QLineEdit*> edits) {
        for (QLineEdit* edit : edits)
            connect(edit, &QLineEdit::textChanged, this, &MainWindow::typed);
    };
    auto estimateOnCheck = [this](std::initializer_list<QCheckBox*> boxes) {
        for (QCheckBox* box : boxes)
            connect(box, &QCheckBox::stateChanged, this, &MainWindow::UpdateEstimate);
    };

    estimateOnEdit({rsSpiralWidthEdit, rsRadiusEdit, rsSpacingEdit, rsBridgeWidthEdit});
    connect(rsTurnsDoubleSpinBox, &QDoubleSpinBox::valueChanged, this, &MainWindow::typed);
    for (QLineEdit* edit : {rsSpiralWidthEdit, rsSpacingEdit, rsRadiusEdit, rsBridgeWidthEdit})
        installValidator(edit);

    estimateOnEdit({nsSpiralWidthEdit, nsRadiusEdit, nsSpacingEdit, nsBridgeWidthEdit});
    connect(nsTurnsDoubleSpinBox, &QDoubleSpinBox::valueChanged, this, &MainWindow::typed);
    connect(nsSidesSpinBox, &QSpinBox::valueChanged, this, &MainWindow::typed);
    nsAngles45CheckBox = angles45CheckBox(spiralGrid_1, nsSidesSpinBox, QStringLiteral("nsAngles45CheckBox"));
    for (QLineEdit* edit : {nsSpiralWidthEdit, nsSpacingEdit, nsRadiusEdit, nsBridgeWidthEdit})
        installValidator(edit);

    estimateOnEdit({rsdSpiralWidthEdit, rsdRadiusEdit, rsdSpacingEdit, rsdBridgeWidthEdit, rsdFeedSpacingEdit});
    connect(rsdTurnsSpinBox, &QSpinBox::valueChanged, this, &MainWindow::typed);
    connect(rsdFeedAutoCheckBox, &QCheckBox::stateChanged, this, &MainWindow::UpdateRsdFeedEdit);
    connect(rsdCenterTapCheckBox, &QCheckBox::stateChanged, this, &MainWindow::UpdateRsdCenterTapEdit);
    estimateOnCheck({rsdFeedAutoCheckBox, rsdCenterTapCheckBox});
    for (QLineEdit* edit : {rsdSpiralWidthEdit, rsdSpacingEdit, rsdRadiusEdit, rsdBridgeWidthEdit, rsdFeedSpacingEdit})
        installValidator(edit);

    estimateOnEdit({nsdSpiralWidthEdit, nsdRadiusEdit, nsdSpacingEdit, nsdBridgeWidthEdit, nsdFeedSpacingEdit});
    connect(nsdTurnsSpinBox, &QSpinBox::valueChanged, this, &MainWindow::typed);
    connect(nsdFeedAutoCheckBox, &QCheckBox::stateChanged, this, &MainWindow::UpdateNsdFeedEdit);
    connect(nsdCenterTapCheckBox, &QCheckBox::stateChanged, this, &MainWindow::UpdateNsdCenterTapEdit);
    estimateOnCheck({nsdFeedAutoCheckBox, nsdCenterTapCheckBox});
    connect(nsdSidesSpinBox, &QSpinBox::valueChanged, this, &MainWindow::typed);
    nsdAngles45CheckBox = angles45CheckBox(spiralGrid_3, nsdSidesSpinBox, QStringLiteral("nsdAngles45CheckBox"));
    installValidator(nsdSpiralWidthEdit, 2);
    for (QLineEdit* edit : {nsdSpacingEdit, nsdRadiusEdit, nsdBridgeWidthEdit, nsdFeedSpacingEdit})
        installValidator(edit);
    for (QAbstractSpinBox* spin : tabWidget->findChildren<QAbstractSpinBox*>())
        acceptDecimalComma(spin);
}

// The menu's actions, the view's inputs and the pointer read-out. Every
// input of the tabs redraws the view at once, keystroke by keystroke.
void MainWindow::connectView()
{
    connect(actionOpenTemplate, &QAction::triggered, this, &MainWindow::OpenTechButtonClicked);
    connect(actionEditLayers, &QAction::triggered, EditLayersButton, &QPushButton::click);
    connect(actionCreateSpiral, &QAction::triggered, CreateSpiralButton, &QPushButton::click);
    connect(actionExportPicture, &QAction::triggered, this, &MainWindow::ExportPicture);
    actionCreateSpiral->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    new cEnabledFollower(EditLayersButton, actionEditLayers);
    new cEnabledFollower(CreateSpiralButton, actionCreateSpiral);

    // The view itself is drawn with the estimate (UpdateEstimate), from the
    // same checked spiral.
    connect(lengthUnitComboBox, &QComboBox::currentIndexChanged, this, [this]() {
        if (pointerLabel)
            pointerLabel->clear(); // its numbers were in the former unit
    });

    // Number inputs as wide as their longest value; the column of inputs
    // takes the width it needs, the view the rest.
    limitNumberWidths(tabWidget);
    for (QComboBox* box : {lengthUnitComboBox, inductanceUnitComboBox}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        box->setMinimumWidth(box->sizeHint().width());
    }
    // On a narrow screen (a small one at twice the scale) the column gives
    // way down to some forty characters and scrolls sideways instead.
    const int columnWidth = inputWidget->sizeHint().width() + inputScrollArea->verticalScrollBar()->sizeHint().width();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const bool narrow = screen && screen->availableGeometry().width() < 2 * columnWidth;
    inputScrollArea->setMinimumWidth(narrow ? qMin(columnWidth, fontMetrics().averageCharWidth() * 40) : columnWidth);
    inputScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    pointerLabel = new QLabel(this);
    pointerLabel->setObjectName(QStringLiteral("pointerLabel"));
    statusBar()->addPermanentWidget(pointerLabel);
    connect(layoutView, &cLayoutView::pointerMoved, this, &MainWindow::showPointer);
    connect(layoutView, &cLayoutView::pointerLeft, pointerLabel, &QLabel::clear);
}

void MainWindow::limitNumberWidths(QWidget* page)
{
    const int numberWidth = fontMetrics().horizontalAdvance(QStringLiteral("0000000.000")) + 28;
    for (QLineEdit* edit : page->findChildren<QLineEdit*>()) {
        if (!qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
            edit->setMaximumWidth(numberWidth);
    }
    for (QAbstractSpinBox* spin : page->findChildren<QAbstractSpinBox*>())
        spin->setMaximumWidth(numberWidth);
}

// A changed layer setup that was not saved is not lost without a question.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (layersUnsaved && sonProject) {
        const QMessageBox::StandardButton answer = dialogs->question(
            this, windowTitle(), tr("The layer setup was changed and not saved.\nSave it as a template before closing?"),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Save && saveLayerSetup() != cLayerSave::saved)) {
            event->ignore();
            return;
        }
    }
    templateLoad->cancel();
    writeSettings();
    event->accept();
}

void MainWindow::ChangeShapeTab(int tab)
{
    if (tab == coupledTab)
        coupledShapes();
    UpdateEstimate();
}

// ---------------------------------------------------------------- settings

// The parameter widgets of the four shape groups, each with its key and the
// value it takes when the key is missing, in the order they are stored.
QList<MainWindow::cSettingsGroup> MainWindow::shapeSettings()
{
    return {
        {"RoundSpiral",
         {{"turns", rsTurnsDoubleSpinBox, "2.00"},
          {"spiralWidth", rsSpiralWidthEdit, "10.0"},
          {"spacing", rsSpacingEdit, "10.0"},
          {"radius", rsRadiusEdit, "25.0"},
          {"bridgeWidth", rsBridgeWidthEdit, "10.0"}}},
        {"nSidedSpiral",
         {{"sides", nsSidesSpinBox, "8"},
          {"turns", nsTurnsDoubleSpinBox, "2.00"},
          {"spiralWidth", nsSpiralWidthEdit, "10.0"},
          {"spacing", nsSpacingEdit, "10.0"},
          {"radius", nsRadiusEdit, "25.0"},
          {"bridgeWidth", nsBridgeWidthEdit, "10.0"},
          {"angles45", nsAngles45CheckBox, false}}},
        {"roundDiffSpiral",
         {{"turns", rsdTurnsSpinBox, "2"},
          {"spiralWidth", rsdSpiralWidthEdit, "10.0"},
          {"spacing", rsdSpacingEdit, "10.0"},
          {"radius", rsdRadiusEdit, "50.0"},
          {"bridgeWidth", rsdBridgeWidthEdit, "10.0"},
          {"FeedSpacing", rsdFeedSpacingEdit, "10.0"},
          {"FeedSpacingAuto", rsdFeedAutoCheckBox, true},
          {"CenterTap", rsdCenterTapCheckBox, true}}},
        {"nSidedDiffSpiral",
         {{"turns", nsdTurnsSpinBox, "2"},
          {"sides", nsdSidesSpinBox, "8"},
          {"spiralWidth", nsdSpiralWidthEdit, "10.0"},
          {"spacing", nsdSpacingEdit, "10.0"},
          {"radius", nsdRadiusEdit, "50.0"},
          {"bridgeWidth", nsdBridgeWidthEdit, "10.0"},
          {"FeedSpacing", nsdFeedSpacingEdit, "10.0"},
          {"FeedSpacingAuto", nsdFeedAutoCheckBox, true},
          {"CenterTap", nsdCenterTapCheckBox, true},
          {"angles45", nsdAngles45CheckBox, false}}},
    };
}

// Spin boxes take the number (and clamp it to their range), line edits the
// text as stored, check boxes any non-zero state as checked.
static void restoreWidget(const QSettings& settings, const QString& key, QWidget* widget, const QVariant& fallback)
{
    const QVariant value = settings.value(key, fallback);
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget))
        spin->setValue(value.toDouble());
    else if (auto* spin = qobject_cast<QSpinBox*>(widget))
        spin->setValue(value.toInt());
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(value.toString());
    else if (auto* box = qobject_cast<QCheckBox*>(widget))
        box->setChecked(value.toInt() != 0);
}

// Numbers as numbers, texts as typed, check states as 0 or 2.
static void storeWidget(QSettings& settings, const QString& key, const QWidget* widget)
{
    if (auto* spin = qobject_cast<const QDoubleSpinBox*>(widget))
        settings.setValue(key, spin->value());
    else if (auto* spin = qobject_cast<const QSpinBox*>(widget))
        settings.setValue(key, spin->value());
    else if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        settings.setValue(key, edit->text());
    else if (auto* box = qobject_cast<const QCheckBox*>(widget))
        settings.setValue(key, int(box->checkState()));
}

void MainWindow::readSettings()
{
    QSettings settings(QStringLiteral("KTW"), QStringLiteral("Volutor"));
    QPoint position = settings.value("pos", QPoint(200, 200)).toPoint();
    if (settings.contains("size"))
        resize(settings.value("size").toSize());
    else
        resize(firstStartSize(&position));
    move(position);
    xgeomPath = settings.value("xgeomPath", "").toString();
    xgeomStart = settings.value("xgeomStart", true).toBool();
    xgeomStaircase = settings.value("xgeomStaircase", false).toBool();
    outputFolder = settings.value("OutputFolder", "").toString();
    touchstoneRequest = settings.value("touchstoneRequest", true).toBool();
    metalNames.clear();

    // The template first, then the stored units, which win over its own:
    // the template is read on a worker thread, and the stored units are set
    // again once it has been read.
    settings.beginGroup("Base");
    storedLengthIndex = settings.value("LengthIndex", 0).toInt();
    storedInductanceIndex = settings.value("InductanceIndex", 0).toInt();
    startTemplateLoad(settings.value("SonTemplate", "").toString());
    lengthUnitComboBox->setCurrentIndex(storedLengthIndex);
    inductanceUnitComboBox->setCurrentIndex(storedInductanceIndex);
    tabWidget->setCurrentIndex(settings.value("SpiralType", "0").toInt());
    electricalPanel->frequencyEdit->setText(settings.value("Frequency", "1").toString());
    settings.endGroup();

    for (const cSettingsGroup& group : shapeSettings()) {
        settings.beginGroup(group.name);
        for (const cSetting& entry : group.entries)
            restoreWidget(settings, entry.key, entry.widget, entry.fallback);
        settings.endGroup();
        // The edits follow the restored boxes even where a box kept its state.
        if (group.name == QLatin1String("roundDiffSpiral")) {
            UpdateRsdFeedEdit();
            UpdateRsdCenterTapEdit();
        } else if (group.name == QLatin1String("nSidedDiffSpiral")) {
            UpdateNsdFeedEdit();
            UpdateNsdCenterTapEdit();
        }
    }
    if (coupledPage) // else read when it is built
        coupledPage->readSettings(settings);
    shieldRingGroup->readSettings(settings);
}

void MainWindow::writeSettings()
{
    QSettings settings(QStringLiteral("KTW"), QStringLiteral("Volutor"));
    settings.setValue("pos", pos());
    settings.setValue("size", size());
    settings.setValue("xgeomPath", xgeomPath);
    settings.setValue("xgeomStart", xgeomStart);
    settings.setValue("xgeomStaircase", xgeomStaircase);
    settings.setValue("OutputFolder", outputFolder);
    settings.setValue("touchstoneRequest", touchstoneRequest);

    settings.beginGroup("Base");
    settings.setValue("SonTemplate", TechTemplateFileEdit->text());
    settings.setValue("LengthIndex", lengthUnitComboBox->currentIndex());
    settings.setValue("InductanceIndex", inductanceUnitComboBox->currentIndex());
    settings.setValue("SpiralType", tabWidget->currentIndex());
    settings.setValue("Frequency", electricalPanel->frequencyEdit->text());
    settings.endGroup();

    for (const cSettingsGroup& group : shapeSettings()) {
        settings.beginGroup(group.name);
        for (const cSetting& entry : group.entries)
            storeWidget(settings, entry.key, entry.widget);
        settings.endGroup();
    }
    if (coupledPage) // never built: its stored settings stay as they are
        coupledPage->writeSettings(settings);
    shieldRingGroup->writeSettings(settings);
}

// ---------------------------------------------------------------- template

void MainWindow::OpenTechButtonClicked()
{
    const QString start = TechTemplateFileEdit->text().isEmpty() ? examplesFolder : TechTemplateFileEdit->text();
    const QString fileName = dialogs->getOpenFileName(this, tr("Open Template File"), start,
                                                      tr("Sonnet Files (*.son);;All Files (*.*)"));
    if (!fileName.isEmpty())
        OpenTemplate(fileName);
}

void MainWindow::OpenTemplate(const QString& fileName)
{
    templateLoad->cancel();
    QString reason;
    if (OpenTechFile(fileName, &reason) != 0) {
        dialogs->critical(this, windowTitle(),
                          tr("Error reading sonnet file\n") + TechTemplateFileEdit->text() + QLatin1String("\n")
                              + reason + QLatin1String("\n"),
                          QMessageBox::Ok);
        TechTemplateFileEdit->clear();
    }
    // The estimate follows the template even when its units equal the
    // current ones (no unit slot runs then), and shows "n/a" once it is gone.
    UpdateEstimate();
}

int MainWindow::OpenTechFile(QString fileName, QString* error)
{
    if (fileName.isEmpty())
        return 1;
    delete sonProject;
    sonProject = nullptr;
    metalNames.clear();
    layerFunctions.clear();
    templateLengthUnit.clear();
    openError.clear();
    TechTemplateFileEdit->setText(fileName);
    CreateSpiralButton->setEnabled(false);
    EditLayersButton->setEnabled(false);

    // A file that is no technology template is refused whole: no half-loaded template.
    if (sonnetTemplateRead(fileName, &sonProject, &openError) != 0) {
        if (error)
            *error = openError;
        return 1;
    }
    applyTemplate();
    return 0;
}

void MainWindow::startTemplateLoad(const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    delete sonProject;
    sonProject = nullptr;
    metalNames.clear();
    layerFunctions.clear();
    TechTemplateFileEdit->setText(fileName);
    CreateSpiralButton->setEnabled(false);
    EditLayersButton->setEnabled(false);
    templateLoad->start(fileName);
}

// A template read at start: as OpenTechFile, then the stored units again.
// Without one (unreadable, or cancelled) the path stays and nothing is loaded.
void MainWindow::templateLoaded(cSonProject* project)
{
    if (!project)
        return;
    // The same refusal as "Open ...": no half-loaded template.
    if (!sonnetTemplateProblem(*project).isEmpty()) {
        delete project;
        TechTemplateFileEdit->clear();
        UpdateEstimate();
        return;
    }
    delete sonProject;
    sonProject = project;
    applyTemplate();
    lengthUnitComboBox->setCurrentIndex(storedLengthIndex);
    inductanceUnitComboBox->setCurrentIndex(storedInductanceIndex);
    UpdateEstimate();
}

void MainWindow::applyTemplate()
{
    layersUnsaved = false;
    EditLayersButton->setEnabled(true);
    templateSource = TechTemplateFileEdit->text();

    const int levels = sonnetLevelCount(*sonProject);
    for (int i = 0; i < levels; ++i)
        metalNames << QStringLiteral("Lossless");
    for (int i = 0; i < levels; ++i)
        layerFunctions << QStringLiteral("none");
    parseAnnotations(sonLayerSetupTag, &metalNames, QStringLiteral("Lossless"));
    parseAnnotations(sonFunctionSetupTag, &layerFunctions, QStringLiteral("none"));

    // The template's own units. The entry's name goes into the template even
    // when the entry was current already (no unit slot runs then), so the
    // file states the unit as the window shows it, whatever came before.
    const int length = sonnetMatchUnit(sonnetLengthUnits(), sonProject->dimensions.lng);
    if (length >= 0 && !sonProject->dimensions.lng.isEmpty())
        templateLengthUnit = sonnetLengthUnits().at(length);
    if (length >= 0) {
        lengthUnitComboBox->setCurrentIndex(length);
        sonProject->dimensions.lng = lengthUnitComboBox->currentText();
    }
    const int inductance = sonnetMatchUnit(sonnetInductanceUnits(), sonProject->dimensions.ind);
    if (inductance >= 0) {
        inductanceUnitComboBox->setCurrentIndex(inductance);
        sonProject->dimensions.ind = inductanceUnitComboBox->currentText();
    }

    CreateSpiralButton->setEnabled(true);
}

void MainWindow::parseAnnotations(QString tag, QStringList* list, QString defaultValue)
{
    bool found = false;
    const QStringList entries = sonnetReadAnnotation(*sonProject, tag, defaultValue, &found);
    if (found)
        *list = entries;
}

int MainWindow::SaveProject(QString fileName, QString* error)
{
    return sonnetSaveTemplate(sonProject, metalNames, layerFunctions, xgeomStaircase, fileName, error);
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
    if (coupledPage)
        coupledPage->setLengthUnit(unit);
    shieldRingGroup->setLengthUnit(unit);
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

// The current tab's spiral, checked and built once for everything that
// shows it: the problems list, the estimate, the electrical model and the
// view (in draft while the user types).
void MainWindow::UpdateEstimate()
{
    refresh(false);
}

void MainWindow::typed()
{
    refresh(true);
}

void MainWindow::refresh(bool draft)
{
    // Until the constructor has restored the form, which then refreshes once.
    if (!viewReady)
        return;
    const cSpiralParameters parameters = formParameters(currentShape());
    std::optional<cSonProject> built;
    const QVector<cSpiralProblem> problems = spiralCheck(sonProject, parameters, metalNames, layerFunctions,
                                                         lengthUnitComboBox->currentText(), templateLengthUnit,
                                                         &built);
    problemsPanel->setProblems(problems);
    showEstimate(parameters, problems, built ? &*built : nullptr);
    UpdateView(parameters, problems, built ? &*built : nullptr, draft);
}

// An empty or unparsable text is no number (NaN): the checks name the field.
double MainWindow::editValue(const QLineEdit* edit) const
{
    bool ok = false;
    const double value = edit->text().toDouble(&ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

// The inputs of one tab, as the generator of its shape takes them.
cSpiralParameters MainWindow::formParameters(int shape) const
{
    cSpiralParameters p;
    p.shape = shape;
    switch (shape) {
    case spiralRound:
        p.turns = rsTurnsDoubleSpinBox->value();
        p.radius = editValue(rsRadiusEdit);
        p.spiralWidth = editValue(rsSpiralWidthEdit);
        p.spacing = editValue(rsSpacingEdit);
        p.bridgeWidth = editValue(rsBridgeWidthEdit);
        break;
    case spiralNSided:
        p.sides = nsSidesSpinBox->value();
        p.turns = nsTurnsDoubleSpinBox->value();
        p.radius = editValue(nsRadiusEdit);
        p.spiralWidth = editValue(nsSpiralWidthEdit);
        p.spacing = editValue(nsSpacingEdit);
        p.bridgeWidth = editValue(nsBridgeWidthEdit);
        p.angles45 = nsAngles45CheckBox->isEnabled() && isChecked(nsAngles45CheckBox);
        break;
    case spiralDifferential:
        p.turns = double(rsdTurnsSpinBox->value());
        p.radius = editValue(rsdRadiusEdit);
        p.spiralWidth = editValue(rsdSpiralWidthEdit);
        p.spacing = editValue(rsdSpacingEdit);
        p.bridgeWidth = editValue(rsdBridgeWidthEdit);
        p.feedSpacingAuto = isChecked(rsdFeedAutoCheckBox);
        p.feedSpacing = editValue(rsdFeedSpacingEdit);
        p.centerTap = isChecked(rsdCenterTapCheckBox);
        break;
    case spiralStacked:
    case spiralTransformer:
    case spiralStackedTransformer:
    case spiralBalun:
        p = coupledShapes()->parameters();
        p.shape = shape;
        break;
    default:
        p.turns = double(nsdTurnsSpinBox->value());
        p.sides = nsdSidesSpinBox->value();
        p.radius = editValue(nsdRadiusEdit);
        p.spiralWidth = editValue(nsdSpiralWidthEdit);
        p.spacing = editValue(nsdSpacingEdit);
        p.bridgeWidth = editValue(nsdBridgeWidthEdit);
        p.feedSpacingAuto = isChecked(nsdFeedAutoCheckBox);
        p.feedSpacing = editValue(nsdFeedSpacingEdit);
        p.centerTap = isChecked(nsdCenterTapCheckBox);
        p.angles45 = nsdAngles45CheckBox->isEnabled() && isChecked(nsdAngles45CheckBox);
        break;
    }
    shieldRingGroup->apply(&p);
    return p;
}

QVector<cSpiralProblem> MainWindow::checkProblems(const cSpiralParameters& parameters)
{
    return spiralCheck(sonProject, parameters, metalNames, layerFunctions, lengthUnitComboBox->currentText(),
                       templateLengthUnit);
}

// Inductance (or "n/a" without a template) and size of one tab's shape and
// its electrical model; "n/a" too while a value is refused. built: the
// spiral the checks built, null when they built none.
void MainWindow::showEstimate(const cSpiralParameters& parameters, const QVector<cSpiralProblem>& problems,
                              const cSonProject* built)
{
    if (parameters.shape == spiralNSidedDifferential) {
        const double minimum = spiralMinimumRadius(parameters, sonProject);
        const QString text = std::isfinite(minimum) ? estimateNumberText(minimum) : QStringLiteral("n/a");
        nsdMinRadiusLabel->setText(QLatin1String("(min > ") + text + QLatin1String(")"));
    }
    if (spiralHasValueProblem(problems)) {
        InductanceLabel->setText(QStringLiteral("n/a"));
        SizeXLabel->setText(QStringLiteral("n/a"));
        const auto value = std::find_if(problems.begin(), problems.end(), [](const cSpiralProblem& problem) {
            return problem.id.startsWith(QLatin1String("value-"));
        });
        electricalPanel->setUnavailable(value->text);
        if (coupledPage)
            coupledPage->showWindings(nullptr, 1, QString());
        return;
    }
    const std::unique_ptr<cRoundSpiral> spiral = spiralGenerator(parameters, &metalNames, &layerFunctions);
    if (!sonProject) {
        InductanceLabel->setText(QStringLiteral("n/a"));
    } else {
        const double lengthScale = sonProject->dimensions.lengthFactor();
        const double inductanceScale = 1 / sonProject->dimensions.inductanceFactor();
        InductanceLabel->setText(spiral->estimatedInductanceText(lengthScale, inductanceScale));
    }
    SizeXLabel->setText(spiralSizeText(parameters, *spiral));
    // With a template the checks built the spiral unless its geometry is not
    // defined; they said so.
    if (sonProject && !built) {
        const auto geometry = std::find_if(problems.begin(), problems.end(), [](const cSpiralProblem& problem) {
            return problem.id == QLatin1String("geometry-not-finite");
        });
        electricalPanel->setUnavailable(geometry != problems.end() ? geometry->text
                                                                   : tr("the spiral could not be built"));
        if (coupledPage)
            coupledPage->showWindings(nullptr, 1, QString());
        return;
    }
    electricalPanel->setSpiral(sonProject, parameters, metalNames, layerFunctions, built);
    // The transformers' coupling beside their inputs.
    if (spiralHasWindings(parameters.shape) && sonProject) {
        const cWindingsModel windings = spiralWindingsModel(*sonProject, parameters, metalNames, layerFunctions);
        coupledShapes()->showWindings(&windings, sonProject->dimensions.inductanceFactor(),
                                      inductanceUnitComboBox->currentText());
    } else if (parameters.shape >= spiralStacked) {
        if (coupledPage)
            coupledPage->showWindings(nullptr, 1, QString());
    }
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
    CreateSpiral(currentShape());
}

void MainWindow::CreateSpiral(int shape)
{
    if (!sonProject)
        return;
    const cSpiralParameters parameters = formParameters(shape);
    if (!layoutChecksPass(parameters))
        return;

    const QString start = lastSpiralFile.isEmpty() ? proposedOutput(QStringLiteral("spiral.son")) : lastSpiralFile;
    lastSpiralFile = askOutputFile(tr("Create Simulation File"), start, tr("Sonnet Files (*.son);;All Files (*.*)"),
                                   tr("\nIts simulation results in sondata/ are deleted."));
    if (lastSpiralFile.isEmpty() || !sonProject)
        return;
    outputFolder = QFileInfo(lastSpiralFile).absolutePath();

    // Writing over the template would replace it by the spiral.
    QString reason = templateOutputProblem(lastSpiralFile);
    if (reason.isEmpty()
        && spiralCreateProject(sonProject, parameters, &metalNames, &layerFunctions, xgeomStaircase, lastSpiralFile,
                               &reason, touchstoneRequest)
            == spiralCreated) {
        // The template in use holds the spiral just written; the next one
        // replaces it, so it is no circuit of the template to warn about.
        sonProject->clearGeo();
        reportOrLaunch();
        return;
    }
    dialogs->critical(this, windowTitle(),
                      tr("Error creating sonnet project\n") + lastSpiralFile + QLatin1String("\n") + reason
                          + QLatin1String("\n"),
                      QMessageBox::Ok);
}

// After a spiral file has been written: report it, or start xGeom on it,
// asking for the executable at first use or when it has gone.
void MainWindow::reportOrLaunch()
{
    const QString created = tr("Spiral created at\n") + lastSpiralFile + QLatin1String("\n");
    if (!xgeomStart) {
        dialogs->information(this, windowTitle(), created, QMessageBox::Ok);
        return;
    }
    if (!QFileInfo::exists(xgeomPath)) {
        bool browse = true;
        if (xgeomPath.isEmpty()) {
            const QString firstUse =
                tr("Launch xGeom automatically on create?\n\nIf YES, please specify the location of the xGeom "
                   "executable in the following dialog.\n%1, xGeom is typically found under something "
                   "like\n\"%2\",\ndepending on your Sonnet version "
                   "and installation.\n\n(You can always change this setting later through the Options|Setup "
                   "menu.)")
                    .arg(platformName(), xgeomTypicalPath());
            if (dialogs->question(this, windowTitle(), firstUse, QMessageBox::Yes | QMessageBox::No)
                != QMessageBox::Yes) {
                xgeomStart = false;
                browse = false;
            }
        } else {
            dialogs->critical(this, windowTitle(),
                              tr("XGeom executable not found.\nPlease specify xGeom executable location\n"),
                              QMessageBox::Ok);
        }
        if (browse) {
            const QString picked =
                dialogs->getOpenFileName(this, tr("xGeom executable"), xgeomPath, xgeomExecutableFilter());
            if (!picked.isEmpty())
                xgeomPath = picked;
        }
    }
    if (!QFileInfo::exists(xgeomPath)) {
        dialogs->information(this, windowTitle(), created, QMessageBox::Ok);
        return;
    }
    const QString notStarted = created + tr("\nxGeom was not started: %1\nChoose the xGeom program under Options > Setup.\n");
    const QFileInfo program(xgeomPath);
    if (!program.isFile() || !program.isExecutable()) {
        dialogs->critical(this, windowTitle(), notStarted.arg(tr("%1 is not an executable file.").arg(xgeomPath)),
                          QMessageBox::Ok);
        return;
    }
    // Not waited on; only a failure to start is reported. The process object
    // lives as long as the program, so the editor outlives this call. The
    // list keeps every one reachable (the leak checker of the sanitizer build
    // counts on it).
    static auto* editors = new QList<QProcess*>;
    auto* xgeom = new QProcess;
    editors->append(xgeom);
    connect(xgeom, &QProcess::errorOccurred, this, [this, xgeom, notStarted](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            dialogs->critical(this, windowTitle(), notStarted.arg(xgeom->errorString()), QMessageBox::Ok);
    });
    xgeom->start(xgeomPath, QStringList{lastSpiralFile}, QIODevice::ReadWrite);
}

void MainWindow::ViewTechButtonClicked()
{
    if (!sonProject)
        return;
    ViewTechDialog dialog(metalNames, layerFunctions, sonProject->geo.metals, sonProject->geo.layers, this,
                          sonProject->dimensions.lng);
    const cGdsLayerMap gdsLayers = gdsTemplateLayers(*sonProject);
    dialog.setGdsLayers(gdsLayers);
    const cDesignRules rules = designRulesOf(*sonProject);
    dialog.setDesignRules(rules);
    if (dialog.exec() != QDialog::Accepted)
        return;

    const int levels = sonnetLevelCount(*sonProject);
    auto cellText = [&dialog](int row, int column) {
        const QTableWidgetItem* item = dialog.metalTableWidget->item(row, column);
        return item ? item->text() : QString();
    };
    // A changed layer map goes into the template's header at once, like the
    // level lists, and travels with every later save.
    bool changed = dialog.gdsLayers() != gdsLayers;
    if (changed)
        gdsWriteLayerAnnotation(sonProject, dialog.gdsLayers());
    // So do the design rules; a field that does not read keeps the old ones.
    cDesignRules editedRules;
    QString rulesError;
    if (!dialog.designRules(&editedRules, &rulesError))
        dialogs->critical(this, windowTitle(), tr("The design rules were not changed: ") + rulesError, QMessageBox::Ok);
    else if (!(editedRules == rules)) {
        designRulesWrite(sonProject, editedRules);
        changed = true;
    }
    for (int k = 1; k <= levels && !changed; ++k)
        changed = cellText(k, 0) != metalNames.value(k - 1) || cellText(k, 1) != layerFunctions.value(k - 1);
    if (!changed)
        return;

    metalNames.clear();
    layerFunctions.clear();
    for (int k = 1; k <= levels; ++k) {
        metalNames << cellText(k, 0);
        layerFunctions << cellText(k, 1);
    }
    layersUnsaved = true;
    UpdateEstimate();

    // Not saved, the field no longer names a file that holds this setup; a
    // save that failed keeps it, as the message names the file.
    const bool save = dialogs->question(this, windowTitle(), tr("Layer setup changed\nSave modified template?"),
                                        QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
    if (!save || saveLayerSetup() == cLayerSave::cancelled)
        TechTemplateFileEdit->clear();
}

// "Save Template As": a new name is proposed beside the template, and the
// template itself is refused before anything is asked about replacing it.
MainWindow::cLayerSave MainWindow::saveLayerSetup()
{
    const QString name = askOutputFile(tr("Save Template As"), proposedTemplateName(),
                                       tr("Sonnet Files (*.son);;All Files (*.*)"));
    if (name.isEmpty() || !sonProject)
        return cLayerSave::cancelled;
    // Saved over the template itself, the template's own circuit and
    // simulation results would be lost.
    QString reason = templateOutputProblem(name);
    if (reason.isEmpty()) {
        sonProject->clearGeo();
        SaveProject(name, &reason);
    }
    if (!reason.isEmpty()) {
        dialogs->critical(this, windowTitle(),
                          tr("Error saving template\n") + name + QLatin1String("\n") + reason + QLatin1String("\n"),
                          QMessageBox::Ok);
        return cLayerSave::failed;
    }
    TechTemplateFileEdit->setText(name);
    layersUnsaved = false;
    return cLayerSave::saved;
}

// A file to write, from a save dialog that asks nothing itself: the
// template is left to the caller, which refuses it without a question; any
// other existing file is asked about here (what is lost in detail). Empty
// when cancelled or not to be replaced.
QString MainWindow::askOutputFile(const QString& caption, const QString& start, const QString& filter,
                                  const QString& detail)
{
    const QString name = dialogs->getNewFileName(this, caption, start, filter);
    // Folders, devices and the like are refused by the writer with its reason.
    if (name.isEmpty() || !templateOutputProblem(name).isEmpty() || !QFileInfo(name).isFile())
        return name;
    if (dialogs->question(this, windowTitle(), tr("%1 exists.\nReplace it?").arg(name) + detail,
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return QString();
    return name;
}

// The template's name with "-layers" (and a number once that is taken),
// beside it where that folder can be written, else in the output folder.
QString MainWindow::proposedTemplateName() const
{
    const QFileInfo source(templateSource.isEmpty() ? TechTemplateFileEdit->text() : templateSource);
    const QFileInfo folder(source.absolutePath());
    const QDir dir(folder.isDir() && folder.isWritable() ? source.absolutePath()
                                                          : QFileInfo(proposedOutput(QStringLiteral("x"))).absolutePath());
    const QString base = source.completeBaseName().isEmpty() ? QStringLiteral("template") : source.completeBaseName();
    QString name = dir.filePath(base + QLatin1String("-layers.son"));
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = dir.filePath(QStringLiteral("%1-layers-%2.son").arg(base).arg(n));
    return name;
}

// The last spiral's name with another suffix, or "spiral" and the suffix
// in the output folder before the first spiral.
QString MainWindow::besideLastSpiral(const char* suffix) const
{
    if (lastSpiralFile.isEmpty())
        return proposedOutput(QLatin1String("spiral") + QLatin1String(suffix));
    const QFileInfo spiral(lastSpiralFile);
    return spiral.dir().filePath(spiral.completeBaseName() + QLatin1String(suffix));
}

// A file name in the folder the last output went to, else in the user's
// documents folder (or home): never the installed examples.
QString MainWindow::proposedOutput(const QString& fileName) const
{
    QString folder = outputFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QDir::homePath();
    }
    return QDir(folder).filePath(fileName);
}

// Why fileName must not be written: it is the template, by the name in the
// field or as the file the template in use was read from (the field is
// emptied when a changed layer setup is not saved, the file is still there).
QString MainWindow::templateOutputProblem(const QString& fileName) const
{
    QString problem = sonnetOutputTemplateProblem(fileName, TechTemplateFileEdit->text());
    if (problem.isEmpty() && !templateSource.isEmpty())
        problem = sonnetOutputTemplateProblem(fileName, templateSource);
    return problem;
}

// The checks of "Create Spiral ...", in its order and with its messages.
// The checks the live list shows, before anything is written: errors
// refuse with their texts, warnings ask once (No is the default), notes pass.
bool MainWindow::layoutChecksPass(const cSpiralParameters& parameters)
{
    const QVector<cSpiralProblem> problems = checkProblems(parameters);
    problemsPanel->setProblems(problems);
    const QStringList errors = spiralProblemTexts(problems, cSpiralProblem::Error);
    if (!errors.isEmpty()) {
        dialogs->critical(this, windowTitle(), errors.join(QLatin1Char('\n')) + tr("\nCannot create spiral."),
                          QMessageBox::Ok);
        return false;
    }
    const QStringList warnings = spiralProblemTexts(problems, cSpiralProblem::Warning);
    return warnings.isEmpty()
        || dialogs->question(this, windowTitle(), warnings.join(QLatin1Char('\n')) + tr("\nContinue anyway?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

// File > Export Layout (GDSII)...: the current tab's spiral, checked as
// Create checks it, as a GDSII file with the template's layer map.
void MainWindow::ExportLayout()
{
    if (!sonProject)
        return;
    const cSpiralParameters parameters = formParameters(currentShape());
    if (!layoutChecksPass(parameters))
        return;
    const cGdsLayerMap layers = gdsTemplateLayers(*sonProject);
    cGdsLibrary library;
    QString problem;
    cSpiralCellOptions cell;
    cell.rules = designRulesOf(*sonProject);
    if (!spiralLayoutLibrary(*sonProject, parameters, metalNames, layerFunctions, layers, QString(), &library,
                             &problem, cell)) {
        dialogs->critical(this, windowTitle(), tr("Cannot export layout:\n") + problem + tr("\nNothing was written.\n"),
                          QMessageBox::Ok);
        return;
    }

    const QString start = lastLayoutFile.isEmpty() ? besideLastSpiral(".gds") : lastLayoutFile;
    const QString fileName =
        askOutputFile(tr("Export Layout (GDSII)"), start, tr("GDSII Files (*.gds);;All Files (*.*)"));
    if (fileName.isEmpty() || !sonProject)
        return;
    lastLayoutFile = fileName;
    library.libraryName = library.cellName = layoutCellName(fileName);
    QString reason = templateOutputProblem(fileName);
    if (!reason.isEmpty() || layoutWriteFile(fileName, library, &reason) != 0) {
        dialogs->critical(this, windowTitle(),
                          tr("Error writing layout\n") + fileName + QLatin1String("\n") + reason + QLatin1String("\n"),
                          QMessageBox::Ok);
        return;
    }
    dialogs->information(this, windowTitle(), tr("Layout written to\n") + fileName + QLatin1String("\n"),
                         QMessageBox::Ok);
}

void MainWindow::optionsSetup()
{
    SetupDialog dialog(xgeomPath, xgeomStart, xgeomStaircase, this);
    dialog.setDialogs(dialogs);
    dialog.TouchstoneCheckBox->setChecked(touchstoneRequest);
    if (dialog.exec() != QDialog::Accepted)
        return;
    touchstoneRequest = dialog.TouchstoneCheckBox->isChecked();
    xgeomPath = dialog.xgeomPathEdit->text();
    xgeomStart = dialog.xgeomStartCheckBox->checkState() == Qt::Checked;
    xgeomStaircase = dialog.StaircaseCheckBox->checkState() == Qt::Checked;
}

// Searches turns and radius for a target inductance on the loaded template;
// the chosen candidate fills the current tab.
void MainWindow::designForInductance()
{
    if (!sonProject) {
        dialogs->critical(this, windowTitle(), tr("Open a technology template first.\n"), QMessageBox::Ok);
        return;
    }
    const int shape = currentShape();
    DesignDialog dialog(sonProject, metalNames, layerFunctions, formParameters(shape), sonProject->dimensions.lng,
                        sonProject->dimensions.ind, sonProject->dimensions.inductanceFactor(), this);
    if (dialog.exec() == QDialog::Accepted)
        setFormParameters(dialog.chosen());
}

void MainWindow::setFormParameters(const cSpiralParameters& p)
{
    auto set = [](QLineEdit* edit, double value) { edit->setText(QString::number(value, 'g', QLocale::FloatingPointShortest)); };
    switch (p.shape) {
    case spiralRound:
        rsTurnsDoubleSpinBox->setValue(p.turns);
        set(rsRadiusEdit, p.radius);
        set(rsSpiralWidthEdit, p.spiralWidth);
        set(rsSpacingEdit, p.spacing);
        break;
    case spiralNSided:
        nsSidesSpinBox->setValue(p.sides);
        nsTurnsDoubleSpinBox->setValue(p.turns);
        set(nsRadiusEdit, p.radius);
        set(nsSpiralWidthEdit, p.spiralWidth);
        set(nsSpacingEdit, p.spacing);
        nsAngles45CheckBox->setChecked(p.angles45);
        break;
    case spiralDifferential:
        rsdTurnsSpinBox->setValue(int(p.turns));
        set(rsdRadiusEdit, p.radius);
        set(rsdSpiralWidthEdit, p.spiralWidth);
        set(rsdSpacingEdit, p.spacing);
        break;
    case spiralNSidedDifferential:
        nsdTurnsSpinBox->setValue(int(p.turns));
        nsdSidesSpinBox->setValue(p.sides);
        set(nsdRadiusEdit, p.radius);
        set(nsdSpiralWidthEdit, p.spiralWidth);
        set(nsdSpacingEdit, p.spacing);
        nsdAngles45CheckBox->setChecked(p.angles45);
        break;
    case spiralStacked:
    case spiralTransformer:
    case spiralStackedTransformer:
    case spiralBalun:
        coupledShapes()->setShape(p.shape);
        coupledPage->turnsBox->setValue(p.turns);
        coupledPage->sidesBox->setValue(p.sides);
        set(coupledPage->radiusEdit, p.radius);
        set(coupledPage->widthEdit, p.spiralWidth);
        set(coupledPage->spacingEdit, p.spacing);
        break;
    }
    UpdateEstimate();
}

void MainWindow::helpAbout()
{
    AboutDialog dialog(this);
    dialog.exec();
}

// ---------------------------------------------------------------- layout view

void MainWindow::UpdateView(const cSpiralParameters& parameters, const QVector<cSpiralProblem>& problems,
                            const cSonProject* built, bool draft)
{
    cLayoutScene scene = layoutSceneOfChecked(sonProject, parameters, metalNames, layerFunctions, problems, built);
    scene.unit = lengthUnitComboBox->currentText();
    const bool drawn = !scene.footprint.isEmpty();
    DrawnSizeLabel->setText(drawn ? estimateNumberText(scene.footprint.width()) + QStringLiteral(" \u00d7 ")
                                        + estimateNumberText(scene.footprint.height())
                                  : QString());
    DrawnSizeUnitLabel->setText(scene.unit);
    layoutView->setScene(scene, draft);
}

void MainWindow::showPointer(QPointF p)
{
    pointerLabel->setText(QStringLiteral("x %1  y %2 %3")
                              .arg(estimateNumberText(p.x()), estimateNumberText(p.y()), lengthUnitComboBox->currentText()));
}

// First start: 1100 x 760 (the whole column of inputs, estimates and
// output without scrolling), smaller on a smaller screen, and moved up and
// left from *position as far as it takes to keep the window on the screen.
QSize MainWindow::firstStartSize(QPoint* position) const
{
    QSize size(1100, 760);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return size;
    const QRect available = screen->availableGeometry();
    size = size.boundedTo(available.size() - windowFrameAllowance);
    const QSize frame = size + windowFrameAllowance;
    position->setX(qMax(available.x(), qMin(position->x(), available.x() + available.width() - frame.width())));
    position->setY(qMax(available.y(), qMin(position->y(), available.y() + available.height() - frame.height())));
    return size;
}

// The view as it is (zoom, pan, size) into an SVG or PNG file.
void MainWindow::ExportPicture()
{
    QString fileName = askOutputFile(tr("Export Picture"),
                                     lastPictureFile.isEmpty() ? besideLastSpiral(".svg") : lastPictureFile,
                                     tr("SVG Pictures (*.svg);;PNG Pictures (*.png)"));
    if (fileName.isEmpty())
        return;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QLatin1String(".svg");
    lastPictureFile = fileName;
    QString problem = templateOutputProblem(fileName);
    if (problem.isEmpty())
        problem = pictureWrite(layoutView->scene(), layoutView->transform(), layoutView->size(), fileName);
    if (!problem.isEmpty())
        dialogs->critical(this, windowTitle(), tr("Cannot export the picture:\n") + problem + QLatin1String("\n"),
                          QMessageBox::Ok);
}
