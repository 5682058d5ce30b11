// The main window's message-box tab reaching the other windows: a double-click opens or brings
// forward the received-note window, a notice closes its pop-up or is marked read in the message
// box, a cancellation closes the received-note window and the message box reloads.
#include "MainWindowFixture.h"
#include "client/MainCenterPages.h"
#include "client/MessageBoxHost.h"
#include "client/MessageBoxTab.h"
#include "core/Cp949.h"
#include "fakes/RecordingHistory.h"
#include "history/MessageBoxServices.h"
#include "protocol/RmcPacket.h"
#include "protocol/uMsgPacket.h"

#include <QListView>
#include <functional>

namespace {

// Drives the message-box tab of a logged-in main window against recording fakes and compares the
// calls that arrive at the conversations and at the history. SetUp has the window's environment
// build the history fake, ShowFirstRow loads a list page and selects a row, and WindowCalls
// filters both fakes' records down to the operations of interest. The first test is a table whose
// cases run in order on one fixture, so items, open windows and the selection left by one case
// feed later ones. The second leaves the tab out and calls the services that MainMessageBoxContext
// builds from the window.
class MessageBoxTabWindows : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        recordServices = true;
        // Set before Create so that the window is made with the recording history.
        adjustEnvironment = [this](TMainWindowEnvironment &env) {
            env.MakeHistory = [this] {
                auto fake = std::make_unique<RecordingHistory>();
                // The window side gets the ownership and the fixture keeps a bare pointer, good
                // for as long as that owner keeps the fake. A second call of the factory would
                // move the pointer to the newer fake.
                history = fake.get();
                return fake;
            };
        };
        Create();
        window->recordOpeners = false;
        LogIn();
        // Still null if the factory has not run by now. A fatal failure in SetUp makes the
        // framework skip the test body, which uses the pointer unchecked.
        ASSERT_TRUE(history);
        tab = window->MsgBoxTab();
        window->OnMsgBox_TabMenuClick(window->CenterPages()->TabButtonByTag(TMainCenterPages::MSGTab));
    }

    // Loads a page as its button does and selects its first row.
    void ShowFirstRow(void (TMessageBoxTab::*button)())
    {
        (tab->*button)();
        // Runs the timer's handler by hand instead of waiting for the event loop, so the page has
        // its rows before one is selected.
        tab->Tm_MsgBox_ViewListTimer();
        QListView *list = tab->ShownList();
        // Select adds to the current selection, so a row left selected by an earlier case has to
        // be cleared first.
        list->clearSelection();
        list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
    }

    // The calls that reach the other windows, in the order of each fake.
    QStringList WindowCalls() const
    {
        // Calls are matched by their whole first word: "CloseRecvMsgByKey org.kim S5 U5" counts as
        // "CloseRecvMsgByKey". A call missing from both lists is dropped silently, so a new
        // operation must be added here before a test can expect it.
        static const QStringList conversationOps{
            "ShowRecvMsgByKey", "OpenStoredRecvMsg", "CloseRecvMsgByKey",   "CloseRecvMsgBySession", "CloseNoticePopup",
            "AddRecvBuddy",     "ReadRecvMsgByKey",  "ProtectRecvMsgByKey", "ImportantRecvMsgByKey"};
        static const QStringList historyOps{"ReadInNotify",      "MarkNotifyRead", "MarkSendMsgCancel",
                                            "MarkRecvMsgCancel", "RefreshList",    "ShowDialogViewer"};
        QStringList calls;
        // Conversation calls come first and history calls after them, however they were
        // interleaved, so an expected list says nothing about the order between the two fakes.
        for (const QString &call : conversations.Calls)
            if (conversationOps.contains(call.section(QLatin1Char(' '), 0, 0)))
                calls << call;
        for (const QString &call : history->Calls)
            if (historyOps.contains(call.section(QLatin1Char(' '), 0, 0)))
                calls << call;
        return calls;
    }

    // Kind and session are all that differ between notes; both the received S5 and the sent S6
    // carry the unique code U5.
    static TMsgHistory Note(const char *kind, const char *session)
    {
        TMsgHistory note;
        note.Kind = kind;
        note.SenderID = "org.kim";
        note.SenderName = "KIM";
        note.SessionCode = session;
        note.UniqueCode = "U5";
        note.Date = "2024-03-08 10:00:00";
        note.UnRead = true;
        note.Important = true;
        note.RecvID = "org.lee";
        note.RecvName = "LEE";
        return note;
    }

    RecordingHistory *history = nullptr;
    TMessageBoxTab *tab = nullptr;
};

TEST_F(MessageBoxTabWindows, DoubleClicksAndCancellationsReachTheirWindows)
{
    // The sender, session S5 and code U5 are those of the received note in the first case, whose
    // history answers with this frame. Recipient and title are set before MakePacket builds it.
    TMsgPacketSend frame("1", "", "U5", "S5", "org.kim", "KIM", "body", QString(), QDateTime(), 0);
    frame.AddRecv(QStringLiteral("org.me"), QStringLiteral("나"));
    frame.SetTitle(QStringLiteral("제목"));
    frame.MakePacket();
    TNotifyHistory notice;
    notice.Code = QStringLiteral("N1");
    notice.NotifyType = QStringLiteral("1012");
    notice.NotifyName = QStringLiteral("결재");
    notice.RecvDate = QStringLiteral("2024-03-09 11:00:00");

    struct Case
    {
        const char *name;
        std::function<void()> act;
        QStringList calls;
    };
    // The second and third cases act on the S5 row selected by the first, and the send cancel
    // relies on the S6 note stored by the composer case. Moving or removing a case can therefore
    // break the ones below it.
    const Case cases[] = {
        {"a stored received note opens a window with its date and marks",
         [&] {
             history->NoteItems = {Note("2", "S5")};
             history->PacketAnswer = frame.Frame;
             ShowFirstRow(&TMessageBoxTab::MImg_MSGbox_RecvMsg_Click);
             // An open window is looked for first; as none matches, the stored packet is opened.
             // The expected date has lost the seconds of "10:00:00".
             tab->LV_List_MSGDblClick();
         },
         {"ShowRecvMsgByKey org.kim S5 U5", "OpenStoredRecvMsg S5 2024-03-08 10:00 false true"}},
        {"a note already shown only comes to the front",
         [&] {
             // The entry is sender, session and unique code joined by blanks. It makes the lookup
             // succeed, so no OpenStoredRecvMsg follows.
             conversations.RecvWindows = {"org.kim S5 U5"};
             tab->LV_List_MSGDblClick();
         },
         {"ShowRecvMsgByKey org.kim S5 U5"}},
        {"deleting a received note closes its window",
         [&] {
             answers = {true};
             tab->MImg_MsgBox_DeleteSelectedClick();
         },
         {"CloseRecvMsgByKey org.kim S5 U5"}},
        {"writing to a sent note's recipients opens a composer for them",
         [&] {
             // The composer must get org.lee, the note's RecvID, and not its sender org.kim.
             history->NoteItems = {Note("1", "S6")};
             ShowFirstRow(&TMessageBoxTab::MImg_MSGbox_SendMsg_Click);
             tab->NMain_SendBoxSendMsgClick();
         },
         {"AddRecvBuddy TFrm_SendMsg#1 org.lee true"}},
        {"a notice whose pop-up is open is read by the pop-up",
         [&] {
             // Closing the pop-up succeeds here, so the tab makes no ReadInNotify or
             // MarkNotifyRead call of its own.
             conversations.OpenNoticePopups = {QStringLiteral("N1")};
             history->NotifyItems = {notice};
             ShowFirstRow(&TMessageBoxTab::MImg_MSGbox_NotifyClick);
             tab->LV_List_NotifyDblClick();
         },
         {"CloseNoticePopup N1 1012"}},
        {"an unread notice without pop-up is marked read in the store and the message box",
         [&] {
             // Uses the same notice again without touching OpenNoticePopups: the close in the case
             // before has taken N1 out, so this one fails and the tab marks the notice itself.
             ShowFirstRow(&TMessageBoxTab::MImg_MSGbox_NotifyClick);
             tab->LV_List_NotifyDblClick();
         },
         {"CloseNoticePopup N1 1012", "ReadInNotify N1 1012", "MarkNotifyRead N1 1012"}},
        {"a sender's cancel closes the received-note window of the session",
         [&] { window->MarkRecvMsgCancelled("S5"); },
         {"CloseRecvMsgBySession S5", "MarkRecvMsgCancel S5"}},
        {"a confirmed send cancel marks the message box",
         [&] {
             ShowFirstRow(&TMessageBoxTab::MImg_MSGbox_SendMsg_Click);
             window->MarkSendMsgCancelled("S6");
         },
         {"MarkSendMsgCancel S6"}},
        {"a reservation cancel reloads the message box",
         [&] { window->ReceiveCancelMsg(TRMCPacketRecv("RMC 10 0")); },
         {"RefreshList"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the records but not the scripted items and windows, which later cases still need.
        conversations.Calls.clear();
        history->Calls.clear();
        c.act();
        EXPECT_EQ(WindowCalls(), c.calls);
    }
}

TEST_F(MessageBoxTabWindows, TheMessageBoxReachesTheNoteWindowsAndPopupsThroughTheMainWindow)
{
    const MessageBoxContext context = MainMessageBoxContext(*window);
    ASSERT_TRUE(context.Services);
    conversations.Calls.clear();
    // With no such window open the answer is -1; the lookup further down that finds one gives 0.
    // The failed requests still reach the conversations and are recorded.
    EXPECT_EQ(context.Services->ReadFormByKey(QStringLiteral("org.kim"), QStringLiteral("S5"), QStringLiteral("U5")),
              -1);
    EXPECT_FALSE(
        context.Services->ShowRecvMsgByKey(QStringLiteral("org.kim"), QStringLiteral("S5"), QStringLiteral("U5")));
    EXPECT_FALSE(context.Services->CloseByNotice(QStringLiteral("N1"), QStringLiteral("1012")));
    // Marks reach a received-note window; a composer never holds a stored note.
    for (const bool sent : {false, true}) {
        // Run for a received and a sent note, yet the list below holds one call of each mark: the
        // pass with sent true must leave no record.
        context.Services->ProtectNoteWindow(sent, QStringLiteral("org.kim"), QStringLiteral("S5"), QStringLiteral("U5"),
                                            true);
        context.Services->ImportantNoteWindow(sent, QStringLiteral("org.kim"), QStringLiteral("S5"),
                                              QStringLiteral("U5"), false);
    }
    EXPECT_EQ(WindowCalls(), QStringList({"ReadRecvMsgByKey org.kim S5 U5", "ShowRecvMsgByKey org.kim S5 U5",
                                          "CloseNoticePopup N1 1012", "ProtectRecvMsgByKey org.kim S5 U5 true",
                                          "ImportantRecvMsgByKey org.kim S5 U5 false"}));

    // A received-note window keeps its sender id as the wire carries it (CP949): a sender with a
    // Korean id is found by the box as well.
    const QString korean = QStringLiteral("org.김");
    // The last letter of the id takes two bytes in CP949 and three in UTF-8, so a key built from
    // UTF-8 would not match this entry.
    conversations.RecvWindows.insert(Cp949::fromUnicode(korean) + " S8 U8");
    EXPECT_EQ(context.Services->ReadFormByKey(korean, QStringLiteral("S8"), QStringLiteral("U8")), 0);
    EXPECT_TRUE(context.Services->ShowRecvMsgByKey(korean, QStringLiteral("S8"), QStringLiteral("U8")));

    // Answers from the box fill the composer through the conversations: the mode picks the kind,
    // the copies go to their own lists.
    conversations.Calls.clear();
    QWidget composer;
    TMsgPacket packet;
    packet.UniqueCode = "U7";
    // Each mode turns on one of the three recorded flags: Forward the first, Reply the second,
    // Resend the third.
    for (const TOriginalMsgMode mode : {TOriginalMsgMode::Reply, TOriginalMsgMode::Forward, TOriginalMsgMode::Resend})
        context.Services->LoadOriginalMsg(&composer, packet, TMsgHeader(), "body", mode, {});
    TBuddyInfo ref, href;
    ref.SetUID("lee");
    href.SetUID("park");
    context.Services->AddCopyRecipients(&composer, {ref}, {href});
    QStringList calls; // the composer records as an empty word
    // The empty word leaves two blanks in a row, which simplified() folds into one.
    for (const QString &call : conversations.Calls)
        calls << call.simplified();
    EXPECT_EQ(calls, QStringList({"LoadOriginalMsg U7 false true false", "LoadOriginalMsg U7 true false false",
                                  "LoadOriginalMsg U7 false false true", "AddRefBuddy lee false", "DisplayRefBuddies",
                                  "AddHRefBuddy park false", "DisplayHRefBuddies"}));
}

} // namespace
