#ifndef ELECTRICALPANEL_H
#define ELECTRICALPANEL_H

// The "Electrical" group of the main window: a frequency field and the
// electrical model of the spiral on the current tab (inductance from the
// drawn geometry and DC resistance; resistance, effective inductance and Q
// at the frequency and the self-resonance from the filament solve, as
// `volutor-batch estimate` gives them: cElectricalModel::solveForFrequency).
// Large spirals' DC model and every filament solve are computed on worker
// threads so that typing stays smooth; the DC numbers show as soon as they
// are known, the others read "..." until their solve arrives.

#include "spiralelectrical.h"

#include "latestjob.h"

#include <QGroupBox>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

class ElectricalPanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit ElectricalPanel(QWidget* parent = nullptr);
    ~ElectricalPanel() override;

    // The spiral to model; project null when no template is loaded (the
    // panel then shows "n/a"). built: the spiral already built from the
    // project with these parameters (spiralBuildProject), so that it is not
    // built again; null to build it here. The projects are copied.
    void setSpiral(const cSonProject* project, const cSpiralParameters& parameters, const QStringList& metalNames,
                   const QStringList& layerFunctions, const cSonProject* built = nullptr);
    // No model while the form holds a value that is refused: "n/a" with the
    // reason, never the numbers of an earlier spiral.
    void setUnavailable(const QString& reason);

    // The frequency of R(f) and Q(f), in Hz; NaN while the field holds no
    // frequency (empty, not a number, 0).
    double frequency() const;
    // Hertz per unit of the field (the template's frequency unit).
    double frequencyFactor() const;
    // Whether the DC model of the last spiral is shown (false while computing).
    bool ready() const;
    // Whether the numbers at the frequency are shown too: the filament solve
    // for the last spiral and frequency has arrived, or there is none to
    // wait for (no model, no frequency).
    bool frequencyReady() const;
    // The model shown; valid only when ready() and a template is loaded;
    // once frequencyReady(), with its filament solve.
    const cElectricalModel& model() const;
    // Why there is nothing to export (no model, no frequency); empty when
    // the model shown, or the one being computed, can be.
    QString unavailableReason() const;
    // The SPICE subcircuit of the model shown at the panel's frequency,
    // named after the file, written there: computed on a worker thread (the
    // filament solve the panel shows, or the same solve when it is still
    // running) while a progress dialog keeps the window painted; the
    // transformers' windings (windings true) as their coupled subcircuit.
    // Returns the problem in words, empty when written or when the user
    // cancelled (*cancelled true; nothing is written then).
    QString exportSpice(const QString& fileName, const cSonProject& project, const cSpiralParameters& parameters,
                        const QStringList& metalNames, const QStringList& layerFunctions, const QString& title,
                        bool windings, bool* cancelled);

    QLineEdit* frequencyEdit;
    QLabel* frequencyUnitLabel;
    QLabel* inductanceLabel;
    QLabel* inductanceUnitLabel;
    QLabel* resistanceDcLabel;
    QLabel* resistanceAcLabel;
    QLabel* effectiveInductanceLabel;
    QLabel* effectiveInductanceUnitLabel;
    QLabel* qualityLabel;
    QLabel* resonanceLabel;
    QLabel* resonanceUnitLabel;
    QLabel* statusLabel;
    QPushButton* plotButton;

Q_SIGNALS:
    // A model has been shown (after computing on the worker or at once).
    void modelShown();
    // The filament solve of the model shown has arrived and is shown.
    void frequencyShown();
    // "Plot ..." was pressed.
    void plotRequested();

private:
    struct cInputs
    {
        cSonProject project; // the spiral built into the template
        cSpiralParameters parameters;
        QStringList metalNames;
        QStringList layerFunctions;
    };
    struct cSolveInput
    {
        cElectricalModel model; // the DC model
        double frequency;
    };
    void adopt(const cElectricalModel& model);
    void adoptSolve(const cElectricalModel& model);
    // Starts the filament solve for the frequency field unless the one shown
    // covers it or there is nothing to solve.
    void solveForField();
    void showValues();
    void frequencyEdited();

    std::unique_ptr<cLatestJob<cInputs, cElectricalModel>> worker;
    std::unique_ptr<cLatestJob<cSolveInput, cElectricalModel>> solver;
    bool hasProject = false;
    bool current = false;
    // The solve of `shown` for the field's frequency is shown (or none is
    // needed); solvedTop: the top of its band (solveTop), NaN without one.
    bool solvedCurrent = false;
    double solvedTop = 0;
    cElectricalModel dc;     // the DC model of the last spiral
    cElectricalModel shown;  // dc, or dc with its filament solve
    QString frequencyUnit = QStringLiteral("GHZ");
    double inductanceFactor = 1e-9;
};

// Segments the path of the parameters will about have; the panel computes
// at once up to a few hundred, on the worker above.
int electricalSegmentEstimate(const cSpiralParameters& parameters);

#endif
