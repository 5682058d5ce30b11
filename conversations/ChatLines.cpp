/*
 * Makes the decisions and builds the texts of chat lines from the arguments alone. The MKS,
 * session and TYP builders return finished byte lines ending in CR LF, while MakeChatPacket turns
 * a filled TChatLine into a made packet. Nothing is remembered between calls, so the caller
 * supplies the last sender and the times.
 */
#include "conversations/ChatLines.h"

#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/uType.h"

namespace chatlines {

EnterAction EnterKeyAction(Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    // Counting the keys makes combinations send: Ctrl+Shift gives 2, while Alt alone gives 1 and a
    // line break.
    const int held = int(shift) + int(ctrl) + int(alt);
    if (held == 0 || held >= 2)
        return EnterAction::Send;
    return alt ? EnterAction::LineBreak : EnterAction::PassThrough;
}

QStringList FindBannedWords(const QString &setting, const QString &text)
{
    QStringList found;
    const QString words = setting.trimmed();
    if (words.isEmpty())
        return found;
    QStringList entries;
    TCommonClass::SplitCommaText(words, entries);
    const QString upper = text.trimmed().toUpper();
    for (const QString &entry : entries) {
        const QString word = entry.trimmed();
        if (word.isEmpty())
            continue;
        // Both sides are upper-cased and the word is wrapped in asterisks, so "bad" is found
        // inside "Not BADLY"; the result keeps the spelling of the setting.
        if (TCommonClass::MatchWildcard(upper, QLatin1Char('*') + word.toUpper() + QLatin1Char('*')))
            found << word;
    }
    return found;
}

qsizetype AnsiLength(const QString &text)
{
    // ASCII takes one byte and a Hangul syllable two, so "가a" counts 3.
    return Cp949::fromUnicode(text).size();
}

bool NeedsNameHeader(const QByteArray &lastSenderId, const QByteArray &senderId, const QDateTime &previousLine,
                     const QDateTime &now)
{
    if (lastSenderId != senderId || !previousLine.isValid())
        return true;
    // A gap of 49 seconds shares the header and 50 brings a new one; a clock set back gives a
    // negative gap and no header.
    return previousLine.secsTo(now) >= HeaderGapSeconds;
}

QByteArray MKSLine(const QByteArray &windowKey)
{
    return "MKS " + EncodeDOP(windowKey) + " \r\n";
}

QByteArray SessionLine(const char *command, const QByteArray &sessionCode)
{
    return QByteArray(command) + ' ' + EncodeDOP(sessionCode) + "\r\n";
}

QByteArray TYPLine(const QByteArray &ownId, const QByteArray &sessionCode)
{
    return "TYP " + EncodeDOP(ownId) + ' ' + EncodeDOP(sessionCode) + "\r\n";
}

std::unique_ptr<TMsgPacketSend> MakeChatPacket(const TChatLine &line)
{
    auto packet = std::make_unique<TMsgPacketSend>("2", QByteArray(), line.WindowKey, line.SessionCode, line.SenderId,
                                                   line.SenderName, line.Rtf, line.PlainText, QDateTime(), 0);
    if (!line.WhisperId.isEmpty()) {
        packet->AddRecv(line.WhisperId, line.WhisperName);
        packet->AddRecv(line.OwnId, line.OwnName);
    }
    packet->SetContentType(QStringLiteral("text/plain; charset=UTF-8"));
    packet->SetFont(line.Font, line.Color);
    packet->SetDate(line.ServerTime);
    packet->SetFormSize(line.FormWidth, line.FormHeight, line.Maximized);
    packet->SetConfirmMSG(QString());
    packet->MakePacket();
    return packet;
}

QString NameHeader(const QString &caption, const QDateTime &serverTime)
{
    // Both values go in with one arg call, so a caption that contains %2 is not filled with the
    // time.
    return QStringLiteral("%1 님 [%2] :").arg(caption, serverTime.time().toString(QStringLiteral("hh:mm:ss")));
}

QString AwayHeader(const QString &caption)
{
    return QStringLiteral("%1 님의 부재중 메시지 :").arg(caption);
}

} // namespace chatlines
