// The message box's answers and actions: reply, forward, send again and their refusals of the
// older format, deletion with its questions, reservation and send cancel, save and print.
#include "MessageBoxWindowFixture.h"

#include "core/CommonClass.h"
#include "fakes/FileSizeLimit.h"

#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QTextBrowser>

namespace {

// Each list item carries a leading "%20", so RecvID holds two recipients, org.lee and org.park,
// and RefRecvID one copy, org.choi. The names run parallel to the ids. The retry test expects
// exactly these ids back from the header.
const QByteArray TwoAndACopy = "RecvID: %20org.lee%20org.park\r\nRecvName: %20lee%20park\r\nRefRecvID: %20org.choi\r\n"
                               "RefRecvName: %20choi\r\nTitle: t\r\nDate: 2024-03-05%2010:00:00";

// The file is opened without text translation, so "\r\n" survives and the saved texts can be
// compared byte for byte. A file that cannot be opened reads as an empty string, which then fails
// the comparison in the test.
QString ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The services double writes each request of the window as one line into Calls, in order. Tests
// clear that log right before the action they examine, so that lines from opening the window or
// selecting a row do not mix in, and then compare the whole list, which also rules out extra
// calls.
class MessageBoxActionsTest : public MessageBoxWindowFixture
{
protected:
    // The base set-up has to run first because services is used right after it. The object name
    // matters: the log names the window a message is loaded into by it, as in "LoadOriginalMsg
    // composer reply S1".
    void SetUp() override
    {
        MessageBoxWindowFixture::SetUp();
        composer.setObjectName(QStringLiteral("composer"));
        services->Composer = &composer;
    }
    // Received notes S1.. from the senders given, newest first.
    TFrm_History *OpenReceived(const QList<const char *> &senders)
    {
        for (int i = 0; i < senders.size(); ++i) {
            Note note;
            // The note stores a bare pointer to the session text, so the array behind it is a
            // named local that lives until Receive has returned. The first sender gets S1, the
            // second S2.
            const QByteArray session = "S" + QByteArray::number(i + 1);
            note.sender = senders[i];
            note.session = session.constData();
            // A larger argument makes an older note, so S1 stays the newest and row 0 shows S1,
            // row 1 shows S2 and so on.
            note.date = Recent(10 + i);
            note.header = TwoAndACopy;
            if (!Receive(note))
                return nullptr;
        }
        return Open();
    }
    // Only the id is filled in, since the forward test looks at nothing but the ids joined by
    // commas.
    TBuddyInfo Person(const char *id)
    {
        TBuddyInfo buddy;
        buddy.SetUID(id);
        return buddy;
    }
    QWidget composer;
};

TEST_F(MessageBoxActionsTest, ReplyQuotesUnderTheSixLabelsAndForwardOpensOneComposerForAll)
{
    TFrm_History *form = OpenReceived({"org.kim"});
    ASSERT_EQ(form->NoteModel()->Count(), 1);
    Select(form->LV_List_MSG, 0);
    // Opening the window and selecting the row come before this point, so only what the reply
    // itself asks for is compared below.
    services->Calls.clear();
    form->MImg_ReplyClick();
    // The reply hands over the texts of title, sender, recipients, copies, send date and receive
    // date in this order, joined by "|". Reading them from the labels keeps the test independent
    // of how dates are formatted.
    const QString labels = QStringList{form->Lbl_Title_RecvMSG->text(),    form->Lbl_Sender_RecvMSG->text(),
                                       form->Lbl_Recv_RecvMSG->text(),     form->Lbl_RefRecv_RecvMSG->text(),
                                       form->Lbl_SendDate_RecvMSG->text(), form->Lbl_RecvDate_RecvMSG->text()}
                               .join(QLatin1Char('|'));
    // The composer is opened for the sender first and the original is loaded into it afterwards,
    // because the second call needs the window the first one gives.
    EXPECT_EQ(services->Calls, QStringList({QStringLiteral("SendMsgToUserId org.kim 김"),
                                            QStringLiteral("LoadOriginalMsg composer reply S1 본문 ") + labels}));
    // The expected text above was built from the labels themselves, so empty labels would match as
    // well. This check makes sure that the title really was on show.
    EXPECT_TRUE(labels.contains(QStringLiteral(" t|")));
    services->Calls.clear();
    // Picked is what the buddy selection answers with. Two people must still lead to a single
    // OpenSendMsgWindow call with both ids.
    services->Picked = {Person("org.a"), Person("org.b")};
    form->MImg_TransperClick();
    // A forward quotes no labels: the five bars are the six label fields left empty.
    EXPECT_EQ(services->Calls, QStringList({QStringLiteral("SelectBuddies 쪽지 전달 5000"),
                                            QStringLiteral("OpenSendMsgWindow org.a,org.b"),
                                            QStringLiteral("LoadOriginalMsg composer forward S1 본문 |||||")}));
}

TEST_F(MessageBoxActionsTest, RetryReopensASentNoteWithItsRecipientsAndCopiesOnlyInItsBoxes)
{
    Note note;
    note.sender = "org.me";
    note.header = TwoAndACopy;
    // The recipient list given here holds only org.lee while the header names org.lee and
    // org.park. The expected call lists both, so the retry takes its recipients from the header.
    ASSERT_TRUE(Send(note, {{QStringLiteral("org.lee"), QStringLiteral("lee"), QStringLiteral("R")}}));
    TFrm_History *form = Open();
    ChooseBox(form, 103);
    ASSERT_EQ(form->NoteModel()->Count(), 1);
    Select(form->LV_List_MSG, 0);
    services->Calls.clear();
    form->MImg_RetryClick();
    // The copies go in by a separate call after the original is loaded; OpenSendMsgWindow receives
    // only the direct recipients.
    EXPECT_EQ(services->Calls, QStringList({QStringLiteral("OpenSendMsgWindow org.lee,org.park"),
                                            QStringLiteral("LoadOriginalMsg composer resend S1 본문 |||||"),
                                            QStringLiteral("AddCopyRecipients composer org.choi ")}));
    // The same on the received box does nothing.
    ASSERT_TRUE(Receive(Note{}));
    // Changing to the received box loads the note that was stored after the window had been
    // opened, so row 0 exists for the next selection.
    ChooseBox(form, 102);
    Select(form->LV_List_MSG, 0);
    services->Calls.clear();
    form->MImg_RetryClick();
    EXPECT_TRUE(services->Calls.isEmpty()) << services->Calls.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MessageBoxActionsTest, TheOlderFormatIsRefusedByEveryAnswer)
{
    // The sender id is the only difference from the note in the reply test: "kim" in place of
    // "org.kim". The header is the same, so it is the id without a prefix that marks the older
    // format.
    TFrm_History *form = OpenReceived({"kim"});
    ASSERT_EQ(form->NoteModel()->Count(), 1);
    Select(form->LV_List_MSG, 0);
    services->Calls.clear();
    form->MImg_ReplyClick();
    form->MImg_TransperClick();
    form->LV_List_MSGDblClick();
    const QString prefix = QStringLiteral("ShowInformation 이 메시지는 이전 포맷인 관계로 ");
    // Three actions give exactly three messages, so none of them opened a composer or a note
    // window besides refusing.
    EXPECT_EQ(services->Calls, QStringList({prefix + QStringLiteral("답장 기능을 지원하지 않습니다."),
                                            prefix + QStringLiteral("전달 기능을 지원하지 않습니다."),
                                            prefix + QStringLiteral("더블클릭 기능을 지원하지 않습니다.")}));
    // The resend works only in the sent boxes, so it needs a sent note of its own. Sender and
    // recipient ids are again without a prefix.
    Note sent;
    sent.sender = "me";
    sent.session = "S7";
    ASSERT_TRUE(Send(sent, {{QStringLiteral("lee"), QStringLiteral("lee"), QStringLiteral("R")}}));
    ChooseBox(form, 103);
    ASSERT_EQ(form->NoteModel()->Count(), 1);
    Select(form->LV_List_MSG, 0);
    services->Calls.clear();
    form->MImg_RetryClick();
    EXPECT_EQ(services->Calls, QStringList({prefix + QStringLiteral("재전송 기능을 지원하지 않습니다.")}));
}

TEST_F(MessageBoxActionsTest, ADoubleClickShowsAnOpenNoteWindowOrOpensOne)
{
    TFrm_History *form = OpenReceived({"org.kim"});
    Select(form->LV_List_MSG, 0);
    services->Calls.clear();
    form->LV_List_MSGDblClick();
    // The window first asks for an already open note window by sender, session and unique code.
    // Only when that finds none does it open the stored note.
    EXPECT_EQ(services->Calls, QStringList({QStringLiteral("ShowRecvMsgByKey org.kim S1 U1"),
                                            QStringLiteral("OpenStoredRecvMsg S1 false false")}));
    // From here on the double reports an open window as found, so the second double click must
    // stop after the first call.
    services->OpenFormIndex = 0;
    services->Calls.clear();
    form->LV_List_MSGDblClick();
    EXPECT_EQ(services->Calls, QStringList({QStringLiteral("ShowRecvMsgByKey org.kim S1 U1")}));
}

TEST_F(MessageBoxActionsTest, DeleteAsksOncePerKindAndHoldsNoTransactionWhileAsking)
{
    TFrm_History *form = OpenReceived({"org.a", "org.b", "org.c", "org.d", "org.e"});
    ASSERT_EQ(form->NoteModel()->Count(), 5);
    // S2 and S4 protected; S5 protected and important.
    for (const char *session : {"S2", "S4", "S5"})
        ASSERT_EQ(history.ProtectInRecvMsg(QStringLiteral("org.") +
                                               QChar(u'a' + QString::fromLatin1(session).mid(1).toInt() - 1),
                                           QStringLiteral("U1"), QString::fromLatin1(session)),
                  1);
    ASSERT_EQ(history.ImportantInRecvMsg(QStringLiteral("org.e"), QStringLiteral("U1"), QStringLiteral("S5")), 1);
    // The flags were set in the store behind the window's back. Without a reload the rows would
    // still count as unprotected and the questions below would not come up.
    form->MImg_RefreshClick();
    WaitLoaded(form);
    // No to the protected question: the three others go, one question asked.
    services->Answers = {true, false};
    bool arrived = false;
    // The hook runs while a question is open. An answer is taken from the queue before the hook is
    // called, so an empty queue means the second and last question is showing. At that moment a
    // new note is stored, which succeeds only if the deletion holds no transaction open; the flag
    // keeps it to one note.
    services->OnQuestion = [&] {
        if (services->Answers.empty() && !arrived) {
            Note late;
            late.sender = "org.z";
            late.session = "S9";
            arrived = Receive(late);
        }
    };
    form->LV_List_MSG->selectAll();
    form->MImg_DeleteClick();
    EXPECT_TRUE(arrived);
    QStringList asked;
    // The log was not cleared in this test, so the questions are picked out from whatever else was
    // recorded.
    for (const QString &call : services->Calls)
        if (call.startsWith(QStringLiteral("AskQuestion")))
            asked << call;
    // Five selected notes give two questions, not one per note. The question about important notes
    // does not come up, since the only important one, S5, is also protected and was already ruled
    // out by the no.
    EXPECT_EQ(asked,
              QStringList({QStringLiteral("AskQuestion 선택된 항목이 하나 이상입니다. 모두 삭제하시겠습니까?"),
                           QStringLiteral("AskQuestion 보호된 쪽지가 있습니다. 보호된 쪽지도 삭제하시겠습니까?")}));
    QList<TMsgHistory> left;
    // The date range is far wider than the notes' own dates, so the filter cannot hide a note that
    // should have been deleted.
    TNoteFilter everything;
    everything.StartDate = QStringLiteral("2000-01-01");
    everything.EndDate = QStringLiteral("2100-01-01");
    ASSERT_TRUE(history.ListInRecvMSG(everything, left));
    QStringList sessions;
    for (const TMsgHistory &note : left)
        sessions << QString::fromLatin1(note.SessionCode);
    sessions.sort();
    // The unprotected S1 and S3 are gone, the protected notes stayed, and S9, which came in during
    // the question, was neither lost nor deleted along with the selection.
    EXPECT_EQ(sessions, QStringList({"S2", "S4", "S5", "S9"}));
    QByteArray stored;
    history.ViewInRecvMSG(QStringLiteral("org.z"), QStringLiteral("S9"), QStringLiteral("U1"), stored);
    EXPECT_FALSE(stored.isEmpty());
    // Protected and important: deleted only when both questions are answered yes.
    services->OnQuestion = nullptr;
    form->MImg_RefreshClick();
    WaitLoaded(form);
    // The row is looked up by session because the reload changed the positions: S1 and S3 are gone
    // and S9 has joined the list.
    for (int row = 0; row < form->NoteModel()->Count(); ++row)
        if (form->NoteModel()->At(row).SessionCode == "S5")
            Select(form->LV_List_MSG, row);
    // The last answer is the one about the important note. A no there keeps the note even though
    // the answers before it were yes.
    services->Answers = {true, true, false};
    form->MImg_DeleteClick();
    history.ViewInRecvMSG(QStringLiteral("org.e"), QStringLiteral("S5"), QStringLiteral("U1"), stored);
    EXPECT_FALSE(stored.isEmpty());
    services->Answers = {true, true, true};
    for (int row = 0; row < form->NoteModel()->Count(); ++row)
        if (form->NoteModel()->At(row).SessionCode == "S5")
            Select(form->LV_List_MSG, row);
    form->MImg_DeleteClick();
    // The variable still holds the note from the view before, so an empty result also depends on
    // the call clearing its output when the note no longer exists.
    history.ViewInRecvMSG(QStringLiteral("org.e"), QStringLiteral("S5"), QStringLiteral("U1"), stored);
    EXPECT_TRUE(stored.isEmpty());
}

TEST_F(MessageBoxActionsTest, ReservationAndSendCancelSendTheirTexts)
{
    // The minutes 10, 20 and 30 put S1, S2 and S3 into rows 0, 1 and 2, and the selections by row
    // further down depend on that. Only S1 has two recipients, to show how several ids are joined.
    for (const auto &[session, unique, minutes] :
         {std::tuple{"S1", "U1", 10}, std::tuple{"S2", "U2", 20}, std::tuple{"S3", "U3", 30}}) {
        Note note;
        note.sender = "org.me";
        note.session = session;
        note.unique = unique;
        note.date = Recent(minutes);
        const TRcvUserInfoList two{{QStringLiteral("org.a"), QStringLiteral("a"), QStringLiteral("R")},
                                   {QStringLiteral("org.b"), QStringLiteral("b"), QStringLiteral("R")}};
        const TRcvUserInfoList one{{QStringLiteral("org.c"), QStringLiteral("c"), QStringLiteral("R")}};
        ASSERT_TRUE(Send(note, QByteArray(session) == "S1" ? two : one));
    }
    TFrm_History *form = Open();
    ChooseBox(form, 103);
    ASSERT_EQ(form->NoteModel()->Count(), 3);
    const QDateTime now(QDate(2024, 3, 5), QTime(12, 0));
    // The window's clock is fixed at noon, so whether a reservation is still ahead does not depend
    // on when the test runs.
    form->Machines().Now = [now] {
        return now;
    };
    // S1 and S2 reserved for later, S3's time has passed.
    const std::pair<const char *, QDateTime> reservations[] = {
        {"S1", now.addSecs(3600)}, {"S2", now.addDays(1)}, {"S3", now.addSecs(-60)}};
    for (int row = 0; row < 3; ++row) {
        // The reservation is written into the loaded rows only, not into the store, so the list
        // must not be reloaded before the cancel is tried.
        TMsgHistory &note = form->NoteModel()->At(row);
        // All three rows get the same text, one hour after the fixed clock, yet S3 must be left
        // out of the cancel. What decides is ReserveTime, which is 11:59 for S3, and not this
        // text.
        note.Reserved = "2024-03-05 13:00:00";
        note.RevCancel.clear();
        for (const auto &[session, when] : reservations)
            if (note.SessionCode == session)
                note.ReserveTime = when;
    }
    form->LV_List_MSG->selectAll();
    services->Answer = true;
    services->Calls.clear();
    form->SelectRevCancelClick();
    // Three rows are selected but the count sent is 2, as S3's time has passed. The person is
    // asked first, then the notice goes out, and last the server gets the command with the count
    // followed by the session codes.
    EXPECT_EQ(services->Calls,
              QStringList({QStringLiteral("AskQuestion 선택된 항목이 하나 이상입니다. 모두 예약을 취소하시겠습니까?"),
                           QStringLiteral("SendRMS 2 ") + form->Key,
                           QStringLiteral("SendToMessageServer 127.1.30.9:6932 RMC org.me 2 S1 S2 \r\n")}));
    // Only a passed reservation selected: nothing counts.
    Select(form->LV_List_MSG, 2);
    services->Calls.clear();
    form->SelectRevCancelClick();
    EXPECT_EQ(services->Calls, QStringList({QStringLiteral("ShowInformation 예약 항목이 없습니다.")}));
    // Send cancel of the first two rows in list order.
    form->LV_List_MSG->clearSelection();
    // Each call adds its row to the selection rather than replacing it, so rows 0 and 1, S1 and
    // S2, are selected together.
    form->LV_List_MSG->selectionModel()->select(form->NoteModel()->index(0, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    form->LV_List_MSG->selectionModel()->select(form->NoteModel()->index(1, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_TRUE(form->CanCancelSend());
    services->Calls.clear();
    form->Mui_SendMsgCancelClick();
    // The recipients are read back from the store because their order within one note is not
    // fixed. The expected text is then built from what the store returned.
    QString first, second;
    history.GetUserIdsFromSendMsg(QStringLiteral("U1"), QStringLiteral("S1"), first);
    history.GetUserIdsFromSendMsg(QStringLiteral("U2"), QStringLiteral("S2"), second);
    EXPECT_TRUE(first == QStringLiteral("org.a,org.b") || first == QStringLiteral("org.b,org.a"))
        << first.toStdString();
    // Notes are separated by "/", and a session from its recipients by "|". With the ids in stored
    // order this reads, for example, "S1|org.a,org.b/S2|org.c".
    EXPECT_EQ(services->Calls.last(), QStringLiteral("SendMCC S1|") + first + QStringLiteral("/S2|") + second);
    EXPECT_EQ(second, QStringLiteral("org.c"));
}

TEST_F(MessageBoxActionsTest, SavesAReceivedNoteAsTextOrRtfAndPrintsItToPdf)
{
    TFrm_History *form = OpenReceived({"org.kim"});
    Select(form->LV_List_MSG, 0);
    QTemporaryDir out;
    // Saving and printing work from this pane, so its content is kept here and compared after each
    // of them.
    const QString before = form->MRedt_View_RecvMSG->toHtml();
    int index = 1;
    QString savedName;
    form->Machines().Now = [] {
        return QDateTime(QDate(2024, 3, 5), QTime(9, 8, 7));
    };
    user->UserName = QStringLiteral("나");
    form->Machines().SaveFileName = [&](QWidget *, const QString &, const QString &name, const QString &filter,
                                        int &filterIndex) {
        savedName = name;
        EXPECT_EQ(filter, QStringLiteral("텍스트 문서 (*.txt)|*.txt|RTF 문서 (*.rtf)|*.Rtf"));
        filterIndex = index;
        return out.filePath(index == 2 ? QStringLiteral("n.rtf") : QStringLiteral("n.txt"));
    };
    form->MImg_SaveClick();
    // The proposed name is made of the box's word, the date and time from the fixed clock
    // (09:08:07 becomes 090807) and the user's name. It carries no extension.
    EXPECT_EQ(savedName, QStringLiteral("받은쪽지_20240305_090807_나"));
    // People appear by name, not by id, and lines end in "\r\n". The dates are taken from the
    // labels, and an empty line separates this head from the body.
    const QString expected = QStringLiteral("제목: t\r\n보낸 사람: 김\r\n받은 사람: me\r\n참조: choi\r\n보낸 날짜:") +
                             form->Lbl_SendDate_RecvMSG->text() + QStringLiteral("\r\n받은 날짜:") +
                             form->Lbl_RecvDate_RecvMSG->text() + QStringLiteral("\r\n\r\n본문");
    EXPECT_EQ(ReadFile(out.filePath(QStringLiteral("n.txt"))), expected);
    index = 2;
    form->MImg_SaveClick();
    const QString rtf = ReadFile(out.filePath(QStringLiteral("n.rtf")));
    EXPECT_TRUE(rtf.startsWith(QStringLiteral("{\\rtf")));
    EXPECT_EQ(form->MRedt_View_RecvMSG->toHtml(), before);
    // The pane must not be left hidden by the save. Visibility is asked relative to the form, so
    // the answer does not depend on the form itself being on screen.
    EXPECT_TRUE(form->MRedt_View_RecvMSG->isVisibleTo(form));

    // Printing: the checks first, then the dialog; the pane is as it was afterwards.
    form->Machines().PrinterCount = [] {
        return 0;
    };
    services->Calls.clear();
    form->MImg_PrintClick();
    // The first click stopped at the printer count. Now there is a printer but no default one, so
    // the second click gets past the first check and stops at the next. The log is not cleared in
    // between and shows both messages in order.
    form->Machines().PrinterCount = [] {
        return 1;
    };
    form->Machines().HasDefaultPrinter = [] {
        return false;
    };
    form->MImg_PrintClick();
    EXPECT_EQ(services->Calls, QStringList({QStringLiteral("ShowInformation 설치된 프린터 정보가 없습니다."),
                                            QStringLiteral("ShowInformation 기본 프린터가 설정되어있지 않습니다.")}));
    form->Machines().HasDefaultPrinter = [] {
        return true;
    };
    const QString pdf = out.filePath(QStringLiteral("n.pdf"));
    QString job;
    // The function receives the very printer the window will draw on and turns it into a PDF
    // writer, so no real device is needed. Returning true stands for an accepted dialog.
    form->Machines().ExecPrintDialog = [&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    form->MImg_PrintClick();
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    // The file signature shows that a document was really written, not just that an empty file was
    // created.
    EXPECT_TRUE(printed.read(4) == "%PDF");
    EXPECT_EQ(form->MRedt_View_RecvMSG->toHtml(), before);
}

TEST_F(MessageBoxActionsTest, AStrangerIsAddedToAGroupOfTheUsersOwn)
{
    TFrm_History *form = OpenReceived({"org.kim"});
    Select(form->LV_List_MSG, 0);
    // The panel for adding a person is shown because org.kim is not among the user's buddies.
    EXPECT_FALSE(form->Pnl_Regist->isHidden());
    services->Calls.clear();
    form->Mui_AddInGroupClick();
    // Building the submenu hands over a callback that is run once a group is chosen. It is checked
    // first, as calling an empty function would throw and end the test with a less useful message.
    ASSERT_TRUE(services->OnGroup);
    services->OnGroup(QStringLiteral("G7"));
    form->Mui_AddInNewGroupClick();
    EXPECT_EQ(services->Calls,
              QStringList({QStringLiteral("BuildGroupSubMenu org.kim"), QStringLiteral("SendBAD org.kim G7 1"),
                           QStringLiteral("ShowAddGroupForm org.kim")}));
}

TEST_F(MessageBoxActionsTest, SavesAFileTransferAsItsRecordsInStoredOrder)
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
    // The records form a small tree: the directory has index 1 and parent -1, meaning none, and
    // the file has index 2 and points to parent 1.
    for (const auto &[index, parent, type, path, size] :
         {std::tuple{1, -1, "D", "/tmp/docs", 0}, std::tuple{2, 1, "F", "/tmp/docs/a.txt", 100}}) {
        TFileTransferInfo info;
        info.Index = index;
        info.ParentIndex = parent;
        info.Type = type;
        info.FileName = path;
        info.Size = size;
        transfer.Files.append(info);
    }
    ASSERT_TRUE(history.SaveInSendFile(transfer));
    TFrm_History *form = Open();
    ChooseBox(form, 302);
    Select(form->LV_List_File, 0);
    QTemporaryDir out;
    // Only one filter is offered for a file transfer, so the index is left untouched here.
    form->Machines().SaveFileName = [&](QWidget *, const QString &, const QString &name, const QString &filter, int &) {
        EXPECT_TRUE(name.startsWith(QStringLiteral("보낸파일_")));
        EXPECT_EQ(filter, QStringLiteral("텍스트 문서 (*.txt)|*.txt"));
        return out.filePath(QStringLiteral("f.txt"));
    };
    form->MImg_SaveClick();
    const QStringList lines = ReadFile(out.filePath(QStringLiteral("f.txt"))).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 2);
    // The records are the last two lines of the text, so the lines above them are not compared.
    // The sizes go through the program's own formatting, and only type, path and order are fixed
    // by this test.
    EXPECT_EQ(
        lines.mid(lines.size() - 2),
        QStringList({QStringLiteral("Directory : /tmp/docs (") + TCommonClass::SizeToText(0) + QLatin1Char(')'),
                     QStringLiteral("File : /tmp/docs/a.txt (") + TCommonClass::SizeToText(100) + QLatin1Char(')')}));
}

// A save that cannot be written whole (a full disk, a file-size limit) keeps the file the person
// chose as it was and tells them.
TEST_F(MessageBoxActionsTest, ASaveThatFallsShortKeepsTheChosenFileAndTellsThePerson)
{
    TFrm_History *form = OpenReceived({"org.kim"});
    Select(form->LV_List_MSG, 0);
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("n.txt"));
    const QByteArray good = "a note saved before";
    {
        // The inner block closes the file, which writes its content out before the save under test
        // replaces or keeps it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(good);
    }
    form->Machines().SaveFileName = [&](QWidget *, const QString &, const QString &, const QString &, int &index) {
        index = 1;
        return path;
    };
    services->Calls.clear();
    // The first four lines of the note, up to the copies, already take 64 bytes in UTF-8, so the
    // limit is reached before the dates and the body are written. The log is examined inside the
    // limited run, and only the verdict comes back.
    const auto told = runUnderFileSizeLimit(64, [&] {
        form->MImg_SaveClick();
        return services->Calls.size() == 1 &&
               services->Calls[0].startsWith(QStringLiteral("ShowInformation 파일을 저장하지 못했습니다."));
    });
    ASSERT_TRUE(told.has_value());
    EXPECT_TRUE(*told) << "the person was not told";
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The 19 bytes must be there unchanged: neither cut to nothing nor replaced by the first part
    // of the new text.
    EXPECT_EQ(kept.readAll(), good);
}

TEST_F(MessageBoxActionsTest, ProtectAndImportantToggleTheStoreTheRowAndTheMainWindowsList)
{
    TFrm_History *form = OpenReceived({"org.kim"});
    Select(form->LV_List_MSG, 0);
    services->Calls.clear();
    form->MImg_ProtectClick();
    form->MImg_ImportantClick();
    EXPECT_TRUE(form->NoteModel()->At(0).Protect);
    EXPECT_TRUE(form->NoteModel()->At(0).Important);
    // Each toggle informs the open note window first and the main window's list second. The order
    // of the codes differs: session before unique code in the first call, unique code before
    // session in the second.
    EXPECT_EQ(services->Calls, QStringList({QStringLiteral("ProtectNoteWindow false org.kim S1 U1 true"),
                                            QStringLiteral("MsgBox_SetMsgProtect false org.kim U1 S1 true"),
                                            QStringLiteral("ImportantNoteWindow false org.kim S1 U1 true"),
                                            QStringLiteral("MsgBox_SetMsgImportant false org.kim U1 S1 true")}));
    // The important box has no protect action.
    ChooseBox(form, 107);
    ASSERT_EQ(form->NoteModel()->Count(), 1);
    Select(form->LV_List_MSG, 0);
    services->Calls.clear();
    form->MImg_ProtectClick();
    EXPECT_TRUE(services->Calls.filter(QStringLiteral("Protect")).isEmpty());
    // The call flips the stored flag and answers with the new state. A 0 therefore shows that the
    // flag was still set from the first click and that the click in the important box did not
    // touch it.
    EXPECT_EQ(history.ProtectInRecvMsg(QStringLiteral("org.kim"), QStringLiteral("U1"), QStringLiteral("S1")), 0);
}
