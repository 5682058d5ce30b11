// The portal events: each goes to the modules in attach order, then through the log and the
// notifications to the application's handler.
#include "remote/Lib/PortalClient.h"

#include "core/LogThread.h"

#include <QMetaObject>

namespace {

// Gives the message of an exception value and the text of any other kind. A failed conversion
// yields an empty string, so reporting one error doesn't raise a second.
QString ErrorText(TRmtValue *data)
{
    if (!data || data->GetNull())
        return QString();
    try {
        return data->GetType() == TRmtValueKind::Exception ? data->GetException() : data->GetText();
    } catch (const std::exception &) {
        return QString();
    }
}

// The two-argument form of arg fills both places in one pass, so a "%1" or "%2" inside the
// exception text is left as it is.
void LogStageError(const QString &context, const std::exception &e)
{
    TLogThread::Log(QStringLiteral("ERROR"),
                    QStringLiteral("TAbsPortalClient.%1 > %2").arg(context, QString::fromUtf8(e.what())));
}

} // namespace

// Each module is cleared just before its own handler runs, so the handler already finds no active
// users.
void TAbsPortalClient::ClearModules(void (TRmtPModule::*handle)(QObject *), QObject *sender)
{
    for (TRmtPModule *module : FModules.Items()) {
        module->ClearActiveUsers();
        if (handle)
            (module->*handle)(sender);
    }
}

void TAbsPortalClient::DoLogIn(QObject *sender)
{
    FLoginTime = Clock();
    // Runs at once when the caller is on the client's thread and is queued to it otherwise, as the
    // timer must be started there.
    QMetaObject::invokeMethod(
        this, [this] { FAutoCloseTimer.start(); }, Qt::AutoConnection);
    for (TRmtPModule *module : FModules.Items())
        module->HandleLogIn(sender);
    CallEvent(
        sender, QStringLiteral("LogIn"), [this](TRmtValue *) { OnLogIn(this); }, bool(OnLogIn));
}

void TAbsPortalClient::DoLogOut(QObject *sender)
{
    // Reset before the modules are told: a CheckAutoClose that one of them triggers then returns
    // at once.
    FLoginTime = -1;
    QMetaObject::invokeMethod(
        this, [this] { FAutoCloseTimer.stop(); }, Qt::AutoConnection);
    ClearModules(&TRmtPModule::HandleLogOut, sender);
    CallEvent(
        sender, QStringLiteral("LogOut"), [this](TRmtValue *) { OnLogOut(this); }, bool(OnLogOut));
}

void TAbsPortalClient::DoError(QObject *sender, TRmtValue *data)
{
    // An error ends the login as a logout does: no login time, no timer, no active users.
    FLoginTime = -1;
    QMetaObject::invokeMethod(
        this, [this] { FAutoCloseTimer.stop(); }, Qt::AutoConnection);
    // Not done with ClearModules, because these handlers also take the data.
    for (TRmtPModule *module : FModules.Items()) {
        module->ClearActiveUsers();
        module->HandleError(sender, data);
    }
    CallDataEvent(
        sender, QStringLiteral("Error"), data, [this](TRmtValue *value) { OnError(this, ErrorText(value)); },
        bool(OnError));
}

void TAbsPortalClient::DoFatalError(QObject *sender, TRmtValue *data)
{
    FLoginTime = -1;
    QMetaObject::invokeMethod(
        this, [this] { FAutoCloseTimer.stop(); }, Qt::AutoConnection);
    for (TRmtPModule *module : FModules.Items()) {
        module->ClearActiveUsers();
        module->HandleFatalError(sender, data);
    }
    CallDataEvent(
        sender, QStringLiteral("FatalError"), data, [this](TRmtValue *value) { OnFatalError(this, ErrorText(value)); },
        bool(OnFatalError));
}

// Clears the active users but leaves the login time and the timer alone; those belong to DoLogIn.
void TAbsPortalClient::DoStart(QObject *sender, TRmtValue *data)
{
    for (TRmtPModule *module : FModules.Items()) {
        module->ClearActiveUsers();
        module->HandleStart(sender, data);
    }
    CallDataEvent(
        sender, QStringLiteral("Start"), data, [this](TRmtValue *value) { OnStart(this, value); }, bool(OnStart));
}

void TAbsPortalClient::DoParams(QObject *sender, TRmtValue *data)
{
    // Comes first so that the modules' HandleParams runs with the new access lists in place.
    LoadAccessParams(data);
    for (TRmtPModule *module : FModules.Items())
        module->HandleParams(sender, data);
    CallDataEvent(
        sender, QStringLiteral("Params"), data, [this](TRmtValue *value) { OnParams(this, value); }, bool(OnParams));
}

void TAbsPortalClient::DoUserLoggedIn(QObject *sender, const QString &user)
{
    for (TRmtPModule *module : FModules.Items())
        module->HandleUserLoggedIn(sender, user);
    // The modules have been told by now; without a handler the event ends here and reaches neither
    // the log nor the notifications.
    if (!OnUserLoggedIn)
        return;
    // Lives on the stack, so a receiver must not keep the pointer after CallDataEvent returns.
    TRmtValue data(std::make_unique<TRmtTextValue>(user));
    CallDataEvent(
        sender, QStringLiteral("UserLoggedIn"), &data, [this, user](TRmtValue *) { OnUserLoggedIn(this, user); }, true);
}

void TAbsPortalClient::DoUserLoggedOut(QObject *sender, const QString &user)
{
    for (TRmtPModule *module : FModules.Items())
        module->HandleUserLoggedOut(sender, user);
    if (!OnUserLoggedOut)
        return;
    TRmtValue data(std::make_unique<TRmtTextValue>(user));
    CallDataEvent(
        sender, QStringLiteral("UserLoggedOut"), &data, [this, user](TRmtValue *) { OnUserLoggedOut(this, user); },
        true);
}

// Packs the event into a record with "user", "group" and, when rec is given, a copy of it as
// "UserInfo". The copy is needed because rec is const and stays the caller's.
void TAbsPortalClient::FireGroupEvent(QObject *sender, const QString &event, const QString &group,
                                      const TRmtRecord *rec, const QString &user, const TRmtPortalGroupEvent &handler)
{
    TRmtValue data;
    TRmtRecord *fields = data.NewRecord();
    fields->SetText(QStringLiteral("user"), user);
    fields->SetText(QStringLiteral("group"), group);
    if (rec)
        fields->SetAsObject(QStringLiteral("UserInfo"), rec->copyOf());
    CallDataEvent(
        sender, event, &data,
        [this, handler](TRmtValue *value) {
            // The names are read back from the value handed over, so this must still be a record
            // with both fields.
            TRmtRecord *record = value->GetRecord();
            handler(this, record->GetText(QStringLiteral("group")), record->GetText(QStringLiteral("user")));
        },
        bool(handler));
}

void TAbsPortalClient::DoUserJoinedMyGroup(QObject *sender, const QString &group, const TRmtRecord *rec,
                                           const QString &user)
{
    {
        // The lock covers the update alone. Held while the modules run, it would deadlock a module
        // calling back into code that takes it, as std::mutex is not recursive.
        std::lock_guard guard(FGroupLock);
        // Null when there is no record, no such field or an object of another type; an empty
        // record is then stored, so the user still counts as known.
        auto *info = rec ? dynamic_cast<const TRmtRecord *>(rec->GetObject(QStringLiteral("userinfo"))) : nullptr;
        // A user in a second group of mine replaces what the first join stored.
        FGroupUsers.SetAsObject(user, nullptr);
        FGroupUsers.SetAsObject(user, info ? info->copyOf() : std::make_unique<TRmtRecord>());
    }
    for (TRmtPModule *module : FModules.Items())
        module->HandleUserJoinedMyGroup(sender, group, user);
    if (On_UserJoinedMyGroup)
        FireGroupEvent(sender, QStringLiteral("UserJoinedMyGroup"), group, rec, user, On_UserJoinedMyGroup);
}

void TAbsPortalClient::DoUserLeftMyGroup(QObject *sender, const QString &group, const TRmtRecord *rec,
                                         const QString &user)
{
    for (TRmtPModule *module : FModules.Items())
        module->HandleUserLeftMyGroup(sender, group, user);
    // Fired even without a handler, so the log and the notifications see each departure. It runs
    // before the entry is removed, while the user's record can still be looked up.
    FireGroupEvent(sender, QStringLiteral("UserLeftMyGroup"), group, rec, user, On_UserLeftMyGroup);
    {
        std::lock_guard guard(FGroupLock);
        FGroupUsers.SetAsObject(user, nullptr);
    }
    // Last, since the modules must have dropped the user before HasActiveUsers is asked.
    CheckAutoClose();
}

// Stores no user record: FGroupUsers is only for those who join my groups.
void TAbsPortalClient::DoJoinedUsersGroup(QObject *sender, const QString &group, const TRmtRecord *rec,
                                          const QString &user)
{
    for (TRmtPModule *module : FModules.Items())
        module->HandleJoinedUsersGroup(sender, group, user);
    if (On_JoinedUsersGroup)
        FireGroupEvent(sender, QStringLiteral("JoinedUsersGroup"), group, rec, user, On_JoinedUsersGroup);
}

void TAbsPortalClient::DoLeftUsersGroup(QObject *sender, const QString &group, const TRmtRecord *rec,
                                        const QString &user)
{
    for (TRmtPModule *module : FModules.Items())
        module->HandleLeftUsersGroup(sender, group, user);
    if (On_LeftUsersGroup)
        FireGroupEvent(sender, QStringLiteral("LeftUsersGroup"), group, rec, user, On_LeftUsersGroup);
    CheckAutoClose();
}

void TAbsPortalClient::DoReceiveStart(QObject *sender)
{
    for (TRmtPModule *module : FModules.Items())
        module->HandleReceiveStart(sender);
}

// The modules get the same call object one after another, so a change made by one is seen by the
// next.
void TAbsPortalClient::DoDataReceived(QObject *sender, const QString &from, TRmtFunctionInfo *call)
{
    for (TRmtPModule *module : FModules.Items())
        module->HandleDataReceived(sender, from, call);
}

void TAbsPortalClient::DoReceiveDone(QObject *sender)
{
    for (TRmtPModule *module : FModules.Items())
        module->HandleReceiveDone(sender);
}

// One send round in three passes: ask each module whether it has something to send, prepare those
// that do, then execute them. TryBeginSend is not called when no module is ready.
void TAbsPortalClient::DoSendCycle(QObject *sender)
{
    std::vector<TRmtPModule *> ready;
    for (TRmtPModule *module : FModules.Items()) {
        if (module->SendCheck(sender))
            ready.push_back(module);
    }
    if (ready.empty() || !TryBeginSend())
        return;
    try {
        for (TRmtPModule *module : ready)
            module->SendPrepare(sender);
    } catch (const std::exception &e) {
        LogStageError(QStringLiteral("SEND Prepare"), e);
        // A failed prepare cancels the round for all. With A, B and C ready and B throwing, C
        // isn't prepared and none of them executes.
        return;
    }
    for (TRmtPModule *module : ready) {
        // Here a failure stays with its module: if B throws, C still sends.
        try {
            module->SendExecute(sender);
        } catch (const std::exception &e) {
            LogStageError(QStringLiteral("SEND Execute"), e);
        }
    }
}

void TAbsPortalClient::CheckAutoClose()
{
    // Read once into a local, so a logout on another thread can't slip a -1 in between the test
    // and the subtraction.
    const qint64 since = FLoginTime;
    if (AutoCloseAfter <= 0 || since < 0)
        return;
    for (TRmtPModule *module : FModules.Items()) {
        if (module->HasActiveUsers())
            return;
    }
    // The time runs from the login, not from the last user's departure. With AutoCloseAfter 5 the
    // limit is 300000 ms: a login at 1000 and a last user leaving at 400000 give 399000, so it
    // closes right away; exactly 300000 would not. The cast comes before the product because 40000
    // minutes would already overflow an int.
    if (Clock() - since > qint64(AutoCloseAfter) * 60000)
        QMetaObject::invokeMethod(
            this, [this] { SetActive(false); }, Qt::AutoConnection);
}
