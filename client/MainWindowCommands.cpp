// Command texts: the program's own command line, the hand-over of a later start and the
// requests of the suite's other programs, all in one format (lines joined by CR LF: the
// sender's tag, the command word, its arguments). Actions are posted to the window itself so
// that the sender has its answer before any window opens.
#include "client/MainWindow.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "platform/Messages.h"
#include "protocol/CSocket.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

const QString LogoutQuestion = QString::fromUtf8("Tavin군 메신저을 로그아웃하시겠습니까?");
const QString OtherIdQuestion =
    QString::fromUtf8("이미 다른 아이디로 로그인되어있습니다.\r\n접속을 끊고 다시 로그인하시겠습니까?");

bool isWebOrLinkKind(const QString &kind)
{
    return kind == QLatin1String("W") || kind == QLatin1String("L");
}

// A protocol-escaped comma list of the command text.
QByteArrayList commaList(const QString &line)
{
    const QByteArray decoded = DecodeDOP(line.toUtf8());
    QByteArrayList items;
    SplitToList(decoded, ",", items);
    return items;
}

} // namespace

QStringList TFrm_Main_Orlin::SplitCommandText(const QByteArray &text)
{
    QByteArray bytes = text;
    // The sender counts the terminating zero in the data.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray TFrm_Main_Orlin::JoinCommandText(const QStringList &lines)
{
    QByteArray text;
    for (const QString &line : lines)
        text += line.toUtf8() + "\r\n";
    text += '\0';
    return text;
}

QString TFrm_Main_Orlin::GetLogonID(const QString &id) const
{
    return id;
}

void TFrm_Main_Orlin::ResetCommandState()
{
    FCmdLineLogin = false;
    IsLogonAnswer = -1;
    FCmdMark = TCmdMark::None;
    FCmdEnd = false;
    FCmdRepair = false;
    FCmdUpdate = false;
    FCmdLoginId.clear();
    FCmdLoginPassword.clear();
    FCmdLoginKind.clear();
}

bool TFrm_Main_Orlin::LoggedInAs(const QString &id) const
{
    return UserInfo && UserInfo->LoginState == 2 && SameUser(id);
}

bool TFrm_Main_Orlin::SameUser(const QString &id) const
{
    const QString logon = GetLogonID(id);
    return UserInfo && !logon.isEmpty() && (logon == UserInfo->LoginID || logon == UserInfo->UserID);
}

void TFrm_Main_Orlin::PostCommand(quint32 msg, const QString &text)
{
    platform::PostMessage(this, msg, 0, 0, text);
}

bool TFrm_Main_Orlin::ParseCommandLine(const QStringList *lines, QString &id, QString &password, QString &kind)
{
    ResetCommandState();
    const QStringList all = lines ? *lines : FEnv.CommandLine;
    const int count = int(all.size());
    if (count <= 1)
        return true;
    const QString word = all[1].toLower();
    const bool loggedIn = UserInfo && UserInfo->LoginState == 2;
    const QString text = QString::fromUtf8(JoinCommandText(all).chopped(1));

    struct Action
    {
        int lines;
        const char *word;
        TCmdMark mark;
        quint32 msg;
    };
    static const Action actions[] = {
        {4, "/logout", TCmdMark::Logout, WM_CMD_LOGOUT},
        {10, "/sendmsg", TCmdMark::SendMsg, WM_CMD_SENDMSG},
        {5, "/senddialog", TCmdMark::SendDialog, WM_CMD_SENDDIALOG},
        {6, "/sendsms", TCmdMark::SendSMS, WM_CMD_SENDSMS},
        {6, "/sendemail", TCmdMark::SendEmail, WM_CMD_SENDEMAIL},
        {4, "/requeststatusbuddy", TCmdMark::RequestStatusBuddy, WM_CMD_REQUESTSTATUSBUDDY},
    };

    if (count == 3 && word == QLatin1String("/islogon")) {
        IsLogonAnswer = 0;
        // Locked, the messenger hides the user's windows: the notes program asking ends as at
        // the lock, whoever started it.
        if (loggedIn)
            IsLogonAnswer = !LoggedInAs(all[2]) ? 1 : UserInfo->Locked ? 3 : 2;
        // A lost connection is no sign-out: while the sign-in again is under way the person's
        // notes stay open.
        else if (FSignInAgainUnderWay && SameUser(all[2]))
            IsLogonAnswer = UserInfo->Locked ? 3 : 2;
        return false;
    }
    for (const Action &action : actions) {
        if (count != action.lines || word != QLatin1String(action.word))
            continue;
        FCmdMark = action.mark;
        if (LoggedInAs(all[2]))
            PostCommand(action.msg, action.msg == WM_CMD_LOGOUT ? all[3] : text);
        return false;
    }
    if (count == 2 && word == QLatin1String("/repair")) {
        FCmdRepair = true;
        return true;
    }
    if (count == 2 && word == QLatin1String("/update")) {
        FCmdUpdate = true;
        return true;
    }
    // "/plugin" and "/skin" only check their file and then behave as "/show".
    if (count == 3 && (word == QLatin1String("/plugin") || word == QLatin1String("/skin")))
        return true;
    if (count == 2 && (word == QLatin1String("/install") || word == QLatin1String("/uninstall") ||
                       word == QLatin1String("/stopapp"))) {
        FCmdEnd = true;
        return false;
    }
    if (count == 5 && word == QLatin1String("/login")) {
        FCmdLineLogin = true;
        id = GetLogonID(all[2]).trimmed();
        password = all[3].trimmed();
        kind = all[4].trimmed().toUpper();
        FCmdLoginId = id;
        FCmdLoginPassword = password;
        FCmdLoginKind = kind;
        if (!id.isEmpty() && FFormCreated)
            CommandLogin(id, kind);
        return true;
    }
    return true;
}

void TFrm_Main_Orlin::CommandLogin(const QString &id, const QString &kind)
{
    if (!UserInfo)
        return;
    // Only the password opens the lock: another program may neither sign in over it nor change
    // how this session was signed in.
    if (UserInfo->Locked) {
        TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("CommandLogin: refused while locked"));
        return;
    }
    const bool loggedIn = UserInfo->LoginState == 2;
    if (loggedIn && (id == UserInfo->LoginID || id == UserInfo->UserID)) {
        UserInfo->LoginKind = kind;
        return;
    }
    if (kind == QLatin1String("L") && loggedIn && !FEnv.AskYesNo(OtherIdQuestion))
        return;
    if (!isWebOrLinkKind(kind))
        return;
    IdOnlyLogin(id, kind, true);
}

void TFrm_Main_Orlin::IdOnlyLogin(const QString &id, const QString &kind, bool showLoginForm)
{
    UserInfo->LoginID = id;
    UserInfo->LoginKind = kind;
    Logout(showLoginForm);
    // The command line names the id alone: a password kept in memory (typed earlier in this run,
    // saved, or the locked session's) and its hash are never sent under it.
    UserInfo->Password.clear();
    UserInfo->EncPassword.clear();
    UserInfo->LoginID = id;
    UserInfo->LoginKind = kind;
    UserInfo->StatusCode = "ONL";
    StartLogin();
}

qintptr TFrm_Main_Orlin::CopyDataReceived(quint32 dwData, const QByteArray &data)
{
    if (dwData != CopyDataCommand || FApplicationEnding)
        return 0;
    CompleteStart();
    const QStringList lines = SplitCommandText(data);
    if (lines.isEmpty())
        return 0;
    const QString sender = lines[0].toUpper();
    const QString ownPath = FEnv.CommandLine.isEmpty() ? QString() : FEnv.CommandLine.first();
    if (sender != ownPath.toUpper() && sender != MessengerTag.toUpper())
        return 0;

    QString id, password, kind;
    const bool showWindow = ParseCommandLine(&lines, id, password, kind);
    if (!showWindow) {
        if (FCmdEnd) {
            EndApplication();
            return 0;
        }
        if (IsLogonAnswer >= 0)
            return IsLogonAnswer;
        if (FCmdMark != TCmdMark::None)
            return -1;
    }
    if (FCmdLineLogin && UserInfo && isWebOrLinkKind(UserInfo->LoginKind))
        return 0;
    if (FCmdMark == TCmdMark::Logout)
        return 0;
    Mui_OpenClick(nullptr);
    return 0;
}

void TFrm_Main_Orlin::HandleCommandMessage(quint32 msg, const QString &text)
{
    if (!UserInfo || UserInfo->LoginState != 2)
        return;
    if (msg == WM_CMD_LOGOUT) {
        CmdLogout(text);
        return;
    }
    // The lock hides the person's windows; another program opens none of them until the password
    // is typed.
    if (UserInfo->Locked && msg != WM_CMD_REQUESTSTATUSBUDDY) {
        TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("HandleCommandMessage: refused while locked"));
        return;
    }
    const QStringList lines = SplitCommandText(text.toUtf8());
    switch (msg) {
    case WM_CMD_SENDMSG:
        CmdSendMsg(lines);
        break;
    case WM_CMD_SENDDIALOG:
    case WM_CMD_SENDSMS:
    case WM_CMD_SENDEMAIL:
        CmdSendToList(msg, lines);
        break;
    case WM_CMD_REQUESTSTATUSBUDDY:
        CmdRequestStatusBuddy(lines);
        break;
    default:
        break;
    }
}

bool TFrm_Main_Orlin::CommandRecipients(const QStringList &lines, int extraLine, TArrBuddyInfo &buddies) const
{
    const QByteArrayList ids = commaList(lines.value(3));
    const QByteArrayList names = commaList(lines.value(4));
    const QByteArrayList extras = extraLine > 0 ? commaList(lines.value(extraLine)) : QByteArrayList();
    if (ids.size() != names.size() || (extraLine > 0 && extras.size() != ids.size()))
        return false;
    for (int i = 0; i < ids.size(); ++i) {
        const QByteArray id = QString::fromUtf8(ids[i]).trimmed().toUtf8();
        if (id.isEmpty())
            continue;
        // Ids are ASCII; names and extras are text and go into the record's code page.
        const QByteArray recordId = Cp949::fromUnicode(QString::fromUtf8(id));
        if (const TBuddyInfo *known = UserInfo->BuddyList().FindBuddy(recordId, "-1", KindSet({1, 2, 3}))) {
            buddies.push_back(*known);
            continue;
        }
        TBuddyInfo buddy;
        buddy.SetUID(recordId);
        const QString name = QString::fromUtf8(names[i]).trimmed();
        buddy.SetName(name.isEmpty() ? recordId : Cp949::fromUnicode(name));
        if (extraLine == 5 && !extras.isEmpty()) {
            const QByteArray extra = Cp949::fromUnicode(QString::fromUtf8(extras[i]).trimmed());
            if (lines.value(1).compare(QLatin1String("/sendsms"), Qt::CaseInsensitive) == 0)
                buddy.SetMobile(extra);
            else
                buddy.SetEmail(extra);
        }
        buddies.push_back(buddy);
    }
    return true;
}

void TFrm_Main_Orlin::CmdSendMsg(const QStringList &lines)
{
    if (lines.size() != 10)
        return;
    TArrBuddyInfo buddies;
    if (!CommandRecipients(lines, 0, buddies))
        return;
    const QString text = QString::fromUtf8(DecodeDOP(lines[5].toUtf8()));
    QStringList files;
    for (const QByteArray &file : commaList(lines[6]))
        if (!file.trimmed().isEmpty())
            files << QString::fromUtf8(file).trimmed();
    const bool confirm = lines[7].trimmed().toInt() != 0;
    int offline = lines[8].trimmed().toInt();
    if (offline < 1 || offline > 3)
        offline = UserInfo->SendMsgInOffline;
    // Another program never sends a note unseen: the composer opens filled in (line 9 asked
    // for an immediate send) and the person sends it, attachments included.
    OpenSendMsgTo(buddies, offline, confirm, files, text);
}

void TFrm_Main_Orlin::CmdSendToList(quint32 msg, const QStringList &lines)
{
    const int expected = msg == WM_CMD_SENDDIALOG ? 5 : 6;
    if (lines.size() != expected)
        return;
    TArrBuddyInfo buddies;
    if (!CommandRecipients(lines, msg == WM_CMD_SENDDIALOG ? 0 : 5, buddies))
        return;
    if (msg == WM_CMD_SENDDIALOG)
        OpenDialogWindow(buddies);
    else if (msg == WM_CMD_SENDSMS)
        OpenSendSMSWindow(buddies);
    else
        OpenWriteEmail(buddies);
}

void TFrm_Main_Orlin::CmdRequestStatusBuddy(const QStringList &lines)
{
    if (lines.size() != 4)
        return;
    for (const QByteArray &item : commaList(lines[3])) {
        const QByteArray id = item.trimmed();
        if (id.isEmpty())
            continue;
        if (!UserInfo->BuddyList().FindBuddy(Cp949::fromUnicode(QString::fromUtf8(id)), "-1", KindSet({1})))
            SendBSN(id, "1", QByteArray());
    }
}

void TFrm_Main_Orlin::CmdLogout(const QString &value)
{
    if (value == QLatin1String("0") && !FEnv.AskYesNo(LogoutQuestion))
        return;
    if (!UserInfo || UserInfo->LoginState != 2)
        return;
    // The session link's own result message logs out without a message.
    if (FSocket_SS)
        FSocket_SS->PostResultMessage(0, QString());
}
