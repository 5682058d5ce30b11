#include "history/StoredNote.h"

#include "core/Cp949.h"
#include "core/EncryptClass.h"
#include "core/uType.h"

#include <QSet>

namespace StoredNote {
namespace {

QString Utf8(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

QString BaseName(const QString &path)
{
    const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return cut < 0 ? path : path.mid(cut + 1);
}

QString BodyText(const QByteArray &body)
{
    return body.startsWith("{\\rtf") ? RtfToPlainText(body) : Utf8(body);
}

// Text collected by the RTF reader: bytes of the code page wait until a character of another
// kind ends them.
class PlainText
{
public:
    void AddByte(char byte) { FBytes.append(byte); }
    void AddChar(QChar ch)
    {
        Flush();
        FText.append(ch);
    }
    QString Take()
    {
        Flush();
        return FText;
    }

private:
    void Flush()
    {
        if (!FBytes.isEmpty())
            FText += Cp949::toUnicode(FBytes);
        FBytes.clear();
    }
    QByteArray FBytes;
    QString FText;
};

bool IsSkippedDestination(const QByteArray &word)
{
    static const QSet<QByteArray> words{"fonttbl",   "colortbl",  "stylesheet", "info",         "pict",
                                        "object",    "header",    "footer",     "listtable",    "listoverridetable",
                                        "rsidtbl",   "themedata", "datastore",  "latentstyles", "generator",
                                        "xmlnsdecl", "filetbl",   "revtbl",     "nonshppict"};
    return words.contains(word);
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool IsLegacySender(const QByteArray &senderId)
{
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
    if (idItems.size() != nameItems.size())
        return result;
    result.Matched = true;
    for (qsizetype i = 0; i < idItems.size(); ++i) {
        TStoredPerson person;
        person.Id = legacy ? Cp949::toUnicode(idItems[i]) : Utf8(DecodeDOP(idItems[i]));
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
    if (legacy && note.Body.startsWith(QLatin1String("{\\rtf")))
        note.Body = RtfToPlainText(note.Body.toUtf8());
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

QString RtfToPlainText(const QByteArray &input, qsizetype maxBytes)
{
    if (!input.startsWith("{\\rtf"))
        return Utf8(input.left(maxBytes));
    constexpr int MaxDepth = 64;
    struct Group
    {
        bool skip = false;
        int uc = 1; // characters that stand in for each \u
    };
    QList<Group> groups{Group{}};
    PlainText out;
    const QByteArray rtf = input.left(maxBytes);
    const qsizetype n = rtf.size();
    int pendingSkip = 0; // fallback characters still to drop after a \u
    qsizetype i = 0;
    while (i < n) {
        const char c = rtf[i];
        Group &group = groups.last();
        if (c == '{') {
            if (groups.size() >= MaxDepth)
                break;
            groups.append(group);
            ++i;
            continue;
        }
        if (c == '}') {
            if (groups.size() > 1)
                groups.removeLast();
            pendingSkip = 0;
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            if (pendingSkip > 0)
                --pendingSkip;
            else if (!group.skip)
                out.AddByte(c);
            ++i;
            continue;
        }
        // A control word, symbol or escape.
        if (i + 1 >= n)
            break;
        const char next = rtf[i + 1];
        if (next == '\'') {
            const int high = i + 2 < n ? HexValue(rtf[i + 2]) : -1;
            const int low = i + 3 < n ? HexValue(rtf[i + 3]) : -1;
            i += 4;
            if (high < 0 || low < 0)
                continue;
            if (pendingSkip > 0)
                --pendingSkip;
            else if (!group.skip)
                out.AddByte(char(high * 16 + low));
            continue;
        }
        if (next == '*') {
            group.skip = true;
            i += 2;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(next))) {
            i += 2;
            if (group.skip)
                continue;
            if (next == '\\' || next == '{' || next == '}')
                out.AddByte(next);
            else if (next == '~')
                out.AddChar(QChar(0xA0));
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && j - i <= 32 && std::isalpha(static_cast<unsigned char>(rtf[j])))
            ++j;
        const QByteArray word = rtf.mid(i + 1, j - i - 1);
        qsizetype numberStart = j;
        if (j < n && rtf[j] == '-')
            ++j;
        while (j < n && j - numberStart <= 10 && std::isdigit(static_cast<unsigned char>(rtf[j])))
            ++j;
        const QByteArray number = rtf.mid(numberStart, j - numberStart);
        if (j < n && rtf[j] == ' ')
            ++j;
        i = j;
        if (IsSkippedDestination(word)) {
            group.skip = true;
            continue;
        }
        if (word == "uc") {
            group.uc = qBound(0, number.toInt(), 8);
            continue;
        }
        if (group.skip)
            continue;
        if (word == "par" || word == "line") {
            out.AddChar(QLatin1Char('\n'));
        } else if (word == "tab") {
            out.AddChar(QLatin1Char('\t'));
        } else if (word == "u" && !number.isEmpty()) {
            int code = number.toInt();
            if (code < 0)
                code += 65536;
            if (code > 0 && code < 65536)
                out.AddChar(QChar(char16_t(code)));
            pendingSkip = group.uc;
        }
    }
    QString text = out.Take();
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

} // namespace StoredNote
