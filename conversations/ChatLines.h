#pragma once
// The rules of chat lines that do not need a window: the Enter key, banned words, the size
// limit, the name header, the typing throttle and the lines a chat window sends to its message
// server. The window (uDialogFrm) applies them.

#include "protocol/uMsgPacket.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QString>
#include <QStringList>
#include <memory>

class QTextDocument;

namespace chatlines {

// Characters the chat input and the composer take; a text of more ANSI bytes than this is refused.
constexpr int MaxInputChars = 51200;
// A sender's lines share one name header while they come less than this apart.
constexpr int HeaderGapSeconds = 50;
constexpr int TypingIntervalMs = 5000;

enum class EnterAction {
    Send,        // no modifier, or two and more of Shift, Ctrl, Alt
    PassThrough, // Shift or Ctrl alone: the input handles it
    LineBreak,   // Alt alone: a plain line break in the input
};
EnterAction EnterKeyAction(Qt::KeyboardModifiers modifiers);

// The entries of the comma-separated setting found in text, in setting order: case-insensitive,
// also inside longer words. Entries are trimmed; empty ones never match.
QStringList FindBannedWords(const QString &setting, const QString &text);

// The text's length in code page 949 bytes, as the size limit counts it.
qsizetype AnsiLength(const QString &text);
inline bool TooLong(const QString &text)
{
    return AnsiLength(text) > MaxInputChars;
}

// Whether a line of senderId needs its name header: another sender wrote last, or the sender's
// previous line is HeaderGapSeconds or more old (or there was none).
bool NeedsNameHeader(const QByteArray &lastSenderId, const QByteArray &senderId, const QDateTime &previousLine,
                     const QDateTime &now);

// At most one typing notice per interval, and none for the first key into an empty input.
class TypingThrottle
{
public:
    // A key reached the input whose text before it was inputText. True when a notice is due;
    // then the throttle is armed until Clear (the window's timer, TypingIntervalMs later).
    bool KeyPressed(bool inputWasEmpty)
    {
        if (FArmed || inputWasEmpty)
            return false;
        FArmed = true;
        return true;
    }
    bool Armed() const { return FArmed; }
    void Clear() { FArmed = false; }

private:
    bool FArmed = false;
};

// Message-server lines of a chat session. Their fields are escaped as they stand, without a
// UTF-8 step.
QByteArray MKSLine(const QByteArray &windowKey);
QByteArray SessionLine(const char *command, const QByteArray &sessionCode); // ERS, SFS, CFS, EXS
QByteArray TYPLine(const QByteArray &ownId, const QByteArray &sessionCode);

// What one chat line carries.
struct TChatLine
{
    QByteArray WindowKey, SessionCode, SenderId, SenderName; // local text
    QByteArray Rtf;                                          // the input as RTF
    QString PlainText;
    // A whispered line names its target and then the sender; an ordinary one names nobody.
    QString WhisperId, WhisperName, OwnId, OwnName;
    QFont Font;
    QColor Color;
    QDateTime ServerTime;
    int FormWidth = 0, FormHeight = 0;
    bool Maximized = false;
};
// The MES packet of a chat line, made and ready to send frame by frame.
std::unique_ptr<TMsgPacketSend> MakeChatPacket(const TChatLine &line);

// The name header "<caption> 님 [<time>] :" and the away header.
QString NameHeader(const QString &caption, const QDateTime &serverTime);
QString AwayHeader(const QString &caption);

} // namespace chatlines
