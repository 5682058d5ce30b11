// Codes that come again, as a server hands out a code it handed out before (a restart, or another
// organisation's server): kim's messenger against the test service on a loopback address of its
// own, lee and park on bare links. Whatever the code, kim's history keeps one chat apart from
// another, and one sender's cancellation leaves another sender's note as it was.
#include "BareChatMember.h"
#include "ChatLoopbackFixture.h"
#include "client/MainCenterPages.h"
#include "client/MessageBoxLists.h"
#include "client/MessageBoxTab.h"
#include "conversations/Conversations.h"
#include "conversations/NoteRoad.h"
#include "conversations/uDialogFrm.h"
#include "conversations/uRecvMsgFrm.h"
#include "core/BuddyInfoList.h"
#include "core/MTransparentRichEdit.h"
#include "fakes/LoopbackAddress.h"
#include "history/HistoryServices.h"
#include "protocol/uMsgPacketInfo.h"
#include "testserver/MessageServer.h"
#include "testserver/SessionCommandService.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTextDocument>
#include <algorithm>

namespace {

using Member = BareChatMember;

class RepeatedCodesOnLoopback : public ChatLoopbackFixture
{
protected:
    RepeatedCodesOnLoopback()
        : ChatLoopbackFixture(orlin::test::Loopback(247))
    {}

    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        StartWindow();
        if (HasFatalFailure())
            return;
        SignIn(QStringLiteral("kim"));
        if (HasFatalFailure())
            return;
        for (Member *m : {lee.get(), park.get()}) {
            ASSERT_TRUE(m->link.Login(address));
            m->ms.Pool.TrustServer(address, TCSocket_CT_MS::DefaultPort);
        }
    }
    void TearDown() override
    {
        CloseChats();
        lee.reset();
        park.reset();
        ChatLoopbackFixture::TearDown();
    }

    TBuddyInfo Buddy(const QString &name) const
    {
        const TBuddyInfo *b = UserInfo->BuddyList().FindBuddy(DemoId(name).toUtf8(), "-1", KindSet({1}));
        return b ? *b : TBuddyInfo();
    }
    // kim opens a chat with the member, who enters; each says a line; both leave. The server's
    // session is over then, so its code is free to be handed out again.
    void Chat(Member &member, const QString &name, const QByteArray &code, const QString &theirs, const QString &kims)
    {
        ASSERT_TRUE(spinUntil([&] { return IsOnlineStatus(Buddy(name).StatusCode()); }, 5000));
        messageServer->HandOutNext(code);
        QPointer<TFrm_Dialog> chat = qobject_cast<TFrm_Dialog *>(window->OpenDialogWindow({Buddy(name)}).Window);
        ASSERT_FALSE(chat.isNull());
        ASSERT_TRUE(spinUntil([&] { return !chat->SessionCode.isEmpty(); }, 5000));
        ASSERT_EQ(chat->SessionCode, code);
        member.ms.Acquire(address, TCSocket_CT_MS::SessionLine("ERS", code));
        ASSERT_TRUE(spinUntil([&] { return chat->SessionMembers.size() == 1; }, 5000));
        member.Say(address, code, theirs);
        ASSERT_TRUE(spinUntil([&] { return chat->MRedt_View->document()->toPlainText().contains(theirs); }, 5000));
        chat->MREdt_Contents->setPlainText(kims);
        chat->Btn_SendClick();
        ASSERT_TRUE(spinUntil([&] { return chat->MRedt_View->document()->toPlainText().contains(kims); }, 5000));

        const auto left = Exits();
        member.ms.Acquire(address, TCSocket_CT_MS::SessionLine("EXS", code));
        ASSERT_TRUE(spinUntil([&] { return Exits() == left + 1; }, 5000));
        if (chat)
            chat->close();
        ASSERT_TRUE(spinUntil([&] { return Exits() == left + 2; }, 5000))
            << messageServer->ReceivedLines().join('|').toStdString();
        CloseChats();
    }
    // The member writes kim a note under the code the server hands out next, as a messenger
    // does: the note goes to the message server, and kim's messenger hears of it and fetches it.
    void Writes(Member &member, const QByteArray &code, const QString &text)
    {
        messageServer->HandOutNext(code);
        const QByteArray window = "WK-" + member.ms.User.UserID.toUtf8() + '-' + code;
        ASSERT_NE(member.ms.Acquire(address, TCSocket_CT_MS::MKRLine(window)), nullptr);
        ASSERT_TRUE(spinUntil(
            [&] {
                return !member.ms.CallsOf(QStringLiteral("ReceiveMKR")).filter(QString::fromUtf8(window)).isEmpty();
            },
            5000));
        const QByteArray sender = member.ms.User.UserID.toUtf8();
        QTextDocument body;
        body.setPlainText(text);
        TMsgPacketSend note("1", QByteArray(), window, code, sender, sender, Rtf::Write(body), text, QDateTime(), 0);
        note.AddRecv(DemoId(QStringLiteral("kim")), QStringLiteral("김하늘"));
        note.MakePacket();
        const qsizetype stored = messageServer->Notes().size();
        for (const QByteArray &frame : std::as_const(note.Frames))
            ASSERT_EQ(member.ms.Pool.SendText(address, TCSocket_CT_MS::DefaultPort, frame), 1);
        ASSERT_TRUE(spinUntil([&] { return messageServer->Notes().size() == stored + 1; }, 5000))
            << messageServer->ReceivedLines().join('|').toStdString();
        member.link.Relay(DemoId(QStringLiteral("kim")).toUtf8(), noteroad::NMSLine(address, code));
        ASSERT_TRUE(spinUntil([&] { return !Seen(sender, code).isEmpty(); }, 8000)) << ReadLog("ERROR").toStdString();
    }
    // The message server stopped and started again: it holds no notes now and hands out its codes
    // from the start.
    void RestartMessageServer()
    {
        messageServer.reset();
        testserver::MessageServer::Options messages;
        messages.Address = address;
        messages.IdentificationText = Identification;
        messageServer = std::make_unique<testserver::MessageServer>(directory, messages);
        ASSERT_TRUE(messageServer->Listen()) << messageServer->Error().toStdString();
    }
    // The member cancels his note of the code, as his messenger does; the server tells kim's
    // messenger the code alone. Done once kim's messenger acknowledged it, or said why not.
    void Cancels(Member &member, const QByteArray &code)
    {
        const qsizetype acknowledged = service->Commands().CancelAcknowledged().size();
        const qsizetype refused = ReadLog(QStringLiteral("EVENT")).count(QStringLiteral("none is cancelled"));
        member.link.Line({"MCC", EncodeDOP(code + '|' + DemoId(QStringLiteral("kim")).toUtf8())});
        ASSERT_TRUE(member.link.Heard(QStringLiteral("ReceiveMCC 10")));
        ASSERT_TRUE(spinUntil(
            [&] {
                return service->Commands().CancelAcknowledged().size() > acknowledged ||
                       ReadLog(QStringLiteral("EVENT")).count(QStringLiteral("none is cancelled")) > refused;
            },
            5000));
    }
    // What kim sees of the sender's note of the code: its row in the main window's 받은 쪽지함
    // (its title, or "***" once struck; "unread" while unread), then the text of its window while
    // one shows it.
    QString Seen(const QByteArray &sender, const QByteArray &code)
    {
        TMessageBoxTab *tab = window->MsgBoxTab();
        tab->MImg_MSGbox_RecvMsg_Click();
        tab->Tm_MsgBox_ViewListTimer();
        TMsgBoxListModel *rows = tab->Model(TMessageBoxTab::PageNotes);
        QStringList seen;
        for (int row = 0; row < rows->rowCount(); ++row)
            if (const TMsgHistory *note = rows->Note(row); note->SenderID == sender && note->SessionCode == code) {
                const TMsgBoxRowLook look = MsgBoxRows::NoteLook(*note, {});
                seen << look.Line2.trimmed();
                if (look.Background == MsgBoxRows::Unread)
                    seen << QStringLiteral("unread");
            }
        for (TFrm_RecvMsg *form : TFrm_RecvMsg::Forms())
            if (!form->Closing && form->isVisible() && form->Msg->SenderID == sender && form->Msg->SessionCode == code)
                seen << QStringLiteral("/ ") + form->MREdt_Contents->PlainText().trimmed();
        return seen.join(QLatin1Char(' '));
    }

    // kim steps away and locks his messenger: a note arriving meanwhile is kept unread, with no
    // window and no pop-up, until he is back.
    void Locks()
    {
        window->MI_Tool_LockClick();
        ASSERT_TRUE(UserInfo->Locked);
    }
    // kim is back and types his password into the lock's prompt.
    void Unlocks()
    {
        window->MI_Tool_LockClick();
        QLineEdit *password = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("Frm_LockPrompt") && top->isVisible())
                    password = top->findChild<QLineEdit *>(QStringLiteral("Edt_Password"));
            return password != nullptr;
        }));
        QTest::keyClicks(password, QStringLiteral("orlin1234"));
        QTest::keyClick(password, Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return !UserInfo->Locked; }));
    }
    // The sessions left on the message server, by kim and the others.
    qsizetype Exits() const
    {
        const QByteArrayList lines = messageServer->ReceivedLines();
        return std::count_if(lines.begin(), lines.end(), [](const QByteArray &l) { return l.startsWith("EXS "); });
    }
    // Each chat of kim's history as the message box lists it: its members, then the senders of its
    // lines in order, then the words of its lines; the rows in order, apart by a bar.
    std::string Rows()
    {
        TNoteFilter all;
        all.StartDate = QStringLiteral("2000-01-01 00:00:00");
        all.EndDate = QStringLiteral("2999-12-31 23:59:59");
        QList<TDialogHistory> chats;
        EXPECT_TRUE(window->DmHistory()->ListInDialog(all, false, chats));
        QStringList rows;
        for (const TDialogHistory &chat : chats) {
            QStringList members = QString::fromUtf8(chat.SenderID).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (QString &m : members)
                m = Short(m);
            members.sort();
            QStringList senders, infos, words;
            QList<THistoryPacketData> lines;
            for (int skip = 0, read = 1; read > 0;) {
                lines.clear();
                read = window->DmHistory()->ViewInDialog(QString::fromUtf8(chat.SessionCode), skip, infos, lines);
                // What was said; a notice of someone leaving, stored as it comes, is no one's line.
                for (const THistoryPacketData &line : lines)
                    for (const char *said : {"park-1", "park-2", "lee-1", "kim-park", "kim-lee"})
                        if (Says(line, said)) {
                            senders << Short(QString::fromUtf8(line.SenderID));
                            words << QString::fromLatin1(said);
                        }
            }
            rows << members.join(QLatin1Char(',')) + QLatin1String(": ") + senders.join(QLatin1Char(' ')) +
                        QLatin1String(" / ") + words.join(QLatin1Char(' '));
        }
        rows.sort();
        return rows.join(QStringLiteral(" | ")).toStdString();
    }
    // The demo user's name from his id.
    static QString Short(const QString &id)
    {
        for (const char *name : {"kim", "lee", "park"})
            if (id == DemoId(QString::fromLatin1(name)))
                return QString::fromLatin1(name);
        return id;
    }
    // Whether a stored line's packet (its body in Base64 after the header) says text.
    static bool Says(const THistoryPacketData &line, const char *text)
    {
        const qsizetype body = line.Packet.indexOf("\r\n\r\n");
        return body >= 0 && QByteArray::fromBase64(line.Packet.mid(body + 4)).contains(text);
    }

    std::unique_ptr<Member> lee = std::make_unique<Member>(QStringLiteral("lee"));
    std::unique_ptr<Member> park = std::make_unique<Member>(QStringLiteral("park"));
};

} // namespace

// kim chats with park; later the server hands the same code out for kim's chat with lee. Each
// chat is a row of its own with its own people and lines; park's second chat under the code of
// his first goes on in his row (the same people entering the session again).
TEST_F(RepeatedCodesOnLoopback, ANewChatUnderTheCodeOfAStoredChatOfOtherPeopleIsARowOfItsOwn)
{
    const QByteArray code = "CS-AGAIN-1";
    Chat(*park, QStringLiteral("park"), code, QStringLiteral("park-1"), QStringLiteral("kim-park"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Rows(), "kim,park: park kim / park-1 kim-park");

    // The control: within the one code, park's session again is his row still.
    Chat(*park, QStringLiteral("park"), code, QStringLiteral("park-2"), QStringLiteral("kim-park"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Rows(), ("kim,park: park kim park kim / park-1 kim-park park-2 kim-park"));

    Chat(*lee, QStringLiteral("lee"), code, QStringLiteral("lee-1"), QStringLiteral("kim-lee"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Rows(),
              "kim,lee: lee kim / lee-1 kim-lee | kim,park: park kim park kim / park-1 kim-park park-2 kim-park");
}

namespace {

struct CancelCase
{
    const char *name;
    QByteArray parksCode;  // lee's note is "NS-1"
    bool leeReadFirst;     // kim read lee's note before he locked, and left its window open
    const char *parkAfter; // park's row once he cancelled, as kim's box draws it
};

void PrintTo(const CancelCase &c, std::ostream *out)
{
    *out << c.name;
}

class NotesOfOneCode : public RepeatedCodesOnLoopback, public ::testing::WithParamInterface<CancelCase>
{};

const CancelCase cancelCases[] = {
    // The controls: park's code is his alone, so his cancel strikes his note and no other.
    {"OwnCodes", "NS-2", false, "***"},
    {"OwnCodesLeesReadAndOpen", "NS-2", true, "***"},
    // The server names the code alone, which cannot say whose of the two unread notes it was.
    {"OneCodeNeitherRead", "NS-1", false, "박의 쪽지 unread"},
    // Of the code, only park's note is unread, so his cancel strikes it; lee's window is another's.
    {"OneCodeLeesReadAndOpen", "NS-1", true, "***"},
};

} // namespace

// Notes from lee and park reach kim while he is away with his messenger locked, park's under the
// code lee's had (the message server restarted between them); park cancels his. Back at his desk,
// kim finds lee's note as it was: its row with its title (unread while he has not read it), and
// its window with its text; park's cancelled note opens no window.
TEST_P(NotesOfOneCode, ASendersCancellationLeavesAnotherSendersNoteAsItWas)
{
    const CancelCase &c = GetParam();
    const QByteArray leeId = DemoId(QStringLiteral("lee")).toUtf8(), parkId = DemoId(QStringLiteral("park")).toUtf8();
    const QString leeText = QStringLiteral("이의 쪽지");
    if (c.leeReadFirst) {
        Writes(*lee, "NS-1", leeText);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(spinUntil([&] { return Seen(leeId, "NS-1") == leeText + " / " + leeText; }, 5000))
            << Seen(leeId, "NS-1").toStdString();
    }
    Locks();
    ASSERT_FALSE(HasFatalFailure());
    if (!c.leeReadFirst) {
        Writes(*lee, "NS-1", leeText);
        ASSERT_FALSE(HasFatalFailure());
    }
    RestartMessageServer();
    ASSERT_FALSE(HasFatalFailure());
    Writes(*park, c.parksCode, QStringLiteral("박의 쪽지"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Seen(parkId, c.parksCode), QStringLiteral("박의 쪽지 unread"));

    Cancels(*park, c.parksCode);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Seen(parkId, c.parksCode), QString::fromUtf8(c.parkAfter));
    EXPECT_EQ(Seen(leeId, "NS-1"), c.leeReadFirst ? leeText : leeText + " unread");

    Unlocks();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(spinUntil([&] { return Seen(leeId, "NS-1").endsWith(" / " + leeText); }, 5000))
        << Seen(leeId, "NS-1").toStdString();
    if (c.parkAfter == std::string("***"))
        EXPECT_EQ(Seen(parkId, c.parksCode), QStringLiteral("***"));
}

INSTANTIATE_TEST_SUITE_P(Cases, NotesOfOneCode, ::testing::ValuesIn(cancelCases),
                         [](const auto &info) { return std::string(info.param.name); });
