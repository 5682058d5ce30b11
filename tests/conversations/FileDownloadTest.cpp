// The attachment download window against the test service's web server: redirects, decryption
// of ".enc1" files with the password of the first such URL, the gauge and its labels, failures,
// the modal result, opening the last file, and what reaches the log.

#include "conversations/uFileDownloadFrm.h"
#include "testserver/WebServer.h"
#include "transfer/TransferFixture.h"
#include "fakes/LoopbackAddress.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

namespace {

using testserver::WebServer;

const QString Address = orlin::test::Loopback(250);

QString url(const QString &path)
{
    return QStringLiteral("http://%1:6935%2").arg(Address, path);
}

class FileDownload : public TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        AccountHosts::SetServiceHosts({Address});
        server.SetAccount(web.User, web.Password);
        ASSERT_TRUE(server.Listen()) << server.Error().toStdString();
        hooks.PostShowMessage = [this](const QString &caption, const QString &text) {
            posted << caption + QStringLiteral(" | ") + text;
        };
        hooks.Inform = [this](QWidget *, const QString &text) {
            informed << text;
        };
        hooks.ConfirmOpen = [this](QWidget *, const QString &path) {
            asked << QFileInfo(path).fileName();
            return confirm;
        };
        hooks.OpenFile = [this](const QString &path) {
            opened << path;
            return true;
        };
    }

    // An ".enc1" upload of plain under the code's name, served at /orlin/attach/<name>.
    QString Serve(const QString &name, const QByteArray &plain, const QString &code, bool slow = false)
    {
        const QString source = path(QStringLiteral("plain-") + name);
        WriteFile(source, plain);
        bool failed = true;
        QString result;
        encrypt.EncryptFileRijndael(code, source, source + QStringLiteral(".enc1"), failed, result);
        EXPECT_FALSE(failed) << result.toStdString();
        const QString at = QStringLiteral("/orlin/attach/") + name;
        if (slow)
            // Four pieces: the gauge passes each quarter exactly.
            server.SetSlowFile(at, ReadFile(source + QStringLiteral(".enc1")),
                               int(ReadFile(source + QStringLiteral(".enc1")).size() / 4), 40);
        else
            server.SetFile(at, ReadFile(source + QStringLiteral(".enc1")));
        return at;
    }

    TFrm_FileDownload *Make(QWidget *owner = nullptr, bool openAfter = false)
    {
        auto *window = new TFrm_FileDownload(owner, 2, 2, false, true, openAfter, {}, hooks);
        if (!owner)
            kept.reset(window);
        return window;
    }
    int Add(TFrm_FileDownload &window, const QString &at, const QString &target)
    {
        return window.AddFile(url(at), target, web.User, web.Password, QString(), QStringLiteral("proxy-secret"));
    }
    // Shows the window as a caller's modal loop would and waits until it is hidden again or the
    // download has ended.
    void RunUntilEnd(TFrm_FileDownload &form)
    {
        QPointer<TFrm_FileDownload> window(&form); // one with an owner frees itself
        window->Download();
        window->show();
        const auto ended = [&] {
            return !window || !window->isVisible() ||
                   (!window->Running() && window->PB_Download->value() == window->PB_Download->maximum());
        };
        EXPECT_TRUE(WaitUntil(ended, 15000));
        ::Serve(50);
    }

    WebServer server{{Address, WebServer::DefaultPort}};
    TFileDownloadHooks hooks;
    QStringList posted, informed, asked, opened;
    bool confirm = false;
    std::unique_ptr<TFrm_FileDownload> kept;
};

TEST_F(FileDownload, RedirectedAndEncryptedFilesArriveDecryptedWithTheGaugeAt200)
{
    const QByteArray first = Pattern(3000), second = Pattern(200);
    Serve(QStringLiteral("org.kim_CODE7(1).enc1"), first, QStringLiteral("CODE7"));
    server.SetRedirect(QStringLiteral("/orlin/attach/moved"), "/orlin/attach/org.kim_CODE7(1).enc1");
    Serve(QStringLiteral("org.kim_CODE7(2).enc1"), second, QStringLiteral("CODE7"), true);
    // An executable file of that name is replaced by one without the executable bit.
    const QString target2 = path(QStringLiteral("recv/two.bin"));
    WriteFile(target2, "old");
    QFile(target2).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    TFrm_FileDownload *window = Make();
    window->SetDecryptInfo(QStringLiteral("ignored"), path(QStringLiteral("elsewhere")));
    EXPECT_EQ(Add(*window, QStringLiteral("/orlin/attach/moved"), path(QStringLiteral("recv/one.bin"))), 1);
    EXPECT_EQ(Add(*window, QStringLiteral("/orlin/attach/org.kim_CODE7(2).enc1"), target2), 2);

    QList<int> gauge;
    QObject::connect(window->PB_Download, &QProgressBar::valueChanged, [&](int v) { gauge << v; });
    RunUntilEnd(*window);
    // The download thread followed the redirect.
    EXPECT_EQ(window->URLs().first(), url(QStringLiteral("/orlin/attach/org.kim_CODE7(1).enc1")));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), 1);
    EXPECT_EQ(window->Password(), QStringLiteral("CODE7"));
    EXPECT_EQ(ReadFile(path(QStringLiteral("recv/one.bin"))), first);
    EXPECT_EQ(ReadFile(target2), second);
    EXPECT_FALSE(QFileInfo(target2).permissions() & (QFile::ExeOwner | QFile::ExeUser));
    EXPECT_EQ(window->PB_Download->maximum(), 200);
    EXPECT_TRUE(gauge.contains(150)) << ::testing::PrintToString(gauge);
    EXPECT_EQ(gauge.last(), 200);
    EXPECT_EQ(window->Lbl_totalPercent->text(), QStringLiteral("200%"));
    EXPECT_EQ(window->Lbl_Current->text(), QStringLiteral("진행률: 200%"));
    EXPECT_EQ(window->Lbl_Caption->text(), QStringLiteral("다운로드가 완료되었습니다."));
    EXPECT_EQ(window->Lbl_File->text(), QStringLiteral("파일명: org.kim_CODE7(2).enc1 -> two.bin"));
    EXPECT_EQ(window->Lbl_BPS->text(), QStringLiteral("( 속도: )"));
    EXPECT_TRUE(posted.isEmpty());
}

// A name need not carry the note's code where the name rule finds it: the code the caller gives
// decrypts the file.
TEST_F(FileDownload, TheNotesCodeDecryptsAFileWhoseNameHidesIt)
{
    const QByteArray plain = Pattern(1000);
    const QString at = Serve(QStringLiteral("attachment(1).enc1"), plain, QStringLiteral("N42"));
    TFrm_FileDownload *window = Make();
    window->SetDecryptInfo(QString(), path(QStringLiteral("elsewhere")));
    window->SetNoteCode(QStringLiteral("N42"));
    EXPECT_EQ(Add(*window, at, path(QStringLiteral("recv/forwarded.bin"))), 1);
    RunUntilEnd(*window);
    EXPECT_EQ(window->Password(), QStringLiteral("N42"));
    EXPECT_EQ(ReadFile(path(QStringLiteral("recv/forwarded.bin"))), plain);
}

// Adding a file asks nothing of the network: the window's thread never waits on a redirect, the
// download thread follows it.
TEST_F(FileDownload, RedirectsAreFollowedOnTheDownloadThreadNotWhenAFileIsAdded)
{
    server.SetFile(QStringLiteral("/orlin/attach/a.txt"), "a");
    server.SetRedirect(QStringLiteral("/orlin/attach/moved"), "/orlin/attach/a.txt");
    TFrm_FileDownload *window = Make();
    EXPECT_EQ(Add(*window, QStringLiteral("/orlin/attach/moved"), path(QStringLiteral("recv/a.txt"))), 1);
    EXPECT_TRUE(server.Requests().isEmpty()) << server.Requests().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(window->URLs(), QStringList{url(QStringLiteral("/orlin/attach/moved"))});
    RunUntilEnd(*window);
    EXPECT_EQ(window->result(), 1);
    EXPECT_EQ(window->URLs(), QStringList{url(QStringLiteral("/orlin/attach/a.txt"))});
    EXPECT_EQ(ReadFile(path(QStringLiteral("recv/a.txt"))), QByteArray("a"));
}

TEST_F(FileDownload, TheGaugeRoundsHalvesToEvenAndAddsAHundredPerFileBefore)
{
    const struct
    {
        qint64 count, max;
        int index, position;
    } cases[] = {{1, 200, 0, 0}, {3, 200, 0, 2},     {5, 200, 0, 2},
                 {7, 200, 0, 4}, {100, 200, 1, 150}, {200, 200, 1, 200}};
    for (const auto &c : cases)
        EXPECT_EQ(TFrm_FileDownload::GaugePosition(c.count, c.max, c.index), c.position) << c.count << "/" << c.max;
}

TEST_F(FileDownload, AnUnresolvableUrlFailsTheWindowAndNothingIsFetched)
{
    server.SetFile(QStringLiteral("/orlin/attach/a.txt"), "a");
    TFrm_FileDownload *window = Make();
    EXPECT_EQ(Add(*window, QStringLiteral("/orlin/attach/a.txt"), path(QStringLiteral("recv/a.txt"))), 1);
    // Queued as given: its address is resolved by the download thread, which then finds it gone.
    EXPECT_EQ(Add(*window, QStringLiteral("/orlin/attach/gone.txt"), path(QStringLiteral("recv/gone.txt"))), 2);
    window->Download();
    window->show();
    ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }, 5000));
    EXPECT_EQ(informed, QStringList{TFrm_FileDownload::NoFilesText});
    EXPECT_NE(window->result(), 1);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("recv/a.txt"))));
    // Only the HEAD requests of the two URLs reached the server.
    EXPECT_EQ(server.Requests().size(), 2);

    // Nothing queued at all: the same message.
    informed.clear();
    TFrm_FileDownload empty(nullptr, 0, 0, false, false, false, {}, hooks);
    empty.Download();
    empty.show();
    ASSERT_TRUE(WaitUntil([&] { return !empty.isVisible(); }, 5000));
    EXPECT_EQ(informed, QStringList{TFrm_FileDownload::NoFilesText});
}

TEST_F(FileDownload, AFailedDecryptionSaysSoAndTheWindowWaitsForEsc)
{
    Serve(QStringLiteral("org.kim_RIGHT(1).enc1"), Pattern(500), QStringLiteral("WRONG"));
    DmFileEncrypt = nullptr; // no decryption module: the decryption fails
    TFrm_FileDownload *window = Make();
    Add(*window, QStringLiteral("/orlin/attach/org.kim_RIGHT(1).enc1"), path(QStringLiteral("recv/x.bin")));
    RunUntilEnd(*window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Lbl_Caption->text(), QStringLiteral("다운로드가 실패했습니다."));
    EXPECT_TRUE(window->Lbl_Caption->styleSheet().contains(QStringLiteral("red")));
    ASSERT_EQ(posted.size(), 1);
    EXPECT_TRUE(posted[0].startsWith(QStringLiteral("파일 복호화 | 파일 복호화 실패\r\n\r\n실패 이유 : ")));
    EXPECT_EQ(window->PB_Download->value(), window->PB_Download->maximum());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("recv/x.bin"))));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_NE(window->result(), 1);
    DmFileEncrypt = &encrypt;
}

TEST_F(FileDownload, OnlyTheLastFileOpensUnderAFreeNameAndARunnableOneOnlyWhenConfirmed)
{
    const struct
    {
        const char *name;
        QByteArray body;
        bool confirm, asked, opens;
    } cases[] = {{"report.txt", "plain text\n", false, false, true},
                 {"setup.sh", "#!/bin/sh\necho hi\n", false, true, false},
                 {"setup.sh", "#!/bin/sh\necho hi\n", true, true, true},
                 {"notes", "#!/bin/sh\necho hi\n", false, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        server.SetFile(QStringLiteral("/orlin/attach/first.txt"), "first");
        server.SetFile(QStringLiteral("/orlin/attach/") + name, c.body);
        const QString target = path(QStringLiteral("open/") + name);
        WriteFile(target, "kept"); // never overwritten
        confirm = c.confirm;
        asked.clear();
        opened.clear();
        QWidget owner;
        QPointer<TFrm_FileDownload> window = Make(&owner, true);
        Add(*window, QStringLiteral("/orlin/attach/first.txt"), path(QStringLiteral("open/first.txt")));
        Add(*window, QStringLiteral("/orlin/attach/") + name, target);
        const QString freeName = TCommonClass::GetUniqueFileName(target);
        RunUntilEnd(*window);
        EXPECT_TRUE(!window || !window->isVisible());
        EXPECT_EQ(ReadFile(target), QByteArray("kept"));
        EXPECT_EQ(ReadFile(freeName), c.body);
        EXPECT_EQ(asked, c.asked ? QStringList{QFileInfo(freeName).fileName()} : QStringList());
        EXPECT_EQ(opened, c.opens ? QStringList{freeName} : QStringList());
        QFile::remove(freeName);
        QFile::remove(path(QStringLiteral("open/first.txt")));
        ::Serve(20); // the window frees itself
        EXPECT_TRUE(window.isNull());
    }
}

TEST_F(FileDownload, TheLogNamesTheQueuedFileButNoPassword)
{
    server.SetFile(QStringLiteral("/orlin/attach/a.txt"), "a");
    TFrm_FileDownload *window = Make();
    Add(*window, QStringLiteral("/orlin/attach/a.txt"), path(QStringLiteral("recv/a.txt")));
    TLogThread::Flush();
    QByteArray logs;
    for (const QString &f : FilesUnder(path(QStringLiteral("data/LOG"))))
        logs += ReadFile(path(QStringLiteral("data/LOG/") + f));
    EXPECT_TRUE(logs.contains("AFileName : " + path(QStringLiteral("recv/a.txt")).toUtf8()));
    EXPECT_TRUE(logs.contains("APassword : ********"));
    EXPECT_TRUE(logs.contains("AProxyPassword : ********"));
    EXPECT_FALSE(logs.contains("proxy-secret"));
    // The web account's password is looked for by the fixture at the end.
}

// An encrypted file's name carries its key, the note's unique code: the log shows the host and the
// id in front of it, never the name, also when the file is missing or its address is refused.
TEST_F(FileDownload, TheLogCarriesNoKeyOfAnEncryptedFile)
{
    const QString at = Serve(QStringLiteral("org.kim_SECRETKEY7(1).enc1"), Pattern(100), QStringLiteral("SECRETKEY7"));
    TFrm_FileDownload *window = Make();
    Add(*window, at, path(QStringLiteral("recv/one.bin")));
    Add(*window, QStringLiteral("/orlin/attach/org.kim_SECRETKEY7(2).enc1"), path(QStringLiteral("recv/two.bin")));
    RunUntilEnd(*window);
    TLogThread::Flush();
    QByteArray logs;
    for (const QString &f : FilesUnder(path(QStringLiteral("data/LOG"))))
        logs += ReadFile(path(QStringLiteral("data/LOG/") + f));
    EXPECT_TRUE(logs.contains(Address.toUtf8())) << logs.constData();
    EXPECT_TRUE(logs.contains("org.kim")) << logs.constData();
    EXPECT_FALSE(logs.contains("SECRETKEY7")) << logs.constData();
}

} // namespace
