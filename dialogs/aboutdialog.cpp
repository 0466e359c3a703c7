#include "aboutdialog.h"

#include "volutorconfig.h"

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    versionLabel->setText(QStringLiteral("Version " VOLUTOR_VERSION));
    dateLabel->setText(QStringLiteral(__DATE__)); // "Oct  7 2012": month, day padded to two, year
    resize(size().expandedTo(minimumSizeHint()));
}
