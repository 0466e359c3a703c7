#ifndef DESIGNDIALOG_H
#define DESIGNDIALOG_H

// "Design for Inductance": the target, the widths, spacings and sides to try
// and the ranking, a table of the candidates the search finds on the loaded
// template, and the chosen row handed back to fill the current tab. For a
// transformer the target is the primary's L1, a least coupling k can be
// asked, and the table shows each row's k.

#include "designtarget.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;

class DesignDialog : public QDialog
{
    Q_OBJECT

public:
    // base: the current tab's parameters; units: the template's length and
    // inductance unit names.
    DesignDialog(const cSonProject* project, const QStringList& metalNames, const QStringList& layerFunctions,
                 const cSpiralParameters& base, const QString& lengthUnit, const QString& inductanceUnit,
                 double inductanceFactor, QWidget* parent);

    // The chosen candidate; valid after accept().
    cSpiralParameters chosen() const { return chosenParameters; }

    QLineEdit* targetEdit;
    QLineEdit* toleranceEdit;
    QLineEdit* widthsEdit;
    QLineEdit* spacingsEdit;
    QLineEdit* sidesEdit;
    QLineEdit* maxExtentEdit;
    QLineEdit* frequencyEdit;
    QLineEdit* minCouplingEdit; // transformers only: the least k of the windings
    QComboBox* sortBox;
    QSpinBox* topBox;
    QTableWidget* table;
    QLabel* messageLabel;

public Q_SLOTS:
    void search();
    void accept() override;

private:
    const cSonProject* project;
    QStringList metalNames;
    QStringList layerFunctions;
    cSpiralParameters base;
    double inductanceFactor;
    QVector<cDesignRow> rows;
    cSpiralParameters chosenParameters;
};

#endif
