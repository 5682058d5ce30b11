// The recipient picker's rules: layouts by title, who may enter a target list, the limit, and
// what OK delivers to whom.
#include "PickerFixture.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// One object covers both kinds of owner in DeliveryRules. Passed to Open, it is the picker's
// composer owner and logs what it is handed; otherwise it is stored in answer as the window that
// takes the selection. Either way a delivered row expects it in main.lastActiveWnd.
class OwnerComposer : public QWidget, public RecipientComposer
{
public:
    QStringList calls;
    // The two setters return different values: null here, this object from SetHRefBuddies. A
    // picker that took its window from this call would end up with none, while the test expects
    // the composer as the active window.
    QWidget *SetRefBuddies(const TArrBuddyInfo &buddies, const QVariant &) override
    {
        calls << QStringLiteral("ref:") + PickerFixture_Ids(buddies);
        return nullptr;
    }
    QWidget *SetHRefBuddies(const TArrBuddyInfo &buddies, const QVariant &) override
    {
        calls << QStringLiteral("href:") + PickerFixture_Ids(buddies);
        return this;
    }
    // An empty array gives an empty string, so a call with nobody is still logged as "ref:" or
    // "href:" and differs from no call at all.
    static QString PickerFixture_Ids(const TArrBuddyInfo &buddies)
    {
        QStringList ids;
        for (const TBuddyInfo &b : buddies)
            ids << QString::fromUtf8(b.UID());
        return ids.join(QLatin1Char(','));
    }
};

} // namespace

using SelectBuddyTest = PickerFixture;

// Each row opens a picker from a title and a view kind and reads back what was derived from them.
// MaxCount is 1 in every row, which is where the "최대 1명" of the remote control caption agrees with
// the arguments.
TEST_F(SelectBuddyTest, TitleChoosesLayoutWidthAndCaption)
{
    struct Case
    {
        // The title and viewKind go in; three, width and info are what must come out.
        const char *title;
        quint8 viewKind;
        bool three;
        int width;
        const char *info;
    };
    // The rows come in near pairs. "쪽지 보내기" has three lists but "쪽지 전달" has one, so the shared
    // first word does not decide. "멤버에게 목록 보내기" is 750 wide with its suffix and kind 0, and 300
    // wide without the suffix and with kind 1.
    const Case cases[] = {
        {"쪽지 보내기", 0, true, 750, ""},
        {"쪽지 보내기 (사용자 추가)", 0, true, 750, ""},
        {"쪽지 전달", 0, false, 750, ""},
        {"파일 보내기", 0, false, 750, ""},
        {"멤버에게 목록 보내기 (사용자 추가)", 0, false, 750, ""},
        {"대화 하기 (원격제어)", 2, false, 300, "원하는 사용자를 선택해주세요. (최대 1명)"},
        {"멤버에게 목록 보내기", 1, false, 300, "선택한 사용자를 모두 삭제합니다."},
        {"대화 하기", 9, false, 750, ""}, // an unknown kind acts as selection
    };
    for (const Case &c : cases) {
        TFrm_SelectBuddy::TArgs args;
        args.Title = QString::fromUtf8(c.title);
        args.MaxCount = 1;
        args.ViewKind = c.viewKind;
        TFrm_SelectBuddy *p = Open(args);
        SCOPED_TRACE(c.title);
        EXPECT_EQ(p->ThreeLists(), c.three);
        EXPECT_EQ(p->width(), c.width);
        // An empty info makes no demand on the caption: the label is then compared with its own
        // text. The rows of kind 1 and 2 are the ones that name a text.
        EXPECT_EQ(p->Lbl_Info1->text(),
                  QString::fromUtf8(c.info).isEmpty() ? p->Lbl_Info1->text() : QString::fromUtf8(c.info));
        // The list modes keep the hidden recipient list as their target.
        const bool listMode = c.viewKind == 1 || c.viewKind == 2;
        // For example, "대화 하기" with kind 9 is neither three lists nor a list mode, so the target
        // is tgTalk; "쪽지 보내기" gives tgRecv through three.
        EXPECT_EQ(p->CurrentTarget(),
                  c.three || listMode ? int(TFrm_SelectBuddy::tgRecv) : int(TFrm_SelectBuddy::tgTalk));
        delete p;
    }
}

// Three pickers in a row, each with another title, because the rules for entering a list follow
// the title. The same args object is reused, so MaxCount stays 25 throughout and whatever a part
// does not overwrite carries over.
TEST_F(SelectBuddyTest, WhoMayEnterTheTargetLists)
{
    TFrm_SelectBuddy::TArgs args;
    args.Title = QStringLiteral("대화 하기");
    args.MaxCount = 25;
    // The user himself arrives among the presets of a single list and is refused there too.
    args.Recv = {Person("org.kim"), Person("org.lee")};
    TFrm_SelectBuddy *p = Open(args);
    EXPECT_EQ(Ids(p->TargetRecords(TFrm_SelectBuddy::tgTalk), 0), QStringLiteral("org.lee"));
    p->AddToTargetList(Person("org.off", "OFF")); // offline is fine outside file transfers
    p->AddToTargetList(Person("org.lee"));        // already there: moved, not doubled
    p->SortTargetLists();
    // Two rows: org.lee from the presets and org.off added by hand. Adding org.lee again must not
    // make a third.
    EXPECT_EQ(p->LV_Talk->count(), 2);
    delete p;

    args.Title = QStringLiteral("파일 전송 (사용자 추가)");
    args.Recv = {Person("org.off", "OFF"), Person("org.lee")};
    p = Open(args);
    // Under a file title the offline preset is dropped and the other one stays, unlike the chat
    // picker above, which took org.off.
    EXPECT_EQ(Ids(p->TargetRecords(TFrm_SelectBuddy::tgTalk), 0), QStringLiteral("org.lee"));
    delete p;

    // The three lists take their presets unchanged, the user himself included; a duplicate is
    // replaced and said.
    args.Title = QStringLiteral("쪽지 보내기 (사용자 추가)");
    // org.kim is the user himself and stays in this layout. The second org.lee leaves one entry
    // and causes the one message expected below.
    args.Recv = {Person("org.kim"), Person("org.lee"), Person("org.lee")};
    args.Ref = {Person("org.park", "OFF")};
    p = Open(args);
    EXPECT_EQ(Ids(p->TargetRecords(TFrm_SelectBuddy::tgRecv), 0), QStringLiteral("org.kim,org.lee"));
    EXPECT_EQ(Ids(p->TargetRecords(TFrm_SelectBuddy::tgRef), 0), QStringLiteral("org.park"));
    // Exactly one text: one duplicate, one notice. This body does not clear messages between its
    // three parts.
    EXPECT_EQ(messages, QStringList{QStringLiteral("이미 받는이에 추가된 상대입니다.")});
}

// Fills the lists by hand, presses OK and compares four results: what the selection callback got,
// what the composer got, whether the window closed, and which window became active.
TEST_F(SelectBuddyTest, DeliveryRules)
{
    struct Case
    {
        const char *title;
        quint8 viewKind;
        int maxCount;
        // Each entry of selections is one callback, written as recipients|copies|hidden copies. So
        // {"||"} means called once with three empty arrays, while {} means not called at all.
        std::vector<const char *> recv, ref, href;
        bool composerOwner;
        QStringList selections;
        QStringList composerCalls;
        bool staysOpen;
    };
    // In the composer rows the copies reach the composer through its two setters, so the callback
    // string holds recipients only: "org.lee||" together with "ref:org.park". In the limit rows 1
    // + 1 + 1 = 3 exceeds 2, and 2 recipients exceed 1; both refuse, deliver nothing and stay
    // open.
    const Case cases[] = {
        // File windows always get their list back, even an empty one.
        {"파일 전송 (사용자 추가)", 0, 10, {}, {}, {}, false, {QStringLiteral("||")}, {}, false},
        // A single list with nobody closes without a call.
        {"대화 하기", 0, 25, {}, {}, {}, false, {}, {}, false},
        {"대화 하기", 0, 25, {"org.lee", "org.choi"}, {}, {}, false, {QStringLiteral("org.lee,org.choi||")}, {}, false},
        // A composer owner gets all three arrays, the empty ones too.
        {"쪽지 보내기 (사용자 추가)",
         0,
         50,
         {},
         {},
         {},
         true,
         {QStringLiteral("||")},
         {QStringLiteral("ref:"), QStringLiteral("href:")},
         false},
        {"쪽지 보내기 (사용자 추가)",
         0,
         50,
         {"org.lee"},
         {"org.park"},
         {},
         true,
         {QStringLiteral("org.lee||")},
         {QStringLiteral("ref:org.park"), QStringLiteral("href:")},
         false},
        // Any other owner: copies travel with the recipients instead of being dropped.
        {"쪽지 보내기",
         0,
         5000,
         {"org.lee"},
         {"org.park"},
         {"org.choi"},
         false,
         {QStringLiteral("org.lee|org.park|org.choi")},
         {},
         false},
        {"쪽지 보내기", 0, 5000, {}, {"org.park"}, {}, false, {QStringLiteral("|org.park|")}, {}, false},
        // Copies count against the limit.
        {"쪽지 보내기", 0, 2, {"org.lee"}, {"org.park"}, {"org.choi"}, false, {}, {}, true},
        {"대화 하기", 0, 1, {"org.lee", "org.choi"}, {}, {}, false, {}, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        selections.clear();
        messages.clear();
        // Declared inside the loop, so its call log starts empty for each row.
        OwnerComposer composer;
        TFrm_SelectBuddy::TArgs args;
        args.Title = QString::fromUtf8(c.title);
        args.MaxCount = c.maxCount;
        args.ViewKind = c.viewKind;
        TFrm_SelectBuddy *p = Open(args, c.composerOwner ? &composer : nullptr);
        const std::pair<int, const std::vector<const char *> *> lists[] = {{TFrm_SelectBuddy::tgRecv, &c.recv},
                                                                           {TFrm_SelectBuddy::tgRef, &c.ref},
                                                                           {TFrm_SelectBuddy::tgHRef, &c.href}};
        // SelectTarget comes before the adding because AddToTargetList takes no target of its own.
        // It runs for all three targets even in single-list rows; their ref and href are empty, so
        // nothing is added there.
        for (const auto &[target, ids] : lists) {
            p->SelectTarget(target);
            for (const char *id : *ids)
                p->AddToTargetList(Record(id));
        }
        p->SortTargetLists();
        // With a composer owner the callback answers null, so the active window expected below has
        // to come from the composer side.
        answer = c.composerOwner ? nullptr : &composer;
        p->MImg_OKClick();
        EXPECT_EQ(selections, c.selections);
        EXPECT_EQ(composer.calls, c.composerCalls);
        // Runs pending deleteLater calls now. Without this a picker that has closed could still
        // exist, and the next check would take it for one that stayed open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(!picker.isNull(), c.staysOpen);
        if (c.staysOpen)
            EXPECT_EQ(messages, QStringList{QStringLiteral("최대 선택 가능한 사용자 수를 초과했습니다.")});
        // Rows without a delivery say nothing about the active window, so they are left out here.
        if (!c.selections.isEmpty())
            EXPECT_EQ(main.lastActiveWnd, &composer);
        // The composer dies at the end of this pass, and the next one may sit at the same address.
        // A pointer left over from this row could then pass for a fresh activation.
        main.lastActiveWnd = nullptr;
        // Removes a picker that refused and stayed open. After a close the pointer is already
        // null, and deleting null does nothing.
        delete picker.data();
    }
}

TEST_F(SelectBuddyTest, ChoiceListDeliversEachMarkedUserOnceAndSkipsTheUser)
{
    TFrm_SelectBuddy::TArgs args;
    args.Title = QStringLiteral("대화 하기 (쪽지첨부)");
    args.MaxCount = 3;
    args.ViewKind = TFrm_SelectBuddy::vkChoice;
    // Five presets become two rows and then one delivered ID. The repeated org.lee, the user
    // org.kim, org.choi with its 3 and the blank record all have to drop out by the time OK
    // delivers, some when the tree is filled and the rest at delivery.
    args.Recv = {Person("org.lee"), Person("org.kim"), Person("org.lee"), Person("org.choi", "ONL", 3), TBuddyInfo()};
    args.TabOption = 1; // buddies only
    TFrm_SelectBuddy *p = Open(args);
    ASSERT_EQ(p->TV_SelectList->topLevelItemCount(), 2);
    EXPECT_EQ(p->Lbl_Info2->text(), QStringLiteral("복수 선택 : Ctrl 혹은 Shift 키를 누르고 선택"));
    // In this view the tree's selection is the choice, so selecting every row marks everybody
    // shown.
    p->TV_SelectList->selectAll();
    p->MImg_OKClick();
    EXPECT_EQ(selections, QStringList{QStringLiteral("org.lee||")});
}

// Uses one set of arguments for three closings: closed with nothing chosen, delivered, and closed
// with CancelNotify off. Only the first may cancel, and it must pass on Context, here 42.
TEST_F(SelectBuddyTest, ClosingWithoutDeliveryCancelsTheAskingPlugIn)
{
    TFrm_SelectBuddy::TArgs args;
    args.Title = QStringLiteral("원격지원");
    args.MaxCount = 1;
    args.CancelNotify = true;
    args.Context = 42;
    Open(args)->close();
    // Lets work that close() may have posted run before the call log is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(plugIns->Calls, QStringList{QStringLiteral("CancelPlugIn 42")});

    // A delivered choice does not cancel; nor does a picker without CancelNotify.
    plugIns->Calls.clear();
    // A window without a parent for the callback to return. Nobody else owns it, so the test
    // deletes it at the end, after the last picker has finished with it.
    answer = new QWidget;
    TFrm_SelectBuddy *p = Open(args);
    p->AddToTargetList(Record("org.lee"));
    p->MImg_OKClick();
    args.CancelNotify = false;
    Open(args)->close();
    QCoreApplication::processEvents();
    // One check for both closings above: neither the delivery nor the close without CancelNotify
    // may have left a call.
    EXPECT_TRUE(plugIns->Calls.isEmpty());
    delete answer;
}
