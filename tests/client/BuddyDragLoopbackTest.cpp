// A signed-in main window against the test service on a loopback address of its own: a buddy
// dragged onto another group is moved (with Ctrl copied) when the server answers; files dropped
// on the tree go to the file opener or the picker; the information command opens the card.
#include "LoginRoadFixture.h"
#include "client/BuddyCommands.h"
#include "client/BuddyDrop.h"
#include "client/BuddyTreeDrag.h"
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "core/BuddyInfoList.h"
#include "core/GroupInfoList.h"
#include "core/uType.h"
#include "fakes/LoopbackAddress.h"

#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QUrl>

namespace {

class BuddyDragOnLoopback : public LoginRoadFixture
{
protected:
    BuddyDragOnLoopback()
        : LoginRoadFixture(orlin::test::Loopback(116))
    {}

    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        recordServices = true;
        Create();
        window->recordSendBSN = false;
        TypeLogin(QStringLiteral("lee"), QStringLiteral("orlin1234"));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << ReadLog("ERROR").toStdString();
        tree = window->findChild<TBuddyTreeView *>(QStringLiteral("TV_Buddy"));
        ASSERT_NE(tree, nullptr);
        // A second group to drop into.
        window->SendGAD("1", "Friends", "", {}, "");
        ASSERT_TRUE(spinUntil([&] { return Group("Friends") != nullptr; }));
        window->show();
        ShowBuddyTab(*window);
        tree->expandAll();
    }

    const TGroupInfo *Group(const char *name) const
    {
        TGroupInfoList &groups = UserInfo->GroupList();
        for (int i = 0; i < groups.Count(); ++i)
            if (groups.Item(i)->Name() == name)
                return groups.Item(i);
        return nullptr;
    }
    // The groups kim's nodes stand in.
    QStringList KimGroups() const
    {
        QStringList groups;
        for (const QModelIndex &i : window->BuddyModel()->IndexesOfPerson(DemoIds("kim")))
            groups << QString::fromUtf8(window->BuddyModel()->GroupAt(i.parent())->GroupID());
        groups.sort();
        return groups;
    }
    // Drags kim's node onto the new group's node, as Qt hands the drag to the tree's viewport;
    // true when the drop was accepted.
    bool DragKim(Qt::KeyboardModifiers modifiers)
    {
        const QModelIndex kim = window->BuddyModel()->IndexesOfPerson(DemoIds("kim")).first();
        std::unique_ptr<QMimeData> data(window->BuddyDrag()->TV_BuddyStartDrag({kim}, {}));
        const QModelIndex target = window->BuddyModel()->IndexOfHandle(Group("Friends")->TreeItem());
        const QPoint point = tree->visualRect(target).center();
        QDragEnterEvent enter(point, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(point, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(tree->viewport(), &move);
        if (!move.isAccepted()) {
            window->BuddyDrag()->TV_BuddyEndDrag();
            return false;
        }
        QDropEvent drop(QPointF(point), Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(tree->viewport(), &drop);
        window->BuddyDrag()->TV_BuddyEndDrag();
        return drop.isAccepted();
    }

    // A request line that starts so (the relation state follows).
    bool Sent(const QByteArray &start) const
    {
        const QByteArrayList bodies = service->SsBodies();
        return std::any_of(bodies.begin(), bodies.end(), [&](const QByteArray &b) { return b.startsWith(start); });
    }

    TBuddyTreeView *tree = nullptr;
};

TEST_F(BuddyDragOnLoopback, ABuddyDraggedOntoAGroupMovesAndWithCtrlIsCopied)
{
    const QString friends = QString::fromUtf8(Group("Friends")->GroupID());
    ASSERT_EQ(KimGroups(), QStringList{"G1"});
    ASSERT_TRUE(DragKim(Qt::NoModifier));
    EXPECT_TRUE(spinUntil([&] { return Sent(DemoIds("BMV kim G1 ") + friends.toUtf8() + ' '); }));
    EXPECT_TRUE(spinUntil([&] { return KimGroups() == QStringList{friends}; })) << KimGroups().join(' ').toStdString();
    // Onto the group that holds kim now, nothing is accepted.
    EXPECT_FALSE(DragKim(Qt::NoModifier));

    // Back to G1 by a move, then copied with Ctrl: kim shows in both groups.
    window->SendBMV(DemoIds("kim"), friends.toUtf8(), "G1", "0");
    ASSERT_TRUE(spinUntil([&] { return KimGroups() == QStringList{"G1"}; }));
    ASSERT_TRUE(DragKim(Qt::ControlModifier));
    EXPECT_TRUE(spinUntil([&] { return Sent(DemoIds("BCP kim G1 ") + friends.toUtf8() + ' '); }));
    EXPECT_TRUE(spinUntil([&] {
        return KimGroups() == QStringList({"G1", friends});
    })) << KimGroups().join(' ').toStdString();
}

// Files from the desktop, as Qt hands them to the tree's viewport: on kim (offline) they still
// reach the file opener; on empty space the picker asks.
TEST_F(BuddyDragOnLoopback, FilesDroppedOnAnOfflineBuddyReachTheOpenerElsewhereThePicker)
{
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/report.txt"))});
    const auto dropAt = [&](const QPoint &point) {
        QDragEnterEvent enter(point, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(point, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &move);
        QDropEvent drop(QPointF(point), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &drop);
        return drop.isAccepted();
    };
    ShowBuddyTab(*window);
    const QModelIndex kim = window->BuddyModel()->IndexesOfPerson(DemoIds("kim")).first();
    ASSERT_FALSE(IsOnlineStatus(window->BuddyModel()->BuddyAt(kim)->StatusCode()));
    EXPECT_TRUE(dropAt(tree->visualRect(kim).center()));
    const QStringList opened = window->Calls.filter("OpenSendFileWindow");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().startsWith(DemoIds("OpenSendFileWindow kim/"))) << opened.first().toStdString();
    EXPECT_EQ(window->BuddyDrag()->DroppedFiles(), QStringList{"/tmp/report.txt"});

    EXPECT_TRUE(dropAt(QPoint(20, tree->viewport()->height() - 20)));
    EXPECT_EQ(contacts.Calls.filter("ShowSelectBuddy"),
              QStringList{QString::fromUtf8("ShowSelectBuddy 파일 보내기 10")});
}

TEST_F(BuddyDragOnLoopback, TheInformationCommandOpensThePersonsCard)
{
    const QModelIndex kim = window->BuddyModel()->IndexesOfPerson(DemoIds("kim")).first();
    tree->selectionModel()->setCurrentIndex(kim, QItemSelectionModel::ClearAndSelect);
    window->BuddyCommands()->Mui_BuddyViewInfoClick();
    EXPECT_TRUE(spinUntil([&] { return Sent(DemoIds("BIN   kim 1")); }));
    EXPECT_TRUE(spinUntil([&] { return !contacts.Calls.filter("ShowViewBuddyInfo").isEmpty(); }));
    // Nobody of that id: the answer says so.
    window->SendBIN(1, "", "nobody", "");
    EXPECT_TRUE(spinUntil([&] {
        return !notices.filter(QString::fromUtf8("해당 사용자의 정보가 없습니다.")).isEmpty();
    })) << notices.join('|').toStdString();
}

} // namespace
