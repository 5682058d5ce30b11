#pragma once
// The servers drop a client when its connection ends. A write that finds the connection gone
// (a flush inside a handler, a push to every client) ends it at once, inside the handler or the
// loop; the drop waits for the event loop, so no handler has its client, its session or the list
// it walks freed under it.

#include <QObject>
#include <QPointer>
#include <QTcpSocket>

namespace testserver {

// Calls ended(socket) from context's event loop once socket's connection has ended; nothing once
// the socket itself is gone.
template<class Ended> void WhenEnded(QTcpSocket *socket, QObject *context, Ended ended)
{
    QObject::connect(
        socket, &QTcpSocket::disconnected, context,
        [socket = QPointer<QTcpSocket>(socket), ended] {
            if (socket)
                ended(socket.data());
        },
        Qt::QueuedConnection);
}

} // namespace testserver
