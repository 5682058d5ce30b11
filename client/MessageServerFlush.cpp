#include "client/MessageServerFlush.h"

#include "protocol/CSocket_CT_MS.h"
#include "protocol/SendPacketThread.h"

#include <QTimer>

namespace msflush {

namespace {

// Often enough that an end is not felt, seldom enough to leave the send steps the loop.
constexpr int PollMs = 10;

} // namespace

bool HoldsUnsent(TCSocket_CT_MS &conn)
{
    if (!conn.ClientSocket().active() || !conn.ClientSocket().socket().isConnected())
        return false;
    TSendPacketThread &sending = conn.SendThread();
    return sending.QueueCount() > 0 || sending.StoredSendPacketListCount() > 0;
}

void WhenWritten(QObject *context, std::function<QList<TCSocket_CT_MS *>()> connections, QDeadlineTimer deadline,
                 std::function<void()> then)
{
    bool waiting = false;
    for (TCSocket_CT_MS *conn : connections())
        waiting = waiting || (conn && HoldsUnsent(*conn));
    if (!waiting || deadline.hasExpired()) {
        then();
        return;
    }
    QTimer::singleShot(PollMs, context,
                       [context, connections = std::move(connections), deadline, then = std::move(then)]() mutable {
                           WhenWritten(context, std::move(connections), deadline, std::move(then));
                       });
}

} // namespace msflush
