#include "coupledshapespage.h"

#include "numberinput.h"
#include "windingselectrical.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double editValue(const QLineEdit* edit)
{
    bool ok = false;
    const double value = edit->text().toDouble(&ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

cCoupledShapesPage::cCoupledShapesPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("coupledShapesPage"));
    auto* form = new QFormLayout(this);

    shapeBox = new QComboBox(this);
    shapeBox->setObjectName(QStringLiteral("coupledShapeComboBox"));
    shapeBox->addItem(tr("Stacked inductor (2 levels in series)"), int(spiralStacked));
    shapeBox->addItem(tr("Interleaved transformer"), int(spiralTransformer));
    shapeBox->addItem(tr("Stacked transformer (secondary level)"), int(spiralStackedTransformer));
    shapeBox->addItem(tr("Symmetric balun (3 levels)"), int(spiralBalun));
    form->addRow(tr("Shape"), shapeBox);

    turnsBox = new QDoubleSpinBox(this);
    turnsBox->setObjectName(QStringLiteral("coupledTurnsSpinBox"));
    turnsBox->setDecimals(2);
    turnsBox->setRange(1, 99.75);
    turnsBox->setSingleStep(0.5);
    acceptDecimalComma(turnsBox);
    turnsNote = new QLabel(this);
    auto* turnsRow = new QHBoxLayout;
    turnsRow->addWidget(turnsBox);
    turnsRow->addWidget(turnsNote);
    form->addRow(tr("Turns"), turnsRow);

    secondaryTurnsBox = new QSpinBox(this);
    secondaryTurnsBox->setObjectName(QStringLiteral("coupledSecondaryTurnsSpinBox"));
    secondaryTurnsBox->setRange(0, 99);
    secondaryTurnsBox->setSpecialValueText(tr("as primary"));
    singleEndedBox = new QCheckBox(tr("Single-ended"), this);
    singleEndedBox->setObjectName(QStringLiteral("coupledSingleEndedCheckBox"));
    singleEndedBox->setToolTip(tr("Balun: the secondary's lower end grounded on the wall, no port 4"));
    centreTapsBox = new QCheckBox(tr("Centre taps"), this);
    centreTapsBox->setObjectName(QStringLiteral("coupledCentreTapsCheckBox"));
    centreTapsBox->setToolTip(tr("Interleaved transformer: a centre tap on each winding at half its turns' length, "
                                 "ports 5 (primary) and 6 (secondary) on the TOP or BOTTOM wall"));
    auto* secondaryRow = new QHBoxLayout;
    secondaryRow->addWidget(secondaryTurnsBox);
    secondaryRow->addWidget(singleEndedBox);
    secondaryRow->addWidget(centreTapsBox);
    form->addRow(tr("Secondary turns"), secondaryRow);

    sidesBox = new QSpinBox(this);
    sidesBox->setObjectName(QStringLiteral("coupledSidesSpinBox"));
    sidesBox->setRange(4, 16);
    roundBox = new QCheckBox(tr("Round"), this);
    roundBox->setObjectName(QStringLiteral("coupledRoundCheckBox"));
    auto* sidesRow = new QHBoxLayout;
    sidesRow->addWidget(sidesBox);
    sidesRow->addWidget(roundBox);
    form->addRow(tr("Sides"), sidesRow);

    auto lengthRow = [&](const QString& label, const char* name, QLineEdit** edit) {
        *edit = new QLineEdit(this);
        (*edit)->setObjectName(QLatin1String(name));
        installNumberValidator(*edit, 0.001, 1000000, 3);
        auto* unit = new QLabel(this);
        unitLabels << unit;
        auto* row = new QHBoxLayout;
        row->addWidget(*edit);
        row->addWidget(unit);
        form->addRow(label, row);
    };
    lengthRow(tr("Width"), "coupledWidthEdit", &widthEdit);
    lengthRow(tr("Spacing"), "coupledSpacingEdit", &spacingEdit);
    lengthRow(tr("Inner radius"), "coupledRadiusEdit", &radiusEdit);
    lengthRow(tr("Underpass width"), "coupledBridgeWidthEdit", &bridgeWidthEdit);

    windingsLabel = new QLabel(this);
    windingsLabel->setObjectName(QStringLiteral("coupledWindingsLabel"));
    windingsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(tr("Windings"), windingsLabel);

    connect(shapeBox, &QComboBox::currentIndexChanged, this, [this]() {
        snapTurns();
        followShape();
        emit changed();
    });
    connect(turnsBox, &QDoubleSpinBox::valueChanged, this, &cCoupledShapesPage::changed);
    connect(sidesBox, &QSpinBox::valueChanged, this, &cCoupledShapesPage::changed);
    connect(secondaryTurnsBox, &QSpinBox::valueChanged, this, &cCoupledShapesPage::changed);
    connect(singleEndedBox, &QCheckBox::stateChanged, this, &cCoupledShapesPage::changed);
    connect(centreTapsBox, &QCheckBox::stateChanged, this, &cCoupledShapesPage::changed);
    connect(roundBox, &QCheckBox::stateChanged, this, [this]() {
        followShape();
        emit changed();
    });
    for (QLineEdit* edit : {widthEdit, spacingEdit, radiusEdit, bridgeWidthEdit})
        connect(edit, &QLineEdit::textChanged, this, &cCoupledShapesPage::changed);
    followShape();
}

int cCoupledShapesPage::shape() const
{
    return shapeBox->currentData().toInt();
}

void cCoupledShapesPage::setShape(int shape)
{
    const int index = shapeBox->findData(shape);
    if (index >= 0)
        shapeBox->setCurrentIndex(index);
}

void cCoupledShapesPage::followShape()
{
    const bool transformer = spiralIsTransformer(shape());
    bridgeWidthEdit->setEnabled(transformer);
    secondaryTurnsBox->setEnabled(transformer);
    roundBox->setEnabled(transformer);
    sidesBox->setEnabled(!(transformer && roundBox->isChecked()));
    singleEndedBox->setEnabled(shape() == spiralBalun);
    centreTapsBox->setEnabled(shape() == spiralTransformer);
    // The stacked inductor's ports face opposite walls after k + 1/4 or
    // k + 3/4 turns; the transformer's windings take whole turns.
    turnsBox->setSingleStep(transformer ? 1 : 0.5);
    turnsNote->setText(shape() == spiralBalun ? tr("1 or 2, per winding")
                       : transformer          ? tr("whole, per winding")
                                              : tr("k + 1/4 or k + 3/4, per level"));
}

// The turns move to the nearest the new shape takes, downwards for the
// transformer (2.25 becomes 2), a quarter up for the stacked inductor.
void cCoupledShapesPage::snapTurns()
{
    const double turns = turnsBox->value();
    if (spiralIsTransformer(shape()) && turns != std::floor(turns))
        turnsBox->setValue(std::max(1.0, std::floor(turns)));
    else if (shape() == spiralStacked && std::fmod(turns * 4, 2.0) != 1)
        turnsBox->setValue(std::floor(turns * 2) / 2 + 0.25);
}

void cCoupledShapesPage::showWindings(const cWindingsModel* model, double inductanceFactor,
                                      const QString& inductanceUnit)
{
    if (!model || !model->valid) {
        windingsLabel->setText(QStringLiteral("-"));
        return;
    }
    auto number = [](double v) { return QString::number(v, 'g', 4); };
    windingsLabel->setText(tr("L1 %1, L2 %2, M %3 %4; k %5")
                               .arg(number(model->inductancePrimary / inductanceFactor),
                                    number(model->inductanceSecondary / inductanceFactor),
                                    number(model->mutualInductance / inductanceFactor), inductanceUnit,
                                    number(model->coupling)));
}

cSpiralParameters cCoupledShapesPage::parameters() const
{
    cSpiralParameters p;
    p.shape = shape();
    p.turns = turnsBox->value();
    p.sides = sidesBox->value();
    p.round = spiralIsTransformer(p.shape) && roundBox->isChecked();
    if (spiralIsTransformer(p.shape))
        p.secondaryTurns = secondaryTurnsBox->value();
    p.singleEnded = p.shape == spiralBalun && singleEndedBox->isChecked();
    p.windingTaps = p.shape == spiralTransformer && centreTapsBox->isChecked();
    p.spiralWidth = editValue(widthEdit);
    p.spacing = editValue(spacingEdit);
    p.radius = editValue(radiusEdit);
    p.bridgeWidth = spiralIsTransformer(p.shape) ? editValue(bridgeWidthEdit) : p.spiralWidth;
    return p;
}

void cCoupledShapesPage::setLengthUnit(const QString& unit)
{
    for (QLabel* label : unitLabels)
        label->setText(unit);
}

void cCoupledShapesPage::readSettings(QSettings& settings)
{
    settings.beginGroup(QStringLiteral("coupledShapes"));
    setShape(settings.value(QStringLiteral("shape"), int(spiralStacked)).toInt());
    turnsBox->setValue(settings.value(QStringLiteral("turns"), 2.25).toDouble());
    sidesBox->setValue(settings.value(QStringLiteral("sides"), 8).toInt());
    roundBox->setChecked(settings.value(QStringLiteral("round"), false).toBool());
    secondaryTurnsBox->setValue(settings.value(QStringLiteral("secondaryTurns"), 0).toInt());
    singleEndedBox->setChecked(settings.value(QStringLiteral("singleEnded"), false).toBool());
    centreTapsBox->setChecked(settings.value(QStringLiteral("centreTaps"), false).toBool());
    widthEdit->setText(settings.value(QStringLiteral("spiralWidth"), QStringLiteral("10.0")).toString());
    spacingEdit->setText(settings.value(QStringLiteral("spacing"), QStringLiteral("10.0")).toString());
    radiusEdit->setText(settings.value(QStringLiteral("radius"), QStringLiteral("25.0")).toString());
    bridgeWidthEdit->setText(settings.value(QStringLiteral("bridgeWidth"), QStringLiteral("10.0")).toString());
    settings.endGroup();
    followShape();
}

void cCoupledShapesPage::writeSettings(QSettings& settings) const
{
    settings.beginGroup(QStringLiteral("coupledShapes"));
    settings.setValue(QStringLiteral("shape"), shape());
    settings.setValue(QStringLiteral("turns"), turnsBox->value());
    settings.setValue(QStringLiteral("sides"), sidesBox->value());
    settings.setValue(QStringLiteral("round"), roundBox->isChecked());
    settings.setValue(QStringLiteral("secondaryTurns"), secondaryTurnsBox->value());
    settings.setValue(QStringLiteral("singleEnded"), singleEndedBox->isChecked());
    settings.setValue(QStringLiteral("centreTaps"), centreTapsBox->isChecked());
    settings.setValue(QStringLiteral("spiralWidth"), widthEdit->text());
    settings.setValue(QStringLiteral("spacing"), spacingEdit->text());
    settings.setValue(QStringLiteral("radius"), radiusEdit->text());
    settings.setValue(QStringLiteral("bridgeWidth"), bridgeWidthEdit->text());
    settings.endGroup();
}
