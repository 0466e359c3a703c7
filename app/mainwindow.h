#ifndef MAINWINDOW_H
#define MAINWINDOW_H

// The main window: the technology template, the units, the four shape tabs
// with their live estimate, and the creation of spiral projects.

#include "spiralchecks.h"
#include "spiralcreation.h"
#include "ui_mainwindow.h"

#include <QMainWindow>
#include <QStringList>

class cLayoutScene;
class cSonProject;
class cTemplateLoad;
class cProblemsPanel;
class cUserDialogs;
class ElectricalPanel;
class QBoxLayout;
class cResultsDialog;
class cElectricalPlotDialog;
class cOpenEmsRun;
class QProgressDialog;
class QCloseEvent;
class QScrollArea;

// Title bar and borders a window manager adds around the window, allowed
// for when the first-start geometry is fitted to the screen.
inline const QSize windowFrameAllowance(16, 40);

// The loaded technology template; null while none is loaded.
extern cSonProject* sonProject;

class MainWindow : public QMainWindow, public Ui::MainWindow
{
    Q_OBJECT

public:
    MainWindow();
    ~MainWindow() override;

    // Message boxes and file dialogs go through this; a test answers them.
    void setDialogs(cUserDialogs* dialogs);

    // Opens fileName as the template, as "Open ..." does with the file chosen.
    void OpenTemplate(const QString& fileName);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void readSettings();
    void writeSettings();
    void CreateSpiral(int shape);
    // Both give the reason of a failure in *error, when asked.
    int OpenTechFile(QString fileName, QString* error = nullptr);
    // Steps of OpenTechFile after reading: levels, annotations, units, buttons.
    void applyTemplate();
    // The remembered template, read while the window is already usable.
    void startTemplateLoad(const QString& fileName);
    void templateLoaded(cSonProject* project);
    int SaveProject(QString fileName, QString* error = nullptr);
    void parseAnnotations(QString tag, QStringList* list, QString defaultValue);

    // One group of the settings store: keys, widgets and missing-key values.
    struct cSetting
    {
        QString key;
        QWidget* widget;
        QVariant fallback;
    };
    struct cSettingsGroup
    {
        QString name;
        QList<cSetting> entries;
    };
    QList<cSettingsGroup> shapeSettings();

    void connectPages();
    void arrangeColumns();
    double editValue(const QLineEdit* edit) const;
    cSpiralParameters formParameters(int shape) const;
    // Fills the tab of the parameters' shape (turns, sides, radius, width, spacing).
    void setFormParameters(const cSpiralParameters& parameters);
    // One check and one build of the current tab's spiral for the problems,
    // the estimate, the electrical model and the view; draft while typing.
    void refresh(bool draft);
    void showEstimate(const cSpiralParameters& parameters, const QVector<cSpiralProblem>& problems,
                      const cSonProject* built);
    // The checks of one tab's parameters against the loaded template.
    QVector<cSpiralProblem> checkProblems(const cSpiralParameters& parameters);
    void reportOrLaunch();
    bool layoutChecksPass(const cSpiralParameters& parameters);
    QString templateOutputProblem(const QString& fileName) const;
    enum class cLayerSave { saved, cancelled, failed };
    cLayerSave saveLayerSetup();
    QString proposedTemplateName() const;
    QString askOutputFile(const QString& caption, const QString& start, const QString& filter,
                          const QString& detail = QString());
    QString proposedOutput(const QString& fileName) const;
    QString besideLastSpiral(const char* suffix) const;
    void addElectricalPanel();
    void addCoupledShapesPage();
    // The shape of the current tab (the stacked and transformer tab: its box's).
    int currentShape() const;

    // The layout view: the scene of the current tab's spiral, built as
    // Create would build it; draft while the user types.
    void connectView();
    void UpdateView(const cSpiralParameters& parameters, const QVector<cSpiralProblem>& problems,
                    const cSonProject* built, bool draft);
    void showPointer(QPointF projectPoint);
    QSize firstStartSize(QPoint* position) const;

private Q_SLOTS:
    void OpenTechButtonClicked();
    void ViewTechButtonClicked();
    void optionsSetup();
    void helpAbout();
    void CreateSpiralButtonClicked();
    void UpdateEstimate();
    void typed();
    void UpdateNsdFeedEdit();
    void UpdateRsdFeedEdit();
    void UpdateRsdCenterTapEdit();
    void UpdateNsdCenterTapEdit();
    void ChangeShapeTab(int index);
    void UpdateLengthUnits(int index);
    void UpdateInductanceUnits(int index);
    void ExportLayout();
    void ExportSpiceModel();
    void ExportPicture();
    void designForInductance();
    void openResults();
    // The Electrical panel's plot, made when first asked for; it follows the
    // panel while it is open.
    void showElectricalPlot();
    void updateElectricalPlot();
    void simulateWithOpenEms();

private:
    QString defaultResultsFile() const;
    // The results window on a Touchstone file, with the current tab's estimate.
    void showResultsFile(const QString& fileName);

    QString lastSpiralFile;
    QString lastLayoutFile;
    QStringList metalNames;
    QStringList layerFunctions;
    QString xgeomPath;
    bool xgeomStart = true;
    bool xgeomStaircase = false;
    bool touchstoneRequest = true; // created projects ask the simulator for a Touchstone file
    QString lastPictureFile;
    // The folder of the last project written, kept between runs.
    QString outputFolder;
    // The two columns (arrangeColumns) and where the electrical model and the
    // problems list are: under the view, or in a window lower than
    // lowWindowHeight at the end of the input column.
    static constexpr int lowWindowHeight = 480;
    QBoxLayout* inputColumn = nullptr;
    QBoxLayout* viewColumn = nullptr;
    QScrollArea* electricalArea = nullptr;
    bool panelsInColumn = false;
    // The layer setup was changed and not saved as a template.
    bool layersUnsaved = false;
    bool viewReady = false; // set once the constructor has restored the form; no refresh before
    QLabel* pointerLabel = nullptr;

    cUserDialogs* dialogs;
    // Where "Open ..." starts while no template is open: the installed examples.
    QString examplesFolder;
    ElectricalPanel* electricalPanel = nullptr;
    // The Coupled tab's page, built when it is first shown or used
    // (coupledShapes): the window's first paint does without it.
    class cCoupledShapesPage* coupledShapes() const;
    class cCoupledShapesPage* coupledPage = nullptr;
    QWidget* coupledHolder = nullptr;
    // The width a number input gets: as wide as its longest value.
    void limitNumberWidths(QWidget* page);
    // n-sided tab: the 45-degree layout, with 4 or 8 sides only.
    QCheckBox* nsAngles45CheckBox = nullptr;
    QCheckBox* nsdAngles45CheckBox = nullptr; // the same on the n-sided differential tab
    QCheckBox* angles45CheckBox(class QGridLayout* grid, class QSpinBox* sides, const QString& name);
    class cShieldRingGroup* shieldRingGroup = nullptr; // under the shape tabs, for every shape
    int coupledTab = -1;
    QAction* actionExportSpice = nullptr;
    QAction* actionDesign = nullptr;
    QAction* actionOpenResults = nullptr;
    cResultsDialog* resultsDialog = nullptr;
    cElectricalPlotDialog* electricalPlotDialog = nullptr;
    QAction* actionSimulate = nullptr;
    cOpenEmsRun* simulation = nullptr; // while openEMS runs
    QProgressDialog* simulationProgress = nullptr;
    cTemplateLoad* templateLoad;
    int storedLengthIndex = 0;
    int storedInductanceIndex = 0;
    cProblemsPanel* problemsPanel;
    // The length unit the loaded template states itself (a unit box entry),
    // empty when it states none we know; the checks warn when the box differs.
    QString templateLengthUnit;
    QString templateSource; // the file the template in use was read from
    // Why the last OpenTechFile failed.
    QString openError;

    friend class TestMainWindow;
    friend class TestCreateSpiral;
    friend class TestDialogs;
    friend class TestLayoutView;
    friend class TestDesignDialog;
    friend class TestResultsDialog;
};

#endif
