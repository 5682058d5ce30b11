#pragma once
// Running the event loop of a test until something has happened.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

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
