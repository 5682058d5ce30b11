// The openers of notes, chats, file sends and remote control: their limits and eligibility rules
// in order, their texts, the reuse of open windows and the order in which they drive the windows
// (recorded by the fakes of the conversations and transfer services).
#include "client/ServiceOpeners.h"
#include "MainWindowFixture.h"
#include "core/BuddyInfoList.h"
#include "core/GroupInfoList.h"
#include "fakes/RecordingPlugInHost.h"

#include <QRegularExpression>

namespace {

// Calls the main window's openers with made-up people and checks what they return, what they tell
// the user and which calls they make on the windows. The fakes conversations and transfer log each
// call as a line of text; notices, questions and captions hold what was shown, and answers
// supplies the replies to questions. A test sets the fakes' counts or hooks, calls an opener and
// compares the lines in order. Window numbers such as TFrm_Dialog#2 run on per class within a
// test, because Clear() drops the records but not the windows. The defaults of Person() describe
// someone who passes the eligibility rules.
TBuddyInfo Person(const QByteArray &id, const QByteArray &status = "ONL", int relation = 0, int kind = 1,
                  const QByteArray &block = "N")
{
    TBuddyInfo b;
    b.SetUID(id);
    b.SetName("N-" + id);
    b.SetKind(kind);
    b.SetStatusCode(status);
    b.SetRelationState(quint8(relation));
    b.SetBlockFlag(block);
    return b;
}

// Ids are the prefix and a running number: People(3) gives p0, p1 and p2. Two calls with the same
// prefix therefore give overlapping people.
TArrBuddyInfo People(int count, const QByteArray &status = "ONL", const QByteArray &prefix = "p")
{
    TArrBuddyInfo people;
    for (int i = 0; i < count; ++i)
        people.push_back(Person(prefix + QByteArray::number(i), status));
    return people;
}

const QString Caption = QString::fromUtf8("Tavin군 메신저");

// A signed-in main window whose user is org.kim, so a Person("org.kim") in a list stands for the
// user.
class ServiceOpeners : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        recordServices = true;
        Create();
        // The real openers are what these tests run, so the window must not merely record that
        // they were called.
        window->recordOpeners = false;
        LogIn();
        // Chats and file sends are refused to an offline user before anything else, so the other
        // tests need the user online.
        UserInfo->StatusCode = "ONL";
        auto host = std::make_unique<RecordingPlugInHost>();
        // Taken before the move, after which host is empty. The pointer does not own the plug-in
        // host.
        plugIns = host.get();
        UserInfo->InstallStore(std::move(host));
    }

    // Only the calls that drive windows, not the counts and finders.
    QStringList Calls() const { return conversations.Calls + transfer.Calls; }
    // Leaves captions, answers, the fakes' window counts and plugIns->Calls as they are; a test
    // that depends on those resets them itself.
    void Clear()
    {
        conversations.Calls.clear();
        transfer.Calls.clear();
        notices.clear();
        questions.clear();
    }
    // Stores a copy, so the caller may change its own object and add it again as another person.
    // To change the stored record, a test has to look it up in the list. A negative index from
    // AddBuddy() means it was not added.
    void AddToList(const TBuddyInfo &b)
    {
        auto record = std::make_unique<TBuddyInfo>(b);
        ASSERT_GE(UserInfo->BuddyList().AddBuddy(record, false), 0);
    }
    void AddGroup(const QByteArray &id, int kind, const QByteArray &parent = QByteArray())
    {
        auto group = std::make_unique<TGroupInfo>();
        group->SetGroupID(id);
        group->SetKind(quint8(kind));
        group->SetParentID(parent);
        ASSERT_GE(UserInfo->GroupList().AddGroup(group, false), 0);
    }
    // A loose value to pass to an opener. It is separate from the record AddGroup() puts in the
    // user's list, and making one registers nothing.
    TGroupInfo Group(const QByteArray &id, int kind)
    {
        TGroupInfo g;
        g.SetGroupID(id);
        g.SetKind(quint8(kind));
        return g;
    }

    RecordingPlugInHost *plugIns = nullptr;
};

TEST_F(ServiceOpeners, LimitsAreCheckedOnEligiblePeopleBeforeAnyWindowExists)
{
    // Rows that end early leave created empty and taken at 0; the loop then expects no Create call
    // at all.
    struct Case
    {
        const char *name;
        std::function<void()> setUp;
        std::function<bool()> open; // true when a window came back
        bool opened;
        QString notice;
        QString created; // the window made, or empty
        int taken = 0;   // people the new window took
    };
    // 4998 online people plus off, blocked and pending make 5001 records. Only pending is left
    // out, so exactly 5000 count and the composer opens.
    TArrBuddyInfo mixed = People(4998);
    mixed.push_back(Person("off", "OFF"));
    mixed.push_back(Person("blocked", "ONL", 0, 1, "Y"));
    mixed.push_back(Person("pending", "ONL", 1));
    // One more person makes 5002 records, of which 5001 count, one over the limit.
    TArrBuddyInfo tooMany = mixed;
    tooMany.push_back(Person("one-more"));
    // 24 others and the user make 25, which is still allowed. The window takes 24, because the
    // user is not added as a partner.
    TArrBuddyInfo chat25 = People(24);
    chat25.push_back(Person("org.kim")); // the normal chat counts the user
    // 25 others and the user make 26, which brings up the question instead of a window.
    TArrBuddyInfo chat26 = People(25);
    chat26.push_back(Person("org.kim"));
    auto &w = *window;
    const QList<Case> cases = {
        {"49 composers: a 50th",
         [&] { conversations.SendMsgForms = 49; },
         [&] { return w.OpenSendMsgWindow(People(2), true) != nullptr; },
         true,
         {},
         "CreateSendMsg",
         2},
        {"50 composers", [&] { conversations.SendMsgForms = 50; },
         [&] { return w.OpenSendMsgWindow(People(2), false) != nullptr; }, false,
         "쪽지 보내기 창은 최대 50개까지 열 수 있습니다."},
        {"5000 accepted, offline and blocked counted, pending left out",
         [] {},
         [&] { return w.OpenSendMsgWindow(mixed, true) != nullptr; },
         true,
         {},
         "CreateSendMsg",
         5000},
        {"5001 accepted", [] {}, [&] { return w.OpenSendMsgWindow(tooMany, true) != nullptr; }, false,
         "동시에 쪽지 전송이 가능한 사용자 수는 5000명입니다."},
        {"10 chat windows", [&] { conversations.Dialogs = 10; },
         [&] { return w.OpenDialogWindow(People(1)).Window != nullptr; }, false,
         "대화 하기 창은 최대 10개까지 열 수 있습니다."},
        {"9 chat windows",
         [&] { conversations.Dialogs = 9; },
         [&] { return w.OpenDialogWindow(People(2)).Window != nullptr; },
         true,
         {},
         "CreateDialog",
         2},
        {"25 chat people, the user among them",
         [] {},
         [&] { return w.OpenDialogWindow(chat25).Window != nullptr; },
         true,
         {},
         "CreateDialog",
         24},
        {"26 chat people: the question, No",
         [&] { answers = {false}; },
         [&] { return w.OpenDialogWindow(chat26).Window != nullptr; },
         false,
         {}},
        {"offline and blocked people are not counted for a chat",
         [] {},
         [&] {
             // 27 records, but only the 25 online and unblocked ones count, so no question is
             // asked and the window takes all 25.
             TArrBuddyInfo people = People(25);
             people.push_back(Person("off", "OFF"));
             people.push_back(Person("blocked", "ONL", 0, 1, "Y"));
             return w.OpenDialogWindow(people).Window != nullptr;
         },
         true,
         {},
         "CreateDialog",
         25},
        {"10 file windows", [&] { transfer.SendFiles = 10; },
         [&] { return w.OpenSendFileWindow(People(1)) != nullptr; }, false,
         "파일 보내기 창은 최대 10개까지 열 수 있습니다."},
        {"11 file receivers", [] {}, [&] { return w.OpenSendFileWindow(People(11)) != nullptr; }, false,
         "동시에 파일 전송이 가능한 사용자 수는 10명입니다."},
        {"10 file receivers: the window takes one",
         [] {},
         [&] { return w.OpenSendFileWindow(People(10)) != nullptr; },
         true,
         {},
         "CreateSendFile",
         1},
        {"10 file windows, one to many", [&] { transfer.SendFiles = 10; },
         [&] { return w.OpenSendFile1NWindow(People(1)) != nullptr; }, false,
         "파일은 최대 10명 에게까지 보낼수 있습니다."},
        {"11 receivers, one to many", [] {}, [&] { return w.OpenSendFile1NWindow(People(11)) != nullptr; }, false,
         "동시에 파일 전송이 가능한 사용자 수는 10명입니다."},
        {"10 receivers, one to many",
         [] {},
         [&] { return w.OpenSendFile1NWindow(People(10)) != nullptr; },
         true,
         {},
         "CreateSendFile1N",
         10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Counts set by one row would push the next over a limit, so they return to zero before
        // the row's own setUp runs.
        conversations.SendMsgForms = conversations.Dialogs = transfer.SendFiles = 0;
        conversations.People.clear();
        transfer.Receivers.clear();
        Clear();
        c.setUp();
        EXPECT_EQ(c.open(), c.opened);
        // A refusal gives exactly one notice. The row that answers No expects none, because its
        // text goes to questions.
        EXPECT_EQ(notices, c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
        const QStringList created = Calls().filter(QRegularExpression(QStringLiteral("^Create")));
        // A refused row has no new window, so the look at the last open one below must be skipped.
        if (c.created.isEmpty()) {
            EXPECT_TRUE(created.isEmpty()) << created.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(created.size(), 1);
        EXPECT_TRUE(created[0].startsWith(c.created)) << created[0].toStdString();
        // Windows from earlier rows may still be open, so the new one is taken from the end of the
        // list kept by the fake of its service.
        QWidget *made = (c.created == "CreateSendFile" || c.created == "CreateSendFile1N")
                            ? transfer.Windows.Open().back()
                            : conversations.Windows.Open().back();
        const qsizetype taken = c.created.startsWith("CreateSendFile") ? transfer.Receivers.value(made).size()
                                                                       : conversations.People.value(made).size();
        EXPECT_EQ(taken, c.taken);
        if (c.created == "CreateSendMsg")
            EXPECT_FALSE(conversations.People.value(made).contains("pending"));
    }
}

TEST_F(ServiceOpeners, TooManyForAChatOffersANoteAndOpensNothing)
{
    answers = {true};
    // p0 to p25 are 26 people, one over the limit of 25. A Yes does not make this opener create
    // the composer: NoteInstead passes the choice to the caller.
    const TDialogOpened result = window->OpenDialogWindow(People(26));
    EXPECT_TRUE(result.NoteInstead);
    EXPECT_EQ(result.Window, nullptr);
    EXPECT_EQ(questions,
              QStringList{QString::fromUtf8("대화는 최대 25명까지 가능합니다.\r\n쪽지 전송을 이용하시겠습니까?")});
    EXPECT_TRUE(Calls().isEmpty());
}

TEST_F(ServiceOpeners, OfflineUserIsRefusedChatsAndFileSendsBeforeAnyCount)
{
    UserInfo->StatusCode = "OFF";
    // Both window counts stand at their limit and the lists of 30 and 11 people are too long. If a
    // count were checked first, its text or the question would appear instead of the offline
    // notice.
    conversations.Dialogs = 10;
    transfer.SendFiles = 10;
    EXPECT_EQ(window->OpenDialogWindow(People(30)).Window, nullptr);
    EXPECT_EQ(window->OpenMiniDialogWindow(People(1)).Window, nullptr);
    EXPECT_EQ(window->OpenAudioChatWindow(People(1)).Window, nullptr);
    // This group was never added to the user's list; the offline check answers before its members
    // matter.
    EXPECT_EQ(window->OpenGroupDialogWindow(Group("G", 1), true).Window, nullptr);
    EXPECT_EQ(window->OpenSendFileWindow(People(11)), nullptr);
    EXPECT_EQ(window->OpenSendFile1NWindow(People(1)), nullptr);
    const QString chat = QString::fromUtf8("오프라인 상태에서는 대화 하기를 할 수 없습니다.");
    const QString file = QString::fromUtf8("오프라인 상태에서는 파일 보내기를 할 수 없습니다.");
    // One notice per call in call order: four chat openers, then two file openers.
    EXPECT_EQ(notices, (QStringList{chat, chat, chat, chat, file, file}));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(captions.filter(Caption).size() == 6);
    // Notes and remote control do not ask for the user's presence.
    Clear();
    EXPECT_NE(window->OpenSendMsgWindow(People(1, "OFF"), true), nullptr);
    window->OpenRemoteControl({Person("org.lee", "OFF")});
    EXPECT_TRUE(notices.isEmpty());
    // Remote control starts a plug-in rather than a window of the two fakes, so its trace is in
    // plugIns->Calls and not in Calls().
    EXPECT_EQ(plugIns->Calls.filter(QStringLiteral("RunPlugIn")).size(), 1);
}

TEST_F(ServiceOpeners, ChatVariantsDifferInCountingFrontOrderAndSessionText)
{
    auto self = [] {
        return TArrBuddyInfo{Person("org.kim")};
    };
    // The normal chat refuses the user alone; the others open an empty window.
    EXPECT_EQ(window->OpenDialogWindow(self()).Window, nullptr);
    EXPECT_EQ(notices, QStringList{QString::fromUtf8("자기 자신에게는 대화를 신청할 수 없습니다.")});
    EXPECT_TRUE(Calls().isEmpty());

    Clear();
    ASSERT_NE(window->OpenMiniDialogWindow(self()).Window, nullptr);
    // The first flag of CreateDialog is true for the mini chat and false for the normal and voice
    // chats. Mini mode is set before the window comes forward, and no AddRequestBuddy appears
    // because the user is not a partner of their own chat.
    EXPECT_EQ(Calls(), (QStringList{"CreateDialog TFrm_Dialog#1 true true", "SetMiniMode TFrm_Dialog#1 true",
                                    "ShowForeground TFrm_Dialog#1", "MakeSession TFrm_Dialog#1 "}));
    Clear();
    ASSERT_NE(window->OpenAudioChatWindow({Person("a"), Person("org.kim")}).Window, nullptr);
    // The voice chat comes forward before its people are added, and MakeSession gets the text 1,
    // where the other variants pass an empty text and leave a trailing space in the line.
    EXPECT_EQ(Calls(), (QStringList{"CreateDialog TFrm_Dialog#2 false true", "ShowForeground TFrm_Dialog#2",
                                    "AddRequestBuddy TFrm_Dialog#2 a true", "MakeSession TFrm_Dialog#2 1"}));
    Clear();
    ASSERT_NE(window->OpenDialogWindow({Person("a"), Person("b", "OFF"), Person("org.kim")}).Window, nullptr);
    // The normal chat adds its people first and comes forward afterwards. b is offline and org.kim
    // is the user, so only a is added.
    EXPECT_EQ(Calls(), (QStringList{"CreateDialog TFrm_Dialog#3 false true", "AddRequestBuddy TFrm_Dialog#3 a true",
                                    "ShowForeground TFrm_Dialog#3", "MakeSession TFrm_Dialog#3 "}));
    EXPECT_TRUE(
        ReadLog("EVENT").contains(QStringLiteral("Dialog - Create :  | TFrm_Dialog#3 |  - org.kim (N-org.kim)")));
    // Only offline people: an empty chat window.
    Clear();
    ASSERT_NE(window->OpenDialogWindow(People(2, "OFF")).Window, nullptr);
    // With nobody to add, three calls remain: create, bring forward and make the session.
    EXPECT_EQ(Calls().size(), 3);
}

TEST_F(ServiceOpeners, AnOpenSessionWithTheOnePersonIsBroughtForward)
{
    // Sets up a chat with a that is already open: SessionWindows leads from the partner's id to
    // the window, and Infos supplies the session details the log line is made of.
    QWidget *open = conversations.Windows.Make("TFrm_Dialog");
    conversations.SessionWindows["a"] = open;
    conversations.Infos[open] = {"S-1", QStringLiteral("K-1"), "a", QString(), false};
    // Window is null although a window came forward. It reports only a newly made window, so null
    // does not always mean a refusal.
    EXPECT_EQ(window->OpenDialogWindow({Person("a")}).Window, nullptr);
    EXPECT_EQ(window->OpenMiniDialogWindow({Person("a")}).Window, nullptr);
    EXPECT_EQ(window->OpenAudioChatWindow({Person("a"), Person("org.kim")}).Window, nullptr);
    // The normal chat only brings the window forward, the mini chat sets mini mode first, and the
    // voice chat also clicks the audio button. org.kim is not counted in the voice list, which
    // leaves a as the one person.
    EXPECT_EQ(Calls(), (QStringList{"ShowForeground TFrm_Dialog#1", "SetMiniMode TFrm_Dialog#1 true",
                                    "ShowForeground TFrm_Dialog#1", "ShowForeground TFrm_Dialog#1",
                                    "MImg_AudioChatClick TFrm_Dialog#1"}));
    EXPECT_TRUE(ReadLog("EVENT").contains(QStringLiteral("Dialog - ExistDialogSession : S-1 | K-1 | a - a (N-a)")));
    // A voice chat already running is only brought forward; two people always get a new window.
    conversations.Infos[open].AudioChatRunning = true;
    Clear();
    window->OpenAudioChatWindow({Person("a")});
    EXPECT_EQ(Calls(), QStringList{"ShowForeground TFrm_Dialog#1"});
    Clear();
    EXPECT_NE(window->OpenDialogWindow({Person("a"), Person("b")}).Window, nullptr);
    EXPECT_TRUE(Calls().first().startsWith("CreateDialog"));
}

TEST_F(ServiceOpeners, AWindowThatClosesItselfWhileFilledIsLeftAlone)
{
    // A person the user may not write to: the hidden window says so and closes itself.
    conversations.OnAdd = [](QWidget *w, const TBuddyInfo &b) {
        // The hook stands in for the window's own check: 1 means the person was taken, -1 that the
        // window refused. It deletes the window before returning -1, so the opener must not touch
        // its pointer after that result.
        if (b.UID() != "forbidden")
            return 1;
        delete w;
        return -1;
    };
    // c stands behind the forbidden person to show that filling stops there.
    const TArrBuddyInfo people{Person("a"), Person("forbidden"), Person("c")};
    EXPECT_EQ(window->OpenSendMsgWindow(people, true), nullptr);
    EXPECT_EQ(window->OpenDialogWindow(people).Window, nullptr);
    EXPECT_EQ(window->OpenReplyAllWindow(people, {Person("d")}, true), nullptr);
    // Any other call, such as ShowForeground, MakeSession or DisplayRecvBuddies, would be made on
    // a deleted window.
    for (const QString &call : Calls())
        EXPECT_TRUE(call.startsWith("Create") || call.startsWith("AddRecvBuddy") || call.startsWith("AddRequestBuddy"))
            << call.toStdString();
    // Each of the three openers tried the forbidden person once.
    EXPECT_EQ(Calls().filter("forbidden").size(), 3);
    // The spaces match c as a whole argument of a recorded line, not as a letter inside another
    // word.
    EXPECT_TRUE(Calls().filter(QRegularExpression(" c ")).isEmpty());
}

TEST_F(ServiceOpeners, TheLastComposerIsReusedUnlessANewOneIsAskedFor)
{
    QWidget *last = conversations.Windows.Make("TFrm_SendMsg");
    window->SetLastSendMsgForm(last);
    window->OpenSendMsgWindow({Person("a")}, false);
    // No Create line: the recipient is added to the composer that is already open, which then
    // comes forward and refreshes its display.
    EXPECT_EQ(Calls(), (QStringList{"AddRecvBuddy TFrm_SendMsg#1 a true", "ShowForeground TFrm_SendMsg#1",
                                    "DisplayRecvBuddies TFrm_SendMsg#1"}));
    Clear();
    window->OpenSendMsgWindow({Person("a")}, true);
    EXPECT_EQ(Calls().first(), QStringLiteral("CreateSendMsg TFrm_SendMsg#2"));
    // A closed composer is not reused.
    delete last;
    Clear();
    window->OpenSendMsgWindow({Person("a")}, false);
    // Composer #2 is still open, yet #3 is made. Having been opened does not make #2 the last
    // composer here; only SetLastSendMsgForm() named one, and that one is gone.
    EXPECT_EQ(Calls().first(), QStringLiteral("CreateSendMsg TFrm_SendMsg#3"));
}

TEST_F(ServiceOpeners, RemoteControlTakesExactlyOneOtherPerson)
{
    // An empty notice marks the row in which the plug-in must run.
    struct Case
    {
        TArrBuddyInfo people;
        const char *notice;
    } cases[] = {
        {{}, "원격제어가 가능한 사용자가 없습니다."},
        {{Person("a"), Person("b")}, "선택된 원격제어 대상자는 한 명이어야 합니다."},
        {{Person("org.kim")}, "자신에게는 원격제어를 할 수 없습니다."},
        {{Person("a", "OFF", 0, 1, "Y")}, ""},
    };
    for (const Case &c : cases) {
        Clear();
        plugIns->Calls.clear();
        // The result is null in every row, even when the plug-in starts, so success shows only in
        // the recorded call.
        EXPECT_EQ(window->OpenRemoteControl(c.people), nullptr);
        EXPECT_EQ(notices, *c.notice ? QStringList{QString::fromUtf8(c.notice)} : QStringList());
        // The accepted person is offline and blocked: neither status nor block flag keeps someone
        // out of remote control.
        EXPECT_EQ(plugIns->Calls,
                  *c.notice ? QStringList() : QStringList{QString::fromUtf8("RunPlugIn <> 112 <> <> 원격제어 0")});
    }
}

TEST_F(ServiceOpeners, SmsAndWebMailDoNothing)
{
    // These openers return null without a notice or a window call, so the null is all a caller
    // gets back.
    EXPECT_EQ(window->OpenSendSMSWindow(People(2)), nullptr);
    EXPECT_EQ(window->OpenWriteEmail(People(2)), nullptr);
    EXPECT_EQ(window->OpenGroupSendSMSWindow(Group("G", 1), true, false), nullptr);
    EXPECT_TRUE(Calls().isEmpty());
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(ServiceOpeners, GroupOpeners)
{
    AddGroup("G", 1);
    AddGroup("Sub", 1, "G");
    AddGroup("U", 3);
    // Relation states 1 and 2 both count as pending; the two people leave G with nobody who can be
    // written to.
    AddToList(Person("pending1", "ONL", 1));
    AddToList(Person("pending2", "ONL", 2));
    // AddToList() stored copies, so the group is set on the records found in the list. The people
    // added further down get their group before they are added.
    for (TBuddyInfo *b : {UserInfo->BuddyList().FindBuddy("pending1", "-1", KindSet({1})),
                          UserInfo->BuddyList().FindBuddy("pending2", "-1", KindSet({1}))})
        b->SetGroupID("G");
    TBuddyInfo me = Person("org.kim", "ONL", 0, 3);
    me.SetGroupID("U");
    AddToList(me);

    // Every member pending: the composer opens empty and says so.
    ASSERT_NE(window->OpenGroupSendMsgWindow(Group("G", 1), true, false, false), nullptr);
    EXPECT_EQ(notices, QStringList{QString::fromUtf8("쪽지 보내기 창에 추가된 사용자가 없습니다.")});
    EXPECT_TRUE(Calls().filter("AddRecvBuddy").isEmpty());
    // A unit holding only the user: the user is the recipient.
    Clear();
    ASSERT_NE(window->OpenGroupSendMsgWindow(Group("U", 3), true, true, false), nullptr);
    // The user is normally left out of the recipients, but as the only member of U is kept. The
    // number is 2 because the empty composer for G was the first.
    EXPECT_EQ(Calls().filter("AddRecvBuddy"), QStringList{"AddRecvBuddy TFrm_SendMsg#2 org.kim true"});
    EXPECT_TRUE(notices.isEmpty());
    // Nobody to chat with: the group chat says so, the group mini chat opens empty.
    Clear();
    // G still holds only pending people at this point.
    EXPECT_EQ(window->OpenGroupDialogWindow(Group("G", 1), true).Window, nullptr);
    EXPECT_EQ(notices, QStringList{QString::fromUtf8("그룹 내 대화하기가 가능한 사용자가 없습니다.")});
    Clear();
    ASSERT_NE(window->OpenGroupMiniDialogWindow(Group("G", 1), true).Window, nullptr);
    // Unlike OpenMiniDialogWindow(), the group variant makes no SetMiniMode call; only the first
    // flag of CreateDialog marks the window as mini.
    EXPECT_EQ(Calls(), (QStringList{"CreateDialog TFrm_Dialog#1 true true", "ShowForeground TFrm_Dialog#1",
                                    "MakeSession TFrm_Dialog#1 "}));

    // The group chat counts the group's own members but adds its sub-groups' too.
    TBuddyInfo own = Person("own1");
    own.SetGroupID("G");
    AddToList(own);
    // The list holds its own copy of own1, so changing the id here makes a second member and
    // leaves the first alone.
    own.SetUID("own2");
    AddToList(own);
    TBuddyInfo sub = Person("sub1");
    sub.SetGroupID("Sub");
    AddToList(sub);
    Clear();
    // The last argument takes in the sub-groups: true adds own1, own2 and sub1, while false below
    // leaves sub1 out. The two pending members are added in neither case.
    ASSERT_NE(window->OpenGroupDialogWindow(Group("G", 1), true).Window, nullptr);
    EXPECT_EQ(Calls().filter("AddRequestBuddy").size(), 3);
    Clear();
    ASSERT_NE(window->OpenGroupDialogWindow(Group("G", 1), false).Window, nullptr);
    EXPECT_EQ(Calls().filter("AddRequestBuddy").size(), 2);
}

TEST_F(ServiceOpeners, IdListsAndReplyToAll)
{
    // Unequal lists: an empty composer.
    window->SendMsgToUserIds("a b", "A");
    // Two ids stood against one name, so nobody is added, but the composer still opens.
    EXPECT_EQ(Calls(), (QStringList{"CreateSendMsg TFrm_SendMsg#1", "ShowForeground TFrm_SendMsg#1",
                                    "DisplayRecvBuddies TFrm_SendMsg#1"}));
    // A stranger of another organisation gets its name and is taken as online.
    window->SetTeamList({"org", "other"}, {"Org", "Other Org"}, {"1", "2"});
    Clear();
    // Ids and names are separated by spaces and paired by position. org.kim is the user and is
    // dropped, which leaves other.choi.
    window->SendMsgToUserIds("other.choi org.kim", "Choi Kim");
    EXPECT_EQ(Calls().filter("AddRecvBuddy"), QStringList{"AddRecvBuddy TFrm_SendMsg#2 other.choi true"});
    // Only the user's own id: nothing opens.
    Clear();
    EXPECT_EQ(window->OpenDialogToUserIds("org.kim"), nullptr);
    EXPECT_TRUE(Calls().isEmpty());

    // Reply to all: a refused recipient leaves the copies unfilled.
    Clear();
    // This hook refuses without deleting the window. The opener therefore still returns the
    // composer, but skips the copies.
    conversations.OnAdd = [](QWidget *, const TBuddyInfo &b) {
        return b.UID() == "refused" ? -1 : 1;
    };
    ASSERT_NE(window->OpenReplyAllWindow({Person("a"), Person("refused")}, {Person("c")}, true), nullptr);
    EXPECT_TRUE(Calls().filter("AddRefBuddy").isEmpty());
    EXPECT_TRUE(Calls().filter("DisplayRefBuddies").isEmpty());
    Clear();
    ASSERT_NE(window->OpenReplyAllWindow({Person("a")}, {Person("c"), Person("pending", "ONL", 1)}, true), nullptr);
    // pending is left out of the copies just as it is from recipients. The composer is number 4,
    // since the ones made above count too.
    EXPECT_EQ(Calls().filter("AddRefBuddy"), QStringList{"AddRefBuddy TFrm_SendMsg#4 c true"});
    // 5001 others refused before a composer exists; the user is not counted.
    conversations.OnAdd = nullptr;
    Clear();
    TArrBuddyInfo many = People(5000);
    many.push_back(Person("org.kim"));
    // 5001 records, but only 5000 others, so the composer opens.
    EXPECT_NE(window->OpenReplyAllWindow(many, {}, true), nullptr);
    // x is the 5001st other person and tips the same list over the limit.
    many.push_back(Person("x"));
    Clear();
    EXPECT_EQ(window->OpenReplyAllWindow(many, {}, true), nullptr);
    EXPECT_EQ(notices, QStringList{QString::fromUtf8("동시에 쪽지 전송이 가능한 사용자 수는 5000명입니다.")});
}

TEST_F(ServiceOpeners, OrganisationNamesAndOrdersByCode)
{
    // The three lists run in parallel: A1 belongs to Alpha and 10, B2 to Beta and 20.
    window->SetTeamList({"A1", "B2"}, {"Alpha", "Beta"}, {"10", "20"});
    // Both variables are shared by all rounds. C3 comes after B2, so a getter that left its output
    // alone for an unknown code would still show Beta and 20 and fail.
    QByteArray name, order;
    for (const auto &[code, wantName, wantOrder] : {std::tuple{"A1", "Alpha", "10"}, std::tuple{"B2", "Beta", "20"},
                                                    std::tuple{"C3", "", ""}, std::tuple{"", "", ""}}) {
        // The qualified call bypasses virtual dispatch, so the main window's own lookup runs even
        // if the test window's class overrides it.
        window->TFrm_Main_Orlin::GetTopClassName(code, name);
        window->TFrm_Main_Orlin::GetTopClassOrder(code, order);
        EXPECT_EQ(name, wantName) << code;
        EXPECT_EQ(order, wantOrder) << code;
    }
}

} // namespace

TEST_F(ServiceOpeners, TheOneToManyWindowTakesAChatsFilesAfterItsReceivers)
{
    const QStringList files{QStringLiteral("/tmp/a.txt"), QStringLiteral("/tmp/b")};
    ASSERT_NE(window->OpenSendFile1NWindow(People(2), files), nullptr);
    // The anchor leaves out the CreateSendFile1N line, so only the calls made on the finished
    // window are compared.
    const QStringList calls = transfer.Calls.filter(QRegularExpression(QStringLiteral("^SendFile1N")));
    // Two receivers and two files give four calls: the list refresh comes third and the files
    // last, in a single call that joins the paths with a bar.
    ASSERT_EQ(calls.size(), 4) << calls.join('\n').toStdString();
    EXPECT_TRUE(calls[2].startsWith(QStringLiteral("SendFile1NRefreshReceivers")));
    EXPECT_TRUE(calls[3].startsWith(QStringLiteral("SendFile1NAddFiles")));
    EXPECT_TRUE(calls[3].endsWith(QStringLiteral("/tmp/a.txt|/tmp/b")));
    // Without files nothing is added.
    Clear();
    ASSERT_NE(window->OpenSendFile1NWindow(People(1)), nullptr);
    EXPECT_TRUE(transfer.Calls.filter(QStringLiteral("SendFile1NAddFiles")).isEmpty());
}
