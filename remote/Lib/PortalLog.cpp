/*
 * Turns portal events into single text lines and appends them to a file. WriteEvent drops filtered
 * events, picks the fields that matter for the event's name and passes escaped columns to the
 * virtual WriteLine, which the file log implements. The log folder is shared by the whole program,
 * and one mutex guards both it and the writing. That mutex is not recursive, so code holding it
 * must not ask for the folder or the file path.
 */
#include "remote/Lib/PortalLog.h"

#include "core/CommonClass.h"
#include "remote/Lib/PortalClient.h"
#include "remote/Lib/RmtHttpClient.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Never fails on a missing record or field, or on an ERmtError: the result is then empty. With
// asString the field is read through GetString and decoded as UTF-8 instead of through GetText.
QString Field(TRmtRecord *record, const char *name, bool asString = false)
{
    const QString field = QString::fromLatin1(name);
    try {
        if (!record || !record->GetObject(field))
            return QString();
        return asString ? QString::fromUtf8(record->GetString(field)) : record->GetText(field);
    } catch (const ERmtError &) {
        return QString();
    }
}

// A local static is created on first use and thread-safely, so logging works even during the
// start-up of other static objects.
std::mutex &FileLock()
{
    static std::mutex lock;
    return lock;
}

// Empty means not chosen yet; TransportLogFolder then fills in the default. Access it only under
// FileLock.
QString &Folder()
{
    static QString folder;
    return folder;
}

} // namespace

TnxPortalBaseLog::TnxPortalBaseLog()
    : Filter({"Put",      "Get",         "Control",        "Params",        "ChatUserJoined", "UserJoined",
              "Message",  "QueryAccess", "ChatInit",       "Init",          "NewUser",        "NewUI",
              "ChatOpen", "Open",        "FileTransInit",  "FileTransOpen", "ReadStart",      "ReadStop",
              "Read",     "ReadUpdate",  "FileReadUpdate", "FileRead"})
{}

bool TnxPortalBaseLog::IsFiltered(const QString &event) const
{
    // Whole names are compared: "UserJoined" in the list does not stop "UserJoinedMyGroup". With
    // Active false nothing counts as filtered.
    return Active && Filter.contains(event, Qt::CaseInsensitive);
}

// Keeps one event on one line and its columns separable: a;b becomes a\;b, and a line break
// becomes the two characters \n. The backslash is doubled so that an escaped character can be told
// from a literal one.
QString TnxPortalBaseLog::Escaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case ';':
            out += QStringLiteral("\\;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

void TnxPortalBaseLog::WriteEvent(bool before, const QString &event, TRmtValue *data, const TAbsPortalClient *client,
                                  QObject *sender)
{
    // The filter wins over both flags; with the defaults only the "after" call writes a line.
    if (IsFiltered(event) || (before && !LogBefore) || (!before && !LogAfter))
        return;
    QString details;
    const auto append = [&details](const QString &name, const QString &value) {
        details += name + QStringLiteral(" = ") + Escaped(value) + QLatin1Char(';');
    };
    QString localAddr, localUser, localComputer, remoteIP, remoteUser, remoteComputer;
    // Null when there is no sender or it is another kind of object; the local columns then stay
    // empty.
    auto *connection = dynamic_cast<TRmtConnection *>(sender);
    if (connection) {
        localAddr = connection->LocalAddress();
        localUser = TCommonClass::GetLoginUserName();
        localComputer = TCommonClass::GetLocalComputerName();
    }
    // Only a value of kind Record may be read as one; for others the branches below see a null
    // record.
    TRmtRecord *record = data && data->GetType() == TRmtValueKind::Record ? data->GetRecord() : nullptr;
    const QString name = event.toLower();
    if (name == QStringLiteral("login") || name == QStringLiteral("start")) {
        // The gateway address and port come from the connection, so without one there is nothing
        // to log.
        if (!connection)
            return;
        append(QStringLiteral("Gateway"), connection->Settings().ServerAddr);
        append(QStringLiteral("GatewayPort"), QString::number(connection->Settings().ServerPort));
        if (client)
            append(QStringLiteral("UserName"), client->GetLoginUserName());
    } else if (name == QStringLiteral("userjoinedmygroup") || name == QStringLiteral("userleftmygroup")) {
        if (record) {
            append(QStringLiteral("RemoteUserName"), Field(record, "user"));
            append(QStringLiteral("Group"), Field(record, "group"));
            // Two levels deep: FireGroupEvent puts the received record under "UserInfo", and that
            // record holds the user's details under "userinfo". If either is missing, the remote
            // columns stay empty.
            auto *outer = dynamic_cast<TRmtRecord *>(record->GetObject(QStringLiteral("UserInfo")));
            auto *info = outer ? dynamic_cast<TRmtRecord *>(outer->GetObject(QStringLiteral("userinfo"))) : nullptr;
            if (info) {
                remoteUser = Field(info, "info_username");
                remoteComputer = Field(info, "info_computername");
                remoteIP = Field(info, "info_ip");
            }
        }
    } else if (name == QStringLiteral("chatmessage")) {
        const QString msg = Field(record, "msg");
        // Blank messages and those starting with character code 1 are left out. Trimming serves
        // the test only; the message is logged with its spaces.
        if (!record || msg.trimmed().isEmpty() || msg.trimmed().startsWith(QChar(1)))
            return;
        append(QStringLiteral("Room"), Field(record, "room"));
        append(QStringLiteral("User"), Field(record, "user"));
        append(QStringLiteral("Msg"), msg);
    } else if (name == QStringLiteral("filereadstart") || name == QStringLiteral("filereadstop")) {
        if (!record)
            return;
        append(QStringLiteral("User"), Field(record, "user", true));
        append(QStringLiteral("Path"), Field(record, "path", true));
        append(QStringLiteral("Folder"), Field(record, "folder", true));
        append(QStringLiteral("Size"), Field(record, "size", true));
    } else {
        // An event without a branch above leaves no line, so a new one needs its own branch, not
        // just a name missing from Filter.
        return;
    }
    // The values in details were escaped one by one in append. Escaping the whole again would
    // double their backslashes and hide the separators: user bob in group G1 gives "RemoteUserName
    // = bob;Group = G1;".
    WriteLine(before, Escaped(localAddr), Escaped(remoteIP), Escaped(localUser), Escaped(remoteUser),
              Escaped(localComputer), Escaped(remoteComputer), Escaped(event),
              QLatin1Char('"') + details + QLatin1Char('"'));
}

QString TnxPortalFileLog::TransportLogFolder()
{
    std::lock_guard guard(FileLock());
    if (Folder().isEmpty())
        Folder() = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/log");
    return Folder();
}

void TnxPortalFileLog::SetTransportLogFolder(const QString &folder)
{
    std::lock_guard guard(FileLock());
    Folder() = folder;
}

// For prog.exe with LogName "portal" the file is prog.exe.portal.log, with an empty LogName
// prog.exe.log. Takes FileLock through TransportLogFolder.
QString TnxPortalFileLog::FilePath() const
{
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString name =
        LogName.isEmpty() ? exe + QStringLiteral(".log") : exe + QLatin1Char('.') + LogName + QStringLiteral(".log");
    return TransportLogFolder() + QLatin1Char('/') + name;
}

void TnxPortalFileLog::WriteLine(bool before, const QString &localAddr, const QString &remoteIP,
                                 const QString &localUser, const QString &remoteUser, const QString &localComputer,
                                 const QString &remoteComputer, const QString &event, const QString &details)
{
    // Must precede FilePath, which builds on the shared folder.
    if (!LogFolder.isEmpty() && LogFolder != TransportLogFolder())
        SetTransportLogFolder(LogFolder);
    // Empty columns are joined as well, so each field keeps its position in the line.
    const QString line = QStringList({before ? QStringLiteral("before") : QStringLiteral("after"), event, localAddr,
                                      remoteIP, localUser, remoteUser, localComputer, remoteComputer, details})
                             .join(QLatin1Char(';'));
    // Worked out before the lock is taken: FilePath locks the same mutex and would deadlock below.
    const QString path = FilePath();
    std::lock_guard guard(FileLock());
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::WriteOnly))
        throw ERmtPlain(QStringLiteral("Can not open the log file %1").arg(path));
    // Lines name users and addresses: only the owner reads them.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Taken under the lock, so that threads write their lines in the order of their stamps.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    file.write((stamp + QLatin1Char(' ') + line + QStringLiteral("\r\n")).toUtf8());
}
