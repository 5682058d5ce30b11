#pragma once
// Helpers of the connection tests: an event loop that runs until a condition holds, a log that
// records its lines, and a clock that can be moved forward.

#include "protocol/ThreadSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Serves the event loop until pred holds or timeoutMs pass; the result is pred's last value.
inline bool WaitUntil(const std::function<bool()> &pred, int timeoutMs = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Lets the event loop run for ms milliseconds.
inline void Serve(int ms)
{
    WaitUntil([] { return false; }, ms);
}

class RecordingLog
{
public:
    LogFn Fn()
    {
        return [this](const QString &kind, const QString &text) {
            std::lock_guard guard(lock_);
            lines_.append(kind + QLatin1Char(' ') + text);
        };
    }
    QStringList Lines() const
    {
        std::lock_guard guard(lock_);
        return lines_;
    }
    int Count(const QString &part) const { return int(Lines().filter(part).size()); }

private:
    mutable std::mutex lock_;
    QStringList lines_;
};

// The real clock plus an offset the test moves forward.
class ShiftedClock
{
public:
    ClockFn Fn()
    {
        return [this] {
            return QDateTime::currentDateTime().addMSecs(offset_.load());
        };
    }
    void Advance(qint64 ms) { offset_ += ms; }

private:
    std::atomic<qint64> offset_{0};
};
