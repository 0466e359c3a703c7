// bench-window [--empty]: shows Volutor's main window (or, with --empty, an
// empty QMainWindow) and quits once the window has painted for the first
// time; tools/benchmark.sh times the two. With a remembered template the
// window paints before the template has been read.

#include "mainwindow.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <cstdlib>
#include <memory>

namespace {

class cFirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            // Right after the paint: what is measured is the start, not the
            // teardown (nor the settings the window writes when it closes).
            QTimer::singleShot(0, [] { std::_Exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const bool empty = app.arguments().contains(QStringLiteral("--empty"));
    cFirstPaint firstPaint;
    std::unique_ptr<QMainWindow> window;
    if (empty) {
        window = std::make_unique<QMainWindow>();
    } else {
        Q_INIT_RESOURCE(spiralResources);
        window = std::make_unique<MainWindow>();
    }
    window->installEventFilter(&firstPaint);
    window->show();
    return app.exec();
}
