#include "shieldringgroup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <cmath>
#include <limits>

namespace {

double length(const QLineEdit* edit)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

QLineEdit* lengthEdit(const QString& placeholder, const QString& tip)
{
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(placeholder);
    edit->setToolTip(tip);
    edit->setMaximumWidth(70);
    return edit;
}

} // namespace

cShieldRingGroup::cShieldRingGroup(QWidget* parent)
    : QGroupBox(tr("Shield and guard ring"), parent)
{
    shieldBox = new QCheckBox(tr("Shield on level"));
    shieldBox->setToolTip(tr("A patterned ground shield under the spiral: strips across the tracks, slots between "
                             "them, joined at the edge with one cut so that no loop runs around the spiral"));
    shieldLevelBox = new QSpinBox;
    shieldLevelBox->setRange(0, 99);
    shieldLevelBox->setValue(2);
    stripEdit = lengthEdit(tr("track"), tr("Strip width; empty: the track width"));
    slotEdit = lengthEdit(tr("spacing"), tr("Slot between strips; empty: the spacing"));
    ringBox = new QCheckBox(tr("Guard ring on"));
    ringBox->setToolTip(tr("A closed ring around the spiral on the given levels (joined by +, as 1+2)"));
    ringLevelsEdit = new QLineEdit(QStringLiteral("2"));
    ringLevelsEdit->setToolTip(tr("Levels of the ring, joined by +"));
    ringLevelsEdit->setMaximumWidth(60);
    distanceEdit = lengthEdit(tr("2 x track"), tr("Keep-out distance from the spiral's extent to the ring; empty: "
                                                  "twice the track width"));
    ringWidthEdit = lengthEdit(tr("track"), tr("Ring width; empty: the track width"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(2);
    auto unit = [this]() {
        auto* label = new QLabel;
        unitLabels << label;
        return label;
    };
    // One row: the check box, the level(s), two lengths with their names, the unit.
    auto row = [&](int r, QWidget* box, QWidget* levels, const QString& first, QLineEdit* firstEdit,
                   const QString& second, QLineEdit* secondEdit) {
        grid->addWidget(box, r, 0);
        grid->addWidget(levels, r, 1);
        grid->addWidget(new QLabel(first), r, 2, Qt::AlignRight);
        grid->addWidget(firstEdit, r, 3);
        grid->addWidget(new QLabel(second), r, 4, Qt::AlignRight);
        grid->addWidget(secondEdit, r, 5);
        grid->addWidget(unit(), r, 6);
    };
    row(0, shieldBox, shieldLevelBox, tr("strips"), stripEdit, tr("slots"), slotEdit);
    row(1, ringBox, ringLevelsEdit, tr("at"), distanceEdit, tr("width"), ringWidthEdit);
    grid->setColumnStretch(7, 1);

    for (QCheckBox* box : {shieldBox, ringBox}) {
        connect(box, &QCheckBox::toggled, this, [this]() {
            followChecks();
            Q_EMIT changed();
        });
    }
    connect(shieldLevelBox, &QSpinBox::valueChanged, this, &cShieldRingGroup::changed);
    for (QLineEdit* edit : {stripEdit, slotEdit, ringLevelsEdit, distanceEdit, ringWidthEdit})
        connect(edit, &QLineEdit::textChanged, this, &cShieldRingGroup::changed);
    followChecks();
}

void cShieldRingGroup::followChecks()
{
    for (QWidget* w : std::initializer_list<QWidget*> {shieldLevelBox, stripEdit, slotEdit})
        w->setEnabled(shieldBox->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*> {ringLevelsEdit, distanceEdit, ringWidthEdit})
        w->setEnabled(ringBox->isChecked());
}

void cShieldRingGroup::apply(cSpiralParameters* p) const
{
    p->shield = cShieldOptions();
    p->guardRing = cGuardRingOptions();
    if (shieldBox->isChecked())
        p->shield = cShieldOptions {shieldLevelBox->value(), length(stripEdit), length(slotEdit)};
    if (ringBox->isChecked()) {
        cGuardRingOptions ring {{}, length(distanceEdit), length(ringWidthEdit)};
        for (const QString& entry : ringLevelsEdit->text().split(QLatin1Char('+'))) {
            bool ok = false;
            const int level = entry.trimmed().toInt(&ok);
            ring.levels << (ok && level >= 0 ? level : -1);
        }
        p->guardRing = ring;
    }
}

void cShieldRingGroup::setLengthUnit(const QString& unit)
{
    for (QLabel* label : unitLabels)
        label->setText(unit);
}

void cShieldRingGroup::readSettings(QSettings& settings)
{
    settings.beginGroup(QStringLiteral("shieldRing"));
    shieldBox->setChecked(settings.value(QStringLiteral("shield"), false).toBool());
    shieldLevelBox->setValue(settings.value(QStringLiteral("shieldLevel"), 2).toInt());
    stripEdit->setText(settings.value(QStringLiteral("stripWidth")).toString());
    slotEdit->setText(settings.value(QStringLiteral("slot")).toString());
    ringBox->setChecked(settings.value(QStringLiteral("ring"), false).toBool());
    ringLevelsEdit->setText(settings.value(QStringLiteral("ringLevels"), QStringLiteral("2")).toString());
    distanceEdit->setText(settings.value(QStringLiteral("ringDistance")).toString());
    ringWidthEdit->setText(settings.value(QStringLiteral("ringWidth")).toString());
    settings.endGroup();
    followChecks();
}

void cShieldRingGroup::writeSettings(QSettings& settings) const
{
    settings.beginGroup(QStringLiteral("shieldRing"));
    settings.setValue(QStringLiteral("shield"), shieldBox->isChecked());
    settings.setValue(QStringLiteral("shieldLevel"), shieldLevelBox->value());
    settings.setValue(QStringLiteral("stripWidth"), stripEdit->text());
    settings.setValue(QStringLiteral("slot"), slotEdit->text());
    settings.setValue(QStringLiteral("ring"), ringBox->isChecked());
    settings.setValue(QStringLiteral("ringLevels"), ringLevelsEdit->text());
    settings.setValue(QStringLiteral("ringDistance"), distanceEdit->text());
    settings.setValue(QStringLiteral("ringWidth"), ringWidthEdit->text());
    settings.endGroup();
}
