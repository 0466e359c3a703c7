#ifndef LATESTJOB_H
#define LATESTJOB_H

// Work for a worker thread where only the latest request counts (the model
// of the spiral being typed, its filament solve): one job runs at a time; a
// request while it runs waits, replacing any request waiting before it; a
// result reaches `done`, on the owner's thread, only when no newer request
// or cancel() came after it.

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <functional>
#include <optional>

template <typename Input, typename Output>
class cLatestJob
{
public:
    cLatestJob(QObject* owner, std::function<Output(const Input&)> work, std::function<void(const Output&)> done)
        : owner(owner)
        , work(std::move(work))
        , done(std::move(done))
    {
        pool.setMaxThreadCount(1);
    }
    ~cLatestJob()
    {
        pending.reset();
        pool.waitForDone();
    }

    void run(const Input& input)
    {
        cancel();
        if (running)
            pending = input;
        else
            start(input);
    }
    // Whatever runs or waits is dropped.
    void cancel()
    {
        ++generation;
        pending.reset();
    }

private:
    void start(const Input& input)
    {
        running = true;
        const int ticket = generation;
        pool.start([this, input, ticket]() {
            const Output output = work(input);
            QMetaObject::invokeMethod(
                owner,
                [this, ticket, output]() {
                    running = false;
                    if (ticket == generation)
                        done(output);
                    if (pending) {
                        const Input next = *pending;
                        pending.reset();
                        start(next);
                    }
                },
                Qt::QueuedConnection);
        });
    }

    QObject* owner;
    std::function<Output(const Input&)> work;
    std::function<void(const Output&)> done;
    QThreadPool pool;
    int generation = 0;
    bool running = false;
    std::optional<Input> pending;
};

#endif
