#pragma once
// The receiver of remote-call results. Every call is sent with one; its events say that the call is
// about to be written, that its result arrived or that it failed for good. A process-wide registry
// of live handlers turns a reply for a handler that was already freed into a silent no-op.

#include <functional>

class TRmtConnection;
class TRmtValue;

// Data: the call that was sent; Result: the returned value, none for PreparingCall and
// RequestAborted. The caller owns both; a handler that keeps either copies or detaches it.
using TRmtResultEvent = std::function<void(TRmtConnection *sender, TRmtValue *data, TRmtValue *result)>;

class TRmtResult
{
public:
    TRmtResult();
    virtual ~TRmtResult();
    TRmtResult(const TRmtResult &) = delete;
    TRmtResult &operator=(const TRmtResult &) = delete;

    TRmtResultEvent OnReturn;
    // A handler may empty data to cancel the call.
    TRmtResultEvent PreparingCall;
    TRmtResultEvent RequestAborted;

    virtual bool IsRegistered() const;
    // Each fires its event only while this handler is registered and the event is set.
    virtual void ReturnResult(TRmtConnection *sender, TRmtValue *data, TRmtValue *result);
    virtual void AbortCall(TRmtConnection *sender, TRmtValue *data, TRmtValue *result);
    virtual void PrepareCall(TRmtConnection *sender, TRmtValue *data, TRmtValue *result);

    // The registry check by address, for code that holds a handler pointer it does not own.
    static bool Registered(const TRmtResult *handler);
    // Calls the handler's operation only when the handler is still alive; the registry lock is not
    // held while it runs. A handler freed meanwhile by another thread is the owner's to prevent.
    static void Deliver(TRmtResult *handler, void (TRmtResult::*operation)(TRmtConnection *, TRmtValue *, TRmtValue *),
                        TRmtConnection *sender, TRmtValue *data, TRmtValue *result);

private:
    void Fire(const TRmtResultEvent &event, TRmtConnection *sender, TRmtValue *data, TRmtValue *result) const;
};
