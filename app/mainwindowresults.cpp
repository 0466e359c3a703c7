// File > Open Results...: the Touchstone data of a simulation read back and
// shown against the estimate of the current tab's spiral.

#include "mainwindow.h"

#include "resultsdialog.h"
#include "spiralelectrical.h"
#include "touchstonefile.h"
#include "userdialogs.h"

#include <QFileInfo>

// The data file the simulator writes beside a created project, when it is
// there; otherwise the project's folder.
QString MainWindow::defaultResultsFile() const
{
    if (lastSpiralFile.isEmpty())
        return QString();
    const QFileInfo project(lastSpiralFile);
    for (const char* suffix : {".s2p", ".s3p", ".s1p", ".s4p"}) {
        const QString data = project.path() + QLatin1Char('/') + project.completeBaseName() + QLatin1String(suffix);
        if (QFileInfo(data).isFile())
            return data;
    }
    return project.path();
}

void MainWindow::openResults()
{
    const QString fileName =
        dialogs->getOpenFileName(this, tr("Open Results"), defaultResultsFile(),
                                 tr("Touchstone Files (*.s1p *.s2p *.s3p *.s4p *.ts);;All Files (*)"));
    if (!fileName.isEmpty())
        showResultsFile(fileName);
}

void MainWindow::showResultsFile(const QString& fileName)
{
    cTouchstoneData data;
    QString problem;
    if (!touchstoneReadFile(fileName, &data, &problem)) {
        dialogs->critical(this, windowTitle(), tr("Cannot read the results:\n") + problem + QLatin1String("\n"),
                          QMessageBox::Ok);
        return;
    }
    // The estimate is of the current tab's spiral on the open template.
    const int shape = currentShape();
    const cSpiralParameters parameters = formParameters(shape);
    cElectricalModel model;
    QString source;
    if (sonProject) {
        model = spiralElectricalModel(*sonProject, parameters, metalNames, layerFunctions);
        source = tr("%1, %2 turns, on %3")
                     .arg(tabWidget->tabText(tabWidget->currentIndex())).arg(parameters.turns).arg(QFileInfo(templateSource).fileName());
    }
    if (!resultsDialog)
        resultsDialog = new cResultsDialog(dialogs, this);
    const cExtractionMode mode = resultsDefaultMode(data.ports, spiralIsDifferential(shape));
    if (!resultsDialog->showResults(fileName, data, sonProject ? &model : nullptr, source, mode, &problem)) {
        dialogs->critical(this, windowTitle(), tr("Cannot read the inductor from %1:\n%2\n").arg(fileName, problem),
                          QMessageBox::Ok);
        return;
    }
    resultsDialog->show();
    resultsDialog->raise();
}
