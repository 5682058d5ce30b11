// The attachment panes of the message box: the status check against the test service's web
// server, the answer reader, and downloads handed to a recording download window.
#include "MessageBoxWindowFixture.h"
#include "core/AppInfo.h"
#include "core/CommonClass.h"
#include "core/SiteSettings.h"
#include "history/AttachStatus.h"
#include "testserver/WebServer.h"

#include "core/MButtonImage.h"
#include "fakes/LoopbackAddress.h"
#include <QFile>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

namespace {

// The test server listens here and the user's web addresses point here too, so both must use the
// same value.
const QString WebAddress = orlin::test::Loopback(21);

// A sent note's header with attachments: names and server references as escaped lists.
QByteArray AttachHeader(const QByteArray &names, const QByteArray &refs)
{
    // Both lists put "%20" before each item, and the first name belongs to the first reference,
    // the second to the second. A blank inside an item has to be escaped twice, as "%2520", or it
    // would split the item.
    return "RecvID: %20org.lee\r\nRecvName: %20lee\r\nTitle: t\r\nDate: 2024-03-05%2010:00:00\r\nAttach: " + names +
           "\r\nAttachServer: " + refs;
}

} // namespace

TEST(AttachStatus, ReadsAnswers)
{
    // The surrounding blanks are trimmed, then an answer needs exactly three lines, the first
    // repeating the reference. The remaining days are 90 less the distance between the two dates,
    // whichever comes first. January 1 to 31 is 30 days, leaving 60; January 1 to April 5 is 95,
    // leaving -5. Times of day do not count: 10:00 to 09:00 is still 30 full days.
    const struct
    {
        const char *answer;
        // Text carries a label to show, including the ones for a deleted file and for unreadable
        // dates. Skip is for an answer with nothing but blanks. Stop is for a wrong number of
        // lines or another file's reference.
        AttachStatus::Outcome what;
        const char *text;
    } cases[] = {
        {"r\r\n2024-01-01 10:00:00\r\n2024-01-31 09:00:00", AttachStatus::Outcome::Text, "<60일 남음>"},
        {"r\r\n2024-04-05 00:00:00\r\n2024-01-01 23:59:59", AttachStatus::Outcome::Text, "<-5일 남음>"},
        {"  r\r\nERROR\r\nx\r\n ", AttachStatus::Outcome::Text, "<삭제됨>"},
        {"r\r\nsoon\r\n2024-01-01 00:00:00", AttachStatus::Outcome::Text, "<알 수 없음>"},
        {" \r\n ", AttachStatus::Outcome::Skip, ""},
        {"r\r\n2024-01-01 10:00:00", AttachStatus::Outcome::Stop, ""},
        {"other\r\nERROR\r\nx", AttachStatus::Outcome::Stop, ""},
        {"r\r\nERROR\r\nx\r\ny", AttachStatus::Outcome::Stop, ""},
    };
    for (const auto &c : cases) {
        const AttachStatus::Reading reading = AttachStatus::Read(QString::fromUtf8(c.answer), QStringLiteral("r"), 90);
        EXPECT_EQ(reading.What, c.what) << c.answer;
        EXPECT_EQ(reading.Text, QString::fromUtf8(c.text)) << c.answer;
    }
}

TEST(AttachStatus, EncodesReferencesAndKeepsNamesInsideTheFolder)
{
    // A blank becomes "+", and other characters are escaped byte by byte from UTF-8 with
    // lower-case digits, so "가" gives "%ea%b0%80". The second case fixes which marks stay as they
    // are.
    EXPECT_EQ(AttachStatus::EncodeReference(QStringLiteral("a b/가.txt")), "a+b%2f%ea%b0%80.txt");
    EXPECT_EQ(AttachStatus::EncodeReference(QStringLiteral("!$'()*-.@_~&=")), "!$'()*-.@_%7e%26%3d");
    // Both kinds of slash count as separators and only the last part of the name is kept, so
    // "..\\..\\x.exe" ends up directly in the folder. Control characters are dropped. If "..", "."
    // or nothing remains, the path is empty and the caller has no target to write to.
    const struct
    {
        const char *name, *path;
    } cases[] = {
        {"..\\..\\x.exe", "/d/x.exe"},
        {"../../etc/passwd", "/d/passwd"},
        {"a\tb\x01.txt", "/d/ab.txt"},
        {"..", ""},
        {"dir/.", ""},
        {"", ""},
        {"C:\\docs\\보고서.hwp", "/d/보고서.hwp"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AttachStatus::LocalPath(QStringLiteral("/d"), QString::fromUtf8(c.name)), QString::fromUtf8(c.path))
            << c.name;
}

class MessageBoxAttachTest : public MessageBoxWindowFixture
{
protected:
    // The addresses point to the test server, but it is started by the tests that need answers,
    // not here. The 90 days are the basis of the remaining days shown in the list.
    void SetUp() override
    {
        MessageBoxWindowFixture::SetUp();
        user->FilePathInfo.Dynamic = QStringLiteral("http://%1:6935/orlin/dynamic/").arg(WebAddress);
        user->FilePathInfo.Attach = QStringLiteral("http://%1:6935/attach/").arg(WebAddress);
        user->MaxAttachDay = 90;
    }

    // Box 103 with one sent note per (session, names, refs), the first one previewed.
    TFrm_History *OpenSentNotes(const QList<QPair<QByteArray, QByteArray>> &attachments)
    {
        int minute = 10;
        for (int i = 0; i < attachments.size(); ++i) {
            Note note;
            // The note keeps only pointers to these texts, so they are named locals that last
            // until Send has returned.
            const QByteArray session = "S" + QByteArray::number(i + 1), unique = "U" + QByteArray::number(i + 1);
            note.session = session.constData();
            note.unique = unique.constData();
            note.sender = "org.me";
            // Each further note is a minute older, so S1 is in row 0 and S2 in row 1, which the
            // tests use when they select by row.
            note.date = Recent(minute++);
            note.header = AttachHeader(attachments[i].first, attachments[i].second);
            // A failed store gives null, and the tests check the returned window for it before
            // going on.
            if (!Send(note, {{QStringLiteral("org.lee"), QStringLiteral("lee"), QStringLiteral("R")}}))
                return nullptr;
        }
        TFrm_History *form = Open();
        ChooseBox(form, 103);
        return form;
    }

    // Column 1 holds the status text of an attachment; it shows "-" as long as no usable answer
    // has come.
    static QStringList Validity(QTreeWidget *list)
    {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts << list->topLevelItem(i)->text(1);
        return texts;
    }

    // Requests and answers move only while events are processed, so the wait runs the event loop
    // in short slices. It returns quietly when the time is up, and the expectation after it then
    // reports what was missing.
    static void WaitFor(const std::function<bool()> &done, int ms = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

TEST_F(MessageBoxAttachTest, TheStatusOfEachAttachmentArrivesOneAfterTheOther)
{
    testserver::WebServer web({WebAddress, 6935});
    ASSERT_TRUE(web.Listen()) << web.Error().toStdString();
    // The answers are stored under the decoded references. The trailing line end of this one must
    // be trimmed, or it would count as a fourth line.
    web.SetAttachStatus(QStringLiteral("r1"), "r1\r\n2024-01-01 10:00:00\r\n2024-01-31 09:00:00\r\n");
    web.SetAttachStatus(QStringLiteral("r2"), "r2\r\n2024-01-01 10:00:00\r\n2024-04-05 10:00:00");
    web.SetAttachStatus(QStringLiteral("a b/가.txt"), "a b/가.txt\r\nERROR\r\n-");
    TFrm_History *form = OpenSentNotes({{"%20a.txt%20b.txt%20c.txt", "%20r1%20r2%20a%2520b/가.txt"}});
    ASSERT_TRUE(form);
    // The third reference holds a blank: its list item is written with "%20" inside.
    Select(form->LV_List_MSG, 0);
    EXPECT_EQ(Validity(form->Lv_AttachFile_SendMSG), QStringList({"-", "-", "-"}));
    // Waiting for the last entry is enough because the files are asked about one after the other.
    WaitFor([&] { return Validity(form->Lv_AttachFile_SendMSG).last() != QLatin1String("-"); });
    // The first file used 30 of the 90 days and has 60 left, the second used 95 and is 5 over, and
    // the third was answered with ERROR.
    EXPECT_EQ(Validity(form->Lv_AttachFile_SendMSG),
              QStringList({QStringLiteral("<60일 남음>"), QStringLiteral("<-5일 남음>"), QStringLiteral("<삭제됨>")}));
    // Qt's URL class writes percent escapes in upper case on the wire (the same bytes to a server).
    QList<QByteArray> queries = web.AttachStatusQueries();
    for (QByteArray &query : queries)
        query = query.toLower();
    // Each file is asked about once and in list order. The third query has the same escapes as
    // AttachStatus::EncodeReference gives.
    EXPECT_EQ(queries, QList<QByteArray>({"attach=r1", "attach=r2", "attach=a+b%2f%ea%b0%80.txt"}));
}

TEST_F(MessageBoxAttachTest, AShortAnswerEndsTheCheckAndARefusedOneGoesOn)
{
    testserver::WebServer web({WebAddress, 6935});
    ASSERT_TRUE(web.Listen()) << web.Error().toStdString();
    // A failed request with status 500 leaves p1 at "-" but does not end the check, so p2 is still
    // asked about.
    web.SetAttachStatus(QStringLiteral("p1"), "", 0, 500);
    web.SetAttachStatus(QStringLiteral("p2"), "p2\r\nERROR\r\n-");
    // Two lines instead of three end the whole check. The answer waiting for q2 would show as
    // deleted if it were ever asked for.
    web.SetAttachStatus(QStringLiteral("q1"), "q1\r\n2024-01-01 10:00:00");
    web.SetAttachStatus(QStringLiteral("q2"), "q2\r\nERROR\r\n-");
    TFrm_History *form = OpenSentNotes({{"%20a%20b", "%20p1%20p2"}, {"%20c%20d", "%20q1%20q2"}});
    ASSERT_TRUE(form);
    ASSERT_EQ(form->NoteModel()->Count(), 2);
    Select(form->LV_List_MSG, 0);
    WaitFor([&] { return Validity(form->Lv_AttachFile_SendMSG).last() != QLatin1String("-"); });
    EXPECT_EQ(Validity(form->Lv_AttachFile_SendMSG), QStringList({QStringLiteral("-"), QStringLiteral("<삭제됨>")}));
    Select(form->LV_List_MSG, 1);
    // The three queries are p1, p2 and q1. The timer must be idle as well, since it would
    // otherwise start the next request.
    WaitFor([&] { return web.AttachStatusQueries().size() == 3 && !form->Tm_CheckAttachStatus->isActive(); });
    // A wrongly sent query for q2 gets time to arrive before the count is taken again.
    QTest::qWait(100);
    EXPECT_EQ(Validity(form->Lv_AttachFile_SendMSG), QStringList({"-", "-"}));
    EXPECT_EQ(web.AttachStatusQueries().size(), 3);
}

TEST_F(MessageBoxAttachTest, ALateAnswerLeavesTheNextPreviewAlone)
{
    testserver::WebServer web({WebAddress, 6935});
    ASSERT_TRUE(web.Listen()) << web.Error().toStdString();
    web.SetAttachStatus(QStringLiteral("slow"), "slow\r\nERROR\r\n-", 400);
    TFrm_History *form = OpenSentNotes({{"%20a", "%20slow"}, {"%20b", "%20other"}});
    ASSERT_TRUE(form);
    Select(form->LV_List_MSG, 0);
    // The other note is chosen only once the first query has reached the server, so that its
    // answer is truly on the way during the change.
    WaitFor([&] { return web.AttachStatusQueries().size() == 1; });
    Select(form->LV_List_MSG, 1);
    // The wait is longer than the 400 ms delay, so the late answer has arrived by then. Had it
    // been applied, the only row of the second note would show the file as deleted.
    QTest::qWait(700);
    EXPECT_EQ(Validity(form->Lv_AttachFile_SendMSG), QStringList({"-"}));
}

// A status answer is a few short lines: a body past the limit is cut off and refused, not taken
// whole into memory, and the check goes on with the next file.
TEST_F(MessageBoxAttachTest, AnOversizedStatusAnswerIsCutOffAndRefused)
{
    testserver::WebServer web({WebAddress, 6935});
    ASSERT_TRUE(web.Listen()) << web.Error().toStdString();
    // The body would be a valid three-line answer if it were read whole, so a "-" in the first row
    // proves that it was refused for its size and not for its form.
    web.SetAttachStatus(QStringLiteral("big"), "big\r\nERROR\r\n" + QByteArray(1024 * 1024, 'x'));
    web.SetAttachStatus(QStringLiteral("small"), "small\r\nERROR\r\n-");
    TFrm_History *form = OpenSentNotes({{"%20a%20b", "%20big%20small"}});
    ASSERT_TRUE(form);
    Select(form->LV_List_MSG, 0);
    WaitFor([&] { return Validity(form->Lv_AttachFile_SendMSG).last() != QLatin1String("-"); }, 15000);
    EXPECT_EQ(Validity(form->Lv_AttachFile_SendMSG), QStringList({QStringLiteral("-"), QStringLiteral("<삭제됨>")}));
}

TEST_F(MessageBoxAttachTest, DownloadsGoToTheChosenFolderUnderSafeNames)
{
    QTemporaryDir folder;
    user->FileFolder = folder.path();
    user->FileFolderDefault = true;
    // The empty file makes b.txt collide with the second attachment, which brings up the question
    // about overwriting.
    QFile existing(folder.filePath(QStringLiteral("b.txt")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    // The first name loses its path and becomes x.exe. The last one, "..", leaves no usable file
    // name, so it is listed and selected but appears in none of the expected targets.
    TFrm_History *form = OpenSentNotes({{"%20..\\..\\x.exe%20b.txt%20..", "%20r1%20r2%20r3"}});
    ASSERT_TRUE(form);
    Select(form->LV_List_MSG, 0);
    ASSERT_EQ(form->Lv_AttachFile_SendMSG->topLevelItemCount(), 3);
    QString savedAs;
    // This dialog comes up only when overwriting is declined. It proposes the attachment's own
    // name, and an empty path returned from it stands for a cancelled dialog.
    form->Machines().SaveFileName = [&](QWidget *, const QString &, const QString &name, const QString &filter, int &) {
        EXPECT_EQ(name, QStringLiteral("b.txt"));
        EXPECT_EQ(filter, QStringLiteral("(*.txt)|*.txt"));
        return savedAs;
    };
    const QString first = folder.filePath(QStringLiteral("x.exe"));
    // Each case answers the overwrite question for b.txt: yes keeps the target, no with a new name
    // changes it, and no with a cancelled dialog drops that file alone. The first file is handed
    // over in all three.
    struct Case
    {
        const char *label;
        std::deque<bool> answers;
        QString saveAs;
        QStringList targets;
    } cases[] = {
        {"overwrite", {true}, {}, {first, folder.filePath(QStringLiteral("b.txt"))}},
        {"save as",
         {false},
         folder.filePath(QStringLiteral("b2.txt")),
         {first, folder.filePath(QStringLiteral("b2.txt"))}},
        {"skipped", {false}, {}, {first}},
    };
    const SiteAccount account = SiteSettings::process().webServerAccount();
    for (const Case &c : cases) {
        services->Downloads.clear();
        services->Answers = c.answers;
        savedAs = c.saveAs;
        form->Lv_AttachFile_SendMSG->selectAll();
        emit form->MImg_RecvFile_SendMSG->clicked();
        // The selected files travel together in one job, not in one job per file.
        ASSERT_EQ(services->Downloads.size(), 1u) << c.label;
        const TAttachDownload &job = services->Downloads.front();
        QStringList targets, urls;
        for (const TAttachDownloadFile &file : job.Files) {
            targets << file.Target;
            urls << file.Url;
        }
        EXPECT_EQ(targets, c.targets) << c.label;
        EXPECT_EQ(urls.first(), user->FilePathInfo.Attach + QStringLiteral("r1")) << c.label;
        EXPECT_EQ(job.User, account.User);
        EXPECT_EQ(job.Password, account.Password);
        EXPECT_FALSE(job.OpenWhenDone);
        EXPECT_TRUE(job.DecryptFolder.endsWith(QStringLiteral("temp/attach/send")));
    }
    // The first file handed over is what the open-folder button shows.
    QString shown;
    form->Machines().ShowInExplorer = [&](const QString &file) {
        shown = file;
    };
    emit form->MImg_OpenFolder_SendMSG->clicked();
    EXPECT_EQ(shown, first);
}

// The files of a note are encrypted under the note's unique code; their names need not carry it
// where the name rule finds it (a file added to a forwarded note), so the code goes along.
TEST_F(MessageBoxAttachTest, DownloadsCarryThePreviewedNotesUniqueCode)
{
    QTemporaryDir folder;
    user->FileFolder = folder.path();
    user->FileFolderDefault = true;
    TFrm_History *form = OpenSentNotes({{"%20a.txt", "%20r1"}, {"%20b.txt", "%20r2"}});
    ASSERT_TRUE(form);
    // The two notes have different unique codes, so a code kept from the first preview would be
    // noticed on the second row.
    for (const int row : {0, 1}) {
        Select(form->LV_List_MSG, row);
        services->Downloads.clear();
        form->Lv_AttachFile_SendMSG->selectAll();
        emit form->MImg_RecvFile_SendMSG->clicked();
        ASSERT_EQ(services->Downloads.size(), 1u);
        const QString unique = QString::fromLatin1(form->NoteModel()->At(row).UniqueCode);
        // Two empty codes would be equal too, so the expected one is checked on its own.
        EXPECT_FALSE(unique.isEmpty());
        EXPECT_EQ(services->Downloads.front().NoteCode, unique);
    }
}

// An attachment opened from the message box goes into a folder of the data root that only the
// owner may enter, not into the shared temporary folder; logout empties it.
TEST_F(MessageBoxAttachTest, OpenedFilesGoToAnOwnerOnlyFolderEmptiedAtLogout)
{
    // AppInfo is shared by the whole program. The guard puts the old values back even when an
    // assertion leaves the test early, so later tests do not see the temporary root.
    const TAppInfo before = AppInfo;
    AppInfo.DataDir = AppInfo.AppDir = data.path() + QStringLiteral("/root/");
    const auto restore = qScopeGuard([&] { AppInfo = before; });
    TFrm_History *form = OpenSentNotes({{"%20a.txt", "%20r1"}});
    ASSERT_TRUE(form);
    Select(form->LV_List_MSG, 0);
    form->Lv_AttachFile_SendMSG->selectAll();
    form->Lv_AttachFile_SendMSGDblClick();
    // The download is not necessarily requested during the double click itself, so events are
    // processed until it has been recorded.
    WaitFor([&] { return !services->Downloads.empty(); });
    ASSERT_EQ(services->Downloads.size(), 1u);
    const TAttachDownload &job = services->Downloads.front();
    EXPECT_TRUE(job.OpenWhenDone);
    const QString target = job.Files.value(0).Target;
    const QString folder = DataRoot(AppInfo) + QStringLiteral("temp/open");
    EXPECT_EQ(QFileInfo(target).absolutePath(), folder);
    // Qt also reports separate flags for the current user. The mask leaves those out and compares
    // only owner, group and others.
    constexpr QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    constexpr QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(folder).permissions() & (owner | others), owner)
        << std::hex << int(QFileInfo(folder).permissions());

    // The recording window downloads nothing, so the file is created here; otherwise its absence
    // after the emptying would prove nothing.
    QFile opened(target);
    ASSERT_TRUE(opened.open(QIODevice::WriteOnly));
    opened.close();
    TCommonClass::EmptyOpenedFilesDir();
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(MessageBoxAttachTest, WithoutADefaultFolderThePickerAsksAndNothingSelectedIsRefused)
{
    QTemporaryDir folder;
    user->FileFolder = folder.path();
    user->FileFolderDefault = false;
    TFrm_History *form = OpenSentNotes({{"%20a.txt", "%20r1"}});
    ASSERT_TRUE(form);
    Select(form->LV_List_MSG, 0);
    // With an empty selection the person gets a message and the folder picker does not open, which
    // the count of two further down confirms.
    form->Lv_AttachFile_SendMSG->clearSelection();
    emit form->MImg_RecvFile_SendMSG->clicked();
    EXPECT_TRUE(
        services->Calls.contains(QStringLiteral("ShowInformation 다운받을 파일을 선택 후 파일받기를 클릭하세요.")));
    form->Lv_AttachFile_SendMSG->selectAll();
    QString picked;
    int asked = 0;
    // The picker starts in the stored folder. An empty answer stands for a cancelled dialog, after
    // which no download may be handed over.
    form->Machines().BrowseForFolder = [&](QWidget *, const QString &title, const QString &start) {
        ++asked;
        EXPECT_EQ(title, QStringLiteral("받은 파일을 저장할 폴더를 선택하세요."));
        EXPECT_EQ(start, folder.path());
        return picked;
    };
    emit form->MImg_RecvFile_SendMSG->clicked();
    EXPECT_TRUE(services->Downloads.empty());
    picked = folder.filePath(QStringLiteral("sub"));
    emit form->MImg_RecvFile_SendMSG->clicked();
    // Both clicks with a selection asked for a folder, so a cancelled choice does not keep the
    // next click from asking again.
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(services->Downloads.size(), 1u);
    EXPECT_EQ(services->Downloads.front().Files.value(0).Target, folder.filePath(QStringLiteral("sub/a.txt")));
}
