#ifndef COUPLEDSHAPESPAGE_H
#define COUPLEDSHAPESPAGE_H

// The window's page for the shapes built of two windings or two levels:
// the series-stacked inductor, the interleaved and the stacked transformer, chosen in
// one box so that the shape tabs stay few. It reads its inputs into the
// core's parameters and remembers them in the settings; the window wires it.

#include "spiralcreation.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSettings;
class QSpinBox;

class cCoupledShapesPage : public QWidget
{
    Q_OBJECT

public:
    explicit cCoupledShapesPage(QWidget* parent = nullptr);

    // spiralStacked, spiralTransformer, spiralStackedTransformer or spiralBalun.
    int shape() const;
    void setShape(int shape);
    cSpiralParameters parameters() const;
    // The length unit shown after the length inputs.
    void setLengthUnit(const QString& unit);
    void readSettings(QSettings& settings);
    void writeSettings(QSettings& settings) const;
    // The transformers' windings as the model gives them (in the inductance
    // unit's factor, H per unit), or a dash for the stacked inductor and
    // while there is no model.
    void showWindings(const struct cWindingsModel* model, double inductanceFactor, const QString& inductanceUnit);

    QLabel* windingsLabel = nullptr;

    QComboBox* shapeBox = nullptr;
    QDoubleSpinBox* turnsBox = nullptr;
    QSpinBox* sidesBox = nullptr;
    QSpinBox* secondaryTurnsBox = nullptr;
    QCheckBox* roundBox = nullptr;
    QCheckBox* singleEndedBox = nullptr; // balun
    QCheckBox* centreTapsBox = nullptr;  // interleaved transformer
    QLineEdit* widthEdit = nullptr;
    QLineEdit* spacingEdit = nullptr;
    QLineEdit* radiusEdit = nullptr;
    QLineEdit* bridgeWidthEdit = nullptr;

Q_SIGNALS:
    // Any input changed.
    void changed();

private:
    // What applies to the chosen shape: the underpass width, round turns
    // and the secondary's turns to the transformers, the turn steps to each.
    void followShape();
    void snapTurns();

    QList<QLabel*> unitLabels;
    QLabel* turnsNote = nullptr;
};

#endif
