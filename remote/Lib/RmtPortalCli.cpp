/*
 * Runs a portal session over two request modules: Get fetches messages, while Put carries the
 * outgoing queue, stored parameters, password changes and the logout. Both log in under one
 * session ID, but only the Get login sets FLoggedIn. SetActive(true) starts a chain in which
 * OnReturn handlers send the next request: User.Get if parameters are wanted, then Control, Host
 * or both, then Get repeatedly until a logout or error. FLock guards the login flag and queue
 * state and is released before requests or events are started. Failure handlers note a code per
 * module, which an abort turns into an error text.
 */
#include "remote/Lib/RmtPortalCli.h"

#include "core/CommonClass.h"
#include "core/LogThread.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QThread>
#include <QTimer>
#include <QUuid>

namespace {

bool IsError(const TRmtValue *value)
{
    // A missing value does not count as an error, so handlers that need a result test for null
    // themselves.
    return value && value->GetType() == TRmtValueKind::Exception;
}

std::unique_ptr<TRmtValue> ErrorValue(const QString &message)
{
    return std::make_unique<TRmtValue>(std::make_unique<TRmtExceptionValue>(message));
}

} // namespace

TRmtPortalCli::TRmtPortalCli(QObject *parent)
    : TAbsPortalClient(parent)
{
    for (TRmtClientModule *module : {&FGetModule, &FPutModule}) {
        module->SetAutoSessions(true);
        module->HyperThreading = true;
        module->OnLogin = [this](TRmtConnection *sender, TRmtValue *data) {
            FillLogin(sender, data);
        };
    }
    FGetModule.OnLoginResult = [this](TRmtConnection *s, TRmtValue *, TRmtValue *r) {
        LoginResult(true, s, r);
    };
    FPutModule.OnLoginResult = [this](TRmtConnection *s, TRmtValue *, TRmtValue *r) {
        LoginResult(false, s, r);
    };
    WatchFailures(FGetModule, FGetError, true);
    WatchFailures(FPutModule, FPutError, false);

    FResControl.OnReturn = [this](TRmtConnection *sender, TRmtValue *, TRmtValue *result) {
        if (IsError(result))
            return ErrorWithLogout(sender, result);
        // A logout may have come while Control was under way, so the login is tested again before
        // Host is sent.
        if (IsLoggedIn()) {
            FGetModule.Data()->NewFunction(QStringLiteral("Host"))->SetBoolean(QStringLiteral("on"), true);
            FGetModule.Call(&FResHost, true, sender);
        }
    };
    FResHost.OnReturn = [this](TRmtConnection *sender, TRmtValue *, TRmtValue *result) {
        if (IsError(result))
            return ErrorWithLogout(sender, result);
        DoStart(sender, result);
        if (IsLoggedIn())
            SendGet(sender, true);
    };
    FResGet.OnReturn = [this](TRmtConnection *sender, TRmtValue *, TRmtValue *result) {
        // Tested before the error, so a Get that fails after a logout ends silently. An answer
        // that is no record is skipped and the next Get still goes out; the login is tested once
        // more below because handling the answer may have ended the session.
        if (!IsLoggedIn())
            return;
        if (IsError(result))
            return ErrorWithLogout(sender, result);
        if (result && result->GetType() == TRmtValueKind::Record)
            HandleGetAnswer(sender, *result->GetRecord());
        if (IsLoggedIn())
            SendGet(sender, true);
    };
    FResPut.OnReturn = [this](TRmtConnection *sender, TRmtValue *, TRmtValue *result) {
        // A failed Put stops the sending but leaves FLoggedIn set, so the Get chain runs on.
        if (IsError(result)) {
            {
                std::lock_guard guard(FLock);
                FSending = false;
            }
            FLoadingParams = false;
            FParamsLoaded = false;
            return DoError(sender, result);
        }
        std::unique_lock lock(FLock);
        // FSending stays set while SendQueue carries on. After a logout, or with FHoldCount above
        // 0, it is cleared instead, so that the queue does not count as being sent.
        if (FLoggedIn && FHoldCount == 0) {
            lock.unlock();
            SendQueue(sender, true);
            return;
        }
        FSending = false;
    };
    FResPut.RequestAborted = [this](TRmtConnection *, TRmtValue *, TRmtValue *) {
        std::lock_guard guard(FLock);
        FSending = false;
    };
    FResLogout.OnReturn = [this](TRmtConnection *sender, TRmtValue *, TRmtValue *result) {
        FLoadingParams = false;
        FParamsLoaded = false;
        {
            std::lock_guard guard(FLock);
            FLoggedIn = false;
        }
        if (IsError(result))
            DoFatalError(sender, result);
        else
            DoLogOut(sender);
    };
    FResParamsGet.OnReturn = [this](TRmtConnection *sender, TRmtValue *, TRmtValue *result) {
        if (IsError(result))
            return ErrorOnly(sender, result);
        if (!result || result->GetType() != TRmtValueKind::Record)
            return;
        // The parameters are handed out before Register starts the Get module. The exchange lets
        // one answer start it once; a plain reload finds FLoadingParams false and only updates the
        // parameters.
        FParamsLoaded = true;
        DoParams(sender, result);
        if (FLoadingParams.exchange(false))
            Register(nullptr, false, true);
    };
    FResParams.OnReturn = [this](TRmtConnection *sender, TRmtValue *, TRmtValue *result) {
        if (IsError(result))
            ErrorOnly(sender, result);
    };
    FResChangePwd.OnReturn = [this](TRmtConnection *sender, TRmtValue *, TRmtValue *result) {
        CallDataEvent(
            sender, QStringLiteral("ChangedPassword"), result,
            [this](TRmtValue *value) {
                // An error answer and a normal one are shown through the same event. If the text
                // cannot be read, the exception is swallowed and the message is empty.
                QString text;
                try {
                    text = IsError(value) ? value->GetException() : value ? value->GetText() : QString();
                } catch (const std::exception &) {
                }
                OnInformationMessage(this, text);
            },
            bool(OnInformationMessage));
    };
    ResetSession();
}

TRmtPortalCli::~TRmtPortalCli()
{
    FAutoCloseTimer.stop();
    FPingTimer.stop();
    // The loop counts on SetClient(nullptr) taking the module off FModules; otherwise it would
    // meet the same first entry for ever.
    while (FModules.Count() > 0)
        FModules.Get(0)->SetClient(nullptr);
}

void TRmtPortalCli::WatchFailures(TRmtClientModule &module, std::atomic<int> &code, bool getSide)
{
    // Each request starts out as a failed connection, so an abort that comes before a more exact
    // event reports -1. The code is captured by reference and has to outlive the module's
    // handlers.
    module.OnBeginRequest = [&code](TRmtConnection *) {
        code = -1;
    };
    module.OnConnectLost = [&code](TRmtConnection *) {
        code = -1;
    };
    module.OnEncryptNotSupported = [&code](TRmtConnection *) {
        code = -2;
    };
    module.OnEncryptRequired = [&code](TRmtConnection *) {
        code = -3;
    };
    module.OnEncryptWrongKey = [&code](TRmtConnection *) {
        code = -4;
    };
    module.OnResponseReject = [&code](TRmtConnection *) {
        code = -5;
    };
    module.OnResponseError = [&code](TRmtConnection *sender) {
        if (sender && sender->Response())
            code = sender->Response()->StatusCode;
    };
    module.OnResponseAbort = [this, getSide](TRmtConnection *sender) {
        Aborted(getSide, sender);
    };
}

QString TRmtPortalCli::FailureText(int code)
{
    switch (code) {
    case -1:
        return QStringLiteral("게이트웨이에 연결할 수 없습니다.");
    case -2:
        return QStringLiteral("게이트웨이는 해당 암호화를 지원하지 않습니다.");
    case -3:
        return QStringLiteral("게이트웨이는 암호화가 필요합니다.");
    case -4:
        return QStringLiteral("암호화/보안 키가 다릅니다.");
    case -5:
        return QStringLiteral("게이트웨이에서 응답이 거부되었습니다.");
    default:
        // Other codes are the response status kept by OnResponseError; 404, for example, appears
        // as "(code 404)".
        return QStringLiteral("게이트웨이에서 응답이 잘못되었습니다.(code %1).").arg(code);
    }
}

void TRmtPortalCli::Aborted(bool getSide, TRmtConnection *sender)
{
    if (sender)
        sender->CloseSession();
    // The error value lives only until this method returns, so a handler must not keep the
    // pointer. A Get abort also clears the login; a Put abort leaves it.
    const auto error = ErrorValue(FailureText(getSide ? FGetError.load() : FPutError.load()));
    if (getSide)
        ErrorWithLogout(sender, error.get());
    else
        ErrorOnly(sender, error.get());
}

void TRmtPortalCli::ErrorWithLogout(QObject *sender, TRmtValue *data)
{
    FLoadingParams = false;
    FParamsLoaded = false;
    {
        std::lock_guard guard(FLock);
        FLoggedIn = false;
    }
    DoError(sender, data);
}

void TRmtPortalCli::ErrorOnly(QObject *sender, TRmtValue *data)
{
    FLoadingParams = false;
    FParamsLoaded = false;
    DoError(sender, data);
}

QString TRmtPortalCli::NewSessionId()
{
    const QUuid uuid = QUuid::createUuid();
    if (uuid.isNull())
        return QString();
    // Zero padding fixes the length at 8 + 4 + 4 + 8 * 2 = 32 hex digits without dashes or braces.
    // A null UUID gives an empty ID.
    QString id = QStringLiteral("%1%2%3")
                     .arg(uuid.data1, 8, 16, QLatin1Char('0'))
                     .arg(uuid.data2, 4, 16, QLatin1Char('0'))
                     .arg(uuid.data3, 4, 16, QLatin1Char('0'));
    for (unsigned char byte : uuid.data4)
        id += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
    return id;
}

QString TRmtPortalCli::LocalAddressList()
{
    // This lookup blocks the calling thread until it is answered. Only the first IPv4 address is
    // taken, with a comma after it; without one the text is empty.
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress &address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString() + QLatin1Char(',');
    }
    return QString();
}

// Brings both modules back to the state before a login. It turns automatic login on again after
// Logout or ChangePassword switched it off, and sets the first-login retry count, which
// LoginResult later replaces. The name, password and loaded parameters are kept.
void TRmtPortalCli::ResetSession()
{
    FSessionID = NewSessionId();
    {
        std::lock_guard guard(FLock);
        FSequence = 0;
        FHoldCount = 0;
        FSending = false;
        FPrepared = false;
        FQueue.reset();
        FLastTarget.clear();
        FLastIsGroup = false;
        FLastIsArray = false;
        FLoggedIn = false;
    }
    FGetError = -1;
    FPutError = -1;
    for (TRmtClientModule *module : {&FGetModule, &FPutModule}) {
        module->ScheduleSessionReset();
        module->SetAutoLogin(true);
        module->AutoRepost = RetryFirstLogin;
    }
}

void TRmtPortalCli::FillLogin(TRmtConnection *sender, TRmtValue *data)
{
    // FLoggedIn follows the Get login alone, so the Put module's first login is also sent as
    // ReLogin when Get is already in, and then leaves out the workstation details.
    const bool relogin = IsLoggedIn();
    TRmtFunctionInfo *call = data->NewFunction(relogin ? QStringLiteral("ReLogin") : QStringLiteral("Login"));
    call->SetText(QStringLiteral("user"), FLoginUserName);
    call->SetText(QStringLiteral("pwd"), FLoginPassword);
    call->SetString(QStringLiteral("id"), FSessionID.toLatin1());
    if (!relogin) {
        call->SetString(QStringLiteral("UserName"), TCommonClass::GetLoginUserName().toUtf8());
        call->SetText(QStringLiteral("IP"), LocalAddressList());
        call->SetText(QStringLiteral("ComputerName"), TCommonClass::GetLocalComputerName());
    }
    call->SetText(QStringLiteral("ClientVersion"), Version_Portal());
    if (OnCustomLoginData)
        OnCustomLoginData(sender, data);
}

void TRmtPortalCli::LoginResult(bool getSide, TRmtConnection *sender, TRmtValue *result)
{
    if (!result || IsError(result)) {
        const QString text = result ? result->GetException() : QString();
        FLoadingParams = false;
        FParamsLoaded = false;
        if (getSide) {
            std::lock_guard guard(FLock);
            FLoggedIn = false;
        }
        // The comparison ignores case, so "Logged out" is an ordinary error; other texts, and a
        // missing result, are fatal.
        if (text.toUpper() == QStringLiteral("LOGGED OUT"))
            DoError(sender, result);
        else
            DoFatalError(sender, result);
        return;
    }
    if (!getSide) {
        FPutModule.AutoRepost = RetryOtherCalls;
        return;
    }
    {
        std::lock_guard guard(FLock);
        // A repeated login in a running session stops here, so DoLogIn is run once for each
        // session.
        if (FLoggedIn)
            return;
        FLoggedIn = true;
    }
    FGetModule.AutoRepost = RetryOtherCalls;
    DoLogIn(sender);
}

bool TRmtPortalCli::IsLoggedIn() const
{
    std::lock_guard guard(FLock);
    return FLoggedIn;
}

bool TRmtPortalCli::GetActive() const
{
    return IsLoggedIn();
}

void TRmtPortalCli::SetActive(bool value)
{
    {
        // The user list is dropped on both activation and deactivation. The lock ends with this
        // block, so it is not held during the long wait in Logout.
        std::lock_guard guard(FUsersLock);
        FLoggedUsers.Clear();
    }
    if (!value) {
        Logout();
        return;
    }
    if (IsLoggedIn())
        return;
    // The parameters travel over Put first, and FResParamsGet calls Register when they arrive.
    // FLoadingParams must be set before the request goes out, or a quick answer would not continue
    // the chain.
    if (GwStoreParams && !FParamsLoaded) {
        ResetSession();
        FLoadingParams = true;
        SetGParamsLoaded(true);
        return;
    }
    ResetSession();
    Register(nullptr, false);
}

void TRmtPortalCli::Register(TRmtConnection *sender, bool calledInEvent, bool afterParams)
{
    if (afterParams && !FUserVisible && !FUserNotify) {
        // After the stored parameters with neither registration the Get channel starts at once.
        SendGet(sender, calledInEvent);
        return;
    }
    // With both flags set, Control goes first and FResControl sends Host after it. With only
    // FUserVisible it is Host alone, otherwise Control alone, and FResHost then goes straight on
    // to Get.
    const bool both = FUserVisible && FUserNotify;
    const QString function = FUserVisible && !FUserNotify ? QStringLiteral("Host") : QStringLiteral("Control");
    FGetModule.Data()->NewFunction(function)->SetBoolean(QStringLiteral("on"), true);
    FGetModule.Call(both ? &FResControl : &FResHost, calledInEvent, sender);
}

void TRmtPortalCli::SendGet(TRmtConnection *sender, bool calledInEvent)
{
    int sequence;
    {
        // The lock covers only the number, not the call, because the handlers of the answer take
        // FLock themselves.
        std::lock_guard guard(FLock);
        sequence = NextSequence();
    }
    FGetModule.Data()->NewFunction(QStringLiteral("Get"))->SetInteger(QStringLiteral("x"), sequence);
    FGetModule.Call(&FResGet, calledInEvent, sender);
}

void TRmtPortalCli::Logout()
{
    {
        std::lock_guard guard(FLock);
        if (!FLoggedIn)
            return;
        // Cleared before anything is sent, so a Get answer arriving during the wait starts no
        // further Get. Automatic login goes off next, to keep the modules from opening a new
        // session while this one closes.
        FLoggedIn = false;
    }
    FGetModule.SetAutoLogin(false);
    FPutModule.SetAutoLogin(false);
    TRmtFunctionInfo *call = FPutModule.Data()->NewFunction(QStringLiteral("Logout"));
    call->SetText(QStringLiteral("user"), FLoginUserName);
    call->SetText(QStringLiteral("pwd"), FLoginPassword);
    FPutModule.Call(&FResLogout);
    const qint64 start = Clock();
    WaitIdle(FPutModule.Client());
    // Get is waited for only if Put went idle within the limit, so both waits together stay near
    // twice LogoutWaitLimitMs at worst.
    if (Clock() - start < LogoutWaitLimitMs)
        WaitIdle(FGetModule.Client());
    ResetSession();
}

void TRmtPortalCli::WaitIdle(TRmtConnection *connection)
{
    if (connection)
        WaitWhile([connection] { return !connection->Idle(); }, LogoutWaitLimitMs);
}

void TRmtPortalCli::WaitWhile(const std::function<bool()> &busy, qint64 limitMs)
{
    const qint64 start = Clock();
    // Events keep being served (synchronised steps of the workers among them), user input is not.
    while (busy() && Clock() - start < limitMs) {
        // A foreign thread just sleeps. The object's own thread has to serve events in 10 ms
        // slices, or work that waits for this thread could not finish and busy would hold until
        // the limit.
        if (QThread::currentThread() != thread()) {
            QThread::msleep(10);
            continue;
        }
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

QString TRmtPortalCli::GetLoginUserName() const
{
    return FLoginUserName;
}

void TRmtPortalCli::SetLoginUserName(const QString &name)
{
    // Has to come before the change, since the Logout request carries the old name. The reset
    // below is still needed because Logout returns early, without one, when nobody is logged in.
    Logout();
    FLoginUserName = name.trimmed();
    ResetSession();
}

void TRmtPortalCli::SetLoginPassword(const QString &password)
{
    Logout();
    FLoginPassword = password.trimmed();
    ResetSession();
}

void TRmtPortalCli::SetUserVisible(bool value)
{
    if (value == FUserVisible)
        return;
    // The old session ends under the old setting; the new one is read by Register at the next
    // activation.
    Logout();
    FUserVisible = value;
}

void TRmtPortalCli::SetUserNotify(bool value)
{
    if (value == FUserNotify)
        return;
    Logout();
    FUserNotify = value;
}

void TRmtPortalCli::SetDataEncrypt(int value)
{
    // Encryption and address settings go to both modules alike, because each makes its own
    // connection and login.
    FGetModule.SetEncryptionKey(value);
    FPutModule.SetEncryptionKey(value);
}

void TRmtPortalCli::SetDataSecureKey(const QString &key)
{
    FGetModule.SecureKey = key;
    FPutModule.SecureKey = key;
}

void TRmtPortalCli::SetDataForceEncrypt(bool value)
{
    FGetModule.SetForceEncryption(value);
    FPutModule.SetForceEncryption(value);
}

void TRmtPortalCli::SetModuleFileName(const QByteArray &path)
{
    FGetModule.SetModuleFileName(path);
    FPutModule.SetModuleFileName(path);
}

void TRmtPortalCli::SetModuleHost(const QByteArray &host)
{
    FGetModule.SetModuleHost(host);
    FPutModule.SetModuleHost(host);
}

std::unique_ptr<TRmtRecord> TRmtPortalCli::LoggedUserInfo(const QString &user) const
{
    std::lock_guard guard(FUsersLock);
    auto *record = dynamic_cast<const TRmtRecord *>(FLoggedUsers.GetObject(user));
    if (!record)
        return nullptr;
    // The copy is made under FUsersLock and belongs to the caller, so it stays valid when
    // SetActive clears the list.
    return std::unique_ptr<TRmtRecord>(static_cast<TRmtRecord *>(record->copyOf().release()));
}

void TRmtPortalCli::SetGParamsLoaded(bool value)
{
    if (!value) {
        FParamsLoaded = false;
        return;
    }
    // Setting true only asks for the parameters; FParamsLoaded becomes true when FResParamsGet
    // receives a record.
    FPutModule.Data()->NewFunction(QStringLiteral("User.Get"));
    FPutModule.Call(&FResParamsGet);
}

void TRmtPortalCli::StoreGParam(QObject *, const QString &name, TRmtValuePtr value)
{
    // Only while the Put connection has a session.
    if (!FPutModule.Client() || !FPutModule.Client()->Session())
        return;
    CallStoredParam(QStringLiteral("User.Set"), name, std::move(value));
}

void TRmtPortalCli::AddGParamItems(QObject *, const QString &name, std::unique_ptr<TRmtRecord> items)
{
    CallStoredParam(QStringLiteral("User.Add"), name, std::move(items));
}

void TRmtPortalCli::DelGParamItems(QObject *, const QString &name, std::unique_ptr<TRmtRecord> items)
{
    CallStoredParam(QStringLiteral("User.Del"), name, std::move(items));
}

void TRmtPortalCli::CallStoredParam(const QString &function, const QString &name, TRmtValuePtr value)
{
    // The request data takes over the value, and it must be filled in before Call sends it.
    // Answers go to FResParams, which reports errors only.
    FPutModule.Data()->NewFunction(function)->SetAsObject(name, std::move(value));
    FPutModule.Call(&FResParams);
}

void TRmtPortalCli::ChangePassword(QObject *, const QString &userName, const QString &oldPassword,
                                   const QString &newPassword)
{
    // Stays off for the Put module until the next ResetSession.
    FPutModule.SetAutoLogin(false);
    TRmtFunctionInfo *call = FPutModule.Data()->NewFunction(QStringLiteral("ChangePwd"));
    call->SetText(QStringLiteral("username"), userName);
    call->SetText(QStringLiteral("oldpassword"), oldPassword);
    call->SetText(QStringLiteral("newpassword"), newPassword);
    FPutModule.Call(&FResChangePwd);
}

void TRmtPortalCli::RunSynced(QObject *sender, const std::function<void()> &step)
{
    // A sender that is null or no connection gives null here, and the step then runs directly on
    // the calling thread, as it does on the object's own thread.
    auto *connection = dynamic_cast<TRmtConnection *>(sender);
    if (AutoSyncEvents && connection && QThread::currentThread() != thread())
        connection->Sync(step);
    else
        step();
}
