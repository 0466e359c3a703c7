#include "templateload.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QPushButton>

// A sibling of the field rather than its child: the field is read-only
// (disabled), and Cancel must stay clickable.
cTemplateLoad::cTemplateLoad(QLineEdit* field)
    : QWidget(field->parentWidget())
    , field(field)
    , bar(new QProgressBar(this))
    , cancelButton(new QPushButton(this))
    , timer(new QTimer(this))
{
    setObjectName(QStringLiteral("templateLoad"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    bar->setObjectName(QStringLiteral("templateLoadProgress"));
    bar->setRange(0, 0); // busy until the size is known
    bar->setTextVisible(true);
    bar->setFormat(tr("%p%"));
    cancelButton->setObjectName(QStringLiteral("templateLoadCancel"));
    cancelButton->setText(tr("Cancel"));
    cancelButton->setToolTip(tr("Stop reading the template"));
    layout->addWidget(bar, 1);
    layout->addWidget(cancelButton);
    connect(cancelButton, &QPushButton::clicked, this, &cTemplateLoad::cancel);
    connect(timer, &QTimer::timeout, this, &cTemplateLoad::showProgress);
    timer->setInterval(50);
    field->installEventFilter(this);
    hide();
}

cTemplateLoad::~cTemplateLoad()
{
    if (worker) {
        progress->cancel.store(true);
        worker->wait();
        delete worker;
        delete project;
    }
}

void cTemplateLoad::start(const QString& fileName)
{
    cancel();
    progress = std::make_unique<cSonReadProgress>();
    project = nullptr;
    result = 1;
    pending = fileName;
    bar->setRange(0, 0);
    place();
    show();
    raise();
    QTimer::singleShot(300, this, &cTemplateLoad::begin);
}

// On a thread of its own, so that the first paint of the window does not
// share the processor with the read.
void cTemplateLoad::begin()
{
    if (pending.isEmpty() || worker)
        return;
    const QString fileName = pending;
    pending.clear();
    cSonReadProgress* watched = progress.get();
    worker = QThread::create([this, fileName, watched] { result = sonnetFileRead(fileName, &project, nullptr, watched); });
    connect(worker, &QThread::finished, this, &cTemplateLoad::done);
    timer->start();
    worker->start();
}

bool cTemplateLoad::isRunning() const
{
    return worker != nullptr || !pending.isEmpty();
}

void cTemplateLoad::cancel()
{
    if (!pending.isEmpty()) {
        pending.clear();
        hide();
        Q_EMIT finished(nullptr);
        return;
    }
    if (!worker)
        return;
    progress->cancel.store(true);
    worker->wait();
    done();
}

void cTemplateLoad::showProgress()
{
    const qint64 total = progress ? progress->total.load() : 0;
    if (total <= 0)
        return;
    bar->setRange(0, 1000);
    bar->setValue(int(1000 * progress->done.load() / total));
}

void cTemplateLoad::done()
{
    if (!worker)
        return;
    worker->wait();
    worker->deleteLater();
    worker = nullptr;
    timer->stop();
    hide();
    cSonProject* loaded = project;
    project = nullptr;
    if (progress->cancel.load() || result != 0) {
        delete loaded;
        loaded = nullptr;
    }
    Q_EMIT finished(loaded);
}

bool cTemplateLoad::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    if (watched == field && event->type() == QEvent::Paint && !pending.isEmpty())
        QTimer::singleShot(0, this, &cTemplateLoad::begin);
    return QWidget::eventFilter(watched, event);
}

// The right two thirds of the field, so the path stays readable.
void cTemplateLoad::place()
{
    const QRect area = field->geometry();
    const int width = qMin(area.width(), qMax(120, area.width() * 2 / 3));
    setGeometry(area.right() - width + 1, area.top(), width, area.height());
    raise();
}
