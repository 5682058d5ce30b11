#pragma once
// Lines handed to a message-server connection are written by its send thread through the main
// thread's event loop. A connection closed, or a program ended, right after a window handed it
// its last lines (a chat's EXS at the log-out and at the end) would drop them: these wait for the
// writing, on the main thread's timers, never longer than a bound. An end also waits for what the
// servers have already sent: bytes waiting in a connection and lines its receive thread has not
// handed over yet would go with the connection, unseen.

#include <QDeadlineTimer>
#include <QList>
#include <functional>

class QObject;
class TCSocket_CT_MS;

namespace msflush {

// How long an end or a log-out waits for its last lines at most.
constexpr int LimitMs = 1500;

// The connection still holds lines it could write: it is connected and its send queue is not empty.
bool HoldsUnsent(TCSocket_CT_MS &conn);

// Runs then once none of the connections holds unsent lines, or once the deadline passed: at once
// when nothing waits, otherwise from a timer of context (nothing runs once context is gone).
void WhenWritten(QObject *context, std::function<QList<TCSocket_CT_MS *>()> connections, QDeadlineTimer deadline,
                 std::function<void()> then);

// As WhenWritten, and until nothing that arrived on the connections waits unread or not handed
// over to the main thread: each look reads what has arrived, whichever event comes first. A
// server that keeps sending holds it up to the deadline only.
void WhenWrittenAndRead(QObject *context, std::function<QList<TCSocket_CT_MS *>()> connections, QDeadlineTimer deadline,
                        std::function<void()> then);

} // namespace msflush
