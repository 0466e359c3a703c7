// The Electrical panel's "Plot ...": the model of the current tab's spiral
// over frequency, in a window of its own beside the main window.

#include "mainwindow.h"

#include "electricalpanel.h"
#include "electricalplotdialog.h"

void MainWindow::showElectricalPlot()
{
    if (!electricalPlotDialog)
        electricalPlotDialog = new cElectricalPlotDialog(dialogs, this);
    electricalPlotDialog->show();
    electricalPlotDialog->raise();
    updateElectricalPlot();
}

void MainWindow::updateElectricalPlot()
{
    if (!electricalPlotDialog || !electricalPlotDialog->isVisible() || !electricalPanel->ready())
        return;
    const cSpiralParameters parameters = formParameters(tabWidget->currentIndex());
    const QString title =
        tabWidget->tabText(tabWidget->currentIndex()) + tr(", %1 turns").arg(QString::number(parameters.turns));
    // The panel's model: once its filament solve is in, the plot shows the
    // panel's numbers; until then the sheet model, the panel's solve coming.
    const cElectricalModel& model = electricalPanel->model();
    electricalPlotDialog->setModel(model, title, model.valid ? QString() : model.invalidReason,
                                   !electricalPanel->frequencyReady());
}
