// The message box: its boxes, columns and rows, sorting, the note previews with their read
// marking, list sync and re-opening.
#include "MessageBoxWindowFixture.h"
#include "core/CommonClass.h"
#include "core/MButtonImage.h"
#include "core/RegInfo.h"
#include "history/HistoryBoxLoader.h"
#include "platform/Registry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QtEndian>

namespace {

// Drives the message box over stored notes, dialogs, file transfers and notifications, and checks
// what it shows, what it writes back to the store and which calls it makes on the services. A
// typical test stores its records, opens the window, chooses a box by its code and selects a row;
// selecting is what fills the preview and sets off read marking. The services log each call as
// text in Calls, so the tests compare that list, in order, and clear it before a step whose calls
// they want alone. A few tests use the list model, the loader or the URL helpers directly.
const char *const RecvHeader = "RecvID: %20org.me%20org.lee\r\nRecvName: %20me%20lee\r\nTitle: t\r\n"
                               "Date: 2024-03-05%2010:00:00";

} // namespace

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class MessageBoxWindowTest : public MessageBoxWindowFixture
{};

TEST_F(MessageBoxWindowTest, OpensOnTheReceivedBoxNewestFirstWithoutTheInstructionBox)
{
    // Set before the box opens, because the hint in Lbl_3 is checked below for this number of
    // days.
    user->MaxAttachDay = 30;
    for (int i = 0; i < 3; ++i) {
        Note note;
        note.unique = i == 0 ? "U0" : i == 1 ? "U1" : "U2";
        // Stored oldest first at 30, 20 and 10 minutes ago, so the expected newest-first order is
        // the reverse of the order of saving.
        note.date = Recent(10 * (3 - i)); // U2 newest
        note.title = QStringLiteral("제목 %1").arg(i);
        ASSERT_TRUE(Receive(note));
    }
    TFrm_History *form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->BoxCode(), 102);
    // Column 4 holds the title and column 5 the date.
    EXPECT_EQ(Column(form, 4),
              QStringList({QStringLiteral("제목 2"), QStringLiteral("제목 1"), QStringLiteral("제목 0")}));
    EXPECT_TRUE(form->Pnl_Waiting->isHidden());
    QStringList boxes;
    // Each tree item keeps its box code in the user role of column 0; 106 must not be among them.
    for (QTreeWidgetItemIterator it(form->TV_StorageMenu); *it; ++it)
        boxes << (*it)->data(0, Qt::UserRole).toString();
    EXPECT_FALSE(boxes.contains(QStringLiteral("106")));
    EXPECT_TRUE(form->Lbl_3->text().contains(QStringLiteral("%1일이 지나면").arg(30)));
    EXPECT_EQ(form->Lbl_BID->text(), QStringLiteral("쪽지함 전체(기간내) 받은 쪽지 목록입니다."));
    // Dates in the Korean form whatever the system's language, whole in their column.
    const QRegularExpression korean(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d (오전|오후) \\d{1,2}:\\d\\d:\\d\\d$"));
    // The 10 pixels are the strip at the column's edge that the rows leave free when they draw the
    // text.
    const int room = form->LV_List_MSG->header()->sectionSize(5) - 10;
    for (const QString &date : Column(form, 5)) {
        EXPECT_TRUE(korean.match(date).hasMatch()) << date.toStdString();
        // Measures a fixed date with a two-digit hour and not the row's own, so the result does
        // not depend on the time of day the test runs.
        EXPECT_LE(form->LV_List_MSG->fontMetrics().horizontalAdvance(QStringLiteral("2024-12-31 오후 12:59:59")), room);
    }
}

// One window goes through the cases in turn, so each starts from what the case before left behind.
// 103 comes first because it hides the sender column and moves the search choice to entry 1; 102
// after it must bring back both the column and entry 0.
TEST_F(MessageBoxWindowTest, EachBoxSetsItsColumnsRowsAndSearchFields)
{
    TFrm_History *form = Open();
    struct Case
    {
        int box;
        int columns;
        bool senderShown, periodShown;
        int searchIndex; // after the box was shown with "보낸 사람" chosen
    } cases[] = {
        {103, 7, false, true, 1}, {102, 6, true, true, 0},  {104, 6, true, false, 0},
        {105, 6, true, false, 0}, {107, 6, true, false, 0}, {101, 6, true, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box);
        ChooseBox(form, c.box);
        // The seventh column exists only in 103; its heading is checked after the loop.
        EXPECT_EQ(form->NoteModel()->columnCount(), c.columns);
        EXPECT_EQ(!form->LV_List_MSG->header()->isSectionHidden(1), c.senderShown);
        // isHidden() reports the widget's own state, so the check holds even if a parent is not on
        // screen.
        EXPECT_EQ(!form->Pnl_Sender->isHidden(), c.senderShown);
        EXPECT_EQ(!form->DateTimePicker_Start->isHidden(), c.periodShown);
        EXPECT_EQ(form->Cbx_SearchMenu->currentIndex(), c.searchIndex);
    }
    ChooseBox(form, 103);
    EXPECT_EQ(form->NoteModel()->headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("상태"));
    ChooseBox(form, 302);
    EXPECT_EQ(form->Cbx_SearchMenu->currentIndex(), 1);
    EXPECT_TRUE(form->Panel32->isHidden());
    // The notification box offers two search fields, so the count is checked here and not the
    // chosen entry.
    ChooseBox(form, 401);
    EXPECT_EQ(form->Cbx_SearchMenu->count(), 2);
}

TEST_F(MessageBoxWindowTest, EveryDateColumnHoldsAWholeDate)
{
    TFrm_History *form = Open();
    // Whatever face the system gives the window's font, and at a size above its own.
    form->setFont(QFont(form->font().family(), 12));
    // The date sits in a different column in different lists: 5 for notes, 2 for dialogs, 4 for
    // files and notifications.
    const struct
    {
        int box;
        QTreeView *list;
        int column;
    } cases[] = {{103, form->LV_List_MSG, 5},
                 {201, form->LV_List_Dialog, 2},
                 {301, form->LV_List_File, 4},
                 {401, form->LV_List_Notify, 4}};
    // Covers one- and two-digit hours; the two-digit form is the longest, at 22 characters.
    const QStringList dates{QStringLiteral("2026-12-16 오전 5:52:13"), QStringLiteral("2024-12-31 오후 12:59:59"),
                            QStringLiteral("2028-08-28 오후 10:08:08")};
    // EllipsisText returns its input unchanged only when it fits, so comparing the result with the
    // date shows whether the column is wide enough.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        ChooseBox(form, c.box);
        // As the rows draw them: cut 10 pixels short of the column's edge, whole only with room
        // for "..." left.
        for (const QString &date : dates)
            EXPECT_EQ(
                TCommonClass::EllipsisText(date, c.list->fontMetrics(), c.list->header()->sectionSize(c.column) - 10),
                date);
    }
}

TEST_F(MessageBoxWindowTest, EveryHeaderClickInvertsTheDirection)
{
    // The names run in a different order from the dates: newest first is U3, U2, U1, while by name
    // it is U3 (a), U1 (b), U2 (c). A sort by the wrong column would therefore show.
    const struct
    {
        const char *unique;
        const char *name;
        int minutes;
    } notes[] = {{"U1", "b", 30}, {"U2", "c", 20}, {"U3", "a", 10}};
    for (const auto &n : notes) {
        Note note;
        note.unique = n.unique;
        note.senderName = QString::fromLatin1(n.name);
        note.date = Recent(n.minutes);
        ASSERT_TRUE(Receive(note));
    }
    TFrm_History *form = Open();
    // Reads the unique codes in the order of the rows shown, which identifies the records whatever
    // column is sorted.
    auto uniques = [&] {
        QStringList out;
        for (int row = 0; row < form->NoteModel()->Count(); ++row)
            out << QString::fromLatin1(form->NoteModel()->At(row).UniqueCode);
        return out;
    };
    ASSERT_EQ(uniques(), QStringList({"U3", "U2", "U1"}));
    // One direction is shared by the columns and flips with each click, even when the click moves
    // to another column. The box opens descending by date, so the four clicks give ascending,
    // descending, ascending, descending.
    const struct
    {
        int column;
        QStringList order;
    } clicks[] = {
        {1, {"U3", "U1", "U2"}}, // sender ascending: org.a, org.b, org.c
        {1, {"U2", "U1", "U3"}}, // descending
        {5, {"U1", "U2", "U3"}}, // the date, flag now clear: oldest first
        {5, {"U3", "U2", "U1"}}, // and back to newest first
    };
    for (const auto &click : clicks) {
        // Emits the header's signal directly, which needs no mouse position.
        form->LV_List_MSG->header()->sectionClicked(click.column);
        EXPECT_EQ(uniques(), click.order) << "column " << click.column;
    }
}

TEST_F(MessageBoxWindowTest, ALongBoxArrivesInPagesAndEndsInTheChosenOrder)
{
    // Saved from 50 down to 10 minutes ago, so by date, oldest first, the titles read c, a, e, b,
    // d.
    const char *titles[] = {"c", "a", "e", "b", "d"}; // "d" newest
    const char *uniques[] = {"U1", "U2", "U3", "U4", "U5"};
    for (int i = 0; i < 5; ++i) {
        Note note;
        note.unique = uniques[i];
        note.title = QString::fromLatin1(titles[i]);
        note.date = Recent(50 - 10 * i);
        ASSERT_TRUE(Receive(note));
    }
    TFrm_History *form = Open();
    // A first page of one record and later pages of two split the five notes into 1 + 2 + 2. The
    // sizes are set after the box has loaded, so it takes a refresh to see them at work.
    form->SetLoadPages(1, 2);
    int pages = 0;
    // Counts only rows added to the model. The first page is expected not to arrive that way, so a
    // full load adds 2.
    QObject::connect(form->NoteModel(), &QAbstractItemModel::rowsInserted, [&] { ++pages; });
    const struct
    {
        int column; // each click inverts the direction
        QStringList titles;
    } orders[] = {{4, {"a", "b", "c", "d", "e"}}, {5, {"d", "b", "e", "a", "c"}}, {5, {"c", "a", "e", "b", "d"}}};
    for (const auto &order : orders) {
        form->LV_List_MSG->header()->sectionClicked(order.column);
        // Reset after the click and before the refresh, so that only the reload's insertions are
        // counted.
        pages = 0;
        form->MImg_RefreshClick();
        WaitLoaded(form);
        EXPECT_EQ(pages, 2) << "pages of 2 after the first page of 1";
        EXPECT_EQ(Column(form, 4), order.titles) << "column " << order.column;
    }
}

TEST_F(MessageBoxWindowTest, ASortSeesARecordChangedOrRemovedSinceTheLastSortByItsColumn)
{
    // Works on the model alone, without a window or a store, so that each change between two sorts
    // is under the test's control.
    NoteListModel model(nullptr, nullptr);
    QList<TMsgHistory> notes(4);
    const char *titles[] = {"b", "d", "a", "c"};
    for (int i = 0; i < 4; ++i) {
        notes[i].Kind = "2";
        notes[i].TitleBytes = titles[i];
        notes[i].UniqueCode = QByteArray::number(i);
    }
    model.SetRecords(notes, {});
    auto titlesInRows = [&] {
        QByteArray out;
        for (int row = 0; row < model.Count(); ++row)
            out += model.At(row).TitleBytes;
        return out;
    };
    // The second argument asks for descending order, so false gives a, b, c, d.
    model.Sort(4, false);
    EXPECT_EQ(titlesInRows(), "abcd");
    // At() hands out the record itself, so the edit bypasses the model and RowChanged has to
    // report it. Row 0 was "a"; as "z" it must move to the end, which a sort by remembered titles
    // would miss.
    model.At(0).TitleBytes = "z";
    model.RowChanged(0);
    model.Sort(4, false);
    EXPECT_EQ(titlesInRows(), "bcdz");
    // The rows are b, c, d, z at this point, so row 1 is "c"; the descending sort then leaves z,
    // d, b.
    model.RemoveRecord(1); // "c"
    model.Sort(4, true);
    EXPECT_EQ(titlesInRows(), "zdb");
    // Turning row 1 into its identity and back must give row 1 again, which fails if the lookup
    // still holds rows from before the removal or the sort.
    EXPECT_EQ(model.RowOf(model.Identity(1)), 1);
    // The test's own list was not touched by the edits, so notes[3] is still "c". Appended to z,
    // d, b, it must be sorted in between b and d.
    model.AppendRecords({notes[3]}, {});
    model.Sort(4, false);
    EXPECT_EQ(titlesInRows(), "bcdz");
}

TEST_F(MessageBoxWindowTest, ASentNoteShowsItsReceipts)
{
    Note note;
    note.sender = "org.me";
    note.header = RecvHeader;
    // Two recipients, of whom only org.lee confirms below; that is the 1/2 in the heading, with
    // org.me's row first and unconfirmed.
    ASSERT_TRUE(Send(note, {{QStringLiteral("org.me"), QStringLiteral("me"), QStringLiteral("R")},
                            {QStringLiteral("org.lee"), QStringLiteral("lee"), QStringLiteral("R")}}));
    // Recorded before the box opens, so the confirmation is part of what it loads.
    history.SaveInSendMSGConfirm(QStringLiteral("org.me"), QStringLiteral("S1"), QStringLiteral("org.lee"),
                                 QStringLiteral("2024-03-05 11:00:00"));
    TFrm_History *form = Open();
    ChooseBox(form, 103);
    ASSERT_EQ(form->NoteModel()->Count(), 1);
    Select(form->LV_List_MSG, 0);
    EXPECT_EQ(form->PC_Contents->currentIndex(), 0);
    EXPECT_EQ(form->Lbl_Recv_SendMSG->text(), QStringLiteral("  수신 확인 ( 1/2 명)"));
    ASSERT_EQ(form->LV_RecvConfirm->topLevelItemCount(), 2);
    EXPECT_EQ(form->LV_RecvConfirm->topLevelItem(0)->text(1), QStringLiteral("미확인"));
    // Only the beginning is compared, as the time of confirmation follows it.
    EXPECT_TRUE(form->LV_RecvConfirm->topLevelItem(1)->text(1).startsWith(QStringLiteral("확인 : ")));
    // No copies: their panel shrinks to one pixel and its line goes.
    EXPECT_EQ(form->Pnl_RefRecvMsgID->height(), 1);
    EXPECT_TRUE(form->Lbl_RefRecvBottom->isHidden());
}

TEST_F(MessageBoxWindowTest, SelectingAnUnreadNoteMarksItReadOnceAndConfirmsIt)
{
    Note note;
    // ConfirmMSG: 1 is the header value for which this test expects a confirmation; other values
    // are covered by the next test.
    note.header = QByteArray(RecvHeader) + "\r\nConfirmMSG: 1";
    ASSERT_TRUE(Receive(note));
    Note other;
    other.unique = "U9";
    other.date = Recent(120);
    ASSERT_TRUE(Receive(other));
    TFrm_History *form = Open();
    ASSERT_EQ(form->NoteModel()->Count(), 2);
    // The first note is 60 minutes old and U9 120, so row 0 is U1.
    Select(form->LV_List_MSG, 0);
    EXPECT_FALSE(form->NoteModel()->At(0).UnRead);
    // The order of the calls counts. The date sent with SendMCF is the one in the note's header,
    // 2024-03-05 10:00:00, and not the date of the list row.
    EXPECT_EQ(services->Calls,
              QStringList({QStringLiteral("ReadFormByKey org.kim S1 U1"),
                           QStringLiteral("SendMCF  org.me org.kim S1 2024-03-05 10:00:00 1"),
                           QStringLiteral("CheckNewMsg"), QStringLiteral("MsgBox_SetRecvMsgRead org.kim S1 U1")}));
    QList<TMsgHistory> unread;
    // Asks the store and not the window: with U9 the only unread note left, the reading of U1 was
    // really saved.
    ASSERT_TRUE(history.ListInUnreadMSG({}, unread));
    ASSERT_EQ(unread.size(), 1);
    EXPECT_EQ(unread[0].UniqueCode, "U9");
    // Selecting it again, even after another row, confirms nothing more.
    Select(form->LV_List_MSG, 1);
    // Row 1 was unread too, so the calls made for it are dropped before row 0 is chosen again.
    services->Calls.clear();
    Select(form->LV_List_MSG, 0);
    EXPECT_FALSE(services->Calls.join(QLatin1Char('\n')).contains(QStringLiteral("SendMCF")));
}

TEST_F(MessageBoxWindowTest, NoConfirmationForAdministratorsRefusedConfirmationsOrOpenNoteWindows)
{
    // Each case lacks the SendMCF call for a different reason: the sender ~admin, the header value
    // 2, or an open note window. An openForm of 0 stands for such a window and -1 for none; when
    // one is open, CheckNewMsg is missing as well.
    const struct
    {
        const char *sender;
        QByteArray confirm;
        int openForm;
        QStringList calls;
    } cases[] = {
        {"~admin", "", -1, {"ReadFormByKey ~admin S1 U1", "CheckNewMsg", "MsgBox_SetRecvMsgRead ~admin S1 U1"}},
        {"org.kim", "2", -1, {"ReadFormByKey org.kim S1 U1", "CheckNewMsg", "MsgBox_SetRecvMsgRead org.kim S1 U1"}},
        {"org.kim", "", 0, {"ReadFormByKey org.kim S1 U1", "MsgBox_SetRecvMsgRead org.kim S1 U1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sender);
        // The cases reuse session S1 and unique code U1, so each needs an empty store. This also
        // closes the window of the case before and clears its calls.
        FreshStore();
        Note note;
        note.sender = c.sender;
        note.header = QByteArray(RecvHeader) + "\r\nConfirmMSG: " + c.confirm;
        ASSERT_TRUE(Receive(note));
        // Set in each round, since FreshStore does not put it back.
        services->OpenFormIndex = c.openForm;
        TFrm_History *form = Open();
        Select(form->LV_List_MSG, 0);
        EXPECT_EQ(services->Calls, c.calls);
    }
}

TEST_F(MessageBoxWindowTest, ACancelledNoteIsStruckThroughAndHidesThePreview)
{
    Note note;
    // C:1 is the part of the options that marks the note as cancelled; the other three are the
    // fixture's defaults.
    note.options = "F:0,V:0,U:0,C:1";
    ASSERT_TRUE(Receive(note));
    TFrm_History *form = Open();
    ASSERT_EQ(form->NoteModel()->Count(), 1);
    EXPECT_EQ(form->NoteModel()->Text(0, 4), QStringLiteral("***"));
    EXPECT_TRUE(form->NoteModel()->Style(0).StrikeOut);
    Select(form->LV_List_MSG, 0);
    EXPECT_TRUE(form->Pnl_ContentsMain->isHidden());
    // An empty list shows that selecting a cancelled note neither marks it read through the
    // services nor confirms it.
    EXPECT_TRUE(services->Calls.isEmpty());
}

TEST_F(MessageBoxWindowTest, RowLooks)
{
    const struct
    {
        const char *sender;
        const char *options;
        QColor background;
        int icon;
        QString caption;
        // Pairs of position and count taken from the options: F:2 gives {0, 2} and U:1 gives {2,
        // 1}, while V:0 is zero and gives no pair.
        QList<QPair<int, int>> counters;
    } cases[] = {
        {"org.kim", "F:2,V:0,U:1", QColor(255, 255, 206), 2, QString(), {{0, 2}, {2, 1}}},
        {"~admin", "F:0,V:0,U:0", QColor(255, 255, 206), 2, QStringLiteral("관리자"), {}},
    };
    for (const auto &c : cases) {
        // Style(0) must belong to this case's note, so the one before it is removed first.
        FreshStore();
        Note note;
        note.sender = c.sender;
        note.options = c.options;
        ASSERT_TRUE(Receive(note));
        TFrm_History *form = Open();
        const HistoryRowStyle style = form->NoteModel()->Style(0);
        EXPECT_EQ(style.Background, c.background);
        EXPECT_EQ(style.Icon, c.icon);
        EXPECT_EQ(style.Counters, c.counters);
        // An empty caption skips both the name and the red font, so the first case says nothing
        // about either.
        if (!c.caption.isEmpty()) {
            EXPECT_EQ(form->NoteModel()->Text(0, 1), c.caption);
            EXPECT_EQ(style.Font, QColor(Qt::red));
        }
    }
}

TEST_F(MessageBoxWindowTest, ListSyncActsWhateverPageWasLastChosen)
{
    ASSERT_TRUE(Receive(Note()));
    TFrm_History *form = Open();
    ChooseBox(form, 401);
    form->Btn_AllViewClick(); // the heading clicked on the notification page
    ChooseBox(form, 102);
    // The calls go to the store object, which passes them on to the open box. The rows are checked
    // at once, without waiting, so the change has to reach the model directly and not by a reload.
    history.SetRecvMsgProtect(QStringLiteral("org.kim"), QStringLiteral("U1"), QStringLiteral("S1"), true);
    history.MarkRecvMsgRead(QStringLiteral("org.kim"), QStringLiteral("U1"), QStringLiteral("S1"));
    EXPECT_FALSE(form->NoteModel()->At(0).UnRead);
    EXPECT_TRUE(form->NoteModel()->At(0).Protect);
    // Deleting by the same three keys takes the row out of the list.
    history.DeleteRecvMsgItem(QStringLiteral("org.kim"), QStringLiteral("U1"), QStringLiteral("S1"));
    EXPECT_EQ(form->NoteModel()->Count(), 0);
}

TEST_F(MessageBoxWindowTest, ACancelMarksOnlyTheBoxOfItsSide)
{
    ASSERT_TRUE(Receive(Note()));
    TFrm_History *form = Open();
    ChooseBox(form, 102);
    // A cancel names only the session, and S1 is also that of the received note on show. The row
    // must stay as it is because 102 lists received notes.
    history.MarkSendMsgCancel(QStringLiteral("S1"));
    EXPECT_FALSE(NoteListModel::IsCancelled(form->NoteModel()->At(0))) << "a sent-note cancel outside box 103";
    EXPECT_TRUE(form->NoteModel()->At(0).UnRead);
    history.MarkRecvMsgCancel(QStringLiteral("S1"));
    EXPECT_TRUE(NoteListModel::IsCancelled(form->NoteModel()->At(0)));
    // A cancel also clears the unread mark, without the note having been selected.
    EXPECT_FALSE(form->NoteModel()->At(0).UnRead);
}

TEST_F(MessageBoxWindowTest, ReopeningEmptiesTheListsAndLoadsNothing)
{
    ASSERT_TRUE(Receive(Note()));
    TFrm_History *form = Open();
    ASSERT_EQ(form->NoteModel()->Count(), 1);
    // The second Open returns the same window with its lists emptied and the waiting panel shown;
    // nothing is loaded until the refresh below.
    EXPECT_EQ(Open(), form);
    EXPECT_EQ(form->NoteModel()->Count(), 0);
    EXPECT_FALSE(form->Pnl_Waiting->isHidden());
    form->MImg_RefreshClick();
    WaitLoaded(form);
    EXPECT_EQ(form->NoteModel()->Count(), 1);
}

// Needs no window, as both helpers are static. An empty base address leaves a relative URL. In the
// document number the space becomes "+", "/" becomes %2f and "+" becomes %2b, in lower-case hex.
// The id is seven bytes in UTF-8, so its Base64 ends in "==", written as %3d%3d.
TEST(GroupwareNoticeUrl, EncodesTheDocnoAndTheBase64OfTheId)
{
    // "김" is EA B9 80 in UTF-8: Base64 "6rmA", which keeps as it is.
    EXPECT_EQ(TFrm_History::GroupwareNoticeUrl(QString(), QStringLiteral("A 1/+"), QStringLiteral("org.김")),
              QStringLiteral("bizletter/common/alarm_view.jsp?docno=A+1%2f%2b&userid=b3JnLuq5gA%3d%3d"));
    // These characters pass through the encoding unchanged.
    EXPECT_EQ(TFrm_History::GroupwareUrlEncode("*@._-$!'()"), QStringLiteral("*@._-$!'()"));
}

TEST_F(MessageBoxWindowTest, AFileTransferShowsItsTreeWithTheCountAndTotalOfItsFiles)
{
    TFileSave transfer;
    transfer.SessionCode = QStringLiteral("F1");
    transfer.UniqueCode = QStringLiteral("FU1");
    transfer.SenderID = QStringLiteral("org.me");
    transfer.SenderName = QStringLiteral("나");
    transfer.RecvID = QStringLiteral("org.lee");
    transfer.RecvName = QStringLiteral("이");
    transfer.Title = transfer.Contents = QStringLiteral("메모");
    transfer.State = QStringLiteral("S");
    transfer.SendDate = Recent(5);
    // Parent -1 is the top level. Entry 6 names a parent, 42, that is not in the list, to see what
    // becomes of an orphan.
    const struct
    {
        qint64 index, parent;
        const char *type, *path;
        qint64 size;
    } files[] = {
        {1, -1, "D", "/tmp/docs", 0},    {2, 1, "F", "/tmp/docs/a.txt", 100},
        {3, 1, "D", "/tmp/docs/img", 0}, {4, 3, "F", "/tmp/docs/img/b.png", 200},
        {5, -1, "F", "/tmp/c.zip", 300}, {6, 42, "F", "/tmp/orphan.bin", 999},
    };
    for (const auto &f : files) {
        TFileTransferInfo info;
        info.Index = f.index;
        info.ParentIndex = f.parent;
        info.Type = f.type;
        info.FileName = f.path;
        info.Size = f.size;
        transfer.Files.append(info);
    }
    ASSERT_TRUE(history.SaveInSendFile(transfer));
    TFrm_History *form = Open();
    ChooseBox(form, 302);
    ASSERT_EQ(form->LV_List_File->model()->rowCount(), 1);
    Select(form->LV_List_File, 0);
    EXPECT_EQ(form->PC_Contents->currentIndex(), 3);
    // Folders and the orphan are left out: a.txt, b.png and c.zip make 3 files, and 100 + 200 +
    // 300 gives 600; the orphan's 999 is not added.
    EXPECT_EQ(form->Lbl_FileInfo->text(), QStringLiteral("파일: 3개, Total Size : ") + TCommonClass::SizeToText(600));
    QStringList shown;
    // The iterator visits a folder, then its contents, then the next sibling, so the flat list
    // also proves the nesting order. Only the last part of each path is shown.
    for (QTreeWidgetItemIterator it(form->VST_File); *it; ++it)
        shown << (*it)->text(0);
    EXPECT_EQ(shown, QStringList({"docs", "a.txt", "img", "b.png", "c.zip"}));
    EXPECT_EQ(form->lbl_FileState->text(), QStringLiteral("파일 전송 완료"));
}

TEST_F(MessageBoxWindowTest, ANotificationIsMarkedReadOnceAndItsLinkOpensOnlyAsAWebPage)
{
    // Three kinds of link: a web address, a document number that has to be built into an address,
    // and a file address that must not be opened. The ages make them rows 0, 1 and 2.
    const struct
    {
        const char *code;
        const char *type;
        const char *link;
        int minutes;
    } notices[] = {{"N1", "1012", "http://intra/approve?id=1", 10},
                   {"N2", "1001", "D 7", 20},
                   {"N3", "1012", "file:///etc/passwd", 30}};
    for (const auto &n : notices) {
        TNotifyHistory notice;
        notice.Code = QString::fromLatin1(n.code);
        notice.NotifyType = QString::fromLatin1(n.type);
        notice.NotifyName = QStringLiteral("결재");
        notice.Title = QStringLiteral("제 목: 알림");
        notice.RecvDate = notice.SendDate = Recent(n.minutes);
        notice.LinkURL = QString::fromLatin1(n.link);
        history.SaveInNotify(notice);
    }
    // The base address for the document link of N2; N1 carries its full address itself.
    user->LinkPathInfo.Bizletter = QStringLiteral("http://gw/");
    TFrm_History *form = Open();
    ChooseBox(form, 401);
    ASSERT_EQ(form->NotifyModel()->Count(), 3);

    // Its pop-up is open: the pop-up records the reading, the list only drops the mark.
    services->PopupOpen = true;
    Select(form->LV_List_Notify, 0);
    EXPECT_FALSE(form->NotifyModel()->At(0).UnRead);
    // With the pop-up open only the closing call is made, and MsgBox_SetNotifyRead is missing; the
    // store still counts N1 as unread further down.
    EXPECT_EQ(services->Calls, QStringList{QStringLiteral("CloseByNotice N1 1012")});
    form->Lbl_LinkURLClick();
    EXPECT_EQ(services->Calls.last(), QStringLiteral("OpenWebPage http://intra/approve?id=1"));

    services->PopupOpen = false;
    services->Calls.clear();
    Select(form->LV_List_Notify, 1);
    EXPECT_EQ(services->Calls,
              QStringList({QStringLiteral("CloseByNotice N2 1001"), QStringLiteral("MsgBox_SetNotifyRead N2 1001")}));
    form->Lbl_LinkURLClick();
    // The space in "D 7" becomes "+", and b3JnLm1l is the Base64 of org.me, six bytes and so
    // without padding.
    EXPECT_EQ(services->Calls.last(),
              QStringLiteral("OpenWebPage http://gw/bizletter/common/alarm_view.jsp?docno=D+7&userid=b3JnLm1l"));
    QList<TNotifyHistory> stored;
    TNoteFilter lastMonth;
    // The range runs from a month ago to tomorrow, so notices of the last half hour fall inside it
    // even around midnight.
    lastMonth.StartDate = QDate::currentDate().addMonths(-1).toString(QStringLiteral("yyyy-MM-dd"));
    lastMonth.EndDate = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    ASSERT_TRUE(history.ListInNotify(lastMonth, stored));
    QStringList unread;
    for (const TNotifyHistory &n : stored)
        if (n.UnRead)
            unread << n.Code;
    // Sorted, so that the check does not depend on the order in which the store lists them.
    unread.sort();
    // N2 was marked read in the store. N1 was left to its pop-up, and N3 has not been selected
    // yet.
    EXPECT_EQ(unread, QStringList({"N1", "N3"}));

    services->Calls.clear();
    Select(form->LV_List_Notify, 2);
    form->Lbl_LinkURLClick();
    EXPECT_FALSE(services->Calls.join(QLatin1Char('\n')).contains(QStringLiteral("OpenWebPage")));
}

TEST_F(MessageBoxWindowTest, ADialogFillsItsTranscriptPageByPage)
{
    // The fixture turns on the saving of notes only; dialogs have their own setting.
    history.SetDialogAutoSave([] { return 1; });
    const TRcvUserInfoList members{{QStringLiteral("org.kim"), QStringLiteral("김"), QStringLiteral("R")},
                                   {QStringLiteral("org.me"), QStringLiteral("나"), QStringLiteral("R")}};
    for (int i = 0; i < 25; ++i) {
        const QByteArray unique = "L" + QByteArray::number(i);
        // Lines 0..11 by kim, a notice, then lines by me.
        const bool notice = i == 12;
        const bool information = i == 24; // a file's rich text: shown as its plain text
        const char *sender = notice ? "org.lee" : i < 12 ? "org.kim" : "org.me";
        const QByteArray packet = information ? QByteArray("{\\rtf1\\ansi {\\b file.txt} received\\par}")
                                  : notice    ? QByteArray("org.lee 님이 나갔습니다.")
                                              : Frame(sender, "D1", unique.constData(), "Date: 2024-03-05%2010:00:00",
                                                      "line " + QByteArray::number(i));
        ASSERT_TRUE(history.SaveInDialog(QStringLiteral("D1"), QString::fromLatin1(sender),
                                         QLatin1String(notice        ? "F"
                                                       : information ? "I"
                                                                     : "P"),
                                         packet, QString::fromLatin1(unique),
                                         QString::fromLatin1(sender) + QStringLiteral(" 님의 말"),
                                         QStringLiteral("line 0"), Recent(30), members, QStringLiteral("line")));
    }
    TFrm_History *form = Open();
    ChooseBox(form, 201);
    ASSERT_EQ(form->LV_List_Dialog->model()->rowCount(), 1);
    // The block count is checked before any events run, so it sees the first page alone: a speaker
    // line and ten lines.
    Select(form->LV_List_Dialog, 0);
    // The first page is there at once, the rest arrives by the 10 ms timer.
    EXPECT_EQ(form->MRedt_View_Dialog->document()->blockCount(), 1 + 10);
    QElapsedTimer timer;
    timer.start();
    while (form->Tm_ViewDialog->isActive() && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const QStringList paragraphs = form->MRedt_View_Dialog->toPlainText().split(QLatin1Char('\n'));
    // kim's speaker line, 12 lines, lee's notice, my speaker line, 12 lines.
    EXPECT_EQ(paragraphs.size(), 1 + 12 + 1 + 1 + 12);
    EXPECT_EQ(paragraphs.value(0), QStringLiteral("org.kim 님의 말"));
    EXPECT_EQ(paragraphs.value(13), QStringLiteral("org.lee 님이 나갔습니다."));
    EXPECT_EQ(paragraphs.value(14), QStringLiteral("org.me 님의 말"));
    // Only the end is compared, as a paragraph may begin with more than the text.
    EXPECT_TRUE(paragraphs.value(15).endsWith(QStringLiteral("line 13")));
    EXPECT_TRUE(paragraphs.value(26).endsWith(QStringLiteral(" file.txt received")));
}

TEST_F(MessageBoxWindowTest, EscClosesTheBoxAndStoresItsPlace)
{
    TFrm_History *form = Open();
    // Taken before the key press, because the window is gone afterwards and form must not be used
    // again.
    const QRect place = form->geometry();
    QTest::keyClick(form, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(TListFormBase::FindForm(QStringLiteral("TFrm_History"), QString()), nullptr);
    platform::Registry reg;
    ASSERT_TRUE(reg.openKey(TRegInfo::MessengerKey, false));
    const QByteArray stored = reg.readBinary(QStringLiteral("FP_TFrm_History"));
    ASSERT_EQ(stored.size(), 16);
    // The 16 bytes are read as little-endian 32-bit numbers, with the left edge at offset 0 and
    // the right edge at 8. The right edge is x plus width, one more than QRect::right(): a box at
    // 100 that is 800 wide stores 900.
    EXPECT_EQ(qFromLittleEndian<qint32>(stored.constData()), place.x());
    EXPECT_EQ(qFromLittleEndian<qint32>(stored.constData() + 8), place.x() + place.width());
}

TEST_F(MessageBoxWindowTest, ANewerLoadSupersedesAnOlderOne)
{
    ASSERT_TRUE(Receive(Note()));
    HistoryBoxLoader loader;
    QList<std::shared_ptr<LoadedBox>> delivered;
    QObject::connect(&loader, &HistoryBoxLoader::Loaded,
                     [&](const std::shared_ptr<LoadedBox> &box) { delivered << box; });
    BoxRequest request;
    // The loader is given the path of the database and reads it without going through a window.
    request.Path = history.DatabasePath();
    request.Filter.StartDate = QDate::currentDate().addMonths(-1).toString(QStringLiteral("yyyy-MM-dd"));
    request.Filter.EndDate = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    request.Now = QDateTime::currentDateTime();
    // The three requests follow each other without events in between, so nothing can be delivered
    // before the last one is made. Generations 1 and 2 ask for box 103 and 3 for box 102.
    for (int generation = 1; generation <= 3; ++generation) {
        request.Generation = generation;
        request.Box = generation == 3 ? 102 : 103;
        loader.Load(request);
    }
    QElapsedTimer timer;
    timer.start();
    // Waits until the loader is idle as well as for a first delivery, so that a late result of an
    // older request would still be counted.
    while ((loader.Busy() || delivered.isEmpty()) && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0]->Generation, 3);
    EXPECT_TRUE(delivered[0]->Ok);
    // The store holds one received note and no sent one, so a single note confirms that the result
    // is that of box 102.
    EXPECT_EQ(delivered[0]->Notes.size(), 1);
}
