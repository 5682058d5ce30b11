// The read-receipt text of the received-note window's class.
#include "conversations/uRecvMsgFrm.h"

#include "core/CommonClass.h"
#include "core/uType.h"
#include "protocol/uMsgPacketInfo.h"

namespace {

// Drops empty items, so doubled or outer blanks do not count: "a", two blanks, "b" gives two
// items.
QByteArrayList HeaderItems(const QByteArray &list)
{
    QByteArrayList items = list.split(' ');
    items.removeAll(QByteArray());
    return items;
}

} // namespace

QString TFrm_RecvMsg::ListedReaderName(const QByteArray &PacketText, const QByteArray &ReaderId)
{
    if (PacketText.isEmpty())
        return QString();
    const TMsgPacketRecv note(PacketText, true);
    if (note.Frame.isEmpty())
        return QString();
    const TMsgHeader &h = note.Header;
    // The three id lists and the three name lists are joined in the same order, so one index finds
    // the name for an id. If the totals differ that pairing is lost, and the empty result makes
    // MakeConfirmText use UnlistedName.
    const QByteArrayList ids = HeaderItems(h.RecvID) + HeaderItems(h.RefRecvID) + HeaderItems(h.HrefRecvID);
    const QByteArrayList names = HeaderItems(h.RecvName) + HeaderItems(h.RefRecvName) + HeaderItems(h.HrefRecvName);
    if (ids.size() != names.size())
        return QString();
    // The reader's id is escaped to match the list, which saves decoding every entry; only the
    // name found is decoded.
    const qsizetype at = ids.indexOf(EncodeDOP(ReaderId));
    return at < 0 ? QString() : QString::fromUtf8(DecodeDOP(names[at]));
}

QString TFrm_RecvMsg::MakeConfirmText(const QByteArray &ConfirmerId, const QString &DateText,
                                      const QByteArray &PacketText, const QString &UnlistedName)
{
    QString name = ListedReaderName(PacketText, ConfirmerId);
    if (name.isEmpty())
        name = UnlistedName;
    // Starts out invalid and stays so when the conversion throws, which selects DateText as it
    // came.
    QDateTime when;
    try {
        when = TCommonClass::TextToDateTime(DateText);
    } catch (const std::exception &) {
        // out-of-range parts: the date is shown as it came
    }
    const QString shown = when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : DateText;
    return QString::fromUtf8("[쪽지 수신 확인]") + QStringLiteral("\r\n") + name + QStringLiteral("\r\n") + shown;
}
