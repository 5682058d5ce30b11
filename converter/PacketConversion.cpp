#include "converter/PacketConversion.h"

#include "converter/uMsgPacket78.h"
#include "core/Cp949.h"
#include "core/EncryptClass.h"
#include "core/uType.h"

namespace PacketConversion {

namespace {

QByteArray FromBase64(const QByteArray &text)
{
    return TEncryptClass::Base64Text(text, false);
}

QString Utf8FromBase64(const QByteArray &text)
{
    return QString::fromUtf8(FromBase64(text));
}

// A name or attachment name of a list: escaped Base64 of UTF-8.
QString ListName(const QByteArray &item)
{
    return Utf8FromBase64(DecodeDOP(item));
}

// The items of a header list: leading blanks dropped, then cut at every blank.
QByteArrayList ListItems(const QByteArray &list)
{
    qsizetype start = 0;
    while (start < list.size() && list[start] == ' ')
        ++start;
    QByteArrayList items;
    if (start < list.size())
        SplitToList(list.mid(start), " ", items);
    return items;
}

// Recipients of one kind go over only when ids and names pair up.
template<typename Add> void AddRecipients(const QByteArray &idList, const QByteArray &nameList, Add add)
{
    const QByteArrayList ids = ListItems(idList);
    const QByteArrayList names = ListItems(nameList);
    if (ids.size() != names.size())
        return;
    for (qsizetype i = 0; i < ids.size(); ++i)
        add(Packet78::OldText(ids[i]), ListName(names[i]));
}

// The writer keeps the sender name as a fixed record string of the system code page; a name
// that the code page cannot hold goes into the frame's token as UTF-8 all the same.
QByteArray WithSenderName(const QByteArray &frame, const QString &senderName)
{
    constexpr int SenderNameToken = 8;
    const qsizetype lineEnd = frame.indexOf("\r\n");
    QByteArrayList tokens = frame.left(lineEnd).split(' ');
    tokens[SenderNameToken] = EncodeDOP(TEncryptClass::Base64Text(senderName.toUtf8(), true));
    return tokens.join(' ') + frame.mid(lineEnd);
}

} // namespace

Result Convert(const QByteArray &stored, QByteArray &converted)
{
    if (stored.left(3).toUpper() != "MES")
        return Result::NotAPacket;
    const Packet78::TMsgPacketRecv old(stored, true);
    if (!old.IsValid() || !old.HasHeader)
        return Result::Unreadable;
    const Packet78::TMsgHeader &h = old.Header;

    const QString senderName = Utf8FromBase64(old.S6);
    const quint8 cipherType = old.CipherType >= 0 && old.CipherType <= 255 ? quint8(old.CipherType) : quint8(255);
    TMsgPacketSend writer(old.S1, old.S2, old.S3, old.S4, old.S5, Cp949::fromUnicode(senderName), FromBase64(old.Body),
                          Utf8FromBase64(DecodeDOP(h.PlainMessage)), QDateTime(), cipherType);
    writer.SetTitle(Utf8FromBase64(h.Title));
    writer.MessageType = Packet78::OldText(h.MessageType).toUtf8();
    writer.SetContentType(Packet78::OldText(h.ContentType));
    writer.SetFont(h.Font);
    writer.Date = Packet78::OldText(h.Date).toUtf8();
    writer.FormSize = Packet78::OldText(h.FormSize).toUtf8();
    writer.SetConfirmMSG(Packet78::OldText(FromBase64(h.ConfirmMSG)));

    AddRecipients(h.RecvID, h.RecvName, [&](const QString &id, const QString &name) { writer.AddRecv(id, name); });
    AddRecipients(h.RefRecvID, h.RefRecvName,
                  [&](const QString &id, const QString &name) { writer.AddRefRecv(id, name); });
    AddRecipients(h.HrefRecvID, h.HrefRecvName,
                  [&](const QString &id, const QString &name) { writer.AddHrefRecv(id, name); });

    const QByteArrayList attach = ListItems(h.Attach);
    const QByteArrayList servers = ListItems(h.AttachServer);
    const QByteArrayList infos = ListItems(h.AttachInfoEx);
    if (attach.size() == servers.size() && attach.size() == infos.size())
        for (qsizetype i = 0; i < attach.size(); ++i)
            writer.AddAttach(ListName(attach[i]), Packet78::OldText(servers[i]), Packet78::OldText(infos[i]));

    writer.MakePacket();
    converted = WithSenderName(writer.Frame, senderName);
    return Result::Converted;
}

} // namespace PacketConversion
