#ifndef ABOUTDIALOG_H
#define ABOUTDIALOG_H

// "About": picture, product name, version and build date.

#include "ui_aboutdialog.h"

#include <QDialog>

class AboutDialog : public QDialog, public Ui::AboutDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent);
};

#endif
