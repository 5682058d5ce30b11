#pragma once
// Worker threads of the voice engine. A TVDThread runs its body once: after the body has ended
// it cannot be started again. A TVDThreadComp makes a new thread each time it is opened and runs
// its OnRun event there; the event polls Terminated() as its loop condition.

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

class TVDThread : public QThread
{
public:
    enum TState : int { vtsFinished = 0, vtsClosed = 1, vtsOpening = 2, vtsRunning = 3, vtsClosing = 4 };

    TVDThread() = default;
    ~TVDThread() override;

    bool Open();
    bool Close();
    // 0 once the body has ended, 8501 when CloseTimeout passed first.
    int VDWaitFor();
    bool IsOpened() const { return FState == vtsRunning; }
    bool Terminated() const { return isInterruptionRequested(); }
    int State() const { return FState; }
    int GetLastError() const { return FLastError; }

    quint32 CloseTimeout = 10000;
    int Priority = 0; // a Windows thread priority: -15, -2..2 or 15
    // Kept for callers that set it; the owner of a thread always frees it.
    bool FreeOnTerminate = false;

protected:
    virtual void Run() = 0;
    virtual const char *ClassName() const { return "TVDThread"; }
    // Ends a body that ends: call from the destructor of a subclass whose Run uses its members.
    void StopBeforeDestroy();

private:
    void run() override;
    std::atomic<int> FState{vtsClosed};
    std::atomic<int> FLastError{0};
};

class TVDThreadComp;

class TVDThreadCompThread final : public TVDThread
{
public:
    explicit TVDThreadCompThread(TVDThreadComp &owner) : FOwner(owner) {}
    ~TVDThreadCompThread() override { StopBeforeDestroy(); }

protected:
    void Run() override;
    const char *ClassName() const override { return "TVDThreadCompThread"; }

private:
    TVDThreadComp &FOwner;
};

class TVDThreadComp
{
public:
    TVDThreadComp() = default;
    ~TVDThreadComp() { Close(); }
    TVDThreadComp(const TVDThreadComp &) = delete;
    TVDThreadComp &operator=(const TVDThreadComp &) = delete;

    bool Open();
    bool Close();
    bool IsOpened() const;
    bool Terminated() const;
    int GetLastError() const;

    quint32 CloseTimeout = 10000;
    int Priority = 0;
    bool FreeOnTerminate = false;
    std::function<void(TVDThreadComp *sender, TVDThread *thread)> OnRun;

private:
    std::atomic<TVDThreadCompThread *> FThread{nullptr};
};
