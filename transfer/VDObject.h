#pragma once
// The object model of the voice engine: streams (devices, coders, files) that are opened, read,
// written and closed under one state machine. Nothing throws to the caller: an operation answers
// false or -1, keeps an error code and sends a trace line (VDTrace.h).

#include <QMutex>
#include <QRecursiveMutex>
#include <QString>
#include <QWaitCondition>

#include <atomic>

enum : int {
    VDERR_NO_THREAD = 8001,
    VDERR_NOT_SUPPORTED = 8002,
    VDERR_INVALID_FILENAME = 8003,
    VDERR_HANDLE_IS_NOT_ZERO = 8005,
    VDERR_NOT_CLOSED_STATE = 8007,
    VDERR_NOT_OPENED_STATE = 8008,
    VDERR_NOT_READABLE = 8009,
    VDERR_NOT_WRITABLE = 8010,
    VDERR_CAN_NOT_SUPPORT_NONE_MODE = 8011,
    VDERR_CAN_NOT_SUPPORT_READ_WRITE_MODE = 8012,
    VDERR_ERROR_IN_INITIALIZE = 8015,
    VDERR_ERROR_IN_OPEN_FILE = 8100,
    VDERR_ERROR_IN_CREATE_FILE = 8101,
    VDERR_ERROR_IN_FILESEEK = 8103,
    VDERR_ERROR_IN_ALLOCMEM = 8200,
    VDERR_ERROR_IN_FREEMEM = 8201,
    VDERR_NOT_ENOUGH_BUFFER_SIZE = 8300,
    VDERR_SIZE_MUST_BE_OVER_ZERO = 8302,
    VDERR_NOT_ENOUGH_LENGTH = 8303,
    VDERR_TIMEOUT = 8501,
    VDERR_ABANDONED = 8502,
    VDERR_WAIT_ERROR = 8503,
    VDERR_ERROR_IN_SETTHREADPRIORITY = 8507,
    VDERR_AUDIO_NO_DRIVER = 15000,
    VDERR_AUDIO_INVALID_FLAG = 15001,
    VDERR_ERROR_IN_WAVEINOPEN = 15002,
    VDERR_ERROR_IN_WAVEINSTART = 15003,
    VDERR_ERROR_IN_WAVEINRESET = 15005,
    VDERR_ERROR_IN_WAVEINCLOSE = 15006,
    VDERR_ERROR_IN_WAVEINPREPAREHEADER = 15007,
    VDERR_ERROR_IN_WAVEINUNPREPAREHEADER = 15008,
    VDERR_ERROR_IN_WAVEINADDBUFFER = 15009,
    VDERR_ERROR_IN_WAVEOUTOPEN = 15010,
    VDERR_ERROR_IN_WAVEOUTRESET = 15011,
    VDERR_ERROR_IN_WAVEOUTCLOSE = 15012,
    VDERR_ERROR_IN_WAVEOUTPREPAREHEADER = 15013,
    VDERR_ERROR_IN_WAVEOUTWRITE = 15015,
};

// An event as the engine waits on it: manual or automatic reset, waits bounded in milliseconds.
class TVDEvent
{
public:
    enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrFailed };

    TVDEvent(bool manualReset, bool initialState) : FManualReset(manualReset), FSignaled(initialState) {}
    bool SetEvent();
    bool ResetEvent();
    TWaitResult WaitFor(int milliseconds);

private:
    QMutex FMutex;
    QWaitCondition FWake;
    const bool FManualReset;
    bool FSignaled;
};

// The code a failed device wait leaves: 8502 abandoned, 8501 time-out, 8503 anything else.
int VDWaitErrorCode(TVDEvent::TWaitResult result);

class TVDObject
{
public:
    enum TState : int { vdsClosed = 1, vdsOpening = 2, vdsOpened = 3, vdsClosing = 4 };

    explicit TVDObject(const QString &name = QString());
    virtual ~TVDObject();
    TVDObject(const TVDObject &) = delete;
    TVDObject &operator=(const TVDObject &) = delete;

    bool Open();
    bool Close();
    int Read(void *buffer, int length);
    int Write(const void *buffer, int length);
    bool IsOpen() const { return FState == vdsOpened; }
    int State() const { return FState; }
    int GetLastError() const { return FLastError; }

    QString Name;
    virtual const char *ClassName() const { return "TVDObject"; }

protected:
    virtual bool DoOpen() = 0;
    virtual bool DoClose() = 0;
    virtual int DoRead(void *buffer, int length) = 0;
    virtual int DoWrite(const void *buffer, int length) = 0;
    virtual bool IsReadable() const { return true; }
    virtual bool IsWritable() const { return true; }

    // Inside an operation the first failure stays recorded.
    void SetErrorOnce(int code);
    void SetError(int code) { FLastError = code; }
    // Destructors of subclasses call this, while their own parts still exist.
    void CloseBeforeDestroy();

    QRecursiveMutex FObjectLock;

private:
    std::atomic<int> FState{vdsClosed};
    std::atomic<int> FLastError{0};
};
