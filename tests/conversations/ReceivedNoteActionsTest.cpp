// The received-note window's commands on a fake store and a recording main window: delete,
// reply, reply to all, forward, the marks, the menus, save and print.
#include "ReceivedNoteFixture.h"

#include "conversations/Conversations.h"
#include "conversations/SendMsgAttachments.h"
#include "core/MTransparentRichEdit.h"
#include "fakes/FileSizeLimit.h"
#include "fakes/MenuItems.h"
#include "fakes/RecordingConversations.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextBlock>

namespace {

// A closed window may be deleted, waiting for deletion or only flagged as Closing. The first two
// end as a null QPointer once the pending deletions have run, and the flag covers the third.
bool IsOpen(const QPointer<TFrm_RecvMsg> &window)
{
    // deleteLater normally waits for an event loop, and these tests run none, so its events are
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window && !window->Closing;
}

} // namespace

class ReceivedNoteActions : public ReceivedNoteFixture
{};

TEST_F(ReceivedNoteActions, DeleteAsksAgainForProtectedAndImportantNotesAndKeepsAFailedOneOpen)
{
    // Each answer is used up by one question box: the first by the general question, the later
    // ones by the extra question for a protected or important note.
    const auto Y = QMessageBox::Yes, N = QMessageBox::No;
    const struct
    {
        const char *name;
        // What the store returns to successive tries: 1 is deleted, 0 failed, -1 refused as
        // protected and -2 refused as important. The list is empty for "declined", because the
        // store is not asked at all.
        std::vector<int> results;
        std::vector<QMessageBox::StandardButton> answers;
        QStringList deletes; // AllowProtected AllowImportant of each try
        bool removed;
        bool failedBox;
    } cases[] = {
        {"declined", {}, {N}, {}, false, false},
        {"deleted", {1}, {Y}, {"false false"}, true, false},
        {"store failed", {0}, {Y}, {"false false"}, false, true},
        {"protected, yes", {-1, 1}, {Y, Y}, {"false false", "true false"}, true, false},
        {"protected, no", {-1}, {Y, N}, {"false false"}, false, false},
        {"important, yes", {-2, 1}, {Y, Y}, {"false false", "false true"}, true, false},
        {"important, no", {-2}, {Y, N}, {"false false"}, false, false},
        // The protected permission holds for the important retry.
        {"both", {-1, -2, 1}, {Y, Y, Y}, {"false false", "true false", "true true"}, true, false},
    };
    // In "both", the first try passes false false and gets -1. After a yes the second passes true
    // false and gets -2, and after another yes the third passes true true and gets 1. Three
    // answers and three results are used.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        history.Calls.clear();
        history.Results.assign(c.results.begin(), c.results.end());
        notes.Calls.clear();
        answers.assign(c.answers.begin(), c.answers.end());
        boxes.clear();
        // The window may delete itself during the click, so it is held by a QPointer rather than a
        // bare pointer.
        QPointer<TFrm_RecvMsg> window = Open();
        window->MImg_DeleteClick();
        QStringList deletes;
        // The prefix is 26 characters long, so mid(26) leaves just the two flags, such as "true
        // false".
        for (const QString &call : history.Calls)
            if (call.startsWith(QLatin1String("DeleteInRecvMsg lee U1 N1 ")))
                deletes << call.mid(26);
        EXPECT_EQ(deletes, c.deletes);
        // The history list and the message box may drop the note only once the store has deleted
        // it. Otherwise a note that still exists would vanish from view.
        EXPECT_EQ(history.Calls.contains(QStringLiteral("DeleteRecvMsgItem lee U1 N1")), c.removed);
        EXPECT_EQ(notes.Calls.contains(QStringLiteral("MsgBox_DeleteRecvMsg lee U1 N1")), c.removed);
        EXPECT_EQ(IsOpen(window), !c.removed);
        EXPECT_EQ(boxes, c.failedBox ? QStringList{QStringLiteral("쪽지를 삭제하지 못했습니다.")} : QStringList());
        // Windows that stayed open are removed here, so the next case opens a fresh one. For a
        // window that is already gone this deletes null.
        delete window.data();
    }
}

TEST_F(ReceivedNoteActions, AReplyQuotesTheNoteUnderFourEmptyLinesWithTheCaretAtTheStart)
{
    QPointer<TFrm_RecvMsg> window = Open();
    window->MImg_ReplyClick();
    EXPECT_EQ(notes.Calls, QStringList{QStringLiteral("SendMsgToUserId lee 이영희")});
    EXPECT_FALSE(IsOpen(window));
    ASSERT_FALSE(TFrm_SendMsg::Forms().empty());
    // The composer opened last stands at the end of Forms().
    TFrm_SendMsg *composer = TFrm_SendMsg::Forms().back();
    EXPECT_EQ(composer->EditTitle->text(), QStringLiteral("RE: 회의"));
    EXPECT_FALSE(composer->ForwardMode);
    // A reply leaves the attachments behind, unlike a forward.
    EXPECT_EQ(composer->Attachments()->Count(), 0);
    QStringList lines;
    for (QTextBlock b = composer->MREdt_Contents->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    // Blocks 0 to 3 are the room for the answer, and the quote starts at block 4. Two more empty
    // lines part the header rows from the content.
    const QStringList expected{QString(),
                               QString(),
                               QString(),
                               QString(),
                               QStringLiteral("----------- 원본 내용 -----------"),
                               QStringLiteral("제       목 : 회의"),
                               QStringLiteral("보낸 사람 : 이영희"),
                               QStringLiteral("받는 사람 : 김철수 박민수"),
                               QStringLiteral("참       조 : 최"),
                               QStringLiteral("보낸 날짜 : 2024-03-03 09:00:00"),
                               QStringLiteral("받는 날짜 : 2024-03-03 09:01:00"),
                               QString(),
                               QString(),
                               QStringLiteral("hello")};
    // Only the expected number of lines is compared, so further empty paragraphs at the end do not
    // matter.
    EXPECT_EQ(lines.mid(0, expected.size()), expected) << lines.join(QLatin1Char('|')).toStdString();
    // The font is read from the first quoted line, since the empty blocks above have no text
    // fragment to ask.
    QTextBlock quote = composer->MREdt_Contents->document()->findBlockByNumber(4);
    const QTextCharFormat format = quote.begin().fragment().charFormat();
    EXPECT_EQ(format.fontFamilies().toStringList().value(0), QStringLiteral("굴림"));
    EXPECT_EQ(format.fontPointSize(), 9);
    EXPECT_EQ(composer->MREdt_Contents->textCursor().position(), 0);
    // A reply is a new note, so its code comes from the composer's own key and not from the note
    // it answers.
    EXPECT_EQ(composer->UniqueCode, composer->Key.toUtf8());
    EXPECT_NE(composer->UniqueCode, QByteArray("U1"));
}

TEST_F(ReceivedNoteActions, AForwardKeepsTheUniqueCodeAndPassesTheStoredAttachmentsOn)
{
    TTestNote note;
    // Each entry is the sender's path, the name on the server and the file's info. The first has a
    // full Windows path to show that the folder is cut off on sending.
    note.Attach = {
        {QStringLiteral("C:\\docs\\plan.txt"), QStringLiteral("attach/lee_U1(0).enc1"), QStringLiteral("F-1")},
        {QStringLiteral("voice.wav"), QStringLiteral("attach/lee_U1(1).enc1"), QStringLiteral("V-1")}};
    QPointer<TFrm_RecvMsg> window = Open(note);
    window->MImg_PassClick();
    EXPECT_TRUE(IsOpen(window));
    ASSERT_EQ(TFrm_SendMsg::Forms().size(), 1u);
    TFrm_SendMsg *composer = TFrm_SendMsg::Forms().back();
    EXPECT_TRUE(composer->ForwardMode);
    // Keeping U1 ties the forward to the files already stored under that code; FindFormByKey then
    // finds the composer by the same code.
    EXPECT_EQ(composer->UniqueCode, QByteArray("U1"));
    EXPECT_EQ(TFrm_SendMsg::FindFormByKey("U1"), composer);
    EXPECT_EQ(composer->EditTitle->text(), QStringLiteral("FW: 회의"));
    EXPECT_EQ(composer->MREdt_Contents->PlainText().trimmed(), QStringLiteral("hello"));
    const auto &entries = composer->Attachments()->Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].LocalPath, QStringLiteral("C:\\docs\\plan.txt"));
    EXPECT_EQ(entries[0].ServerName, QStringLiteral("attach/lee_U1(0).enc1"));
    // Entry ids count up from a base of 10000, so the second of two gets 10002.
    EXPECT_EQ(entries[1].Id, 10002);
    EXPECT_TRUE(entries[1].Voice);
    // PassThrough marks a file that is already on the server, so it is sent on by reference.
    for (const TAttachEntry &a : entries)
        EXPECT_TRUE(a.PassThrough);

    // They go out with the note as they came, without an upload.
    TMsgPacketSend packet("1", QByteArray(), composer->UniqueCode, "N2", "kim", "kim", QByteArray(), QString(),
                          QDateTime(), 0);
    composer->AddAttachmentsTo(packet);
    // By their names only: the sender's folder stays behind.
    EXPECT_EQ(packet.Attach, QByteArray(" plan.txt voice.wav"));
    // The server names must leave exactly as they arrived, so they are compared with the header of
    // a freshly made copy of the same note.
    EXPECT_EQ(packet.AttachServer, note.Make()->Header.AttachServer);
    EXPECT_EQ(packet.AttachInfoEx, " F-1 V-1");
}

TEST(SendMsgOriginal, AttachmentsOfAReopenedNoteAreUploadedAgainAndUnequalListsGiveNone)
{
    // The three lists run in parallel: item n of each belongs to the same file. A blank stands
    // before each item, so a blank inside a name is written as %20.
    TMsgHeader header;
    header.Attach = " a.txt b%20c.txt";
    header.AttachServer = " s0 s1";
    header.AttachInfoEx = " F-1 V-1";
    int counter = 10000;
    // The false asks for a new upload. Server names are then built from user id, note code and
    // position, as in kim_CODE(1).enc1, and the old s0 and s1 are dropped.
    const QList<TSendAttach> reopened = noteoriginal::Attachments(header, false, "kim", "CODE", counter);
    ASSERT_EQ(reopened.size(), 2);
    // The escape is decoded only after the list has been split, so "b%20c.txt" stays one file
    // named "b c.txt".
    EXPECT_EQ(reopened[1].LocalPath, QStringLiteral("b c.txt"));
    EXPECT_EQ(reopened[0].ServerName, QStringLiteral("kim_CODE(0).enc1"));
    EXPECT_EQ(reopened[1].ServerName, QStringLiteral("kim_CODE(1).enc1"));
    EXPECT_FALSE(reopened[0].PassThrough);
    // The counter is passed by reference and moves on by one for each attachment, from 10000 to
    // 10002, so ids given later do not repeat these.
    EXPECT_EQ(counter, 10002);
    // Now there are two names but one server name. Pairing them by position could attach the wrong
    // file, so the result is empty, even with pass-through.
    header.AttachServer = " s0";
    EXPECT_TRUE(noteoriginal::Attachments(header, true, "kim", "CODE", counter).isEmpty());
}

TEST_F(ReceivedNoteActions, ReplyToAllAddressesEveryoneButTheUserOnlyWhenTheListsPairUp)
{
    QPointer<TFrm_RecvMsg> window = Open();
    window->MImg_ReplyAllClick();
    // park and choi are strangers: temporary records with an unknown presence.
    EXPECT_EQ(notes.Calls,
              QStringList{QStringLiteral("OpenReplyAllWindow lee/이영희/NCN,park/박민수/NCN choi/최/NCN")});
    EXPECT_FALSE(IsOpen(window));
    ASSERT_FALSE(TFrm_SendMsg::Forms().empty());
    EXPECT_EQ(TFrm_SendMsg::Forms().back()->EditTitle->text(), QStringLiteral("RE: 회의"));

    notes.Calls.clear();
    TTestNote shortNames;
    // The name list now holds only 김철수, percent-encoded, while the ids are still kim and park.
    shortNames.RecvNameOverride = " %EA%B9%80%EC%B2%A0%EC%88%98"; // one name for two ids
    window = Open(shortNames);
    window->MImg_ReplyAllClick();
    // With lists that do not pair up the command does nothing: no composer is asked for and the
    // note stays open.
    EXPECT_TRUE(notes.Calls.isEmpty());
    EXPECT_TRUE(IsOpen(window));
}

TEST_F(ReceivedNoteActions, MarksGoToTheStoreTheHistoryWindowAndTheNoteList)
{
    TFrm_RecvMsg *window = Open();
    // One store result for each mark, used in order. The result is the state the window takes on:
    // 1 marks the note, and the 0 further down leaves it unmarked.
    history.Results = {1, 1};
    window->MImg_ProtectClick();
    window->MImg_ImportantClick();
    EXPECT_TRUE(window->Protected);
    EXPECT_TRUE(window->Important);
    EXPECT_TRUE(history.Calls.contains(QStringLiteral("SetRecvMsgProtect lee U1 N1 true")));
    EXPECT_TRUE(history.Calls.contains(QStringLiteral("SetRecvMsgImportant lee U1 N1 true")));
    EXPECT_EQ(notes.Calls, (QStringList{QStringLiteral("MsgBox_SetRecvMsgProtect lee U1 N1 true"),
                                        QStringLiteral("MsgBox_SetRecvMsgImportant lee U1 N1 true")}));
    // The hint names what the next click will do, so a protected note offers to lift the
    // protection.
    EXPECT_EQ(ButtonOf(window, "MImg_Protect")->toolTip(), QStringLiteral("보호를 해제합니다."));
    history.Results = {0};
    window->MImg_ProtectClick();
    EXPECT_FALSE(window->Protected);
}

TEST_F(ReceivedNoteActions, MarksSetInTheMessageBoxReachTheOpenWindowOfThatNoteOnly)
{
    TFrm_RecvMsg *window = Open();
    TTestNote other;
    other.Unique = "U2";
    TFrm_RecvMsg *otherWindow = Open(other);
    // Opening the windows may have recorded calls of its own; after this, what is left comes from
    // the marks alone.
    history.Calls.clear();
    struct Case
    {
        // The three parts together name one note. The failing cases each change a single part, so
        // a comparison that skips one of them is caught.
        QByteArray sender, session, unique;
        bool reaches;
    } cases[] = {
        {"lee", "N1", "U1", true}, {"lee", "N1", "U9", false}, {"kim", "N1", "U1", false}, {"lee", "N2", "U1", false}};
    for (const Case &c : cases) {
        TFrm_RecvMsg::ProtectFormByKey(c.sender, c.session, c.unique, true);
        TFrm_RecvMsg::ImportantFormByKey(c.sender, c.session, c.unique, true);
        EXPECT_EQ(window->Protected, c.reaches) << c.sender.data() << " " << c.unique.data();
        EXPECT_EQ(window->Important, c.reaches) << c.sender.data() << " " << c.unique.data();
        // Clears both marks again, so that the next case cannot pass on what the one before it
        // left.
        TFrm_RecvMsg::ProtectFormByKey("lee", "N1", "U1", false);
        TFrm_RecvMsg::ImportantFormByKey("lee", "N1", "U1", false);
    }
    EXPECT_FALSE(otherWindow->Protected);
    TFrm_RecvMsg::ImportantFormByKey("lee", "N1", "U1", true);
    // The button has to follow a mark set from outside as well, or its hint would offer the wrong
    // action.
    EXPECT_EQ(ButtonOf(window, "MImg_Important")->toolTip(), QStringLiteral("중요쪽지를 해제합니다."));
    EXPECT_TRUE(history.Calls.filter(QStringLiteral("Important")).isEmpty()) << "nothing is stored again";
}

TEST_F(ReceivedNoteActions, SaveAsTextWritesTheSixRowsAnEmptyLineAndTheContentInUtf8)
{
    QTemporaryDir dir;
    TTestNote note;
    // Without copy receivers the row is still written, with nothing after its colon, so there are
    // always six rows.
    note.Ref.clear();
    TFrm_RecvMsg *window = Open(note);
    QString proposed;
    // Stands in for the save dialog. It catches the proposed name and picks the file type through
    // index, where 1 is plain text and 2 is RTF.
    window->Dialogs.ChooseSaveFile = [&](QWidget *, const QString &name, const QString &, const QString &, int &index) {
        proposed = name;
        index = 1;
        return dir.filePath(QStringLiteral("note.txt"));
    };
    window->MImg_SaveClick();
    // The name carries the sending time, 09:00:00, and not the time of receipt a minute later.
    EXPECT_EQ(proposed, QStringLiteral("받은쪽지_20240303_090000_김철수"));
    QFile file(dir.filePath(QStringLiteral("note.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are spelled out, so the encoding and the CR LF line ends are checked as well as
    // the text.
    const QByteArray expected =
        "\xEC\xA0\x9C     \xEB\xAA\xA9: \xED\x9A\x8C\xEC\x9D\x98\r\n" // 제     목: 회의
        "\xEB\xB3\xB4\xEB\x82\xB8\xEC\x82\xAC\xEB\x9E\x8C: \xEC\x9D\xB4\xEC\x98\x81\xED\x9D\xAC\r\n" // 보낸사람: 이영희
        "\xEB\xB0\x9B\xEB\x8A\x94\xEC\x82\xAC\xEB\x9E\x8C: \xEA\xB9\x80\xEC\xB2\xA0\xEC\x88\x98 "
        "\xEB\xB0\x95\xEB\xAF\xBC\xEC\x88\x98\r\n" // 받는사람: 김철수 박민수
        "\xEC\xB0\xB8     \xEC\xA1\xB0: \r\n"      // 참     조: (no copy)
        "\xEB\xB3\xB4\xEB\x82\xB8\xEB\x82\xA0\xEC\xA7\x9C: 2024-03-03 09:00:00\r\n"
        "\xEB\xB0\x9B\xEC\x9D\x80\xEB\x82\xA0\xEC\xA7\x9C: 2024-03-03 09:01:00\r\n"
        "\r\n"
        "hello\r\n"; // the sender's last paragraph mark
    const QByteArray written = file.readAll();
    // Hex strings make a failure show the differing bytes, including ones that cannot be printed.
    EXPECT_EQ(written.toHex().toStdString(), expected.toHex().toStdString());

    // As RTF the rows stand in front of the content, and the window's text is unchanged.
    ASSERT_TRUE(window->SaveTo(dir.filePath(QStringLiteral("note.rtf")), 2));
    QFile rtf(dir.filePath(QStringLiteral("note.rtf")));
    ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
    // Reading the file back into an editor checks the text it holds and leaves the exact RTF
    // markup free to change.
    TRichEdit back;
    ASSERT_TRUE(back.SetRtf(rtf.readAll()));
    EXPECT_TRUE(back.PlainText().startsWith(QStringLiteral("제     목: 회의\r\n보낸사람: 이영희\r\n")));
    EXPECT_TRUE(back.PlainText().trimmed().endsWith(QStringLiteral("\r\n\r\nhello")));
    // The rows are meant for the file alone. If they were left in the window, a second save would
    // write them twice.
    EXPECT_EQ(window->MREdt_Contents->PlainText().trimmed(), QStringLiteral("hello"));
}

// A save that cannot be written whole (a full disk, a file-size limit) keeps the file the person
// chose as it was and tells them.
TEST_F(ReceivedNoteActions, ASaveThatFallsShortKeepsTheChosenFileAndTellsThePerson)
{
    QTemporaryDir dir;
    TFrm_RecvMsg *window = Open(TTestNote());
    const QString path = dir.filePath(QStringLiteral("note.txt"));
    // These bytes stand for an earlier save. They survive only if the target is not emptied before
    // the new content has been written in full.
    const QByteArray good = "a note saved before";
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(good);
    }
    window->Dialogs.ChooseSaveFile = [&](QWidget *, const QString &, const QString &, const QString &, int &index) {
        index = 1;
        return path;
    };
    // A limit of 64 is too small for this note: each date row takes 35 bytes (12 for the four
    // syllables, 2 for the colon and blank, 19 for the time, 2 for the line end), so the two alone
    // need 70.
    const auto told = runUnderFileSizeLimit(64, [&] {
        window->MImg_SaveClick();
        return boxes == QStringList{QStringLiteral("파일을 저장하지 못했습니다.")};
    });
    // The result is optional. An empty one means that no answer came back, and reading it would be
    // undefined, so the test stops here.
    ASSERT_TRUE(told.has_value());
    EXPECT_TRUE(*told) << "the person was not told";
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), good);
}

TEST_F(ReceivedNoteActions, PrintChecksThePrintersAndPrintsTheRowsAndContentToPdf)
{
    QTemporaryDir dir;
    TFrm_RecvMsg *window = Open();
    QString docName;
    int dialogs = 0;
    // Stands in for the print dialog. It sends the job to a PDF file, so no real printer is
    // needed, and returns 1 to accept. The document name is read here because it must be set
    // before the dialog opens.
    window->Dialogs.ChoosePrint = [&](QWidget *, QPrinter &printer) {
        ++dialogs;
        docName = printer.docName();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("note.pdf")));
        return 1;
    };
    // State 1 means that no printer is installed and 2 that there is no default one. Each has its
    // own message and stops before the dialog.
    for (const auto &[state, message] :
         {std::pair{1, "설치된 프린터 정보가 없습니다."}, std::pair{2, "기본 프린터가 설정되어있지 않습니다."}}) {
        // The init-capture copies the value under the same name, because C++17 does not let a
        // lambda capture a structured binding directly.
        window->Dialogs.PrinterState = [state = state] {
            return state;
        };
        window->MImg_PrintClick();
        // takeLast removes the message as it checks it, so the second state cannot pass on the
        // first one's box.
        EXPECT_EQ(boxes.takeLast(), QString::fromUtf8(message));
    }
    EXPECT_EQ(dialogs, 0);
    window->Dialogs.PrinterState = [] {
        return 0;
    };
    window->MImg_PrintClick();
    EXPECT_EQ(docName, QStringLiteral("받은쪽지_20240303_090000_김철수"));
    QFile pdf(dir.filePath(QStringLiteral("note.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The %PDF mark alone would also pass for a file that is cut off right after its start, so a
    // minimum size is asked for too.
    EXPECT_GT(bytes.size(), 1000);
}

TEST_F(ReceivedNoteActions, MenusListsChatMemoAndTheSubMenuBarReachTheirServices)
{
    TFrm_RecvMsg *window = Open();
    // Finds entries by object name, so the test does not depend on their order or wording. A name
    // that is missing gives null.
    const auto action = [](QMenu *menu, const char *name) {
        return menu->findChild<QAction *>(QLatin1String(name));
    };
    // lee is in no list: everything by id, SMS and mail hidden, remote control shown.
    QMenu *menu = window->SenderMenu();
    EXPECT_FALSE(action(menu, "Mui_BuddySMS")->isVisible());
    EXPECT_FALSE(action(menu, "Mui_BuddyWriteEmail")->isVisible());
    EXPECT_TRUE(MenuItems::NoneDead(*menu, {"Mui_BuddySMS", "Mui_BuddyWriteEmail"}));
    EXPECT_TRUE(action(menu, "Mui_BuddyRemoteControl")->isVisible());
    EXPECT_TRUE(action(menu, "Mui_BuddyDialog")->isEnabled());
    action(menu, "Mui_BuddyMsg")->trigger();
    action(menu, "Mui_BuddyViewInfo")->trigger();
    // Without a contact record the id and the name are all there is to address the sender, so the
    // call by user id is used.
    EXPECT_EQ(notes.Calls, QStringList{QStringLiteral("SendMsgToUserId lee 이영희")});
    EXPECT_EQ(main.Matching(QStringLiteral("SendBIN")), QStringList{QStringLiteral("SendBIN 0  lee ")});
    // As a buddy who is offline: by record, and no chat, file or remote control.
    window->SenderBuddy = Person("lee", QStringLiteral("이영희"), "OFF");
    menu = window->SenderMenu();
    EXPECT_FALSE(action(menu, "Mui_BuddyDialog")->isEnabled());
    EXPECT_FALSE(action(menu, "Mui_BuddySendFile")->isEnabled());
    EXPECT_FALSE(action(menu, "Mui_BuddyRemoteControl")->isEnabled());
    EXPECT_TRUE(action(menu, "Mui_BuddyMsg")->isEnabled());
    action(menu, "Mui_BuddyMsg")->trigger();
    // With a record the note goes through the main window's OpenSendMsgWindow. Exactly one call
    // shows that the earlier click, made without a record, did not take this path.
    EXPECT_EQ(main.Matching(QStringLiteral("OpenSendMsgWindow")).size(), 1);

    // Add the sender to an existing group or a new one.
    menu = window->RegistMenu();
    // Building the menu leaves a callback in the main window. Calling it with G7 below stands for
    // the person picking that group.
    ASSERT_TRUE(main.GroupChosen);
    TGroupInfo group;
    group.SetGroupID("G7");
    main.GroupChosen(group);
    EXPECT_EQ(main.Matching(QStringLiteral("SendBAD")), QStringList{QStringLiteral("SendBAD lee G7 1 0")});
    action(menu, "Mui_AddToNewGroup")->trigger();
    EXPECT_EQ(notes.ContactsFake.Calls, QStringList{QStringLiteral("ShowAddGroupForm 1 1 ")});

    // The full lists.
    notes.ContactsFake.Calls.clear();
    // The first button lists the receivers with the user kim among them, the second the copy
    // receivers. Ids and names are passed as two lists in the same order.
    ButtonOf(window, "MImg_BuddyMore")->click();
    ButtonOf(window, "MButtonImage1")->click();
    EXPECT_EQ(notes.ContactsFake.Calls,
              (QStringList{QStringLiteral("ShowUserList 받는 사람 목록  kim park  김철수 박민수 0"),
                           QStringLiteral("ShowUserList 참조 목록  choi  최 0")}));

    // Chat: refused while the sender is offline.
    notes.Calls.clear();
    window->MImg_DialogClick();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("상대방이 오프라인 상태입니다.")});
    // The chat button decides by its own "online" property: SenderBuddy still says OFF, yet the
    // next click opens the chat.
    ButtonOf(window, "MImg_Dialog")->setProperty("online", true);
    window->MImg_DialogClick();
    EXPECT_EQ(notes.Calls, QStringList{QStringLiteral("OpenDialogToUserId lee 이영희")});

    // The memo gets the content with an empty line at its end under the window's key.
    notes.Calls.clear();
    window->MImg_Send_MemvoClick();
    EXPECT_EQ(notes.Calls, QStringList{QStringLiteral("StartMemoPlugIn ") + window->Key + QStringLiteral(" 1")});
    // The memo's content arrives as RTF, so it is loaded into an editor to look at its paragraphs.
    // The last one must be empty, ready for typing.
    TRichEdit memo;
    ASSERT_TRUE(memo.SetRtf(notes.MemoContents));
    EXPECT_EQ(memo.document()->lastBlock().text(), QString());
    EXPECT_EQ(memo.PlainText().trimmed(), QStringLiteral("hello"));

    // The sub-menu bar goes and comes back, and the choice is kept.
    window->Img_SubMenu_OnOffClick();
    EXPECT_TRUE(window->Pnl_SubMenu->isHidden());
    EXPECT_EQ(ButtonOf(window, "Img_SubMenu_OnOff")->toolTip(), QStringLiteral("메뉴보기"));
    EXPECT_FALSE(UserInfo->RecvMsg_SubMenuView);
    window->Img_SubMenu_OnOffClick();
    EXPECT_FALSE(window->Pnl_SubMenu->isHidden());
    EXPECT_TRUE(UserInfo->RecvMsg_SubMenuView);
}

TEST_F(ReceivedNoteActions, AStoredNoteOpenedAgainKeepsItsTitleAndUploadsItsAttachmentsAnew)
{
    TTestNote note;
    note.Attach = {{QStringLiteral("plan.txt"), QStringLiteral("attach/lee_U1(0).enc1"), QStringLiteral("F-1")}};
    // Packs the note as it would arrive and parses it again, so the composer is filled from a
    // stored packet rather than from the test's own values.
    const std::unique_ptr<TMsgPacketData> data = note.Make();
    const TMsgPacketRecv stored(data->Packet, true);
    TConversations conversations;
    conversations.SetMainWindow(&main, nullptr);
    QWidget *widget = conversations.CreateSendMsg(nullptr);
    auto *composer = qobject_cast<TFrm_SendMsg *>(widget);
    // The code is read before loading, to show that the note's own code U1 does not replace it.
    const QByteArray code = composer->UniqueCode;
    conversations.LoadOriginalMsg(widget, stored.Packet, stored.Header, QString::fromUtf8(stored.BodyText), false,
                                  false, true, TQuoteTexts());
    EXPECT_EQ(composer->UniqueCode, code);
    // The title comes back without the "RE: " or "FW: " that a reply or a forward puts in front.
    EXPECT_EQ(composer->EditTitle->text(), QStringLiteral("회의"));
    const auto &entries = composer->Attachments()->Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].PassThrough);
    // The stored name attach/lee_U1(0).enc1 gives way to one made of the user's id, the composer's
    // code and the position 0.
    EXPECT_EQ(entries[0].ServerName, QStringLiteral("kim_") + QString::fromUtf8(code) + "(0).enc1");
    EXPECT_EQ(composer->MREdt_Contents->PlainText().trimmed(), QStringLiteral("hello"));
}

TEST(ReceivedNoteFileName, ANameFromANoteStaysAPlainNameInsideTheFolder)
{
    // Both "/" and "\" separate folders, and only the part after the last one counts:
    // "C:\docs\보고서.hwp" gives "보고서.hwp". Control characters, 0x7F among them, are taken out. Where
    // no usable name is left, as with "..", "dir/" or an empty string, the result is "file".
    const struct
    {
        // The name with control characters is written as two adjacent literals, because "\x1fb" in
        // one piece would be read as a single, longer hex escape.
        QString name, expected;
    } cases[] = {
        {QStringLiteral("../../x"), QStringLiteral("x")},
        {QStringLiteral("C:\\docs\\보고서.hwp"), QStringLiteral("보고서.hwp")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("a\x01\x1f"
                        "b\x7f.txt"),
         QStringLiteral("ab.txt")},
        {QStringLiteral(".."), QStringLiteral("file")},
        {QStringLiteral("dir/"), QStringLiteral("file")},
        {QString(), QStringLiteral("file")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TFrm_RecvMsg::SafeFileName(c.name), c.expected) << c.name.toStdString();
}
