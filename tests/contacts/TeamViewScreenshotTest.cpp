// Pictures of the organisation chart widget and of the school-group directory tree, for a person
// to look at: saved only with ORLIN_SCREENSHOT_DIR set (best under Xvfb with QT_QPA_PLATFORM=xcb).
#include "PickerFixture.h"
#include "client/Screenshot.h"
#include "contacts/MarkTreeWidget.h"
#include "contacts/SchoolGroupData.h"
#include "contacts/SchoolGroupTree.h"
#include "contacts/SchoolGroupView.h"
#include "contacts/uTeamViewWidget.h"
#include "fakes/EventLoopWait.h"

#include <QComboBox>
#include <QStackedWidget>
#include <QTreeView>

using TeamViewScreenshot = PickerFixture;

// Makes two pictures in turn, the chart widget first and then the directory tree. Apart from the
// waits it asserts nothing about the looks; without the variable it skips before building
// anything.
TEST_F(TeamViewScreenshot, WidgetAndDirectory)
{
    if (qEnvironmentVariableIsEmpty("ORLIN_SCREENSHOT_DIR"))
        GTEST_SKIP() << "no ORLIN_SCREENSHOT_DIR";
    user->SkinEnabled = true;
    main.topClassNames = {QStringLiteral("오린 주식회사"), QStringLiteral("다른 기관")};
    // Names and codes run in parallel: index 0, chosen below, is the organisation with code "org".
    main.topClassCodes = {"org", "other"};
    auto *widget = new TFrm_TeamViewWidget(nullptr, context);
    widget->resize(330, 500);
    widget->show();
    widget->spSkinComboBox_TopClass->setCurrentIndex(0);
    // The tree is filled some time after the choice, so the picture has to wait for its first
    // item.
    ASSERT_TRUE(WaitUntil([widget] { return widget->TV_Team->topLevelItemCount() > 0; }));
    Serve(50); // both opening timers have run
    widget->TV_Team->expandAll();
    // Ticks one member so that the picture shows a mark. The false asks for a member, not a unit.
    widget->TV_Team->ClickTickBox(widget->FindItem("org.choi", false));
    SaveScreenshot(*widget, QStringLiteral("team-view-widget.png"));
    delete widget;

    // The order of these declarations matters: the adapter refers to data and tree, and the view
    // to data and adapter, so they have to be destroyed in reverse.
    TSchoolGroupData data;
    QTreeView tree;
    tree.setObjectName(QStringLiteral("TV_SchoolGroup"));
    tree.resize(300, 420);
    TSchoolGroupTreeView adapter(data, context, &tree);
    TSchoolGroupView view(data, nullptr, adapter, user->BuddyList());
    bool read = false;
    // Set before ReadXml so the result cannot be missed. A parse error leaves read false, and the
    // wait below then fails the test.
    view.OnParseDone = [&](const QString &error) { read = error.isEmpty(); };
    view.ReadXml(
        "<R><Group CODE=\"S1\" TYPE_NAME=\"초등학교\" NAME=\"오린\"><Group CODE=\"C1\" TYPE_NAME=\"1학년\" NAME=\"1반\">"
        "<Member USB_ID=\"s.kim\" USB_NAME=\"김하나\" SCH_NAME=\"오린초\"/><Member USB_ID=\"s.lee\" USB_NAME=\"이두리\" "
        "SCH_NAME=\"오린초\"/></Group><Group CODE=\"C2\" TYPE_NAME=\"1학년\" NAME=\"2반\"/>"
        "<Member USB_ID=\"s.park\" USB_NAME=\"박선생\" SCH_NAME=\"오린초\"/></Group>"
        "<Group CODE=\"S2\" TYPE_NAME=\"중학교\" NAME=\"가람\"/></R>");
    ASSERT_TRUE(WaitUntil([&] { return read; }));
    tree.show();
    tree.expandAll();
    // The casts are unchecked and hold because of the XML above: the first child of the root is
    // school S1, and its first child is class C1, both groups. Putting a member first would break
    // them.
    auto &school = static_cast<TSchoolGroupGroup &>(*view.Root().Children[0]);
    // Changes the first of C1's two members, leaving the second as loaded for comparison.
    SchoolGroupChecks::SetState(*static_cast<TSchoolGroupGroup &>(*school.Children[0]).Children[0], 1);
    adapter.Select(school.Children[0].get());
    SaveScreenshot(tree, QStringLiteral("school-group-tree.png"));
}
