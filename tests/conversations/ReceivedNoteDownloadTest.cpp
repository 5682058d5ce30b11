// Attachments of a received note against the test service's web server: lee saves and opens
// kim's two attachments, decrypted with the note's unique code, with the overwrite question,
// names kept inside the folder, the gauge, and the failures.
#include "ReceivedNoteFixture.h"
#include "core/AccountHosts.h"

#include "client/Screenshot.h"
#include "conversations/uFileDownloadFrm.h"
#include "testserver/WebServer.h"
#include "transfer/TransferFixture.h"
#include "fakes/LoopbackAddress.h"

#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>

namespace {

using testserver::WebServer;

const QString Address = orlin::test::Loopback(1);
// Doubles as the note's unique code and the encryption key: Serve encrypts with it and Open puts
// it into note.Unique. Decryption can only succeed while both use this same value.
const QByteArray Code = "KIMNOTE0000000000017";

// The port is written out here while the server listens on WebServer::DefaultPort, so the two have
// to agree. The path must match the one Serve registers, /orlin/attach/ plus the name.
QString Url(const QString &name)
{
    return QStringLiteral("http://%1:6935/orlin/attach/%2").arg(Address, name);
}

class ReceivedNoteDownload : public TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        ASSERT_TRUE(registry.isValid());
        user = std::make_unique<TUserInfo>(QFont(), QString());
        user->UserID = user->LoginID = QStringLiteral("lee");
        user->UserName = QStringLiteral("이영희");
        user->StatusCode = "ONL";
        user->FileFolder = path(QStringLiteral("recv"));
        UserInfo = user.get();
        context.Main = &main;
        context.Notes = &notes;
        context.Inform = [this](QWidget *, const QString &text) {
            boxes << text;
        };
        // Answers are used up front to back, and a question with no answer left gets No. A test
        // that expects an overwrite has to queue a Yes first.
        context.Ask = [this](QWidget *, const QString &text, QMessageBox::StandardButtons) {
            questions << text;
            return answers.isEmpty() ? QMessageBox::No : answers.takeFirst();
        };
        AccountHosts::SetServiceHosts({Address});
        server.SetAccount(web.User, web.Password);
        ASSERT_TRUE(server.Listen()) << server.Error().toStdString();
        first = Pattern(5000);
        second = Pattern(2000);
        Serve(QStringLiteral("kim_%1(0).enc1").arg(QString::fromLatin1(Code)), first, false);
        Serve(QStringLiteral("kim_%1(1).enc1").arg(QString::fromLatin1(Code)), second, true);
    }
    void TearDown() override
    {
        // The window goes first, while UserInfo and the recorders its callbacks write to still
        // exist. If the window has already deleted itself, the QPointer is null and delete does
        // nothing.
        delete window.data();
        UserInfo = nullptr;
        TransferTest::TearDown();
    }

    // An ".enc1" upload of plain with the note's code, and the address the main window gives it.
    void Serve(const QString &name, const QByteArray &plain, bool slow)
    {
        // The plain and encrypted copies stay on disk under plain/, where the screenshot test
        // reads the encrypted one again.
        const QString source = path(QStringLiteral("plain/") + name);
        WriteFile(source, plain);
        bool failed = true;
        QString result;
        encrypt.EncryptFileRijndael(QString::fromLatin1(Code), source, source + QStringLiteral(".enc1"), failed,
                                    result);
        ASSERT_FALSE(failed) << result.toStdString();
        const QByteArray body = ReadFile(source + QStringLiteral(".enc1"));
        if (slow)
            // Four pieces: the gauge passes each quarter of the second file exactly.
            server.SetSlowFile(QStringLiteral("/orlin/attach/") + name, body, int(body.size() / 4), 40);
        else
            server.SetFile(QStringLiteral("/orlin/attach/") + name, body);
        // Without this entry the recorder answers with an empty address, even though the server
        // has the file.
        notes.Urls.insert(name, Url(name));
    }

    // Builds the window with its dialogs replaced by recorders, so nothing waits for a person; the
    // test starts the download itself. The replies are read when a dialog is asked for, so folder
    // and saveAs may still change after Open.
    TFrm_RecvMsg *Open()
    {
        TTestNote note;
        note.Sender = "kim";
        note.SenderName = QStringLiteral("김철수");
        note.Unique = Code;
        note.Recv = {{QStringLiteral("lee"), QStringLiteral("이영희")}};
        // A Windows path and one with .. in it, neither of which may reach the disk as written:
        // the names expected are report.txt and x.
        note.Attach = {{QStringLiteral("C:\\docs\\report.txt"),
                        QStringLiteral("kim_%1(0).enc1").arg(QString::fromLatin1(Code)), QStringLiteral("F-1")},
                       {QStringLiteral("a/b/../x"), QStringLiteral("kim_%1(1).enc1").arg(QString::fromLatin1(Code)),
                        QStringLiteral("F-1")}};
        // Make returns a temporary that dies at the end of this statement, so the window mustn't
        // hold on to the packet data it is given.
        window = new TFrm_RecvMsg(nullptr, context, *note.Make(), 0);
        window->DisplayMsg(QDateTime(QDate(2024, 3, 3), QTime(9, 1, 0)));
        window->Dialogs.ChooseFolder = [this](QWidget *, const QString &caption, const QString &, const QPoint &) {
            folderCaptions << caption;
            return folder;
        };
        window->Dialogs.ChooseSaveFile = [this](QWidget *, const QString &proposed, const QString &filter,
                                                const QString &, int &) {
            saveDialogs << proposed + QStringLiteral(" | ") + filter;
            return saveAs;
        };
        window->Dialogs.OpenFile = [this](const QString &file) {
            opened << file;
            return true;
        };
        window->Dialogs.ShowInFolder = [this](const QString &file) {
            shown << file;
        };
        QObject::connect(window->PB_File, &QProgressBar::valueChanged, [this](int v) { gauge << v; });
        return window;
    }
    // Runs until the window reports no download, for at most 15 seconds; running out of time is a
    // failure, but the test goes on. The :: is needed because the fixture's own Serve hides the
    // global one.
    void WaitForTheDownload()
    {
        EXPECT_TRUE(WaitUntil([this] { return !window->Downloading(); }, 15000));
        ::Serve(20);
    }

    TemporaryRegistryDir registry;
    std::unique_ptr<TUserInfo> user;
    FakeMain main;
    RecordingNotes notes;
    TConversationContext context;
    WebServer server{{Address, WebServer::DefaultPort}};
    QByteArray first, second;
    QPointer<TFrm_RecvMsg> window;
    QString folder, saveAs;
    QStringList boxes, questions, folderCaptions, saveDialogs, opened, shown;
    QList<QMessageBox::StandardButton> answers;
    QList<int> gauge;
};

} // namespace

TEST_F(ReceivedNoteDownload, SaveAllDecryptsBothIntoTheChosenFolderAskingBeforeItOverwrites)
{
    folder = path(QStringLiteral("saved"));
    // The old file forces the question for report.txt; x is free and raises none, so a single Yes
    // is enough.
    WriteFile(folder + QStringLiteral("/report.txt"), "old");
    answers = {QMessageBox::Yes};
    notes.OnTop = true;
    Open()->SaveAllAttachments();
    EXPECT_EQ(folderCaptions, QStringList{QStringLiteral("받은 파일을 저장할 폴더를 선택하세요.")});
    EXPECT_EQ(questions,
              QStringList{QStringLiteral("\"report.txt\" 파일이 이미 존재합니다.\r\n파일을 덮어쓰시겠습니까?")});
    // The main window gave up its place on top for the dialog and has it back.
    EXPECT_EQ(notes.Matching("SetMainStaysOnTop"),
              (QStringList{QStringLiteral("SetMainStaysOnTop false"), QStringLiteral("SetMainStaysOnTop true")}));
    // Saving returns while the transfer still runs, so these two checks have to come before the
    // wait.
    EXPECT_TRUE(window->Downloading());
    EXPECT_FALSE(window->findChild<QWidget *>(QStringLiteral("MImg_Pass"))->isEnabled());
    WaitForTheDownload();

    EXPECT_EQ(ReadFile(folder + QStringLiteral("/report.txt")), first);
    // "a/b/../x" is shown and saved as "x", inside the folder.
    EXPECT_EQ(window->VST_File->topLevelItem(1)->text(0), QStringLiteral("x"));
    EXPECT_EQ(ReadFile(folder + QStringLiteral("/x")), second);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("x"))));
    // Each file counts for 100, so two files make 200. Half of the second is 100 + 50 = 150, which
    // its four pieces pass as 125, 150, 175 and 200.
    EXPECT_EQ(window->PB_File->maximum(), 200);
    EXPECT_TRUE(gauge.contains(150)) << ::testing::PrintToString(gauge);
    EXPECT_EQ(gauge.last(), 200);
    EXPECT_EQ(window->Lbl_Percent->text(), QStringLiteral("200%"));
    EXPECT_TRUE(window->Pnl_Progress->isHidden());
    EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("MImg_Pass"))->isEnabled());
    // Two files were saved, but the folder is shown once, with the first file.
    EXPECT_EQ(shown, QStringList{folder + QStringLiteral("/report.txt")});
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
}

TEST_F(ReceivedNoteDownload, OpenTakesTheClickedRowOnlyUnderAFreeNameAndOpensIt)
{
    // "x" is part of "report.txt": only the clicked row is fetched all the same.
    WriteFile(path(QStringLiteral("recv/x")), "kept");
    // No folder is set and no answer queued: opening takes the user's FileFolder, here recv, and
    // picks another name when x is taken.
    Open();
    window->OpenAttachment(window->VST_File->topLevelItem(1));
    WaitForTheDownload();
    EXPECT_EQ(notes.Matching("GetRealServerFileUrl"),
              QStringList{QStringLiteral("GetRealServerFileUrl kim_%1(1).enc1 kim").arg(QString::fromLatin1(Code))});
    EXPECT_EQ(ReadFile(path(QStringLiteral("recv/x"))), "kept");
    // Has to be an ASSERT: the lines below index opened[0], which is invalid in an empty list.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_NE(opened[0], path(QStringLiteral("recv/x")));
    EXPECT_EQ(QFileInfo(opened[0]).absolutePath(), QFileInfo(path(QStringLiteral("recv/x"))).absolutePath());
    EXPECT_EQ(ReadFile(opened[0]), second);
    // No execute bit for the owner or the current user, since the attachment came from someone
    // else.
    EXPECT_FALSE(QFileInfo(opened[0]).permissions() & (QFile::ExeOwner | QFile::ExeUser));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("recv/report.txt"))));
}

TEST_F(ReceivedNoteDownload, ADeclinedOverwriteAsksForANameAndAMissingAddressFailsTheDownload)
{
    folder = path(QStringLiteral("saved"));
    WriteFile(folder + QStringLiteral("/report.txt"), "old");
    saveAs = folder + QStringLiteral("/report (2).txt");
    Open();
    window->SaveAttachment(window->VST_File->topLevelItem(0));
    WaitForTheDownload();
    EXPECT_EQ(saveDialogs, QStringList{folder + QStringLiteral("/report.txt | (*.txt)|*.txt")});
    EXPECT_EQ(ReadFile(folder + QStringLiteral("/report.txt")), "old");
    EXPECT_EQ(ReadFile(saveAs), first);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/x")));

    // Cancelling the name skips the file; no address for a file fails with the window's message.
    saveAs.clear();
    window->SaveAttachment(window->VST_File->topLevelItem(0));
    // Checked without waiting: with its only file skipped, no transfer has begun.
    EXPECT_FALSE(window->Downloading());
    notes.Urls.clear();
    // Row 1 is x, which doesn't exist in the folder, so neither question nor name dialog comes
    // before the missing address.
    window->SaveAttachment(window->VST_File->topLevelItem(1));
    WaitForTheDownload();
    // Exactly one message: the cancelled name before it raised none.
    EXPECT_EQ(boxes, QStringList{TFrm_FileDownload::NoFilesText});
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/x")));
    EXPECT_TRUE(window->Pnl_Progress->isHidden());

    // With the received-files folder as the default, no folder is asked for.
    notes.Urls.insert(QStringLiteral("kim_%1(1).enc1").arg(QString::fromLatin1(Code)),
                      Url(QStringLiteral("kim_%1(1).enc1").arg(QString::fromLatin1(Code))));
    QDir().mkpath(user->FileFolder);
    user->FileFolderDefault = true;
    folderCaptions.clear();
    window->SaveAttachment(window->VST_File->topLevelItem(1));
    WaitForTheDownload();
    EXPECT_TRUE(folderCaptions.isEmpty());
    EXPECT_EQ(ReadFile(user->FileFolder + QStringLiteral("/x")), second);
}

// A picture for a person to look at (ORLIN_SCREENSHOT_DIR): the note half way through its second
// attachment.
TEST_F(ReceivedNoteDownload, ScreenshotOfANoteDownloading)
{
    const QString second = QStringLiteral("kim_%1(1).enc1").arg(QString::fromLatin1(Code));
    const QByteArray body = ReadFile(path(QStringLiteral("plain/") + second + QStringLiteral(".enc1")));
    // Registers the path again over the one from SetUp, with the encrypted bytes Serve left on
    // disk, since the window decrypts what it gets.
    server.SetSlowFile(QStringLiteral("/orlin/attach/") + second, body, int(body.size() / 4), 700);
    folder = path(QStringLiteral("saved"));
    Open()->resize(420, 520);
    window->show();
    window->SaveAllAttachments();
    ASSERT_TRUE(WaitUntil([this] { return window->PB_File->value() >= 150; }, 10000));
    // The text is read while the second file stands at its half, 100 + 50; the next piece would
    // move it to 175.
    EXPECT_EQ(window->Lbl_Percent->text(), QStringLiteral("150%"));
    SaveScreenshot(*window, QStringLiteral("note-downloading.png"));
    // Cancelling has to hide the progress panel at once: there is no wait before the check.
    window->MImg_FileCancelClick();
    EXPECT_TRUE(window->Pnl_Progress->isHidden());
}
