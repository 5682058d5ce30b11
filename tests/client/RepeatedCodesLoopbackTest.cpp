// Codes that come again, as a server hands out a code it handed out before (a restart, or another
// organisation's server): kim's messenger against the test service on a loopback address of its
// own, lee and park on bare links. Whatever the code, kim's history keeps one chat apart from
// another.
#include "BareChatMember.h"
#include "ChatLoopbackFixture.h"
#include "conversations/Conversations.h"
#include "conversations/uDialogFrm.h"
#include "core/BuddyInfoList.h"
#include "core/MTransparentRichEdit.h"
#include "fakes/LoopbackAddress.h"
#include "history/HistoryServices.h"
#include "testserver/MessageServer.h"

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
        ASSERT_TRUE(spinUntil([&] { return Exits() == left + 1; }, 5000));
        if (chat)
            chat->close();
        ASSERT_TRUE(spinUntil([&] { return Exits() == left + 2; }, 5000))
            << messageServer->ReceivedLines().join('|').toStdString();
        CloseChats();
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
