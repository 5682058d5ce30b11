// The user's own presence in the main window: the tray icon with its tip, balloons and blinking,
// the status shown in the menus and labels, the unread-note count and its pop-up, the
// notification pop-ups, automatic away, the options and the server clock.
#include "client/MainWindow.h"
#include "client/MainWindowChrome.h"
#include "client/NamedTimer.h"
#include "contacts/ContactsServices.h"
#include "contacts/PlugInHostServices.h"
#include "conversations/ConversationServices.h"
#include "core/CommonClass.h"
#include "core/LogThread.h"
#include "core/RegInfo.h"
#include "core/SoundInfo.h"
#include "core/UserInfo.h"
#include "core/uFormBase.h"
#include "core/uNotifyPopup.h"
#include "history/HistoryServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace {

// One pop-up of this kind is open at a time: CreatePresence's hooks find it by this number to
// renew its text or close it.
constexpr int UnreadPopupKind = 8;
// The pop-up that Tm_LockTimer forces through while the lock holds back the unforced ones.
constexpr int LockPopupKind = 10;
const QString LockPopupText = QString::fromUtf8("메신저 잠금 상태입니다.\r\n해제하시려면 클릭하세요.");
const QString AutoRunName = QStringLiteral("Tavin Messenger");

// What the pop-ups' clicks ask of the window.
class TMainPopupServices final : public TNotifyPopupServices
{
public:
    // Keeps a plain reference, so the window must outlive this object; it does, because it owns it
    // through FPopupServices.
    explicit TMainPopupServices(TFrm_Main_Orlin &window)
        : FWindow(window)
    {}
    void OpenDialogWindow(const TArrBuddyInfo &buddies) override { FWindow.OpenDialogWindow(buddies); }
    void OpenMiniDialogWindow(const TArrBuddyInfo &buddies) override { FWindow.OpenMiniDialogWindow(buddies); }
    void OpenSendMsgWindow(const TArrBuddyInfo &buddies, bool forceNew) override
    {
        FWindow.OpenSendMsgWindow(buddies, forceNew);
    }
    void Mui_OpenClick() override { FWindow.Mui_OpenClick(nullptr); }
    void ShowOptionForm() override { FWindow.ShowOptionForm(&FWindow); }
    TFormBase *FindSendFileBySessionCode(const QString &code) override
    {
        // Null stands both for no window of that session and for one that is not a TFormBase.
        return qobject_cast<TFormBase *>(FWindow.Transfer().SendFileFindBySessionCode(code.toUtf8()));
    }
    TFormBase *FindRecvFileBySessionCode(const QString &code) override
    {
        return qobject_cast<TFormBase *>(FWindow.Transfer().RecvFileFindBySessionCode(code.toUtf8()));
    }
    void OpenUnreadMsgForms(int maxCount) override { FWindow.Conversations().OpenUnreadMsgForms(0, maxCount); }
    void ReadAllRecvMsgForms(int mode) override { FWindow.Conversations().ReadAllForms(mode); }
    TSoundInfo *Sounds() override { return UserInfo ? UserInfo->SoundInfo() : nullptr; }

private:
    TFrm_Main_Orlin &FWindow;
};

// The record a pop-up of that kind carries, from the untyped data of the services call.
TNotifyPopupData PopupData(int kind, const std::shared_ptr<void> &data)
{
    // The pointer has lost its type, so the kind alone decides the cast below. A caller must pass
    // a TBuddyInfo with kind 1, a QString with 3, 4, 5, 7 or 9 and a TNotifyPopupConfirmMsgData
    // with 11; another pairing is undefined behaviour. Null is sorted out before any cast.
    if (!data)
        return {};
    switch (kind) {
    case 1:
        return TNotifyPopupData::Buddy(static_cast<const TBuddyInfo *>(data.get()));
    case 2:
        // Kind 2 asks only that some data was given; its content is not read.
        return TNotifyPopupData::Marker();
    case 3:
    case 4:
    case 5:
    case 7:
    case 9:
        return TNotifyPopupData::Text(*static_cast<const QString *>(data.get()));
    case 11:
        return TNotifyPopupData::ConfirmMsg(*static_cast<const TNotifyPopupConfirmMsgData *>(data.get()));
    default:
        return {};
    }
}

// Milliseconds of a monotonic clock as a 32-bit count, as the system's tick count.
quint32 SystemTicks()
{
    // Starts at the first call, so the values mean something only as differences between two
    // calls.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    // The cast drops the upper bits: after 2^32 ms, about 49.7 days, the count begins at 0 again.
    return quint32(clock.elapsed());
}

} // namespace

// May run ahead of CreatePresence, which calls it again. The second call returns at once, so the
// tray state and its login timer stay the same objects.
void TFrm_Main_Orlin::CreateTrayState()
{
    if (FTrayState)
        return;
    // An icon set beforehand is kept; the Qt one is only the default.
    if (!FTray)
        FTray = std::make_unique<QtTrayIcon>();
    // Holds on to the user record and the icon, so both must exist by now.
    FTrayState = new TTrayState(*UserInfo, *FTray, this);
    // The login blinks the tray picture.
    FTm_Loging = FTrayState->Tm_Loging();
    SetTrayIcon(0, 0, NotLoggedInText);
}

// The order counts: TMyPresence needs the tray state, and the clicks can be connected only once
// the icon exists. UserInfo must be set before the call.
void TFrm_Main_Orlin::CreatePresence()
{
    CreateTrayState();
    FPopupServices = std::make_unique<TMainPopupServices>(*this);

    TMyPresence::THooks hooks;
    hooks.CheckStatusMenus = [this](int menuIndex) {
        // The const view keeps the loop from detaching, and so copying, a shared Qt container.
        for (QMenu *menu : std::as_const(FStatusMenus))
            CheckStatusMenuItem(*menu, menuIndex);
    };
    hooks.ShowLabels = [this](const QString &name, const QString &statusText, const QString &) {
        ShowMyLabels(name, statusText);
    };
    hooks.BroadcastMyStatus = [] {
        TFormBase::BroadcastMyStatus();
    };
    hooks.GetUnreadCount = [this] {
        return GetUnreadCount();
    };
    hooks.TopUnreadSender = [this] {
        QString name;
        if (FDmHistory)
            FDmHistory->GetSenderNameTopUnreadMSG(name);
        return name;
    };
    hooks.UnreadPopupOpen = [] {
        return TFrm_NotifyPopup::FindByKind(UnreadPopupKind) != nullptr;
    };
    // An open pop-up gets the new text instead of a second one beside it. A new one is not forced,
    // so none appears while the messenger is locked.
    hooks.ShowUnreadPopup = [this](const QString &text) {
        if (TFrm_NotifyPopup *open = TFrm_NotifyPopup::FindByKind(UnreadPopupKind))
            TFrm_NotifyPopup::SetMessageText(open, text);
        else
            ShowNotifyPopup(false, false, UnreadPopupKind, text, nullptr, false);
    };
    hooks.CloseUnreadPopup = [] {
        TFrm_NotifyPopup::CloseByKind(UnreadPopupKind);
    };
    hooks.ApplyLockToWindows = [this](bool locked) {
        ApplyLockToWindows(locked);
    };
    hooks.StoreLock = [this](bool) {
        TRegInfo::SetLock(RegContext());
    };
    hooks.LoginFormOnLock = [this](bool locked) {
        LoginFormOnLock(locked);
    };
    hooks.OpenMainWindow = [this] {
        Mui_OpenClick(nullptr);
    };
    FMyPresence = std::make_unique<TMyPresence>(*UserInfo, *FTrayState, std::move(hooks));

    // Without an idle source there is no automatic away. FAutoAway then stays unset, which is why
    // its later uses test it and IdleSeconds gives 0.
    if (FIdle)
        FAutoAway = new TAutoAway(
            *UserInfo, *FIdle, [this](const QByteArray &status) { SendCSN(false, status, QByteArray()); },
            [this] { MI_Tool_LockClick(); }, this);
    FTm_Lock = NamedTimer(this, "Tm_Lock", 100);
    connect(FTm_Lock, &QTimer::timeout, this, &TFrm_Main_Orlin::Tm_LockTimer);

    BuildTrayMenu();
    BuildMainMenu();
    // A double click on the icon or a click on its balloon opens the window.
    connect(FTray.get(), &TrayIcon::activated, this, [this] { Mui_OpenClick(nullptr); });
    connect(FTray.get(), &TrayIcon::balloonClicked, this, [this] { Mui_OpenClick(nullptr); });
    SetTrayIcon(0, 0, NotLoggedInText);
}

// Does nothing until the tray state and the user record exist. The second number is not used.
void TFrm_Main_Orlin::SetTrayIcon(int imageIndex, int, const QString &stateText)
{
    if (FTrayState && UserInfo)
        FTrayState->SetTrayIcon(imageIndex, stateText);
}

void TFrm_Main_Orlin::ShowTrayBalloon(int iconKind, int timeoutMs, const QString &text, const QString &title)
{
    // Longer texts are cut, so a text of 300 characters loses its last 45. No balloon is shown
    // while the icon is hidden.
    if (FTray && FTray->IsShown())
        FTray->ShowBalloon(title.left(63), text.left(255), iconKind, timeoutMs);
}

void TFrm_Main_Orlin::SetMyStatus(const QByteArray &status, const QString &statusMessage)
{
    if (FMyPresence)
        FMyPresence->SetMyStatus(status, statusMessage);
}

void TFrm_Main_Orlin::CheckNewMsg(bool showPopup)
{
    if (FMyPresence)
        FMyPresence->CheckNewMsg(showPopup);
}

int TFrm_Main_Orlin::GetUnreadCount()
{
    return FDmHistory ? FDmHistory->GetCountUnreadMSG() : 0;
}

// While the messenger is locked only a forced pop-up gets through. CreatePresence must have run,
// because the pop-up is given the services it made.
void TFrm_Main_Orlin::ShowNotifyPopup(bool autoClose, bool playSound, int kind, const QString &message,
                                      std::shared_ptr<void> data, bool force)
{
    if (!UserInfo || (!force && UserInfo->Locked))
        return;
    // A failure to build or show the pop-up ends in the log and does not reach the caller.
    try {
        // The pop-up takes the kind as 8 bits while PopupData sees the whole number, so kinds must
        // stay within 0 to 255.
        auto *popup = new TFrm_NotifyPopup(this, *FPopupServices, autoClose, playSound, quint8(kind), message,
                                           PopupData(kind, data));
        if (force)
            popup->ShowNoActivateAlways();
        else
            popup->ShowNoActivate();
        if (kind == UnreadPopupKind)
            QApplication::alert(popup);
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_Main_Orlin.ShowNotifyPopup > ") + e.what());
    }
}

void TFrm_Main_Orlin::Tm_LockTimer()
{
    // Stopped first, so that each start leads to one check and no further tick comes in while the
    // pop-up is being shown.
    FTm_Lock->stop();
    // The lock may have been lifted since the timer was started, and a lock pop-up that is already
    // open is left as it is.
    if (UserInfo && UserInfo->Locked && !TFrm_NotifyPopup::FindByKind(LockPopupKind))
        ShowNotifyPopup(false, false, LockPopupKind, LockPopupText, nullptr, true);
}

// With apply false nothing happens. Otherwise auto start and the stay-on-top state are applied
// whether or not the user is logged in.
void TFrm_Main_Orlin::ApplyOptions(bool apply)
{
    if (!apply || !UserInfo)
        return;
    // Login state 2 is the one state in which the common settings are handled and automatic away
    // runs; in the others it is switched off.
    if (UserInfo->LoginState == 2) {
        TRegInfo::SetCommonRegInfo(RegContext(), false);
        // The audio chat pair of this window opens only on a chat connection the window holds;
        // no chat gives it one, so there is nothing to start here.
        if (FAutoAway)
            FAutoAway->SetEnabled(true);
    } else if (FAutoAway) {
        FAutoAway->SetEnabled(false);
    }
    TCommonClass::SetAutoRun(AutoRunName, QCoreApplication::applicationFilePath(), UserInfo->AutoRun3);
    // The stay-on-top state again from its button.
    if (FChrome)
        FChrome->ReapplyStayOnTop();
}

void TFrm_Main_Orlin::ApplyTransparency(int value)
{
    if (FChrome)
        FChrome->ApplyTransparency(value);
}

void TFrm_Main_Orlin::ShowOptionForm(QWidget *owner)
{
    Contacts().ShowOptionForm(owner ? owner : this);
}

qint64 TFrm_Main_Orlin::IdleSeconds() const
{
    return FAutoAway ? FAutoAway->IdleSeconds() : 0;
}

QDateTime TFrm_Main_Orlin::GetServerTime()
{
    // Until SetServerTime has been given a valid time the caller gets an invalid QDateTime and
    // must test for it.
    if (!FServerTime.isValid())
        return {};
    // Unsigned arithmetic counts one wrap of the tick count: a smaller tick is 2^32 later.
    const quint32 elapsed = (FTicks ? FTicks() : SystemTicks()) - FServerTick;
    // With a stored tick of 4294967000 and a present one of 704, the difference comes to 296 + 704
    // = 1000 ms, so one second is added. A second wrap would go unnoticed, so the server time has
    // to be set again within about 49 days.
    return FServerTime.addMSecs(qint64(elapsed));
}

void TFrm_Main_Orlin::SetServerTime(const QDateTime &time)
{
    FServerTime = time;
    // The tick belongs to the time just stored and must come from the same source that
    // GetServerTime reads, or the difference between them means nothing.
    FServerTick = FTicks ? FTicks() : SystemTicks();
}
