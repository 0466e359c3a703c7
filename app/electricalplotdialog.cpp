#include "electricalplotdialog.h"

#include "electricalplot.h"
#include "resultsdialog.h"
#include "userdialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

cElectricalPlotDialog::cElectricalPlotDialog(cUserDialogs* dialogs, QWidget* parent)
    : QDialog(parent)
    , dialogs(dialogs)
{
    setObjectName(QStringLiteral("electricalPlotDialog"));
    setWindowTitle(tr("Electrical model over frequency"));
    worker = std::make_unique<cLatestJob<cJob, cJob>>(
        this,
        [](const cJob& job) {
            cJob solved = job;
            electricalSolveForBand(&solved.model, electricalPlotBand(job.model).last());
            return solved;
        },
        [this](const cJob& solved) { adopt(solved); });
    plotWidget = new cResultsPlotWidget(this);
    plotWidget->setObjectName(QStringLiteral("electricalPlot"));
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("electricalPlotStatus"));
    statusLabel->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    exportButton = buttons->addButton(tr("Export Plot..."), QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(exportButton, &QPushButton::clicked, this, &cElectricalPlotDialog::exportPlot);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(plotWidget, 1);
    layout->addWidget(statusLabel);
    layout->addWidget(buttons);
    // Fits a 1280 x 800 screen beside the window's own title bar and panel.
    resize(640, 600);
}

cElectricalPlotDialog::~cElectricalPlotDialog() = default;

const cResultsPlot& cElectricalPlotDialog::plot() const
{
    return plotWidget->plot();
}

void cElectricalPlotDialog::setModel(const cElectricalModel& model, const QString& title, const QString& unavailable,
                                     bool solveComing)
{
    worker->cancel();
    solvedCurves = false;
    reason = unavailable.isEmpty() && !model.valid ? model.invalidReason : unavailable;
    if (!reason.isEmpty()) {
        plotWidget->setPlot(electricalPlot(cElectricalModel(), {}, title));
        statusLabel->setText(tr("No plot: %1").arg(reason));
        exportButton->setEnabled(false);
        return;
    }
    exportButton->setEnabled(true);
    // Solved already: the numbers of the panel, drawn as they are.
    if (model.frequencySolved()) {
        adopt(cJob {model, title});
        return;
    }
    // The sheet model at once, the filament solve when it is done.
    plotWidget->setPlot(electricalPlot(model, electricalPlotBand(model), title));
    statusLabel->setText(tr("R(f) from the skin depth; solving R(f) and L(f) with filaments ..."));
    if (!solveComing)
        worker->run(cJob {model, title});
}

void cElectricalPlotDialog::adopt(const cJob& solved)
{
    const cElectricalModel& model = solved.model;
    plotWidget->setPlot(electricalPlot(model, electricalPlotBand(model), solved.title));
    solvedCurves = model.frequencySolved();
    // Only differential shapes draw the other port mode, dashed.
    const QString dashed = model.differential ? tr("; dashed: the other port mode") : QString();
    statusLabel->setText(solvedCurves ? tr("R(f) and L(f) from the filament solve (%1 filaments)%2")
                                            .arg(model.filaments)
                                            .arg(dashed)
                                      : tr("R(f) from the skin depth (%1)")
                                            .arg(model.notes.isEmpty() ? tr("no filament solve for these metals")
                                                                       : model.notes.last()));
    emit solveDrawn();
}

// What is shown, or a refusal with its reason.
void cElectricalPlotDialog::exportPlot()
{
    if (!reason.isEmpty()) {
        dialogs->critical(this, windowTitle(), tr("Nothing to export:\n%1\n").arg(reason), QMessageBox::Ok);
        return;
    }
    resultsPlotExport(dialogs, this, plotWidget->plot());
}
