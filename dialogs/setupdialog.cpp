#include "setupdialog.h"

#include "userdialogs.h"

SetupDialog::SetupDialog(QWidget* parent)
    : QDialog(parent)
    , dialogs(cUserDialogs::standard())
{
    setupUi(this);
}

SetupDialog::SetupDialog(QString xgeomPath, bool launchOnCreate, bool staircase, QWidget* parent)
    : QDialog(parent)
    , dialogs(cUserDialogs::standard())
{
    setupUi(this);
    connect(browseButton, &QPushButton::clicked, this, &SetupDialog::browseForXgeom);
    xgeomStartCheckBox->setChecked(launchOnCreate);
    StaircaseCheckBox->setChecked(staircase);
    xgeomPathEdit->setText(xgeomPath);
    resize(size().expandedTo(minimumSizeHint()));
}

void SetupDialog::setDialogs(cUserDialogs* userDialogs)
{
    dialogs = userDialogs;
}

void SetupDialog::browseForXgeom()
{
    const QString fileName = dialogs->getOpenFileName(this, tr("xGeom executable"), xgeomPathEdit->text(),
                                                      tr("Executable Files(*.exe);;All Files (*.*)"));
    if (!fileName.isEmpty())
        xgeomPathEdit->setText(fileName);
}
