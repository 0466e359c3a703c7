#ifndef SETUPDIALOG_H
#define SETUPDIALOG_H

// "Setup": the xGeom executable, whether xGeom starts after a creation,
// whether staircase fill is enforced on written projects, and whether they
// ask the simulator for a Touchstone file.

#include "ui_setupdialog.h"

#include <QDialog>

class cUserDialogs;

// The file filter of the xGeom chooser: "*.exe" on Windows; elsewhere the
// executable has no extension, so the filter names it and shows every file.
QString xgeomExecutableFilter();
// Where xGeom usually lies on this platform, for the first-use question.
QString xgeomTypicalPath();

class SetupDialog : public QDialog, public Ui::SetupDialog
{
    Q_OBJECT

public:
    SetupDialog(QString xgeomPath, bool launchOnCreate, bool staircase, QWidget* parent);
    explicit SetupDialog(QWidget* parent);

    // The file chooser of "Browse ..." goes through this (the Qt dialog by default).
    void setDialogs(cUserDialogs* dialogs);

public Q_SLOTS:
    void browseForXgeom();

private:
    cUserDialogs* dialogs;
};

#endif
