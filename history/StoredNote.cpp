/*
 * Parses a stored frame, splits its text into header and body, and decodes both into one value for
 * display. The encoding is settled first, from the sender id or by the caller, and that flag then
 * steers how title, body, recipients and attachments are read. No state is kept between calls.
 * Failure shows in the result: Valid stays false for an unusable frame, Matched for a recipient
 * list whose two halves disagree.
 */
#include "history/StoredNote.h"

#include "core/Cp949.h"
#include "core/EncryptClass.h"
#include "core/Rtf.h"
#include "core/uType.h"

namespace StoredNote {
namespace {

QString Utf8(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

QString BaseName(const QString &path)
{
    // lastIndexOf gives -1 for a separator that is absent, so the larger index is the last
    // separator of either kind: "a/b\c.txt" has 1 and 3, and the name starts at 4.
    const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return cut < 0 ? path : path.mid(cut + 1);
}

QString BodyText(const QByteArray &body)
{
    return Rtf::PlainText(body);
}

} // namespace

bool IsLegacySender(const QByteArray &senderId)
{
    // An administrator id without a prefix would pass the second test too, so the first one keeps
    // it in the current encoding.
    return !IsAdminID(senderId) && StripIDPrefix(senderId) == senderId;
}

QString FromBase64Utf8(const QByteArray &base64)
{
    return base64.isEmpty() ? QString() : Utf8(TEncryptClass::Base64Text(base64, false));
}

TStoredRecipients DecodeRecipients(const QByteArray &ids, const QByteArray &names, bool legacy)
{
    TStoredRecipients result;
    QByteArrayList idItems, nameItems;
    SplitToList(ids, " ", idItems);
    SplitToList(names, " ", nameItems);
    result.Items = int(idItems.size());
    // Ids and names pair by position, so lists of different length cannot be paired. The caller
    // then gets Items with no People.
    if (idItems.size() != nameItems.size())
        return result;
    result.Matched = true;
    for (qsizetype i = 0; i < idItems.size(); ++i) {
        TStoredPerson person;
        person.Id = legacy ? Cp949::toUnicode(idItems[i]) : Utf8(DecodeDOP(idItems[i]));
        // Skipping here can leave People shorter than Items.
        if (person.Id.isEmpty())
            continue;
        person.Name = legacy ? FromBase64Utf8(nameItems[i]) : Utf8(DecodeDOP(nameItems[i]));
        result.People.append(person);
    }
    return result;
}

TStoredNote Decode(const QByteArray &stored, const QByteArray &rowSenderId)
{
    return Decode(stored, IsLegacySender(rowSenderId));
}

TStoredNote Decode(const QByteArray &stored, bool legacy)
{
    TStoredNote note;
    note.Legacy = legacy;
    const TMsgPacketRecv packet(stored, true);
    QByteArray headerText;
    if (packet.Frame.isEmpty() || !SplitMsgText(packet.Packet.Text, headerText, note.BodyText))
        return note;
    note.Valid = true;
    note.Packet = packet.Packet;
    // Cleared only after the split above has read Text; Header and BodyText carry the content from
    // here on.
    note.Packet.Text.clear();
    note.Packet.Body.clear();
    note.Header = packet.Header;
    const TMsgHeader &h = note.Header;

    note.Title = legacy ? FromBase64Utf8(h.Title.toLatin1()) : h.Title;
    const QString plain = legacy ? FromBase64Utf8(h.PlainMessage.toLatin1()) : h.PlainMessage;
    if (note.BodyText.isEmpty())
        note.Body = plain;
    else
        note.Body = legacy ? FromBase64Utf8(note.BodyText) : BodyText(note.BodyText);
    // A legacy body can turn out to be RTF once its Base64 is undone, so this test has to follow
    // the decoding.
    if (legacy && Rtf::IsRtf(note.Body.toUtf8()))
        note.Body = Rtf::PlainText(note.Body.toUtf8());
    note.ReserveDate = Cp949::toUnicode(DecodeDOP(note.Packet.ReserveDate));

    note.Recv = DecodeRecipients(h.RecvID, h.RecvName, legacy);
    note.RefRecv = DecodeRecipients(h.RefRecvID, h.RefRecvName, legacy);
    note.HrefRecv = DecodeRecipients(h.HrefRecvID, h.HrefRecvName, legacy);

    QByteArrayList names, refs;
    SplitToList(h.Attach, " ", names);
    SplitToList(h.AttachServer, " ", refs);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray name = DecodeDOP(names[i]);
        const QString decoded = legacy ? FromBase64Utf8(name) : Utf8(name);
        if (decoded.isEmpty())
            continue;
        TStoredAttachment attachment;
        attachment.Name = BaseName(decoded);
        // The index is the position in the stored name list, not in Attachments, so a skipped
        // empty name does not shift later references.
        if (i < refs.size())
            attachment.Ref = legacy ? Cp949::toUnicode(DecodeDOP(refs[i])) : Utf8(DecodeDOP(refs[i]));
        note.Attachments.append(attachment);
    }
    return note;
}

QString ReceiptLabel(int confirmed, int people)
{
    if (people <= 0)
        return QStringLiteral("  수신 확인");
    return QStringLiteral("  수신 확인 ( %1/%2 명)").arg(confirmed).arg(people);
}

} // namespace StoredNote
