#pragma once
// The session server's line helpers shared by its command handlers: segments decoded and
// encoded, lines, BAS and BOT frames and list columns.

#include "core/uType.h"
#include "protocol/BasPacket.h"
#include "protocol/BotPacket.h"

#include <QByteArrayList>
#include <QString>

namespace testserver::sessionlines {

inline QByteArray D(const QByteArrayList &s, int at)
{
    return DecodeDOP(s.value(at));
}

inline QByteArray E(const QString &text)
{
    return EncodeDOP(text.toUtf8());
}

inline QByteArray Line(const QByteArrayList &segments)
{
    return segments.join(' ') + "\r\n";
}

inline QByteArray Bas(const QByteArray &lines)
{
    return TBasPacketSend(lines, 0).Frame;
}

inline QByteArray Bot(const QByteArray &service, const QString &uid, const QByteArray &lines)
{
    return TBotPacketSend(service, QByteArray(), QByteArray("SRV"), uid.toUtf8(), lines, 0).Frame;
}

// One column: values joined by 0x14, then escaped as one segment.
inline QByteArray Column(const QByteArrayList &values)
{
    return EncodeDOP(values.join('\x14'));
}

} // namespace testserver::sessionlines
