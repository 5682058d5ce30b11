/*
 * Connects the chat, desktop host and file transfer modules to the main window's buttons and to
 * the tree of current viewers. A click takes the user chosen in the list, records the name in
 * FChosen and asks a module to open; the module's access query is answered from FChosen, and its
 * new-UI callback builds the window. Sharing this desktop also sets up capture when the viewer
 * tree is empty. From then on the joined and left callbacks keep that tree up to date, and once it
 * is empty again the view rights are withdrawn.
 */
#include "remote/Modules/ControlMainFormSharing.h"

#include "remote/Lib/PortalClient.h"
#include "remote/Modules/ControlMainForm.h"
#include "remote/Modules/RmtPFileExplorer.h"
#include "remote/Modules/rdChatForm.h"
#include "remote/Modules/dmSelectRegion.h"
#include "remote/Modules/rdFileTransfer.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

namespace {

// A null record reads as empty text, so a failed user lookup needs no check at the places that use
// its fields.
QString FieldText(const TRmtRecord *record, const char *field)
{
    return record ? record->GetText(QString::fromLatin1(field)) : QString();
}

// Runs a nested event loop instead of sleeping: the application goes on handling events, such as
// minimizing and repainting, so other slots can run before this returns.
void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

const QString TControlMainFormSharing::ShowDesktopQuestion =
    QStringList{QStringLiteral("원격제어 영역을 지정된 영역으로 제한 하시겠습니까?"), QString(),
                QStringLiteral("\"예\" 를 클릭하고 마우스로 영역을 선택하십시오, "),
                QStringLiteral("\"아니오\" 를 클릭하면 기본화면을 원격사용자에게 보여줍니다.")}
        .join(QStringLiteral("\r\n"));

// Handlers and rights are set before the modules get the client, so the first event to arrive
// already meets the access checks. The FileAccessAllowed lambda captures this while FChosen,
// declared last, is not yet constructed; that works because the lambda reads the set only when
// called.
TControlMainFormSharing::TControlMainFormSharing(TControlMainForm &form)
    : QObject(&form)
    , PDesktopHost(TRmtPDesktopHostServices::Defaults(&form))
    , SelectRegion([]() -> std::optional<QRect> {
        TdmSelectRegion picker;
        QRect region;
        if (picker.SelectRegion(true, region))
            return region;
        return std::nullopt;
    })
    , VirtualDesktop([] {
        const QScreen *screen = QGuiApplication::primaryScreen();
        return screen ? screen->virtualGeometry() : QRect();
    })
    , FileAccessAllowed([this](const QString &user) { return FChosen.contains(user); })
    , Form(form)
{
    setObjectName(QStringLiteral("ControlMainFormSharing"));
    TAbsPortalClient *client = &Form.PClient();
    const auto chosenOnly = [this](TRmtPModule *, const QString &user, bool &allow) { allow = FChosen.contains(user); };

    // A host whose desktop the person opened may open its chat room to the viewer.
    PChat.OnQueryAccess = [this](TRmtPModule *, const QString &user, bool &allow) {
        allow = FChosen.contains(user) || Form.PDesktopControl().IsDesktopActive(user);
    };
    PChat.OnNewUI = [this](TRmtPChat *module, const QString &user) { PChatNewUI(module, user); };
    PDesktopHost.OnQueryAccess = chosenOnly;
    // Sharing starts closed. btnShowMyDesktopClick turns the two view rights on and StopSharing
    // turns them off again; the two control rights are not touched again in this class.
    PDesktopHost.SetGAllowView(false);
    PDesktopHost.SetGAllowView_Super(false);
    PDesktopHost.SetGAllowControl(false);
    PDesktopHost.SetGAllowControl_Super(false);
    PDesktopHost.SetFileTransfer(&PFileTrans);
    PDesktopHost.OnUserJoined = [this](TRmtPModule *, const QString &user) { PDesktopHostUserJoined(user); };
    PDesktopHost.OnUserLeft = [this](TRmtPModule *, const QString &user) { PDesktopHostUserLeft(user); };
    PFileTrans.SetRight(TRmtFileRight::Browse, false, false);
    PFileTrans.SetRight(TRmtFileRight::Browse, true, false);
    PFileTrans.FileInboxPath = Form.FEnvironment.InboxFolder;
    PFileTrans.OnQueryAccess = chosenOnly; // the desktop windows widen it to opened hosts
    PFileTrans.OnNewUI = [this](TRmtPFileTransfer *module, const QString &user) { PFileTransNewUI(module, user); };
    PFileTrans.On_FileError = [this](TRmtPFileTransfer *, const QString &file, const QString &message) {
        PFileTransFileError(file, message);
    };

    // The desktop control module joined the client with the window; it goes behind the chat.
    Form.PDesktopControl().SetClient(nullptr);
    PChat.SetClient(client);
    Form.PDesktopControl().SetClient(client);
    PDesktopHost.SetClient(client);
    PFileTrans.SetClient(client);

    for (QWidget *shown :
         std::initializer_list<QWidget *>{Form.btnChat, Form.btnFileTransfer, Form.btnShowMyDesktop, Form.btnWhiteboard, Form.xWithExplorer})
        shown->setVisible(true);
    connect(Form.btnFileTransfer, &QPushButton::clicked, this, &TControlMainFormSharing::btnFileTransferClick);
    connect(Form.btnChat, &QPushButton::clicked, this, &TControlMainFormSharing::btnChatClick);
    connect(Form.btnWhiteboard, &QPushButton::clicked, this, &TControlMainFormSharing::btnWhiteboardClick);
    connect(Form.btnShowMyDesktop, &QPushButton::clicked, this, &TControlMainFormSharing::btnShowMyDesktopClick);
    connect(Form.btnCloseMyDesktop, &QPushButton::clicked, this, &TControlMainFormSharing::btnCloseMyDesktopClick);
    connect(Form.btnCloseMyDesktopUser, &QPushButton::clicked, this, &TControlMainFormSharing::btnCloseMyDesktopUserClick);
    // Both signals are needed: clicking a row that is already selected changes no selection, so
    // only itemClicked reports it.
    connect(Form.eConnected, &QTreeWidget::itemSelectionChanged, this, &TControlMainFormSharing::eConnectedSelectItem);
    connect(Form.eConnected, &QTreeWidget::itemClicked, this, &TControlMainFormSharing::eConnectedSelectItem);
    Form.btnCloseMyDesktopUser->setEnabled(false);
}

// Members are destroyed in reverse order of declaration, so PFileTrans goes before PDesktopHost.
// The host's pointer to it is therefore cleared first, and the modules then leave the client in
// the reverse of the order they joined.
TControlMainFormSharing::~TControlMainFormSharing()
{
    // The window's client has detached the modules already when it went first.
    PDesktopHost.SetFileTransfer(nullptr);
    PFileTrans.SetClient(nullptr);
    PDesktopHost.SetClient(nullptr);
    PChat.SetClient(nullptr);
}

QString TControlMainFormSharing::ChosenUser()
{
    const QTreeWidgetItem *item = Form.eUsers->currentItem();
    // Top-level rows are groups and have no parent, so a current row that is a group counts as no
    // choice, just like no row at all.
    const QString user = item && item->parent() ? item->text(TControlMainForm::colClientName) : QString();
    if (user.isEmpty())
        Form.Beep();
    return user;
}

void TControlMainFormSharing::btnFileTransferClick()
{
    Form.MarkFunctionButton(Form.btnFileTransfer);
    const QString user = ChosenUser();
    if (user.isEmpty())
        return;
    // Admission comes before opening, so that an access query raised while the module opens
    // already finds the name in FChosen.
    Admit(user);
    PFileTrans.Open(user, this);
}

void TControlMainFormSharing::PFileTransNewUI(TRmtPFileTransfer *module, const QString &user)
{
    auto *window = new TrdFileTransfer;
    window->myUI.SetUserName(user);
    window->myUI.SetModule(module);
    window->SetAllowBrowse(true);
    // Takes the state of the tick box at this moment; this class does not pass a later change on
    // to a window already open.
    window->AutoExplore = Form.xWithExplorer->isChecked();
    window->showNormal();
    window->raise();
}

void TControlMainFormSharing::PFileTransFileError(const QString &, const QString &message)
{
    Form.Ask(message, QMessageBox::Critical, QMessageBox::Ok);
}

void TControlMainFormSharing::btnChatClick()
{
    Form.MarkFunctionButton(Form.btnChat);
    const QString user = ChosenUser();
    if (!user.isEmpty())
        OpenChatWith(user);
}

// Admits the host itself, so a caller that has the name from elsewhere need not go through
// ChosenUser first.
void TControlMainFormSharing::OpenChatWith(const QString &host)
{
    Admit(host);
    PChat.Open(host, this);
}

void TControlMainFormSharing::PChatNewUI(TRmtPChat *module, const QString &user)
{
    auto *window = new TrdChatForm(&Form.PDesktopControl(), &PFileTrans);
    window->myUI.SetUserName(user);
    window->myUI.SetModule(module);
    window->show();
    // A chat window that comes up minimized is left so, unlike the file transfer window, which
    // showNormal restores.
    if (!window->isMinimized())
        window->raise();
}

void TControlMainFormSharing::btnWhiteboardClick()
{
    Form.MarkFunctionButton(Form.btnWhiteboard);
    if (ChosenUser().isEmpty())
        Form.Ask(QStringLiteral("화이트보드는 개발중 입니다."), QMessageBox::Information, QMessageBox::Ok);
}

void TControlMainFormSharing::btnShowMyDesktopClick()
{
    Form.MarkFunctionButton(Form.btnShowMyDesktop);
    const QString user = ChosenUser();
    if (user.isEmpty())
        return;
    // An empty tree means nobody is watching yet, so region and capture are set up here; later
    // viewers join the capture as it runs. A viewer counts only once PDesktopHostUserJoined has
    // added the row, so a second click before that asks the question again.
    if (Form.eConnected->topLevelItemCount() == 0) {
        // The whole desktop is the default: it stays in force when the answer is No and also when
        // the picking is cancelled.
        QRect region = VirtualDesktop();
        if (Form.Ask(ShowDesktopQuestion, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
            Form.showMinimized();
            // Gives the minimized window half a second to leave the screen, so that it does not
            // cover what the person wants to select.
            Wait(500);
            if (const std::optional<QRect> picked = SelectRegion())
                region = *picked;
            Form.showNormal();
        }
        PDesktopHost.CaptureRegion = region;
        PDesktopHost.SetGFullScreen(false);
        // Viewing only: the host never gets control of this desktop from here.
        PDesktopHost.SetGAllowView(true);
        PDesktopHost.SetGAllowView_Super(true);
        PDesktopHost.SetGCaptureAllMonitors(true);
        PDesktopHost.SetGUseMirrorDriver(true);
        // Comes after the region and the rights, so that the restarted capture works with the new
        // settings.
        PDesktopHost.CaptureRestart();
    }
    Admit(user);
    PDesktopHost.OpenDesktopFor(user, this);
}

// Flattens the two-level tree, groups above and users below, into a list of its own. Callers can
// therefore delete rows while going through the result.
QList<QTreeWidgetItem *> TControlMainFormSharing::ConnectedItems() const
{
    QList<QTreeWidgetItem *> items;
    for (int g = 0; g < Form.eConnected->topLevelItemCount(); ++g) {
        QTreeWidgetItem *group = Form.eConnected->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i)
            items << group->child(i);
    }
    return items;
}

QStringList TControlMainFormSharing::ConnectedUsers() const
{
    QStringList users;
    for (const QTreeWidgetItem *item : ConnectedItems())
        users << item->text(0);
    return users;
}

void TControlMainFormSharing::PDesktopHostUserJoined(const QString &user)
{
    const std::unique_ptr<TRmtRecord> info = Form.PClient().GroupUserInfo(user);
    // Without a record, or with a null real name, the user name stands in for it; a name that is
    // empty but not null stays empty.
    const QString realName = info && !info->GetNull(QStringLiteral("info_realname")) ? FieldText(info.get(), "info_realname") : user;
    const QString address = FieldText(info.get(), "info_IP");
    // The last character of the address is cut off, whatever it is: nine characters become eight.
    // An empty address asks for left(-1), which returns the whole string, here still empty.
    auto *item = new QTreeWidgetItem(QStringList{user, realName, address.left(address.size() - 1),
                                                 FieldText(info.get(), "info_username"),
                                                 FieldText(info.get(), "info_ComputerName"), FieldText(info.get(), "LoginTime")});
    // Must be read before the row is added, since afterwards the list is no longer empty and the
    // panel would not be opened.
    const bool first = ConnectedItems().isEmpty();
    TControlMainForm::AddToGroup(Form.eConnected, item, FieldText(info.get(), "info_Organization"));
    if (first) {
        Form.myDesktopPanel->setVisible(true);
        Form.eConnected->setEnabled(true);
        Form.eConnected->setBackgroundRole(QPalette::Base);
        Form.btnCloseMyDesktop->setEnabled(true);
    }
}

void TControlMainFormSharing::PDesktopHostUserLeft(const QString &user)
{
    for (QTreeWidgetItem *item : ConnectedItems()) {
        if (item->text(0) != user)
            continue;
        // The group is read before the row is deleted, because the row takes its parent link with
        // it. Deleting a row removes it from the group, so a child count of 0 afterwards means
        // this was the last user there. The loop goes on, so a name listed twice loses both rows.
        QTreeWidgetItem *group = item->parent();
        delete item;
        if (group && group->childCount() == 0)
            delete group;
    }
    if (!ConnectedItems().isEmpty())
        return;
    StopSharing();
}

// Undoes what the first viewer switched on, with the capture restart again last. CaptureRegion
// keeps its old value, which the next start of sharing overwrites.
void TControlMainFormSharing::StopSharing()
{
    Form.eConnected->setEnabled(false);
    Form.eConnected->setBackgroundRole(QPalette::Window);
    Form.btnCloseMyDesktop->setEnabled(false);
    Form.btnCloseMyDesktopUser->setEnabled(false);
    Form.myDesktopPanel->setVisible(false);
    Form.MarkFunctionButton(Form.btnViewDesktop);
    PDesktopHost.SetGAllowView(false);
    PDesktopHost.SetGAllowView_Super(false);
    PDesktopHost.SetGCaptureAllMonitors(false);
    PDesktopHost.SetGUseMirrorDriver(false);
    PDesktopHost.CaptureRestart();
}

// Only asks the host to close each desktop; the rows go and sharing stops when
// PDesktopHostUserLeft is called for the users.
void TControlMainFormSharing::btnCloseMyDesktopClick()
{
    // The names first: each close may change the list.
    for (const QString &user : ConnectedUsers())
        PDesktopHost.CloseDesktopFor(user, this);
}

void TControlMainFormSharing::btnCloseMyDesktopUserClick()
{
    const QTreeWidgetItem *item = Form.eConnected->currentItem();
    if (!item || !item->parent() || item->text(0).isEmpty()) {
        Form.Beep();
        return;
    }
    // text() returns a copy, so the name stays valid during the call even if the row is deleted
    // meanwhile.
    PDesktopHost.CloseDesktopFor(item->text(0), this);
}

void TControlMainFormSharing::eConnectedSelectItem()
{
    const QTreeWidgetItem *item = Form.eConnected->currentItem();
    Form.btnCloseMyDesktop->setEnabled(!ConnectedItems().isEmpty());
    // The same condition as in btnCloseMyDesktopUserClick: a group row or an unnamed row cannot be
    // closed.
    Form.btnCloseMyDesktopUser->setEnabled(item && item->parent() && !item->text(0).isEmpty());
}
