// bench-window [--empty|--label|--form]: shows Volutor's main window (or,
// with --empty, an empty QMainWindow; with --label, a QMainWindow that shows
// one line of text; with --form, the main window's form as designed, at the
// window's first size, with none of its code: no panels, no settings, no
// checks or drawing) and quits once the window has painted for the first
// time; tools/benchmark.sh times them.
// bench-window --type TEMPLATE [TURNS]: opens the template, types 40
// keystrokes into each shape's inner radius (with that many turns, else the
// form's own) and prints how often the spiral was built and checked per
// keystroke, and the GUI thread's CPU time per keystroke. With a remembered template the window
// paints before the template has been read. The one label is the least any
// window with text pays: the font set is read before the first text is laid
// out, which an empty window never does.

#include "mainwindow.h"

#include <QApplication>
#include <QEvent>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdlib>
#include <ctime>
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

// The form of the main window alone: what Qt takes to create and paint
// the same widgets, the floor of the window's own start.
class cFormOnly : public QMainWindow, public Ui::MainWindow
{
public:
    cFormOnly()
    {
        setupUi(this);
        // The main window's first size (MainWindow::firstStartSize).
        QSize size(1100, 760);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableGeometry().size() - windowFrameAllowance);
        resize(size);
    }
};

double threadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Keystrokes as a user makes them: a digit added, then taken back.
int typeKeystrokes(const QString& templateFile, const QString& turns)
{
    MainWindow window;
    window.OpenTemplate(templateFile);
    window.show();
    const QStringList fields = {"rsRadiusEdit", "nsRadiusEdit", "rsdRadiusEdit", "nsdRadiusEdit"};
    QTextStream out(stdout);
    for (int tab = 0; tab < fields.size(); ++tab) {
        window.tabWidget->setCurrentIndex(tab);
        if (!turns.isEmpty()) {
            const QWidget* page = window.tabWidget->widget(tab);
            for (QDoubleSpinBox* spin : page->findChildren<QDoubleSpinBox*>())
                if (spin->objectName().contains(QLatin1String("Turns")))
                    spin->setValue(turns.toDouble());
            for (QSpinBox* spin : page->findChildren<QSpinBox*>())
                if (spin->objectName().contains(QLatin1String("Turns")))
                    spin->setValue(turns.toInt());
        }
        auto* edit = window.findChild<QLineEdit*>(fields.at(tab));
        edit->setFocus();
        edit->end(false);
        QCoreApplication::processEvents();
        const int keystrokes = 40;
        const cSpiralWorkCount before = spiralWorkCount();
        const double start = threadSeconds();
        for (int k = 0; k < keystrokes; ++k) {
            QTest::keyClick(edit, k % 2 == 0 ? Qt::Key_5 : Qt::Key_Backspace);
            QCoreApplication::processEvents();
        }
        const double seconds = threadSeconds() - start;
        const cSpiralWorkCount after = spiralWorkCount();
        out << window.tabWidget->tabText(tab) << ": " << double(after.builds - before.builds) / keystrokes
            << " builds, " << double(after.checks - before.checks) / keystrokes << " checks, "
            << QString::number(seconds / keystrokes * 1000, 'f', 2) << " ms CPU per keystroke" << Qt::endl;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (app.arguments().value(1) == QLatin1String("--type")) {
        Q_INIT_RESOURCE(spiralResources);
        return typeKeystrokes(app.arguments().value(2), app.arguments().value(3));
    }
    const bool empty = app.arguments().contains(QStringLiteral("--empty"));
    cFirstPaint firstPaint;
    std::unique_ptr<QMainWindow> window;
    if (empty) {
        window = std::make_unique<QMainWindow>();
    } else if (app.arguments().contains(QStringLiteral("--form"))) {
        Q_INIT_RESOURCE(spiralResources);
        window = std::make_unique<cFormOnly>();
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
