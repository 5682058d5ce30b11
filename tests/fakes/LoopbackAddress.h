#pragma once
// Loopback addresses of this test process. CTest runs every test case as a process of its own,
// many at once; each takes 127.A.B.<host> with A.B from its process id, so two cases never listen
// on the same address and port, even those that use the servers' fixed ports. Live processes have
// distinct ids, and A is never 0, so 127.0.0.x stays free for everything else on the machine.

#include <QHostAddress>
#include <QString>
#include <QtGlobal>

#include <unistd.h>

namespace orlin::test {

// The A.B part, the same for the whole process.
inline quint32 LoopbackNetwork()
{
    static const quint32 network = [] {
        const quint32 id = quint32(::getpid()) % (255u * 256u);
        return (1u + id / 256u) << 8 | id % 256u;
    }();
    return network;
}

// 127.A.B.host as text, host 1..254.
inline QString Loopback(int host)
{
    const quint32 network = LoopbackNetwork();
    return QStringLiteral("127.%1.%2.%3").arg(network >> 8).arg(network & 0xFF).arg(host);
}

// The same address as a number in host order (127 in the highest byte).
inline quint32 LoopbackIPv4(int host)
{
    return 127u << 24 | LoopbackNetwork() << 8 | quint32(host);
}

} // namespace orlin::test
