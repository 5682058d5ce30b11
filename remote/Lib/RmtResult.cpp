/*
 * Keeps a process-wide sorted list of live result handlers and fires their events only while they
 * are on it. The constructor adds the address and the destructor removes it, both under one lock.
 * Deliver looks up a bare pointer before calling through it, and Fire checks again before running
 * the event.
 */
#include "remote/Lib/RmtResult.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Sorted addresses of the live handlers.
struct Registry
{
    std::mutex lock;
    std::vector<const TRmtResult *> handlers;

    Registry() { handlers.reserve(128); }
};

Registry &TheRegistry()
{
    // Built on first use, so a handler that is itself a static object can register at any point of
    // program start.
    static Registry registry;
    return registry;
}

} // namespace

TRmtResult::TRmtResult()
{
    Registry &registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    registry.handlers.insert(std::lower_bound(registry.handlers.begin(), registry.handlers.end(), this), this);
}

TRmtResult::~TRmtResult()
{
    Registry &registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    const auto at = std::lower_bound(registry.handlers.begin(), registry.handlers.end(), this);
    if (at != registry.handlers.end() && *at == this)
        registry.handlers.erase(at);
}

bool TRmtResult::Registered(const TRmtResult *handler)
{
    if (!handler)
        return false;
    Registry &registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    return std::binary_search(registry.handlers.begin(), registry.handlers.end(), handler);
}

void TRmtResult::Deliver(TRmtResult *handler,
                         void (TRmtResult::*operation)(TRmtConnection *, TRmtValue *, TRmtValue *),
                         TRmtConnection *sender, TRmtValue *data, TRmtValue *result)
{
    // Registered gives up the lock before the operation starts, so an event may create or free
    // handlers without blocking on the mutex. A null handler counts as unregistered.
    if (Registered(handler))
        (handler->*operation)(sender, data, result);
}

bool TRmtResult::IsRegistered() const
{
    return Registered(this);
}

void TRmtResult::Fire(const TRmtResultEvent &event, TRmtConnection *sender, TRmtValue *data, TRmtValue *result) const
{
    if (IsRegistered() && event)
        event(sender, data, result);
}

void TRmtResult::ReturnResult(TRmtConnection *sender, TRmtValue *data, TRmtValue *result)
{
    Fire(OnReturn, sender, data, result);
}

void TRmtResult::AbortCall(TRmtConnection *sender, TRmtValue *data, TRmtValue *result)
{
    Fire(RequestAborted, sender, data, result);
}

void TRmtResult::PrepareCall(TRmtConnection *sender, TRmtValue *data, TRmtValue *result)
{
    Fire(PreparingCall, sender, data, result);
}
