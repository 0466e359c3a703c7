#ifndef USERDIALOGS_H
#define USERDIALOGS_H

// The message boxes and file dialogs the program shows, behind one seam: by
// default the Qt static functions; a test installs its own answers.

#include <QMessageBox>
#include <QString>

class QWidget;

class cUserDialogs
{
public:
    virtual ~cUserDialogs() = default;

    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
    virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
    // A save dialog that asks nothing about an existing file: the caller
    // checks the name first and asks itself, so that no "replace?" is
    // answered Yes for a file the program then refuses to write.
    virtual QString getNewFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
    // defaultButton is the one Enter presses (none: the style's choice).
    virtual QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    virtual QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons);
    virtual QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                                    QMessageBox::StandardButtons buttons);

    // The Qt static functions.
    static cUserDialogs* standard();
};

#endif
