#include "electricalpanel.h"

#include "numberinput.h"
#include "sonfile.h"
#include "sonnetstream.h"
#include "spicemodel.h"
#include "windingselectrical.h"
#include "windingsspice.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QThreadPool>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Computed at once up to this many path segments, else on the worker, so
// that a keystroke keeps within a frame with the checks, the spiral and the
// view (tools/bench-window --type). The n-sided differential shape costs
// the most per segment (its exact near pairs: about 12 ms at 78 segments,
// 5 turns, on a loaded 2-core machine, growing with their square) and has a
// lower limit.
constexpr int directSegments = 100;
constexpr int directSegmentsNSidedDifferential = 60;

QString frequencyUnitText(const QString& unit)
{
    const double factor = electricalFrequencyFactor(unit);
    if (factor == 1)
        return QStringLiteral("Hz");
    if (factor == 1e3)
        return QStringLiteral("kHz");
    if (factor == 1e6)
        return QStringLiteral("MHz");
    if (factor == 1e12)
        return QStringLiteral("THz");
    if (factor == 1e15)
        return QStringLiteral("PHz");
    return QStringLiteral("GHz");
}

QString numberText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("n/a");
    if (std::isinf(v))
        return QStringLiteral("unbounded");
    return sonnetNumberText(v);
}

QLabel* valueLabel(QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("n/a"), parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

int electricalSegmentEstimate(const cSpiralParameters& p)
{
    const double turns = std::max(p.turns, 0.0);
    switch (p.shape) {
    case spiralRound:
        return int(36 * turns) + 4;
    case spiralNSided:
        return int(p.sides * turns) + 4;
    case spiralDifferential:
        return int(72 * turns) + 8;
    default:
        return int((p.sides + 6) * turns) + 8;
    }
}

ElectricalPanel::ElectricalPanel(QWidget* parent)
    : QGroupBox(tr("Electrical"), parent)
{
    setObjectName(QStringLiteral("electricalPanel"));
    worker = std::make_unique<cLatestJob<cInputs, cElectricalModel>>(
        this,
        [](const cInputs& inputs) {
            return spiralElectricalModelOfBuilt(inputs.project, inputs.parameters, inputs.metalNames,
                                                inputs.layerFunctions);
        },
        [this](const cElectricalModel& model) { adopt(model); });
    solver = std::make_unique<cLatestJob<cSolveInput, cElectricalModel>>(
        this,
        [](const cSolveInput& input) {
            cElectricalModel solved = input.model;
            solved.solveForFrequency(input.frequency);
            return solved;
        },
        [this](const cElectricalModel& model) { adoptSolve(model); });
    auto* grid = new QGridLayout(this);

    frequencyEdit = new QLineEdit(QStringLiteral("1"), this);
    frequencyEdit->setObjectName(QStringLiteral("electricalFrequencyEdit"));
    installNumberValidator(frequencyEdit, 1e-9, 1e15, 6);
    frequencyEdit->setToolTip(tr("Frequency of R(f) and Q(f), in the frequency unit of the template"));
    frequencyUnitLabel = new QLabel(QStringLiteral("GHz"), this);
    inductanceLabel = valueLabel(this);
    inductanceUnitLabel = new QLabel(QStringLiteral("nH"), this);
    resistanceDcLabel = valueLabel(this);
    resistanceAcLabel = valueLabel(this);
    effectiveInductanceLabel = valueLabel(this);
    effectiveInductanceUnitLabel = new QLabel(QStringLiteral("nH"), this);
    qualityLabel = valueLabel(this);
    resonanceLabel = valueLabel(this);
    // "above self-resonance" takes two lines rather than widening the panel
    // past the view.
    effectiveInductanceLabel->setWordWrap(true);
    qualityLabel->setWordWrap(true);
    resonanceUnitLabel = new QLabel(QStringLiteral("GHz"), this);
    statusLabel = new QLabel(this);
    statusLabel->setWordWrap(true);
    inductanceLabel->setObjectName(QStringLiteral("electricalInductanceLabel"));
    resistanceDcLabel->setObjectName(QStringLiteral("electricalResistanceDcLabel"));
    resistanceAcLabel->setObjectName(QStringLiteral("electricalResistanceAcLabel"));
    effectiveInductanceLabel->setObjectName(QStringLiteral("electricalEffectiveInductanceLabel"));
    qualityLabel->setObjectName(QStringLiteral("electricalQualityLabel"));
    resonanceLabel->setObjectName(QStringLiteral("electricalResonanceLabel"));
    statusLabel->setObjectName(QStringLiteral("electricalStatusLabel"));

    const QString lTip =
        tr("Inductance between the two outer ports from the drawn geometry: the partial-inductance sum over the "
           "conductor path (self-inductance of every segment as a rectangular bar, mutual inductance of every "
           "pair at any angle, signed by the current directions).\nDifferential shapes: centre tap open.\nThe "
           "feed lengths beyond the reference planes are left out, as the simulator de-embeds them.\nLimits: "
           "current spread evenly over each track (low frequency), vias not counted; expect it within a few "
           "per cent of a field solver.");
    const QString rdcTip = tr("Series resistance of the path at DC from the metal of each level (normal metal: "
                              "conductivity and thickness; resistor: ohms per square; general: Rdc; lossless: "
                              "0); stacked levels in parallel.\nLimits: vias and contacts not counted.");
    const QString racTip =
        tr("Series resistance of the path at the frequency from the filament solve: every piece cut into "
           "filaments graded towards its surfaces, so skin effect, proximity effect and the crowding of current "
           "between turns count.\nMetals without a conductivity and thickness (and paths beyond the solve's "
           "size) take the skin depth under one face, which reads high; the line below says which.");
    const QString leffTip =
        tr("Effective inductance Im Z / omega at the port at the frequency (single-ended: port 2 grounded; "
           "differential: between the outer ports), from the same network as Q: it rises towards the "
           "self-resonance.");
    const QString qTip =
        tr("Q = Im Z / Re Z at the frequency, from the pi model: series L and R(f), the underpass overlap "
           "capacitance, the oxide capacitance to the substrate and the substrate's R and C from the template's "
           "dielectric stack.\nSingle-ended: port 2 grounded; differential: between the outer ports.\nWithout a "
           "lossy layer only the metal loss counts.\nLimits: trust the trend and the size, about 20 %.");
    const QString srfTip =
        tr("Self-resonance: the lowest frequency where the port reactance of the two-pi network (with the "
           "filament solve's R(f) and L(f)) turns capacitive.\nLimits: expect it within about 20 % of a field "
           "solver.");

    // Two columns of name, value and unit.
    auto addRow = [&](int row, int column, const QString& name, QWidget* value, QWidget* unit, const QString& tip) {
        auto* label = new QLabel(name, this);
        grid->addWidget(label, row, 4 * column);
        grid->addWidget(value, row, 4 * column + 1);
        if (unit)
            grid->addWidget(unit, row, 4 * column + 2);
        for (QWidget* w : {static_cast<QWidget*>(label), value, unit}) {
            if (w && !tip.isEmpty())
                w->setToolTip(tip);
        }
    };
    frequencyEdit->setMaximumWidth(90);
    frequencyEdit->setAlignment(Qt::AlignRight);
    addRow(0, 0, tr("Frequency:"), frequencyEdit, frequencyUnitLabel, QString());
    addRow(0, 1, tr("Self-resonance:"), resonanceLabel, resonanceUnitLabel, srfTip);
    addRow(1, 0, tr("L from geometry:"), inductanceLabel, inductanceUnitLabel, lTip);
    addRow(1, 1, tr("Q(f):"), qualityLabel, nullptr, qTip);
    addRow(2, 0, tr("R (DC):"), resistanceDcLabel, new QLabel(tr("ohm"), this), rdcTip);
    addRow(2, 1, tr("R(f):"), resistanceAcLabel, new QLabel(tr("ohm"), this), racTip);
    addRow(3, 0, tr("L_eff(f):"), effectiveInductanceLabel, effectiveInductanceUnitLabel, leffTip);
    grid->setColumnMinimumWidth(3, 12);
    grid->addWidget(statusLabel, 4, 0, 1, 6);
    plotButton = new QPushButton(tr("Plot ..."), this);
    plotButton->setObjectName(QStringLiteral("electricalPlotButton"));
    plotButton->setToolTip(tr("L_eff(f), R(f) and Q(f) over a band, with the self-resonance and the Q peak"));
    grid->addWidget(plotButton, 4, 6, 1, 2, Qt::AlignRight);

    // Keystroke by keystroke, as the fields of the shape.
    connect(frequencyEdit, &QLineEdit::textChanged, this, &ElectricalPanel::frequencyEdited);
    connect(plotButton, &QPushButton::clicked, this, &ElectricalPanel::plotRequested);
}

ElectricalPanel::~ElectricalPanel() = default;

double ElectricalPanel::frequency() const
{
    bool ok = false;
    const double value = frequencyEdit->text().toDouble(&ok);
    if (!ok || !(value > 0) || !std::isfinite(value))
        return std::numeric_limits<double>::quiet_NaN();
    return value * frequencyFactor();
}

double ElectricalPanel::frequencyFactor() const
{
    return electricalFrequencyFactor(frequencyUnit);
}

QString ElectricalPanel::unavailableReason() const
{
    if (current && (!hasProject || !shown.valid))
        return shown.invalidReason.isEmpty() ? tr("there is no model") : shown.invalidReason;
    if (std::isnan(frequency()))
        return tr("the frequency field holds no frequency");
    return QString();
}

QString ElectricalPanel::exportSpice(const QString& fileName, const cSonProject& project,
                                     const cSpiralParameters& parameters, const QStringList& metalNames,
                                     const QStringList& layerFunctions, const QString& title, bool windings,
                                     bool* cancelled)
{
    *cancelled = false;
    // The model shown, with its solve when that is in; else what the
    // worker computes for the panel, computed here the same way.
    const bool haveModel = current && hasProject && shown.valid;
    const cElectricalModel model = haveModel ? shown : cElectricalModel();
    const double f = frequency();
    const QString name = spiceSubcircuitName(fileName);
    struct cResult
    {
        std::atomic<bool> cancelled {false};
        bool done = false;
        QString text;
        QString problem;
    };
    auto result = std::make_shared<cResult>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    QThreadPool::globalInstance()->start([=]() {
        QString problem;
        QString text;
        if (windings) {
            text = spiceWindingsSubcircuit(spiralWindingsModel(project, parameters, metalNames, layerFunctions), f,
                                           name, title, &problem);
        } else {
            const cElectricalModel m =
                haveModel ? model : spiralElectricalModel(project, parameters, metalNames, layerFunctions);
            text = spiceSubcircuit(m, f, name, title, &problem);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [result, waiting, text, problem]() {
                result->text = text;
                result->problem = problem;
                result->done = true;
                if (waiting)
                    waiting->quit();
            },
            Qt::QueuedConnection);
    });
    // Busy while the solve runs; the window keeps painting.
    QProgressDialog progress(tr("Solving the model for the SPICE subcircuit ..."), tr("Cancel"), 0, 0,
                             window());
    progress.setObjectName(QStringLiteral("spiceExportProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    connect(&progress, &QProgressDialog::canceled, &loop, [&]() {
        result->cancelled = true;
        loop.quit();
    });
    if (!result->done)
        loop.exec();
    progress.reset();
    if (result->cancelled && !result->done) {
        *cancelled = true;
        return QString();
    }
    if (result->text.isEmpty())
        return result->problem.isEmpty() ? tr("there is no model") : result->problem;
    QString reason;
    if (!sonnetSaveFile(fileName, result->text.toUtf8(), &reason))
        return tr("cannot write %1: %2").arg(fileName, reason);
    return QString();
}

bool ElectricalPanel::ready() const
{
    return current;
}

bool ElectricalPanel::frequencyReady() const
{
    return current && solvedCurrent;
}

const cElectricalModel& ElectricalPanel::model() const
{
    return shown;
}

void ElectricalPanel::setUnavailable(const QString& reason)
{
    worker->cancel();
    solver->cancel();
    current = true;
    solvedCurrent = true;
    shown = dc = cElectricalModel();
    shown.invalidReason = dc.invalidReason = reason;
    showValues();
    emit modelShown();
}

void ElectricalPanel::setSpiral(const cSonProject* project, const cSpiralParameters& parameters,
                                const QStringList& metalNames, const QStringList& layerFunctions,
                                const cSonProject* built)
{
    worker->cancel();
    solver->cancel();
    hasProject = project != nullptr;
    if (!project) {
        current = true;
        solvedCurrent = true;
        shown = dc = cElectricalModel();
        shown.invalidReason = dc.invalidReason = tr("no template loaded");
        showValues();
        emit modelShown();
        return;
    }
    // The field keeps its frequency in hertz when the template's unit changes.
    cSonDimensions dim = project->dimensions;
    const QString unit = project->dimensions.freq.isEmpty() ? QStringLiteral("GHZ") : project->dimensions.freq;
    if (electricalFrequencyFactor(unit) != electricalFrequencyFactor(frequencyUnit)) {
        const double hz = frequency();
        frequencyUnit = unit;
        if (!std::isnan(hz))
            frequencyEdit->setText(sonnetNumberText(hz / electricalFrequencyFactor(unit)));
    }
    frequencyUnit = unit;
    frequencyUnitLabel->setText(frequencyUnitText(unit));
    resonanceUnitLabel->setText(frequencyUnitText(unit));
    inductanceFactor = dim.inductanceFactor();
    inductanceUnitLabel->setText(dim.ind);
    effectiveInductanceUnitLabel->setText(dim.ind);

    const cInputs inputs {built ? *built : spiralBuildProject(*project, parameters, metalNames, layerFunctions),
                          parameters, metalNames, layerFunctions};
    const int direct =
        parameters.shape == spiralNSidedDifferential ? directSegmentsNSidedDifferential : directSegments;
    if (electricalSegmentEstimate(parameters) <= direct) {
        adopt(spiralElectricalModelOfBuilt(inputs.project, inputs.parameters, inputs.metalNames,
                                           inputs.layerFunctions));
        return;
    }
    current = false;
    solvedCurrent = false;
    showValues();
    worker->run(inputs);
}

void ElectricalPanel::adopt(const cElectricalModel& model)
{
    dc = shown = model;
    current = true;
    solvedCurrent = false;
    solveForField();
    showValues();
    emit modelShown();
}

void ElectricalPanel::solveForField()
{
    const double f = frequency();
    if (!hasProject || !dc.valid || std::isnan(f)) {
        // Nothing to solve: the numbers at the frequency read "n/a".
        solver->cancel();
        shown = dc;
        solvedCurrent = true;
        solvedTop = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    // Every frequency below the top of the band solved reads the same solve.
    const double top = dc.solveTop(f);
    if (solvedCurrent && top == solvedTop)
        return;
    shown = dc;
    solvedCurrent = false;
    solvedTop = top;
    solver->run(cSolveInput {dc, f});
}

void ElectricalPanel::adoptSolve(const cElectricalModel& model)
{
    shown = model;
    solvedCurrent = true;
    showValues();
    emit frequencyShown();
}

void ElectricalPanel::frequencyEdited()
{
    if (!current)
        return;
    const bool before = solvedCurrent;
    solveForField();
    showValues();
    // Without a solve to wait for, the numbers at the new frequency are
    // shown at once.
    if (solvedCurrent && !before)
        emit frequencyShown();
}

void ElectricalPanel::showValues()
{
    QList<QLabel*> values = {inductanceLabel, resistanceDcLabel, resistanceAcLabel, effectiveInductanceLabel,
                             qualityLabel,    resonanceLabel};
    // A unit only beside a number.
    effectiveInductanceUnitLabel->setVisible(true);
    if (!current) {
        for (QLabel* label : values)
            label->setText(QStringLiteral("..."));
        statusLabel->setText(tr("computing ..."));
        statusLabel->setToolTip(QString());
        return;
    }
    if (!hasProject || !shown.valid) {
        for (QLabel* label : values)
            label->setText(QStringLiteral("n/a"));
        statusLabel->setText(shown.invalidReason);
        statusLabel->setToolTip(QString());
        return;
    }
    // The DC numbers at once; those at the frequency read "n/a" while the
    // field holds no frequency, "..." while their filament solve runs.
    const double f = frequency();
    const double factor = electricalFrequencyFactor(frequencyUnit);
    inductanceLabel->setText(numberText(shown.inductance / inductanceFactor));
    resistanceDcLabel->setText(numberText(shown.resistance(0)));
    QList<QLabel*> atFrequency = {resistanceAcLabel, effectiveInductanceLabel, qualityLabel, resonanceLabel};
    if (std::isnan(f)) {
        for (QLabel* label : atFrequency)
            label->setText(QStringLiteral("n/a"));
        statusLabel->setText(tr("R(f), L_eff, Q(f) and the self-resonance: the frequency field holds no frequency"));
        statusLabel->setToolTip(shown.notes.join(QLatin1Char('\n')));
        return;
    }
    if (!solvedCurrent) {
        for (QLabel* label : atFrequency)
            label->setText(QStringLiteral("..."));
        statusLabel->setText(tr("computing R(f), L_eff, Q(f) and the self-resonance (filament solve) ..."));
        statusLabel->setToolTip(shown.notes.join(QLatin1Char('\n')));
        return;
    }
    resistanceAcLabel->setText(numberText(shown.resistance(f)));
    // Above self-resonance the port is a capacitor: no L or Q to give.
    const double leff = shown.effectiveInductance(f, shown.ownMode());
    const double q = shown.qualityFactor(f);
    effectiveInductanceLabel->setText(leff < 0 ? tr("above self-resonance") : numberText(leff / inductanceFactor));
    effectiveInductanceUnitLabel->setVisible(!(leff < 0));
    qualityLabel->setText(q < 0 ? tr("above self-resonance") : numberText(q));
    const double srf = shown.selfResonance();
    resonanceLabel->setText(std::isnan(srf) ? tr("none") : numberText(srf / factor));
    // Which model gave the numbers at the frequency.
    statusLabel->setText(shown.frequencySolved()
                             ? tr("From the filament solve (%1 filaments); what the model leaves out: hover here")
                                   .arg(shown.filaments)
                             : tr("R(f) from the sheet model (no filament solve: hover here)"));
    statusLabel->setToolTip(shown.notes.join(QLatin1Char('\n')));
}
