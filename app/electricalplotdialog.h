#ifndef ELECTRICALPLOTDIALOG_H
#define ELECTRICALPLOTDIALOG_H

// "Plot ..." of the Electrical panel: L_eff(f), R(f) and Q(f) of the current
// spiral's model (electricalPlot: both modes for differential shapes, the
// self-resonance and the Q peak marked), following the form while it is
// open. The sheet model's curves show at once; R(f) and L(f) from the
// filament solve replace them when the worker thread (the panel's or this
// dialog's own) has solved them. The plot exports as SVG or PNG.

#include "spiralelectrical.h"
#include "resultscomparison.h"

#include "latestjob.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class cResultsPlotWidget;
class cUserDialogs;

class cElectricalPlotDialog : public QDialog
{
    Q_OBJECT

public:
    cElectricalPlotDialog(cUserDialogs* dialogs, QWidget* parent);
    ~cElectricalPlotDialog() override;

    // The model to plot and its title; with a reason, no model (the plot
    // stays empty and says why). A model with its filament solve (the
    // Electrical panel's) is drawn as it is; one without is solved here,
    // unless solveComing: the caller solves it and sets it again.
    void setModel(const cElectricalModel& model, const QString& title, const QString& unavailable = QString(),
                  bool solveComing = false);

    // What is drawn; a test reads it without pixels.
    const cResultsPlot& plot() const;
    // Whether the curves shown come from the filament solve.
    bool solved() const { return solvedCurves; }

    cResultsPlotWidget* plotWidget;
    QLabel* statusLabel;
    QPushButton* exportButton;

Q_SIGNALS:
    // The filament solve of the model last set has been drawn.
    void solveDrawn();

public Q_SLOTS:
    void exportPlot();

private:
    struct cJob
    {
        cElectricalModel model;
        QString title;
    };
    void adopt(const cJob& solved);

    cUserDialogs* dialogs;
    std::unique_ptr<cLatestJob<cJob, cJob>> worker;
    bool solvedCurves = false;
    QString reason; // why nothing is plotted, empty when something is
};

#endif
