#pragma once
// Reading back a note or chat line as the history stores it (a whole MES frame): the packet
// fields, the header, and every name and text decoded for display. Two encodings occur:
//  - current: recipient ids, names and attachment names are escaped UTF-8 items; title and
//    body are plain after parsing;
//  - legacy (the sender id has no organisation prefix and is no administrator id): ids as
//    they are, names Base64 of UTF-8, attachment names escaped Base64 of UTF-8, title and body
//    Base64 of UTF-8.
// Pure functions: no window, store or clock.

#include "protocol/uMsgPacket.h"

#include <QList>
#include <QString>

struct TStoredPerson
{
    QString Id;
    QString Name;
};

// One recipient list of the header (recipients, copies or hidden copies).
struct TStoredRecipients
{
    bool Matched = false;        // the id and name lists had the same number of items
    int Items = 0;               // items of the split, empty ones included
    QList<TStoredPerson> People; // positions with a non-empty id, in order
};

struct TStoredAttachment
{
    QString Name; // the file name without folders
    QString Ref;  // the server reference; empty when the reference list is shorter
};

struct TStoredNote
{
    bool Valid = false; // a frame with the blank line between header and body
    bool Legacy = false;
    TMsgPacket Packet; // the frame's fields (its Text and Body emptied)
    TMsgHeader Header;
    QByteArray BodyText; // the body as stored after the blank line
    QString Title;
    QString Body;        // the body's text (an RTF body as its plain text), or the plain message when empty
    QString ReserveDate; // empty when the note was not reserved
    TStoredRecipients Recv, RefRecv, HrefRecv;
    QList<TStoredAttachment> Attachments;
};

namespace StoredNote {

// Whether a note of that sender id is in the legacy encoding.
bool IsLegacySender(const QByteArray &senderId);

// Decodes a stored note; rowSenderId is the list row's sender id, which decides the encoding.
TStoredNote Decode(const QByteArray &stored, const QByteArray &rowSenderId);
// Decodes with the encoding given (the dialog preview decides it from the member ids).
TStoredNote Decode(const QByteArray &stored, bool legacy);

// Decodes one recipient list pair.
TStoredRecipients DecodeRecipients(const QByteArray &ids, const QByteArray &names, bool legacy);

// The receipt label of a recipient list: "  수신 확인" when it names nobody, otherwise
// "  수신 확인 ( <confirmed>/<people> 명)".
QString ReceiptLabel(int confirmed, int people);

// UTF-8 text from Base64 (the legacy encoding); an empty text for an empty input.
QString FromBase64Utf8(const QByteArray &base64);

} // namespace StoredNote
