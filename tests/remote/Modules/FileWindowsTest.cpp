// The file transfer window on scripted counters: ready and not-ready texts, gauges and labels of
// both pages, the inbox opened once per batch, which folders a label click may open, which drops
// are taken; and the host's notice window.
#include "platform/Shell.h"
#include "remote/Modules/RmtPFileExplorer.h"
#include "remote/Modules/formRemoteNotification.h"
#include "remote/Modules/rdFileBrowser.h"
#include "remote/Modules/rdFileTransfer.h"
#include "remote/Modules/rmtpDesktopHost.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Drives the window's handlers directly and reads back what its widgets show, with no transfer
// running behind them. A test fills the public counters of myUI, calls a handler such as myUISend
// or myUIRecv, then checks label texts, gauge values and colours, or the current tab. The counters
// stay as set between calls, so a later step in a test builds on the earlier ones. Folder openings
// go through a process-wide hook, which this recorder takes over for as long as it lives, so no
// real file manager starts. The browser and notice tests look at child windows instead, and
// process events where showing or closing may be queued.
struct OpenedUrls
{
    // The opener keeps a pointer to this object, so the destructor has to put an empty one back
    // before the object goes; otherwise a later opening would write into a dead list.
    OpenedUrls()
    {
        // Returning true reports the opening as successful.
        platform::setUrlOpener([this](const QUrl &url) {
            urls << url;
            return true;
        });
    }
    ~OpenedUrls() { platform::setUrlOpener({}); }
    QList<QUrl> urls;
};

QString Text(const TrdFileTransfer &w, const char *name) { return w.Label(name)->text(); }

// The colour of a gauge is read from the Highlight role of its palette, the role that fills the
// bar of a QProgressBar.
QColor GaugeColor(const TrdFileTransfer &w, const char *name) { return w.Gauge(name)->palette().color(QPalette::Highlight); }

} // namespace

// Walks one window through its states in order: new, initialised, opened, closed, failed. Each
// check depends on the handler called just before it.
TEST(FileTransferWindow, ReadyAndNotReadyTexts)
{
    TrdFileTransfer w;
    EXPECT_EQ(w.size(), QSize(315, 234));
    EXPECT_EQ(Text(w, "cTitleBar"), "(NOT READY)");
    w.myUI.SetUserName(QStringLiteral("hana"));
    w.myUIInit();
    EXPECT_EQ(w.windowTitle(), "(Init) hana - Files");
    EXPECT_EQ(Text(w, "cTitleBar"), "(Init) Files");
    EXPECT_EQ(Text(w, "cUserName"), "hana");
    EXPECT_EQ(Text(w, "lSendFileName"), "----");
    EXPECT_EQ(Text(w, "lRecvTotal"), "-- / --");
    EXPECT_EQ(Text(w, "lSendSpeed"), "-");
    EXPECT_EQ(Text(w, "lRecvTime"), "---");
    EXPECT_TRUE(w.Ready());
    w.myUIInit(); // already ready: the prefix stays
    w.myUIOpen();
    // Opening drops the "(Init) " prefix that two calls of myUIInit left in place.
    EXPECT_EQ(w.windowTitle(), "hana - Files");
    w.myUIClose();
    EXPECT_FALSE(w.Ready());
    EXPECT_EQ(Text(w, "cTitleBar"), "(Closed)");
    EXPECT_EQ(Text(w, "lRecvSpeed"), "Closed");
    EXPECT_EQ(GaugeColor(w, "gSendCompleted"), QColor(128, 0, 0));
    // An error after the close still replaces the title, so the last event is the one shown.
    w.myUIError();
    EXPECT_EQ(Text(w, "cTitleBar"), "(DISCONNECTED)");
    EXPECT_EQ(w.myUI.Module(), nullptr);
}

TEST(FileTransferWindow, GaugesAndLabelsFollowTheCounters)
{
    TrdFileTransfer w;
    w.myUI.SetUserName(QStringLiteral("hana"));
    w.myUIOpen();
    TRmtPFileTransferUI &ui = w.myUI;
    // Marks the first report of a batch, which brings the sending page to the front; the tab is
    // checked at the end of this step.
    ui.Send_FirstTime = true;
    ui.Send_FileCount = 3;
    ui.Send_FileName = QStringLiteral("a.txt");
    ui.Send_FromFolder = QStringLiteral("/src/");
    // Gauges count in ten-thousandths: 1024 of 3072 bytes is 3333, with the fraction cut off, 9216
    // of 10240 is 9000 and 2048 of 10240 is 2000. The labels show the same counters divided by
    // 1024, so 1 / 3, 9 / 10 and 2 / 10 KB.
    ui.Send_FileOut = 1024;
    ui.Send_FileSize = 3072;
    ui.Send_BytesPrepared = 9216;
    ui.Send_BytesComplete = 2048;
    ui.Send_BytesTotal = 10240;
    w.myUISend();
    EXPECT_EQ(Text(w, "lSendFileName"), "[3] a.txt");
    EXPECT_EQ(Text(w, "lSendFromFolder"), "/src/");
    EXPECT_EQ(Text(w, "lSendCurrent"), "1 / 3 KB");
    EXPECT_EQ(Text(w, "lSendTotal"), "9 / 10 KB");
    EXPECT_EQ(Text(w, "lSendCompleted"), "2 / 10 KB");
    EXPECT_EQ(w.Gauge("gSendCurrent")->value(), 3333);
    EXPECT_EQ(w.Gauge("gSendTotal")->value(), 9000);
    EXPECT_EQ(w.Gauge("gSendCompleted")->value(), 2000);
    EXPECT_TRUE(Text(w, "lSendSpeed").startsWith("Speed: "));
    EXPECT_TRUE(Text(w, "lSendTime").startsWith("Estimated completion in "));
    EXPECT_EQ(w.findChild<QTabWidget *>("pMain")->currentWidget()->objectName(), "pSending");

    ui.Send_FirstTime = false;
    // A count of 0 drops the "[3] " in front of the file name.
    ui.Send_FileCount = 0;
    // Complete equal to total is what turns the estimate into "DONE" and the gauge grey.
    ui.Send_BytesComplete = ui.Send_BytesTotal;
    // A file size of 0 must give a gauge of 0 and not a division by zero.
    ui.Send_FileSize = 0;
    w.myUISend();
    EXPECT_EQ(Text(w, "lSendFileName"), "a.txt");
    EXPECT_EQ(w.Gauge("gSendCurrent")->value(), 0);
    EXPECT_TRUE(Text(w, "lSendTime").startsWith("DONE. Completed in "));
    EXPECT_EQ(GaugeColor(w, "gSendTotal"), QColor(192, 192, 192));

    // The first receive report switches the page as the first send report did. 512 of 1024 bytes
    // is 5000 on the gauge, and with 0 bytes complete the speed stays empty.
    ui.Recv_FirstTime = true;
    ui.Recv_FileCount = 1;
    ui.Recv_FileName = QStringLiteral("b.bin");
    ui.Recv_FileIn = 512;
    ui.Recv_FileSize = 1024;
    ui.Recv_BytesComplete = 0;
    ui.Recv_BytesTotal = 1024;
    w.myUIRecv();
    EXPECT_EQ(w.findChild<QTabWidget *>("pMain")->currentWidget()->objectName(), "pReceiving");
    EXPECT_EQ(Text(w, "lRecvToFolder"), "INBOX");
    EXPECT_EQ(w.Gauge("gRecvCurrent")->value(), 5000);
    EXPECT_EQ(Text(w, "lRecvSpeed"), "");
}

TEST(FileTransferWindow, TheInboxOpensOncePerBatchAndLabelsOpenOnlyLocalFolders)
{
    QTemporaryDir dir;
    const QString inbox = dir.path() + QStringLiteral("/inbox");
    QDir().mkpath(inbox);
    // A file that really exists, so that its refusal further down comes from its not being a
    // folder and not from a missing path.
    QFile file(dir.path() + QStringLiteral("/run.sh"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Declared before the window, so the recorder is still in place while the window is destroyed.
    // The module also comes first and outlives the window that points to it.
    OpenedUrls opened;
    TRmtPFileTransfer module;
    module.FileInboxPath = inbox;
    TrdFileTransfer w;
    w.myUI.SetUserName(QStringLiteral("hana"));
    w.myUI.SetModule(&module);
    w.myUIOpen();

    TRmtPFileTransferUI &ui = w.myUI;
    ui.Recv_FirstTime = true;
    ui.Recv_FileCount = 0;
    // No files left and complete equal to total makes this a finished batch, the state in which
    // the inbox opens.
    ui.Recv_BytesComplete = ui.Recv_BytesTotal = 10;
    w.myUIRecv();
    // The same finished batch reported again: the list must still hold a single address.
    ui.Recv_FirstTime = false;
    w.myUIRecv();
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(inbox)});
    // A new first report starts another batch, so the inbox opens a second time.
    ui.Recv_FirstTime = true;
    w.myUIRecv();
    EXPECT_EQ(opened.urls.size(), 2);

    // What the peer named as the source folder opens only when it is a local folder.
    opened.urls.clear();
    // A Windows path, nothing, a web address, an existing file and an existing folder. The last
    // two get the temporary folder put in front, and just the folder may be opened.
    const char *const shown[] = {"C:\\Windows\\", "", "http://example.com/", "run.sh", "inbox"};
    for (const char *text : shown) {
        ui.Send_FromFolder = QString::fromLatin1(text);
        if (QString::fromLatin1(text) == "run.sh" || QString::fromLatin1(text) == "inbox")
            ui.Send_FromFolder = dir.path() + QLatin1Char('/') + QString::fromLatin1(text);
        // The report has to come before the click, so that the window has taken in the new folder
        // name.
        w.myUISend();
        w.lSendFromFolderClick();
    }
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(inbox)});

    // Without a module nothing opens.
    w.myUI.SetModule(nullptr);
    // The one address left from the loop above must stay the only one.
    w.btnOpenInboxClick();
    EXPECT_EQ(opened.urls.size(), 1);
}

TEST(FileTransferWindow, OnlyLocalFilesAreTakenFromADrop)
{
    // Two of the four fall out for not being local files and the last for its length: its path has
    // 1101 characters.
    const QList<QUrl> urls = {QUrl(QStringLiteral("https://example.com/a.exe")), QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")),
                              QUrl(QStringLiteral("smb://host/share/b")), QUrl::fromLocalFile(QStringLiteral("/") + QString(1100, 'x'))};
    EXPECT_EQ(LocalDroppedFiles(urls), QStringList{"/tmp/a.txt"});
}

TEST(FileTransferWindow, TheBrowserOpensOnlyWhenBrowsingIsAllowedAndClosesWithTheWindow)
{
    auto *w = new TrdFileTransfer;
    w->myUI.SetUserName(QStringLiteral("hana"));
    w->DownPanelClick();
    // Browsing is off in a new window, so the first click creates nothing.
    EXPECT_EQ(w->Browser(), nullptr);
    w->SetAllowBrowse(true);
    w->DownPanelClick();
    ASSERT_NE(w->Browser(), nullptr);
    EXPECT_EQ(w->Browser()->UI(), &w->myUI);
    EXPECT_EQ(w->Browser()->windowTitle(), "hana - File Explorer");
    w->Browser()->close();
    // The window forgets its browser as soon as that closes, before any event is processed, and so
    // the next click can open a new one.
    EXPECT_EQ(w->Browser(), nullptr);
    w->DownPanelClick();
    // A guarded pointer, because closing the window may delete the browser; it then reads as null.
    // Deleted and merely hidden both count as closed below.
    QPointer<TrdFileBrowser> browser = w->Browser();
    w->myUIClose();
    QApplication::processEvents();
    EXPECT_TRUE(browser.isNull() || !browser->isVisible());
    delete w;
}

// Calls the list's editing hook by hand; the answer comes back through the bool reference. The
// first call has neither folder nor item, the second names a folder without data and passes its
// first item.
TEST(FileTransferWindow, TheBrowserRefusesEditsWhereTheyMakeNoSense)
{
    TrdFileBrowser browser;
    TRmtPFileExplorer *list = browser.FilesList();
    QList<bool> allowed;
    bool allow = true;
    list->SetFolderData(QString(), nullptr);
    list->OnEditing(nullptr, allow);
    allowed << allow;
    list->SetFolderData(QStringLiteral("C:\\a\\"), nullptr);
    list->OnEditing(list->Item(0), allow);
    allowed << allow;
    EXPECT_EQ(allowed, QList<bool>({false, false}));
}

TEST(RemoteNotification, TheHostsNoticeShowsInOneWindowPerOwner)
{
    QWidget owner;
    TRmtPDesktopHostServices services = TRmtPDesktopHostServices::Defaults(&owner);
    services.ShowNotice(QStringLiteral("첫 번째"));
    services.ShowNotice(QStringLiteral("두 번째"));
    QApplication::processEvents();
    const auto forms = owner.findChildren<TformRemoteNotification *>();
    // The form is looked up among the owner's children, so one match means that the second notice
    // reused the first one's window and replaced its text.
    ASSERT_EQ(forms.size(), 1);
    EXPECT_EQ(forms[0]->laText->text(), "두 번째");
    EXPECT_EQ(forms[0]->windowTitle(), "고객지원센터 메시지");
    EXPECT_TRUE(forms[0]->windowFlags() & Qt::WindowStaysOnTopHint);
}
