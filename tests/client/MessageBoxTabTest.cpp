// The main window's message-box page over a real history store: what each row shows, opening
// rows, deleting with the protection and importance questions, send cancel and the
// cancellations the servers report.
#include "client/MessageBoxTab.h"
#include "RecordingTabHost.h"
#include "Screenshot.h"
#include "client/MessageBoxDelegate.h"
#include "history/HistoryText.h"
#include "history/NoteFixture.h"

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace {

using Note = NoteFixture::Note;

// Puts the page over the fixture's real store and a host that records calls, questions and
// notices. A test fills the store, shows a list, selects rows and then compares what the host was
// asked to do.
class MessageBoxTabTest : public NoteFixture
{
public:
    void SetUp() override
    {
        NoteFixture::SetUp();
        host.history = &history;
        tab = std::make_unique<TMessageBoxTab>(host);
        tab->resize(320, 500);
        // Fixes the page's day, so the stored dates in early March 2024 fall in its period
        // whenever the tests run.
        tab->ResetMsgBox(QDate(2024, 3, 10));
    }

    // Shows a page as its button does and runs the list timer at once.
    void Show(void (TMessageBoxTab::*button)())
    {
        (tab.get()->*button)();
        // Shows that the button left the loading to the timer. A failure here only leaves this
        // helper, not the test that called it.
        ASSERT_TRUE(tab->Tm_MsgBox_ViewList()->isActive());
        tab->Tm_MsgBox_ViewListTimer();
    }
    // Asks the delegate of the list now shown, so the result depends on the last Show. The cast is
    // unchecked: the list must carry a TMsgBoxDelegate.
    TMsgBoxRowLook Look(int row)
    {
        auto *delegate = static_cast<TMsgBoxDelegate *>(tab->ShownList()->itemDelegate());
        return delegate->Look(row);
    }
    QStringList Lines()
    {
        QStringList lines;
        for (int row = 0; row < tab->ShownList()->model()->rowCount(); ++row)
            lines << Look(row).Line2;
        return lines;
    }
    // Replaces the selection. Each select call adds its row to the others, which is why the old
    // selection is cleared first.
    void Select(QList<int> rows)
    {
        QListView *list = tab->ShownList();
        list->clearSelection();
        for (int row : rows)
            list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select);
    }
    // Each note needs a session and unique code of its own. The date decides the row, as the list
    // shows the newest first.
    void ReceiveAt(const char *session, const char *unique, const char *date, const QString &title,
                   const char *sender = "org.kim")
    {
        Note n;
        n.session = session;
        n.unique = unique;
        n.date = date;
        n.title = title;
        n.sender = sender;
        ASSERT_TRUE(Receive(n));
    }

    // Declared before the tab, so it is destroyed after it; the tab is built on a reference to
    // this host.
    RecordingTabHost host;
    std::unique_ptr<TMessageBoxTab> tab;
};

TEST(MessageBoxRows, EachListShowsItsPictureNamesColoursMarksAndStrikeLine)
{
    // The prefix shows that a name came from this callback and not from the name stored in the
    // note.
    const MsgBoxRows::DisplayName names = [](const QByteArray &id, const QByteArray &) {
        return QStringLiteral("name:") + QString::fromLatin1(id);
    };
    // The title has a line break inside, so every expected title of \"T x\" also checks that the
    // break becomes a single space.
    auto note = [](const char *kind, const char *sender, bool unread, const char *options) {
        TMsgHistory n;
        n.Kind = kind;
        n.SenderID = sender;
        n.UnRead = unread;
        n.FuncOption = options;
        n.Date = "2024-03-05 10:00:00";
        n.TitleBytes = "T\r\nx";
        return n;
    };
    // Marks are read from the third character of each item: \"0\" has none, \"ab5\" gives 5 and
    // \"xy1\" gives 1, so the marks are 1 and 2.
    TMsgHistory unread = note("2", "org.kim", true, "0,ab5,xy1");
    // A sender starting with a tilde is shown as the administrator, without the callback's name.
    TMsgHistory admin = note("2", "~notice", false, "F:0,V:0");
    // F:1 and U:2 are positive and V:0 is not, which gives marks 0 and 2. C:1 marks the note as
    // cancelled; on a received note that hides the title and strikes the row.
    TMsgHistory cancelled = note("2", "org.kim", false, "F:1,V:0,U:2,C:1");
    TMsgHistory undelivered = note("1", "org.me", false, "");
    // Of the sent notes here, only this one has RegDate \"1\", and it is the one expected in the
    // Undelivered colour.
    undelivered.RegDate = "1";
    undelivered.AddRecipient("org.lee", "LEE", "R");
    // Has no recipient, so its name is a dash. Its single option is below the three items that
    // marks need, yet C:1 still strikes the row, and a sent note keeps its title.
    TMsgHistory important = note("1", "org.me", false, "C:1");
    important.Important = true;
    // Set together with Important to show which wins: the expected picture is the one for an
    // important note.
    important.Protect = true;
    // Looked up below with an empty callback, so the look has to manage without calling it and
    // fall back to a dash.
    TMsgHistory nameless = note("2", "org.x", false, "");

    struct Case
    {
        const char *what;
        TMsgBoxRowLook look;
        int picture;
        QString name, line2;
        QColor background;
        QList<int> marks;
        bool strike;
    };
    const QString title = QStringLiteral("T x");
    // An invalid colour stands for a row with no background of its own.
    const QColor none;
    const std::vector<Case> cases = {
        {"unread received",
         MsgBoxRows::NoteLook(unread, names),
         2,
         "name:org.kim",
         title,
         MsgBoxRows::Unread,
         {1, 2},
         false},
        {"administrator", MsgBoxRows::NoteLook(admin, names), 0, "관리자", title, none, {}, false},
        {"cancelled by its sender",
         MsgBoxRows::NoteLook(cancelled, names),
         0,
         "name:org.kim",
         "***",
         none,
         {0, 2},
         true},
        {"sent, never delivered",
         MsgBoxRows::NoteLook(undelivered, names),
         1,
         "name:org.lee",
         title,
         MsgBoxRows::Undelivered,
         {},
         false},
        {"sent, important before protected, cancelled keeps its title",
         MsgBoxRows::NoteLook(important, names),
         13,
         "-",
         title,
         none,
         {},
         true},
        {"no name at all", MsgBoxRows::NoteLook(nameless, {}), 0, "-", title, none, {}, false},
    };
    for (const Case &c : cases) {
        // Names the case in a failure message, as all cases share the same checks.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.look.Picture, c.picture);
        EXPECT_EQ(c.look.Name, c.name);
        EXPECT_EQ(c.look.Line2, c.line2);
        EXPECT_EQ(c.look.Background, c.background);
        EXPECT_EQ(c.look.Marks, c.marks);
        EXPECT_EQ(c.look.Strike, c.strike);
    }

    TFileHistory file;
    file.Kind = "1";
    file.State = "C";
    file.SenderID = "org.me";
    file.RecvID = "org.lee";
    // Kind \"1\" is a sent file, so the name comes from the recipient and not from the sender.
    EXPECT_EQ(MsgBoxRows::FileLook(file, names).Picture, 8);
    EXPECT_EQ(MsgBoxRows::FileLook(file, names).Name, QStringLiteral("name:org.lee"));
    file.Kind = "2";
    file.State = "F";
    EXPECT_EQ(MsgBoxRows::FileLook(file, names).Picture, 6);

    TNotifyHistory notify;
    notify.NotifyName = QStringLiteral("전자결재");
    notify.Title = QStringLiteral("[결재] 제 목: 휴가\r\n신청");
    notify.LinkURL = QStringLiteral("http://gw.example/doc");
    const TMsgBoxRowLook look = MsgBoxRows::NotifyLook(notify);
    EXPECT_EQ(look.Picture, 12);
    // The bracketed tag and the 제 목: label are dropped and the line break becomes one space,
    // leaving 휴가 신청.
    EXPECT_EQ(look.Line2, QStringLiteral("휴가 신청"));
    EXPECT_TRUE(look.Link);
    // The record was never marked as read, so it has the unread colour.
    EXPECT_EQ(look.Background, MsgBoxRows::Unread);
}

TEST(MessageBoxRows, FuncMarksNeedThreeItemsAndAPositiveCountFromTheThirdCharacter)
{
    // The second case has positive counts but only two items, so it gives no marks. In the last
    // one \"x\" is no number and -1 is not positive, so only the third item counts; the fourth,
    // C:1, adds no mark.
    const std::vector<std::pair<const char *, QList<int>>> cases = {
        {"", {}}, {"F:1,V:1", {}}, {"F:1,V:0,U:3", {0, 2}}, {"0,ab5,xy1", {1, 2}}, {"F:x,V:-1,U:1,C:1", {2}}};
    for (const auto &[options, marks] : cases)
        EXPECT_EQ(MsgBoxRows::ParseFuncMarks(QString::fromLatin1(options)), marks) << options;
}

TEST(MessageBoxRows, OnlyWebLinksOfNotificationsOpen)
{
    const std::vector<std::pair<const char *, bool>> cases = {{"http://gw.example/doc?id=1", true},
                                                              {"HTTPS://gw.example/", true},
                                                              {"file:///etc/passwd", false},
                                                              {"javascript:alert(1)", false},
                                                              {"mailto:a@b.example", false},
                                                              {"http:///nohost", false},
                                                              {"/relative/path", false},
                                                              {"", false}};
    for (const auto &[url, web] : cases)
        EXPECT_EQ(MsgBoxRows::IsWebLink(QString::fromLatin1(url)), web) << url;
}

TEST_F(MessageBoxTabTest, TheListsLoadNewestFirstFromATimerBehindTheWaitingPanel)
{
    // The older note is stored first, so the expected order cannot simply be the order of storing.
    ReceiveAt("S1", "U1", "2024-03-05 10:00:00", QStringLiteral("old"));
    ReceiveAt("S2", "U2", "2024-03-07 10:00:00", QStringLiteral("new"));
    Show(&TMessageBoxTab::MImg_MSGbox_NotifyClick);
    EXPECT_EQ(tab->FMsgBoxPage(), 3);
    EXPECT_EQ(tab->FMsgBoxKind(), 5);

    tab->MImg_MSGbox_RecvMsg_Click();
    // Checked between the click and the timer, the only time the panel is up. The tab itself is
    // never shown in this test, so isVisibleTo is used: isVisible would be false in either case.
    EXPECT_TRUE(tab->findChild<QWidget *>(QStringLiteral("Pnl_Waiting_MsgBox"))->isVisibleTo(tab.get()));
    tab->Tm_MsgBox_ViewListTimer();
    EXPECT_FALSE(tab->findChild<QWidget *>(QStringLiteral("Pnl_Waiting_MsgBox"))->isVisibleTo(tab.get()));
    EXPECT_EQ(tab->findChild<QLabel *>(QStringLiteral("Lbl_MsgBoxInfo"))->text(), QStringLiteral("받은쪽지"));
    EXPECT_EQ(Lines(), (QStringList{"new", "old"}));
    // One month before the day set in SetUp, 10 March.
    EXPECT_EQ(tab->PeriodStart(), QDate(2024, 2, 10));
}

TEST_F(MessageBoxTabTest, DeletingThreeWithAProtectedMiddleAndNoKeepsItAndTheOneAbove)
{
    ReceiveAt("S1", "U1", "2024-03-07 10:00:00", QStringLiteral("top"));
    ReceiveAt("S2", "U2", "2024-03-06 10:00:00", QStringLiteral("middle"));
    ReceiveAt("S3", "U3", "2024-03-05 10:00:00", QStringLiteral("bottom"));
    // Takes the unique code before the session, while ReadInRecvMSG takes the session first. Both
    // are plain strings, so the compiler would not notice a swap.
    ASSERT_EQ(history.ProtectInRecvMsg("org.kim", "U2", "S2"), 1);
    Show(&TMessageBoxTab::MImg_MSGbox_RecvMsg_Click);
    Select({0, 1, 2});
    // One answer for each question in turn: yes to the deletion, no to the protected note.
    host.answers = {true, false};
    tab->MImg_MsgBox_DeleteSelectedClick();
    EXPECT_EQ(host.questions, (QStringList{TMessageBoxTab::DeleteQuestion, TMessageBoxTab::ProtectedNoteQuestion}));
    // The rows are worked from the bottom up. The bottom note goes without a further question, the
    // No at the middle one stops the run, and the top one is never reached.
    EXPECT_EQ(Lines(), (QStringList{"top", "middle"}));
    EXPECT_EQ(tab->ShownList()->selectionModel()->selectedRows().size(), 2) << "the selection stays";
    // Windows are closed only for the note that was really deleted.
    EXPECT_EQ(host.calls, QStringList{"CloseNoteWindows org.kim S3 U3"});

    // Ctrl+A selects every row; Delete asks first.
    QTest::keyClick(tab->ShownList(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(tab->ShownList()->selectionModel()->selectedRows().size(), 2);
    host.questions.clear();
    host.answers = {false};
    QTest::keyClick(tab->ShownList(), Qt::Key_Delete);
    EXPECT_EQ(host.questions, QStringList{TMessageBoxTab::DeleteQuestion});
    EXPECT_EQ(Lines(), (QStringList{"top", "middle"}));

    // Both marks: Yes to both questions deletes it.
    ASSERT_EQ(history.ImportantInRecvMsg("org.kim", "U2", "S2"), 1);
    Select({1});
    host.questions.clear();
    // One yes for the deletion and one for each of the two marks.
    host.answers = {true, true, true};
    tab->MImg_MsgBox_DeleteSelectedClick();
    EXPECT_EQ(host.questions, (QStringList{TMessageBoxTab::DeleteQuestion, TMessageBoxTab::ProtectedNoteQuestion,
                                           TMessageBoxTab::ImportantNoteQuestion}));
    EXPECT_EQ(Lines(), QStringList{"top"});
    QList<TMsgHistory> stored;
    // Reads the store itself, since the shown list could lose a row that is still stored.
    history.ListInRecvMSG_Main({}, stored);
    EXPECT_EQ(stored.size(), 1);
}

TEST_F(MessageBoxTabTest, ASenderCancellingAnUnreadNoteIsAcknowledgedAndStruckOnce)
{
    ReceiveAt("S1", "U1", "2024-03-07 10:00:00", QStringLiteral("unread"));
    ReceiveAt("S2", "U2", "2024-03-06 10:00:00", QStringLiteral("read"));
    // Session before unique code here, the other way round from ProtectInRecvMsg.
    ASSERT_TRUE(history.ReadInRecvMSG("org.kim", "S2", "U2"));
    Show(&TMessageBoxTab::MImg_MSGbox_RecvMsg_Click);

    // The cancellation names only a session. This note has been read, so the host must not be
    // called at all, and no acknowledgement goes out.
    tab->MarkRecvMsgCancelled("S2");
    EXPECT_TRUE(host.calls.isEmpty()) << "a read note is not cancelled: " << host.calls.join(',').toStdString();

    tab->MarkRecvMsgCancelled("S1");
    // The order counts too: the acknowledgement first, then the check for new notes, the closing
    // of the open note and the mark in the message box.
    EXPECT_EQ(host.calls, (QStringList{"SendMCN S1", "CheckNewMsg", "CloseRecvNoteBySession S1|org.kim",
                                       "MessageBoxMarkRecvCancel S1"}));
    EXPECT_EQ(Look(0).Line2, QStringLiteral("***"));
    EXPECT_TRUE(Look(0).Strike);
    EXPECT_FALSE(Look(0).Background.isValid()) << "no longer unread";

    host.calls.clear();
    Select({0});
    tab->LV_List_MSGDblClick();
    EXPECT_EQ(host.notices, QStringList{TMessageBoxTab::CancelledNotice});
    // A cancelled note gives its notice and nothing else; no window is opened.
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(MessageBoxTabTest, SendCancelJoinsSessionAndRecipientsOfEachSelectedRow)
{
    Note n;
    n.sender = "org.me";
    // Each entry is an id and its role. The roles do not appear in the cancel request, which lists
    // the ids alone.
    n.recipients = "org.lee:R org.park:F";
    n.date = "2024-03-07 10:00:00";
    ASSERT_TRUE(Send(n));
    n.session = "S2";
    n.unique = "U2";
    n.recipients = "org.choi:R";
    n.date = "2024-03-06 10:00:00";
    ASSERT_TRUE(Send(n));
    Show(&TMessageBoxTab::MImg_MSGbox_SendMsg_Click);
    ASSERT_EQ(tab->PopupMenu()->objectName(), QStringLiteral("Pmu_MainBoxSendMsg"));

    Select({0, 1});
    EXPECT_TRUE(tab->CanCancelSend());
    host.answers = {true};
    tab->NMain_SendBoxCancelClick();
    EXPECT_EQ(host.questions, QStringList{TMessageBoxTab::CancelManyQuestion});
    QString ids1, ids2;
    history.GetUserIdsFromSendMsg(QStringLiteral("U1"), QStringLiteral("S1"), ids1);
    history.GetUserIdsFromSendMsg(QStringLiteral("U2"), QStringLiteral("S2"), ids2);
    QStringList recipients = ids1.split(',');
    recipients.sort();
    // Sorted because the order in which the store returns the ids is not fixed here. The request
    // below is compared with the unsorted text, so it must keep the store's order.
    EXPECT_EQ(recipients, (QStringList{"org.lee", "org.park"}));
    // A bar parts the session from its recipients, a comma parts the recipients and a slash parts
    // the rows, all in one request.
    EXPECT_EQ(host.calls, QStringList{"SendMCC S1|" + ids1 + "/S2|org.choi"});

    // The server confirms S1: its row is struck and no longer offers the cancel.
    host.calls.clear();
    tab->MarkSendMsgCancelled("S1");
    EXPECT_EQ(host.calls, QStringList{"MessageBoxMarkSendCancel S1"});
    // S1 has the later date, so it is row 0.
    EXPECT_TRUE(Look(0).Strike);
    Select({0});
    EXPECT_FALSE(tab->CanCancelSend());
}

TEST_F(MessageBoxTabTest, DoubleClicksOpenByKindAndRefuseTheOlderFormat)
{
    // A stored packet that is no frame opens nothing, silently.
    ReceiveAt("S1", "U1", "2024-03-07 10:00:00", QStringLiteral("broken"));
    // The sender here is kim, without the org. part the other senders have; this row gives the
    // older-format notice, while the broken one above gives none.
    ReceiveAt("S0", "U0", "2024-03-06 10:00:00", QStringLiteral("older"), "kim");
    Show(&TMessageBoxTab::MImg_MSGbox_RecvMsg_Click);
    Select({0});
    tab->LV_List_MSGDblClick();
    Select({1});
    tab->LV_List_MSGDblClick();
    EXPECT_EQ(host.notices, QStringList{TMessageBoxTab::OlderFormatNotice});
    EXPECT_TRUE(host.calls.isEmpty());

    // Stored frames are read by the protocol's reader and handed on with their keys.
    TMsgPacketSend frame("1", "", "U5", "S5", "org.kim", "KIM", "body", QString(), QDateTime(), 0);
    frame.AddRecv(QStringLiteral("org.me"), QStringLiteral("나"));
    frame.SetTitle(QStringLiteral("제목"));
    frame.MakePacket();
    TMsgPacketData received;
    received.SenderID = "org.kim";
    received.SessionCode = "S5";
    received.UniqueCode = "U5";
    // Frame has to be built before it is copied, so MakePacket comes first.
    received.Packet = frame.Frame;
    ASSERT_TRUE(history.SaveInRecvMSG(received, Recipients("org.me:R"), QStringLiteral("제목"),
                                      QStringLiteral("2024-03-08 10:00:00"), QStringLiteral("김"), QString(),
                                      QStringLiteral("body")));
    frame.Packet.SenderID = "org.me";
    frame.Packet.SessionCode = "S6";
    // Changing the packet's fields does not change the frame already built, so it is built again
    // before the note is stored as a sent one.
    frame.MakePacket();
    ASSERT_TRUE(history.SaveInSendMSG(frame, Recipients("org.kim:R"), QStringLiteral("제목"),
                                      QStringLiteral("2024-03-08 10:00:00"), QStringLiteral("나"), QString(),
                                      QStringLiteral("body")));
    Show(&TMessageBoxTab::MImg_MSGbox_RecvMsg_Click);
    Select({0});
    tab->LV_List_MSGDblClick();
    // Answers the selected received note, so the message goes to its sender. On the sent list
    // below, the same item writes to the recipients instead.
    tab->NMain_SendBoxSendMsgClick();
    Show(&TMessageBoxTab::MImg_MSGbox_SendMsg_Click);
    Select({0});
    tab->LV_List_MSGDblClick();
    tab->NMain_SendBoxSendMsgClick();
    // Two calls from each list, in the order of the clicks: open and reply for S5, then resend and
    // write for S6.
    EXPECT_EQ(host.calls, (QStringList{"OpenStoredRecvNote S5", "SendMsgToUserId org.kim", "OpenResendComposer S6 0",
                                       "SendMsgToUserIds org.kim"}));

    TFileSave t;
    t.SessionCode = QStringLiteral("F1");
    t.UniqueCode = QStringLiteral("FU");
    // An id no other record here uses, with its own stored name; both the reply and the opening
    // must work from the stored record.
    t.SenderID = QStringLiteral("org.stranger");
    t.SenderName = QStringLiteral("낯선이");
    t.RecvID = QStringLiteral("org.me");
    t.State = QStringLiteral("S");
    t.SendDate = QStringLiteral("2024-03-09 10:00:00");
    ASSERT_TRUE(history.SaveInRecvFile(t));
    Show(&TMessageBoxTab::MImg_MSGbox_RecvFile_Click);
    Select({0});
    tab->NMain_SendBoxSendMsgClick();
    EXPECT_EQ(host.calls.last(), QStringLiteral("SendMsgToUserId org.stranger"));
    tab->LV_List_FileDblClick();
    // The expected name takes the same path as the recorded one, from CP949 bytes read as UTF-8,
    // so the text matches although it is not readable.
    EXPECT_EQ(host.calls.last(), QStringLiteral("OpenRecvFileFromHistory org.stranger ") +
                                     QString::fromUtf8(Cp949::fromUnicode(QStringLiteral("낯선이"))) +
                                     QStringLiteral(" F1 FU"));

    TNotifyHistory notice;
    notice.Code = QStringLiteral("N1");
    notice.NotifyType = QStringLiteral("1001");
    notice.NotifyName = QStringLiteral("메일");
    notice.Title = QStringLiteral("새 메일");
    notice.RecvDate = QStringLiteral("2024-03-09 11:00:00");
    notice.LinkURL = QStringLiteral("D 1");
    history.SaveInNotify(notice);
    Show(&TMessageBoxTab::MImg_MSGbox_NotifyClick);
    // Checked while the notification list is the one shown; the sent list in the test above does
    // have a menu.
    EXPECT_EQ(tab->PopupMenu(), nullptr) << "the notification list has no menu";
    // Drops the calls of the notes and files above, so the comparison below covers only the
    // notification.
    host.calls.clear();
    Select({0});
    tab->LV_List_NotifyDblClick();
    // "D 1" -> Base64 "RCAx", "org.me" -> "b3JnLm1l"; then URL-encoded.
    EXPECT_EQ(
        host.calls,
        (QStringList{"CloseNoticePopup N1", "MarkNotifyReadInMessageBox N1",
                     "ShowMailPage http://gw.example/bizletter/common/alarm_view.jsp?docno=RCAx&userid=b3JnLm1l"}));
    // Opening the notification also takes the unread colour off its row.
    EXPECT_FALSE(Look(0).Background.isValid()) << "read now";
}

} // namespace

namespace {

// Every list filled through the store, for a person to look at (see Screenshot.h).
TEST_F(MessageBoxTabTest, EveryFilledListDrawsItsRows)
{
    // The dates fall from S1 to S4, so the notes become rows 0 to 3: unread, administrator,
    // cancelled and protected. The checks at the end rely on this order.
    ReceiveAt("S1", "U1", "2024-03-09 09:12:00", QStringLiteral("주간 회의 자료 공유드립니다"));
    ReceiveAt("S2", "U2", "2024-03-08 17:40:00", QStringLiteral("시스템 점검 안내"), "~admin");
    ReceiveAt("S3", "U3", "2024-03-08 11:05:00", QStringLiteral("취소될 쪽지"));
    ReceiveAt("S4", "U4", "2024-03-07 15:30:00", QStringLiteral("보호된 쪽지입니다"), "org.lee");
    ASSERT_TRUE(history.ReadInRecvMSG("~admin", "S2", "U2"));
    // The result is the number of notes changed; exactly one must match the session.
    ASSERT_EQ(history.CancelInRecvMsg(QStringLiteral("S3"), true), 1);
    ASSERT_TRUE(history.ReadInRecvMSG("org.lee", "S4", "U4"));
    ASSERT_EQ(history.ProtectInRecvMsg("org.lee", "U4", "S4"), 1);
    Note sent;
    sent.sender = "org.me";
    sent.session = "T1";
    sent.recipients = "org.kim:R org.lee:F";
    sent.title = QStringLiteral("보고서 초안 보내드립니다");
    sent.options = "F:2,V:1,U:0";
    ASSERT_TRUE(Send(sent));
    // The two lines belong to different dialogs, so the dialog list has two rows.
    ASSERT_TRUE(Line(false, "D1", "org.kim", "L1", "org.kim:R org.me:R", "2024-03-08 10:00:00"));
    ASSERT_TRUE(Line(false, "D2", "org.lee", "L2", "org.lee:R org.me:R org.park:R", "2024-03-09 10:00:00"));
    TFileSave file;
    file.SessionCode = QStringLiteral("F1");
    file.UniqueCode = QStringLiteral("FU1");
    file.SenderID = QStringLiteral("org.kim");
    file.SenderName = QStringLiteral("김철수");
    file.RecvID = QStringLiteral("org.me");
    file.RecvName = QStringLiteral("나");
    file.Title = QStringLiteral("견적서 파일입니다");
    file.State = QStringLiteral("S");
    file.SendDate = QStringLiteral("2024-03-09 13:00:00");
    ASSERT_TRUE(history.SaveInRecvFile(file));
    // The second file keeps the unique code and changes the session, and the list must still show
    // two rows.
    file.SessionCode = QStringLiteral("F2");
    file.State = QStringLiteral("C");
    file.Title = QStringLiteral("취소된 전송");
    ASSERT_TRUE(history.SaveInRecvFile(file));
    TNotifyHistory notice;
    notice.Code = QStringLiteral("N1");
    notice.NotifyType = QStringLiteral("1012");
    notice.NotifyName = QStringLiteral("전자결재");
    notice.Title = QStringLiteral("[결재요청] 제 목: 출장 신청서");
    notice.RecvDate = QStringLiteral("2024-03-09 08:30:00");
    notice.LinkURL = QStringLiteral("http://gw.example/approval/1");
    history.SaveInNotify(notice);

    tab->show();
    // Ties the button of a list to the number of rows stored for it and the name of its picture.
    struct Page
    {
        void (TMessageBoxTab::*button)();
        int rows;
        const char *picture;
    };
    const Page pages[] = {{&TMessageBoxTab::MImg_MSGbox_RecvMsg_Click, 4, "msgbox-received-notes.png"},
                          {&TMessageBoxTab::MImg_MSGbox_SendMsg_Click, 1, "msgbox-sent-notes.png"},
                          {&TMessageBoxTab::MImg_MSGbox_Dialog_Click, 2, "msgbox-dialogs.png"},
                          {&TMessageBoxTab::MImg_MSGbox_RecvFile_Click, 2, "msgbox-received-files.png"},
                          {&TMessageBoxTab::MImg_MSGbox_NotifyClick, 1, "msgbox-notifications.png"}};
    for (const Page &page : pages) {
        SCOPED_TRACE(page.picture);
        Show(page.button);
        EXPECT_EQ(tab->ShownList()->model()->rowCount(), page.rows);
        // Drawing the tab runs the delegate's painting for the filled rows. Only an empty result
        // fails; how the picture looks is left to the person.
        const QImage drawn = tab->grab().toImage();
        EXPECT_FALSE(drawn.isNull());
        SaveScreenshot(*tab, QString::fromLatin1(page.picture));
    }
    // The loop ends on the notifications and Look reads the list now shown, so the received notes
    // have to be shown again first.
    Show(&TMessageBoxTab::MImg_MSGbox_RecvMsg_Click);
    EXPECT_EQ(Look(0).Background, MsgBoxRows::Unread);
    EXPECT_EQ(Look(1).Name, QStringLiteral("관리자"));
    EXPECT_EQ(Look(2).Line2, QStringLiteral("***"));
    // Row 3 was read before it was protected, so it has the protected picture and not the unread
    // one.
    EXPECT_EQ(Look(3).Picture, 3);
}

} // namespace
