/*
 * Turns the waiting writes into one block of bytes and back, and sums them up for the person.
 * Encode puts down the signature, the version, the count and then the writes in list order; Decode
 * takes a block only if it matches to its last byte. The stream operators at the end fix the
 * layout of the record types for Pack and Unpack. The stream carries no field names, so each
 * reading operator must follow the member order of its writing one.
 */
#include "history/KeptWrites.h"

#include <QStringList>

namespace KeptWrites {

namespace {

const QByteArray Signature = "ORLIN HISTORY WAITING\n";
// Decode accepts this number alone, so raising it turns away blocks written before unless Decode
// also learns to read them.
constexpr quint32 Version = 1;

} // namespace

QByteArray Encode(const QList<Write> &writes)
{
    QByteArray bytes = Signature;
    // Append continues behind the signature; WriteOnly would start at the first byte and overwrite
    // it.
    QDataStream out(&bytes, QIODevice::Append);
    // Prepared pins the stream format, so a newer Qt still reads the same layout. The count is
    // narrowed to 32 bits because the width of a list's size depends on the platform.
    Prepared(out) << Version << quint32(writes.size());
    for (const Write &write : writes)
        out << quint8(write.Type) << write.Label << write.NoteKey << write.Values;
    return bytes;
}

bool Decode(const QByteArray &bytes, QList<Write> &writes)
{
    // Clearing first means a refused block never leaves earlier entries in the caller's list.
    writes.clear();
    if (!bytes.startsWith(Signature))
        return false;
    // The signature was put down as raw bytes, not streamed, so it is cut off by its length.
    QDataStream in(bytes.mid(Signature.size()));
    quint32 version = 0, count = 0;
    Prepared(in) >> version >> count;
    if (in.status() != QDataStream::Ok || version != Version)
        return false;
    // The count comes from the block itself. Testing the status each round ends the loop at the
    // first short read, however large the count claims to be.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        quint8 kind = 0;
        Write write;
        in >> kind >> write.Label >> write.NoteKey >> write.Values;
        write.Type = Kind(kind);
        writes << write;
    }
    // The entry that ran short was already appended, so the whole list goes. Bytes left over after
    // the last write also count as damage.
    if (in.status() != QDataStream::Ok || !in.atEnd()) {
        writes.clear();
        return false;
    }
    return true;
}

QString Describe(const QList<Write> &writes)
{
    int lines = 0, notes = 0, files = 0, notices = 0, marks = 0;
    for (const Write &write : writes) {
        switch (write.Type) {
        case Kind::ChatLine:
        case Kind::StagedChatLine:
            ++lines;
            break;
        case Kind::ReceivedNote:
        case Kind::SentNote:
            ++notes;
            break;
        case Kind::SentFiles:
        case Kind::ReceivedFiles:
            ++files;
            break;
        case Kind::Notification:
            ++notices;
            break;
        // SentDone, ReadReceipt, ReadMark and StagedChat are counted here, as is any new kind
        // until it gets its own case.
        default:
            ++marks;
            break;
        }
    }
    // Zero counts are left out: one StagedChatLine and one ReadMark give "대화 1줄, 읽음·전달 표시 1건", and
    // no writes give an empty text.
    QStringList parts;
    if (lines)
        parts << QStringLiteral("대화 %1줄").arg(lines);
    if (notes)
        parts << QStringLiteral("쪽지 %1개").arg(notes);
    if (files)
        parts << QStringLiteral("파일 전송 기록 %1건").arg(files);
    if (notices)
        parts << QStringLiteral("알림 %1건").arg(notices);
    if (marks)
        parts << QStringLiteral("읽음·전달 표시 %1건").arg(marks);
    return parts.join(QStringLiteral(", "));
}

} // namespace KeptWrites

QDataStream &operator<<(QDataStream &out, const TRcvUserInfo &entry)
{
    return out << entry.ID << entry.Name << entry.Type;
}

// A short read raises no exception; it only sets the stream's status, which Unpack and Decode test
// afterwards.
QDataStream &operator>>(QDataStream &in, TRcvUserInfo &entry)
{
    return in >> entry.ID >> entry.Name >> entry.Type;
}

// A member's type is part of the layout as much as its place: a wider integer shifts every byte
// behind it.
QDataStream &operator<<(QDataStream &out, const TFileTransferInfo &file)
{
    return out << file.Index << file.ParentIndex << file.Type << file.FileName << file.Size << file.TransferSize
               << file.Path << file.FileState << file.CRC << file.Reserved1 << file.Reserved2;
}

QDataStream &operator>>(QDataStream &in, TFileTransferInfo &file)
{
    return in >> file.Index >> file.ParentIndex >> file.Type >> file.FileName >> file.Size >> file.TransferSize >>
           file.Path >> file.FileState >> file.CRC >> file.Reserved1 >> file.Reserved2;
}

// Two neighbouring members of the same type could be swapped on one side without any stream error;
// the values would just land in the wrong members.
QDataStream &operator<<(QDataStream &out, const TFileSave &transfer)
{
    return out << transfer.SessionCode << transfer.UniqueCode << transfer.SenderID << transfer.SenderName
               << transfer.RecvID << transfer.RecvName << transfer.Title << transfer.Contents << transfer.State
               << transfer.SendDate << transfer.Files << transfer.TotalFileSize;
}

QDataStream &operator>>(QDataStream &in, TFileSave &transfer)
{
    return in >> transfer.SessionCode >> transfer.UniqueCode >> transfer.SenderID >> transfer.SenderName >>
           transfer.RecvID >> transfer.RecvName >> transfer.Title >> transfer.Contents >> transfer.State >>
           transfer.SendDate >> transfer.Files >> transfer.TotalFileSize;
}

// A member added here must be added to the reader too, and values packed with the shorter layout
// will no longer unpack.
QDataStream &operator<<(QDataStream &out, const TNotifyHistory &notify)
{
    return out << notify.Code << notify.NotifyType << notify.NotifyName << notify.SenderID << notify.SenderName
               << notify.Title << notify.Contents << notify.SendDate << notify.RecvDate << notify.UnRead
               << notify.Protect << notify.Info1 << notify.Info2 << notify.Info3 << notify.Info4 << notify.Info5
               << notify.LinkURL;
}

QDataStream &operator>>(QDataStream &in, TNotifyHistory &notify)
{
    return in >> notify.Code >> notify.NotifyType >> notify.NotifyName >> notify.SenderID >> notify.SenderName >>
           notify.Title >> notify.Contents >> notify.SendDate >> notify.RecvDate >> notify.UnRead >> notify.Protect >>
           notify.Info1 >> notify.Info2 >> notify.Info3 >> notify.Info4 >> notify.Info5 >> notify.LinkURL;
}
