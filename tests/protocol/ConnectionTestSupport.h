#pragma once
// Helpers of the connection tests: the event-loop waits, a log that records its lines, and a
// clock that can be moved forward.

#include "fakes/EventLoopWait.h"
#include "protocol/ThreadSupport.h"

#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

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
