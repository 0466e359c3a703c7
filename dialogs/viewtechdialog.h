#ifndef VIEWTECHDIALOG_H
#define VIEWTECHDIALOG_H

// "Technology Setup": the template's dielectric layers beside its metal
// levels, each level with a metal type and a function chosen through a
// selector placed in the cell. The metal table is shifted by half a row, so
// metal row k (k >= 1) sits on the boundary of dielectric rows k-1 and k.

#include "sontechnology.h"
#include "ui_viewtechdialog.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;

class ViewTechDialog : public QDialog, public Ui::ViewTechDialog
{
    Q_OBJECT

public:
    ViewTechDialog(QStringList metalNames, QStringList layerFunctions, QList<cSonMetal> metals,
                   QList<cSonLayer> layers, QWidget* parent);
    explicit ViewTechDialog(QWidget* parent);

    // New selectors without parent, not editable, hidden; the caller owns them.
    QComboBox* getMetalComboBox();
    QComboBox* getSpiralFunctionComboBox();

public Q_SLOTS:
    void metalCellChanged(int currentRow, int currentColumn, int previousRow, int previousColumn);
    void accept() override;

private:
    // Writes the open selector's text into its cell and removes it.
    void commitSelector(int row, int column);

    QComboBox* cellComboBox = nullptr;
    QList<cSonMetal> metalList;
};

#endif
