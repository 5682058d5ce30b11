// Drives one UDP path channel with arbitrary signalling commands, datagrams from the peer, the
// router or a stranger, data to send and timer ticks. Nothing may crash and the channel's state
// must stay consistent. The socket binds 127.0.0.1, so whatever it sends stays on loopback.
//
// Input: records of [kind][length][bytes]. Kind % 4: 0 a command (first byte picks the code),
// 1 a datagram (first byte picks the sender), 2 data to send, 3 let the timers run.

#include "FuzzSupport.h"
#include "core/LogThread.h"
#include "transfer/UDPP2PSocket.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

namespace {

const int Codes[] = {1001, 2001, 1002, 1004, 2002, 2005, 1008, 1006, 2006, 2007,
                     2009, 1010, 1011, 1012, 1013, 2011, 0,    9999, 3001, 1003};

platform::ThostAbout Sender(quint8 pick)
{
    platform::ThostAbout from;
    from.IPText = from.Location = pick % 3 == 0   ? QStringLiteral("127.0.0.1")
                                  : pick % 3 == 1 ? QStringLiteral("127.0.0.2")
                                                  : QStringLiteral("10.0.0.9");
    from.Port = quint16(8520 + pick / 3 % 4);
    return from;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    static int appArgc = 1;
    static QCoreApplication app(appArgc, *argv);
    TLogThread::Shutdown();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TUDPP2PSocket channel;
    channel.BindAddress = QStringLiteral("127.0.0.1");
    channel.SrcAddress = QStringLiteral("127.0.0.1");
    channel.RouterAddress = QStringLiteral("127.0.0.2");
    channel.RouterPort = 8522;
    channel.KeepAliveInterval = 0;
    channel.SetTiming({0, 0, 3, 1}); // every timer fires at the next turn of the event loop
    channel.SetErrorHandler([](const QString &, int) {});
    int sentData = 0;
    channel.OnData = [&](const platform::ThostAbout &, const QByteArray &frame) {
        FUZZ_CHECK(frame.size() <= 2048);
        ++sentData;
    };
    size_t pos = 0;
    while (pos + 2 <= size) {
        const quint8 kind = data[pos];
        const size_t length = qMin<size_t>(data[pos + 1], size - pos - 2);
        const QByteArray bytes(reinterpret_cast<const char *>(data + pos + 2), qsizetype(length));
        pos += 2 + length;
        switch (kind % 4) {
        case 0: {
            const int code = bytes.isEmpty() ? 1001 : Codes[quint8(bytes[0]) % std::size(Codes)];
            channel.ReceiveCommand(QStringLiteral("%1").arg(code, 4, 10, QLatin1Char('0')),
                                   QString::fromUtf8(bytes.mid(1)));
            break;
        }
        case 1:
            channel.HandleDatagram(bytes.mid(1), Sender(bytes.isEmpty() ? 0 : quint8(bytes[0])));
            break;
        case 2:
            channel.SendData(bytes);
            break;
        case 3:
            if (kind & 4)
                channel.SetActive((kind & 8) != 0);
            QCoreApplication::processEvents();
            break;
        }
        FUZZ_CHECK(channel.ConnectionMode() >= 0 && channel.ConnectionMode() <= 2);
        FUZZ_CHECK(!(channel.Connected() && channel.SettingUp()));
    }
    return 0;
}
