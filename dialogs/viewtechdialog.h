#ifndef VIEWTECHDIALOG_H
#define VIEWTECHDIALOG_H

// "Technology Setup": the template's dielectric layers beside its metal
// levels, each level with a metal type and a function chosen through a
// selector placed in the cell. The metal table is shifted by half a row, so
// metal row k (k >= 1) sits on the boundary of dielectric rows k-1 and k.
// Its third column, and the two fields under the tables, hold the GDSII
// layers of the layout export: per level, per pair of neighbouring levels
// (vias) and for the port labels.

#include "designrules.h"
#include "gdslayermap.h"
#include "sontechnology.h"
#include "ui_viewtechdialog.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;
class QLineEdit;

class ViewTechDialog : public QDialog, public Ui::ViewTechDialog
{
    Q_OBJECT

public:
    // lengthUnit follows every thickness: the unit the template states.
    ViewTechDialog(QStringList metalNames, QStringList layerFunctions, QList<cSonMetal> metals,
                   QList<cSonLayer> layers, QWidget* parent, const QString& lengthUnit = QStringLiteral("um"));
    explicit ViewTechDialog(QWidget* parent);

    // New selectors without parent, not editable, hidden; the caller owns them.
    QComboBox* getMetalComboBox();
    QComboBox* getSpiralFunctionComboBox();

    // The GDSII layers shown; until set, the defaults for the levels.
    void setGdsLayers(const cGdsLayerMap& layers);
    // What the dialog shows now; a cell or field that does not read as
    // layer/datatype keeps the value that was set.
    cGdsLayerMap gdsLayers() const;
    // The design rules field: the annotation's entries. designRules() reads
    // it back; false, with *error, for an entry that is no rule.
    void setDesignRules(const cDesignRules& rules);
    bool designRules(cDesignRules* rules, QString* error) const;

public Q_SLOTS:
    void metalCellChanged(int currentRow, int currentColumn, int previousRow, int previousColumn);
    void accept() override;

private:
    // Writes the open selector's text into its cell and removes it.
    void commitSelector(int row, int column);

    QComboBox* cellComboBox = nullptr;
    QLineEdit* cellLineEdit = nullptr; // the editor of a "GDS Layer" cell
    QList<cSonMetal> metalList;
    cGdsLayerMap shownGdsLayers;
};

#endif
