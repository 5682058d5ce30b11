// The viewer main window's file, chat and desktop sharing share: the modules' order on the
// client, who is let in, the windows the modules ask for, the function buttons, and the list of
// users this desktop is shown to.
#include "platform/InputSink.h"
#include "platform/FrameSource.h"
#include "remote/Modules/ControlMainForm.h"
#include "remote/Modules/ControlMainFormSharing.h"
#include "remote/Modules/rdChatForm.h"
#include "remote/Modules/rdFileTransfer.h"
#include "remote/Modules/rmtScreenCapture.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Drives the main window's sharing part without logging in: the tests call its button handlers and
// module callbacks directly and read the resulting rights, windows, boxes and lists. SetUp builds
// a new form for each test, with message boxes turned into recorded text and capture fed from a
// scripted 64 by 32 picture. The form is declared after the folder and the box list, so it is
// destroyed before them. TearDown removes the windows the modules opened while the form still
// exists.
class MainWindowSharing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TControlMainFormEnvironment environment;
        environment.HomeFolder = dir.path() + QStringLiteral("/");
        environment.InboxFolder = dir.path() + QStringLiteral("/INBOX/");
        environment.SettingsFile = dir.path() + QStringLiteral("/viewer.inf");
        environment.SettingsKey = "test key";
        // Reads answer at the moment of the call, so a test can change the reply after the form
        // has been built.
        environment.MessageBox = [this](QWidget *, const QString &text, QMessageBox::Icon, QMessageBox::StandardButtons) {
            boxes << text;
            return answer;
        };
        form = std::make_unique<TControlMainForm>(std::move(environment));
        sharing = new TControlMainFormSharing(*form);
        QImage screen(64, 32, QImage::Format_RGB32);
        screen.fill(Qt::darkCyan);
        auto source = std::make_shared<platform::ScriptedFrameSource>(screen);
        auto sink = std::make_shared<platform::RecordingInputSink>();
        sharing->PDesktopHost.Services.CreateCapture = [source, sink] { return std::make_unique<TRmtScreenCapture>(source, sink); };
        sharing->VirtualDesktop = [] { return QRect(0, 0, 64, 32); };
    }
    void TearDown() override
    {
        // Deleting one window may destroy another in the list; its QPointer then turns null, and
        // deleting null does nothing.
        QList<QPointer<QWidget>> windows;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (qobject_cast<TrdFileTransfer *>(window) || qobject_cast<TrdChatForm *>(window))
                windows << window;
        for (const QPointer<QWidget> &window : windows)
            delete window.data();
    }
    // Puts one host under an organisation group and makes it current, because the chat and share
    // buttons act on the current item of eUsers.
    void SelectHost(const QString &name, const QString &organisation = QStringLiteral("Org"))
    {
        auto *item = new QTreeWidgetItem;
        item->setText(TControlMainForm::colClientName, name);
        TControlMainForm::AddToGroup(form->eUsers, item, organisation);
        form->eUsers->setCurrentItem(item);
    }
    // Starts from refusal, so a handler that leaves allow untouched counts as a no.
    static bool Admits(TRmtPModule &module, const QString &user)
    {
        bool allow = false;
        module.OnQueryAccess(&module, user, allow);
        return allow;
    }

    QTemporaryDir dir;
    QStringList boxes;
    QMessageBox::StandardButton answer = QMessageBox::No;
    std::unique_ptr<TControlMainForm> form;
    TControlMainFormSharing *sharing = nullptr;
};

} // namespace

TEST_F(MainWindowSharing, ModulesJoinTheClientInOrderAndOnlyChosenHostsAreLetIn)
{
    QList<TRmtPModule *> order;
    for (TRmtPModule *module : form->PClient().Modules().Items())
        order << module;
    // The parentheses around the braces are needed, as the macro would otherwise split the list at
    // its commas.
    EXPECT_EQ(order, QList<TRmtPModule *>({&sharing->PChat, &form->PDesktopControl(), &sharing->PDesktopHost, &sharing->PFileTrans}));
    EXPECT_FALSE(sharing->PFileTrans.GetRight(TRmtFileRight::Browse, false));
    EXPECT_EQ(sharing->PFileTrans.FileInboxPath, dir.path() + QStringLiteral("/INBOX/"));

    // No host has been chosen yet, so both modules refuse hana. The chat click then lets in that
    // one name and still refuses mallory.
    EXPECT_FALSE(Admits(sharing->PChat, QStringLiteral("hana")));
    EXPECT_FALSE(Admits(sharing->PDesktopHost, QStringLiteral("hana")));
    SelectHost(QStringLiteral("hana"));
    sharing->btnChatClick();
    EXPECT_TRUE(Admits(sharing->PChat, QStringLiteral("hana")));
    EXPECT_FALSE(Admits(sharing->PChat, QStringLiteral("mallory")));
    EXPECT_EQ(form->btnChat->property("Tag").toInt(), 1);
}

TEST_F(MainWindowSharing, TheModulesWindowsAreSetUpAsAsked)
{
    // Set before the window is made, since AutoExplore is checked on the finished window.
    form->xWithExplorer->setChecked(true);
    sharing->PFileTransNewUI(&sharing->PFileTrans, QStringLiteral("hana"));
    sharing->PChatNewUI(&sharing->PChat, QStringLiteral("hana"));
    TrdFileTransfer *files = nullptr;
    TrdChatForm *chat = nullptr;
    // The windows are looked up among the application's top-level widgets. Keeping the first of
    // each type is enough because TearDown has removed those of earlier tests.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        files = files ? files : qobject_cast<TrdFileTransfer *>(window);
        chat = chat ? chat : qobject_cast<TrdChatForm *>(window);
    }
    ASSERT_NE(files, nullptr);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(files->myUI.UserName(), "hana");
    EXPECT_EQ(files->myUI.Module(), &sharing->PFileTrans);
    EXPECT_TRUE(files->AllowBrowse());
    EXPECT_TRUE(files->AutoExplore);
    EXPECT_EQ(chat->myUI.Module(), &sharing->PChat);
    EXPECT_TRUE(chat->isVisible());

    // The box shows just the message; the first argument, x, does not appear in it.
    sharing->PFileTransFileError(QStringLiteral("x"), QStringLiteral("Delete files not allowed!"));
    EXPECT_EQ(boxes, QStringList{"Delete files not allowed!"});
}

TEST_F(MainWindowSharing, WhiteboardAndShowingThisDesktopForViewingOnly)
{
    sharing->btnWhiteboardClick();
    EXPECT_EQ(boxes, QStringList{"화이트보드는 개발중 입니다."});
    boxes.clear();
    // With no host selected the click ends without a question. The list was cleared just before,
    // so the whiteboard text is not counted.
    sharing->btnShowMyDesktopClick();
    EXPECT_EQ(boxes, QStringList());

    SelectHost(QStringLiteral("hana"));
    sharing->btnShowMyDesktopClick();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], "원격제어 영역을 지정된 영역으로 제한 하시겠습니까?\r\n\r\n"
                        "\"예\" 를 클릭하고 마우스로 영역을 선택하십시오, \r\n"
                        "\"아니오\" 를 클릭하면 기본화면을 원격사용자에게 보여줍니다.");
    TRmtPDesktopHost &host = sharing->PDesktopHost;
    // The answer No gives the whole VirtualDesktop rectangle, yet still as a region: GFullScreen
    // stays false.
    EXPECT_EQ(host.CaptureRegion, QRect(0, 0, 64, 32));
    EXPECT_FALSE(host.GFullScreen());
    EXPECT_TRUE(host.GAllowView());
    EXPECT_TRUE(host.GAllowView_Super());
    // Viewing is granted and control refused in both the plain and the _Super flags, so one flag
    // of a pair cannot contradict the other.
    EXPECT_FALSE(host.GAllowControl());
    EXPECT_FALSE(host.GAllowControl_Super());
    EXPECT_TRUE(Admits(host, QStringLiteral("hana")));
    EXPECT_FALSE(Admits(host, QStringLiteral("mallory")));

    // A picked region is used when the answer is yes.
    form->eConnected->clear();
    answer = QMessageBox::Yes;
    // Returns a fixed rectangle where the user would drag one, so CaptureRegion must change from
    // the full 64 by 32 to this 20 by 10.
    sharing->SelectRegion = [] { return std::optional<QRect>(QRect(5, 6, 20, 10)); };
    sharing->btnShowMyDesktopClick();
    EXPECT_EQ(host.CaptureRegion, QRect(5, 6, 20, 10));
}

TEST_F(MainWindowSharing, TheConnectedListFollowsViewersComingAndGoing)
{
    // isHidden reads the panel's own state; isVisible would also be false whenever the main window
    // itself is not shown.
    EXPECT_TRUE(form->myDesktopPanel->isHidden());
    // Turned on by hand, so that the false at the end proves that the last viewer's leaving
    // switched it off.
    sharing->PDesktopHost.SetGAllowView(true);
    sharing->PDesktopHostUserJoined(QStringLiteral("hana"));
    sharing->PDesktopHostUserJoined(QStringLiteral("mina"));
    EXPECT_EQ(sharing->ConnectedUsers(), QStringList({"hana", "mina"}));
    // The test put neither name into eUsers, so both land in one fallback group, with the user
    // name in column 1 of the child.
    ASSERT_EQ(form->eConnected->topLevelItemCount(), 1);
    EXPECT_EQ(form->eConnected->topLevelItem(0)->text(0), "Unknown Organisation");
    EXPECT_EQ(form->eConnected->topLevelItem(0)->child(0)->text(1), "hana");
    EXPECT_FALSE(form->myDesktopPanel->isHidden());
    EXPECT_TRUE(form->btnCloseMyDesktop->isEnabled());

    // Child 1 is mina, the second to join. With a user selected, the button for closing a single
    // viewer becomes usable.
    form->eConnected->setCurrentItem(form->eConnected->topLevelItem(0)->child(1));
    EXPECT_TRUE(form->btnCloseMyDesktopUser->isEnabled());
    sharing->PDesktopHostUserLeft(QStringLiteral("mina"));
    EXPECT_EQ(sharing->ConnectedUsers(), QStringList{"hana"});
    // hana is still watching, so viewing stays allowed. The last departure empties the tree, hides
    // the panel and withdraws the right.
    EXPECT_TRUE(sharing->PDesktopHost.GAllowView());
    sharing->PDesktopHostUserLeft(QStringLiteral("hana"));
    EXPECT_EQ(form->eConnected->topLevelItemCount(), 0);
    EXPECT_TRUE(form->myDesktopPanel->isHidden());
    EXPECT_FALSE(form->btnCloseMyDesktop->isEnabled());
    EXPECT_FALSE(sharing->PDesktopHost.GAllowView());
    EXPECT_FALSE(sharing->PDesktopHost.GCaptureAllMonitors());
    EXPECT_EQ(form->btnViewDesktop->property("Tag").toInt(), 1);
}
