#include "viewtechdialog.h"

#include "sonnetstream.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

QTableWidgetItem* cellItem(QTableWidget* table, int row, int column)
{
    QTableWidgetItem* item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    return item;
}

void setCell(QTableWidget* table, int row, int column, const QString& text, Qt::Alignment alignment = {})
{
    QTableWidgetItem* item = cellItem(table, row, column);
    item->setText(text);
    if (alignment)
        item->setTextAlignment(alignment);
}

int tableWidth(QTableWidget* table)
{
    int width = 2 * table->frameWidth();
    for (int c = 0; c < table->columnCount(); ++c)
        width += table->columnWidth(c);
    return width;
}

constexpr int gdsColumn = 2;

// While typing: digits, at most one slash per entry; fields with a list take commas.
QValidator* gdsValidator(bool list, QObject* parent)
{
    const QString one = QStringLiteral("\\s*\\d{0,5}(/\\d{0,5})?\\s*");
    const QString pattern = list ? one + QStringLiteral("(,") + one + QStringLiteral(")*") : one;
    return new QRegularExpressionValidator(QRegularExpression(QRegularExpression::anchoredPattern(pattern)), parent);
}

} // namespace

ViewTechDialog::ViewTechDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    techTableWidget->resizeColumnsToContents();
}

ViewTechDialog::ViewTechDialog(QStringList metalNames, QStringList layerFunctions, QList<cSonMetal> metals,
                               QList<cSonLayer> layers, QWidget* parent, const QString& lengthUnit)
    : QDialog(parent)
    , metalList(metals)
{
    setupUi(this);
    connect(metalTableWidget, &QTableWidget::currentCellChanged, this, &ViewTechDialog::metalCellChanged);

    const int rows = int(layers.size());
    techTableWidget->setRowCount(rows);
    metalTableWidget->setRowCount(rows);
    const Qt::Alignment centred = Qt::AlignCenter;
    for (int r = 0; r < rows; ++r) {
        const cSonLayer& layer = layers.at(r);
        setCell(techTableWidget, r, 0, layer.name);
        setCell(techTableWidget, r, 1, sonnetNumberText(layer.thickness) + lengthUnit,
                Qt::AlignRight | Qt::AlignVCenter);
        setCell(techTableWidget, r, 2, sonnetNumberText(layer.erel), centred);
        setCell(techTableWidget, r, 3, sonnetNumberText(layer.dielLossTan), centred);
        setCell(techTableWidget, r, 4, sonnetNumberText(layer.dielCond), centred);
        setCell(techTableWidget, r, 5, sonnetNumberText(layer.mrel), centred);
        setCell(techTableWidget, r, 6, sonnetNumberText(layer.magnLossTan), centred);
        if (r < rows - 1) {
            const int k = r + 1;
            metalTableWidget->setVerticalHeaderItem(k, new QTableWidgetItem(QStringLiteral("- %1 -").arg(r)));
            if (r < metalNames.size())
                setCell(metalTableWidget, k, 0, metalNames.at(r));
            if (r < layerFunctions.size())
                setCell(metalTableWidget, k, 1, layerFunctions.at(r));
        }
    }
    if (rows > 0) {
        metalTableWidget->setVerticalHeaderItem(0, new QTableWidgetItem(QStringLiteral(" ")));
        setCell(metalTableWidget, 0, 0, QStringLiteral(" "));
    }

    metalTableWidget->horizontalHeader()->setSectionsClickable(false);
    metalTableWidget->verticalHeader()->setSectionsClickable(false);
    metalTableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    metalTableWidget->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    techTableWidget->verticalHeader()->hide();
    techTableWidget->horizontalHeader()->setSectionsClickable(false);
    for (QTableWidget* table : {metalTableWidget, techTableWidget}) {
        table->resizeColumnsToContents();
        table->resizeRowsToContents();
    }
    techTableWidget->setMinimumWidth(tableWidth(techTableWidget));
    metalTableWidget->setMinimumWidth(tableWidth(metalTableWidget)
                                      + 3 * metalTableWidget->verticalHeader()->sizeHint().width());
    // Half a header high, so that every metal row lines up with the boundary
    // between two dielectric rows. The header is not laid out yet: its size
    // hint is the height it will get.
    if (rows > 0) {
        metalTableWidget->verticalHeader()->setMinimumSectionSize(1);
        metalTableWidget->setRowHeight(0, techTableWidget->horizontalHeader()->sizeHint().height() / 2);
    }
    gdsViaEdit->setValidator(gdsValidator(true, gdsViaEdit));
    gdsLabelEdit->setValidator(gdsValidator(false, gdsLabelEdit));
    setGdsLayers(cGdsLayerMap::defaults(qMax(0, rows - 1)));
    resize(size().expandedTo(minimumSizeHint()));
}

void ViewTechDialog::setGdsLayers(const cGdsLayerMap& layers)
{
    shownGdsLayers = layers;
    for (int k = 1; k < metalTableWidget->rowCount(); ++k)
        setCell(metalTableWidget, k, gdsColumn, gdsLayerText(layers.level(k - 1)), Qt::AlignCenter);
    QStringList vias;
    for (const cGdsLayer& via : layers.vias)
        vias << gdsLayerText(via);
    gdsViaEdit->setText(vias.join(QLatin1Char(',')));
    gdsLabelEdit->setText(gdsLayerText(layers.labels));
    metalTableWidget->resizeColumnToContents(gdsColumn);
}

void ViewTechDialog::setDesignRules(const cDesignRules& rules)
{
    rulesEdit->setText(rules.entries().join(QLatin1Char(',')));
}

bool ViewTechDialog::designRules(cDesignRules* rules, QString* error) const
{
    return designRulesFromEntries(rulesEdit->text().split(QLatin1Char(','), Qt::SkipEmptyParts), rules, error);
}

cGdsLayerMap ViewTechDialog::gdsLayers() const
{
    cGdsLayerMap layers = shownGdsLayers;
    for (int k = 1; k < metalTableWidget->rowCount() && k - 1 < layers.levels.size(); ++k) {
        const QTableWidgetItem* item = metalTableWidget->item(k, gdsColumn);
        if (item)
            gdsParseLayer(item->text(), &layers.levels[k - 1]);
    }
    const QStringList vias = gdsViaEdit->text().split(QLatin1Char(','));
    for (int i = 0; i < vias.size() && i < layers.vias.size(); ++i)
        gdsParseLayer(vias.at(i), &layers.vias[i]);
    gdsParseLayer(gdsLabelEdit->text(), &layers.labels);
    return layers;
}

QComboBox* ViewTechDialog::getMetalComboBox()
{
    auto* box = new QComboBox;
    box->setEditable(false);
    box->addItem(QStringLiteral("Lossless"));
    for (const cSonMetal& metal : metalList)
        box->addItem(metal.name);
    box->hide();
    return box;
}

QComboBox* ViewTechDialog::getSpiralFunctionComboBox()
{
    auto* box = new QComboBox;
    box->setEditable(false);
    box->addItems({QStringLiteral("none"), QStringLiteral("spiral"), QStringLiteral("bridge"),
                   QStringLiteral("secondary")});
    box->hide();
    return box;
}

void ViewTechDialog::commitSelector(int row, int column)
{
    if (cellLineEdit) {
        cGdsLayer layer;
        const bool valid = gdsParseLayer(cellLineEdit->text(), &layer);
        metalTableWidget->removeCellWidget(row, column); // the table deletes the editor
        cellLineEdit = nullptr;
        if (valid)
            cellItem(metalTableWidget, row, column)->setText(gdsLayerText(layer));
        return;
    }
    if (!cellComboBox)
        return;
    const QString text = cellComboBox->currentText();
    metalTableWidget->removeCellWidget(row, column); // the table deletes the selector
    cellComboBox = nullptr;
    cellItem(metalTableWidget, row, column)->setText(text);
}

void ViewTechDialog::metalCellChanged(int currentRow, int currentColumn, int previousRow, int previousColumn)
{
    if (previousRow > 0)
        commitSelector(previousRow, previousColumn);
    if (currentRow < 1)
        return;

    if (currentColumn == gdsColumn) {
        const QTableWidgetItem* item = metalTableWidget->item(currentRow, currentColumn);
        cellLineEdit = new QLineEdit(item ? item->text() : QString());
        cellLineEdit->setValidator(gdsValidator(false, cellLineEdit));
        metalTableWidget->setCellWidget(currentRow, currentColumn, cellLineEdit);
        cellLineEdit->selectAll();
        cellLineEdit->show();
        cellLineEdit->setFocus();
        return;
    }
    cellComboBox = currentColumn == 0 ? getMetalComboBox() : getSpiralFunctionComboBox();
    const QTableWidgetItem* item = metalTableWidget->item(currentRow, currentColumn);
    const int match = cellComboBox->findText(item ? item->text() : QString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (match >= 0)
        cellComboBox->setCurrentIndex(match);
    metalTableWidget->setCellWidget(currentRow, currentColumn, cellComboBox);
    cellComboBox->show();
}

void ViewTechDialog::accept()
{
    if (metalTableWidget->currentRow() > 0)
        commitSelector(metalTableWidget->currentRow(), metalTableWidget->currentColumn());
    QDialog::accept();
}
