// The demo organisation as lee meets it after signing in, with kim and park online: every demo
// user belongs to it, so lee's organisation tab shows it with lee's own unit chosen and lee and
// kim in it, the recipient picker's organisation tab is filled, and
// "파일전송" on the unit of kim and park opens the file window for both; a double-click on a
// member in the chart opens the chat with him as one on the buddy tree does.
#include "BareClient.h"
#include "ChatLoopbackFixture.h"
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "client/MainCenterPages.h"
#include "client/TeamChart.h"
#include "contacts/PickerTree.h"
#include "contacts/uSelectBuddy.h"
#include "conversations/uSendMsgFrm.h"
#include "core/BuddyInfoList.h"
#include "core/GroupInfoList.h"
#include "core/TreeChecks.h"
#include "core/uType.h"
#include "fakes/LoopbackAddress.h"
#include "transfer/SendFile1NForm.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

class DemoOrganisation : public ChatLoopbackFixture
{
protected:
    DemoOrganisation()
        : ChatLoopbackFixture(orlin::test::Loopback(178))
    {}

    void SetUp() override
    {
        ChatLoopbackFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartWindow());
        kim = std::make_unique<BareClient>(QStringLiteral("CERT-KIM-0001"));
        ASSERT_TRUE(kim->Login(address));
        // park signs in with his id and password.
        park = std::make_unique<BareClient>(QString());
        park->user.LoginMethod = QStringLiteral("N");
        park->user.LoginID = QStringLiteral("park");
        park->user.EncPassword = QString::fromLatin1(directory.FindById(QStringLiteral("park"))->PasswordSha256);
        ASSERT_TRUE(park->Login(address));
        window->recordSendBSN = false;
        Windows().Context().Inform = [this](QWidget *, const QString &text) {
            notices << text;
        };
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("lee")));
        ASSERT_TRUE(spinUntil([&] { return Model()->rowCount() > 0; }, 10000))
            << notices.join('|').toStdString() << ReadLog("ERROR").toStdString();
    }
    void TearDown() override
    {
        // The picker belongs to its composer: whatever one deletion takes along is not deleted again.
        QList<QPointer<QWidget>> windows;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->inherits("TFrm_SelectBuddy") || top->inherits("TFrm_SendFile1N") || top->inherits("TFrm_SendMsg"))
                windows << top;
        for (const QPointer<QWidget> &top : windows)
            delete top.data();
        CloseChats();
        kim.reset();
        park.reset();
        ChatLoopbackFixture::TearDown();
    }

    TBuddyTreeModel *Model() const { return window->TeamChart()->TeamModel(); }
    // The one node of a person in the chart, once the chart shows him online.
    QModelIndex OnlineMember(const char *login) const
    {
        QModelIndex found;
        spinUntil(
            [&] {
                const QModelIndexList nodes = Model()->IndexesOfPerson(DemoId(QLatin1String(login)).toUtf8());
                if (nodes.size() == 1 && IsOnlineStatus(Model()->BuddyAt(nodes[0])->StatusCode()))
                    found = nodes[0];
                return found.isValid();
            },
            5000);
        return found;
    }

    // A person's double-click on the node's row, the node scrolled into sight.
    static void DoubleClick(TBuddyTreeView *tree, const QModelIndex &node)
    {
        tree->scrollTo(node);
        QApplication::processEvents();
        const QRect row = tree->visualRect(node);
        ASSERT_TRUE(tree->viewport()->rect().contains(row.center())) << "the node is in sight";
        // The first click of the two comes as a press and a release, the second as a double-click.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, row.center());
    }
    // The ids of the people the open chat windows went to.
    static QByteArrayList ChatsWith()
    {
        QByteArrayList ids;
        for (const TFrm_Dialog *chat : TFrm_Dialog::Dialogs())
            for (const TArrBuddyInfo *people : {&chat->RequestedBuddies, &chat->SessionMembers})
                for (const TBuddyInfo &person : *people)
                    if (!ids.contains(person.UID()))
                        ids << person.UID();
        return ids;
    }

    std::unique_ptr<BareClient> kim, park;
};

TEST_F(DemoOrganisation, LeeSeesTheOrganisationWithHisOwnUnitChosenAndHimselfAndKimInIt)
{
    TTeamChart *chart = window->TeamChart();
    EXPECT_TRUE(chart->isVisible()) << "the organisation tab shows after the sign-in";
    ASSERT_EQ(Model()->GroupAt(Model()->index(0, 0))->GroupID(), "ORG1");
    const QModelIndex unit = chart->TV_Team()->currentIndex();
    ASSERT_TRUE(unit.isValid());
    ASSERT_NE(Model()->GroupAt(unit), nullptr);
    EXPECT_EQ(Model()->GroupAt(unit)->GroupID(), "D02") << "lee's own unit";
    const QModelIndexList lee = Model()->IndexesOfPerson(DemoId(QStringLiteral("lee")).toUtf8());
    ASSERT_EQ(lee.size(), 1);
    EXPECT_EQ(lee[0].parent(), unit);
    ASSERT_TRUE(OnlineMember("kim").isValid());

    // lee's row is drawn in the tree: its picture holds more than the background.
    chart->TV_Team()->scrollTo(lee[0]);
    QApplication::processEvents();
    const QRect row = chart->TV_Team()->visualRect(lee[0]) & chart->TV_Team()->viewport()->rect();
    ASSERT_FALSE(row.isEmpty()) << "lee's row is in sight";
    const QImage picture = chart->TV_Team()->viewport()->grab(row).toImage();
    bool drawn = false;
    for (int y = 0; y < picture.height() && !drawn; ++y)
        for (int x = 0; x < picture.width() && !drawn; ++x)
            drawn = picture.pixel(x, y) != picture.pixel(0, 0);
    EXPECT_TRUE(drawn);

    EXPECT_TRUE(notices.isEmpty()) << notices.join('|').toStdString();
}

TEST_F(DemoOrganisation, ThePickersOrganisationTabIsFilled)
{
    QPointer<QWidget> opened = Windows().CreateSendMsg(nullptr);
    auto *composer = qobject_cast<TFrm_SendMsg *>(opened.data());
    ASSERT_NE(composer, nullptr);
    composer->show();
    composer->OpenPicker(3);
    TFrm_SelectBuddy *picker = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<TFrm_SelectBuddy *>(top); found && found->isVisible())
                picker = found;
        return picker != nullptr;
    }));
    EXPECT_EQ(picker->CurrentOrgCode(), "ORG1");
    ASSERT_TRUE(spinUntil([&] { return picker->TV_Team->topLevelItemCount() > 0; }, 10000))
        << notices.join('|').toStdString();
    EXPECT_TRUE(picker->TV_Team->topLevelItem(0)->text(0).contains(QStringLiteral("오린 주식회사")))
        << picker->TV_Team->topLevelItem(0)->text(0).toStdString();
    // lee's own unit chosen, with its members listed.
    ASSERT_NE(picker->TV_Team->currentItem(), nullptr);
    EXPECT_TRUE(picker->TV_Team->currentItem()->text(0).contains(QStringLiteral("기획팀")))
        << picker->TV_Team->currentItem()->text(0).toStdString();
    EXPECT_TRUE(spinUntil([&] { return picker->Slv_TeamUser->topLevelItemCount() > 0; }, 5000));
}

TEST_F(DemoOrganisation, FileSendingFromTheChartTakesBothOnlineColleaguesOfAUnit)
{
    TTeamChart *chart = window->TeamChart();
    const QModelIndex kimNode = OnlineMember("kim");
    const QModelIndex parkNode = OnlineMember("park");
    ASSERT_TRUE(kimNode.isValid() && parkNode.isValid()) << "kim and park show online in lee's chart";
    ASSERT_EQ(kimNode.parent(), parkNode.parent()) << "one unit";
    chart->PopupAt(kimNode.parent(), QPoint(), false);
    QAction *send = chart->Pmu_Buddy_PopTeamGroup()->findChild<QAction *>(QStringLiteral("N93"));
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->text(), QStringLiteral("파일전송"));
    send->trigger();
    ASSERT_EQ(TFrm_SendFile1N::Forms().size(), 1u) << notices.join('|').toStdString();
    TFrm_SendFile1N *form = TFrm_SendFile1N::Forms().front();
    ASSERT_TRUE(spinUntil([&] { return form->isVisible(); }));
    QByteArrayList receivers;
    for (const TBuddyInfo &receiver : form->Receivers())
        receivers << receiver.UID();
    std::sort(receivers.begin(), receivers.end());
    EXPECT_EQ(receivers,
              (QByteArrayList{DemoId(QStringLiteral("kim")).toUtf8(), DemoId(QStringLiteral("park")).toUtf8()}));
    EXPECT_TRUE(form->EditRcvUser->text().contains(QStringLiteral("김하늘")))
        << form->EditRcvUser->text().toStdString();
}

TEST_F(DemoOrganisation, ADoubleClickOnAChartMemberOpensTheChatWithHimAsOnTheBuddyTree)
{
    TTeamChart *chart = window->TeamChart();
    TBuddyTreeView *tree = chart->TV_Team();
    ASSERT_EQ(UserInfo->DefaultService5, 2) << "사용자를 두 번 누르면 [대화 하기]";
    const QModelIndex kimNode = OnlineMember("kim");
    ASSERT_TRUE(kimNode.isValid());
    const QByteArray kimId = DemoId(QStringLiteral("kim")).toUtf8();

    // kim's unit opens and closes as a tree's node does, and opens no window.
    const QModelIndex unit = kimNode.parent();
    const bool open = tree->isExpanded(unit);
    ASSERT_NO_FATAL_FAILURE(DoubleClick(tree, unit));
    EXPECT_NE(tree->isExpanded(unit), open);
    if (!tree->isExpanded(unit))
        ASSERT_NO_FATAL_FAILURE(DoubleClick(tree, unit));
    ASSERT_TRUE(tree->isExpanded(unit));
    EXPECT_EQ(TFrm_Dialog::DialogCount(), 0);

    // park marked beforehand: the double-click marks kim alone, and the chat goes to him only.
    TreeChecks::SetMarked(*Model(), OnlineMember("park"), true);
    ASSERT_NO_FATAL_FAILURE(DoubleClick(tree, kimNode));
    ASSERT_TRUE(spinUntil([&] { return TFrm_Dialog::DialogCount() == 1; }, 5000)) << notices.join('|').toStdString();
    EXPECT_EQ(ChatsWith(), QByteArrayList{kimId});
    EXPECT_EQ(tree->currentIndex(), kimNode);
    EXPECT_TRUE(chart->GetSelectedTeamBuddies().empty()) << "the marks go once the service ran";
    CloseChats();

    // The same on 마이리스트.
    window->OnMsgBox_TabMenuClick(window->CenterPages()->TabButtonByTag(TMainCenterPages::UserTab));
    auto *buddies = window->findChild<TBuddyTreeView *>(QStringLiteral("TV_Buddy"));
    ASSERT_NE(buddies, nullptr);
    const QModelIndexList kimBuddy = window->BuddyModel()->IndexesOfPerson(kimId);
    ASSERT_FALSE(kimBuddy.isEmpty());
    ASSERT_NO_FATAL_FAILURE(DoubleClick(buddies, kimBuddy.first()));
    ASSERT_TRUE(spinUntil([&] { return TFrm_Dialog::DialogCount() == 1; }, 5000)) << notices.join('|').toStdString();
    EXPECT_EQ(ChatsWith(), QByteArrayList{kimId});
    CloseChats();
    EXPECT_TRUE(notices.isEmpty()) << notices.join('|').toStdString();
}

} // namespace
