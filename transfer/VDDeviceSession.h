#pragma once
// How the wave devices reach their open device from any thread. A read, write or level call
// works in steps; each step holds the lock for its bookkeeping and device calls but never waits
// under it, and gets the device only while the session the call began in lasts. A close ends
// the session first: a step in progress finishes, later steps get no device and the call gives
// up with 8008, whether the device was closed meanwhile or closed and opened again. So no call
// touches a device or a block that is gone, and a close waits for one short step at most.
// The device's own callbacks must never take this lock: the device is let go while they run.

#include <QMutex>

#include <memory>
#include <optional>

template<class Device> class TVDDeviceSession
{
public:
    // One step: the lock is held while it exists; no device once the session has ended.
    class TStep
    {
    public:
        TStep(const TStep &) = delete;
        TStep &operator=(const TStep &) = delete;
        explicit operator bool() const { return FDevice != nullptr; }
        Device *operator->() const { return FDevice; }
        Device &operator*() const { return *FDevice; }

    private:
        friend class TVDDeviceSession;
        // The guard is made first: the session is compared under the lock.
        TStep(TVDDeviceSession &owner, std::optional<quint64> session)
            : FGuard(&owner.FLock)
            , FDevice(owner.DeviceOf(session.value_or(owner.FSession)))
        {}
        QMutexLocker<QMutex> FGuard;
        Device *FDevice;
    };

    ~TVDDeviceSession() { Release(); }

    // The session a call begins in; 0 while no device is open.
    quint64 Current()
    {
        QMutexLocker guard(&FLock);
        return FSession;
    }
    TStep Step(quint64 session) { return TStep(*this, session); }
    // A call of a single step, in whatever session is open now.
    TStep Step() { return TStep(*this, std::nullopt); }

    // Starts a session on a device just opened.
    void Attach(std::unique_ptr<Device> device)
    {
        QMutexLocker guard(&FLock);
        FDevice = std::move(device);
        FSession = FDevice ? ++FLastSession : 0;
    }
    // Ends the session. The device stays, for the closing thread alone to reset and close it.
    Device *End()
    {
        QMutexLocker guard(&FLock);
        FSession = 0;
        return FDevice.get();
    }
    // Lets the device go; its last callbacks run here, outside the lock.
    void Release()
    {
        QMutexLocker guard(&FLock);
        FSession = 0;
        std::unique_ptr<Device> device = std::move(FDevice);
        guard.unlock();
        device.reset();
    }

private:
    Device *DeviceOf(quint64 session) const { return session != 0 && session == FSession ? FDevice.get() : nullptr; }

    QMutex FLock;
    std::unique_ptr<Device> FDevice;
    quint64 FSession = 0;
    quint64 FLastSession = 0;
};
