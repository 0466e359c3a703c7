#ifndef ELECTRICALPANEL_H
#define ELECTRICALPANEL_H

// The "Electrical" group of the main window: a frequency field and the
// electrical model of the spiral on the current tab (inductance from the
// drawn geometry, DC resistance, resistance, Q at the frequency, and the
// self-resonance). Large spirals are computed on a worker thread so that
// typing stays smooth; the numbers show "..." until they arrive.

#include "spiralelectrical.h"

#include <QGroupBox>
#include <QThreadPool>
#include <optional>

class QLabel;
class QLineEdit;

class ElectricalPanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit ElectricalPanel(QWidget* parent = nullptr);
    ~ElectricalPanel() override;

    // The spiral to model; project null when no template is loaded (the
    // panel then shows "n/a"). The project is copied.
    void setSpiral(const cSonProject* project, const cSpiralParameters& parameters, const QStringList& metalNames,
                   const QStringList& layerFunctions);

    // The frequency of R(f) and Q(f), in Hz.
    double frequency() const;
    // Whether a model of the last spiral is shown (false while computing).
    bool ready() const;
    // The model shown; valid only when ready() and a template is loaded.
    const cElectricalModel& model() const;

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

Q_SIGNALS:
    // A model has been shown (after computing on the worker or at once).
    void modelShown();

private:
    struct cInputs
    {
        cSonProject project;
        cSpiralParameters parameters;
        QStringList metalNames;
        QStringList layerFunctions;
    };
    void start(const cInputs& inputs);
    void adopt(int generation, const cElectricalModel& model);
    void showValues();
    void frequencyEdited();

    QThreadPool pool;
    int generation = 0;
    bool running = false;
    std::optional<cInputs> pending;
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
