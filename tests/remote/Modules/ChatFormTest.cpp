// The chat window on a guest chat module over a recording portal client: received pieces in a
// participant's box and the log, own typing and pasting and what goes out, the colour cycle,
// beeps before the chat is ready, the end of a chat on an error, and history files.
#include "core/RichEdit.h"
#include "fakes/FileSizeLimit.h"
#include "fakes/RecordingPortalClient.h"
#include "platform/Messages.h"
#include "remote/Lib/RmtContainers.h"
#include "remote/Modules/RdUserChatField.h"
#include "remote/Modules/rdChatForm.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

// The first colour of the cycle, so the first participant to appear in a window is drawn in it.
const QColor Maroon(128, 0, 0);

// A chat form wired to a guest module whose client records what is sent, so no network is needed.
// The chat stays unready until Start(), which lets a test look at the state before it.
struct ChatWindow
{
    ChatWindow()
    {
        module.SetClient(&client);
        form->Beep = [this] { ++beeps; };
        form->myUI.SetUserName(QStringLiteral("hana"));
        form->myUI.SetModule(&module);
    }
    // The form goes first, while the module, the client and the counter its Beep handler uses are
    // still alive. If the form is already gone the QPointer is null and the delete does nothing.
    ~ChatWindow() { delete form.data(); }
    // Hands the form one of its own messages, with the user name first and the text second, and
    // runs the event loop so that the effect is there on return.
    void Post(quint32 msg, const QString &first, const QString &second = QString())
    {
        platform::PostMessage(form, msg, 0, 0, QStringList{first, second});
        QApplication::processEvents();
    }
    void Start() { Post(TrdChatForm::WmInitChat, QString()); }
    // The pieces sent to the room since the last call.
    QStringList Sent()
    {
        // Only function calls that decode are kept, each reduced to its text argument "s". The
        // record is then cleared, so tests also call this just to drop what was sent so far.
        QStringList pieces;
        for (const QString &code : client.SentTo(QStringLiteral("hana"))) {
            const auto value = TRmtValue::FromCode(code.toUtf8());
            if (value && value->GetFunctionInfo())
                pieces << value->GetFunctionInfo()->GetText(QStringLiteral("s"));
        }
        client.TakeSent();
        return pieces;
    }
    QStringList LogLines() const { return form->ChatLog()->toPlainText().split(QLatin1Char('\n')); }
    // The format of the log line with that text.
    QTextCharFormat LineFormat(const QString &text) const
    {
        // Finds the first block whose whole text matches, indent included, and reads its first
        // fragment; a line with mixed formats would show only its beginning. A missing line fails
        // the test and yields a default format.
        for (QTextBlock block = form->ChatLog()->document()->begin(); block.isValid(); block = block.next())
            if (block.text() == text)
                return block.begin().fragment().charFormat();
        ADD_FAILURE() << "no log line " << text.toStdString();
        return {};
    }
    // One key press per character, so "\r" and "\b" act as Enter and Backspace.
    void Type(const QString &keys)
    {
        for (const QChar c : keys)
            form->FormKeyPress(c);
    }

    RecordingPortalClient client{QStringLiteral("vera")};
    TRmtPChat module;
    QPointer<TrdChatForm> form{new TrdChatForm};
    int beeps = 0;
};

} // namespace

TEST(ChatForm, ReceivedPiecesShowInTheBoxAndCompleteLinesInTheLog)
{
    ChatWindow chat;
    chat.Start();
    EXPECT_EQ(chat.form->windowTitle(), "Chat - hana");
    EXPECT_EQ(chat.form->MyChatBox()->BoxName(), "vera");
    struct Step
    {
        QString piece, current, status, lastLine;
    };
    const QString long3000(3000, QLatin1Char('z'));
    // The rows build on one another in the same window. A one-character piece is a keystroke: "h"
    // and "i" collect in the current line until the CR moves "hi" to the last line. A longer piece
    // counts as a finished line at once, and character 1 only sets the typing status.
    const Step steps[] = {
        {"h", "h", "~", ""},
        {"i", "hi", "~", ""},
        {"\r", "", "~", "hi"},
        {QString(QChar(1)), "", "Typing ...", "hi"},
        {"hello", "", "~", "hello"},
        {"a", "a", "~", "hello"},
        {"\b", "", "~", "hello"},
        {long3000, "", "~", long3000.left(2048) + "..."},
    };
    for (const Step &step : steps) {
        chat.Post(TrdChatForm::WmPiece, QStringLiteral("hana"), step.piece);
        TRdUserChatField *box = chat.form->UserBox(QStringLiteral("hana"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Current(), step.current) << step.piece.left(8).toStdString();
        EXPECT_EQ(box->Status(), step.status) << step.piece.left(8).toStdString();
        EXPECT_EQ(box->LastLine(), step.lastLine) << step.piece.left(8).toStdString();
    }
    EXPECT_EQ(chat.form->UserBox("hana")->LastLineLabel()->text(), long3000.left(2048) + "...");
    // The name heads the first line and is not repeated while the same person goes on. The "a"
    // that was erased leaves no trace, and the long line is logged in full although the box cuts
    // it at 2048 characters.
    EXPECT_EQ(chat.LogLines(), QStringList({"hana has JOINED the Chat.", "hana:", "   hi", "   hello", "   " + long3000}));
    const QTextCharFormat line = chat.LineFormat("   hi");
    EXPECT_EQ(line.fontWeight(), QFont::Bold);
    EXPECT_EQ(line.foreground().color(), Maroon);
    EXPECT_EQ(chat.LineFormat("hana:").fontWeight(), QFont::Normal);
    EXPECT_EQ(chat.LineFormat("hana:").foreground().color(), QColor(128, 128, 128));
    // The window is in the background: each piece beeps.
    EXPECT_EQ(chat.beeps, 8);
}

TEST(ChatForm, OwnTypingGoesOutAsPiecesOrWholeLines)
{
    ChatWindow chat;
    chat.Start();
    // Drops whatever starting the chat sent, so the first row sees its own keys alone.
    chat.Sent();
    struct Step
    {
        bool hideTyping;
        QString keys;
        QStringList sent;
    };
    // With typing hidden, the first key sends character 1 as a sign of typing and later keys send
    // nothing until Enter sends the whole line. Row three leaves "ok" pending for the lone CR of
    // row four. Erasing the line back to empty sends character 0 to take the sign back.
    const Step steps[] = {
        {false, "hi\r", {"h", "i", "\r"}},
        {false, "ab\b\r", {"a", "b", "\b", "\r"}},
        {true, "ok", {QString(QChar(1))}},
        {true, "\r", {"ok"}},
        // A single character would arrive as a typed one; the CR makes it a line.
        {true, "x\r", {QString(QChar(1)), "x", "\r"}},
        {true, "y\b", {QString(QChar(1)), QString(QChar(0))}},
    };
    for (const Step &step : steps) {
        // The button toggles, so it is clicked only when the row wants the other state. The one
        // switch falls where no line is pending, since a pending line would be sent by switching
        // hiding off.
        if (chat.form->HideTyping() != step.hideTyping)
            chat.form->btnHideTypingClick();
        chat.Type(step.keys);
        EXPECT_EQ(chat.Sent(), step.sent) << step.keys.toStdString();
    }
    // "ab\b" is logged as it stood at Enter, as "a", and "y\b" is not logged at all.
    EXPECT_EQ(chat.LogLines(), QStringList({"vera:", "   hi", "   a", "   ok", "   x"}));
    EXPECT_EQ(chat.LineFormat("   hi").fontWeight(), QFont::Normal);

    // Switching hiding off with a pending line sends it whole.
    chat.Type("pq");
    // Removes the typing sign that "pq" caused, leaving just what the click sends.
    chat.Sent();
    chat.form->btnHideTypingClick();
    EXPECT_EQ(chat.Sent(), QStringList{"pq"});
    EXPECT_EQ(chat.form->MyChatBox()->LastLine(), "pq");
}

TEST(ChatForm, PastedTextGoesAsOneLine)
{
    ChatWindow chat;
    chat.Start();
    chat.Sent();
    QApplication::clipboard()->setText(QStringLiteral("x\r\n"));
    // Character 22 is what Ctrl+V produces, so the form takes it as a paste. The line break at the
    // end of the clipboard text turns into a single space.
    chat.form->FormKeyPress(QChar(22));
    EXPECT_EQ(chat.Sent(), QStringList{"x "});
    const QString long3000(3000, QLatin1Char('q'));
    QApplication::clipboard()->setText(long3000);
    // Leaves a half-typed line for the paste to meet. Its keys have already gone out one by one,
    // so the paste sends only its own text, yet the log closes "ab" as a line of its own first.
    chat.Type("ab");
    chat.Sent();
    chat.form->FormKeyPress(QChar(22));
    EXPECT_EQ(chat.Sent(), QStringList{long3000});
    // The own box cuts at 2048 characters like a participant's box, but puts a space before the
    // dots.
    EXPECT_EQ(chat.form->MyChatBox()->LastLine(), long3000.left(2048) + " ...");
    EXPECT_EQ(chat.LogLines(), QStringList({"vera:", "   x ", "   ab", "   " + long3000}));
    // A clipboard holding nothing but a line break sends nothing.
    QApplication::clipboard()->setText(QStringLiteral("\n"));
    chat.form->FormKeyPress(QChar(22));
    EXPECT_EQ(chat.Sent(), QStringList());
}

TEST(ChatForm, TheSixthParticipantTakesTheFirstColourAgain)
{
    ChatWindow chat;
    chat.Start();
    QList<QColor> colours;
    // Five colours are handed out in order of arrival, so u6 wraps round to the colour of u1.
    for (int i = 1; i <= 6; ++i) {
        chat.Post(TrdChatForm::WmUserJoined, QStringLiteral("u%1").arg(i));
        colours << chat.form->UserBox(QStringLiteral("u%1").arg(i))->HeaderColor();
    }
    EXPECT_EQ(colours, QList<QColor>({Maroon, QColor(0, 0, 128), QColor(0, 128, 0), QColor(128, 0, 128), QColor(0, 128, 128), Maroon}));
    // The title follows the latest arrival.
    EXPECT_EQ(chat.form->windowTitle(), "Chat - u6");
    EXPECT_EQ(chat.LineFormat("u2 has JOINED the Chat.").foreground().color(), QColor(0, 0, 128));
    chat.Post(TrdChatForm::WmUserLeft, QStringLiteral("u2"));
    EXPECT_EQ(chat.form->UserBox(QStringLiteral("u2")), nullptr);
    // The leaving line is maroon whoever leaves: u2's own colour, used for the joining line, was
    // navy.
    EXPECT_EQ(chat.LineFormat("u2 has LEFT the Chat.").foreground().color(), Maroon);
}

TEST(ChatForm, KeysBeforeTheChatIsReadyOnlyBeep)
{
    ChatWindow chat;
    // No Start() here, so all three keys, the CR among them, are refused with one beep each.
    chat.Type("ab\r");
    EXPECT_EQ(chat.beeps, 3);
    EXPECT_EQ(chat.Sent(), QStringList());
    EXPECT_FALSE(chat.form->ChatReady());
}

TEST(ChatForm, APortalErrorEndsTheChatAndUnlinks)
{
    ChatWindow chat;
    chat.Start();
    // Leaves hana with an unfinished "x" and adds mina after her, so both the order of leaving and
    // the handling of a pending line can be seen.
    chat.Post(TrdChatForm::WmPiece, QStringLiteral("hana"), QStringLiteral("x"));
    chat.Post(TrdChatForm::WmUserJoined, QStringLiteral("mina"));
    chat.form->myUI.CallError(nullptr);
    // The end of the chat is checked only after the queued events have run, as Post() does for its
    // messages.
    QApplication::processEvents();
    EXPECT_EQ(chat.form->windowTitle(), "(DISCONNECTED) Chat - hana");
    // The form lets go of the module on an error, while the title keeps the name of the room.
    EXPECT_EQ(chat.form->myUI.Module(), nullptr);
    EXPECT_FALSE(chat.form->ChatReady());
    EXPECT_EQ(chat.form->UserBoxesInOrder().size(), 0);
    const QStringList lines = chat.LogLines();
    // Last box first; a pending line is logged before its writer leaves.
    EXPECT_EQ(lines.mid(lines.size() - 4), QStringList({"mina has LEFT the Chat.", "hana:", "   x", "hana has LEFT the Chat."}));
    EXPECT_EQ(chat.form->MyChatBox()->Status(), "  ");
}

// A history that cannot be written whole (a full disk, a file-size limit) keeps the file the
// person chose as it was and tells them why.
TEST(ChatForm, AHistoryThatCannotBeWrittenWholeKeepsTheOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    ChatWindow chat;
    chat.Start();
    chat.Post(TrdChatForm::WmPiece, QStringLiteral("hana"), QStringLiteral("hi there"));
    const QString path = dir.path() + QStringLiteral("/talk.hst");
    // Shorter than the 64-byte limit below, so the old file itself fits and only the new history
    // runs into it.
    const QByteArray good = "{\\rtf1 saved before}";
    {
        // The inner scope closes the file, so its bytes are on disk before the save is tried.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(good);
    }
    QStringList errors;
    chat.form->ShowError = [&](QWidget *, const QString &text) {
        errors << text;
    };
    // The error text is compared inside the callback, because only its bool comes back. An empty
    // optional means there is no result at all, which is why has_value() is asserted before the
    // value is read.
    const auto told = runUnderFileSizeLimit(
        64, [&] { return !chat.form->SaveHistory(path) && errors == QStringList{QStringLiteral("File too large")}; });
    ASSERT_TRUE(told.has_value());
    EXPECT_TRUE(*told) << "the failure was not reported with its reason";
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Byte for byte the old content: neither emptied nor partly overwritten.
    EXPECT_EQ(kept.readAll(), good);
}

TEST(ChatForm, HistoryFilesKeepColoursAndBoldAndRefuseWhatIsTooLarge)
{
    QTemporaryDir dir;
    ChatWindow chat;
    chat.Start();
    chat.Post(TrdChatForm::WmPiece, QStringLiteral("hana"), QStringLiteral("hi there"));
    chat.Type("ok\r");
    const QString path = dir.path() + QStringLiteral("/talk");
    // The path has no extension here; saving adds ".hst", as the next open relies on.
    ASSERT_TRUE(chat.form->SaveHistory(path));
    QFile saved(path + QStringLiteral(".hst"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("{\\rtf"));

    // A second window that was never started: loading a history does not need a ready chat.
    ChatWindow other;
    QStringList errors;
    other.form->ShowError = [&](QWidget *, const QString &text) { errors << text; };
    ASSERT_TRUE(other.form->LoadHistory(path + QStringLiteral(".hst")));
    EXPECT_EQ(other.LogLines(), chat.LogLines());
    EXPECT_EQ(other.LineFormat("   hi there").fontWeight(), QFont::Bold);
    EXPECT_EQ(other.LineFormat("   hi there").foreground().color(), Maroon);
    EXPECT_EQ(other.LineFormat("   ok").fontWeight(), QFont::Normal);

    QFile plain(dir.path() + QStringLiteral("/plain.hst"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("just text");
    // Closing flushes the text, which would otherwise still sit in the buffer when the form reads
    // the file.
    plain.close();
    ASSERT_TRUE(other.form->LoadHistory(plain.fileName()));
    // Text without an RTF header is taken as plain text, and a load replaces the log instead of
    // adding to it.
    EXPECT_EQ(other.LogLines(), QStringList{"just text"});

    QFile big(dir.path() + QStringLiteral("/big.hst"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte above the limit, the smallest size that must be refused.
    big.write(QByteArray(TrdChatForm::MaxHistoryFile + 1, 'a'));
    big.close();
    EXPECT_FALSE(other.form->LoadHistory(big.fileName()));
    EXPECT_EQ(errors, QStringList{"The history file is larger than 8 MB: big.hst"});
    // The refused file leaves the log as the previous load made it.
    EXPECT_EQ(other.LogLines(), QStringList{"just text"});
}
