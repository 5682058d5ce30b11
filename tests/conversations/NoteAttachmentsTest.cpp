// A note's attachments: the add rules in their order (duplicates, folders, the count and size
// limits, blocked types), removal, and the upload to the test file server: each file encrypted
// under the note's unique code, named for the note and reported back by the server; a file gone
// before the upload fails the send and gives the window back.
#include "ConversationFixture.h"

#include "conversations/SendMsgAttachments.h"
#include "conversations/uSendMsgFrm.h"
#include "core/CommonClass.h"
#include "core/MTransparentRichEdit.h"
#include "core/SiteSettings.h"
#include "core/uType.h"
#include "platform/Messages.h"
#include "protocol/uMsgPacket.h"
#include "testserver/FileServer.h"
#include "transfer/DmFileEncrypt.h"
#include "transfer/FileUpDownThread.h"
#include "fakes/LoopbackAddress.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// The cast comes before any arithmetic, so 3 * GiB is worked out in 64 bits: 3221225472 does not
// fit a signed 32-bit int.
constexpr qint64 GiB = qint64(1) << 30;

} // namespace

// Sources and the composer's data folder both live under one temporary directory, and the limits
// start at five files and 51200000 bytes. File() makes a source, Composer() opens a window that
// already has a recipient and a text, and Names() reads back what the list accepted. A test
// changes the limits on the shared user before it adds files. NoteUploadTest builds on this with a
// running file server.
class NoteAttachmentsTest : public ConversationFixture
{
protected:
    void SetUp() override
    {
        ConversationFixture::SetUp();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // without its folder.
        ASSERT_TRUE(temp.isValid());
        context.DataDir = temp.filePath(QStringLiteral("data"));
        user->MaxAttachCount = 5;
        user->MaxAttachSize = 50 * 1024000;
        // The global only borrows the member, so TearDown has to clear it before the fixture
        // object is destroyed.
        DmFileEncrypt = &encrypt;
    }
    void TearDown() override
    {
        // The base is torn down while the encryption object is still reachable through the global;
        // the pointer is cleared afterwards.
        ConversationFixture::TearDown();
        DmFileEncrypt = nullptr;
    }
    // Returns the full path. The default content is a single byte, so a file made from a name
    // alone adds 1 to the total size; the forward test counts on that. Opening for writing
    // truncates a file of the same name.
    QString File(const QString &name, const QByteArray &content = "x")
    {
        const QString path = temp.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    TFrm_SendMsg *Composer()
    {
        auto *c = new TFrm_SendMsg(nullptr, context);
        c->AddRecvBuddy(Person("lee", QStringLiteral("이영희")), true);
        c->MREdt_Contents->setPlainText(QStringLiteral("파일 보냅니다"));
        return c;
    }
    // Folders are dropped because the temporary path differs on each run; the order of the entries
    // is kept, so the comparison checks that too.
    static QStringList Names(const TNoteAttachments &a)
    {
        QStringList names;
        for (const TAttachEntry &e : a.Entries())
            names << QFileInfo(e.LocalPath).fileName();
        return names;
    }

    // Deleted with its contents when the fixture object is destroyed, which is after TearDown.
    QTemporaryDir temp;
    TDmFileEncrypt encrypt;
};

// One table drives the add rules. The source files are made once and shared, while each case gets
// its own composer, size limit and type filter.
TEST_F(NoteAttachmentsTest, AddRulesApplyInOrder)
{
    QDir(temp.path()).mkdir(QStringLiteral("folder"));
    {
        // The inner block closes the file before the cases ask for its size.
        QFile sparse(temp.filePath(QStringLiteral("big.iso")));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(3 * GiB)); // sparse: no disk space taken
    }
    // Six text files are one more than the limit of five. These are one-byte files, so only
    // big.iso can reach a size limit here.
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "Setup.EXE", "run.bat"})
        File(QString::fromLatin1(name));
    const struct
    {
        const char *what;
        QStringList files;
        // In bytes and 64 bits wide. Cut to 32 bits, the 3 GiB file would count as -1073741824 and
        // slip under the limit of 2048000000; the case over the limit expects a refusal, and the
        // one with 5120000000 expects both files to be accepted.
        qint64 maxSize;
        QString filter;
        // False means the add stopped part way. Skipping a blocked type still gives true, because
        // the files after it are taken.
        bool result;
        // What stays in the list afterwards. Files accepted before the stop are kept: with a.txt,
        // folder, b.txt the list ends with a.txt, and b.txt is not reached.
        QStringList added;
        // The messages shown, in order. Two blocked files still give one message, and a repeat
        // gives none.
        QStringList boxes;
    } cases[] = {
        {"a repeat is added once", {"a.txt", " ", "a.txt"}, 50 * 1024000, {}, true, {"a.txt"}, {}},
        {"a folder stops the add",
         {"a.txt", "folder", "b.txt"},
         50 * 1024000,
         {},
         false,
         {"a.txt"},
         {QStringLiteral("폴더 형태는 보낼 수 없습니다.")}},
        {"the sixth of five stops the add",
         {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "Setup.EXE"},
         50 * 1024000,
         {},
         false,
         {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"},
         {QStringLiteral("가능한 첨부 개수 5개를 초과했습니다.")}},
        {"3 GiB counts in 64 bits", {"big.iso", "a.txt"}, 5000LL * 1024000, {}, true, {"big.iso", "a.txt"}, {}},
        {"3 GiB over a 2 GiB limit",
         {"a.txt", "big.iso"},
         2000LL * 1024000,
         {},
         false,
         {"a.txt"},
         {QStringLiteral("가능한 첨부 용량 %1을 초과했습니다.").arg(TCommonClass::SizeToText(2000LL * 1024000))}},
        {"blocked types are skipped and told once",
         {"Setup.EXE", "a.txt", "run.bat"},
         50 * 1024000,
         QStringLiteral("exe,bat"),
         true,
         {"a.txt"},
         {QStringLiteral("확장자가\r\nexe,bat\r\n인 파일은 전송할 수 없습니다.")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The messages pile up across cases, so the previous case's are dropped first.
        boxes.clear();
        user->MaxAttachSize = c.maxSize;
        user->FileFilterWord = c.filter;
        TFrm_SendMsg *composer = Composer();
        QStringList paths;
        // A blank name is passed on as it is. Joined to the folder it would become a path and no
        // longer test that blank entries are ignored.
        for (const QString &f : c.files)
            paths << (f.trimmed().isEmpty() ? f : temp.filePath(f));
        EXPECT_EQ(composer->AddAttachFiles(paths, false), c.result);
        EXPECT_EQ(Names(*composer->Attachments()), c.added);
        EXPECT_EQ(boxes, c.boxes);
        // The expected total comes from the sizes on disk: 3221225473 for big.iso with a.txt.
        qint64 total = 0;
        for (const QString &f : c.added)
            total += QFileInfo(temp.filePath(f)).size();
        EXPECT_EQ(composer->Attachments()->TotalSize(), total);
        // The tree has to show one row per accepted file, so a refused file must not leave a row
        // behind.
        EXPECT_EQ(composer->Attachments()->VST_File->topLevelItemCount(), c.added.size());
    }
}

// With a limit of 1000 the first 600 bytes fit, and the second file would make 1200 and is
// refused. Once the first is removed the total is 0 and the second fits.
TEST_F(NoteAttachmentsTest, RemovingAnEntryFreesItsSize)
{
    user->MaxAttachSize = 1000;
    TFrm_SendMsg *c = Composer();
    const QString a = File(QStringLiteral("a.bin"), QByteArray(600, 'a'));
    const QString b = File(QStringLiteral("b.bin"), QByteArray(600, 'b'));
    EXPECT_TRUE(c->AddAttachFiles({a}, false));
    EXPECT_FALSE(c->AddAttachFiles({b}, false));
    TNoteAttachments &list = *c->Attachments();
    // Ids start at 10001. The second file gets 10002 further down, so the refused add used up no
    // id and the removed one is not given out again.
    EXPECT_EQ(list.Entries().front().Id, 10001);
    // RemoveSelected works from the tree's selection, so the row has to be selected first.
    list.VST_File->topLevelItem(0)->setSelected(true);
    list.RemoveSelected();
    EXPECT_EQ(list.TotalSize(), 0);
    // The second argument marks the files as voice clips, which the label checked below shows.
    EXPECT_TRUE(c->AddAttachFiles({b}, true));
    EXPECT_EQ(list.Entries().front().Id, 10002);
    EXPECT_EQ(list.Entries().front().KindText(), QStringLiteral("음성:"));
    EXPECT_EQ(list.Lbl_AttachCount->text(), QStringLiteral("[1/%1] ").arg(TCommonClass::SizeToText(600)));
}

class NoteUploadTest : public NoteAttachmentsTest
{
protected:
    void SetUp() override
    {
        NoteAttachmentsTest::SetUp();
        // The account comes from the site settings, so the test holds no login of its own.
        const SiteAccount account = SiteSettings::process().fileServerAccount();
        files = std::make_unique<testserver::FileServer>(
            testserver::FileServer::Options{orlin::test::Loopback(2), testserver::FileServer::DefaultPort,
                                            temp.filePath(QStringLiteral("server")), account.User, account.Password});
        ASSERT_TRUE(files->Listen()) << files->Error().toStdString();
        // The servers in these tests share the default port and differ by loopback address, so
        // this host decides which one an upload reaches.
        main.fileServerHost = orlin::test::Loopback(2);
        // An address other than the file server's, so the two roles cannot be mixed up unnoticed.
        main.RMSAnswer = orlin::test::Loopback(9);
    }
    bool Asked() { return !main.Matching("SendRMS").isEmpty(); }
    // Gives the plain bytes back, or a text starting with "failed: " so that a failing comparison
    // prints the reason. The flag starts as true, so a call that never sets it counts as a
    // failure.
    QByteArray Decrypted(const testserver::FileServer::Upload &upload, const QByteArray &code)
    {
        const QString out = temp.filePath(QStringLiteral("plain-") + QString::fromUtf8(upload.Name));
        bool failed = true;
        QString result;
        encrypt.DecryptFile(1, QString::fromUtf8(code), upload.StoredFile, out, failed, result);
        QFile f(out);
        return !failed && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("failed: ") + result.toUtf8();
    }
    // A derived class's members are destroyed before those of its base, so the server is gone
    // before temp deletes its storage folder.
    std::unique_ptr<testserver::FileServer> files;
};

// Follows two files, one plain and one voice, from the click to the note's header, comparing the
// decrypted uploads with the source bytes.
TEST_F(NoteUploadTest, FilesAreEncryptedUnderTheNoteCodeStoredAndNamedInTheNote)
{
    TFrm_SendMsg *c = Composer();
    const QByteArray report = "보고서 내용 " + QByteArray(10000, 'r');
    const QByteArray clip = "RIFF....voice";
    ASSERT_TRUE(c->AddAttachFiles({File(QStringLiteral("보고서.txt"), report)}, false));
    ASSERT_TRUE(c->AddAttachFiles({File(QStringLiteral("clip.wav"), clip)}, true));
    c->Btn_SendClick();
    // Still true when the click returns: the upload goes on in the background, and the wait below
    // runs the event loop for it.
    EXPECT_TRUE(c->Sending);
    EXPECT_EQ(c->Lbl_Status->text(), QStringLiteral("파일을 암호화/업로드합니다."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Asked(); }, 10000));

    const QString code = QString::fromUtf8(c->UniqueCode);
    ASSERT_EQ(files->Uploads().size(), 2);
    for (int n = 0; n < 2; ++n) {
        // The server sees the folder with a backslash, while the entry's ServerName checked
        // further down joins it with a forward slash.
        EXPECT_EQ(files->Uploads()[n].Folder, QByteArray("attach\\"));
        // The number is the file's place in the note, counted from 0: the code ABC would give
        // kim_ABC(0).enc1 and kim_ABC(1).enc1.
        EXPECT_EQ(files->Uploads()[n].Name, QStringLiteral("kim_%1(%2).enc1").arg(code).arg(n).toUtf8());
    }
    EXPECT_EQ(Decrypted(files->Uploads()[0], c->UniqueCode), report);
    EXPECT_EQ(Decrypted(files->Uploads()[1], c->UniqueCode), clip);
    // The stored name alone is enough to recover the code the file was encrypted with.
    EXPECT_EQ(TDmFileEncrypt::GetPasswordFromFileName(QString::fromUtf8(files->Uploads()[0].Name)), code);
    const auto &entries = c->Attachments()->Entries();
    EXPECT_EQ(entries[0].ServerName, QStringLiteral("attach/kim_%1(0).enc1").arg(code));
    EXPECT_EQ(entries[1].State, TAttachEntry::Sent);
    // The bar runs to 200 for two files and must end full.
    EXPECT_EQ(c->Attachments()->PB_Upload->maximum(), 200);
    EXPECT_EQ(c->Attachments()->PB_Upload->value(), 200);
    EXPECT_TRUE(QDir(context.DataDir + QStringLiteral("/temp/attach/send")).isEmpty()); // no copies left

    // Called by hand with a note id. It builds the frame that is parsed back below.
    c->SaveInSendMSG("N1");
    ASSERT_EQ(main.MSFrames.size(), 1);
    const TMsgHeader header = TMsgPacketRecv(main.MSFrames.first(), true).Header;
    // The names only, never the sender's folders.
    ASSERT_TRUE(entries[0].LocalPath.contains(QLatin1Char('/')));
    // Names are joined with a space in front of each one. The Korean name goes through EncodeDOP,
    // while clip.wav is expected as it stands.
    EXPECT_EQ(header.Attach, " " + EncodeDOP(QStringLiteral("보고서.txt").toUtf8()) + " clip.wav");
    EXPECT_EQ(header.AttachServer,
              " " + EncodeDOP(entries[0].ServerName.toUtf8()) + " " + EncodeDOP(entries[1].ServerName.toUtf8()));
    // F marks a file and V a voice clip, in the same order as the names.
    EXPECT_EQ(header.AttachInfoEx, QByteArray(" F-1 V-1"));
    EXPECT_EQ(history.Calls.filter(QStringLiteral("F:1,V:1,U:0")).size(), 1) << history.Calls.join('\n').toStdString();
}

TEST_F(NoteUploadTest, AFileGoneBeforeTheUploadFailsTheSendAndGivesTheWindowBack)
{
    TFrm_SendMsg *c = Composer();
    const QString gone = File(QStringLiteral("gone.txt"), "soon gone");
    ASSERT_TRUE(c->AddAttachFiles({File(QStringLiteral("kept.txt")), gone}, false));
    // Deleted after the add has accepted it, so the failure comes from the upload and not from the
    // add rules.
    QFile::remove(gone);
    c->Btn_SendClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c->Sending; }, 10000));
    EXPECT_FALSE(c->Attachments()->Uploading());
    EXPECT_FALSE(Asked()); // no note names a file never stored
    EXPECT_TRUE(c->MREdt_Contents->isEnabled());
    EXPECT_EQ(main.Matching("PostShowMessage").filter(QStringLiteral("파일 업로드 에러")).size(), 1);
    // This includes kept.txt, which was still on disk: one missing file puts the whole list back
    // to waiting.
    for (const TAttachEntry &e : c->Attachments()->Entries())
        EXPECT_EQ(e.State, TAttachEntry::Waiting);
}

// Two entries already stored on the server are carried over and one local file is added; the
// server must receive just that one.
TEST_F(NoteUploadTest, AForwardUploadsOnlyItsNewFilesUnderARandomPart)
{
    TFrm_SendMsg *c = Composer();
    c->ForwardMode = true;
    // The third argument tells file from voice: false here and true on the next line become F-1
    // and V-1 in the header.
    c->Attachments()->AddStoredEntry(QStringLiteral("a.doc"), QStringLiteral("attach/lee_SRC(0).enc1"), false, true);
    c->Attachments()->AddStoredEntry(QStringLiteral("b.wav"), QStringLiteral("attach/lee_SRC(1).enc1"), true, true);
    ASSERT_TRUE(c->AddAttachFiles({File(QStringLiteral("new.txt"))}, false));
    // Stored entries add nothing to the total; the 1 is the single byte of new.txt.
    EXPECT_EQ(c->Attachments()->TotalSize(), 1);
    c->Btn_SendClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Asked(); }, 10000));
    ASSERT_EQ(files->Uploads().size(), 1);
    // Three random characters precede the number. It is 0 although new.txt is the third entry, so
    // it counts the newly uploaded files. The code is escaped because it goes into a pattern.
    const QRegularExpression named(QStringLiteral("^kim_%1\\([0-9A-Z]{3}_0\\)\\.enc1$")
                                       .arg(QRegularExpression::escape(QString::fromUtf8(c->UniqueCode))));
    EXPECT_TRUE(named.match(QString::fromUtf8(files->Uploads()[0].Name)).hasMatch()) << files->Uploads()[0].Name.data();
    EXPECT_EQ(c->Attachments()->Entries()[0].ServerName, QStringLiteral("attach/lee_SRC(0).enc1"));
    EXPECT_EQ(c->Attachments()->Entries()[1].ServerName, QStringLiteral("attach/lee_SRC(1).enc1"));

    // The note names the forwarded files as they came and the new one under its stored name.
    const TAttachEntry &added = c->Attachments()->Entries()[2];
    EXPECT_EQ(added.ServerName, QStringLiteral("attach/") + QString::fromUtf8(files->Uploads()[0].Name));
    c->SaveInSendMSG("N1");
    ASSERT_EQ(main.MSFrames.size(), 1);
    const TMsgHeader header = TMsgPacketRecv(main.MSFrames.first(), true).Header;
    EXPECT_EQ(header.Attach, " a.doc b.wav new.txt");
    EXPECT_EQ(header.AttachServer, " " + EncodeDOP("attach/lee_SRC(0).enc1") + " " +
                                       EncodeDOP("attach/lee_SRC(1).enc1") + " " +
                                       EncodeDOP(added.ServerName.toUtf8()));
    EXPECT_EQ(header.AttachInfoEx, QByteArray(" F-1 V-1 F-1"));
}

// Three ways to end an upload that cannot finish by itself: a reported failure, the cancel button
// and closing the window. None of them may lead to a SendRMS request.
TEST_F(NoteUploadTest, CancellingOrClosingDuringTheUploadStopsIt)
{
    // A file server that takes the bytes and never answers keeps the upload waiting.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress(orlin::test::Loopback(3)), testserver::FileServer::DefaultPort));
    QList<QTcpSocket *> held;
    // The loop takes whatever connections are pending. The sockets are kept and nothing is ever
    // written to them; they belong to the server object and go with it.
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = silent.nextPendingConnection())
            held << s;
    });
    // Replaces the host from SetUp and has to come before the send.
    main.fileServerHost = orlin::test::Loopback(3);
    TFrm_SendMsg *c = Composer();
    ASSERT_TRUE(c->AddAttachFiles({File(QStringLiteral("wait.txt"), "waiting")}, false));
    c->Btn_SendClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c->Attachments()->Pnl_Progress->isHidden(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !held.isEmpty(); }, 5000));
    // A file the thread reported failing fails the run even when the thread then says "done".
    c->Attachments()->FileFailed(QStringLiteral("Socket error"));
    // Posted, not called, so "done" is handled in the wait below, after the failure has been
    // recorded.
    platform::PostMessage(c->Attachments(), TFileUpDownThread::WM_FILEUPDOWN_STATE, TFileUpDownThread::stDone, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c->Sending; }, 5000));
    EXPECT_FALSE(Asked());
    EXPECT_EQ(main.Matching("PostShowMessage").filter(QStringLiteral("Socket error")).size(), 1);

    // The same composer sends again, which also shows that a failed run leaves it usable.
    c->Btn_SendClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c->Attachments()->Pnl_Progress->isHidden(); }, 5000));
    c->Attachments()->Btn_UploadCancel->click();
    // No event loop runs between the click and these checks, so cancelling has to take effect
    // within the click itself.
    EXPECT_FALSE(c->Attachments()->Uploading());
    EXPECT_FALSE(c->Sending);
    EXPECT_TRUE(c->Attachments()->Pnl_Progress->isHidden());
    EXPECT_FALSE(Asked());

    // Closing the window while it uploads stops the thread before the window goes.
    QPointer<TFrm_SendMsg> closing = Composer();
    ASSERT_TRUE(closing->AddAttachFiles({File(QStringLiteral("wait2.txt"), "waiting")}, false));
    closing->Btn_SendClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closing->Attachments()->Pnl_Progress->isHidden(); }, 5000));
    closing->close();
    // A deferred delete waits for an event loop that the test body does not return to, so it is
    // delivered by hand. The QPointer then turns null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
    EXPECT_FALSE(Asked());
}
