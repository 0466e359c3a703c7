#ifndef SHIELDRINGGROUP_H
#define SHIELDRINGGROUP_H

// The window's group for the patterned ground shield and the guard ring
// (shieldring.h): two compact rows, each switched on by its check box, the
// lengths in the project's unit and empty for the defaults. It reads its
// inputs into the core's parameters and remembers them in the settings;
// the window wires it.

#include "spiralcreation.h"

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSettings;
class QSpinBox;

class cShieldRingGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit cShieldRingGroup(QWidget* parent = nullptr);

    // Sets the shield and the ring of p from the inputs: off when unchecked,
    // an empty length 0 (the default), a length that is no number NaN (the
    // checks refuse it), ring levels that are no numbers -1.
    void apply(cSpiralParameters* p) const;
    void setLengthUnit(const QString& unit);
    void readSettings(QSettings& settings);
    void writeSettings(QSettings& settings) const;

    QCheckBox* shieldBox = nullptr;
    QSpinBox* shieldLevelBox = nullptr;
    QLineEdit* stripEdit = nullptr;
    QLineEdit* slotEdit = nullptr;
    QCheckBox* ringBox = nullptr;
    QLineEdit* ringLevelsEdit = nullptr;
    QLineEdit* distanceEdit = nullptr;
    QLineEdit* ringWidthEdit = nullptr;

Q_SIGNALS:
    // Any input changed.
    void changed();

private:
    void followChecks();
    QList<QLabel*> unitLabels;
};

#endif
