// A chat of three against the test service on a loopback address of its own: kim in a signed-in
// main window, lee and park each with a bare session link (to hear invitations) and a bare
// message-server link (to enter the session and speak). kim's chat with lee invites park (LAU
// "4"); park enters, everyone hears everyone, and a whispered line reaches its target and kim
// only.
#include "BareChatMember.h"
#include "ChatLoopbackFixture.h"
#include "conversations/ChatLines.h"
#include "conversations/Conversations.h"
#include "conversations/uDialogFrm.h"
#include "core/BuddyInfoList.h"
#include "core/MTransparentRichEdit.h"
#include "core/Rtf.h"
#include "fakes/LoopbackAddress.h"
#include "testserver/MessageServer.h"

#include <QComboBox>
#include <QPointer>

namespace {

using Member = BareChatMember;

class GroupChatOnLoopback : public ChatLoopbackFixture
{
protected:
    GroupChatOnLoopback()
        : ChatLoopbackFixture(orlin::test::Loopback(1))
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
        for (auto *m : {&lee, &park}) {
            ASSERT_TRUE((*m)->link.Login(address));
            (*m)->ms.Pool.TrustServer(address, TCSocket_CT_MS::DefaultPort);
        }
    }
    void TearDown() override
    {
        CloseChats();
        lee.reset();
        park.reset();
        ChatLoopbackFixture::TearDown();
    }

    TBuddyInfo Buddy(const QByteArray &id) const
    {
        const TBuddyInfo *b = UserInfo->BuddyList().FindBuddy(id, "-1", KindSet({1}));
        return b ? *b : TBuddyInfo();
    }
    void Say(Member &m, const QByteArray &session, const QString &text) { m.Say(address, session, text); }
    static QStringList Heard(const Member &m) { return m.Heard(); }

    std::unique_ptr<Member> lee = std::make_unique<Member>(QStringLiteral("lee"));
    std::unique_ptr<Member> park = std::make_unique<Member>(QStringLiteral("park"));
};

} // namespace

TEST_F(GroupChatOnLoopback, AnInvitedThirdJoinsEveryoneHearsEveryoneAndAWhisperReachesOnlyItsTarget)
{
    ASSERT_TRUE(spinUntil([&] { return IsOnlineStatus(Buddy(DemoId("lee").toUtf8()).StatusCode()); }, 5000));
    ASSERT_TRUE(spinUntil([&] { return IsOnlineStatus(Buddy(DemoId("park").toUtf8()).StatusCode()); }, 5000));
    QPointer<QWidget> opened = window->OpenDialogWindow({Buddy(DemoId("lee").toUtf8())}).Window;
    auto *chat = qobject_cast<TFrm_Dialog *>(opened.data());
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !chat->SessionCode.isEmpty(); }, 5000));
    const QByteArray session = chat->SessionCode;
    ASSERT_TRUE(lee->link.Heard(QStringLiteral("ReceiveLAU 2 ") + DemoId("kim") + QLatin1Char(' ')));

    // lee enters; kim's window lists him.
    lee->ms.Acquire(address, TCSocket_CT_MS::SessionLine("ERS", session));
    ASSERT_TRUE(spinUntil([&] { return chat->SessionMembers.size() == 1; }, 5000));

    // kim invites park into the running session.
    chat->InviteSelected({Buddy(DemoId("park").toUtf8())});
    ASSERT_TRUE(park->link.Heard(QStringLiteral("ReceiveLAU 4 ") + DemoId("kim") + QLatin1Char(' ')));
    const QString invitation =
        park->link.main.Calls.filter(QStringLiteral("ReceiveLAU 4 ") + DemoId("kim") + QLatin1Char(' ')).first();
    EXPECT_TRUE(
        invitation.contains(QLatin1Char(' ') + DemoId("park") + QStringLiteral(" 2  ") + QString::fromUtf8(session)));
    park->ms.Acquire(address, TCSocket_CT_MS::SessionLine("ERS", session));
    ASSERT_TRUE(spinUntil([&] { return chat->SessionMembers.size() == 2; }, 5000));
    ASSERT_TRUE(spinUntil([&] { return park->ms.CallsOf(QStringLiteral("ReceiveSMB")).size() == 2; }, 5000));

    // Caption of the last to enter and one more; the whisper list holds both.
    QString parkCaption;
    TBuddyInfoList::GetTreeCaption(&chat->SessionMembers.back(), true, parkCaption);
    EXPECT_EQ(chat->windowTitle(), parkCaption + QStringLiteral(" 외 1명"));
    ASSERT_EQ(chat->Cb_Man2Man->count(), 3);
    EXPECT_EQ(chat->Cb_Man2Man->itemData(1).toByteArray(), DemoId("lee").toUtf8());
    EXPECT_EQ(chat->Cb_Man2Man->itemData(2).toByteArray(), DemoId("park").toUtf8());

    // Each one speaks; everyone hears all three.
    chat->MREdt_Contents->setPlainText(QStringLiteral("kim 입니다"));
    chat->Btn_SendClick();
    ASSERT_TRUE(spinUntil([&] { return Heard(*lee).size() == 1 && Heard(*park).size() == 1; }, 5000));
    Say(*lee, session, QStringLiteral("lee 입니다"));
    ASSERT_TRUE(spinUntil([&] { return Heard(*park).size() == 2; }, 5000));
    Say(*park, session, QStringLiteral("park 입니다"));
    ASSERT_TRUE(spinUntil([&] { return Heard(*lee).size() == 3; }, 5000));
    ASSERT_TRUE(spinUntil(
        [&] { return chat->MRedt_View->document()->toPlainText().contains(QStringLiteral("park 입니다")); }, 5000));
    const QString view = chat->MRedt_View->document()->toPlainText();
    for (const QString &said : {QStringLiteral("kim 입니다"), QStringLiteral("lee 입니다")})
        EXPECT_TRUE(view.contains(said)) << said.toStdString();
    // park's own line may still be on its way back to him.
    EXPECT_TRUE(spinUntil([&] { return Heard(*park).size() == Heard(*lee).size(); }, 5000))
        << Heard(*park).size() << " against " << Heard(*lee).size();

    // kim whispers to park, then speaks to all: lee hears only the second.
    chat->Cb_Man2Man->setCurrentIndex(2);
    chat->MREdt_Contents->setPlainText(QStringLiteral("park 에게만"));
    chat->Btn_SendClick();
    chat->Cb_Man2Man->setCurrentIndex(0);
    chat->MREdt_Contents->setPlainText(QStringLiteral("모두에게"));
    chat->Btn_SendClick();
    ASSERT_TRUE(spinUntil([&] { return Heard(*lee).contains(QStringLiteral("모두에게")); }, 5000));
    ASSERT_TRUE(spinUntil([&] { return Heard(*park).contains(QStringLiteral("모두에게")); }, 5000));
    EXPECT_FALSE(Heard(*lee).contains(QStringLiteral("park 에게만")));
    EXPECT_TRUE(Heard(*park).contains(QStringLiteral("park 에게만")));
    ASSERT_TRUE(spinUntil(
        [&] { return chat->MRedt_View->document()->toPlainText().contains(QStringLiteral("park 에게만")); }, 5000));
}
