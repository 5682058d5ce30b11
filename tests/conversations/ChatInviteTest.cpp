// Who joins a chat and how the participants reach other windows: buddies dropped onto the
// window, the invite picker, the chat right, the attach, file and remote-control buttons, the
// participant menu and the presence hooks.
#include "ConversationFixture.h"

#include "conversations/SendMsgAttachments.h"
#include "conversations/uDialogFrm.h"
#include "conversations/uSendMsgFrm.h"
#include "core/BuddyInfoList.h"
#include "core/GroupInfoList.h"
#include "core/MTransparentRichEdit.h"
#include "core/NodeDragObject.h"
#include "fakes/MenuItems.h"
#include "fakes/RecordingContacts.h"

#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Builds a drag node the way the buddy tree would hand it over, with no source widget and empty
// drawing data. The tests pair state index 1 with a group and 2 with a buddy, so the index and the
// data must be chosen together. The caller owns the node; DropBuddies gets a bare pointer that
// lives until the end of its statement.
std::unique_ptr<TNodeDragObject> Node(int stateIndex, TNodeDragObject::TNodeData data)
{
    return std::make_unique<TNodeDragObject>(nullptr, QFont(), QPixmap(), QString(), stateIndex, data, QRect(),
                                             QPoint(), false);
}

} // namespace

class ChatInviteTest : public ConversationFixture
{
protected:
    void SetUp() override
    {
        ConversationFixture::SetUp();
        // Set before a test builds its first window, since the pickers and group forms the windows
        // ask for are read back from this recorder.
        context.Contacts = &contacts;
    }

    // A group window in session S1 with lee and park, both online, its input enabled.
    TFrm_Dialog *OpenGroup()
    {
        auto *d = new TFrm_Dialog(nullptr, context, false, false);
        // The partner comes first and park joins through ReceiveSMB, so SessionMembers holds lee
        // at 0 and park at 1; later tests rely on these positions. The user is not among them.
        d->ChangeSession(Person("lee", QStringLiteral("이영희")), "S1");
        d->RequestERS(QStringLiteral("127.1.35.1"));
        d->ReceiveERS("10", "S1", Person("kim", QStringLiteral("김철수")));
        d->ReceiveSMB("S1", Person("park", QStringLiteral("박민수")));
        // Setting up the session leaves its own records. Dropping them here lets a test compare
        // the whole list with what its own steps caused.
        main.Calls.clear();
        history.Calls.clear();
        return d;
    }
    // The same session with lee alone. The status is the one lee's participant record starts with,
    // so "OFF" gives a chat whose partner is already away; the buddy list is not touched.
    TFrm_Dialog *OpenWithLee(const char *status = "ONL")
    {
        auto *d = new TFrm_Dialog(nullptr, context, false, false);
        d->ChangeSession(Person("lee", QStringLiteral("이영희"), status), "S1");
        d->RequestERS(QStringLiteral("127.1.35.1"));
        d->ReceiveERS("10", "S1", Person("kim", QStringLiteral("김철수")));
        main.Calls.clear();
        history.Calls.clear();
        return d;
    }

    // Puts a group on the user's list and returns a pointer to it for use as drag data. An empty
    // parent makes a top group; kind 3 is used for the units of the chat right test.
    TGroupInfo *AddGroup(const char *id, const char *parent, int kind = 1)
    {
        auto group = std::make_unique<TGroupInfo>();
        group->SetKind(kind);
        group->SetGroupID(id);
        group->SetParentID(parent);
        group->SetName(id);
        // Taken before AddGroup, which receives the unique_ptr itself and may leave it empty.
        TGroupInfo *kept = group.get();
        user->GroupList().AddGroup(group, false);
        return kept;
    }
    // The defaults describe a buddy who can be invited: online, not blocked, relation state 0,
    // kind 1. A test changes one value at a time to make a person drop out for exactly that
    // reason. The id doubles as the name.
    void AddBuddy(const char *id, const char *group, const char *status = "ONL", const char *block = "N",
                  int relation = 0, int kind = 1)
    {
        auto b = std::make_unique<TBuddyInfo>(Person(id, QString::fromLatin1(id), status));
        b->SetGroupID(group);
        b->SetBlockFlag(block);
        b->SetRelationState(relation);
        b->SetKind(kind);
        user->BuddyList().AddBuddy(b, false);
    }
    // Lines the window writes for the user end up in the view's document, so the tests look for
    // notices here, while message boxes are collected in boxes.
    static QString ViewText(TFrm_Dialog *d) { return d->MRedt_View->document()->toPlainText(); }

    RecordingContacts contacts;
};

TEST_F(ChatInviteTest, DroppedBuddiesAreSortedIntoInvitationsAndLines)
{
    TGroupInfo *team = AddGroup("G1", "");
    AddGroup("G1a", "G1");
    AddGroup("G2", "");
    AddBuddy("a", "G1");
    AddBuddy("b", "G1a"); // in a sub-group
    AddBuddy("off", "G1", "OFF");
    AddBuddy("blocked", "G1", "ONL", "Y");
    AddBuddy("asking", "G1", "ONL", "N", 1); // not accepted yet
    AddBuddy("kim", "G1");                   // the user himself
    AddBuddy("lee", "G1");                   // already in the chat
    AddBuddy("other", "G2");
    AddBuddy("unit", "G1", "ONL", "N", 0, 3); // a record of another kind
    TFrm_Dialog *d = OpenGroup();

    // A group with its sub-group: the eligible members, the user and those present left out.
    d->DropBuddies(Node(1, team).get());
    // Of the nine buddies, other is outside G1 and six more fail one condition each: off, blocked,
    // asking, kim, lee and unit. That leaves a from the group itself and b from its sub-group,
    // sent in one request.
    EXPECT_EQ(main.Matching("SendLAU"), QStringList{"SendLAU 4 a,b 2  S1  "});

    // Only the user himself.
    main.Calls.clear();
    const TBuddyInfo *self = user->BuddyList().FindBuddy("kim", "G1", KindSet({1}));
    d->DropBuddies(Node(2, self).get());
    // This notice is for the screen only: it appears in the view, but nothing is handed to the
    // history.
    EXPECT_TRUE(ViewText(d).endsWith(QStringLiteral("자기 자신에게는 대화 하기를 신청할 수 없습니다.")));
    EXPECT_TRUE(history.Calls.filter(QStringLiteral("SaveInDialog")).isEmpty());

    // Nobody eligible: nothing at all.
    const QString before = ViewText(d);
    // An offline buddy dropped alone gives neither a request nor a notice, unlike the user himself
    // above.
    d->DropBuddies(Node(2, user->BuddyList().FindBuddy("off", "G1", KindSet({1}))).get());
    EXPECT_EQ(ViewText(d), before);
    EXPECT_TRUE(main.Matching("SendLAU").isEmpty());

    // More people than free places: nobody, one stored line.
    for (int i = 0; i < 22; ++i)
        d->SessionMembers.push_back(Person(QByteArray("m" + QByteArray::number(i)).constData(), QStringLiteral("m")));
    // lee, park and 22 more make 24 of 25 participants, so one place is free while the group still
    // yields two people, a and b. The drop is refused as a whole; it does not fill the last place
    // with a.
    ASSERT_EQ(TFrm_Dialog::MaxParticipants - TBuddyInfoList::CountArrBuddyInfo(d->SessionMembers), 1);
    d->DropBuddies(Node(1, team).get());
    EXPECT_TRUE(main.Matching("SendLAU").isEmpty());
    EXPECT_TRUE(ViewText(d).endsWith(QStringLiteral("25까지 동시에 대화가 가능합니다.")));
    // The history was not written to by the earlier drops, so this one entry belongs to the
    // refusal, which is stored as well as shown.
    EXPECT_EQ(history.Calls.filter(QStringLiteral("SaveInDialog")).size(), 1);
}

TEST_F(ChatInviteTest, ABuddyDragIsTakenByTheWindowsControlsOnlyWhileInvitingIsPossible)
{
    AddGroup("G1", "");
    AddBuddy("a", "G1");
    AddBuddy("off", "G1", "OFF");
    TFrm_Dialog *d = OpenGroup();
    const TBuddyInfo *a = user->BuddyList().FindBuddy("a", "G1", KindSet({1}));
    const TBuddyInfo *off = user->BuddyList().FindBuddy("off", "G1", KindSet({1}));

    TNodeDragMimeData single(Node(2, a));
    TNodeDragMimeData offline(Node(2, off));
    // Both nodes are the same offline buddy, so acceptance of the chain cannot come from an
    // eligible person in it. Who may really be invited is sorted out at the drop.
    auto chain = Node(2, off);
    chain->AddNext(Node(2, off));
    TNodeDragMimeData several(std::move(chain));
    EXPECT_TRUE(d->BuddyDragAccepted(&single));
    EXPECT_FALSE(d->BuddyDragAccepted(&offline));
    EXPECT_TRUE(d->BuddyDragAccepted(&several)); // several nodes are taken as they are

    // Dropped on the input: the window's drop runs, the input takes no text.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &single, Qt::LeftButton, Qt::NoModifier);
    // A Qt scroll area gets its drag events through the viewport, so the events go there and not
    // to the edit itself.
    QApplication::sendEvent(d->MREdt_Contents->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &single, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(d->MREdt_Contents->viewport(), &drop);
    // An empty input together with one request shows that the window handled the drop in place of
    // the text edit.
    EXPECT_TRUE(d->MREdt_Contents->document()->isEmpty());
    EXPECT_EQ(main.Matching("SendLAU"), QStringList{"SendLAU 4 a 2  S1  "});

    d->EnableInput(false); // the invite button is off
    // The same data was accepted above, so the refusal comes from the disabled input alone.
    EXPECT_FALSE(d->BuddyDragAccepted(&single));
}

TEST_F(ChatInviteTest, InvitePickerAndItsChoicesByRightAndPresence)
{
    TFrm_Dialog *d = OpenGroup();
    d->findChild<QPushButton *>(QStringLiteral("MImg_Invite"))->click();
    // The number is the count of free places: 25 less lee and park.
    EXPECT_EQ(contacts.Calls, QStringList{QStringLiteral("ShowSelectBuddy 대화 하기 (초대하기) 23")});
    ASSERT_TRUE(contacts.PickerSelect);
    TBuddyInfo choi = Person("choi", QStringLiteral("최"));
    TBuddyInfo jung = Person("jung", QStringLiteral("정"), "OFF");
    TBuddyInfo han = Person("han", QStringLiteral("한"));
    // The choice mixes two online people, an empty record and an offline one. The empty record is
    // passed over, jung gets an offline notice, and choi and han still go out together in one
    // request.
    contacts.PickerSelect({choi, TBuddyInfo(), jung, han});
    EXPECT_EQ(main.Matching("SendLAU"), QStringList{"SendLAU 4 choi,han 2  S1  "});
    EXPECT_TRUE(ViewText(d).contains(QStringLiteral("님은 오프라인 상태입니다.")));
    EXPECT_FALSE(ViewText(d).contains(QStringLiteral("님을 초대할 권한이 없습니다.")));
    // An empty choice is answered with a null pointer, so a caller of InviteSelected has to expect
    // one.
    EXPECT_EQ(d->InviteSelected({}), nullptr);

    // With 25 participants the button only says so.
    contacts.Calls.clear();
    // lee and park plus 23 make exactly 25, where the button shows its message box and opens no
    // picker.
    for (int i = 0; i < 23; ++i)
        d->SessionMembers.push_back(Person(QByteArray("m" + QByteArray::number(i)).constData(), QStringLiteral("m")));
    d->MImg_InviteClick();
    EXPECT_TRUE(contacts.Calls.isEmpty());
    EXPECT_EQ(boxes.last(), QStringLiteral("25명까지 동시 대화가 가능합니다."));
}

// Two rights are in play. DlgLevel1vs1 decides while the chat has no participant and nobody was
// requested before; DlgLevel1vsN decides as soon as either is the case. A right of 2 limits the
// invitee to the user's unit D1 and the units below it, such as D1a; a right of 1 lets D2 through
// as well.
TEST_F(ChatInviteTest, ChatRightOfScopeTwoIsTheOwnUnitAndBelow)
{
    user->DeptCode = QStringLiteral("D1");
    AddGroup("D1", "", 3);
    AddGroup("D1a", "D1", 3);
    AddGroup("D2", "", 3);
    struct Case
    {
        // The two rights differ in every row, so a row about D2 shows which of them was applied.
        // With 2 and 1, D2 is refused as the first person, but allowed once count is 1 or a member
        // is present. With 1 and 2 it is the reverse: D2 is allowed first and refused when lee is
        // there.
        int first, later; // DlgLevel1vs1, DlgLevel1vsN
        const char *unit; // the invitee's unit
        int count;        // people requested before
        bool withMember;  // a participant is there already
        bool allowed;
    } cases[] = {
        {2, 1, "D1", 0, false, true},  {2, 1, "D1a", 0, false, true}, {2, 1, "D2", 0, false, false},
        {2, 1, "D2", 1, false, true},  {2, 1, "D2", 0, true, true},   {1, 2, "D2", 0, true, false},
        {1, 2, "D1a", 1, false, true}, {1, 2, "D2", 0, false, true},
    };
    for (const Case &c : cases) {
        user->DlgLevel1vs1 = c.first;
        user->DlgLevel1vsN = c.later;
        auto *d = new TFrm_Dialog(nullptr, context, true, false);
        d->show();
        if (c.withMember)
            d->SessionMembers.push_back(Person("lee", QStringLiteral("이")));
        TBuddyInfo invitee = Person("x", QStringLiteral("x"));
        invitee.SetDeptCode(c.unit);
        // Emptied right before the call, so that a box found afterwards comes from this check.
        boxes.clear();
        EXPECT_EQ(d->CanInvite(invitee, c.count), c.allowed) << c.unit << " " << c.count << " " << c.withMember;
        // A refusal tells the user in a message box; a permitted invitation stays silent.
        EXPECT_EQ(boxes.isEmpty(), c.allowed);
        delete d;
    }
}

TEST_F(ChatInviteTest, AttachFileAndRemoteButtonsHandTheParticipantsOn)
{
    const QStringList files = {QStringLiteral("/tmp/a.txt"), QStringLiteral("/tmp/b.txt")};
    TFrm_Dialog *one = OpenWithLee();
    // Replaces the file dialog, which would otherwise wait for a user. The lambda refers to the
    // local list, which lives as long as the test body.
    one->ChooseFiles = [&](QWidget *) {
        return files;
    };
    one->MImg_SendMsgAttachClick();
    EXPECT_EQ(main.Matching("OpenSendMsgWindow"), QStringList{"OpenSendMsgWindow <> true"});
    // The window keeps the chosen files in AttachFiles, as the target window opens apart from the
    // choice.
    EXPECT_EQ(one->AttachFiles, files);
    one->MImg_SendFileClick();
    EXPECT_EQ(main.Matching("OpenSendFile1NWindow"), QStringList{"OpenSendFile1NWindow lee"});
    EXPECT_EQ(main.lastSendFile1NFiles, files);
    one->MBImg_RemoteControlClick();
    EXPECT_EQ(main.Matching("OpenRemoteControl").size(), 1);
    // With a single partner there is nobody to choose between, so the three buttons go straight to
    // their target.
    EXPECT_TRUE(contacts.Calls.isEmpty());

    TFrm_Dialog *group = OpenGroup();
    group->ChooseFiles = [&](QWidget *) {
        return files;
    };
    group->MImg_SendMsgAttachClick();
    group->MImg_SendFileClick();
    group->MBImg_RemoteControlClick();
    // With two participants each button first asks for whom, offering both. The calls differ in
    // title, number and flag, so an exchange of two buttons would show here.
    EXPECT_EQ(contacts.Calls, (QStringList{QStringLiteral("ShowChooseBuddy 대화 하기 (쪽지첨부) 2 false lee,park"),
                                           QStringLiteral("ShowChooseBuddy 대화 하기 (파일전송) 10 true lee,park"),
                                           QStringLiteral("ShowChooseBuddy 대화 하기 (원격제어) 1 true lee,park")}));
    main.Calls.clear();
    // The recorder holds the callback of the latest picker. Remote control was clicked last, so
    // choosing park continues that action and not the file send.
    contacts.PickerSelect({group->SessionMembers[1]});
    EXPECT_EQ(main.Matching("OpenRemoteControl").size(), 1);

    // An offline partner: the attachment still goes, a file or remote control does not.
    main.Calls.clear();
    TFrm_Dialog *away = OpenWithLee("OFF");
    away->ChooseFiles = [&](QWidget *) {
        return files;
    };
    away->MImg_SendMsgAttachClick();
    away->MImg_SendFileClick();
    away->MBImg_RemoteControlClick();
    EXPECT_EQ(main.Matching("OpenSendMsgWindow").size(), 1);
    EXPECT_TRUE(main.Matching("OpenSendFile1NWindow").isEmpty());
    EXPECT_TRUE(main.Matching("OpenRemoteControl").isEmpty());
    // One notice comes from the file button and one from remote control; the attachment adds none.
    // Both are stored too, as the next check shows.
    EXPECT_EQ(ViewText(away).count(QStringLiteral("상대방이 오프라인 상태입니다.")), 2);
    EXPECT_EQ(history.Calls.filter(QStringLiteral("SaveInDialog")).size(), 2);
}

namespace {

// A main window whose note opener makes a real composer for the people.
class ComposerMain : public FakeMain
{
public:
    // Has to be set before a window asks for a composer, because OpenSendMsgWindow dereferences
    // it.
    TConversationContext *Context = nullptr;
    QWidget *OpenSendMsgWindow(const TArrBuddyInfo &buddies, bool forceNew) override
    {
        // Records the ids of the people, where the fixture's main window shows <> for them, so a
        // test can see who the note is for.
        Record("OpenSendMsgWindow", IdsOf(buddies), forceNew);
        auto *composer = new TFrm_SendMsg(nullptr, *Context);
        for (const TBuddyInfo &b : buddies)
            composer->AddRecvBuddy(b, true);
        // The composer is returned to the chat window, which needs it to pass the files on.
        return composer;
    }
};

} // namespace

TEST_F(ChatInviteTest, TheFileButtonOfAChatOfTwoHandsTheFilesToThePeoplePicked)
{
    const QStringList files = {QStringLiteral("/tmp/a.txt"), QStringLiteral("/tmp/b")};
    TFrm_Dialog *group = OpenGroup();
    group->ChooseFiles = [&](QWidget *) {
        return files;
    };
    group->MImg_SendFileClick();
    ASSERT_TRUE(contacts.PickerSelect);
    // The files were settled at the click, the people only now; both must arrive in the same call
    // to the main window.
    contacts.PickerSelect({group->SessionMembers[0], group->SessionMembers[1]});
    EXPECT_EQ(main.Matching("OpenSendFile1NWindow"), QStringList{"OpenSendFile1NWindow lee,park"});
    EXPECT_EQ(main.lastSendFile1NFiles, files);
}

TEST_F(ChatInviteTest, AnAttachmentOpensAComposerForThePeopleWithTheFilesAttached)
{
    // A real composer takes the attachment here, so the file exists on disk, unlike the invented
    // paths of the tests above. One file of four bytes stays within both limits set below.
    const QString file = registry.filePath(QStringLiteral("plan.txt"));
    QFile plan(file);
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    plan.write("plan");
    plan.close();
    user->MaxAttachCount = 5;
    user->MaxAttachSize = 10;
    ComposerMain composerMain;
    composerMain.Context = &context;
    // Exchanged before the chat window is created. OpenWithLee clears the fixture's recorder and
    // not this one, so the checks below filter by call name.
    context.Main = &composerMain;
    TFrm_Dialog *d = OpenWithLee();
    d->ChooseFiles = [&](QWidget *) { return QStringList{file}; };
    d->MImg_SendMsgAttachClick();
    EXPECT_EQ(composerMain.Matching("OpenSendMsgWindow"), QStringList{"OpenSendMsgWindow lee true"});
    EXPECT_EQ(composerMain.Matching("SendRMS").size(), 1);
    ASSERT_EQ(TFrm_SendMsg::Forms().size(), 1u);
    TFrm_SendMsg *composer = TFrm_SendMsg::Forms().front();
    EXPECT_EQ(composer->Attachments()->Count(), 1);
    // The chat window remembers the composer that the main window returned, which ties the
    // attachment to that very window.
    EXPECT_EQ(d->ReturnWindow, composer);
    // composerMain ends with this body, while the context lives on into the fixture's TearDown, so
    // the pointer goes back to a main window that still exists.
    context.Main = &main;
}

TEST_F(ChatInviteTest, FilesDroppedOnTheWindowGoToTheFileSendAndLockTheInputWhileDragged)
{
    const QString file = registry.filePath(QStringLiteral("report.txt"));
    // The temporary QFile creates an empty file and closes it at the end of the statement, which
    // is enough for a path that exists.
    QFile(file).open(QIODevice::WriteOnly);
    TFrm_Dialog *d = OpenWithLee();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(file)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(d->MREdt_Contents->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The lock starts with the drag entering and must be lifted by the drop; otherwise the user
    // could not type afterwards.
    EXPECT_TRUE(d->MREdt_Contents->ReadOnly());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(d->MREdt_Contents->viewport(), &drop);
    EXPECT_FALSE(d->MREdt_Contents->ReadOnly());
    EXPECT_EQ(d->AttachFiles, QStringList{file});
    EXPECT_EQ(main.Matching("OpenSendFile1NWindow"), QStringList{"OpenSendFile1NWindow lee"});
    // Without the window's handling a text edit could insert the dropped address as text.
    EXPECT_TRUE(d->MREdt_Contents->document()->isEmpty());
}

TEST_F(ChatInviteTest, ParticipantMenuFollowsPresenceAndTheBuddyList)
{
    AddGroup("G1", "");
    AddBuddy("lee", "G1");
    TFrm_Dialog *d = OpenGroup();
    d->SessionMembers[1].SetStatusCode("OFF"); // park
    auto action = [d](const char *name) {
        return d->Pmu_Buddy_PopBuddy->findChild<QAction *>(QLatin1String(name));
    };
    // The entry is a submenu, and the name sits on the menu, not on its action. So it is found by
    // walking the actions, and null is returned if there is none.
    auto myList = [d] {
        for (QAction *a : d->Pmu_Buddy_PopBuddy->actions())
            if (a->menu() && a->menu()->objectName() == QLatin1String("Mui_PopBuddy_AddMyList"))
                return a;
        return static_cast<QAction *>(nullptr);
    };

    // park is offline here and not on the buddy list, lee is online and on it, so the two popups
    // show opposite states of the same menu.
    d->PopupBuddyMenu("park", QPoint(10, 10));
    EXPECT_FALSE(action("Mui_PopBuddy_Dialog")->isEnabled());
    EXPECT_FALSE(action("Mui_PopBuddy_SendFile")->isEnabled());
    EXPECT_TRUE(action("Mui_PopBuddy_SendMsg")->isEnabled());
    EXPECT_FALSE(action("Mui_PopBuddy_SendSMS")->isVisible());
    EXPECT_TRUE(MenuItems::NoneDead(*d->Pmu_Buddy_PopBuddy, {"Mui_PopBuddy_SendSMS", "Mui_PopBuddy_SendMail"}));
    EXPECT_TRUE(action("Mui_PopBuddy_Remote")->isVisible());
    EXPECT_TRUE(myList()->isVisible()); // park is no buddy of the user
    d->Pmu_Buddy_PopBuddy->hide();

    d->PopupBuddyMenu("lee", QPoint(10, 10));
    EXPECT_TRUE(action("Mui_PopBuddy_Dialog")->isEnabled());
    EXPECT_FALSE(myList()->isVisible());
    // The actions carry no person of their own: they work on whoever the menu was last opened for,
    // here lee.
    action("Mui_PopBuddy_Info")->trigger();
    action("Mui_PopBuddy_SendMsg")->trigger();
    EXPECT_EQ(main.Matching("SendBIN"), QStringList{"SendBIN 1  lee "});
    EXPECT_EQ(main.Matching("OpenSendMsgWindow"), QStringList{"OpenSendMsgWindow <> true"});
    d->Pmu_Buddy_PopBuddy->hide();

    d->PopupBuddyMenu("park", QPoint(10, 10));
    d->Pmu_Buddy_PopBuddy->findChild<QAction *>(QStringLiteral("Mui_PopBuddy_AddToNewGroup"))->trigger();
    EXPECT_EQ(contacts.Calls, QStringList{QStringLiteral("ShowAddGroupForm 1 1 ")});

    // The view and the input open the main window's text-pane menus.
    emit d->MRedt_View->customContextMenuRequested(QPoint(2, 2));
    emit d->MREdt_Contents->customContextMenuRequested(QPoint(2, 2));
    // The flag tells the two panes apart: false for the view, true for the input.
    EXPECT_EQ(main.Matching("PopupEditMenu"),
              (QStringList{"PopupEditMenu MRedt_View false", "PopupEditMenu MREdt_Contents true"}));
}

TEST_F(ChatInviteTest, PresenceHooksInviteThePartnerAgainWriteOfflineLinesAndCloseOnOwnOffline)
{
    TFrm_Dialog *d = OpenWithLee("OFF");
    TBuddyStatus status;
    status.SetId("lee");
    status.SetStatusCode("ONL");
    // Hidden: the record follows, nobody is invited.
    d->ChangeBuddyStatus(status);
    // A hidden window still keeps its participant records current, so its state is right when it
    // is shown again.
    EXPECT_EQ(d->SessionMembers[0].StatusCode(), "ONL");
    EXPECT_TRUE(main.Matching("SendLAU").isEmpty());
    status.SetStatusCode("OFF");
    d->ChangeBuddyStatus(status);
    EXPECT_FALSE(ViewText(d).contains(QStringLiteral("오프라인 상태가 되었습니다.")));

    d->show();
    // Cleared after show(), so the request counted below can only come from the status change.
    main.Calls.clear();
    status.SetStatusCode("AWY"); // any online status brings the partner back
    d->ChangeBuddyStatus(status);
    // lee goes from offline to an online status in a visible window, which sends one new request
    // for the running session.
    EXPECT_EQ(main.Matching("SendLAU"), QStringList{"SendLAU 2 lee 2  S1  "});
    status.SetStatusCode("OFF");
    d->ChangeBuddyStatus(status);
    EXPECT_TRUE(ViewText(d).contains(QStringLiteral("님이 오프라인 상태가 되었습니다.")));

    // The user's own status is no participant's.
    status.SetId("kim");
    status.SetStatusCode("ONL");
    d->ChangeBuddyStatus(status);
    // Still the one request made for lee: a status for an id that is not among the participants
    // invites nobody.
    EXPECT_EQ(main.Matching("SendLAU").size(), 1);

    // ChangeMyStatus takes no argument, so the user's own status has to be in place before the
    // call.
    user->StatusCode = "OFF";
    d->ChangeMyStatus();
    EXPECT_FALSE(d->isVisible());
    // Closing also tells the message server that the session is left. Earlier texts may have been
    // sent, so the last one is compared.
    EXPECT_EQ(main.Matching("SendTextByBasToMS").last(),
              QStringLiteral("SendTextByBasToMS 127.1.35.1 6932 CFS S1\r\n"));
}
