#ifndef ELECTRICALPANEL_H
#define ELECTRICALPANEL_H

// The "Electrical" group of the main window: a frequency field and the
// electrical model of the spiral on the current tab (inductance from the
// drawn geometry, DC resistance, resistance, Q at the frequency, and the
// self-resonance). Large spirals are computed on a worker thread so that
// typing stays smooth; the numbers show "..." until they arrive.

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
    // Whether a model of the last spiral is shown (false while computing).
    bool ready() const;
    // The model shown; valid only when ready() and a template is loaded.
    const cElectricalModel& model() const;
    // Why there is nothing to export (no model, no frequency); empty when
    // the model shown, or the one being computed, can be.
    QString unavailableReason() const;

    QLineEdit* frequencyEdit;
    QLabel* frequencyUnitLabel;
    QLabel* inductanceLabel;
    QLabel* inductanceUnitLabel;
    QLabel* resistanceDcLabel;
    QLabel* resistanceAcLabel;
    QLabel* qualityLabel;
    QLabel* resonanceLabel;
    QLabel* resonanceUnitLabel;
    QLabel* statusLabel;
    QPushButton* plotButton;

Q_SIGNALS:
    // A model has been shown (after computing on the worker or at once).
    void modelShown();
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
    void adopt(const cElectricalModel& model);
    void showValues();
    void frequencyEdited();

    std::unique_ptr<cLatestJob<cInputs, cElectricalModel>> worker;
    bool hasProject = false;
    bool current = false;
    cElectricalModel shown;
    QString frequencyUnit = QStringLiteral("GHZ");
    double inductanceFactor = 1e-9;
};

// Segments the path of the parameters will about have; the panel computes
// at once up to a few hundred, on the worker above.
int electricalSegmentEstimate(const cSpiralParameters& parameters);

#endif
