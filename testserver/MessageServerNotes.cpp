// The message server's notes and stored-file sessions.
#include "testserver/MessageServer.h"

#include "core/uType.h"
#include "protocol/BasPacket.h"
#include "protocol/uMsgPacket.h"

#include <QTcpSocket>
#include <algorithm>

namespace testserver {

namespace {

constexpr int FileListPageRows = 100;

QByteArray D(const QByteArrayList &s, int at)
{
    return DecodeDOP(s.value(at));
}

QByteArray E(const QByteArray &utf8)
{
    return EncodeDOP(utf8);
}

// The counterpart of the joins in SML and RLF: one escaped token carries a whole column, its
// values parted by the character 0x14. The token is decoded first and split afterwards.
QByteArrayList Column(const QByteArray &escaped)
{
    QByteArrayList values;
    SplitToList(DecodeDOP(escaped), QByteArray(1, '\x14'), values);
    return values;
}

// Everyone a note's header lines address: recipients, Ref and hidden-Ref copies.
QStringList Recipients(const QList<QByteArray> &texts)
{
    QByteArray joined;
    for (const QByteArray &text : texts)
        joined += text;
    QByteArray headerText, bodyText;
    if (!SplitMsgText(joined, headerText, bodyText))
        return {};
    TMsgHeader header;
    TMsgPacketBase::ParseMsgHeader(headerText, header);
    QStringList uids;
    // A uid named in more than one of the three lists is kept once.
    for (const QByteArray *list : {&header.RecvID, &header.RefRecvID, &header.HrefRecvID})
        for (const QByteArray &item : list->split(' '))
            if (!item.isEmpty() && !uids.contains(QString::fromUtf8(DecodeDOP(item))))
                uids.append(QString::fromUtf8(DecodeDOP(item)));
    return uids;
}

} // namespace

// Reading a note does not end its waiting; only the recipient's own MSA does, and the other
// recipients are not affected by it.
bool MessageServer::IsWaiting(const Note &note, const QString &uid, const QByteArray &kind)
{
    return note.Kind == kind && note.Recipients.contains(uid) && !note.AcknowledgedBy.contains(uid);
}

int MessageServer::WaitingNotes(const QString &uid, const QByteArray &kind) const
{
    return int(
        std::count_if(notes_.cbegin(), notes_.cend(), [&](const Note &note) { return IsWaiting(note, uid, kind); }));
}

// The pointer leads into notes_, so it must not be kept beyond the next append, which may move the
// notes.
MessageServer::Note *MessageServer::FindNote(const QByteArray &session)
{
    for (Note &note : notes_)
        if (note.SessionCode == session)
            return &note;
    return nullptr;
}

// The stored frames are complete MES frames and are written as they are, not wrapped by Send.
void MessageServer::Deliver(Client *client, const Note &note)
{
    for (const QByteArray &frame : note.Frames)
        client->Socket->write(frame);
    client->Socket->flush();
}

// Reached from HandleMES once all chunks are there, in index order. Only the sender is answered
// here; the recipients get the frames when they ask with RDR or SMV.
void MessageServer::StoreNote(Client *client, const QByteArray &session, const QList<QByteArray> &frames,
                              const QList<QByteArray> &texts)
{
    const QString uid = client->User->Uid;
    // The code must come from an MKR of this same user and may carry one note only: a second
    // message under it gets RRM 20 and the first stays as stored.
    if (noteSessions_.value(session) != uid || FindNote(session)) {
        Send(client, "RRM 20 " + E(session) + "\r\n");
        return;
    }
    // Parsed again because only frames and texts are handed over, not the message kind.
    const TMsgPacketRecv first(frames.first(), true);
    Note note;
    note.SessionCode = session;
    note.Kind = first.Packet.MessageKind;
    note.SenderUid = uid;
    note.Recipients = Recipients(texts);
    note.Frames = frames;
    notes_.append(note);
    Send(client,
         "RRM 10 " + E(session) + "\r\nMSA 10 " + E(note.Kind) + ' ' + E(uid.toUtf8()) + ' ' + E(session) + "\r\n");
}

// A note's way is MKR for a code, MES frames under that code, RDR or SMV to fetch them and MSA to
// acknowledge. A command with the wrong number of tokens is ignored without an answer.
void MessageServer::HandleNote(Client *client, const QByteArrayList &s)
{
    const QByteArray word = s.first();
    const QString uid = client->User->Uid;
    if (word == "MKR" && s.size() == 2) {
        const QByteArray session = NewCode("NS");
        // Remembers who asked for the code; StoreNote accepts a note under it from that user
        // alone.
        noteSessions_.insert(session, uid);
        Send(client, "MKR 10 " + s.value(1) + ' ' + E(session) + "\r\n");
    } else if (word == "RDR" && s.size() == 2) {
        // Only an addressee reads a note.
        const Note *note = FindNote(D(s, 1));
        if (note && note->Recipients.contains(uid)) {
            // The note's frames go out ahead of the answer line, so a client that reads RDR 10 has
            // already been sent the note.
            Deliver(client, *note);
            Send(client, "RDR 10 " + s.value(1) + "\r\n");
        } else {
            Send(client, "RDR 20 " + s.value(1) + "\r\n");
        }
    } else if (word == "MSA" && s.size() == 4) {
        Note *note = FindNote(D(s, 3));
        // A set, so a repeated acknowledgement changes nothing. MSA gets no answer.
        if (note && note->Recipients.contains(uid))
            note->AcknowledgedBy.insert(uid);
    } else if (word == "SML" && s.size() == 3) {
        const QByteArray kind = D(s, 1);
        // Two parallel columns: the sender at a position belongs to the code at the same position.
        QByteArrayList keys1, keys2;
        for (const Note &note : std::as_const(notes_)) {
            if (IsWaiting(note, uid, kind)) {
                keys1 << note.SessionCode;
                keys2 << note.SenderUid.toUtf8();
            }
        }
        if (keys1.isEmpty()) {
            // The five dashes fill the places of count, count + 1, page and both columns, so
            // either answer has eight tokens.
            Send(client, "SML 20 " + s.value(1) + " - - - - -\r\n");
            return;
        }
        // One page: the count, the count + 1 (the list is complete), the page asked for.
        const QByteArray n = QByteArray::number(keys1.size());
        // All waiting notes are listed whichever page was asked for; two notes give the numbers 2
        // and 3.
        Send(client, "SML 10 " + s.value(1) + ' ' + n + ' ' + QByteArray::number(keys1.size() + 1) + ' ' + s.value(2) +
                         ' ' + E(keys1.join('\x14')) + ' ' + E(keys2.join('\x14')) + "\r\n");
    } else if (word == "SMV" && s.size() == 4) {
        const Note *note = FindNote(D(s, 2));
        const bool ok = note && note->Recipients.contains(uid);
        if (ok)
            Deliver(client, *note);
        Send(client,
             QByteArray("SMV ") + (ok ? "10 " : "20 ") + s.value(1) + ' ' + s.value(2) + ' ' + s.value(3) + "\r\n");
    }
}

// The owner, who got the code from MKF, fills the session with SMF and SLF. ERF, RMF and RLF
// answer any logged-in user who names an existing code.
void MessageServer::HandleFile(Client *client, const QByteArrayList &s)
{
    const QByteArray word = s.first();
    const QString uid = client->User->Uid;
    if (word == "MKF" && s.size() == 4) {
        const QByteArray session = NewCode("FS");
        files_.insert(session, FileSession{uid, {}, D(s, 2), D(s, 3), {}});
        Send(client, "MKF 10 " + s.value(1) + ' ' + E(session) + "\r\n");
        return;
    }
    if (s.size() < 2)
        return;
    // Kept escaped for the echo in the answers, while the lookup uses the decoded form.
    const QByteArray code = s.value(1);
    auto file = files_.find(D(s, 1));
    const bool found = file != files_.end();
    const bool owner = found && file->OwnerUid == uid;
    if (word == "SMF" && s.size() == 3) {
        if (owner)
            file->Memo = D(s, 2);
        Send(client, QByteArray("SMF ") + (owner ? "10 " : "20 ") + code + "\r\n");
    } else if (word == "SLF" && s.size() == 10) {
        if (!owner) {
            Send(client, "SLF 20 " + code + " 0\r\n");
            return;
        }
        const QByteArrayList columns[] = {Column(s[5]), Column(s[6]), Column(s[7]), Column(s[8]), Column(s[9])};
        // Turns five columns into rows. The first column decides how many there are, and a shorter
        // one fills its gaps with empty values, so each row has five.
        for (qsizetype i = 0; i < columns[0].size(); ++i) {
            QByteArrayList row;
            for (const QByteArrayList &column : columns)
                row << column.value(i);
            file->Rows.append(row);
        }
        // Rows add up over several SLF commands and the answer gives the total so far: 100 rows
        // and then 50 more are answered with 150.
        Send(client, "SLF 10 " + code + ' ' + QByteArray::number(file->Rows.size()) + "\r\n");
    } else if (word == "ERF" && s.size() == 2) {
        if (!found) {
            Send(client, "ERF 20 " + code + " - - -\r\n");
            return;
        }
        // Code, session code, a field the clients do not read, type and password.
        Send(client, "ERF 10 " + code + " - " + E(file->EncryptType) + ' ' + E(file->Password) + "\r\n");
    } else if (word == "RMF" && s.size() == 2) {
        Send(client, found ? "RMF 10 " + code + ' ' + E(file->Memo) + "\r\n" : "RMF 20 " + code + " -\r\n");
    } else if (word == "RLF" && s.size() == 3) {
        if (!found) {
            Send(client, "RLF 20 " + code + " 0 0 0 - - - - -\r\n");
            return;
        }
        // Text that is not a number reads as 0 and starts at the first row; a start beyond the end
        // is pulled back to the end and yields an empty page.
        const qsizetype from = std::clamp<qsizetype>(D(s, 2).toLongLong(), 0, file->Rows.size());
        // With 250 rows and a start of 200, count is 50 and the answer carries 249 as the last
        // row, 50 as the count and 250 as the next start. Asking from 250 gives code 21 with 249,
        // 0 and 250.
        const qsizetype count = std::min<qsizetype>(FileListPageRows, file->Rows.size() - from);
        QByteArrayList columns[5];
        for (qsizetype r = from; r < from + count; ++r)
            for (int c = 0; c < 5; ++c)
                columns[c] << file->Rows.at(r).value(c);
        // "21" only past the end, so a list that ends on a full page is asked once more.
        QByteArray line = QByteArray("RLF ") + (count > 0 ? "10 " : "21 ") + code + ' ' +
                          QByteArray::number(from + count - 1) + ' ' + QByteArray::number(count) + ' ' +
                          QByteArray::number(from + count);
        for (const QByteArrayList &column : columns)
            line += ' ' + E(column.join('\x14'));
        Send(client, line + "\r\n");
    } else if (word == "EXF" && s.size() == 2) {
        // Confirms only: the stored session stays, and its code goes on answering.
        Send(client, "EXF 10 " + code + "\r\n");
    }
}

} // namespace testserver
