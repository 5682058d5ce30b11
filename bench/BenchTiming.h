#pragma once
// Timing shared by the benchmarks that print their own figures.

#include <QElapsedTimer>
#include <algorithm>
#include <functional>

// Seconds of one run of job: the best of five rounds, each at least roundNanoseconds long.
inline double secondsPerRun(const std::function<void()> &job, qint64 roundNanoseconds = 200'000'000)
{
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        int runs = 0;
        while (timer.nsecsElapsed() < roundNanoseconds || runs == 0) {
            job();
            ++runs;
        }
        best = std::min(best, timer.nsecsElapsed() / 1e9 / runs);
    }
    return best;
}
