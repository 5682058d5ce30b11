// Pictures of the picker in both layouts and of the small dialogs, for a person to look at:
// saved only with ORLIN_SCREENSHOT_DIR set (best under Xvfb with QT_QPA_PLATFORM=xcb).
#include "PickerFixture.h"
#include "client/Screenshot.h"
#include "contacts/PickerTree.h"
#include "contacts/uAbout.h"
#include "contacts/uAddBuddy.h"
#include "contacts/uBuddyDialogs.h"
#include "contacts/uBuddyFloating.h"
#include "contacts/uBuddyList.h"
#include "contacts/uChangePwd.h"
#include "contacts/uGroupDialogs.h"
#include "contacts/uLinkDialogs.h"
#include "contacts/uLockPrompt.h"
#include "contacts/uMyInfoViewer.h"
#include "contacts/uViewBuddyInfo.h"
#include "contacts/MarkTreeWidget.h"
#include "contacts/uEditMyList.h"
#include "contacts/uRecvBuddy.h"
#include "contacts/uSendBuddy.h"
#include "protocol/DatPacketInfo.h"

#include <QTimer>
#include <QTreeWidget>

#include <QLineEdit>
#include <QListWidget>

using ContactsScreenshot = PickerFixture;

// Nothing is asserted here: the saved pictures are the result. Each window is put into a state
// worth seeing, shown, saved and then deleted by hand, so that none is left over in a later
// picture.
TEST_F(ContactsScreenshot, PickerAndDialogs)
{
    // An unset variable and one set to nothing both count as empty. The skip leaves the test body
    // here, before a single window is built.
    if (qEnvironmentVariableIsEmpty("ORLIN_SCREENSHOT_DIR"))
        GTEST_SKIP() << "no ORLIN_SCREENSHOT_DIR";
    // The windows as the signed-in messenger shows them: in their skinned frames.
    user->SkinEnabled = true;
    // Names and codes are parallel lists, matched by position: "org" belongs to the first name and
    // "other" to the second. Keep both the same length.
    main.topClassNames = {QStringLiteral("오린 주식회사"), QStringLiteral("다른 기관")};
    main.topClassCodes = {"org", "other"};
    // The title is the one argument that differs between the two rounds, so it alone decides which
    // layout the picker takes.
    for (const char *title : {"쪽지 보내기", "대화 하기"}) {
        TFrm_SelectBuddy::TArgs args;
        args.Title = QString::fromUtf8(title);
        args.MaxCount = 25;
        TFrm_SelectBuddy *p = Open(args);
        p->show();
        // The timer's handler is called directly instead of waiting for it to fire. The next line
        // follows the first top-level row to its first child without a check, so the tree must
        // hold both by then.
        p->Tm_ChangeTeamGroupTimer();
        p->TV_Team->setCurrentItem(p->TV_Team->topLevelItem(0)->child(0));
        p->AddToTargetList(Record("org.choi"));
        p->AddToTargetList(Record("org.lee"));
        p->SortTargetLists();
        // The file name follows the layout: the second title gives picker-single.png, the other
        // one picker-three.png.
        SaveScreenshot(*p, QStringLiteral("picker-%1.png")
                               .arg(QString::fromUtf8(title) == QStringLiteral("대화 하기") ? QStringLiteral("single")
                                                                                            : QStringLiteral("three")));
        delete p;
    }
    // The pointer is borrowed from the user's own group list, so it is handed to the dialog but
    // not deleted here.
    const TGroupInfo *friends = user->GroupList().GetGroupById("G1", 1);
    // All of these dialogs are constructed before the first one is shown. They have no parent, so
    // the delete in the loop below is what frees them.
    std::vector<std::pair<QWidget *, QString>> windows = {
        {new TFrm_AddGroup(nullptr, context, {}, {}, friends), QStringLiteral("add-group.png")},
        {new TFrm_ReplaceGroup(nullptr, context, {}, "G1", Ko("친구")), QStringLiteral("replace-group.png")},
        {new TFrm_ChangeNick(nullptr, context, "org.lee", Ko("영희")), QStringLiteral("change-nick.png")},
        {new TFrm_DeleteBuddy(nullptr, context, "org.lee", Ko("이영희"), "Y", "G1"),
         QStringLiteral("delete-buddy.png")},
        {new TFrm_RequestBuddyState(nullptr, context, {}, {}, "org.choi", "최민수"), QStringLiteral("request.png")},
        {new TFrm_LockPrompt(nullptr, context, {}), QStringLiteral("lock-prompt.png")},
        {new TFrm_SelectDefaultService(nullptr, context, nullptr, {}), QStringLiteral("default-service.png")},
        {new TFrm_AddLinkGroup(nullptr, context, 2), QStringLiteral("link-folder.png")},
        {new TFrm_AddLinkUrl(nullptr, context, "F", {}, 2), QStringLiteral("link-add.png")},
        {new TFrm_BuddyList(nullptr, QStringLiteral("참여자 목록"), {}, QStringLiteral("이영희 최민수 정하늘"), 1),
         QStringLiteral("buddy-list.png")},
    };
    for (auto &[window, name] : windows) {
        window->show();
        SaveScreenshot(*window, name);
        delete window;
    }

    // The search with a page of results, the own profile, a card, a floating label, the about box.
    auto *search = new TFrm_AddBuddy(nullptr, context, false);
    search->Edt_SearchWord->setText(QStringLiteral("개발"));
    // The search is started before results are handed in, because each result below carries the
    // request key the window holds at that point.
    search->MImg_SearchClick();
    for (const char *uid : {"org.choi", "org.jung"}) {
        TBuddyInfo found = Record(uid);
        // One hit gets 1 and the other 0, so that a single picture shows both kinds of row.
        found.SetInfoOpen(std::string(uid) == "org.choi" ? 1 : 0);
        found.SetDeptFullName(Ko("본부 개발팀"));
        found.SetPhone("02-123-4567");
        found.SetEmail(QByteArray(uid) + "@orlin.test");
        // Called on the class and not on the window: the request key is the only argument that
        // ties a result to this search window.
        TFrm_AddBuddy::ReceiveSearchResult(0, 2, found, search->RequestKey(), "10", 100);
    }
    search->show();
    SaveScreenshot(*search, QStringLiteral("user-search.png"));
    delete search;
    // The profile is filled in before the next list is built, since the windows are constructed
    // right there in its initializer.
    user->UserName = QStringLiteral("김나");
    user->DeptFullName = QStringLiteral("본부 개발팀");
    user->PosName = QStringLiteral("대리");
    user->GradeName = QStringLiteral("팀원");
    user->StatusMessage = QStringLiteral("회의 중");
    user->Email = QStringLiteral("kim@orlin.test");
    std::vector<std::pair<QWidget *, QString>> more = {
        {new TFrm_MyInfoViewer(nullptr, context), QStringLiteral("my-info.png")},
        {new TFrm_ChangePwd(nullptr, context, QString()), QStringLiteral("change-password.png")},
        {new TFrm_ViewBuddyInfo(nullptr, context, Record("org.choi"), true), QStringLiteral("buddy-card.png")},
        {new TFrm_About(nullptr), QStringLiteral("about.png")},
    };
    for (auto &[window, name] : more) {
        window->show();
        SaveScreenshot(*window, name);
        delete window;
    }
    TFrm_BuddyFloating::OpenFloating(context, Record("org.lee"), QPoint(200, 200), true);
    // The label is fetched from the list of open labels. Taking the front one is right only while
    // no other label is open, and front() needs a list that is not empty.
    SaveScreenshot(*TFrm_BuddyFloating::OpenLabels().front(), QStringLiteral("floating.png"));
    delete TFrm_BuddyFloating::OpenLabels().front();
}

TEST_F(ContactsScreenshot, MemberListWindowsAndTheGroupEditor)
{
    if (qEnvironmentVariableIsEmpty("ORLIN_SCREENSHOT_DIR"))
        GTEST_SKIP() << "no ORLIN_SCREENSHOT_DIR";
    user->SkinEnabled = true;
    main.topClassNames = {QStringLiteral("오린 주식회사"), QStringLiteral("다른 기관")};
    main.topClassCodes = {"org", "other"};
    auto *send = new TFrm_SendBuddy(nullptr, context, 0);
    // Filling is done by a direct call, because the next line needs a first row in the offer list
    // to select.
    send->Tm_FillTimer();
    send->LV_Offer->topLevelItem(0)->setSelected(true);
    // This works on the selection, so the row has to be selected first. The two recipients after
    // it are added by record, without passing through the offer list.
    send->MoveSelected(send->LV_Offer, send->LV_Select);
    send->AddRecipient(Record("org.lee"));
    send->AddRecipient(Record("org.kim"));
    // Refreshed last, so that the count covers the moved row as well as the two added recipients.
    send->DisplayBuddyCount();
    send->show();
    SaveScreenshot(*send, QStringLiteral("send-buddy.png"));
    delete send;

    TDatPacketData data;
    data.Header.TypeCode = "100";
    data.Header.SenderID = "org.lee";
    // Each line is a group name followed by pairs of user id and name, all split by spaces. The
    // first line gives one group with org.a and org.b; the second gives a group without members,
    // whose name contains a space and therefore carries it as %20.
    data.Text = Ko("영업팀") + " org.a " + Ko("가나다") + " org.b " + Ko("라마바") + "\r\n" + Ko("빈%20그룹") + " ";
    auto *recv = new TFrm_RecvBuddy(nullptr, context, data);
    recv->Tm_FillTimer();
    recv->show();
    SaveScreenshot(*recv, QStringLiteral("recv-buddy.png"));
    delete recv;

    auto *editor = new TFrm_EditMyList(nullptr, context);
    // Built now, so the opening timers do not build them again collapsed.
    editor->Tm_BuildMyList->stop();
    editor->Tm_BuildTeam->stop();
    editor->BuildMyListTree();
    editor->BuildTeamTree();
    // Expanding comes after building, as it only reaches rows that already exist.
    editor->TV_Team->expandAll();
    editor->TV_MyList->expandAll();
    // Ticks a row on the third level, so the picture also shows how the rows above it look when
    // something below them is ticked.
    editor->TV_Team->ClickTickBox(editor->TV_Team->topLevelItem(0)->child(0)->child(0));
    editor->show();
    SaveScreenshot(*editor, QStringLiteral("edit-mylist.png"));
    delete editor;
}
