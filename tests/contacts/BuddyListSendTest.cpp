// Member lists handed between users: the texts against hand-written bytes, the receiver's reading
// of them, the send window's limits and the receive window's registering, without a server.
#include "PickerFixture.h"
#include "contacts/uAddBuddy.h"
#include "contacts/uRecvBuddy.h"
#include "contacts/uSendBuddy.h"
#include "core/NodeDragObject.h"
#include "protocol/BuddyListTransfer.h"
#include "protocol/DatPacket.h"
#include "protocol/DatPacketInfo.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QLabel>
#include <QTreeWidget>

using namespace BuddyListTransfer;

namespace {

// Opens send and receive windows against a recording main window, so packets and requests can be
// read back without a server. The helpers run the fill timer's slot themselves: the lists are
// ready when a window is returned, and no event loop is needed. Each window is noted for TearDown,
// which deletes it before the base fixture goes, as the windows work with its context.
class BuddyListSendTest : public PickerFixture
{
protected:
    // Mode 0 offers groups and mode 1 offers single members; the payload takes a different form in
    // each.
    TFrm_SendBuddy *OpenSend(int mode)
    {
        auto *window = new TFrm_SendBuddy(nullptr, context, mode);
        window->Tm_FillTimer();
        windows.emplace_back(window);
        return window;
    }
    // Moves the offer rows whose text starts with one of the prefixes, in that order.
    static void Pick(TFrm_SendBuddy &w, const QStringList &prefixes)
    {
        // Each prefix is moved in a step of its own, with the selection cleared first. Moving all
        // at once would lose the order the caller asked for, which the payload tests depend on. A
        // prefix is enough because a row's text may go on after the name.
        for (const QString &prefix : prefixes) {
            w.LV_Offer->clearSelection();
            for (int i = 0; i < w.LV_Offer->topLevelItemCount(); ++i)
                if (w.LV_Offer->topLevelItem(i)->text(0).startsWith(prefix))
                    w.LV_Offer->topLevelItem(i)->setSelected(true);
            w.MoveSelected(w.LV_Offer, w.LV_Select);
        }
    }
    // Type "100" carries a list of groups and "101" a list of members. Only the fields set here
    // are filled in; the rest of the packet keeps its defaults.
    TFrm_RecvBuddy *OpenRecv(const QByteArray &type, const QByteArray &text)
    {
        TDatPacketData data;
        data.Header.TypeCode = type;
        data.Header.SenderID = "org.lee";
        data.Text = text;
        auto *window = new TFrm_RecvBuddy(nullptr, context, data);
        window->Tm_FillTimer();
        windows.emplace_back(window);
        return window;
    }
    void TearDown() override
    {
        for (auto &w : windows)
            delete w.data();
        PickerFixture::TearDown();
    }
    // A QPointer turns null when its widget is deleted elsewhere, so a test may delete a window
    // itself and TearDown will not delete it twice.
    std::vector<QPointer<QWidget>> windows;
};

} // namespace

// The expected bytes are written out by hand, so a change in the format cannot hide behind a
// matching change in the reader. The escapes are a set of their own, not URL encoding: '=' becomes
// %61 where URL encoding has %3D, and a CR LF pair becomes the single %21.
TEST_F(BuddyListSendTest, PayloadsAreTheHandWrittenBytes)
{
    // Added before the window opens, because the offer list is filled from the user's groups at
    // that moment.
    AddGroup(MakeGroup("G3", 1, Ko("빈 그룹")));
    TFrm_SendBuddy *groups = OpenSend(0);
    Pick(*groups, {QString::fromUtf8("친구"), QString::fromUtf8("빈 그룹")});
    // Members in list order; an empty group is its escaped name and one blank.
    EXPECT_EQ(groups->BuildPayload(),
              Ko("친구") + " org.kim " + Ko("김나") + " org.lee " + Ko("이영희") + "\r\n" + Ko("빈") + "%20" + Ko("그룹") + " ");
    // The empty group adds a line to the payload but no id here.
    EXPECT_EQ(groups->MemberIds(), (QByteArrayList{"org.kim", "org.lee"}));

    TFrm_SendBuddy *members = OpenSend(1);
    // Picked in the reverse of the group's order to show that the payload follows the picking.
    // Members are written as id and name pairs on one line, without a group name or a blank at the
    // end.
    Pick(*members, {QString::fromUtf8("이영희"), QString::fromUtf8("김나")});
    EXPECT_EQ(members->BuildPayload(), "org.lee " + Ko("이영희") + " org.kim " + Ko("김나"));

    // Escapes of every kind the text may hold.
    EXPECT_EQ(GroupLine("a b=c%d\r\ne", {{"i d", "x\ry\nz"}}), "a%20b%61c%25d%21e i%20d x%13y%10z");
}

TEST_F(BuddyListSendTest, SendGoesToOnlineUnblockedReceiversOnePacketEach)
{
    TFrm_SendBuddy *w = OpenSend(1);
    TBuddyInfo blocked = Person("org.b");
    blocked.SetBlockedFlag("Y");
    // All four are accepted as receivers, the offline and the blocked one too. They are left out
    // only when sending, so four receivers give two packets: org.a and org.c.
    for (const TBuddyInfo &b : {Person("org.a"), Person("org.off", "OFF"), blocked, Person("org.c")})
        EXPECT_GT(w->AddRecipient(b), 0);
    Pick(*w, {QString::fromUtf8("김나")});
    ASSERT_TRUE(w->Btn_SendClick());
    ASSERT_EQ(main.Frames.size(), 2);
    QByteArrayList unique;
    for (int i = 0; i < 2; ++i) {
        // The frame is read back with the receiving class, so the fields are checked as the other
        // side would see them.
        const TDatPacketRecv frame(main.Frames[i], true);
        const TDatPacket &p = frame.Packet;
        EXPECT_EQ(p.TypeCode, "101");
        EXPECT_EQ(p.PlugInID, "");
        // Both packets carry the window's key as session text, while the unique id compared at the
        // end must differ from packet to packet.
        EXPECT_EQ(p.SessionText, w->Key.toLatin1());
        EXPECT_EQ(p.SenderID, "org.kim");
        EXPECT_EQ(p.RecvIDs, i == 0 ? "org.a" : "org.c");
        EXPECT_EQ(p.CipherType, 0);
        EXPECT_EQ(p.Text, "org.kim " + Ko("김나"));
        unique << p.UniqueID;
    }
    EXPECT_NE(unique[0], unique[1]);
}

TEST_F(BuddyListSendTest, RefusalsSendNothing)
{
    TFrm_SendBuddy *w = OpenSend(1);
    struct Case
    {
        const char *message;
        std::function<void()> prepare;
    };
    // The order matters, as both cases use the same window. At first receivers and list are both
    // missing, and the message about receivers shows which is checked first; the second case adds
    // a receiver and leaves only the list empty.
    const Case cases[] = {
        {"받는 사람의 정보가 존재하지 않습니다.", [] {}},
        {"전송할 목록이 없습니다.", [&] { w->AddRecipient(Person("org.a")); }},
    };
    for (const Case &c : cases) {
        c.prepare();
        // Cleared after the preparation, so only messages of the send itself are compared.
        messages.clear();
        EXPECT_FALSE(w->Btn_SendClick());
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
    }
    // 501 member ids refuse the send, whoever is online.
    for (int i = 0; i < 499; ++i)
        AddBuddy(MakeBuddy("m" + QByteArray::number(i), 1, "G1", "m", "OFF"));
    TFrm_SendBuddy *many = OpenSend(0);
    many->AddRecipient(Person("org.a"));
    Pick(*many, {QString::fromUtf8("친구")});
    // 499 new buddies plus org.kim and org.lee make 501, one over the limit. The new ones are
    // offline, so presence plays no part in this count.
    ASSERT_EQ(many->MemberIds().size(), 501);
    messages.clear();
    EXPECT_FALSE(many->Btn_SendClick());
    EXPECT_EQ(messages, QStringList{QString::fromUtf8("한 번에 전송 가능한 멤버 수를 초과했습니다.")});
    // Looked at once for all three refusals: none of them may have produced a packet.
    EXPECT_TRUE(main.Frames.isEmpty());
}

TEST_F(BuddyListSendTest, ReceiverLimitAndGroupDrops)
{
    TFrm_SendBuddy *w = OpenSend(0);
    // A person already in the list gives the same positive result as the first time and leaves the
    // count alone; only a full list gives -1.
    EXPECT_EQ(w->AddRecipient(Person("org.a")), 1);
    EXPECT_EQ(w->AddRecipient(Person("org.a")), 1); // not twice
    // G1 and its sub-group G2 hold two online, confirmed buddies (org.kim, org.lee).
    for (int i = 1; i < TFrm_SendBuddy::MaxReceivers - 2; ++i)
        w->AddRecipient(Person("r" + QByteArray::number(i)));
    // org.a plus r1 to r47 makes 48 receivers, which leaves two of the 50 places free for the two
    // buddies of the group.
    ASSERT_EQ(w->ReceiverCount(), 48);
    TNodeDragObject friends(nullptr, QFont(), QPixmap(), QString(), 1, user->GroupList().FindGroup("G1", 1), QRect(),
                            QPoint(), false);
    messages.clear();
    EXPECT_TRUE(w->CanDropNodes(&friends));
    w->DropNodes(&friends);
    EXPECT_EQ(w->ReceiverCount(), 50); // exactly as many as the free places: added whole
    EXPECT_TRUE(messages.isEmpty());

    // A 51st receiver is refused with -1.
    messages.clear();
    EXPECT_EQ(w->AddRecipient(Person("r99")), -1);
    EXPECT_EQ(messages, QStringList{QString::fromUtf8("50명만 전송 가능합니다.")});

    // 49 receivers leave one place for the same two buddies. A group goes in whole or not at all,
    // so the last place stays free.
    TFrm_SendBuddy *fuller = OpenSend(0);
    for (int i = 0; i < 49; ++i)
        fuller->AddRecipient(Person("r" + QByteArray::number(i)));
    TNodeDragObject group(nullptr, QFont(), QPixmap(), QString(), 1, user->GroupList().FindGroup("G1", 1), QRect(),
                          QPoint(), false);
    messages.clear();
    fuller->DropNodes(&group);
    EXPECT_EQ(fuller->ReceiverCount(), 49); // more candidates than places: nobody
    EXPECT_EQ(messages, QStringList{QString::fromUtf8("동시에 멤버에게 목록 보내기가 가능한 사용자 수는 50명입니다.")});

    // People: only eligible ones who are no receivers yet.
    TFrm_SendBuddy *people = OpenSend(1);
    const struct
    {
        const char *uid;
        bool taken;
    } persons[] = {{"org.lee", true}, {"org.park", false}, {"org.wait", false}};
    for (const auto &p : persons) {
        TNodeDragObject node(nullptr, QFont(), QPixmap(), QString(), 2, &Record(p.uid), QRect(), QPoint(), false);
        // DropNodes is called even where CanDropNodes has said no, so it has to turn away unfit
        // people by itself. The count of 1 after the loop shows that only org.lee got in.
        EXPECT_EQ(people->CanDropNodes(&node), p.taken) << p.uid;
        people->DropNodes(&node);
    }
    EXPECT_EQ(people->ReceiverCount(), 1);
    EXPECT_EQ(people->TV_Recv->topLevelItemCount(), 1);
    EXPECT_EQ(people->Lbl_Recv->text(), QString::fromUtf8("온라인 사용자에게만 전송이 됩니다 - 1/50명"));
}

// Runs both readers over well-formed and broken texts. Broken parts are skipped and the rest is
// kept; no input makes a whole list fail.
TEST(BuddyListTransfer, ReadsLinesWithinBounds)
{
    struct Case
    {
        const char *name;
        bool groups;
        QByteArray text;
        QList<QByteArray> captions;
        QList<int> counts;
    };
    // One byte over the limit, the shortest token that must be refused.
    const QByteArray tooLong(MaxTokenBytes + 1, 'x');
    // A member line with an odd number of tokens is dropped whole: "a A b" gives nothing, not even
    // A. A token that is too long costs a member list only its pair, so B remains, but costs a
    // group list the whole line, so T is gone and U remains. In "U x" the id without a name is not
    // counted, which leaves U with 0 members.
    const Case cases[] = {
        {"three tokens skipped", false, "a A b", {}, {}},
        {"four give two rows", false, "a A b B", {"A", "B"}, {1, 1}},
        {"escapes undone", false, "a%20b A%20B\r\n\r\nc C", {"A B", "C"}, {1, 1}},
        {"token too long", false, "a " + tooLong + " b B", {"B"}, {1}},
        {"group without members", true, "Team ", {"Team"}, {0}},
        {"group members", true, "T%20A a A b B\r\nU x", {"T A", "U"}, {2, 0}},
        {"group member too long", true, "T a " + tooLong + "\r\nU", {"U"}, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = c.groups ? ParseGroupList(c.text) : ParseMemberList(c.text);
        QList<QByteArray> captions;
        QList<int> counts;
        for (const auto &row : rows) {
            captions << row.Caption;
            counts << row.MemberCount;
        }
        EXPECT_EQ(captions, c.captions);
        EXPECT_EQ(counts, c.counts);
    }
    QByteArray many;
    for (int i = 0; i < MaxRows + 10; ++i)
        many += "a A ";
    // Takes off the last blank so the text ends with a complete pair and only the row limit is
    // tested.
    many.chop(1);
    // Rows beyond the limit are cut off; the list is not refused because of them.
    EXPECT_EQ(int(ParseMemberList(many).size()), MaxRows);
}

TEST_F(BuddyListSendTest, ReceivedGroupsRegisterUnderFreeNames)
{
    // With these two names taken, the received group of the same name has to move on to the next
    // free number, 2. The other received group has a free name and keeps it.
    AddGroup(MakeGroup("G9", 1, Ko("이름")));
    AddGroup(MakeGroup("G8", 1, Ko("이름 1")));
    TFrm_RecvBuddy *w = OpenRecv("100", Ko("이름") + " org.x " + Ko("엑스") + "\r\n" + Ko("새") + " ");
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("멤버 목록 받기 - 그룹 목록"));
    ASSERT_EQ(w->LV_Buddy->topLevelItemCount(), 2);
    // Rows are sorted by caption, so the group that came second in the text stands first.
    EXPECT_EQ(w->LV_Buddy->topLevelItem(0)->text(0), QString::fromUtf8("새 (0명)"));
    EXPECT_EQ(w->LV_Buddy->topLevelItem(1)->text(0), QString::fromUtf8("이름 (1명)"));
    EXPECT_EQ(w->Lbl_Count->text(), QString::fromUtf8("2개의 그룹, 1명의 멤버 정보가 도착했습니다."));
    main.Calls.clear();
    w->Btn_OKClick();
    // One request per group, in the order of the rows and not of the received text.
    EXPECT_EQ(main.Calls, (QStringList{QString::fromUtf8("SendGAD 1 새  <> 1"), QString::fromUtf8("SendGAD 1 이름 2  <> 1")}));
}

TEST_F(BuddyListSendTest, ReceivedMembersGoIntoAGroup)
{
    // The second line has three tokens and is skipped, which leaves two members. The name Y%20Z is
    // shown unescaped as "Y Z".
    TFrm_RecvBuddy *w = OpenRecv("101", "org.x " + Ko("엑스") + " org.y Y%20Z\r\nodd line here");
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("멤버 목록 받기 - 멤버 목록"));
    EXPECT_EQ(w->Lbl_Count->text(), QString::fromUtf8("2명의 멤버 정보가 도착했습니다.)"));
    EXPECT_EQ(w->LV_Buddy->topLevelItem(0)->text(0), QStringLiteral("Y Z"));
    // Everyone is selected when the window opens, which is why the first click on the box clears
    // the selection instead of making one.
    EXPECT_EQ(w->LV_Buddy->selectedItems().size(), 2);
    w->Chb_All->click();
    EXPECT_TRUE(w->LV_Buddy->selectedItems().isEmpty());
    // Row 1 is org.x, since "Y Z" sorts before the Hangul name.
    w->LV_Buddy->topLevelItem(1)->setSelected(true);
    main.Calls.clear();
    w->AddToGroup("G1");
    EXPECT_EQ(main.Calls, QStringList{QStringLiteral("SendBAD org.x G1 3 0")});

    // A list that names the user too registers everyone else.
    w = OpenRecv("101", "org.x " + Ko("엑스") + " org.kim " + Ko("나") + " org.y Y");
    // The user's own entry is listed and selected like the others; it is left out only when the
    // requests are sent, so three rows give two requests.
    ASSERT_EQ(w->LV_Buddy->selectedItems().size(), 3);
    main.Calls.clear();
    w->AddToGroup("G1");
    EXPECT_EQ(main.Calls,
              (QStringList{QStringLiteral("SendBAD org.y G1 3 0"), QStringLiteral("SendBAD org.x G1 3 0")}));
}

TEST_F(BuddyListSendTest, ReceivedRowsCarryTheTreesPictures)
{
    // Pictures told apart by their size: a group's, a known buddy's (lee, online) and an unknown's.
    struct : RecordingMainWindow
    {
        // 99 stands out on purpose: if the window asked for the status picture of an unknown
        // person, the icon would be 100 wide and the width checks would fail.
        int GetStatusImageIndex(const TBuddyInfo &buddy) override { return buddy.UID() == "org.lee" ? 7 : 99; }
        // The width is the index plus one, so it tells which picture was used and index 0 still
        // gives a valid pixmap.
        QIcon StatusImage(int index) override { return QIcon(QPixmap(index + 1, 1)); }
    } pictures;
    context.Main = &pictures;
    // A row without an icon gives 0, which matches none of the expected widths, so a missing
    // picture fails the check instead of reading from an empty list.
    const auto width = [](const QTreeWidgetItem *item) {
        const QList<QSize> sizes = item->icon(0).availableSizes();
        return sizes.isEmpty() ? 0 : sizes.first().width();
    };
    TFrm_RecvBuddy *groups = OpenRecv("100", Ko("이름") + " org.x " + Ko("엑스"));
    EXPECT_EQ(width(groups->LV_Buddy->topLevelItem(0)), 1);
    TFrm_RecvBuddy *members = OpenRecv("101", "org.lee " + Ko("이영희") + " org.nobody N");
    // The unknown member gets the picture at index 6, 7 pixels wide. The known one gets index 7
    // from GetStatusImageIndex and is 8 wide.
    EXPECT_EQ(width(members->LV_Buddy->topLevelItem(0)), 7); // "N"
    EXPECT_EQ(width(members->LV_Buddy->topLevelItem(1)), 8);
    // The windows go before the main window they were given.
    delete groups;
    delete members;
    // The replacement is a local object, so the context must point back to the fixture's main
    // window before the test returns.
    context.Main = &main;
}

// A buddy from the buddy tree, a member from the chart and a found user from the search, dropped
// on the window (the window system hands it drops over its labels and buttons), become receivers.
TEST_F(BuddyListSendTest, DropsOnTheWindowTakeBuddiesMembersAndFoundUsers)
{
    TFrm_SendBuddy *w = OpenSend(1);
    w->resize(460, 520);
    // Shown so that the layout has placed the label whose position is used for the drops.
    w->show();
    auto *search = new TFrm_AddBuddy(nullptr, context, false);
    // Handed to the fixture's list so that TearDown deletes it along with the send window.
    windows.emplace_back(search);
    search->Edt_SearchWord->setText(QStringLiteral("사용"));
    search->MImg_SearchClick();
    TFrm_AddBuddy::ReceiveSearchResult(0, 1, Person("org.found"), search->RequestKey(), "10", 100);
    search->LV_List->setCurrentItem(search->LV_List->topLevelItem(0));
    // Each entry builds its mime data as its source window would. The chart's node has state 9
    // where the buddy tree's has 2, and both must be taken as a person.
    const struct
    {
        const char *source;
        std::function<QMimeData *()> drag;
        QByteArray taken;
    } sources[] = {
        {"buddy tree",
         [&] {
             return new TNodeDragMimeData(std::make_unique<TNodeDragObject>(
                 nullptr, QFont(), QPixmap(), QString(), 2, &Record("org.lee"), QRect(), QPoint(), false));
         },
         "org.lee"},
        {"organisation chart",
         [&] {
             return new TNodeDragMimeData(std::make_unique<TNodeDragObject>(
                 nullptr, QFont(), QPixmap(), QString(), 9, &Record("org.choi"), QRect(), QPoint(), false));
         },
         "org.choi"},
        {"user search", [&] { return search->DragData(); }, "org.found"},
    };
    // A point over a child label, given in the coordinates of the window that receives the events.
    const QPoint at = w->Lbl_Count->mapTo(w, w->Lbl_Count->rect().center());
    for (const auto &s : sources) {
        SCOPED_TRACE(s.source);
        std::unique_ptr<QMimeData> data(s.drag());
        ASSERT_NE(data, nullptr);
        // Enter, move and drop follow in the order Qt delivers them. A real drag would not get as
        // far as the drop unless the earlier events were accepted, so each is checked in turn.
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers at once, so the accepted flag can be read on the next line and the
        // event may live on the stack.
        QCoreApplication::sendEvent(w, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &move);
        EXPECT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &drop);
        EXPECT_TRUE(std::any_of(w->Receivers().begin(), w->Receivers().end(),
                                [&](const TBuddyInfo &b) { return b.UID() == s.taken; }));
    }
    // One receiver from each source, with none added twice.
    EXPECT_EQ(w->ReceiverCount(), 3);
}
