#ifndef WINDOWTEST_H
#define WINDOWTEST_H

// Shared steps of the window tests: settings in a temporary folder (never
// the user's), a clean global template between tests, and a window that
// answers through cFakeDialogs with a template opened by "Open ...".

#include "fakedialogs.h"
#include "mainwindow.h"
#include "modal.h"
#include "viewtechdialog.h"

#include <QComboBox>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

inline void isolateSettings(const QTemporaryDir& dir)
{
    Q_INIT_RESOURCE(spiralResources);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
}

// HOME in a temporary folder with a Documents folder in it, where the
// window proposes its first outputs; no user-dirs file names another.
inline void isolateHome(const QTemporaryDir& dir)
{
    QDir(dir.path()).mkpath(QStringLiteral("Documents"));
    qputenv("HOME", dir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QDir(dir.path()).filePath(QStringLiteral(".config")).toLocal8Bit());
    qunsetenv("XDG_DOCUMENTS_DIR");
}

inline void clearSettings()
{
    QSettings(QStringLiteral("KTW"), QStringLiteral("Volutor")).clear();
}

inline void dropTemplate()
{
    delete sonProject;
    sonProject = nullptr;
}

inline std::unique_ptr<MainWindow> windowWithTemplate(cFakeDialogs& fake, const QString& templatePath)
{
    clearSettings();
    auto window = std::make_unique<MainWindow>();
    window->setDialogs(&fake);
    fake.openAnswers << templatePath;
    window->OpenTechButton->click();
    fake.asked.clear();
    return window;
}

// "Edit Layers ..." with one level's function changed in the dialog and OK
// pressed; the window's own questions come after it.
inline void editLayerFunction(MainWindow& window, int level, const QString& function)
{
    whenModal([level, function](QDialog* d) {
        auto* dialog = qobject_cast<ViewTechDialog*>(d);
        dialog->metalTableWidget->setCurrentCell(level + 1, 1);
        qobject_cast<QComboBox*>(dialog->metalTableWidget->cellWidget(level + 1, 1))->setCurrentText(function);
        dialog->okButton->click();
    });
    window.EditLayersButton->click();
}

#endif
