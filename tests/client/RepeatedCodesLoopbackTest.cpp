// Codes that come again, as a server hands out a code it handed out before (a restart, or another
// organisation's server): kim's messenger against the test service on a loopback address of its
// own, lee and park on bare links. Whatever the code, what kim's history shows keeps one
// conversation apart from another.
#include "BareChatMember.h"
#include "ChatLoopbackFixture.h"
#include "conversations/Conversations.h"
#include "conversations/NoteRoad.h"
#include "conversations/uDialogFrm.h"
#include "conversations/uRecvMsgFrm.h"
#include "core/BuddyInfoList.h"
#include "core/MTransparentRichEdit.h"
#include "core/uType.h"
#include "fakes/LoopbackAddress.h"
#include "history/HistoryServices.h"
#include "history/HistoryText.h"
#include "protocol/uMsgPacketInfo.h"
#include "testserver/MessageServer.h"
#include "testserver/SessionCommandService.h"

#include <QPointer>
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
        ASSERT_TRUE(spinUntil([&] { return !chat || chat->SessionMembers.empty(); }, 5000));
        if (chat)
            chat->close();
        ASSERT_TRUE(spinUntil([&] { return Exits() == left + 2; }, 5000))
            << messageServer->ReceivedLines().join('|').toStdString();
        CloseChats();
    }
    // The member writes kim a note under the code the server hands out next, and tells kim's
    // messenger of it as a messenger does; kim's messenger fetches it and shows it.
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
        TMsgPacketSend note("1", QByteArray(), window, code, sender, sender, "{\\rtf1 " + text.toUtf8() + "\\par}",
                            text, QDateTime(), 0);
        note.AddRecv(DemoId(QStringLiteral("kim")), QStringLiteral("김하늘"));
        note.MakePacket();
        const qsizetype stored = messageServer->Notes().size();
        for (const QByteArray &frame : std::as_const(note.Frames))
            ASSERT_EQ(member.ms.Pool.SendText(address, TCSocket_CT_MS::DefaultPort, frame), 1);
        ASSERT_TRUE(spinUntil([&] { return messageServer->Notes().size() == stored + 1; }, 5000))
            << messageServer->ReceivedLines().join('|').toStdString();
        member.link.Relay(DemoId(QStringLiteral("kim")).toUtf8(), noteroad::NMSLine(address, code));
        ASSERT_TRUE(spinUntil([&] { return State(sender, code) == QStringLiteral("unread open"); }, 8000))
            << State(sender, code).toStdString() << ReadLog("ERROR").toStdString();
    }
    // The message server stopped and started again: it holds no notes and no sessions now, and
    // hands out codes from the start.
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
    // messenger the code alone.
    void Cancels(Member &member, const QByteArray &code)
    {
        const qsizetype pushed = service->Commands().CancelAcknowledged().size();
        member.link.Line({"MCC", EncodeDOP(code + '|' + DemoId(QStringLiteral("kim")).toUtf8())});
        ASSERT_TRUE(member.link.Heard(QStringLiteral("ReceiveMCC 10")));
        // kim's messenger has handled the push once it answers a later request.
        spinUntil([&] { return service->Commands().CancelAcknowledged().size() > pushed; }, 1000);
    }
    // What kim sees of the sender's note of the code: "unread" or "read", "cancelled" once struck,
    // and "open" while its window is.
    QString State(const QByteArray &sender, const QByteArray &code)
    {
        QList<TMsgHistory> rows;
        TNoteFilter all;
        all.StartDate = QStringLiteral("2000-01-01 00:00:00");
        all.EndDate = QStringLiteral("2999-12-31 23:59:59");
        EXPECT_TRUE(window->DmHistory()->ListInRecvMSG(all, rows));
        QStringList state;
        for (const TMsgHistory &row : rows)
            if (row.SenderID == sender && row.SessionCode == code)
                state << (row.UnRead ? QStringLiteral("unread") : QStringLiteral("read"))
                      << (HistoryText::GetCancelFuncOption(QString::fromLatin1(row.FuncOption)) == QLatin1String("1")
                              ? QStringLiteral("cancelled")
                              : QString());
        for (const TFrm_RecvMsg *form : TFrm_RecvMsg::Forms())
            if (!form->Closing && form->isVisible() && form->Msg->SenderID == sender && form->Msg->SessionCode == code)
                state << QStringLiteral("open");
        state.removeAll(QString());
        return state.join(QLatin1Char(' '));
    }

    // The sessions left on the message server, by kim and the others.
    qsizetype Exits() const
    {
        const QByteArrayList lines = messageServer->ReceivedLines();
        return std::count_if(lines.begin(), lines.end(), [](const QByteArray &l) { return l.startsWith("EXS "); });
    }
    // Each chat of kim's history as the message box lists it: its members, then the senders of its
    // lines in order, then the words of its lines.
    QStringList Rows()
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
                for (const THistoryPacketData &line : lines) {
                    senders << Short(QString::fromUtf8(line.SenderID));
                    for (const char *said : {"park-1", "park-2", "lee-1", "kim-park", "kim-lee"})
                        if (Says(line, said))
                            words << QString::fromLatin1(said);
                }
            }
            rows << members.join(QLatin1Char(',')) + QLatin1String(": ") + senders.join(QLatin1Char(' ')) +
                        QLatin1String(" / ") + words.join(QLatin1Char(' '));
        }
        rows.sort();
        return rows;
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
    ASSERT_EQ(Rows(), QStringList{QStringLiteral("kim,park: park kim / park-1 kim-park")});

    // The control: within the one code, park's session again is his row still.
    Chat(*park, QStringLiteral("park"), code, QStringLiteral("park-2"), QStringLiteral("kim-park"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Rows(), QStringList{QStringLiteral("kim,park: park kim park kim / park-1 kim-park park-2 kim-park")});

    Chat(*lee, QStringLiteral("lee"), code, QStringLiteral("lee-1"), QStringLiteral("kim-lee"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("kim,lee: lee kim / lee-1 kim-lee"),
                                   QStringLiteral("kim,park: park kim park kim / park-1 kim-park park-2 kim-park")}));
}

// Notes from park and lee to kim under one code (the message server restarted in between and
// handed the code out again). park cancels his; the server names the code alone, which cannot say
// whose note it is: lee's note stays unread with its window open.
TEST_F(RepeatedCodesOnLoopback, ASendersCancellationLeavesAnotherSendersNoteOfTheCodeUnreadAndOpen)
{
    const QByteArray parkId = DemoId(QStringLiteral("park")).toUtf8(), leeId = DemoId(QStringLiteral("lee")).toUtf8();
    // The control: park's note alone under its code is struck and its window closes.
    Writes(*park, "NS-ALONE", QStringLiteral("혼자인 쪽지"));
    ASSERT_FALSE(HasFatalFailure());
    Cancels(*park, "NS-ALONE");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(spinUntil([&] { return State(parkId, "NS-ALONE") == QStringLiteral("read cancelled"); }, 5000))
        << State(parkId, "NS-ALONE").toStdString();

    const QByteArray code = "NS-AGAIN";
    Writes(*park, code, QStringLiteral("박의 쪽지"));
    ASSERT_FALSE(HasFatalFailure());
    RestartMessageServer();
    ASSERT_FALSE(HasFatalFailure());
    Writes(*lee, code, QStringLiteral("이의 쪽지"));
    ASSERT_FALSE(HasFatalFailure());

    Cancels(*park, code);
    ASSERT_FALSE(HasFatalFailure());
    QCoreApplication::processEvents();
    EXPECT_EQ(State(leeId, code), QStringLiteral("unread open"));
    EXPECT_EQ(State(parkId, code), QStringLiteral("unread open"));
}
