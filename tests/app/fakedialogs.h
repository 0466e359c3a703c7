#ifndef FAKEDIALOGS_H
#define FAKEDIALOGS_H

// Answers the program's message boxes and file dialogs from a script and
// records what was asked, so window tests never block on a modal dialog.

#include "userdialogs.h"

#include <QStringList>

class cFakeDialogs : public cUserDialogs
{
public:
    QStringList openAnswers;  // getOpenFileName, in order; "" cancels
    QStringList saveAnswers;  // getSaveFileName and getNewFileName, in order
    QList<QMessageBox::StandardButton> questionAnswers;
    QStringList asked;        // "kind|title|text" or "kind|caption|dir|filter"
    QMessageBox::StandardButton lastDefault = QMessageBox::NoButton; // of the last question

    QString getOpenFileName(QWidget*, const QString& caption, const QString& dir, const QString& filter) override
    {
        asked << QStringList {"open", caption, dir, filter}.join('|');
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    }
    QString getSaveFileName(QWidget*, const QString& caption, const QString& dir, const QString& filter) override
    {
        asked << QStringList {"save", caption, dir, filter}.join('|');
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
    QString getNewFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override
    {
        return getSaveFileName(parent, caption, dir, filter);
    }
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) override
    {
        lastDefault = defaultButton;
        asked << QStringList {"question", title, text}.join('|');
        return questionAnswers.isEmpty() ? QMessageBox::No : questionAnswers.takeFirst();
    }
    QMessageBox::StandardButton critical(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons) override
    {
        asked << QStringList {"critical", title, text}.join('|');
        return QMessageBox::Ok;
    }
    QMessageBox::StandardButton information(QWidget*, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons) override
    {
        asked << QStringList {"information", title, text}.join('|');
        return QMessageBox::Ok;
    }
};

#endif
