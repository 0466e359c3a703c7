#ifndef PROBLEMSPANEL_H
#define PROBLEMSPANEL_H

// The live list of the checks' problems under the estimate: errors first,
// then warnings, then notes, each with its icon and text. Hidden while there
// is nothing to show.

#include "spiralchecks.h"

#include <QWidget>

class QListWidget;

class cProblemsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit cProblemsPanel(QWidget* parent = nullptr);

    void setProblems(const QVector<cSpiralProblem>& problems);
    // What the list shows, in its order; a test reads it without pixels.
    const QVector<cSpiralProblem>& problems() const { return shown; }
    // "error: TEXT", "warning: TEXT", "note: TEXT", row by row.
    QStringList rowTexts() const;

private:
    QListWidget* list;
    QVector<cSpiralProblem> shown;
};

#endif
