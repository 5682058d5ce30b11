// The main window's life: creation in a fixed order, hiding on close, the common shutdown, the
// start and end banners, old log removal and the organisation list of the service INI.
#include "client/BuddyCommands.h"
#include "client/DeferredStart.h"
#include "client/FileIcons.h"
#include "client/LocalListeners.h"
#include "client/MainLinksHost.h"
#include "client/MainMessageBoxHost.h"
#include "client/MainWindow.h"
#include "client/MainWindowErrors.h"
#include "client/MessageServerFlush.h"
#include "client/NamedTimer.h"
#include "client/ServiceOpeners.h"
#include "contacts/PlugInHostServices.h"
#include "conversations/ConversationServices.h"
#include "conversations/NoticePopupServices.h"
#include "conversations/NoticePopups.h"
#include "core/CommonClass.h"
#include "core/IniFile.h"
#include "core/IniMessengerInfo.h"
#include "core/LogThread.h"
#include "core/RegInfo.h"
#include "core/SkinInfo.h"
#include "core/SoundInfo.h"
#include "core/UserInfo.h"
#include "core/WorkArea.h"
#include "core/uFormBase.h"
#include "history/DmHistory.h"
#include "history/HistoryServices.h"
#include "platform/Messages.h"
#include "platform/Programs.h"
#include "platform/Registry.h"
#include "protocol/CSocket_CT_DS.h"
#include "protocol/CSocket_CT_MS.h"
#include "protocol/CSocket_CT_SS.h"
#include "protocol/UserStores.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>
#include <stdexcept>

const QString TFrm_Main_Orlin::ClassName = QStringLiteral("TFrm_Main_Orlin");
const QString TFrm_Main_Orlin::MainCaption = QString::fromUtf8("Tavin군 메신저");
const QString TFrm_Main_Orlin::MessengerTag = QStringLiteral("Tavin Messenger");
const QString TFrm_Main_Orlin::NotLoggedInText = QString::fromUtf8("로그인되어있지 않음");
const QString TFrm_Main_Orlin::SettingsStoreRecoveredText =
    QStringLiteral("설정 정보 파일이 손상되어 새로 만들었습니다. 설정이 기본값으로 돌아갔습니다.\r\n"
                   "손상된 파일은 다음 위치에 보관되었습니다.");

namespace {

const QString NoSkinText = QString::fromUtf8("유효한 스킨이 존재하지 않습니다. 프로그램을 종료합니다.");
// The window stands here while it is parked off screen; such a position is not stored.
constexpr int HiddenPosition = -1000000;

} // namespace

TFrm_Main_Orlin::TFrm_Main_Orlin(TMainWindowEnvironment environment)
    : FEnv(std::move(environment))
{
    if (!FEnv.MakeAppInfo)
        FEnv.MakeAppInfo = [] {
            return MakeAppInfo();
        };
    if (!FEnv.Today)
        FEnv.Today = [] {
            return QDate::currentDate();
        };
    if (!FEnv.AskYesNo)
        FEnv.AskYesNo = [this](const QString &text) {
            QMessageBox box(QMessageBox::Question, MainCaption, text, QMessageBox::Yes | QMessageBox::No, this);
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
            return box.exec() == QMessageBox::Yes;
        };
    if (!FEnv.ShowInfo)
        FEnv.ShowInfo = [](const QString &caption, const QString &text) {
            QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok);
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
            box.exec();
        };
    BindServices();
    CreateOpeners();
    FFileIcons = std::make_unique<TFileIconList>();
    // Closed until a transfer or a voice chat asks for them.
    FLocalListeners = new TLocalListeners(ClassName, FEnv.PeerServerPorts, this);
    FTray = std::move(FEnv.Tray);
    FIdle = std::move(FEnv.Idle);
    setObjectName(ClassName);
    FormCreate();
}

TFrm_Main_Orlin::~TFrm_Main_Orlin()
{
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("OnDestroy"));
    ShutDown();
}

void TFrm_Main_Orlin::BindServices()
{
    // Given by the program's composition (ProgramEntry::MakeMainWindow), or by a test's fakes.
    CreateNoticePopups();
    if (!FEnv.Conversations || !FEnv.Contacts || !FEnv.Transfer)
        throw std::invalid_argument("TFrm_Main_Orlin needs its conversation, contacts and transfer services");
    FConversations = FEnv.Conversations;
    FContacts = FEnv.Contacts;
    FTransfer = FEnv.Transfer;
}

PlugInHostServices *TFrm_Main_Orlin::PlugInHost() const
{
    return UserInfo ? UserInfo->Store<PlugInHostServices>() : nullptr;
}

void TFrm_Main_Orlin::FormCreate()
{
    FFormCreated = false;
    resize(DefaultClientWidth, DefaultClientHeight);
    setWindowTitle(MainCaption);
    QApplication::setApplicationDisplayName(QString());

    // Folders, old files and the start banner.
    const TAppInfo info = FEnv.MakeAppInfo();
    SetAppInfo(info);
    ForceDataFolders(info);
    DeleteUserLog();
    GetSystemInfoToString();

    ResetCommandState();
    IsLogonAnswer = -1;
    FCmdLineLogin = false;

    delete UserInfo;
    UserInfo = new TUserInfo(font(), TCommonClass::GetSpecialFolderPath(TCommonClass::SpecialFolder::Documents, false));
    UserInfo->SetSoundInfo(std::make_unique<TSoundInfo>(FEnv.Sounds));
    UserInfo->SetSkinInfo(std::make_unique<TSkinInfo>(AppInfo.AppDir, FEnv.IdentificationText));
    // The links, saved notes and the notes and data packets being put together by the receive
    // threads belong to the login.
    // The plug-in host goes first: at logout plug-ins close before the stores they may read.
    if (FEnv.MakePlugInHost)
        if (std::unique_ptr<PlugInHostServices> host = FEnv.MakePlugInHost(*this))
            UserInfo->InstallStore(std::move(host));
    InstallUserStores(*UserInfo);

    QString id, password, kind;
    if (!ParseCommandLine(nullptr, id, password, kind)) {
        EndApplication();
        return;
    }

    TRegInfo::GetCommonRegInfo(RegContext(), true);
    if (FCmdLineLogin)
        UserInfo->LoginID = id; // a password given on the command line is never taken

    if (UserInfo->SkinInfo()->Skins().empty()) {
        FEnv.ShowInfo(MainCaption, NoSkinText);
        EndApplication();
        return;
    }

    if (FCmdUpdate) {
        TRegInfo::AfterUpdate(RegContext());
        const QString restoredKind = UserInfo->LoginKind;
        if ((restoredKind == QLatin1String("W") || restoredKind == QLatin1String("L")) &&
            !UserInfo->LoginID.isEmpty()) {
            FCmdLineLogin = true;
            id = UserInfo->LoginID;
            kind = restoredKind;
        }
    }
    FOpenForm = UserInfo->OpenForm;

    // What the login form shows comes first: the skin, the tray picture and the form itself,
    // painted before the rest of the program is made behind it.
    UserInfo->SkinInfo()->SetSkinIndex(UserInfo->UseSkinID);
    TFormBase::SetSkinInfo(UserInfo->SkinInfo());
    CreateTrayState();
    if (!FCmdLineLogin) {
        Logout(true);
        PaintLoginFormNow();
    }

    // The commands of other programs.
    FCommandWindow = new platform::ProgramWindow(ClassName, MainCaption, this, this);
    FCommandWindow->setCopyDataHandler(
        [this](quint32 dwData, const QByteArray &data) { return CopyDataReceived(dwData, data); });
    // Asked whether this user is signed in, the program answers even while it waits for another
    // program; every other command waits for that call to end.
    FCommandWindow->setQuestionTest([](quint32 dwData, const QByteArray &data) {
        const QStringList lines = SplitCommandText(data);
        return dwData == CopyDataCommand && lines.size() == 3 &&
               lines[1].compare(QLatin1String("/islogon"), Qt::CaseInsensitive) == 0;
    });
    if (!FCommandWindow->isListening())
        LogMainWindowError(QStringLiteral("FormCreate"),
                           QStringLiteral("commands of other programs cannot be received"));

    PrepareControls();
    FFormCreated = true;
    TellRegistryRecoveries();

    FIniMessengerInfo = std::make_unique<TIniMessengerInfo>(*UserInfo, *this);
    FIniMessengerInfo->URL = TIniMessengerInfo::MakeURL(FEnv.WebServer);

    // The data modules come before the connections: the session link stores into the history.
    if (FEnv.MakeHistory)
        FDmHistory = FEnv.MakeHistory();
    // What the history cannot write yet is told in a corner notice, never in a box that waits.
    if (auto *history = dynamic_cast<TDmHistory *>(FDmHistory.get()))
        history->SetTroubleNotice([this](const QString &text) {
            ShowNotifyPopup(true, false, HistoryTroublePopupKind, text, nullptr, true);
        });
    if (FEnv.MakeFileEncrypt)
        FDmFileEncrypt = FEnv.MakeFileEncrypt();

    FSocket_DS = new TCSocket_CT_DS(this, *UserInfo, FEnv.ServiceDeskLine);
    FSocket_DS->OnConnectFail = [this](TCSocket *s) {
        OnDSConnectFail(s);
    };
    FSocket_DS->OnLoginFail = [this](TCSocket *s) {
        OnDSLoginFail(s);
    };
    FSocket_SS = new TCSocket_CT_SS(this, *UserInfo, *this, FDmHistory.get());
    FSocket_SS->OnConnectFail = [this](TCSocket *s) {
        OnSSConnectFail(s);
    };
    FSocket_SS->OnLoginFail = [this](TCSocket *s) {
        OnSSLoginFail(s);
    };

    FTm_LoginLimit = NamedTimer(this, "Tm_LoginLimit", 30000);
    FTm_AutoLogin = NamedTimer(this, "Tm_AutoLogin", 500);
    connect(FTm_AutoLogin, &QTimer::timeout, this, &TFrm_Main_Orlin::Tm_AutoLoginTimer);
    CreateLoginRoad();
    CreatePresence();
    CreateSessionCommands();
    FStartTime = QDateTime::currentDateTime();

    FOrgList.clear();

    if (!FCmdLineLogin) {
        // The menus made after the logout above follow its state too.
        EnableItemsForLoginState();
        if ((FCmdRepair || FCmdUpdate || UserInfo->AutoLogin3) && !UserInfo->LoginID.isEmpty() &&
            !UserInfo->Password.isEmpty())
            FTm_AutoLogin->start();
    } else if (kind == QLatin1String("W") || kind == QLatin1String("L")) {
        IdOnlyLogin(id, kind, false);
    }
    DeferUntilLoginFormShows();
}

void TFrm_Main_Orlin::TellRegistryRecoveries()
{
    // A damaged settings store was replaced by a fresh one: the settings are back to their
    // defaults, which the person should hear once, with where the old file went.
    for (const QString &aside : platform::takeRegistryRecoveries()) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_Main_Orlin.FormCreate > damaged settings store moved to ") + aside);
        PostShowMessage(MainCaption, SettingsStoreRecoveredText + QStringLiteral("\r\n\r\n") + aside);
    }
}

TRegInfoContext TFrm_Main_Orlin::RegContext() const
{
    TRegInfoContext context{*UserInfo};
    context.Sounds = UserInfo->SoundInfo();
    context.Secrets = FEnv.Secrets;
    context.AudioDevices = FEnv.AudioDevices;
    context.SkinCount = UserInfo->SkinInfo() ? int(UserInfo->SkinInfo()->Skins().size()) : 1;
    return context;
}

void TFrm_Main_Orlin::EndApplication()
{
    // A second request (the desktop's TERM and HUP together, the menu during an end) is the same end.
    if (FApplicationEnding)
        return;
    FApplicationEnding = true;
    // One bound for the whole end: reading what the servers sent, and storing it. What reaches
    // the history meanwhile waits in memory and is stored together at the end's logout, however
    // slow the disk; what is not stored within the bound is kept for the next start.
    const QDeadlineTimer bound(msflush::LimitMs);
    // Every chat leaves its session first, as a window closed by the program does: its partners
    // hear it from the server instead of writing on to someone who is gone. The loop ends once
    // those lines are written, never much later.
    if (FConversations)
        FConversations->LeaveAllDialogs();
    // What the closing chats stored went in as they closed; from here on what arrives waits.
    if (auto *history = dynamic_cast<TDmHistory *>(FDmHistory.get()))
        history->HoldWritesUntilTheEnd(bound);
    // What the servers sent before the end is read and handed over meanwhile: a chat line among
    // it is stored like one whose window is gone, and a note stays unacknowledged, to be offered
    // again at the next sign-in.
    // Before the event loop runs, the entry sees the flag; inside it, the loop ends. Not quit():
    // that asks every shown window to close first, and this window (and a chat) may refuse by
    // hiding, which would leave the program running.
    WhenServersRead(bound, [] {
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
}

QPixmap TFrm_Main_Orlin::Img_MainCaptionIcon()
{
    return TSkinInfo::BuiltInPicture(QStringLiteral("BMP_FORM_CAPTIONICON"));
}

QFont TFrm_Main_Orlin::Lbl_DefaultWriteFont()
{
    return font();
}

void TFrm_Main_Orlin::PrepareControls()
{
    TRegInfo::GetFormPosition(*this, DefaultClientWidth, DefaultClientHeight);
}

void TFrm_Main_Orlin::closeEvent(QCloseEvent *e)
{
    // Closing only hides the window: the program stays in the tray.
    e->ignore();
    if (isVisible()) {
        setWindowState(windowState() | Qt::WindowMinimized);
        hide();
    }
}

bool TFrm_Main_Orlin::event(QEvent *e)
{
    if (e->type() == platform::WindowMessageEvent::type()) {
        auto *m = static_cast<platform::WindowMessageEvent *>(e);
        if (FTakingLeftLines) {
            if (m->Msg == WM_RECV_MSG_PACKET)
                HandleThreadRecvMsgPacket(m->Payload.value<TRecvMsgPacket>());
            return true;
        }
        // Commands and server answers may fill the panels: they are built first.
        if (m->Msg >= WM_CMD_SENDMSG && m->Msg <= WM_CMD_LOGOUT) {
            CompleteStart();
            HandleCommandMessage(m->Msg, m->Payload.toString());
            return true;
        }
        if (m->Msg >= WM_SOCKET_RESULT && m->Msg <= WM_RECV_BOT_PACKET) {
            CompleteStart();
            HandleSocketMessage(m->Msg, m->WParam, m->Payload);
            return true;
        }
        if (m->Msg == platform::WM_CLOSE) {
            // Another program ends the messenger: through its own shutdown, so that queued log
            // and settings writes are kept.
            TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("WM_CLOSE"));
            TerminateApplication();
            return true;
        }
        if (m->Msg == WM_PLUGIN_UNLOAD) {
            // Posted by a plug-in that closed; its call into the host has returned by now.
            if (PlugInHostServices *host = PlugInHost())
                host->UnloadPlugIn(quintptr(m->WParam));
            return true;
        }
    }
    if (e->type() == QEvent::Show && !e->spontaneous()) {
        // Its design or remembered size may not fit a scaled screen; its caption must stay on it.
        const bool handled = QWidget::event(e);
        WorkArea::KeepInsideWhenShown(*this);
        return handled;
    }
    if (e->type() == QEvent::WindowActivate && FLastActiveWnd) {
        QWidget *last = FLastActiveWnd;
        FLastActiveWnd = nullptr;
        last->activateWindow();
    }
    return QWidget::event(e);
}

void TFrm_Main_Orlin::WMQueryEndSession()
{
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("WMQueryEndSession"));
    ShutDown();
}

void TFrm_Main_Orlin::ShutDown()
{
    // Every step clears what it freed, so a second run (session end, then destruction) finds
    // nothing left to do.
    FShuttingDown = true;
    // While the user and the history are still there.
    StoreChatLinesLeftAtTheEnd();
    // Steps not run yet are dropped; the pictures being copied are waited for.
    delete FDeferredStart;
    FDeferredStart = nullptr;
    if (FFormCreated)
        SaveFormState();
    FFormCreated = false;
    if (FTm_AutoLogin)
        FTm_AutoLogin->stop();
    if (UserInfo) {
        try {
            Logout(true);
        } catch (const std::exception &e) {
            LogMainWindowError(QStringLiteral("ShutDown"), QString::fromUtf8(e.what()));
        }
    }
    // The logout asked the pooled message-server connections to free themselves by a posted
    // command that a destroyed window never handles: free the rest now, while the user record
    // they refer to still exists.
    for (TCSocket_CT_MS *conn : findChildren<TCSocket_CT_MS *>(Qt::FindDirectChildrenOnly))
        delete conn;
    EndVncPrograms();
    EndRemoteViewer();
    delete FLoginForm;
    FServiceIni.reset();
    FLoginConnect.reset();
    delete FSocket_SS;
    FSocket_SS = nullptr;
    delete FSocket_DS;
    FSocket_DS = nullptr;
    FIniMessengerInfo.reset();
    TFormBase::SetSkinInfo(nullptr);
    delete UserInfo;
    UserInfo = nullptr;
    if (FTray)
        FTray->Remove();
    FDmHistory.reset();
    FDmFileEncrypt.reset();
    FOrgList.clear();
    RemoveInputHook();
    delete FCommandWindow;
    FCommandWindow = nullptr;
    if (!FShutDownDone) {
        FShutDownDone = true;
        LogProgramEnd(QString(), AppInfo.AppVersion);
    }
}

void TFrm_Main_Orlin::SaveFormState()
{
    if (pos() != QPoint(HiddenPosition, HiddenPosition))
        TRegInfo::SetFormPosition(*this);
    if (!AppInfo.DataDir.isEmpty())
        TCommonClass::DeleteFolder(AppInfo.DataDir + QStringLiteral("temp"), false);
}

void TFrm_Main_Orlin::InstallInputHook()
{
    // Without idle time the automatic away state stays off; everything else works.
    if (FIdle && !FIdle->Install())
        LogMainWindowError(QStringLiteral("InstallInputHook"),
                           QStringLiteral("Failed Install Dozar: no idle time from the display"));
}

void TFrm_Main_Orlin::RemoveInputHook()
{
    if (FIdle)
        FIdle->Remove();
}

void TFrm_Main_Orlin::ApplicationEvents1Exception(const QString &message)
{
    if (UserInfo && UserInfo->LoginState == 1)
        Logout(true);
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("Application Exception - ") + message);
    // A broken connection is not worth a restart here: the login is simply tried again.
    if (message.contains(QLatin1String("socket error"), Qt::CaseInsensitive) && UserInfo &&
        !UserInfo->LoginID.isEmpty() && FTm_AutoLogin)
        FTm_AutoLogin->start();
}

void TFrm_Main_Orlin::PostShowMessageAndTerminate(const QString &caption, const QString &text)
{
    QMetaObject::invokeMethod(
        this,
        [this, caption, text] {
            FEnv.ShowInfo(caption, text);
            EndApplication();
        },
        Qt::QueuedConnection);
}

void TFrm_Main_Orlin::GetSystemInfoToString()
{
    // The processor list and the network interfaces take a while to read; nothing on the login
    // form shows them. The start banner carries them too, so it is written from here, first.
    FSystemInfo = std::async(std::launch::async, [version = AppInfo.AppVersion] {
                      // The title is still empty here, as it always was in this banner.
                      LogProgramStart(QString(), version);
                      TSystemInfo info;
                      try {
                          info.Text = TCommonClass::GetSystemInfoToString();
                          QStringList ips;
                          TCommonClass::GetLocalIPList(ips);
                          for (QString &ip : ips)
                              ip = ip.trimmed();
                          info.LocalIPs = ips.join(QStringLiteral("\r\n"));
                      } catch (const std::exception &e) {
                          TLogThread::Log(QStringLiteral("ERROR"),
                                          QStringLiteral("GetSystemInfoToString - ") + QString::fromUtf8(e.what()));
                      }
                      return info;
                  }).share();
}

const TFrm_Main_Orlin::TSystemInfo &TFrm_Main_Orlin::SystemInfo() const
{
    static const TSystemInfo none;
    return FSystemInfo.valid() ? FSystemInfo.get() : none;
}

void TFrm_Main_Orlin::DeleteUserLog()
{
    try {
        const QDir folder(DataRoot(AppInfo) + AppInfo.LogSubDir);
        if (!folder.exists())
            return;
        const QDate oldestKept = FEnv.Today().addDays(-LogKeepDays);
        const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.log")}, QDir::Files);
        for (const QFileInfo &file : files) {
            if (file.lastModified().date() < oldestKept && !QFile::remove(file.filePath()))
                throw std::runtime_error(("cannot delete " + file.fileName()).toStdString());
        }
    } catch (const std::exception &e) {
        LogMainWindowError(QStringLiteral("DeleteUserLog"), QString::fromUtf8(e.what()));
    }
}

void TFrm_Main_Orlin::LoadOrganizationList(const QStringList &section)
{
    auto value = [&section](const QString &key) {
        for (const QString &line : section) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
                return line.mid(eq + 1).trimmed();
        }
        return QString();
    };
    FOrgList.clear();
    const QString numText = value(QStringLiteral("NUM_ORG"));
    if (numText.isEmpty())
        return;
    const std::optional<qint32> count = IniFile::ToInt32(numText);
    if (!count) {
        LogMainWindowError(
            QStringLiteral("LoadOrganizationList"),
            QStringLiteral("'%1' is not a valid integer value (NUM_ORG); no organisations").arg(numText));
        return;
    }
    // Missing keys give empty lines, so a count far beyond the section would only add blanks.
    const qint32 limit = qint32(section.size());
    if (*count > limit)
        LogMainWindowError(QStringLiteral("LoadOrganizationList"),
                           QStringLiteral("NUM_ORG %1 is more than the section holds; %2 read").arg(*count).arg(limit));
    for (qint32 n = 1; n <= qMin(*count, limit); ++n) {
        const QString suffix = QString::number(n);
        FOrgList << value(QStringLiteral("ORG_NAME") + suffix) << value(QStringLiteral("ORG_CODE") + suffix)
                 << value(QStringLiteral("SERVER_NO") + suffix);
    }
}
