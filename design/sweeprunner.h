#ifndef SWEEPRUNNER_H
#define SWEEPRUNNER_H

// Runs the jobs of a sweep on worker threads. Each job is one spiral and
// writes its own files; once `stop` is set no new job starts, and the jobs
// in progress finish, so every file is either complete or absent.

#include <atomic>
#include <functional>

struct cSweepRun
{
    int count = 0;   // jobs 0 .. count-1
    int threads = 1; // at least one
    std::function<void(int index)> job;
    // Called after each finished job, one call at a time, with the number
    // finished so far.
    std::function<void(int done, int count)> progress;
};

// The number of jobs that ran to their end.
int sweepRun(const cSweepRun& run, const std::atomic<bool>& stop);

#endif
