/*
 * Plays the portal behind a test gateway, as named functions that act on one shared set of users.
 * A login ties a session to a user by name and id, and later calls are checked against that pair
 * before they do anything. Calls that concern somebody else put items in that user's outbox, and
 * that user's next "Get" empties it. A "Get" that finds nothing is parked in the gateway and
 * answered by a queued release after a push or logout, or by the periodic timer. One clock
 * measures both how long a call is held and how long a login has been quiet.
 */
#include "testserver/RemoteGatewayPortal.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace testserver {

namespace {

// Failures travel back as an exception value in the answer; nothing is thrown here.
TRmtValuePtr Error(const QString &text)
{
    return std::make_unique<TRmtExceptionValue>(text);
}

// A missing field and one that cannot be read as text both give an empty string. A caller that
// must tell absent from empty has to ask GetObject itself, as Login does for "id".
QString TextOf(const TRmtFunctionInfo &call, const QString &name)
{
    try {
        return call.GetObject(name) ? call.GetText(name) : QString();
    } catch (const ERmtError &) {
        return QString();
    }
}

// The direction is in the field's name, not its value: joining gives {on: true, user, fn} and
// leaving gives {off: true, user, fn}.
TRmtValuePtr GroupRecord(bool on, const QString &member, const QString &group)
{
    auto record = std::make_unique<TRmtRecord>();
    record->SetBoolean(on ? QStringLiteral("on") : QStringLiteral("off"), true);
    record->SetText(QStringLiteral("user"), member);
    record->SetText(QStringLiteral("fn"), group);
    return record;
}

} // namespace

RemoteGatewayPortal::RemoteGatewayPortal(RemoteGateway &gateway, QObject *parent)
    : QObject(parent)
    , gateway_(gateway)
{
    // Milliseconds since the first call, from a timer that does not follow changes of the system
    // time. Hold times and LastSeen both read Clock, so a replacement moves them together.
    Clock = [] {
        static QElapsedTimer timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return timer.elapsed();
    };
    // Wraps each function so that its name is logged before it runs, which records refused calls
    // too. The wrapper keeps its own copy of the function and a pointer to the portal, so the
    // portal must outlive the calls the gateway makes.
    const auto add = [this](const char *name, RemoteGateway::Function function) {
        const QString fn = QString::fromLatin1(name);
        gateway_.RegisterFunction(fn, [this, fn, function](const TRmtFunctionInfo &call, Session *session) {
            calls_ << fn;
            // One entry per "Get" or "Put", with -1 where the call brought no "x", so the list
            // stays in step with those calls.
            if (fn == QStringLiteral("Get") || fn == QStringLiteral("Put"))
                sequences_ << (call.GetObject(QStringLiteral("x")) ? call.GetInteger(QStringLiteral("x")) : -1);
            return function(call, session);
        });
    };
    add("Login", [this](const TRmtFunctionInfo &call, Session *s) { return Login(call, s, false); });
    add("ReLogin", [this](const TRmtFunctionInfo &call, Session *s) { return Login(call, s, true); });
    add("Host", [this](const TRmtFunctionInfo &call, Session *s) { return Register(call, s, true); });
    add("Control", [this](const TRmtFunctionInfo &call, Session *s) { return Register(call, s, false); });
    add("Get", [this](const TRmtFunctionInfo &, Session *s) { return Get(s); });
    add("Put", [this](const TRmtFunctionInfo &call, Session *s) { return Put(call, s); });
    add("Logout", [this](const TRmtFunctionInfo &call, Session *s) { return Logout(call, s); });
    // The login survives the change, since sessions are matched by id and not by password. The
    // next Login or ReLogin has to bring the new one.
    add("ChangePwd", [this](const TRmtFunctionInfo &call, Session *s) -> TRmtValuePtr {
        TRmtValuePtr error;
        User *user = Current(s, error);
        if (!user)
            return error;
        if (TextOf(call, QStringLiteral("oldpassword")) != user->Password)
            return Error(QStringLiteral("Wrong password."));
        user->Password = TextOf(call, QStringLiteral("newpassword"));
        return std::make_unique<TRmtTextValue>(QStringLiteral("Password changed."));
    });
    add("User.Get", [this](const TRmtFunctionInfo &, Session *s) -> TRmtValuePtr {
        TRmtValuePtr error;
        User *user = Current(s, error);
        return user ? StoredParamsRecord(*user) : std::move(error);
    });
    // Only the fields named in the call are replaced; other stored parameters stay. Each value is
    // copied because the call keeps its own.
    add("User.Set", [this](const TRmtFunctionInfo &call, Session *s) -> TRmtValuePtr {
        TRmtValuePtr error;
        User *user = Current(s, error);
        if (!user)
            return error;
        for (qsizetype i = 0; i < call.GetFieldCount(); ++i) {
            const QString name = call.GetFieldName(i);
            const TRmtValueObject *value = call.GetObject(name);
            user->Params.SetAsObject(name, nullptr);
            user->Params.SetAsObject(name, value ? value->copyOf() : nullptr);
        }
        return std::make_unique<TRmtBooleanValue>(true);
    });
    // Both functions share one body that differs only in the last step for each name. With ann and
    // bob stored, adding "Ann" gives bob, Ann, and deleting "BOB" gives ann.
    for (const bool adding : {true, false}) {
        add(adding ? "User.Add" : "User.Del", [this, adding](const TRmtFunctionInfo &call, Session *s) -> TRmtValuePtr {
            TRmtValuePtr error;
            User *user = Current(s, error);
            if (!user)
                return error;
            for (qsizetype i = 0; i < call.GetFieldCount(); ++i) {
                const QString list = call.GetFieldName(i);
                auto *items = dynamic_cast<TRmtRecord *>(call.GetObject(list));
                // A field that is not a record names no list and is passed over without failing
                // the call.
                if (!items)
                    continue;
                // The list rebuilt: names added at the end, removed names left out.
                QStringList names;
                if (auto *stored = dynamic_cast<TRmtRecord *>(user->Params.GetObject(list))) {
                    for (qsizetype k = 0; k < stored->GetFieldCount(); ++k)
                        names << stored->GetFieldName(k);
                }
                for (qsizetype k = 0; k < items->GetFieldCount(); ++k) {
                    const QString name = items->GetFieldName(k);
                    // Dropping the name before a possible add keeps the list free of spellings
                    // that differ only in case, and the newest spelling wins.
                    names.removeIf([&](const QString &n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
                    if (adding)
                        names << name;
                }
                auto rebuilt = std::make_unique<TRmtRecord>();
                for (const QString &name : names)
                    rebuilt->SetBoolean(name, true);
                user->Params.SetAsObject(list, nullptr); // a held record is not replaced in place
                user->Params.SetAsObject(list, std::move(rebuilt));
            }
            return std::make_unique<TRmtBooleanValue>(true);
        });
    }
    // A "Get" with nothing to answer waits.
    gateway_.SetHoldCheck([this](const QStringList &calls, Session *session) {
        // A call listed in HoldAlways is held without a start time being noted, so the hold time
        // does not count for it.
        for (const QString &call : calls) {
            if (HoldAlways.contains(call))
                return true;
        }
        // Only a request made of a single "Get" may wait; one that carries other calls too is
        // answered at once.
        if (calls != QStringList{QStringLiteral("Get")} || session->PortalUser.isEmpty())
            return false;
        User *user = Find(session->PortalUser);
        // A logged-out user is not held, so that "LOGGED OUT" goes back immediately.
        if (!user || user->PortalId.isEmpty() || !user->Outbox.empty())
            return false;
        // Being held counts as a sign of life, and it has to be noted here because Current leaves
        // LastSeen alone when the answer is finally made.
        user->LastSeen = Clock();
        heldSince_.insert(session->Id, Clock());
        return true;
    });
    connect(&holdTimer_, &QTimer::timeout, this, &RemoteGatewayPortal::CheckHoldTimes);
    // The tick runs in real time while the ages it checks come from Clock, so a hold ends at the
    // first tick at or after its limit.
    holdTimer_.start(20);
}

// The lookup table holds plain pointers and owned_ holds the objects, each allocated on its own,
// so pointers stay valid as the vector grows. The pointer must be taken before the move empties
// the local owner.
void RemoteGatewayPortal::AddUser(const QString &name, const QString &password)
{
    auto user = std::make_unique<User>();
    user->Name = name;
    user->Password = password;
    users_.insert(name.toLower(), user.get());
    owned_.push_back(std::move(user));
}

RemoteGatewayPortal::User *RemoteGatewayPortal::Find(const QString &name)
{
    return users_.value(name.toLower(), nullptr);
}

QString RemoteGatewayPortal::Password(const QString &user) const
{
    const User *found = users_.value(user.toLower(), nullptr);
    return found ? found->Password : QString();
}

QStringList RemoteGatewayPortal::Members(const QString &owner, const QString &group) const
{
    const User *found = users_.value(owner.toLower(), nullptr);
    return found ? found->Groups.value(group) : QStringList();
}

// Gives just what was stored, without the defaults that "User.Get" adds; an unknown user gives no
// bytes.
QByteArray RemoteGatewayPortal::StoredParams(const QString &user) const
{
    const User *found = users_.value(user.toLower(), nullptr);
    QByteArray code;
    if (found)
        found->Params.to_Code(code);
    return code;
}

// Start times are dropped first so the timer does not release the same calls again. No pick is
// passed, which selects every held call.
void RemoteGatewayPortal::ReleaseGets()
{
    heldSince_.clear();
    ReleaseHeld();
}

// The flag keeps Current from counting an answer as a fresh call. A program that dies with its
// "Get" held at 0 is answered at 20000 and, at the default times, ended as quiet at 40000; without
// the flag the release would put that off to 60000.
void RemoteGatewayPortal::ReleaseHeld(const std::function<bool(const Session &)> &pick)
{
    releasing_ = true;
    gateway_.ReleaseHeld(pick);
    releasing_ = false;
}

// Quiet logins are ended first, and their held calls are then released from the event loop. Time
// is read once, so both checks use the same moment.
void RemoteGatewayPortal::CheckHoldTimes()
{
    const qint64 now = Clock();
    if (QuietLoginEndsMs > 0) {
        QList<User *> quiet;
        for (User *user : std::as_const(users_))
            if (!user->PortalId.isEmpty() && now - user->LastSeen >= QuietLoginEndsMs)
                quiet << user;
        for (User *user : quiet)
            EndLogin(*user, false);
    }
    // A "Get" held at 1000 with HoldMs 20000 still waits at 20999 and is due at 21000. The ids are
    // gathered before the release because Get removes entries from heldSince_ itself.
    QList<QByteArray> due;
    for (auto it = heldSince_.begin(); it != heldSince_.end(); ++it) {
        if (now - it.value() >= HoldMs)
            due << it.key();
    }
    if (due.isEmpty())
        return;
    for (const QByteArray &id : due)
        heldSince_.remove(id);
    ReleaseHeld([due](const Session &session) { return due.contains(session.Id); });
}

// Serves the first connection, the second one and reconnects alike: the id the client sends tells
// whether a call belongs to the current login or starts another.
TRmtValuePtr RemoteGatewayPortal::Login(const TRmtFunctionInfo &call, Session *session, bool relogin)
{
    const QString name = TextOf(call, QStringLiteral("user"));
    User *user = Find(name);
    // A name is created only by a first login that brings an id, never by a ReLogin or a blank
    // name. The password it came with then passes the check below.
    if (!user && AcceptNewUsers && !relogin && !name.trimmed().isEmpty() && call.GetObject(QStringLiteral("id"))) {
        AddUser(name, TextOf(call, QStringLiteral("pwd")));
        user = Find(name);
    }
    const QByteArray id = call.GetObject(QStringLiteral("id")) ? call.GetString(QStringLiteral("id")) : QByteArray();
    if (!user || !session || TextOf(call, QStringLiteral("pwd")) != user->Password || id.isEmpty())
        return Error(QStringLiteral("Login failed."));
    // ReLogin only continues an existing login. After a logout PortalId is empty and cannot match,
    // as an empty id was refused above.
    if (relogin && user->PortalId != QString::fromLatin1(id))
        return Error(QStringLiteral("LOGGED OUT"));
    if (!user->PortalId.isEmpty() && user->PortalId != QString::fromLatin1(id)) {
        // The name is in use: refused while that login still calls, taken over once it went quiet
        // (its program ended without logging out), with everyone it shared a group with told.
        const qint64 stale = LoginStaleMs > 0 ? LoginStaleMs : HoldMs + 10000;
        if (Clock() - user->LastSeen < stale)
            return Error(QStringLiteral("User \"%1\" is already logged in.").arg(user->Name));
        // This empties PortalId, so the block for a new login below runs. Sessions of the old
        // login still carry the old id and fail in Current from then on.
        EndLogin(*user, true);
    }
    session->LoggedIn = true;
    user->LastSeen = Clock();
    // The stored spelling is kept, not the one typed, because the picks given to ReleaseHeld
    // compare names exactly.
    session->PortalUser = user->Name;
    session->User = QString::fromLatin1(id);
    // The second connection brings the same id and skips this block, which keeps the registration
    // and any items already waiting.
    if (user->PortalId != QString::fromLatin1(id)) {
        // A new login: the record others are told of.
        user->PortalId = QString::fromLatin1(id);
        user->Host = user->Control = false;
        user->Outbox.clear();
        auto info = std::make_unique<TRmtRecord>();
        info->SetText(QStringLiteral("info_realname"), TextOf(call, QStringLiteral("RealName")));
        info->SetText(QStringLiteral("info_IP"), TextOf(call, QStringLiteral("IP")));
        info->SetText(QStringLiteral("info_username"),
                      call.GetObject(QStringLiteral("UserName"))
                          ? QString::fromUtf8(call.GetString(QStringLiteral("UserName")))
                          : QString());
        info->SetText(QStringLiteral("info_ComputerName"), TextOf(call, QStringLiteral("ComputerName")));
        info->SetText(QStringLiteral("info_ClientVersion"), TextOf(call, QStringLiteral("ClientVersion")));
        info->SetText(QStringLiteral("info_Organization"), TextOf(call, QStringLiteral("Organization")));
        info->SetText(QStringLiteral("LoginTime"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        user->Info = std::move(info);
    }
    return std::make_unique<TRmtBooleanValue>(true);
}

// The session must carry the id of the user's present login, so a logout or takeover invalidates
// old sessions without having to find them. Callers return the error as their answer when they get
// null.
RemoteGatewayPortal::User *RemoteGatewayPortal::Current(Session *session, TRmtValuePtr &error)
{
    User *user = session ? Find(session->PortalUser) : nullptr;
    if (!user || user->PortalId.isEmpty() || user->PortalId != session->User) {
        error = Error(QStringLiteral("LOGGED OUT"));
        return nullptr;
    }
    // A held "Get" answered now was called when it was held.
    if (!releasing_)
        user->LastSeen = Clock();
    return user;
}

TRmtValuePtr RemoteGatewayPortal::StoredParamsRecord(const User &user)
{
    // The access settings always, at their defaults when never stored, then whatever else was.
    auto record = std::make_unique<TRmtRecord>();
    const auto *restrict = user.Params.GetObject(QStringLiteral("RestrictAccess"));
    record->SetBoolean(QStringLiteral("RestrictAccess"),
                       restrict && user.Params.GetBoolean(QStringLiteral("RestrictAccess")));
    for (const char *list : {"AllowUsers", "SuperUsers"}) {
        const QString name = QString::fromLatin1(list);
        const auto *stored = dynamic_cast<const TRmtRecord *>(user.Params.GetObject(name));
        // A stored value that is not a record is answered as an empty list.
        record->SetAsObject(name, stored ? stored->copyOf() : std::make_unique<TRmtRecord>());
    }
    // Fields already answered above are skipped, so a stored setting cannot overwrite its checked
    // form.
    for (qsizetype i = 0; i < user.Params.GetFieldCount(); ++i) {
        const QString name = user.Params.GetFieldName(i);
        if (record->GetObject(name) || name == QStringLiteral("RestrictAccess"))
            continue;
        const TRmtValueObject *value = user.Params.GetObject(name);
        record->SetAsObject(name, value ? value->copyOf() : nullptr);
    }
    return record;
}

// Makes a new record at each call, since every outbox owns its items and one record cannot be in
// two of them.
TRmtValuePtr RemoteGatewayPortal::LoginRecord(const User &user) const
{
    auto record = std::make_unique<TRmtRecord>();
    record->SetBoolean(QStringLiteral("isLogin"), true);
    record->SetAsObject(QStringLiteral("userinfo"), user.Info ? user.Info->copyOf() : std::make_unique<TRmtRecord>());
    return record;
}

// The two roles may register in either order and the control still hears of the host once. If the
// host comes first, the control's own call finds it; if the control comes first, the host's call
// does. The flags make a repeated call do nothing until the login ends.
TRmtValuePtr RemoteGatewayPortal::Register(const TRmtFunctionInfo &, Session *session, bool host)
{
    TRmtValuePtr error;
    User *user = Current(session, error);
    if (!user)
        return error;
    if (host && !user->Host) {
        user->Host = true;
        for (User *other : users_) {
            if (other != user && other->Control && !other->PortalId.isEmpty())
                Push(other->Name, user->Name, LoginRecord(*user));
        }
    } else if (!host && !user->Control) {
        user->Control = true;
        for (User *other : users_) {
            if (other != user && other->Host && !other->PortalId.isEmpty())
                Push(user->Name, other->Name, LoginRecord(*other));
        }
    }
    return std::make_unique<TRmtBooleanValue>(true);
}

// Items are grouped by sender and keep their order within each: (ann, 1), (bob, 2), (ann, 3)
// becomes ann: [1, 3], bob: [2]. An empty outbox gives an empty record, which is what a "Get"
// receives when its hold time ends.
TRmtValuePtr RemoteGatewayPortal::Get(Session *session)
{
    TRmtValuePtr error;
    User *user = Current(session, error);
    if (!user)
        return error;
    heldSince_.remove(session->Id);
    auto answer = std::make_unique<TRmtRecord>();
    for (auto &[from, item] : user->Outbox) {
        auto *items = dynamic_cast<TRmtArray *>(answer->GetObject(from));
        if (!items)
            items = answer->NewArray(from);
        // The item is moved out and leaves an empty pointer behind, so the outbox has to be
        // cleared right after the loop.
        items->SetObject(items->GetCount(), std::move(item));
    }
    user->Outbox.clear();
    return answer;
}

// Items for an unknown or logged-out name are dropped, not kept for its next login.
void RemoteGatewayPortal::Push(const QString &to, const QString &from, TRmtValuePtr item)
{
    User *user = Find(to);
    if (!user || user->PortalId.isEmpty())
        return;
    user->Outbox.emplace_back(from, std::move(item));
    // Its held "Get" answers once this request is done.
    const QString name = user->Name;
    // Waiting for the event loop lets the current request finish first, so three rows put for one
    // user reach its held "Get" in one answer. The name is captured by value because the release
    // runs after this function has returned.
    QTimer::singleShot(
        0, this, [this, name] { ReleaseHeld([name](const Session &session) { return session.PortalUser == name; }); });
}

// A change that is already in effect sends nothing, so repeated requests cause no second message.
// When bob joins ann's group g, ann gets on, user bob, fn g, and bob gets on, user ann, fn g; both
// items come from ann.
void RemoteGatewayPortal::GroupChange(User &owner, const QString &group, const QString &member, bool on)
{
    QStringList &members = owner.Groups[group];
    const bool listed = members.contains(member, Qt::CaseInsensitive);
    if (on == listed)
        return;
    if (on)
        members << member;
    else
        members.removeIf([&](const QString &m) { return m.compare(member, Qt::CaseInsensitive) == 0; });
    // The owner hears who joined its group; the member hears whose group it joined.
    Push(owner.Name, owner.Name, GroupRecord(on, member, group));
    Push(member, owner.Name, GroupRecord(on, owner.Name, group));
}

TRmtValuePtr RemoteGatewayPortal::Put(const TRmtFunctionInfo &call, Session *session)
{
    TRmtValuePtr error;
    User *user = Current(session, error);
    if (!user)
        return error;
    // The cast is needed because SetRow moves the set's current row. A call without a data set
    // runs no row and still answers true.
    auto *rows = dynamic_cast<TRmtDataSet *>(const_cast<TRmtValueObject *>(call.GetObject(QStringLiteral("p"))));
    if (rows && rows->GetRowCount() > 0) {
        // The whole queue is recorded before any row is acted on.
        QByteArray code;
        rows->to_Code(code);
        queues_ << code;
    }
    for (qsizetype i = 0; rows && i < rows->GetRowCount(); ++i) {
        rows->SetRow(i);
        // Reads from whichever row is current, so it must be called after SetRow. A missing or
        // unreadable field counts as empty, which moves the choice below on to the next case.
        const auto text = [rows](const char *name) {
            const QString field = QString::fromLatin1(name);
            try {
                return rows->GetObject(field) ? rows->GetText(field) : QString();
            } catch (const ERmtError &) {
                return QString();
            }
        };
        const TRmtValueObject *data = rows->GetObject(QStringLiteral("d"));
        // The first case that fits decides the row, so a row with both "to" and "fn" goes to one
        // user only. "to" and "fn" deliver data, "s" adds a member, "u" removes one, "uf" removes
        // all of them, and "t" takes the sender out of another user's group. Without "d", the
        // first two cases are passed over.
        if (!text("to").isEmpty() && data) {
            Push(text("to"), user->Name, data->copyOf());
        } else if (!text("fn").isEmpty() && data) {
            for (const QString &member : user->Groups.value(text("fn")))
                Push(member, user->Name, data->copyOf());
        } else if (!text("s").isEmpty()) {
            GroupChange(*user, text("s"), text("user"), true);
        } else if (!text("u").isEmpty()) {
            GroupChange(*user, text("u"), text("user"), false);
        } else if (!text("uf").isEmpty()) {
            // The loop runs over a copy of the member list, because each GroupChange shortens the
            // stored one.
            for (const QString &member : user->Groups.value(text("uf")))
                GroupChange(*user, text("uf"), member, false);
        } else if (!text("t").isEmpty()) {
            if (User *owner = Find(text("user")))
                GroupChange(*owner, text("t"), user->Name, false);
        }
    }
    return std::make_unique<TRmtBooleanValue>(true);
}

// Prefers the session's own login and falls back to name and password, which must belong to a user
// who is logged in. Otherwise the error from Current is the answer.
TRmtValuePtr RemoteGatewayPortal::Logout(const TRmtFunctionInfo &call, Session *session)
{
    TRmtValuePtr error;
    User *user = Current(session, error);
    // A client that never sent on its Put connection logs out there without a login of that
    // session: the call's user and password name the login it ends.
    if (!user) {
        User *named = Find(TextOf(call, QStringLiteral("user")));
        if (!named || named->PortalId.isEmpty() || TextOf(call, QStringLiteral("pwd")) != named->Password)
            return error;
        user = named;
    }
    EndLogin(*user, false);
    return std::make_unique<TRmtBooleanValue>(true);
}

// The id and outbox are cleared before anybody is told, so messages about these changes that would
// go to the leaving user are dropped by Push.
void RemoteGatewayPortal::EndLogin(User &user, bool takenOver)
{
    const bool wasHost = user.Host;
    user.PortalId.clear();
    user.Host = user.Control = false;
    user.Outbox.clear();
    // It leaves every group it is in, and the members of its own groups are told they are out.
    std::vector<std::pair<User *, QString>> memberships;
    // Memberships are collected first and changed afterwards, since GroupChange alters the groups
    // being walked. The user's own groups are left out here and handled below.
    for (User *owner : TellGroupsAtLogout ? users_.values() : QList<User *>()) {
        for (auto group = owner->Groups.cbegin(); owner != &user && group != owner->Groups.cend(); ++group) {
            if (group.value().contains(user.Name, Qt::CaseInsensitive))
                memberships.emplace_back(owner, group.key());
        }
    }
    for (const auto &[owner, group] : memberships)
        GroupChange(*owner, group, user.Name, false);
    // A copy is walked because GroupChange edits the original. With TellGroupsAtLogout false, the
    // user's groups vanish without a message and it stays listed in the groups of others.
    const QHash<QString, QStringList> own = TellGroupsAtLogout ? user.Groups : QHash<QString, QStringList>();
    for (auto group = own.cbegin(); group != own.cend(); ++group) {
        for (const QString &member : group.value())
            GroupChange(user, group.key(), member, false);
    }
    user.Groups.clear();
    // With TellGroupsAtLogout true, viewers hear of every end of a host's login. With it false
    // they hear of a logout but not of a takeover.
    if (wasHost && (TellGroupsAtLogout || !takenOver)) {
        for (User *other : users_) {
            // A plain false stands for gone, where Register sends a record for present.
            if (other != &user && other->Control && !other->PortalId.isEmpty())
                Push(other->Name, user.Name, std::make_unique<TRmtBooleanValue>(false));
        }
    }
    // Its held "Get" answers "LOGGED OUT".
    const QString name = user.Name;
    // By the time this runs after a takeover, the new id is in place. The old session still has
    // the same name, so it is picked, but its id no longer matches.
    QTimer::singleShot(
        0, this, [this, name] { ReleaseHeld([name](const Session &session) { return session.PortalUser == name; }); });
}

} // namespace testserver
