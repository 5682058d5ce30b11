/*
 * Provides a waitable event built on a mutex and a condition variable, and the state machine
 * around a stream's operations. Open and Close run the subclass's hooks under FObjectLock. Read
 * and Write only check the state and mode and call theirs without that lock, so a write that waits
 * for its device does not keep a close from starting.
 */
#include "transfer/VDObject.h"

#include "transfer/VDTrace.h"

#include <QDeadlineTimer>

bool TVDEvent::SetEvent()
{
    QMutexLocker guard(&FMutex);
    FSignaled = true;
    if (FManualReset)
        FWake.wakeAll();
    else
        FWake.wakeOne();
    return true;
}

bool TVDEvent::ResetEvent()
{
    QMutexLocker guard(&FMutex);
    FSignaled = false;
    return true;
}

TVDEvent::TWaitResult TVDEvent::WaitFor(int milliseconds)
{
    QMutexLocker guard(&FMutex);
    QDeadlineTimer deadline(milliseconds);
    // A wake-up without a signal waits on for the rest of the deadline, and a signal that arrives
    // together with the time-out still counts.
    while (!FSignaled) {
        if (!FWake.wait(&FMutex, deadline) && !FSignaled)
            return wrTimeout;
    }
    // With automatic reset the waiter that gets through uses up the signal, so one SetEvent
    // releases one wait.
    if (!FManualReset)
        FSignaled = false;
    return wrSignaled;
}

int VDWaitErrorCode(TVDEvent::TWaitResult result)
{
    switch (result) {
    case TVDEvent::wrAbandoned: return VDERR_ABANDONED;
    case TVDEvent::wrTimeout: return VDERR_TIMEOUT;
    default: return VDERR_WAIT_ERROR;
    }
}

TVDObject::TVDObject(const QString &name) : Name(name) {}

TVDObject::~TVDObject() = default;

void TVDObject::CloseBeforeDestroy()
{
    if (FState == vdsOpened)
        Close();
}

void TVDObject::SetErrorOnce(int code)
{
    int none = 0;
    FLastError.compare_exchange_strong(none, code);
}

bool TVDObject::Open()
{
    if (FState != vdsClosed) {
        SetError(VDERR_NOT_CLOSED_STATE);
        VDTraceFmt("[VDObject] TVDObject.Open Error=VDERR_NOT_CLOSED_STATE(%s)", ClassName());
        return false;
    }
    FState = vdsOpening;
    // Cleared before DoOpen, because SetErrorOnce records a code only over 0.
    FLastError = 0;
    QMutexLocker guard(&FObjectLock);
    const bool ok = DoOpen();
    FState = ok ? vdsOpened : vdsClosed;
    return ok;
}

bool TVDObject::Close()
{
    if (FState != vdsOpened) {
        SetError(VDERR_NOT_OPENED_STATE);
        return false;
    }
    // The opened state ends before the lock is taken, so operations that check IsOpen can give up
    // early.
    FState = vdsClosing;
    QMutexLocker guard(&FObjectLock);
    if (!DoClose())
        return false; // stays closing: the device could not be let go
    FState = vdsClosed;
    return true;
}

int TVDObject::Read(void *buffer, int length)
{
    if (FState != vdsOpened) {
        SetError(VDERR_NOT_OPENED_STATE);
        return -1;
    }
    if (!IsReadable()) {
        SetError(VDERR_NOT_READABLE);
        VDTrace(QStringLiteral("[VDObject] TVDObject.Read Error=VDERR_NOT_READABLE(%1)").arg(Name));
        return -1;
    }
    return DoRead(buffer, length);
}

int TVDObject::Write(const void *buffer, int length)
{
    if (FState != vdsOpened) {
        SetError(VDERR_NOT_OPENED_STATE);
        VDTrace(QStringLiteral("[VDObject] TVDObject.Write Error=VDERR_NOT_OPENED_STATE(%1)").arg(Name));
        return -1;
    }
    if (!IsWritable()) {
        SetError(VDERR_NOT_WRITABLE);
        VDTrace(QStringLiteral("[VDObject] TVDObject.Write Error=VDERR_NOT_WRITABLE(%1)").arg(Name));
        return -1;
    }
    return DoWrite(buffer, length);
}
