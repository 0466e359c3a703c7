#ifndef WINDOWTEST_H
#define WINDOWTEST_H

// Shared steps of the window tests: settings in a temporary folder (never
// the user's), a clean global template between tests, and a window that
// answers through cFakeDialogs with a template opened by "Open ...".

#include "fakedialogs.h"
#include "mainwindow.h"

#include <QSettings>
#include <QTemporaryDir>
#include <memory>

inline void isolateSettings(const QTemporaryDir& dir)
{
    Q_INIT_RESOURCE(spiralResources);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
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

#endif
