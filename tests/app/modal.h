#ifndef MODAL_H
#define MODAL_H

// Answers the next modal dialog of the program: once it is shown, act on it
// (set its widgets, then accept or reject it).

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

inline void whenModal(std::function<void(QDialog*)> act, int triesLeft = 200)
{
    QTimer::singleShot(10, [act, triesLeft]() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog)
            act(dialog);
        else if (triesLeft > 0)
            whenModal(act, triesLeft - 1);
    });
}

#endif
