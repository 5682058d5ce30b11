#pragma once
// A chat line that reaches no chat window: its window was closed (by the person, or by the
// program's end) while the line was already on its way. Nobody has seen it, so someone else's line
// goes to the history whatever the chat-saving setting says, recorded as the window records a
// received line, where the person finds it in the message box's chats; the person's own line (the
// server's echo of what he sent) is kept only under 자동 저장하기.

#include <QByteArray>
#include <QDateTime>
#include <QString>

class HistoryServices;
class TMsgPacketData;

namespace chatlines {

// True when the history stored the line or keeps it to store later (as it keeps every line it
// cannot write at once), or when it is the person's own line and his setting keeps no chats; false
// when there is no history or it refused the line.
bool StoreUnseenLine(HistoryServices &history, const TMsgPacketData &line, const QDateTime &serverTime);

// The code a chat window files its session under, where it is not the session's own: a line that
// arrives after the window closed goes under the same row.
void FileSessionAs(const QByteArray &session, const QString &filedAs);
// That code, or an empty text when the session is filed under its own.
QString FiledSessionAs(const QByteArray &session);

} // namespace chatlines
