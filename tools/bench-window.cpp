// bench-window [--empty|--label]: shows Volutor's main window (or, with
// --empty, an empty QMainWindow; with --label, a QMainWindow that shows one
// line of text) and quits once the window has painted for the first time;
// tools/benchmark.sh times them. With a remembered template the window
// paints before the template has been read. The one label is the least any
// window with text pays: the font set is read before the first text is laid
// out, which an empty window never does.

#include "mainwindow.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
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
    } else if (app.arguments().contains(QStringLiteral("--label"))) {
        window = std::make_unique<QMainWindow>();
        window->setCentralWidget(new QLabel(QStringLiteral("Volutor"), window.get()));
    } else {
        Q_INIT_RESOURCE(spiralResources);
        window = std::make_unique<MainWindow>();
    }
    window->installEventFilter(&firstPaint);
    window->show();
    return app.exec();
}
