#pragma once
// The writes the history file could not take yet, as data rather than as calls: each is a kind
// and its values, so that what still waits when the person signs out or the program ends can be
// written to a file and stored at the next sign-in, in the order the writes were made.

#include "history/HistoryRecords.h"
#include "history/NotifyHistory.h"
#include "history/RcvUserInfo.h"
#include "protocol/FileTransferInfo.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QList>
#include <QString>

namespace KeptWrites {

// Numbers are part of the file: a new kind takes a new number.
enum class Kind : quint8 {
    ReceivedNote = 1,
    SentNote = 2,
    SentDone = 3,
    ReadReceipt = 4,
    ReadMark = 5,
    ChatLine = 6,
    StagedChatLine = 7,
    StagedChat = 8,
    SentFiles = 9,
    ReceivedFiles = 10,
    Notification = 11,
};

struct Write
{
    Kind Type = Kind::ChatLine;
    QString Label;      // for the log: the kind and the keys, never the contents
    QByteArray NoteKey; // received notes only: they stay on the server until stored
    QByteArray Values;  // Pack()ed values of the kind
};

inline QDataStream &Prepared(QDataStream &stream)
{
    stream.setVersion(QDataStream::Qt_6_0);
    return stream;
}

template<class... T> QByteArray Pack(const T &...values)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    (Prepared(out) << ... << values);
    return bytes;
}

// False when bytes do not hold exactly these values (a damaged or foreign file).
template<class... T> bool Unpack(const QByteArray &bytes, T &...values)
{
    QDataStream in(bytes);
    (Prepared(in) >> ... >> values);
    return in.status() == QDataStream::Ok && in.atEnd();
}

// The whole file: a signature, a version and the writes in order.
QByteArray Encode(const QList<Write> &writes);
bool Decode(const QByteArray &bytes, QList<Write> &writes);

// What the writes hold in the person's words: "대화 2줄, 쪽지 1개".
QString Describe(const QList<Write> &writes);

} // namespace KeptWrites

QDataStream &operator<<(QDataStream &out, const TRcvUserInfo &entry);
QDataStream &operator>>(QDataStream &in, TRcvUserInfo &entry);
QDataStream &operator<<(QDataStream &out, const TFileTransferInfo &file);
QDataStream &operator>>(QDataStream &in, TFileTransferInfo &file);
QDataStream &operator<<(QDataStream &out, const TFileSave &transfer);
QDataStream &operator>>(QDataStream &in, TFileSave &transfer);
QDataStream &operator<<(QDataStream &out, const TNotifyHistory &notify);
QDataStream &operator>>(QDataStream &in, TNotifyHistory &notify);
