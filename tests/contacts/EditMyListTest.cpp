// The personal-group editor: the tick limits, which deletions the ticks ask for, where members
// are added, the answers that change its trees and the switch to another organisation.
#include "PickerFixture.h"
#include "contacts/ContactsWindows.h"
#include "contacts/MarkTreeWidget.h"
#include "contacts/uEditMyList.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>

namespace {

// Holds the editor in a QPointer, so a test may delete the window itself or let TearDown do it.
// The helpers read the trees through their rows, which is why the trees have to be built first.
class EditMyListTest : public PickerFixture
{
protected:
    // Hides the picker's Open of the base fixture. Both trees are built by direct calls, so a test
    // can look up rows at once without waiting for the window's timers.
    TFrm_EditMyList *Open()
    {
        editor = new TFrm_EditMyList(nullptr, context);
        editor->BuildMyListTree();
        editor->BuildTeamTree();
        return editor;
    }
    // Matches a row by the user id of its buddy or the id of its group, and returns the first hit
    // in row order. With no hit it returns nullptr, which the tests use to check that a row is
    // gone.
    static QTreeWidgetItem *Find(TMarkTreeWidget *tree, const QByteArray &id)
    {
        for (QTreeWidgetItem *item : tree->AllItems()) {
            if (const TBuddyInfo *b = tree->BuddyOf(item); b && b->UID() == id)
                return item;
            if (const TGroupInfo *g = tree->GroupOf(item); g && g->GroupID() == id)
                return item;
        }
        return nullptr;
    }
    static QStringList Texts(TMarkTreeWidget *tree)
    {
        QStringList texts;
        for (QTreeWidgetItem *item : tree->AllItems())
            texts << tree->CaptionOf(item);
        return texts;
    }
    void TearDown() override
    {
        // Deleted before the base fixture takes down the records and services the window works
        // with. If the window is already gone the pointer is null and the delete does nothing.
        delete editor.data();
        PickerFixture::TearDown();
    }
    QPointer<TFrm_EditMyList> editor;
};

} // namespace

TEST_F(EditMyListTest, AddsTickedMembersIntoTheChosenGroupUpToFifty)
{
    TFrm_EditMyList *w = Open();
    // A buddy chosen on the right stands for its group.
    w->TV_MyList->setCurrentItem(Find(w->TV_MyList, "org.park"));
    w->TV_Team->ClickTickBox(Find(w->TV_Team, "org.choi"));
    main.Calls.clear();
    w->Btn_AddClick();
    // The chosen row is org.park, which lies in G2, so the ticked member is added to G2.
    EXPECT_EQ(main.Calls, QStringList{QStringLiteral("SendBAD org.choi G2 1 0")});
    EXPECT_EQ(Record("org.choi").Checked(), 0); // the user's own record is never marked
    // The mark on the editor's own record is cleared after the addition, so a second press would
    // not send the same member again.
    EXPECT_EQ(w->Buddies().FindBuddy("org.choi", "T2", KindSet({3}))->Checked(), 0);

    // These 49 join the two members T2 already has. That makes 51, one more than a single addition
    // may carry.
    for (int i = 0; i < 49; ++i) {
        auto member = MakeBuddy("org.m" + QByteArray::number(i), 3, "T2", "m", "ONL");
        member->SetOrgCode("org");
        AddBuddy(std::move(member));
    }
    // A new editor is opened so that its trees are built from the records including the added
    // members.
    delete w;
    w = Open();
    w->TV_MyList->setCurrentItem(Find(w->TV_MyList, "G1"));
    // The unit's tick marks its 51 members.
    w->TV_Team->ClickTickBox(Find(w->TV_Team, "T2"));
    main.Calls.clear();
    messages.clear();
    w->Btn_AddClick();
    // The whole request is refused; the first fifty are not sent either.
    EXPECT_TRUE(main.Calls.isEmpty());
    EXPECT_EQ(messages, QStringList{QStringLiteral("개인그룹 사용자 추가는 한 번에 50명까지 가능합니다.")});
    // The refusal also takes back all ticks, leaving the user to choose again from nothing.
    for (QTreeWidgetItem *item : w->TV_Team->AllItems())
        EXPECT_FALSE(TreeChecks::IsMarked(*w->TV_Team, w->TV_Team->IndexOf(item)));
}

TEST_F(EditMyListTest, DeletesTickedBuddiesOutsideFullyTickedGroups)
{
    TFrm_EditMyList *w = Open();
    w->TV_MyList->ClickTickBox(Find(w->TV_MyList, "G2"));      // the sub-group and its two buddies
    w->TV_MyList->ClickTickBox(Find(w->TV_MyList, "org.lee")); // one buddy of G1
    main.Calls.clear();
    w->Btn_DeleteClick();
    // A fully ticked group is deleted with one command, and its two buddies get none of their own.
    // G1 is ticked only in part, so it stays and just org.lee is removed from it.
    EXPECT_EQ(main.Calls, (QStringList{QStringLiteral("SendGDE 1 G2"), QStringLiteral("SendBDE org.lee G1  false")}));
    EXPECT_EQ(w->Groups().FindGroup("G2", 1)->TreeMark2(), 0);
    EXPECT_EQ(w->Groups().FindGroup("G1", 1)->TreeMark2(), 0);
}

TEST_F(EditMyListTest, AnswersChangeTheRightTree)
{
    ContactsWindows windows(context);
    windows.SetMainWindow(&main);
    windows.ShowEditMyList();
    editor = TFrm_EditMyList::FindOpen();
    ASSERT_TRUE(editor);
    editor->BuildMyListTree();
    windows.ShowEditMyList(); // shown again, not a second one
    EXPECT_EQ(TFrm_EditMyList::FindOpen(), editor.data());

    // The records passed here are temporaries that end with the statement. The rows are still read
    // afterwards, so the editor must not hold on to the objects it is given.
    windows.EditMyListAddGroup(*MakeGroup("G5", 1, Ko("새 그룹")));
    windows.EditMyListAddBuddy(*MakeBuddy("org.new", 1, "G5", Ko("신입"), "ONL"));
    EXPECT_TRUE(Find(editor->TV_MyList, "G5"));
    // The caption was updated by the buddy that followed the group: its one member, who is online,
    // makes both numbers 1.
    EXPECT_EQ(editor->TV_MyList->CaptionOf(Find(editor->TV_MyList, "G5")), QStringLiteral("새 그룹 (1/1)"));
    // The buddy lies in G1, yet "-1" finds it: this value stands for no particular group.
    windows.EditMyListDeleteBuddy("org.lee", "-1");
    EXPECT_FALSE(Find(editor->TV_MyList, "org.lee"));
    windows.EditMyListDeleteGroup("G1", 1); // with its sub-group and buddies
    EXPECT_FALSE(Find(editor->TV_MyList, "G1"));
    EXPECT_FALSE(Find(editor->TV_MyList, "G2"));
    EXPECT_FALSE(Find(editor->TV_MyList, "org.park"));
    // The records must go along with the rows, or the next build of the tree would bring the
    // sub-group back.
    EXPECT_EQ(editor->Groups().FindGroup("G2", 1), nullptr);
    EXPECT_TRUE(Find(editor->TV_MyList, "org.new"));
}

TEST_F(EditMyListTest, AFreshOrganisationRebuildsAtOnce)
{
    main.topClassNames = {QStringLiteral("우리 기관"), QStringLiteral("다른 기관")};
    main.topClassCodes = {"org", "other"};
    AddGroup(MakeGroup("O1", 3, Ko("다른본부"), {}, "other"));
    // The download reports that it did not start, and the callback is dropped. The editor
    // therefore has to rebuild from the records it has, without waiting for an answer.
    main.startTeamClass = [](const QByteArray &, MainWindowServices::TTeamFileDone) { return false; };
    TFrm_EditMyList *w = Open();
    EXPECT_EQ(w->Cb_TopClass->currentIndex(), 0);
    EXPECT_EQ(Texts(w->TV_Team).first(), QStringLiteral("본부"));
    main.Calls.clear();
    w->Cb_TopClass->setCurrentIndex(1);
    // The tree itself must be the visible page again, not another page of the stack.
    EXPECT_EQ(w->Pnl_Team->currentWidget(), w->TV_Team);
    EXPECT_EQ(Texts(w->TV_Team), QStringList{QStringLiteral("다른본부")});
    EXPECT_EQ(main.Calls, QStringList{QStringLiteral("StartGetTeamClass other false")});
}

TEST_F(EditMyListTest, SearchSelectsOneHitAndRefusesAnEmptyText)
{
    TFrm_EditMyList *w = Open();
    messages.clear();
    w->Btn_SearchClick(); // the grey hint itself
    EXPECT_EQ(messages, QStringList{QStringLiteral("검색어를 입력하세요.")});
    // The window is not shown and gets no real focus, so the event is sent by hand. It comes
    // before the text, in the order a user would enter the field and then type.
    QFocusEvent focusIn(QEvent::FocusIn);
    QCoreApplication::sendEvent(w->Edt_Search, &focusIn);
    w->Edt_Search->setText(QStringLiteral("최민"));
    w->Btn_SearchClick();
    EXPECT_EQ(w->TV_Team->currentItem(), Find(w->TV_Team, "org.choi"));
    // Switches the search from people to units: the same button now selects T2 and opens it.
    w->Cb_SearchKind->setCurrentIndex(1);
    QCoreApplication::sendEvent(w->Edt_Search, &focusIn);
    w->Edt_Search->setText(QStringLiteral("개발"));
    w->Btn_SearchClick();
    EXPECT_EQ(w->TV_Team->currentItem(), Find(w->TV_Team, "T2"));
    EXPECT_TRUE(Find(w->TV_Team, "T2")->isExpanded());
}
