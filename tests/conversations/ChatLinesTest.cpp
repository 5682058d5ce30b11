// The chat-line rules: Enter keys, banned words, the size limit, the name header, the typing
// throttle, the session lines and the chat packet read back field by field.
#include "conversations/ChatLines.h"

#include "core/Cp949.h"
#include "core/uType.h"

#include <gtest/gtest.h>

using namespace chatlines;

// Shift or Ctrl alone passes the key through and Alt alone breaks the line, but two or more of
// them together send like a bare Enter. Qt sets KeypadModifier for the numeric keypad's Enter, so
// it must not count as a held key.
TEST(ChatLines, EnterSendsUnlessOneOfShiftCtrlAltIsHeldAlone)
{
    const struct
    {
        Qt::KeyboardModifiers modifiers;
        EnterAction action;
    } cases[] = {
        {Qt::NoModifier, EnterAction::Send},
        {Qt::ShiftModifier, EnterAction::PassThrough},
        {Qt::ControlModifier, EnterAction::PassThrough},
        {Qt::AltModifier, EnterAction::LineBreak},
        {Qt::ShiftModifier | Qt::ControlModifier, EnterAction::Send},
        {Qt::ControlModifier | Qt::AltModifier, EnterAction::Send},
        {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, EnterAction::Send},
        {Qt::KeypadModifier, EnterAction::Send},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EnterKeyAction(c.modifiers), c.action) << int(c.modifiers);
}

TEST(ChatLines, BannedWordsMatchInsideWordsIgnoringCaseAndAllAreReported)
{
    // The hit is reported as spelled in the list, "abc", not as typed, "ABC".
    EXPECT_EQ(FindBannedWords(QStringLiteral("abc"), QStringLiteral("xABCx")), QStringList{QStringLiteral("abc")});
    // The list is split at commas, its entries trimmed and the empty one between ",," dropped.
    // Hits come in list order, so 바보 precedes abc although ABC stands first in the text.
    EXPECT_EQ(FindBannedWords(QStringLiteral(" 바보 , zz,,abc "), QStringLiteral("ABC 와 바보들")),
              (QStringList{QStringLiteral("바보"), QStringLiteral("abc")}));
    // A blank list must give no entry at all, because an empty word would be found in every text.
    EXPECT_TRUE(FindBannedWords(QStringLiteral("   "), QStringLiteral("anything")).isEmpty());
    EXPECT_TRUE(FindBannedWords(QStringLiteral("abd"), QStringLiteral("xABCx")).isEmpty());
}

TEST(ChatLines, SizeCountsAnsiBytesSo30000HangulAreRefused)
{
    // U+AC00 takes two bytes in code page 949, so 30000 characters pass the character limit yet
    // make 60000 bytes, above the byte limit of 51200.
    const QString hangul(30000, QChar(0xAC00));
    EXPECT_LE(hangul.size(), MaxInputChars);
    EXPECT_EQ(AnsiLength(hangul), 60000);
    EXPECT_TRUE(TooLong(hangul));
    // The limit is inclusive: 51200 bytes still go, one more is refused.
    EXPECT_FALSE(TooLong(QString(51200, QLatin1Char('a'))));
    EXPECT_TRUE(TooLong(QString(51201, QLatin1Char('a'))));
}

TEST(ChatLines, NameHeaderAfterAnotherSenderOrFiftySeconds)
{
    const QDateTime first(QDate(2024, 3, 3), QTime(9, 0, 0));
    // With no previous sender the last time is an invalid QDateTime, and the header is still due.
    EXPECT_TRUE(NeedsNameHeader("", "kim", QDateTime(), first));
    EXPECT_FALSE(NeedsNameHeader("kim", "kim", first, first.addSecs(49)));
    EXPECT_TRUE(NeedsNameHeader("kim", "kim", first, first.addSecs(50)));
    EXPECT_TRUE(NeedsNameHeader("lee", "kim", first, first.addSecs(1)));
    EXPECT_EQ(NameHeader(QStringLiteral("김철수"), first.addSecs(65)), QStringLiteral("김철수 님 [09:01:05] :"));
}

TEST(ChatLines, TypingNoticeAtMostOncePerIntervalAndNotForTheFirstKey)
{
    TypingThrottle throttle;
    // The argument marks the first key. It gives no notice and does not start the interval either,
    // or the next call would be refused.
    EXPECT_FALSE(throttle.KeyPressed(true));
    EXPECT_TRUE(throttle.KeyPressed(false));
    EXPECT_FALSE(throttle.KeyPressed(false));
    // Clear ends the running interval, so the next key gives a notice without any waiting.
    throttle.Clear();
    EXPECT_TRUE(throttle.KeyPressed(false));
}

TEST(ChatLines, SessionLinesEscapeTheirFieldsWithoutUtf8)
{
    EXPECT_EQ(MKSLine("20240303090507123ABC"), QByteArray("MKS 20240303090507123ABC \r\n"));
    // Blanks separate the parts of a line, so one inside a field has to be escaped, and the
    // percent sign with it.
    EXPECT_EQ(SessionLine("CFS", "S 1=%"), QByteArray("CFS S%201%61%25\r\n"));
    EXPECT_EQ(SessionLine("EXS", "S1"), QByteArray("EXS S1\r\n"));
    EXPECT_EQ(TYPLine("org.kim", "S1"), QByteArray("TYP org.kim S1\r\n"));
    // A local-text id goes as its code page 949 bytes.
    EXPECT_EQ(TYPLine(Cp949::fromUnicode(QStringLiteral("김")), "S1"), QByteArray("TYP \xB1\xE8 S1\r\n"));
}

TEST(ChatLines, ChatPacketReadsBackFieldByField)
{
    TChatLine line;
    line.WindowKey = "20240303090507123ABC";
    line.SessionCode = "S77";
    line.SenderId = "org.kim";
    line.SenderName = Cp949::fromUnicode(QStringLiteral("김철수"));
    line.Rtf = "{\\rtf1 hello}";
    line.PlainText = QStringLiteral("hello");
    line.Font = QFont(QStringLiteral("굴림"), 10);
    line.Font.setBold(true);
    line.Color = QColor(255, 0, 0);
    line.ServerTime = QDateTime(QDate(2024, 3, 3), QTime(9, 5, 7));
    line.FormWidth = 407;
    line.FormHeight = 450;

    // WhisperId alone decides whether the line is a whisper: WhisperName is filled in both rounds,
    // yet the first must leave RecvID empty.
    for (bool whisper : {false, true}) {
        line.WhisperId = whisper ? QStringLiteral("org.lee") : QString();
        line.WhisperName = QStringLiteral("이영희");
        line.OwnId = QStringLiteral("org.kim");
        line.OwnName = QStringLiteral("김철수");
        const auto packet = MakeChatPacket(line);
        ASSERT_EQ(packet->Frames.size(), 1);
        const TMsgPacketRecv read(packet->Frames.first(), true);
        // Stops here if the frame could not be read, since the field checks below would then say
        // nothing useful.
        ASSERT_FALSE(read.Frame.isEmpty());
        EXPECT_EQ(read.Packet.MessageKind, "2");
        EXPECT_EQ(read.Packet.S2, "");
        EXPECT_EQ(read.Packet.UniqueCode, line.WindowKey);
        EXPECT_EQ(read.Packet.SessionCode, "S77");
        EXPECT_EQ(read.Packet.SenderID, "org.kim");
        EXPECT_EQ(read.Packet.SenderName, line.SenderName);
        EXPECT_EQ(read.Packet.ReserveDate, "");
        EXPECT_EQ(read.Header.MessageType, QStringLiteral("TEXT"));
        EXPECT_EQ(read.Header.ContentType, QStringLiteral("text/plain; charset=UTF-8"));
        EXPECT_EQ(read.Header.Font.Name, QStringLiteral("굴림"));
        EXPECT_EQ(read.Header.Font.Size, 10);
        EXPECT_EQ(read.Header.Font.Style, FontBold);
        // The colour travels with red in the lowest byte, so QColor(255, 0, 0) reads back as
        // 0x0000FF.
        EXPECT_EQ(read.Header.Font.Color, 0x0000FF);
        EXPECT_EQ(read.Header.Date, QStringLiteral("2024-03-03 09:05:07"));
        EXPECT_EQ(read.Header.FormSize, QStringLiteral("407 450"));
        EXPECT_EQ(read.Header.ConfirmMSG, QString());
        EXPECT_EQ(read.Header.PlainMessage, QStringLiteral("hello"));
        EXPECT_EQ(read.BodyText, "{\\rtf1 hello}");
        if (whisper) {
            // The target comes first, then the sender's own id, each with a blank before it.
            EXPECT_EQ(read.Header.RecvID, " org.lee org.kim");
            // Names keep the order of the ids and are encoded from UTF-8, unlike SenderName, which
            // stays in code page 949.
            EXPECT_EQ(read.Header.RecvName, " " + EncodeDOP(QStringLiteral("이영희").toUtf8()) + " " +
                                                EncodeDOP(QStringLiteral("김철수").toUtf8()));
        } else {
            EXPECT_EQ(read.Header.RecvID, "");
        }
    }
}
