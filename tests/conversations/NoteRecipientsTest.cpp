// The composer's three lists beyond the plain adds: the picker it opens, drops of people and
// groups from the trees (a group that does not fit is refused before anything is added), the
// rights check by organisation unit, presence changes of copies, and the Ref rows.
#include "ConversationFixture.h"

#include "contacts/ContactsWindows.h"
#include "contacts/uSelectBuddy.h"
#include "conversations/uSendMsgFrm.h"
#include "core/BuddyInfoList.h"
#include "core/GroupInfoList.h"
#include "core/MTransparentRichEdit.h"
#include "core/NodeDragObject.h"
#include "fakes/RecordingContacts.h"
#include "protocol/uMsgPacket.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

class NoteRecipientsTest : public ConversationFixture
{
protected:
    void SetUp() override
    {
        ConversationFixture::SetUp();
        context.Contacts = &contacts;
        user->DeptCode = QStringLiteral("D1");
    }
    // The address is taken before AddBuddy receives the owning pointer, so the returned reference
    // points at the stored record. A relation of 1 makes the person unconfirmed.
    TBuddyInfo &Member(const char *id, const char *group, int kind = 1, quint8 relation = 0)
    {
        auto b = std::make_unique<TBuddyInfo>(Person(id, QString::fromLatin1(id)));
        b->SetKind(quint8(kind));
        b->SetGroupID(group);
        b->SetRelationState(relation);
        TBuddyInfo *kept = b.get();
        user->BuddyList().AddBuddy(b, false);
        return *kept;
    }
    // An empty parent puts the group at the top; kind 3 is used for organisation units and kind 1
    // for the user's own groups.
    TGroupInfo &Group(const char *id, const char *parent, int kind = 1)
    {
        auto g = std::make_unique<TGroupInfo>();
        g->SetKind(quint8(kind));
        g->SetGroupID(id);
        g->SetParentID(parent);
        TGroupInfo *kept = g.get();
        user->GroupList().AddGroup(g, false);
        return *kept;
    }
    // State 1 goes with a group and 2 with a person, and the data has to match.
    static std::unique_ptr<TNodeDragObject> Node(int state, TNodeDragObject::TNodeData data)
    {
        return std::make_unique<TNodeDragObject>(nullptr, QFont(), QPixmap(), QString(), state, data, QRect(), QPoint(),
                                                 false);
    }
    static QStringList Ids(const TArrBuddyInfo &list)
    {
        QStringList ids;
        for (const TBuddyInfo &b : list)
            ids << QString::fromLatin1(b.UID());
        return ids;
    }

    RecordingContacts contacts;
};

TEST_F(NoteRecipientsTest, PickerGetsWhatIsLeftOfTheLimitAndItsAnswersReplaceTheLists)
{
    auto *c = new TFrm_SendMsg(nullptr, context);
    // 100 recipients, 50 Ref and 20 hidden Ref copies make 170. Out of the 5000 allowed that
    // leaves 4830, the figure the picker is opened with; the last three figures are the list
    // sizes.
    for (int i = 0; i < 170; ++i) {
        const TBuddyInfo p = Person(QByteArray("p" + QByteArray::number(i)).constData(), QStringLiteral("p"));
        (i < 100 ? c->RecvBuddies : i < 150 ? c->RefBuddies : c->HRefBuddies).push_back(p);
    }
    c->Btn_AddRef->click();
    ASSERT_EQ(contacts.Calls.size(), 1);
    EXPECT_EQ(contacts.Calls.first(), QStringLiteral("ShowNotePicker 쪽지 보내기 (사용자 추가) 4830 1 608 100 50 20"));

    // OK: the recipients through OnSelect, the copies through the composer side; unconfirmed
    // buddies are left out.
    TBuddyInfo waiting = Person("wait", QStringLiteral("대기"));
    waiting.SetRelationState(1);
    // The answer replaces the hundred recipients instead of adding to them, and returns the
    // composer it went to.
    EXPECT_EQ(contacts.NotePicker.OnSelect({Person("lee", QStringLiteral("이영희")), waiting}), c);
    EXPECT_EQ(Ids(c->RecvBuddies), QStringList{"lee"});
    EXPECT_EQ(c->EditRcvUser->toPlainText(), QStringLiteral("이영희"));
    static_cast<RecipientComposer *>(c)->SetRefBuddies({Person("park", QStringLiteral("박민수"))}, QVariant());
    // An empty answer clears the list.
    static_cast<RecipientComposer *>(c)->SetHRefBuddies({}, QVariant());
    EXPECT_EQ(Ids(c->RefBuddies), QStringList{"park"});
    EXPECT_TRUE(c->HRefBuddies.empty());
    EXPECT_EQ(c->EditRcvRefUser->toPlainText(), QStringLiteral("박민수"));
}

// Covers who a dropped group brings along, and that a group too large for the limit brings nobody.
TEST_F(NoteRecipientsTest, GroupDropsAddTheirPeopleOrNobody)
{
    Group("G1", "");
    Group("G2", "G1");
    Member("kim", "G1"); // the user
    Member("lee", "G1");
    Member("choi", "G1", 1, 1); // unconfirmed
    Member("han", "G2");
    Member("org.lee", "G1", 3); // same group id, another record kind
    auto *c = new TFrm_SendMsg(nullptr, context);

    const TGroupInfo *g1 = user->GroupList().FindGroup("G1", 1);
    std::unique_ptr<TNodeDragObject> chain = Node(1, g1);
    TNodeDragMimeData groupDrag(Node(1, g1));
    EXPECT_TRUE(c->CanDrop(0, &groupDrag));
    EXPECT_TRUE(c->DropNodes(0, chain.get()));
    // han comes in through the subgroup G2. The user kim, the unconfirmed choi and org.lee, a
    // record of another kind, are left out.
    EXPECT_EQ(Ids(c->RecvBuddies), (QStringList{"lee", "han"}));

    // A person already a recipient dropped on the Ref box becomes a Ref copy as well.
    const TBuddyInfo *lee = user->BuddyList().FindBuddy("lee", "G1", KindSet({1}));
    // The drop target is found from the control, and one person may be in both lists.
    EXPECT_TRUE(c->DropNodes(c->DropTarget(c->EditRcvRefUser), Node(2, lee).get()));
    EXPECT_EQ(Ids(c->RefBuddies), QStringList{"lee"});

    // A group of 300 onto 4800 recipients is refused before anyone of it is added.
    Group("BIG", "");
    for (int i = 0; i < 300; ++i)
        Member(QByteArray("m" + QByteArray::number(i)).constData(), "BIG");
    // 4800 recipients and 300 more would make 5100, over the limit of 5000. The size check at the
    // end shows that no part of the group was added.
    c->RecvBuddies.clear();
    for (int i = 0; i < 4800; ++i)
        c->RecvBuddies.push_back(Person(QByteArray("r" + QByteArray::number(i)).constData(), QStringLiteral("r")));
    EXPECT_FALSE(c->DropNodes(0, Node(1, user->GroupList().FindGroup("BIG", 1)).get()));
    EXPECT_EQ(boxes.last(), QStringLiteral("동시에 쪽지 전송이 가능한 사용자 수는 5000명입니다."));
    EXPECT_EQ(c->RecvBuddies.size(), 4800u);
}

TEST_F(NoteRecipientsTest, EachControlDropsIntoItsList)
{
    Member("lee", "G1");
    const TBuddyInfo *lee = user->BuddyList().FindBuddy("lee", "G1", KindSet({1}));
    auto *c = new TFrm_SendMsg(nullptr, context);
    // 0 stands for the recipients, 1 for Ref and 2 for hidden Ref. The title box counts as hidden
    // Ref and the message text as recipients.
    EXPECT_EQ(c->DropTarget(c->EditRcvUser), 0);
    // A text edit gets its drag events on the viewport, so the viewport has to lead to the same
    // list.
    EXPECT_EQ(c->DropTarget(c->EditRcvRefUser->viewport()), 1);
    EXPECT_EQ(c->DropTarget(c->EditRcvHRefUser), 2);
    EXPECT_EQ(c->DropTarget(c->EditTitle), 2);
    EXPECT_EQ(c->DropTarget(c->MREdt_Contents), 0);

    // A real drop event on the title box: the person becomes a hidden-Ref copy.
    TNodeDragMimeData data(Node(2, lee));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c->EditTitle, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QApplication::sendEvent(c->EditTitle, &drop);
    EXPECT_EQ(Ids(c->HRefBuddies), QStringList{"lee"});
    // The title must stay empty: the drop is taken as a person, not inserted as text.
    EXPECT_TRUE(c->EditTitle->text().isEmpty());

    // Unconfirmed people and things that are not tree nodes are refused while dragging.
    TBuddyInfo &waiting = Member("wait", "G1", 1, 1);
    TNodeDragMimeData unconfirmed(Node(2, &waiting));
    EXPECT_FALSE(c->CanDrop(0, &unconfirmed));
    QMimeData text;
    text.setText(QStringLiteral("lee"));
    EXPECT_FALSE(c->CanDrop(0, &text));
}

// Level 2 lets the user write to the own unit and those below it, level 1 to anyone. The first
// person is judged by MsgLevel1vs1 and later ones by MsgLevel1vsN.
TEST_F(NoteRecipientsTest, RightsByUnitDecideOnTheFirstAndOnLaterPeople)
{
    Group("D1", "", 3);
    Group("D2", "D1", 3);
    auto other = [](const char *id, const char *dept) {
        TBuddyInfo b = Person(id, QString::fromLatin1(id));
        b.SetDeptCode(dept);
        return b;
    };
    user->MsgLevel1vs1 = 2;
    user->MsgLevel1vsN = 1;
    QPointer<TFrm_SendMsg> refused = new TFrm_SendMsg(nullptr, context);
    // D9 lies outside D1, so the first person is refused with -1 and the composer closes.
    EXPECT_EQ(refused->AddRecvBuddy(other("far", "D9"), true), -1);
    EXPECT_EQ(boxes.last(), QStringLiteral("권한이 없습니다."));
    // Delivers the pending deletion by hand, as no event loop runs here.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(refused.isNull()); // never shown: closed at once

    auto *c = new TFrm_SendMsg(nullptr, context);
    EXPECT_EQ(c->AddRecvBuddy(other("sub", "D2"), true), 1); // a unit below the user's
    EXPECT_EQ(c->AddRecvBuddy(other("far", "D9"), true), 2); // the right for later people is 1
    // Changed while the composer is open and in force at the next add, so the level is read each
    // time and not kept from the start.
    user->MsgLevel1vsN = 2;
    EXPECT_EQ(c->AddRefBuddy(other("far2", "D9"), true), -1);
}

TEST_F(NoteRecipientsTest, CopiesFollowPresenceAndTheRefRowsFold)
{
    main.RMSAnswer = QStringLiteral("127.1.29.9");
    user->SendMsgInOffline = 2; // never to offline people
    auto *c = new TFrm_SendMsg(nullptr, context);
    c->AddRecvBuddy(Person("lee", QStringLiteral("이영희")), true);
    // park starts offline, which under the setting above would keep the note from going to park.
    c->AddRefBuddy(Person("park", QStringLiteral("박민수"), "OFF"), true);
    c->MREdt_Contents->setPlainText(QStringLiteral("내용"));
    TBuddyStatus online;
    online.SetId("park");
    online.SetStatusCode("ONL");
    online.SetBlockFlag("N");
    // Reaches the open composer, whose own copy of park changes from OFF to ONL before the send.
    TFormBase::BroadcastBuddyStatus(online);
    EXPECT_EQ(c->RefBuddies.front().StatusCode(), QByteArray("ONL"));
    c->Btn_SendClick();
    c->SaveInSendMSG("N1");
    ASSERT_EQ(main.MSFrames.size(), 1);
    EXPECT_TRUE(TMsgPacketRecv(main.MSFrames.first(), true).Header.RefRecvID.contains("park"));

    c->show();
    // Lets the layout settle, so the position read next is the real one.
    QApplication::processEvents();
    const int open = c->Pnl_Main->y();
    c->MImg_RefView->click();
    QApplication::processEvents();
    EXPECT_FALSE(c->Pnl_Ref->isVisible());
    // Folding the Ref rows moves the main panel up by 40 pixels.
    EXPECT_EQ(open - c->Pnl_Main->y(), 40);
    EXPECT_FALSE(user->SendMsg_RefView);
    EXPECT_EQ(c->MImg_RefView->toolTip(), QStringLiteral("참조/숨은참조 입력란 열기"));
    // The folded state is stored on the user, so a composer opened later starts folded too.
    auto *next = new TFrm_SendMsg(nullptr, context);
    EXPECT_FALSE(next->RefViewOpen());
}

TEST_F(NoteRecipientsTest, TheRealPickerHandsBackAllThreeLists)
{
    TContactsContext pickerContext;
    pickerContext.Main = &main;
    pickerContext.ShowMessage = [this](QWidget *, const QString &text) {
        boxes << text;
    };
    ContactsWindows windows(pickerContext);
    context.Contacts = &windows;
    auto *c = new TFrm_SendMsg(nullptr, context);
    c->AddRecvBuddy(Person("lee", QStringLiteral("이영희")), true);
    c->AddHRefBuddy(Person("yoon", QStringLiteral("윤이사")), true);
    c->Btn_AddRef->click();
    TFrm_SelectBuddy *picker = nullptr;
    // The click does not hand the picker back, so it is looked up among the open windows.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TFrm_SelectBuddy *>(w))
            picker = p;
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->width(), TFrm_SendMsg::PickerWidth);
    EXPECT_TRUE(picker->ThreeLists());
    // The button was the one for Ref copies, so the picker opens on that list and park is added
    // there without choosing a target.
    EXPECT_EQ(picker->CurrentTarget(), TFrm_SelectBuddy::tgRef);
    EXPECT_EQ(picker->TargetRecords(TFrm_SelectBuddy::tgHRef).size(), 1u);
    picker->AddToTargetList(Person("park", QStringLiteral("박민수")));
    picker->MImg_OKClick();
    // lee and yoon were already in the composer. They come back unchanged because the picker was
    // filled with the current lists and hands back all three.
    EXPECT_EQ(Ids(c->RecvBuddies), QStringList{"lee"});
    EXPECT_EQ(Ids(c->RefBuddies), QStringList{"park"});
    EXPECT_EQ(Ids(c->HRefBuddies), QStringList{"yoon"});
}
