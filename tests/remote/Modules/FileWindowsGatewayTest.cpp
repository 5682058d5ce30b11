// The transfer window and the file browser against the test host through the test gateway: the
// host's drives and folders, fetching, uploading into the folder shown, the file commands, a
// refusal by the host's rights, and three dropped files counted as one batch.
#include "FileTransferTestSupport.h"
#include "platform/Shell.h"
#include "remote/Lib/PortalTestSupport.h"
#include "remote/Modules/RmtPFileExplorer.h"
#include "remote/Modules/rdFileBrowser.h"
#include "remote/Modules/rdFileTransfer.h"
#include "testserver/RemoteTestHostFiles.h"
#include "fakes/LoopbackAddress.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

const QString Address = orlin::test::Loopback(1);

// Runs the gateway, the host "hana" and the viewer "vera" in one process, with the viewer's module
// linked to a real transfer window. Tests drive the window and its browser, then wait for results
// on disk or in the labels, since each command makes a round trip through the gateway. The folders
// of both sides lie in one temporary directory.
class FileWindowsGateway : public ::testing::Test
{
protected:
    // The order matters: the gateway must listen and know its users before anyone logs in, the
    // host must be logged in before the viewer addresses it, and the module must be set up before
    // its client goes active. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        // The opener is set for the whole process and captures this fixture, so TearDown has to
        // take it out again before the fixture is gone.
        platform::setUrlOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
        ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
        for (const char *name : {"vera", "hana"})
            portal.AddUser(QString::fromLatin1(name), QStringLiteral("pw-") + QString::fromLatin1(name));
        hostFiles = dir.path() + QStringLiteral("/host-files");
        // The trailing slash is part of the value: tests append bare file names to it and compare
        // the opened URL with it as it stands.
        viewerInbox = dir.path() + QStringLiteral("/viewer-inbox/");
        QDir().mkpath(hostFiles + QStringLiteral("/sub"));
        QDir().mkpath(viewerInbox);
        QDir().mkpath(dir.path() + QStringLiteral("/host-inbox"));
        WriteFile(hostFiles + QStringLiteral("/a.txt"), "host a");
        WriteFile(hostFiles + QStringLiteral("/sub/s.txt"), "host s");

        // Rights are granted before the login, so the host never serves a command without them.
        testserver::GrantFileCommands(host);
        host.LogIn();
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.Client().IsLoggedIn(); }, 8000));
        module.FileInboxPath = viewerInbox;
        module.On_FileError = [this](TRmtPFileTransfer *, const QString &, const QString &msg) { errors << msg; };
        module.OnQueryAccess = [](TRmtPModule *, const QString &, bool &allow) { allow = true; };
        module.SetClient(&viewer.client);
        // The windows live on the main thread; the program hands them every event there.
        viewer.client.AutoSyncEvents = true;
        viewer.client.SetActive(true);
        ASSERT_TRUE(viewer.log.WaitFor(QStringLiteral("Start"), 8000));
        window = new TrdFileTransfer;
        // A link refuses a module while it has no user name, so the name is set first. It names
        // the host's user, the other end of the transfer.
        window->myUI.SetUserName(QStringLiteral("hana"));
        window->myUI.SetModule(&module);
        window->SetAllowBrowse(true);
        window->myUI.SetActive(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->Ready(); }, 15000));
    }
    // The window may be null here if SetUp stopped early; the wait then ends at once. Otherwise
    // the QPointer turns null when the window is destroyed, which happens some time after close()
    // returns, so events must keep running until then.
    void TearDown() override
    {
        // As a person closes it: the link is released once the module no longer calls it.
        if (window)
            window->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 15000));
        // As the viewer's main window ends: the connections stop before the module goes, so no
        // answer still on its way reaches a module being destroyed.
        viewer.client.SetActive(false);
        viewer.client.CloseConnections();
        platform::setUrlOpener({});
    }

    // Opens the browser through the window's own click handler and answers its questions with yes,
    // keeping each text for the tests to compare. Returns null when no browser came up, so callers
    // check before using it.
    TrdFileBrowser *Browse()
    {
        window->DownPanelClick();
        TrdFileBrowser *browser = window->Browser();
        if (browser)
            browser->Ask = [this](QWidget *, const QString &text, bool) {
                questions << text;
                return true;
            };
        return browser;
    }
    // Waits until the list shows folder with an item of that caption.
    bool WaitList(TrdFileBrowser *browser, const QString &folder, const QString &caption)
    {
        // Folder and item are tested together, because either alone could still be met by the list
        // shown before the answer arrived. qWaitFor keeps the event loop running, without which no
        // answer would be delivered.
        const bool seen = QTest::qWaitFor(
            [&] { return browser->FilesList()->CurrentFolder() == folder && Item(browser, caption); }, 15000);
        if (!seen)
            ADD_FAILURE() << "no " << caption.toStdString() << " in " << folder.toStdString() << " (shown: "
                          << browser->FilesList()->CurrentFolder().toStdString() << ")";
        return seen;
    }
    // Returns the first item with this caption, or null when there is none, which lets WaitList
    // use it as a condition.
    static TRmtPFileItem *Item(TrdFileBrowser *browser, const QString &caption)
    {
        const TRmtPFileExplorer *list = browser->FilesList();
        for (int i = 0; i < list->ItemCount(); ++i)
            if (list->Item(i)->Caption == caption)
                return list->Item(i);
        return nullptr;
    }
    // Sets the state of each item, so an earlier selection is cleared too; an unknown caption
    // leaves nothing selected.
    static void SelectOnly(TrdFileBrowser *browser, const QString &caption)
    {
        TRmtPFileExplorer *list = browser->FilesList();
        for (int i = 0; i < list->ItemCount(); ++i)
            list->SetSelected(list->Item(i), list->Item(i)->Caption == caption);
    }
    static bool WaitFile(const QString &path) { return QTest::qWaitFor([&] { return QFileInfo::exists(path); }, 15000); }

    // Declared first because the host's initializer below reads its path, and so that it is
    // destroyed last, after everything that may still use the folders.
    QTemporaryDir dir;
    QString hostFiles, viewerInbox;
    QList<QUrl> opened;
    QStringList questions, errors;
    testserver::RemoteGateway gateway{{Address, testserver::RemoteGateway::DefaultPort, PortalCipher()}};
    // Holds on to the gateway above, so it has to be declared after it. The users it adds are the
    // ones the host and the viewer log in as.
    testserver::RemoteGatewayPortal portal{gateway};
    testserver::RemoteTestHost host{{Address, testserver::RemoteGateway::DefaultPort, QStringLiteral("hana"),
                                     QStringLiteral("pw-hana"), PortalCipher(), dir.path() + QStringLiteral("/host-inbox")}};
    PortalUser viewer{Address, QStringLiteral("vera"), true, false};
    TRmtPFileTransfer module;
    // A QPointer, since the window's destruction is observed from outside: it turns null by itself
    // and never dangles.
    QPointer<TrdFileTransfer> window;
};

} // namespace

TEST_F(FileWindowsGateway, TheBrowserWorksTheHostsFolders)
{
    TrdFileBrowser *browser = Browse();
    ASSERT_NE(browser, nullptr);
    // The host's one drive, then a folder opened by double-click.
    ASSERT_TRUE(WaitList(browser, QString(), QStringLiteral("/")) || browser->FilesList()->ItemCount() == 1);
    EXPECT_EQ(browser->FilesList()->Item(0)->Kind(), "drv");
    // Typing a path and reloading reaches the test folder directly, without clicking down from the
    // drive.
    browser->findChild<QLineEdit *>(QStringLiteral("eDirectory"))->setText(hostFiles);
    browser->btnReloadClick();
    ASSERT_TRUE(WaitList(browser, hostFiles, QStringLiteral("a.txt")));
    browser->FilesList()->DblClick(Item(browser, QStringLiteral("sub")));
    // The browser adds names with a backslash and ends the folder with one, even below a path
    // typed with forward slashes. The shown folder therefore equals hostFiles right after typing,
    // but hostFiles plus a backslash once Back has returned to it.
    const QString sub = hostFiles + QStringLiteral("\\sub\\");
    ASSERT_TRUE(WaitList(browser, sub, QStringLiteral("s.txt")));

    // Onto "..": into the shown folder's parent.
    SelectOnly(browser, QStringLiteral("s.txt"));
    // Item 0 is the ".." entry, so s.txt moves from "sub" up into hostFiles.
    browser->MoveSelectedOnto(browser->FilesList()->Item(0));
    ASSERT_TRUE(WaitFile(hostFiles + QStringLiteral("/s.txt")));
    browser->btnBackClick();
    ASSERT_TRUE(WaitList(browser, hostFiles + QStringLiteral("\\"), QStringLiteral("s.txt")));

    // A double-click on a file asks, then fetches it into the inbox, which opens once.
    browser->FilesList()->DblClick(Item(browser, QStringLiteral("a.txt")));
    // The whole list is compared, so this also shows that the move before it asked nothing.
    EXPECT_EQ(questions, QStringList{"Download file\n\"" + hostFiles + "\\a.txt\"?"});
    ASSERT_TRUE(WaitFile(viewerInbox + QStringLiteral("a.txt")));
    EXPECT_EQ(ReadFile(viewerInbox + QStringLiteral("a.txt")), "host a");
    // The label marks the end of the batch. Waiting for it first makes the check below meaningful:
    // the inbox has been opened by then, and exactly once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Label("lRecvTime")->text().startsWith("DONE. Completed in "); }, 15000));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(viewerInbox)});

    // A local file dropped on the browser goes into the folder shown.
    WriteFile(dir.path() + QStringLiteral("/src/up.txt"), "uploaded");
    browser->UploadFiles({dir.path() + QStringLiteral("/src/up.txt")});
    ASSERT_TRUE(WaitFile(hostFiles + QStringLiteral("/up.txt")));
    EXPECT_EQ(ReadFile(hostFiles + QStringLiteral("/up.txt")), "uploaded");

    browser->mnNewFolderClick();
    ASSERT_TRUE(WaitList(browser, hostFiles + QStringLiteral("\\"), QStringLiteral("New Folder")));

    QString renamed = QStringLiteral("b.txt");
    // Ending the caption edit sends the rename to the host; the command field then holds the new
    // name.
    browser->eFilesListEdited(Item(browser, QStringLiteral("a.txt")), renamed);
    ASSERT_TRUE(WaitFile(hostFiles + QStringLiteral("/b.txt")));
    EXPECT_FALSE(QFileInfo::exists(hostFiles + QStringLiteral("/a.txt")));
    EXPECT_EQ(browser->findChild<QLineEdit *>(QStringLiteral("eCommand"))->text(), "b.txt");

    // The list is fetched again so that it holds an item captioned b.txt, which the next steps
    // select and move.
    browser->btnReloadClick();
    ASSERT_TRUE(WaitList(browser, hostFiles + QStringLiteral("\\"), QStringLiteral("b.txt")));
    SelectOnly(browser, QStringLiteral("b.txt"));
    browser->MoveSelectedOnto(Item(browser, QStringLiteral("New Folder")));
    ASSERT_TRUE(WaitFile(hostFiles + QStringLiteral("/New Folder/b.txt")));

    // The host refuses deleting by its rights; the refusal comes back as the module's error.
    testserver::RefuseFileRight(host, TRmtFileRight::FileDelete);
    ASSERT_TRUE(WaitList(browser, hostFiles + QStringLiteral("\\"), QStringLiteral("up.txt")));
    // Drops the download question, so that the comparison below sees the delete question alone.
    questions.clear();
    SelectOnly(browser, QStringLiteral("up.txt"));
    browser->mnDeleteClick();
    EXPECT_EQ(questions, QStringList{QStringLiteral("파일 또는 폴더를 삭제 하시겠습니까?\nup.txt")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 15000));
    // Comparing the whole list also proves that no earlier command in this test reported an error.
    EXPECT_EQ(errors, QStringList{"Delete files not allowed!"});
    // Checked after the refusal has arrived, so the file isn't merely waiting to be deleted.
    EXPECT_TRUE(QFileInfo::exists(hostFiles + QStringLiteral("/up.txt")));
}

TEST_F(FileWindowsGateway, ThreeDroppedFilesAreOneBatch)
{
    QStringList names;
    QStringList paths;
    for (const char *name : {"one.bin", "two.bin", "three.bin"}) {
        paths << dir.path() + QStringLiteral("/drop/") + QString::fromLatin1(name);
        WriteFile(paths.last(), Pattern(400000));
    }
    // This replaces the window's own handler, so it calls myUISend itself; otherwise the labels
    // would no longer follow the transfer, and the file name read next would be stale.
    window->myUI.OnSend = [&](TRmtPFileTransferUI *) {
        window->myUISend();
        names << window->Label("lSendFileName")->text();
    };
    window->DropFiles(paths);
    // Three files of 400000 bytes make 1200000. The label shows this total only if all three count
    // in one batch; separate batches would each end at 400000.
    const QString total = FormatKilobytes(1200000, 1200000);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->Label("lSendCompleted")->text() == total && window->Label("lSendTime")->text().startsWith("DONE. Completed in "); },
        30000))
        << window->Label("lSendCompleted")->text().toStdString();
    // The "[3] " prefix must have appeared at least once during sending. The names are collected
    // in the handler because the label changes while the batch runs.
    EXPECT_TRUE(names.filter(QRegularExpression(QStringLiteral("^\\[3\\] "))).size() > 0) << names.join(" | ").toStdString();
    const QByteArray data = Pattern(400000);
    for (const char *name : {"one.bin", "two.bin", "three.bin"}) {
        const QString received = dir.path() + QStringLiteral("/host-inbox/") + QString::fromLatin1(name);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ReadFile(received) == data; }, 15000)) << name;
    }
}
