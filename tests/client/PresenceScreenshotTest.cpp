// Pictures of the buddy tab in two arrangements and of the tray menu, written as PNG files when
// ORLIN_SCREENSHOT_DIR names a folder; without it only the menus' contents are checked.

#include "DemoBuddies.h"
#include "Screenshot.h"
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "client/MyPresence.h"
#include "core/Cp949.h"
#include "core/UserInfo.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A user with three groups and ten buddies is built in memory, with no login and no service, and
// shown in a real tree view. The test draws the list by groups, switches the arrangement and draws
// it again, then builds a tray menu with the status submenu and checks its entries. Both parts
// check counts and states as well as saving pictures. The global UserInfo points at this user for
// the length of the test, while the returned pointer owns it, so the global is cleared before the
// user goes.
std::unique_ptr<TUserInfo> PopulatedUser()
{
    auto user = std::make_unique<TUserInfo>(QFont(), QString());
    UserInfo = user.get();
    user->LoginState = 2;
    user->UserID = QStringLiteral("me");
    const std::pair<const char *, const char *> groups[] = {{"g1", "친구"}, {"g2", "회사 동료"}, {"g3", "가족"}};
    for (const auto &[id, name] : groups) {
        auto group = std::make_unique<TGroupInfo>();
        group->SetGroupID(id);
        group->SetKind(1);
        // Group names are handed over as CP949 bytes, so the UTF-8 literal goes through Unicode
        // first.
        group->SetName(Cp949::fromUnicode(QString::fromUtf8(name)));
        group->SetExpanded(1);
        user->GroupList().AddGroup(group, true);
    }
    // These two groups belong to the online/offline arrangement; they are opened here so that the
    // second picture shows the people in them.
    user->GroupList().OnlineGroup().SetExpanded(1);
    user->GroupList().OfflineGroup().SetExpanded(1);
    AddDemoBuddies(*user, {
                              {"kim", "g1", "김민준", "ONL", "m"},
                              {"lee", "g1", "이서연", "BSY", "f"},
                              {"park", "g1", "박지훈", "OFF", "m"},
                              {"choi", "g2", "최수아", "ONL", "f"},
                              {"jung", "g2", "정우진", "AWY", "m"},
                              {"kang", "g2", "강하은", "EAT", "f"},
                              {"yoon", "g2", "윤도현", "MET", "m"},
                              {"han", "g3", "한지민", "PHO", "f"},
                              {"oh", "g3", "오성민", "MOM", "m"},
                              {"seo", "g3", "서예린", "OFF", "f"},
                          });
    return user;
}

TEST(PresenceScreenshot, BuddyTabInTwoArrangementsAndTheTrayMenu)
{
    auto user = PopulatedUser();
    // The model refers to the user and the view to the model. Locals are destroyed in reverse
    // order, so the page with its view goes first, then the model, then the user.
    TBuddyTreeModel model(*user, QStringLiteral("TV_Buddy"));
    QWidget page;
    page.setObjectName(QStringLiteral("TS_Buddy"));
    page.setWindowTitle(QStringLiteral("마이리스트"));
    auto *layout = new QVBoxLayout(&page);
    // The layout makes the page the view's parent, so the page deletes it.
    auto *view = new TBuddyTreeView(QStringLiteral("TV_Buddy"));
    layout->addWidget(view);
    view->setModel(&model);
    page.resize(280, 360);
    page.show();

    model.RebuildBuddyTree(false);
    QApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 3);
    SaveScreenshot(page, QStringLiteral("buddy-tree-by-groups.png"));

    // The new arrangement reaches the rows with the rebuild that follows.
    user->BuddyAlign = 1;
    model.RebuildBuddyTree(false);
    QApplication::processEvents();
    // Ten buddies less the two that are OFF, park and seo, leave eight. Busy, away and the other
    // states count as online.
    EXPECT_EQ(model.rowCount(model.OnlineIndex()), 8);
    SaveScreenshot(page, QStringLiteral("buddy-tree-online-offline.png"));

    QMenu tray;
    tray.setObjectName(QStringLiteral("Pmu_TrayIcon"));
    tray.addAction(QStringLiteral("메신저 열기"));
    QMenu *status = tray.addMenu(QStringLiteral("내 상태"));
    status->setObjectName(QStringLiteral("Mui_MyStatus"));
    QByteArray picked;
    FillStatusMenu(*status, [&](const QByteArray &code) { picked = code; });
    // BSY is the entry at position 3, which is checked below.
    CheckStatusMenuItem(*status, StatusMenuIndex("BSY"));
    tray.addSeparator();
    tray.addAction(TTrayImages::Image(TTrayImages::LockedImage), QStringLiteral("메신저 잠금"));
    tray.addAction(QStringLiteral("종료"));
    ASSERT_EQ(status->actions().size(), 14);
    EXPECT_TRUE(status->actions()[3]->isChecked());
    // Of the 14 entries the last seven, positions 7 to 13, exist but are hidden, so positions in
    // the list are not positions on the screen.
    for (int hidden = 7; hidden < 14; ++hidden)
        EXPECT_FALSE(status->actions()[hidden]->isVisible()) << hidden;
    // The number stored in an entry is its position plus one: position 13 holds 14.
    EXPECT_EQ(status->actions()[13]->data().toInt(), 14);
    // Triggering the entry runs the callback given to FillStatusMenu without the menu being open.
    status->actions()[4]->trigger();
    EXPECT_EQ(picked, "PHO");
    tray.popup(QPoint(20, 20));
    status->popup(QPoint(20 + tray.sizeHint().width(), 40));
    QApplication::processEvents();
    SaveScreenshot(tray, QStringLiteral("tray-menu.png"));
    SaveScreenshot(*status, QStringLiteral("tray-status-menu.png"));
    status->hide();
    tray.hide();
    // The user is destroyed when the test returns, and the global must not point at it after that.
    UserInfo = nullptr;
}

} // namespace
