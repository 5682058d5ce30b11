// A member list between signed-in users through the test service on a loopback address of its
// own: the list comes back through the session server, which drops a forged sender, the
// receiver registers it as a new group and the server gets GAD and then BAD; a list from a user
// the receiver blocks opens no window.
#include "LoginRoadFixture.h"
#include "contacts/uRecvBuddy.h"
#include "contacts/uSendBuddy.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "protocol/DatPacket.h"
#include "fakes/LoopbackAddress.h"

#include <QLabel>
#include <QTreeWidget>

namespace {

class BuddyListOnLoopback : public LoginRoadFixture
{
protected:
    BuddyListOnLoopback()
        : LoginRoadFixture(orlin::test::Loopback(156))
    {}

    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        Create();
        TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << ReadLog("ERROR").toStdString();
        QObject::connect(service.get(), &testserver::LoginService::lineReceived,
                         [this](char server, const QByteArray &line) {
                             if (server == 'S')
                                 commands << QString::fromUtf8(line.left(3));
                         });
    }
    static TFrm_RecvBuddy *Received()
    {
        return qobject_cast<TFrm_RecvBuddy *>(TListFormBase::FindForm(QStringLiteral("TFrm_RecvBuddy"), {}));
    }
    // kim's group "동료" (with lee) sent to the signed-in user himself: the server hands it back as
    // it hands it to any receiver.
    void SendColleagues()
    {
        TBuddyInfo self;
        self.SetKind(1);
        self.SetUID(Cp949::fromUnicode(UserInfo->UserID));
        self.SetName("kim");
        self.SetStatusCode("ONL");
        auto *send = qobject_cast<TFrm_SendBuddy *>(window->Contacts().ShowSendBuddyForm({self}, 0));
        ASSERT_NE(send, nullptr);
        send->Tm_FillTimer();
        for (int i = 0; i < send->LV_Offer->topLevelItemCount(); ++i)
            send->LV_Offer->topLevelItem(i)->setSelected(send->LV_Offer->topLevelItem(i)->text(0) ==
                                                         QString::fromUtf8("동료"));
        send->MoveSelected(send->LV_Offer, send->LV_Select);
        ASSERT_TRUE(send->Btn_SendClick());
    }
    QStringList commands;
};

} // namespace

TEST_F(BuddyListOnLoopback, AListComesBackAndIsRegisteredAsANewGroup)
{
    SendColleagues();
    ASSERT_TRUE(spinUntil([] { return Received() != nullptr; }));
    TFrm_RecvBuddy *received = Received();
    received->Tm_FillTimer();
    ASSERT_EQ(received->LV_Buddy->topLevelItemCount(), 1);
    EXPECT_EQ(received->LV_Buddy->topLevelItem(0)->text(0), QString::fromUtf8("동료 (1명)"));
    commands.clear();
    received->Btn_OKClick();
    ASSERT_TRUE(spinUntil([&] { return commands.contains(QStringLiteral("BAD")); }));
    EXPECT_LT(commands.indexOf(QStringLiteral("GAD")), commands.indexOf(QStringLiteral("BAD")));
    // The taken name got a number.
    EXPECT_TRUE(spinUntil([] {
        const TGroupInfoList &groups = UserInfo->GroupList();
        for (int i = 0; i < groups.Count(); ++i)
            if (groups.Item(i)->Name() == Cp949::fromUnicode(QString::fromUtf8("동료 1")))
                return true;
        return false;
    }));
}

TEST_F(BuddyListOnLoopback, AForgedSenderIsDroppedAndABlockedSenderOpensNothing)
{
    // A frame that claims another sender never reaches anyone.
    const int before = service->RelayedBodies().size();
    TDatPacketSend forged("101", QByteArray(), "W", "U1", "lee", "lee", Cp949::fromUnicode(UserInfo->UserID), "kim",
                          "park park", 0);
    forged.MakePacket();
    ASSERT_TRUE(window->SendSessionFrame(forged.Frame));
    spinUntil([] { return Received() != nullptr; }, 300);
    EXPECT_EQ(Received(), nullptr);
    EXPECT_EQ(service->RelayedBodies().size(), before);

    // The user blocks himself: the list he sends is relayed back but opens no window.
    auto self = std::make_unique<TBuddyInfo>();
    self->SetKind(1);
    self->SetUID(Cp949::fromUnicode(UserInfo->UserID));
    self->SetGroupID("G1");
    self->SetBlockFlag("Y");
    UserInfo->BuddyList().AddBuddy(self, true);
    SendColleagues();
    ASSERT_TRUE(spinUntil([&] { return service->RelayedBodies().size() > before; }));
    spinUntil([] { return Received() != nullptr; }, 300);
    EXPECT_EQ(Received(), nullptr);
}
