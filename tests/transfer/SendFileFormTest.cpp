// The send window without a peer: one receiver only, and what AddFiles takes (the 2,000-name
// limit, duplicates, the file filter also inside folders) and deleting rows.
#include "transfer/SendFileForm.h"
#include "TransferFixture.h"
#include "core/UserInfo.h"
#include "fakes/RecordingMainWindow.h"
#include "platform/Messages.h"
#include "transfer/SendFile1NLink.h"
#include "transfer/TransferFileTree.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace {

// Each test gets a fresh window over a recording main window, with box texts caught in a list so
// that nothing waits for a click.
class SendFileFormTest : public TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        // The window works with the global UserInfo, so it must point at this fixture's user
        // before the window is built and is cleared only after the window is deleted.
        UserInfo = &user;
        TTransferWindowContext context;
        context.Main = &main;
        // Texts are appended in order and the tests compare the whole list, so an extra or
        // repeated box fails them too.
        context.Inform = [this](QWidget *, const QString &text) {
            boxes << text;
        };
        window = new TFrm_SendFile(nullptr, QByteArray(), context);
    }
    void TearDown() override
    {
        // A window that has already deleted itself, as in the cancel test, leaves the QPointer
        // null, and deleting null does nothing.
        delete window.data();
        UserInfo = nullptr;
        TransferTest::TearDown();
    }
    static TBuddyInfo Person(const QByteArray &id)
    {
        TBuddyInfo b;
        b.SetUID(id);
        b.SetName(id);
        return b;
    }
    // The lookup goes by object name and is used unchecked, so the window must keep a QLabel child
    // of exactly this name.
    QString FileInfo() const { return window->findChild<QLabel *>(QStringLiteral("Lbl_FileInfo"))->text(); }

    TUserInfo user{QFont(), QString()};
    RecordingMainWindow main;
    QStringList boxes;
    QPointer<TFrm_SendFile> window;
};

TEST_F(SendFileFormTest, TakesOneReceiver)
{
    // The three answers: 0 for an empty person, 1 for the receiver taken or named a second time,
    // -1 with a box for a second person.
    EXPECT_EQ(window->AddReceiver(TBuddyInfo()), 0);
    EXPECT_FALSE(window->MImg_Send->isEnabled());
    EXPECT_EQ(window->AddReceiver(Person("lee")), 1);
    EXPECT_EQ(window->AddReceiver(Person("lee")), 1);
    EXPECT_EQ(window->AddReceiver(Person("park")), -1);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("1명만 전송 가능합니다.")});
    window->RefreshReceivers();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("파일 보내기 - lee"));
    EXPECT_EQ(window->ReceiverId(), QByteArray("lee"));
}

TEST_F(SendFileFormTest, AFolderOf3000FilesStopsAt2000NamesWithTheBox)
{
    QDir().mkpath(path(QStringLiteral("many")));
    for (int i = 0; i < 3000; ++i)
        WriteFile(path(QStringLiteral("many/%1.txt").arg(i, 4, 10, QLatin1Char('0'))), "x");
    window->AddFiles({path(QStringLiteral("many"))});
    EXPECT_EQ(window->NameList().size(), 2000);
    EXPECT_EQ(window->VST_File->Count(), 2000);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("가능한 첨부 파일(폴더 포함) 개수 2000을 초과했습니다.")});
    // The folder's own row uses one of the 2000 names, which leaves room for 1999 files of one
    // byte each.
    EXPECT_EQ(window->TotalSize(), 1999);
    EXPECT_TRUE(FileInfo().startsWith(QStringLiteral("파일: 2000개, ")));
    // What was added stays; one more name is refused again.
    boxes.clear();
    WriteFile(path(QStringLiteral("one.txt")), "y");
    window->AddFiles({path(QStringLiteral("one.txt"))});
    EXPECT_EQ(window->NameList().size(), 2000);
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(SendFileFormTest, TheFileFilterRefusesFilesInsideFoldersTooAndRepeatsAreSkipped)
{
    // Words are split at the comma and matched without regard to case: EXE refuses both setup.EXE
    // and tool.exe.
    user.FileFilterWord = QStringLiteral("EXE, bat");
    WriteFile(path(QStringLiteral("setup.EXE")), "mz");
    WriteFile(path(QStringLiteral("dir/run.bat")), "echo");
    WriteFile(path(QStringLiteral("dir/notes.txt")), "12345");
    WriteFile(path(QStringLiteral("dir/sub/tool.exe")), "mz");
    window->AddFiles({path(QStringLiteral("setup.EXE")), path(QStringLiteral("dir"))});
    QStringList names;
    for (const QString &p : window->NameList())
        names << QDir(path(QString())).relativeFilePath(p);
    // A folder stays listed even when the filter leaves nothing in it, as dir/sub shows. Three
    // files are refused in the one call, but they share a single box.
    EXPECT_EQ(names, QStringList({QStringLiteral("dir"), QStringLiteral("dir/notes.txt"), QStringLiteral("dir/sub")}));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("확장자가\r\nEXE, bat\r\n인 파일은 전송할 수 없습니다.")});
    EXPECT_EQ(window->TotalSize(), 5);

    boxes.clear();
    // The folder still holds two refused files on disk, yet adding it again brings no box and no
    // new names.
    window->AddFiles({path(QStringLiteral("dir")), path(QStringLiteral("dir/notes.txt"))});
    EXPECT_EQ(window->NameList().size(), 3);
    EXPECT_TRUE(boxes.isEmpty());

    // Deleting the folder's row takes everything below it.
    window->VST_File->clearSelection();
    // setup.EXE was refused, so row 0 is dir; removing it takes three names and the 5 bytes of
    // notes.txt.
    window->VST_File->Node(0).Item->setSelected(true);
    window->MImg_DeleteFileClick();
    EXPECT_TRUE(window->NameList().isEmpty());
    EXPECT_EQ(window->TotalSize(), 0);
    EXPECT_TRUE(FileInfo().startsWith(QStringLiteral("파일: 0개, ")));
}

// The one-to-many window drives a hidden window by messages and hears its reports.
TEST_F(SendFileFormTest, TheOwnersCancelClosesTheWindowAndIsReportedOnce)
{
    struct Link : TSendFile1NLink
    {
        QStringList Reports;
        void SendFileProgress(int row, int percent) override
        {
            Reports << QStringLiteral("progress %1 %2").arg(row).arg(percent);
        }
        void SendFileSpeed(int row, int speed) override
        {
            Reports << QStringLiteral("speed %1 %2").arg(row).arg(speed);
        }
        void SendFileTime(int row, const QString &times) override
        {
            Reports << QStringLiteral("time %1 ").arg(row) + times;
        }
        void SendFileStatus(int row, int status) override
        {
            Reports << QStringLiteral("status %1 %2").arg(row).arg(status);
        }
    } link;
    // The 3 is the row that every report of this window carries back to the link.
    window->SetOneToMany(&link, 3);
    platform::PostMessage(window.data(), TFrm_SendFile::WM_SF_CANCEL, 0, 0, QVariant());
    QApplication::sendPostedEvents(window.data());
    // Qt holds back DeferredDelete events from a plain sendPostedEvents call outside an event
    // loop, so they are asked for by type; without this the window would still exist at the next
    // check.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    // Row 3 with status 4, and nothing else: closing the window must not add a second report.
    EXPECT_EQ(link.Reports, QStringList{QStringLiteral("status 3 4")});
}

} // namespace
