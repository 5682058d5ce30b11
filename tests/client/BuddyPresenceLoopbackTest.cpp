// A signed-in main window and a second user on a bare session link, both against the test
// service on a loopback address of their own: the second user's presence moves its node in the
// window's tree, the window's own presence reaches the session and message servers and the
// buddy, and a buddy request accepted by the other side shows the new buddy's presence.
#include "BareClient.h"
#include "LoginRoadFixture.h"
#include "client/BuddyTreeDelegate.h"
#include "client/BuddyTreeModel.h"
#include "core/BuddyInfoList.h"
#include "fakes/LoopbackAddress.h"
#include "history/DmHistory.h"
#include "protocol/UserStores.h"
#include "testserver/LoginService.h"
#include "testserver/MessageServer.h"
#include "testserver/UserDirectory.h"
#include "testserver/WebServer.h"

#include <QLineEdit>
#include <QTest>

namespace {

class BuddyPresenceOnLoopback : public LoginRoadFixture
{
protected:
    BuddyPresenceOnLoopback()
        : LoginRoadFixture(orlin::test::Loopback(182))
    {}

    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        testserver::MessageServer::Options messages;
        messages.Address = address;
        messages.IdentificationText = Identification;
        messageServer = std::make_unique<testserver::MessageServer>(directory, messages);
        ASSERT_TRUE(messageServer->Listen()) << messageServer->Error().toStdString();
        if (kimFirst)
            KimSignsIn();
        Create();
        window->recordSendBSN = false;
        TypeLogin(QStringLiteral("lee"), QStringLiteral("orlin1234"));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << ReadLog("ERROR").toStdString();
        ASSERT_NE(window->BuddyModel(), nullptr);
        if (kimFirst)
            return; // the tree stays as the sign-in built it, in the default view
        // Offline buddies apart: presence moves the nodes.
        UserInfo->BuddyView = 1;
        window->BuddyModel()->RebuildBuddyTree(false);
    }
    void TearDown() override
    {
        kim.reset();
        LoginRoadFixture::TearDown();
        messageServer.reset();
    }

    // Where kim's nodes stand in lee's tree and with which presence icon.
    QStringList KimPlaces() const
    {
        const TBuddyTreeModel *model = window->BuddyModel();
        QStringList places;
        for (const QModelIndex &index : model->IndexesOfPerson(DemoIds("kim"))) {
            const QModelIndex parent = index.parent();
            const QString where = model->StateAt(parent) == TBuddyTreeModel::NodeOffline
                                      ? QStringLiteral("OFFLINE")
                                      : QString::fromUtf8(model->GroupAt(parent)->GroupID());
            places << where + QLatin1Char(':') + QString::number(index.data(TBuddyTreeModel::ImageIndexRole).toInt());
        }
        return places;
    }

    void KimSignsIn()
    {
        kim = std::make_unique<BareClient>(QStringLiteral("CERT-KIM-0001"));
        ASSERT_TRUE(kim->Login(address));
    }

    // The caption of lee's group "동료" in the tree as drawn, after a rebuild in the given view.
    QString ColleaguesCaption(int buddyView) const
    {
        TBuddyTreeModel *model = window->BuddyModel();
        if (UserInfo->BuddyView != buddyView) {
            UserInfo->BuddyView = buddyView;
            model->RebuildBuddyTree(false);
        }
        const TGroupInfo *group = UserInfo->GroupList().FindGroup("G1", 1);
        return group ? TBuddyTreeDelegate(*model).Caption(model->IndexOfHandle(group->TreeItem())) : QString();
    }

    // Every group caption's count against the online persons drawn under it.
    void ExpectCountsAsDrawn() const
    {
        const TBuddyTreeModel *model = window->BuddyModel();
        TBuddyTreeDelegate delegate(*const_cast<TBuddyTreeModel *>(model));
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex group = model->index(row, 0);
            if (model->StateAt(group) != TBuddyTreeModel::NodeGroup)
                continue;
            int online = 0, members = 0;
            for (int i = 0; i < model->rowCount(group); ++i)
                if (const TBuddyInfo *b = model->BuddyAt(model->index(i, 0, group))) {
                    ++members;
                    online += model->index(i, 0, group).data(TBuddyTreeModel::ImageIndexRole).toInt() != 6;
                }
            const QString name = group.data(Qt::DisplayRole).toString();
            EXPECT_EQ(delegate.Caption(group),
                      members ? QStringLiteral("%1 (%2/%3)").arg(name).arg(online).arg(members) : name);
        }
    }

    bool kimFirst = false;
    std::unique_ptr<testserver::MessageServer> messageServer;
    std::unique_ptr<BareClient> kim;
};

// kim is online before lee signs in: lee learns it from the answer to the presence request his
// sign-in sends once his lists are in, not from a change pushed after them.
class BuddyPresenceBeforeTheLists : public BuddyPresenceOnLoopback
{
protected:
    BuddyPresenceBeforeTheLists() { kimFirst = true; }
};

TEST_F(BuddyPresenceBeforeTheLists, GroupCaptionsCountTheOnlineMembersDrawn)
{
    ASSERT_EQ(UserInfo->BuddyView, 0);
    // The tree the sign-in built, changed in place by the answer.
    ASSERT_TRUE(spinUntil([&] { return KimPlaces() == QStringList{"G1:7"}; }, 2000))
        << KimPlaces().join(' ').toStdString();
    EXPECT_TRUE(service->SsBodies().contains("BSN  1 ORG1\r\n")) << "no ids, and lee's organisation";
    EXPECT_EQ(ColleaguesCaption(0), QStringLiteral("동료 (1/2)"));
    ExpectCountsAsDrawn();
    EXPECT_EQ(ColleaguesCaption(1), QStringLiteral("동료 (1/1)"));
    ExpectCountsAsDrawn();
    EXPECT_EQ(ColleaguesCaption(0), QStringLiteral("동료 (1/2)"));
    ExpectCountsAsDrawn();
    // Later changes follow, away still counting as online.
    kim->Line({"CSN", "", "AWY", ""});
    EXPECT_TRUE(spinUntil([&] { return KimPlaces() == QStringList{"G1:11"}; }, 1000));
    EXPECT_EQ(ColleaguesCaption(0), QStringLiteral("동료 (1/2)"));
    // Whom lee blocks is drawn offline and counted so, until lee unblocks him.
    window->SendBBL(DemoIds("kim"), "1");
    EXPECT_TRUE(spinUntil([&] { return KimPlaces() == QStringList{"G1:6"}; }, 1000));
    EXPECT_EQ(ColleaguesCaption(0), QStringLiteral("동료 (0/2)"));
    ExpectCountsAsDrawn();
    window->SendBBL(DemoIds("kim"), "");
    EXPECT_TRUE(spinUntil([&] { return KimPlaces() == QStringList{"G1:11"}; }, 1000));
    EXPECT_EQ(ColleaguesCaption(0), QStringLiteral("동료 (1/2)"));
    kim->Line({"CSN", "", "OFF", ""});
    EXPECT_TRUE(spinUntil([&] { return KimPlaces() == QStringList{"G1:6"}; }, 1000));
    EXPECT_EQ(ColleaguesCaption(0), QStringLiteral("동료 (0/2)"));
    ExpectCountsAsDrawn();
}

TEST_F(BuddyPresenceOnLoopback, GroupCaptionsCountPresenceThatComesAfterTheLists)
{
    EXPECT_EQ(ColleaguesCaption(0), QStringLiteral("동료 (0/2)"));
    KimSignsIn();
    EXPECT_TRUE(spinUntil([&] { return ColleaguesCaption(0) == QStringLiteral("동료 (1/2)"); }, 1000))
        << ColleaguesCaption(0).toStdString();
    ExpectCountsAsDrawn();
    EXPECT_EQ(ColleaguesCaption(1), QStringLiteral("동료 (1/1)"));
    ExpectCountsAsDrawn();
}

TEST_F(BuddyPresenceOnLoopback, ABuddysPresenceMovesItsNodeWithinASecond)
{
    EXPECT_EQ(KimPlaces(), QStringList{"OFFLINE:6"});
    KimSignsIn();
    EXPECT_TRUE(spinUntil([&] { return KimPlaces() == QStringList{"G1:7"}; }, 1000))
        << KimPlaces().join(' ').toStdString();
    const struct
    {
        QByteArray code;
        QString place;
    } steps[] = {{"BSY", "G1:9"}, {"AWY", "G1:11"}, {"ONL", "G1:7"}, {"OFF", "OFFLINE:6"}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.code.constData());
        kim->Line({"CSN", "", step.code, ""});
        EXPECT_TRUE(spinUntil([&] { return KimPlaces() == QStringList{step.place}; }, 1000))
            << KimPlaces().join(' ').toStdString();
    }
}

TEST_F(BuddyPresenceOnLoopback, OwnPresenceGoesToTheSessionEveryMessageServerAndTheBuddies)
{
    KimSignsIn();
    TCSocket *ms = window->GetMSConnection(address, QByteArray());
    ASSERT_NE(ms, nullptr);
    ASSERT_TRUE(spinUntil([&] { return ms->LoginSuccess(); }, 5000));

    window->SendCSN(true, "BSY", QByteArray("회의 중"));
    EXPECT_TRUE(spinUntil([&] { return service->SsBodies().contains("CSN  BSY 회의%20중\r\n"); }, 5000));
    EXPECT_TRUE(spinUntil([&] { return messageServer->ReceivedLines().contains("CSN  BSY 회의%20중"); }, 5000));
    EXPECT_TRUE(kim->Heard(DemoIds(QStringLiteral("ReceiveBSN lee true BSY 회의 중 0 true false"))));

    // The pooled connection is freed by the window's own event; it must be handled before the
    // window goes.
    QPointer<TCSocket> gone = ms;
    window->Logout(false);
    EXPECT_TRUE(spinUntil([&] { return gone.isNull(); }, 5000));
}

TEST_F(BuddyPresenceOnLoopback, ABuddyRequestAcceptedByTheOtherSideShowsTheNewBuddysPresence)
{
    KimSignsIn();
    ASSERT_TRUE(spinUntil([&] { return KimPlaces() == QStringList{"G1:7"}; }, 1000));
    // lee drops kim and asks again; kim's program is asked and accepts.
    window->SendBDE(DemoIds("kim"), "G1", QByteArray(), false);
    ASSERT_TRUE(spinUntil([&] { return KimPlaces().isEmpty(); }, 5000));
    EXPECT_EQ(UserInfo->BuddyList().FindBuddy(DemoIds("kim"), "-1", KindSet({1})), nullptr);
    window->SendBAD(DemoIds("kim"), "G1", QByteArray(), 1);
    ASSERT_TRUE(kim->Heard(DemoIds(QStringLiteral("ReceiveBSM 1  lee"))));
    // kim is a colleague in lee's organisation chart: her record there counts as accepted, so she
    // comes back at once in her group with her presence, before her side answers.
    ASSERT_TRUE(spinUntil([&] { return KimPlaces() == QStringList{"G1:7"}; }, 5000))
        << "a colleague comes back with her presence: " << KimPlaces().join(' ').toStdString();
    kim->main.Calls.clear();
    kim->Line({"BSM", "3", DemoIds("lee")});
    EXPECT_TRUE(spinUntil([&] { return KimPlaces() == QStringList{"G1:7"}; }, 5000))
        << KimPlaces().join(' ').toStdString();
    EXPECT_EQ(UserInfo->BuddyList().FindBuddy(DemoIds("kim"), "G1", KindSet({1}))->RelationState(), 3);
}

} // namespace
