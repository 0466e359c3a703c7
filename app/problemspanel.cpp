#include "problemspanel.h"

#include <QListWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const char* const kinds[] = {"error", "warning", "note"};
}

cProblemsPanel::cProblemsPanel(QWidget* parent)
    : QWidget(parent)
    , list(new QListWidget(this))
{
    setObjectName(QStringLiteral("problemsPanel"));
    list->setObjectName(QStringLiteral("problemsList"));
    list->setWordWrap(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setMinimumHeight(60);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    setVisible(false);
}

void cProblemsPanel::setProblems(const QVector<cSpiralProblem>& problems)
{
    shown = problems;
    std::stable_sort(shown.begin(), shown.end(),
                     [](const cSpiralProblem& a, const cSpiralProblem& b) { return a.severity < b.severity; });
    list->clear();
    static const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxWarning,
                                                   QStyle::SP_MessageBoxInformation};
    static const QColor tints[] = {QColor(255, 225, 225), QColor(255, 243, 205), QColor()};
    for (const cSpiralProblem& problem : shown) {
        auto* item = new QListWidgetItem(style()->standardIcon(icons[problem.severity]), problem.text, list);
        item->setToolTip(problem.text);
        item->setData(Qt::UserRole, problem.id);
        if (tints[problem.severity].isValid())
            item->setBackground(tints[problem.severity]);
    }
    // As high as its rows, up to the height the window allows it.
    int rows = 2 * list->frameWidth();
    for (int i = 0; i < list->count(); ++i)
        rows += list->sizeHintForRow(i);
    list->setMinimumHeight(qMin(rows, 60));
    list->setMaximumHeight(qMax(rows, 60));
    setVisible(!shown.isEmpty());
}

QStringList cProblemsPanel::rowTexts() const
{
    QStringList rows;
    for (const cSpiralProblem& problem : shown)
        rows << QLatin1String(kinds[problem.severity]) + QLatin1String(": ") + problem.text;
    return rows;
}
