#ifndef VOLUTOR_TESTS_TESTCLOCK_H
#define VOLUTOR_TESTS_TESTCLOCK_H

// Time in tests, so that a machine busy with other jobs (a parallel build,
// the other tests, a sanitizer build) never turns a pass into a failure.

#include <QtGlobal>
#include <ctime>

// The processor time the calling thread has used, in nanoseconds. Unlike
// the wall clock it does not grow while the thread waits for a processor,
// so a measure of work built on it holds on a loaded machine.
inline qint64 threadCpuNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// How long a test waits for an event (a worker's result, a file, a child
// process) before it gives up. The event ends the wait, so this bound
// only turns a hang into a readable failure; it says nothing about speed.
constexpr int hungAfterMs = 300000;

#endif
