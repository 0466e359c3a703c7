#ifndef RESULTSDIALOG_H
#define RESULTSDIALOG_H

// "Open Results...": the simulator's Touchstone data read back, shown as L,
// R and Q over frequency over the electrical model's curves and the fitted
// pi model's, with the table comparing data and estimate; the plot exports
// as SVG or PNG, the numbers as CSV.

#include "resultsanalysis.h"

#include <QDialog>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class cUserDialogs;

// Draws a results plot (resultsPlotPaint) filling the widget.
class cResultsPlotWidget : public QWidget
{
    Q_OBJECT

public:
    explicit cResultsPlotWidget(QWidget* parent = nullptr);
    void setPlot(const cResultsPlot& plot);
    const cResultsPlot& plot() const { return shown; }
    QSize sizeHint() const override { return QSize(640, 560); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    cResultsPlot shown;
};

// Asks for an .svg or .png file and writes the plot there; says why when it cannot.
void resultsPlotExport(cUserDialogs* dialogs, QWidget* parent, const cResultsPlot& plot);

class cResultsDialog : public QDialog
{
    Q_OBJECT

public:
    cResultsDialog(cUserDialogs* dialogs, QWidget* parent);

    // Reads the data of fileName in the mode and shows it, with the model's
    // estimate when model is given (estimateSource names its spiral); false
    // with *problem when the data cannot be read in that mode.
    bool showResults(const QString& fileName, const cTouchstoneData& data, const cElectricalModel* model,
                     const QString& estimateSource, cExtractionMode mode, QString* problem);

    QComboBox* modeComboBox; // the modes the data's ports allow
    cResultsPlotWidget* plotWidget;
    QLabel* summaryLabel;
    QTableWidget* comparisonTable;
    QPushButton* exportPlotButton;
    QPushButton* exportCsvButton;

public Q_SLOTS:
    void exportPlot();
    void exportCsv();
    void changeMode(int index);

private:
    void showAnalysis();

    cUserDialogs* dialogs;
    QString dataFile;
    cTouchstoneData data;
    bool hasModel = false;
    cElectricalModel model;
    QString estimateSource;
    cResultsAnalysis analysis;
};

#endif
