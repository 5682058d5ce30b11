// lee in this test's window, kim in a program of his own (ChatPeer.h). While lee has a line typed
// in his chat with kim and a note to kim written (title, text and a file), the server closes lee's
// session connection, as a cut network does: both windows stay with what they hold, the chat says
// kim cannot be reached, and nothing goes or is said to have gone while lee is not signed in. After
// the sign-in again the line reaches kim in a new session and the note goes with its file. A lock
// and an unlock keep both windows as they were. A sign-out lee chooses keeps the typed line as not
// delivered and leaves the note open with its text. At the cut the chat's view shows that line at
// its end, however long the chat, and its info line says nothing more of kim.
#include "ChatPeer.h"
#include "conversations/SendMsgAttachments.h"
#include "conversations/uSendMsgFrm.h"
#include "core/SiteSettings.h"
#include "fakes/LoopbackAddress.h"
#include "history/HistoryRecords.h"
#include "history/HistoryServices.h"
#include "testserver/FileServer.h"
#include "transfer/DmFileEncrypt.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <ostream>
#include <string>

namespace {

const QString LostText = QStringLiteral("서버와의 연결이 끊어져 상대방에게 대화를 보낼 수 없습니다.");
const QString SignedOutText = QStringLiteral("로그아웃되어 상대방에게 대화를 보낼 수 없습니다.");
const QString NotConnectedLine = QStringLiteral("서버와 연결되어 있지 않아 대화를 보내지 못했습니다.");
const QString NotConnectedNote = QStringLiteral("서버와 연결되어 있지 않아 쪽지를 보낼 수 없습니다.");
const QString UndeliveredMark = QStringLiteral("보내지 못한 대화: ");
const QString NoteTitle = QStringLiteral("회의 자료");
const QString NoteBody = QStringLiteral("내일 회의 전에 읽어 주세요");
const QString Typed = QStringLiteral("연결이 끊겨도 남는 말");

class KeptWindows : public TwoMessengers
{
protected:
    KeptWindows()
        : TwoMessengers(orlin::test::Loopback(134))
    {}
    void SetUp() override
    {
        TwoMessengers::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(temp.isValid());
        const SiteAccount account = SiteSettings::process().fileServerAccount();
        files = std::make_unique<testserver::FileServer>(
            testserver::FileServer::Options{address, testserver::FileServer::DefaultPort,
                                            temp.filePath(QStringLiteral("files")), account.User, account.Password});
        ASSERT_TRUE(files->Listen()) << files->Error().toStdString();
        // Attachments are encrypted before they are uploaded.
        if (!DmFileEncrypt)
            DmFileEncrypt = &encrypt;
    }
    void TearDown() override
    {
        for (TFrm_SendMsg *c : std::vector<TFrm_SendMsg *>(TFrm_SendMsg::Forms()))
            delete c;
        TwoMessengers::TearDown();
        if (DmFileEncrypt == &encrypt)
            DmFileEncrypt = nullptr;
        files.reset();
    }

    // lee's chat with kim, kim in it and a first line through, then a line typed and not sent.
    void StartChatAndType()
    {
        StartKim();
        if (HasFatalFailure())
            return;
        chat = qobject_cast<TFrm_Dialog *>(window->OpenDialogWindow({Kim()}).Window);
        ASSERT_FALSE(chat.isNull());
        ASSERT_TRUE(spinUntil([&] { return TBuddyInfoList::CountArrBuddyInfo(chat->SessionMembers) == 1; }, 20000))
            << kim->Output();
        session = chat->SessionCode;
        Write(chat, QStringLiteral("처음 인사"));
        ASSERT_TRUE(kim->Told(QStringLiteral("SHOWS "), QStringLiteral("처음 인사"), 20000)) << kim->Output();
        // Korean comes composed: one key event carries the text the input method made.
        QTest::sendKeyEvent(QTest::Click, chat->MREdt_Contents, Qt::Key_unknown, Typed, Qt::NoModifier);
        ASSERT_EQ(chat->MREdt_Contents->PlainText(), Typed);
    }
    // A note to kim being written: a title, a text and a file.
    void WriteNote(bool withFile)
    {
        composer = qobject_cast<TFrm_SendMsg *>(Windows().CreateSendMsg(nullptr));
        ASSERT_FALSE(composer.isNull());
        ASSERT_EQ(composer->AddRecvBuddy(Kim(), true), 1);
        composer->EditTitle->setText(NoteTitle);
        composer->MREdt_Contents->setPlainText(NoteBody);
        if (withFile) {
            AllowAttachments();
            QFile file(temp.filePath(QStringLiteral("회의록.txt")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("minutes " + QByteArray(3000, 'm'));
            file.close();
            ASSERT_TRUE(composer->AddAttachFiles({file.fileName()}, false));
        }
        composer->show();
    }
    static void AllowAttachments()
    {
        UserInfo->MaxAttachCount = 10;
        UserInfo->MaxAttachSize = 10 * 1024000;
    }
    // Both windows open and showing what they held.
    void ExpectBothKept(int files)
    {
        ASSERT_FALSE(chat.isNull());
        EXPECT_TRUE(chat->isVisible());
        EXPECT_EQ(chat->MREdt_Contents->PlainText(), Typed);
        ASSERT_FALSE(composer.isNull());
        EXPECT_TRUE(composer->isVisible());
        EXPECT_EQ(composer->EditTitle->text(), NoteTitle);
        EXPECT_EQ(composer->MREdt_Contents->PlainText().trimmed(), NoteBody);
        EXPECT_EQ(composer->Attachments()->Count(), files);
    }
    // The server closes lee's session connection; the sign-in again waits for the test's clock.
    void CutLeesConnection()
    {
        window->ReLogin()->Tm_ReLogin()->setInterval(3600000); // the test is the clock
        // The sign-in again asks for the presence of lee's people, as the program does.
        window->recordSendBSN = false;
        service->DropSession(DemoId(QStringLiteral("lee")));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 1; }, 10000));
        QCoreApplication::processEvents();
    }
    // While signed out, neither the line nor the note goes, and each says why.
    void NothingGoesWhileSignedOut()
    {
        const qsizetype notes = messageServer->Notes().size();
        const qsizetype told = boxes.size();
        QTest::keyClick(chat->MREdt_Contents, Qt::Key_Return);
        EXPECT_TRUE(View(chat).contains(NotConnectedLine)) << View(chat).toStdString();
        EXPECT_EQ(chat->MREdt_Contents->PlainText(), Typed);
        composer->Btn_SendClick();
        ASSERT_EQ(boxes.size(), told + 1);
        EXPECT_TRUE(boxes.last().startsWith(NotConnectedNote)) << boxes.last().toStdString();
        EXPECT_FALSE(composer->Sending);
        EXPECT_EQ(messageServer->Notes().size(), notes);
    }
    // The lines of a session stored as not delivered.
    QStringList Undelivered(const QByteArray &code)
    {
        int skip = 0;
        QStringList senders;
        QList<THistoryPacketData> lines;
        window->DmHistory()->ViewInDialog(QString::fromUtf8(code), skip, senders, lines);
        QStringList texts;
        for (const THistoryPacketData &line : lines)
            if (line.ContentsType == "F" && QString::fromUtf8(line.Packet).startsWith(UndeliveredMark))
                texts << QString::fromUtf8(line.Packet);
        return texts;
    }

    QTemporaryDir temp;
    std::unique_ptr<testserver::FileServer> files;
    TDmFileEncrypt encrypt;
    QPointer<TFrm_Dialog> chat;
    QPointer<TFrm_SendMsg> composer;
    QByteArray session;
};

} // namespace

TEST_F(KeptWindows, ACutConnectionKeepsTheTypedLineAndTheNoteAndBothGoAfterTheSignInAgain)
{
    StartChatAndType();
    ASSERT_FALSE(HasFatalFailure());
    WriteNote(true);
    ASSERT_FALSE(HasFatalFailure());

    // The control: a lock and an unlock keep both windows as they were.
    window->MI_Tool_LockClick();
    ASSERT_TRUE(UserInfo->Locked);
    EXPECT_FALSE(chat->isVisible());
    window->MI_Tool_LockClick();
    QWidget *prompt = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("Frm_LockPrompt") && top->isVisible())
                prompt = top;
        return prompt != nullptr;
    }));
    auto *password = prompt->findChild<QLineEdit *>(QStringLiteral("Edt_Password"));
    ASSERT_NE(password, nullptr);
    QTest::keyClicks(password, QStringLiteral("orlin1234"));
    QTest::keyClick(password, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !UserInfo->Locked; }));
    ExpectBothKept(1);

    CutLeesConnection();
    ASSERT_FALSE(HasFatalFailure());
    ExpectBothKept(1);
    ASSERT_FALSE(HasFatalFailure());
    // The chat says kim cannot be reached.
    EXPECT_TRUE(View(chat).contains(LostText)) << View(chat).toStdString();
    NothingGoesWhileSignedOut();

    // Signed in again, the line goes to kim in a new session.
    const qsizetype notes = messageServer->Notes().size();
    CountDownToTheSignInAgain();
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }, 10000)) << ReadLog("ERROR").toStdString();
    ASSERT_TRUE(spinUntil([&] { return IsOnlineStatus(Kim().StatusCode()); }, 10000));
    ASSERT_FALSE(chat.isNull());
    QTest::keyClick(chat->MREdt_Contents, Qt::Key_Return);
    EXPECT_TRUE(kim->Told(QStringLiteral("SHOWS "), Typed, 20000)) << kim->Output();
    EXPECT_FALSE(chat->SessionCode.isEmpty());
    EXPECT_NE(chat->SessionCode, session);
    EXPECT_TRUE(chat->MREdt_Contents->PlainText().isEmpty());

    // The note goes with its file and is told to kim.
    ASSERT_FALSE(composer.isNull());
    AllowAttachments();
    composer->Btn_SendClick();
    ASSERT_TRUE(spinUntil([&] { return composer.isNull(); }, 15000))
        << boxes.join('|').toStdString() << composer->Lbl_Status->text().toStdString()
        << ReadLog("ERROR").toStdString();
    ASSERT_EQ(messageServer->Notes().size(), notes + 1);
    const testserver::MessageServer::Note &note = messageServer->Notes().last();
    EXPECT_EQ(note.Recipients, QStringList{DemoId(QStringLiteral("kim"))});
    EXPECT_EQ(files->Uploads().size(), 1);
    const QByteArray notice = DemoId(QStringLiteral("lee")).toUtf8() + '>' + DemoId(QStringLiteral("kim")).toUtf8() +
                              ",, NMS " + address.toUtf8() + ' ' + EncodeDOP(note.SessionCode) + "\r\n";
    EXPECT_TRUE(spinUntil([&] { return service->RelayedBodies().contains(notice); }, 5000))
        << service->RelayedBodies().join('|').constData();
}

// A service going down whole may end lee's message-server connection before his session's: the
// windows stay all the same, and no box says they close.
TEST_F(KeptWindows, AServiceGoingDownWholeKeepsTheWindowsWhenTheMessageServerEndsFirst)
{
    StartChatAndType();
    ASSERT_FALSE(HasFatalFailure());
    WriteNote(false);
    ASSERT_FALSE(HasFatalFailure());

    const qsizetype told = boxes.size();
    messageServer->Disconnect(DemoId(QStringLiteral("lee")));
    QTest::qWait(300);
    CutLeesConnection();
    ASSERT_FALSE(HasFatalFailure());
    QTest::qWait(window->MSDropGraceMs + 500);
    ExpectBothKept(0);
    EXPECT_EQ(boxes.size(), told) << boxes.join(QLatin1Char('|')).toStdString();
}

TEST_F(KeptWindows, ASignOutKeepsTheTypedLineAsNotDeliveredAndLeavesTheNoteOpen)
{
    StartChatAndType();
    ASSERT_FALSE(HasFatalFailure());
    WriteNote(false);
    ASSERT_FALSE(HasFatalFailure());

    const qsizetype told = boxes.size();
    window->MI_File_LogoutClick();
    ASSERT_TRUE(spinUntil([&] { return chat.isNull(); }, 5000));
    // The close says where the line went.
    ASSERT_EQ(boxes.size(), told + 1) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(boxes.last().startsWith(QStringLiteral("상대방에게 보내지 못한 대화를 메시지 보관함에 저장했습니다.")))
        << boxes.last().toStdString();
    EXPECT_TRUE(boxes.last().contains(Typed));

    // The note stays with its text, and does not go while nobody is signed in.
    ASSERT_FALSE(composer.isNull());
    EXPECT_TRUE(composer->isVisible());
    EXPECT_EQ(composer->EditTitle->text(), NoteTitle);
    EXPECT_EQ(composer->MREdt_Contents->PlainText().trimmed(), NoteBody);
    composer->Btn_SendClick();
    ASSERT_EQ(boxes.size(), told + 2);
    EXPECT_TRUE(boxes.last().startsWith(NotConnectedNote)) << boxes.last().toStdString();

    // Signed in again, lee finds the line in the history of the chat as not delivered.
    SignIn(QStringLiteral("lee"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Undelivered(session), QStringList{UndeliveredMark + Typed});
}

// What the chat says when its session ends with the connection: a drop says the connection was
// lost; a sign-out lee chose says he signed out, as the chat shows it under the box that tells
// where his typed line went.
struct SessionEnd
{
    const char *Name;
    bool SignOut;
    const QString &Said;
    const QString &NotSaid;
    friend void PrintTo(const SessionEnd &end, std::ostream *os) { *os << end.Name; }
};

class ChatAtTheEnd : public KeptWindows, public ::testing::WithParamInterface<SessionEnd>
{};

TEST_P(ChatAtTheEnd, SaysWhyNothingMoreGoes)
{
    StartChatAndType();
    ASSERT_FALSE(HasFatalFailure());
    QString shown;
    Windows().Context().Inform = [&](QWidget *, const QString &text) {
        boxes << text;
        if (chat)
            shown = View(chat);
    };
    if (GetParam().SignOut) {
        window->MI_File_LogoutClick();
        ASSERT_TRUE(spinUntil([&] { return chat.isNull(); }, 5000));
        ASSERT_FALSE(boxes.isEmpty());
    } else {
        ASSERT_NO_FATAL_FAILURE(CutLeesConnection());
        ASSERT_FALSE(chat.isNull());
        shown = View(chat);
    }
    EXPECT_TRUE(shown.contains(GetParam().Said)) << shown.toStdString();
    EXPECT_FALSE(shown.contains(GetParam().NotSaid)) << shown.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ends, ChatAtTheEnd,
                         ::testing::Values(SessionEnd{"ADrop", false, LostText, SignedOutText},
                                           SessionEnd{"ASignOut", true, SignedOutText, LostText}),
                         [](const auto &info) { return std::string(info.param.Name); });

namespace {

// lee's chat with kim: so many of lee's lines and one of kim's before each cut, the cuts before the
// last one each followed by the sign-in again; kim typing his next line at the last cut, or not.
struct CutChat
{
    int Lines;
    int SignInsAgain;
    bool KimTyping;
    bool MessageServerFirst = false;
};

// Test names stay the same from build to build.
void PrintTo(const CutChat &chat, std::ostream *os)
{
    *os << chat.Lines << " lines, " << chat.SignInsAgain << " sign-ins again" << (chat.KimTyping ? ", kim typing" : "")
        << (chat.MessageServerFirst ? ", message server first" : "");
}

class KeptWindowsView : public KeptWindows, public testing::WithParamInterface<CutChat>
{
protected:
    // Whether the end of the view is drawn inside it: what was written last can be read.
    static bool EndInSight(TFrm_Dialog *chat)
    {
        QTextCursor end(chat->MRedt_View->document());
        end.movePosition(QTextCursor::End);
        return chat->MRedt_View->viewport()->rect().contains(chat->MRedt_View->cursorRect(end));
    }
    // Whether the window on the screen shows the view as the view would paint itself now: nothing
    // written into it is left unpainted.
    static bool DrawnAsWritten(TFrm_Dialog *chat)
    {
        QWidget *port = chat->MRedt_View->viewport();
        const QPoint at = port->mapTo(chat, QPoint(0, 0));
        const QImage shown =
            chat->screen()->grabWindow(chat->winId(), at.x(), at.y(), port->width(), port->height()).toImage();
        const QImage painted = port->grab().toImage();
        return shown.convertToFormat(QImage::Format_RGB32) == painted.convertToFormat(QImage::Format_RGB32);
    }
    // lee's lines, then kim's answer, each shown in lee's view.
    void Talk(int round)
    {
        const auto line = [round](int i) {
            return QStringLiteral("이야기 %1-%2").arg(round).arg(i);
        };
        for (int i = 1; i <= GetParam().Lines; ++i)
            Write(chat, line(i));
        ASSERT_TRUE(spinUntil([&] { return View(chat).contains(line(GetParam().Lines)); }, 20000))
            << View(chat).toStdString() << ReadLog("ERROR").toStdString();
        const QString answer = QStringLiteral("잘 받았어요 %1").arg(round);
        kim->Command(QStringLiteral("SAY ") + answer);
        ASSERT_TRUE(spinUntil([&] { return View(chat).contains(answer); }, 20000)) << kim->Output();
        EXPECT_TRUE(chat->Lbl_Info->text().startsWith(QStringLiteral("마지막 메시지 받은 시각")));
    }
    void SignInAgain(int round)
    {
        CountDownToTheSignInAgain();
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }, 10000)) << ReadLog("ERROR").toStdString();
        ASSERT_TRUE(spinUntil([&] { return IsOnlineStatus(Kim().StatusCode()); }, 10000));
        // The next line makes the new session; lee goes on once kim has it.
        const QString back = QStringLiteral("다시 왔어요 %1").arg(round);
        Write(chat, back);
        ASSERT_TRUE(kim->Told(QStringLiteral("SHOWS "), back, 20000)) << kim->Output();
        ASSERT_TRUE(spinUntil([&] { return View(chat).contains(back); }, 20000));
    }
};

} // namespace

// At the cut the line saying kim cannot be reached is drawn at the end of the view, however long
// the chat and however many sign-ins again it went through, and the info line over it no longer
// speaks of kim (his last line's time, his typing) while the sign-in again counts down.
TEST_P(KeptWindowsView, TheCutIsDrawnAtTheEndOfTheViewAndTheInfoLineIsCleared)
{
    StartKim();
    ASSERT_FALSE(HasFatalFailure());
    chat = qobject_cast<TFrm_Dialog *>(window->OpenDialogWindow({Kim()}).Window);
    ASSERT_FALSE(chat.isNull());
    ASSERT_TRUE(spinUntil([&] { return TBuddyInfoList::CountArrBuddyInfo(chat->SessionMembers) == 1; }, 20000))
        << kim->Output();
    EXPECT_TRUE(chat->isVisible());
    for (int round = 0; round < GetParam().SignInsAgain; ++round) {
        Talk(round);
        ASSERT_FALSE(HasFatalFailure());
        CutLeesConnection();
        ASSERT_FALSE(HasFatalFailure());
        SignInAgain(round);
        ASSERT_FALSE(HasFatalFailure());
    }
    Talk(GetParam().SignInsAgain);
    ASSERT_FALSE(HasFatalFailure());
    if (GetParam().KimTyping) {
        kim->Command(QStringLiteral("TYPE 그럼 내일"));
        ASSERT_TRUE(spinUntil([&] { return chat->Lbl_Info->text().contains(QStringLiteral("입력하고")); }, 20000))
            << kim->Output();
    }
    QTest::qWait(100);
    ASSERT_TRUE(EndInSight(chat));
    ASSERT_TRUE(DrawnAsWritten(chat));

    if (GetParam().MessageServerFirst) {
        messageServer->Disconnect(DemoId(QStringLiteral("lee")));
        QTest::qWait(300);
    }
    CutLeesConnection();
    ASSERT_FALSE(HasFatalFailure());
    if (GetParam().MessageServerFirst)
        QTest::qWait(window->MSDropGraceMs + 500);
    // The rest of the typing notice's wait runs out.
    chat->Tm_LastRecvTime->setInterval(50);
    QTest::qWait(300);
    ASSERT_EQ(UserInfo->LoginState, 1);
    EXPECT_TRUE(chat->MRedt_View->document()->lastBlock().text().startsWith(LostText)) << View(chat).toStdString();
    EXPECT_TRUE(EndInSight(chat)) << chat->MRedt_View->verticalScrollBar()->value() << " of "
                                  << chat->MRedt_View->verticalScrollBar()->maximum();
    EXPECT_TRUE(DrawnAsWritten(chat));
    EXPECT_EQ(chat->Lbl_Info->text().toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Chats, KeptWindowsView,
                         testing::Values(CutChat{2, 0, false}, CutChat{2, 0, true}, CutChat{30, 2, true, true}),
                         [](const testing::TestParamInfo<CutChat> &info) {
                             return (info.param.SignInsAgain > 0 ? std::string("LongAfterSignInsAgain")
                                                                 : std::string("Short")) +
                                    (info.param.KimTyping ? "WhileKimTypes" : "") +
                                    (info.param.MessageServerFirst ? "MessageServerFirst" : "");
                         });
