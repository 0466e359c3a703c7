#include "electricalpanel.h"

#include "numberinput.h"
#include "sonnetstream.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <limits>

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
    qualityLabel = valueLabel(this);
    resonanceLabel = valueLabel(this);
    resonanceUnitLabel = new QLabel(QStringLiteral("GHz"), this);
    statusLabel = new QLabel(this);
    statusLabel->setWordWrap(true);
    inductanceLabel->setObjectName(QStringLiteral("electricalInductanceLabel"));
    resistanceDcLabel->setObjectName(QStringLiteral("electricalResistanceDcLabel"));
    resistanceAcLabel->setObjectName(QStringLiteral("electricalResistanceAcLabel"));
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
        tr("Series resistance at the frequency, with the skin depth of each metal: R = rho l / (w delta (1 - "
           "exp(-t / delta))).\nLimits: no current crowding between turns (proximity effect), so it reads low "
           "at high frequency.");
    const QString qTip =
        tr("Q = Im Z / Re Z at the frequency, from the pi model: series L and R(f), the underpass overlap "
           "capacitance, the oxide capacitance to the substrate and the substrate's R and C from the template's "
           "dielectric stack.\nSingle-ended: port 2 grounded; differential: between the outer ports.\nWithout a "
           "lossy layer only the metal loss counts.\nLimits: trust the trend and the size, about 20 %.");
    const QString srfTip =
        tr("Self-resonance: the lowest frequency where the pi model's port reactance turns capacitive.\nLimits: "
           "the capacitance between neighbouring turns is not modelled, so it reads high.");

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
    grid->setColumnMinimumWidth(3, 12);
    grid->addWidget(statusLabel, 3, 0, 1, 6);
    plotButton = new QPushButton(tr("Plot ..."), this);
    plotButton->setObjectName(QStringLiteral("electricalPlotButton"));
    plotButton->setToolTip(tr("L_eff(f), R(f) and Q(f) over a band, with the self-resonance and the Q peak"));
    grid->addWidget(plotButton, 3, 6, 1, 2, Qt::AlignRight);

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

bool ElectricalPanel::ready() const
{
    return current;
}

const cElectricalModel& ElectricalPanel::model() const
{
    return shown;
}

void ElectricalPanel::setUnavailable(const QString& reason)
{
    worker->cancel();
    current = true;
    shown = cElectricalModel();
    shown.invalidReason = reason;
    showValues();
    emit modelShown();
}

void ElectricalPanel::setSpiral(const cSonProject* project, const cSpiralParameters& parameters,
                                const QStringList& metalNames, const QStringList& layerFunctions,
                                const cSonProject* built)
{
    worker->cancel();
    hasProject = project != nullptr;
    if (!project) {
        current = true;
        shown = cElectricalModel();
        shown.invalidReason = tr("no template loaded");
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
    showValues();
    worker->run(inputs);
}

void ElectricalPanel::adopt(const cElectricalModel& model)
{
    shown = model;
    current = true;
    showValues();
    emit modelShown();
}

void ElectricalPanel::frequencyEdited()
{
    if (current)
        showValues();
}

void ElectricalPanel::showValues()
{
    QList<QLabel*> values = {inductanceLabel, resistanceDcLabel, resistanceAcLabel, qualityLabel, resonanceLabel};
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
    // R(f) and Q(f) read "n/a" while the field holds no frequency.
    const double f = frequency();
    const double factor = electricalFrequencyFactor(frequencyUnit);
    inductanceLabel->setText(numberText(shown.inductance / inductanceFactor));
    resistanceDcLabel->setText(numberText(shown.resistance(0)));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    resistanceAcLabel->setText(numberText(std::isnan(f) ? nan : shown.resistance(f)));
    qualityLabel->setText(numberText(std::isnan(f) ? nan : shown.qualityFactor(f)));
    const double srf = shown.selfResonance();
    resonanceLabel->setText(std::isnan(srf) ? tr("none") : numberText(srf / factor));
    if (std::isnan(f)) {
        statusLabel->setText(tr("R(f) and Q(f): the frequency field holds no frequency"));
        statusLabel->setToolTip(shown.notes.join(QLatin1Char('\n')));
        return;
    }
    statusLabel->setText(tr("What the model leaves out: hover here"));
    statusLabel->setToolTip(shown.notes.join(QLatin1Char('\n')));
}
