#include "sweeprunner.h"

#include <QtGlobal>
#include <mutex>
#include <thread>
#include <vector>

int sweepRun(const cSweepRun& run, const std::atomic<bool>& stop)
{
    std::atomic<int> next {0};
    int done = 0;
    std::mutex progressMutex;
    auto worker = [&]() {
        for (;;) {
            if (stop.load())
                return;
            const int index = next.fetch_add(1);
            if (index >= run.count)
                return;
            run.job(index);
            const std::lock_guard<std::mutex> lock(progressMutex);
            ++done;
            if (run.progress)
                run.progress(done, run.count);
        }
    };
    const int threads = qBound(1, run.threads, qMax(1, run.count));
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i)
        pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool)
        t.join();
    return done;
}
