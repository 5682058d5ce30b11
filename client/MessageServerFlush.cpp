/*
 * Polls message-server connections until they have nothing left to send or, if asked, to read, and
 * then runs a callback once. Both public waits go through WhenSettled, which looks at once and
 * repeats from a timer until all is settled or the deadline has passed.
 */
#include "client/MessageServerFlush.h"

#include "protocol/CSocket_CT_MS.h"
#include "protocol/SendPacketThread.h"

#include <QTimer>

namespace msflush {

namespace {

// Often enough that an end is not felt, seldom enough to leave the send steps the loop.
constexpr int PollMs = 10;

void WhenSettled(QObject *context, std::function<QList<TCSocket_CT_MS *>()> connections, QDeadlineTimer deadline,
                 bool read, std::function<void()> then)
{
    bool waiting = false;
    // The list is asked for anew at every look, so it can follow connections that come and go
    // meanwhile.
    for (TCSocket_CT_MS *conn : connections()) {
        if (!conn)
            continue;
        // Reading stands before the test, so every connection is read even when an earlier one
        // already has to wait.
        if (read)
            conn->ReadWhatArrived();
        waiting = waiting || HoldsUnsent(*conn) || (read && conn->HoldsUnread());
    }
    if (!waiting || deadline.hasExpired()) {
        then();
        return;
    }
    QTimer::singleShot(
        PollMs, context,
        [context, connections = std::move(connections), deadline, read, then = std::move(then)]() mutable {
            WhenSettled(context, std::move(connections), deadline, read, std::move(then));
        });
}

} // namespace

bool HoldsUnsent(TCSocket_CT_MS &conn)
{
    // Lines queued on a lost connection cannot be written, so they do not hold up the wait.
    if (!conn.ClientSocket().active() || !conn.ClientSocket().socket().isConnected())
        return false;
    TSendPacketThread &sending = conn.SendThread();
    return sending.QueueCount() > 0 || sending.StoredSendPacketListCount() > 0;
}

void WhenWritten(QObject *context, std::function<QList<TCSocket_CT_MS *>()> connections, QDeadlineTimer deadline,
                 std::function<void()> then)
{
    WhenSettled(context, std::move(connections), deadline, false, std::move(then));
}

void WhenWrittenAndRead(QObject *context, std::function<QList<TCSocket_CT_MS *>()> connections, QDeadlineTimer deadline,
                        std::function<void()> then)
{
    WhenSettled(context, std::move(connections), deadline, true, std::move(then));
}

} // namespace msflush
