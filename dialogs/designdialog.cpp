#include "designdialog.h"

#include "designranges.h"
#include "sweepplan.h"
#include "windingselectrical.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

QString listText(double value)
{
    return sweepNumberText(value);
}

// "1G", "2.4G", "900M", "1e9": hertz; 0 for anything else.
double hertz(const QString& text)
{
    QString t = text.trimmed();
    double factor = 1;
    if (t.endsWith(QLatin1Char('k'))) factor = 1e3;
    else if (t.endsWith(QLatin1Char('M'))) factor = 1e6;
    else if (t.endsWith(QLatin1Char('G'))) factor = 1e9;
    if (factor != 1)
        t.chop(1);
    bool ok = false;
    const double v = t.toDouble(&ok) * factor;
    return ok && v > 0 && std::isfinite(v) ? v : 0;
}

} // namespace

DesignDialog::DesignDialog(const cSonProject* project, const QStringList& metalNames,
                           const QStringList& layerFunctions, const cSpiralParameters& base,
                           const QString& lengthUnit, const QString& inductanceUnit, double inductanceFactor,
                           QWidget* parent)
    : QDialog(parent)
    , project(project)
    , metalNames(metalNames)
    , layerFunctions(layerFunctions)
    , base(base)
    , inductanceFactor(inductanceFactor)
{
    setWindowTitle(tr("Design for Inductance"));
    auto* form = new QFormLayout;
    targetEdit = new QLineEdit;
    toleranceEdit = new QLineEdit(QStringLiteral("2"));
    widthsEdit = new QLineEdit(listText(base.spiralWidth));
    spacingsEdit = new QLineEdit(listText(base.spacing));
    // Owned by the dialog even when the shape has no sides and it is not shown.
    sidesEdit = new QLineEdit(QString::number(base.sides), this);
    maxExtentEdit = new QLineEdit;
    maxExtentEdit->setPlaceholderText(tr("the box"));
    frequencyEdit = new QLineEdit(QStringLiteral("1G"));
    // Owned by the dialog even when the shape has one winding and it is not shown.
    minCouplingEdit = new QLineEdit(this);
    minCouplingEdit->setPlaceholderText(tr("any"));
    minCouplingEdit->setToolTip(tr("the least coupling k = M / sqrt(L1 L2) of the windings, 0 to 1"));
    const bool windings = spiralHasWindings(base.shape);
    sortBox = new QComboBox;
    sortBox->addItems({tr("Smallest footprint"), tr("Highest Q")});
    topBox = new QSpinBox;
    topBox->setRange(1, 1000);
    topBox->setValue(10);
    const QString lists = tr("a value, a list a,b,c or a range start:stop:step");
    widthsEdit->setToolTip(lists);
    spacingsEdit->setToolTip(lists);
    sidesEdit->setToolTip(lists);
    form->addRow(windings ? tr("&Target L1 (%1):").arg(inductanceUnit) : tr("&Target (%1):").arg(inductanceUnit),
                 targetEdit);
    form->addRow(tr("T&olerance (%):"), toleranceEdit);
    form->addRow(tr("&Widths (%1):").arg(lengthUnit), widthsEdit);
    form->addRow(tr("&Spacings (%1):").arg(lengthUnit), spacingsEdit);
    const bool polygonal = spiralIsPolygonal(base.shape);
    if (polygonal)
        form->addRow(tr("Si&des:"), sidesEdit);
    else
        sidesEdit->hide();
    form->addRow(tr("&Max. extent (%1):").arg(lengthUnit), maxExtentEdit);
    form->addRow(tr("&Frequency (Hz, k M G):"), frequencyEdit);
    if (windings)
        form->addRow(tr("&Least coupling k:"), minCouplingEdit);
    else
        minCouplingEdit->hide();
    form->addRow(tr("S&ort by:"), sortBox);
    form->addRow(tr("S&how the best:"), topBox);

    auto* searchButton = new QPushButton(tr("S&earch"));
    searchButton->setObjectName(QStringLiteral("searchButton"));
    connect(searchButton, &QPushButton::clicked, this, &DesignDialog::search);

    QStringList headers = {tr("Turns"), tr("Radius"), tr("Width"), tr("Spacing"), tr("Sides"),
                           tr("L (%1)").arg(inductanceUnit), tr("R (ohm)"), tr("Q"), tr("Extent (%1)").arg(lengthUnit)};
    if (windings)
        headers << tr("k");
    table = new QTableWidget(0, int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->setMinimumSize(640, 220);
    connect(table, &QTableWidget::cellDoubleClicked, this, &DesignDialog::accept);

    messageLabel = new QLabel;
    messageLabel->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&Use Selected"));
    connect(buttons, &QDialogButtonBox::accepted, this, &DesignDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DesignDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(searchButton, 0, Qt::AlignLeft);
    layout->addWidget(table, 1);
    layout->addWidget(messageLabel);
    layout->addWidget(buttons);
}

void DesignDialog::search()
{
    rows.clear();
    table->setRowCount(0);
    cDesignOptions options;
    options.request.base = base;
    bool ok = false;
    const double target = targetEdit->text().toDouble(&ok);
    if (!ok || !(target > 0)) {
        messageLabel->setText(tr("Type the target inductance, a positive number."));
        return;
    }
    options.request.target = target * inductanceFactor;
    const double tolerance = toleranceEdit->text().toDouble(&ok);
    if (!ok || !(tolerance > 0 && tolerance < 100)) {
        messageLabel->setText(tr("The tolerance is a per cent between 0 and 100."));
        return;
    }
    options.request.tolerance = tolerance / 100;
    const std::pair<QLineEdit*, QVector<double>*> lists[] = {{widthsEdit, &options.request.widths},
                                                             {spacingsEdit, &options.request.spacings}};
    for (const auto& [edit, values] : lists) {
        const cDesignRange range = designParseRange(edit->text());
        if (!range.error.isEmpty()) {
            messageLabel->setText(range.error);
            return;
        }
        *values = range.values;
    }
    const cDesignRange sides = designParseRange(sidesEdit->text());
    if (!sides.error.isEmpty()) {
        messageLabel->setText(sides.error);
        return;
    }
    for (double n : sides.values)
        options.request.sides << int(n);
    if (!maxExtentEdit->text().trimmed().isEmpty())
        options.request.maxExtent = maxExtentEdit->text().toDouble();
    options.frequency = hertz(frequencyEdit->text());
    if (options.frequency <= 0) {
        messageLabel->setText(tr("The frequency is a positive number of hertz, with k, M or G."));
        return;
    }
    if (spiralHasWindings(base.shape) && !minCouplingEdit->text().trimmed().isEmpty()) {
        options.minCoupling = minCouplingEdit->text().toDouble(&ok);
        if (!ok || !(options.minCoupling >= 0 && options.minCoupling < 1)) {
            messageLabel->setText(tr("The least coupling k is a number from 0 to below 1."));
            return;
        }
    }
    options.sortByQuality = sortBox->currentIndex() == 1;
    options.top = topBox->value();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const cDesignOutcome outcome = designForTarget(*project, metalNames, layerFunctions, options);
    QApplication::restoreOverrideCursor();
    rows = outcome.rows;
    if (rows.isEmpty()) {
        messageLabel->setText(tr("No geometry within %1 % of the target; %2").arg(tolerance).arg(outcome.nearestMiss));
        return;
    }
    messageLabel->setText(tr("%1 candidates; the best %2 shown. Choose one to fill the tab.")
                              .arg(outcome.found)
                              .arg(rows.size()));
    table->setRowCount(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const cDesignRow& r = rows.at(i);
        QStringList cells = {listText(r.parameters.turns),
                                   listText(r.parameters.radius),
                                   listText(r.parameters.spiralWidth),
                                   listText(r.parameters.spacing),
                                   QString::number(r.parameters.sides),
                                   QString::number(r.inductance / inductanceFactor, 'g', 5),
                                   QString::number(r.resistance, 'g', 4),
                                   QString::number(r.quality, 'g', 3),
                                   QStringLiteral("%1 x %2").arg(r.extentX, 0, 'g', 5).arg(r.extentY, 0, 'g', 5)};
        if (table->columnCount() > cells.size())
            cells << QString::number(r.coupling, 'g', 3);
        for (int c = 0; c < cells.size(); ++c)
            table->setItem(i, c, new QTableWidgetItem(cells.at(c)));
    }
    table->selectRow(0);
}

void DesignDialog::accept()
{
    const int row = table->currentRow();
    if (row < 0 || row >= rows.size()) {
        messageLabel->setText(tr("Search, then choose a candidate."));
        return;
    }
    chosenParameters = rows.at(row).parameters;
    QDialog::accept();
}
