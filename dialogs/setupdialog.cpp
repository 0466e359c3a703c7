#include "setupdialog.h"

#include "userdialogs.h"

QString xgeomExecutableFilter()
{
#ifdef Q_OS_WIN
    return QObject::tr("Executable Files(*.exe);;All Files (*.*)");
#else
    return QObject::tr("xGeom (xgeom);;All Files (*)");
#endif
}

QString xgeomTypicalPath()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("c:\\program files\\sonnet.10.5\\bin\\xgeom.exe");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("/Applications/Sonnet/bin/xgeom");
#else
    return QStringLiteral("/usr/local/sonnet/bin/xgeom");
#endif
}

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
                                                      xgeomExecutableFilter());
    if (!fileName.isEmpty())
        xgeomPathEdit->setText(fileName);
}
