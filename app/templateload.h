#ifndef TEMPLATELOAD_H
#define TEMPLATELOAD_H

// Reading a template without freezing the window: the file is read on a
// worker thread while a progress bar with a Cancel button shows inside the
// template field. finished() hands over the project (null when the file
// could not be read or the reading was cancelled).

#include "sonproject.h"

#include <QWidget>
#include <memory>

class QLineEdit;
class QProgressBar;
class QThread;
class QTimer;
class QPushButton;

class cTemplateLoad : public QWidget
{
    Q_OBJECT

public:
    // Lies over the right end of the field (in the field's parent) while a
    // template loads.
    explicit cTemplateLoad(QLineEdit* field);
    ~cTemplateLoad() override;

    // The read begins once the field has painted (the window is on the
    // screen), or after a moment when it never paints.
    void start(const QString& fileName);
    bool isRunning() const;
    // Stops a running read and waits for its thread; finished() follows
    // with a null project.
    void cancel();

Q_SIGNALS:
    void finished(cSonProject* project);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void begin();
    void showProgress();
    void done();

    QLineEdit* field;
    QProgressBar* bar;
    QPushButton* cancelButton;
    QTimer* timer;
    QThread* worker = nullptr;
    QString pending; // the file whose read has not begun yet
    std::unique_ptr<cSonReadProgress> progress;
    cSonProject* project = nullptr;
    int result = 1;
};

#endif
