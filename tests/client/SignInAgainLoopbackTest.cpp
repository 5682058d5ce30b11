// Two messengers signed in against the test service, lee in this test's window and kim in a
// program of his own (ChatPeer.h). The service restarts under them, as a server blip or a cut
// network does: each messenger signs in again by itself and is announced with the presence it
// had, so that each sees the other online again.
#include "ChatPeer.h"
#include "core/BuddyInfoList.h"
#include "core/uType.h"
#include "fakes/LoopbackAddress.h"
#include "testserver/MessageServer.h"

namespace {

class SignInAgain : public TwoMessengers
{
protected:
    SignInAgain()
        : TwoMessengers(orlin::test::Loopback(121))
    {}

    // kim's own view of lee: his 대화하기 to lee is taken once lee shows online in kim's list.
    bool KimSeesLeeOnline(int ms)
    {
        const int before = kim->LastTold(QStringLiteral("DONE "), QStringLiteral("CHAT lee"));
        kim->Command(QStringLiteral("CHAT lee"));
        return spinUntil([&] { return kim->LastTold(QStringLiteral("DONE "), QStringLiteral("CHAT lee")) > before; },
                         ms);
    }
};

} // namespace

TEST_F(SignInAgain, AfterTheServiceRestartsEachIsAnnouncedWithThePresenceHeHadAndSeesTheOtherOnline)
{
    // The control: after the sign-ins typed into the form each sees the other online. lee is
    // busy, kim online.
    ASSERT_NO_FATAL_FAILURE(StartKim());
    window->SendCSN(true, "BSY", QByteArray());
    ASSERT_TRUE(spinUntil([&] { return UserInfo->StatusCode == "BSY"; }, 5000));
    ASSERT_TRUE(KimSeesLeeOnline(20000)) << kim->Output();
    // From now on lee's window asks for the presence of its people at its sign-in, as the
    // program does.
    window->recordSendBSN = false;

    ServiceDropsAndComesBack();
    service->SetWaitingNotes(
        [this](const QString &uid, const QByteArray &kind) { return messageServer->WaitingNotes(uid, kind); });
    // kim's messenger counts its 30 seconds down and signs in again; lee's after it.
    ASSERT_TRUE(spinUntil([&] { return !AnnouncedPresences().isEmpty(); }, 90000)) << kim->Output();
    CountDownToTheSignInAgain();
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }, 10000)) << ReadLog("ERROR").toStdString();
    EXPECT_EQ(AnnouncedPresences(), (QByteArrayList{"ONL", "BSY"}));
    EXPECT_EQ(UserInfo->StatusCode, "BSY");

    // Each sees the other online.
    EXPECT_TRUE(spinUntil([&] { return IsOnlineStatus(Kim().StatusCode()); }, 10000))
        << "kim's presence in lee's list: " << Kim().StatusCode().constData();
    EXPECT_TRUE(KimSeesLeeOnline(20000)) << kim->Output();
}
