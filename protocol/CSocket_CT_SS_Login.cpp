// The login exchange on the session server: greeting, verification, the login answer that fills
// the user record, and the answer that completes the login.
#include "protocol/CSocket_CT_SS.h"

#include "core/CommonClass.h"
#include "core/UserInfo.h"
#include "protocol/HistoryLogon.h"
#include "protocol/LoginClientInfo.h"
#include "protocol/MainWindowServices.h"

#include <algorithm>
#include <exception>

namespace {

QString Text(const TLineSegments &s, int at)
{
    return s.Text(at);
}

QByteArray Escaped(const QString &text)
{
    return EncodeDOP(text.toUtf8());
}

qint64 NumberOr(const QString &text, qint64 fallback)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : fallback;
}

// Message and chat levels are 1 or 2; anything else is 1.
qint32 Level(const QString &text)
{
    const qint64 value = NumberOr(text, 1);
    return value == 2 ? 2 : 1;
}

// The comparison is case-sensitive. ReceiveLGN calls this once with the kind that was requested
// and later with the kind the server returned, so the two results can differ.
bool IsWebKind(const QString &kind)
{
    return kind == QLatin1String("W") || kind == QLatin1String("L");
}

} // namespace

// Turns a login code into the text shown to the user. Text that is not a number becomes -1 and
// takes the default branch, which still shows the code as received: "99" ends in "(99)".
QString TCSocket_CT_SS::LoginFailText(const QByteArray &code)
{
    const QString c = QString::fromUtf8(code);
    const QString withCode = c + QLatin1Char(')');
    static const QString contact = QStringLiteral(" 관리자에게 연락바랍니다. (");
    bool ok = false;
    const int n = code.toInt(&ok);
    switch (ok ? n : -1) {
    case 20:
        return QStringLiteral("해당 아이디가 존재하지 않거나 권한이 없습니다.");
    case 21:
        return QStringLiteral("비밀번호가 일치하지 않습니다.\r\n\r\n비밀번호를 분실하신 경우, 기관(교내) 담당자에게 "
                              "비밀번호 초기화를 요청하시기 바랍니다.");
    case 22:
        return QStringLiteral("사용자 등록 코드가 일치하지 않습니다.") + contact + withCode;
    case 23:
        return QStringLiteral("접속 제한된 사용자입니다.") + contact + withCode;
    case 24:
        return QStringLiteral("인증정보가 없습니다.") + contact + withCode;
    case 25:
        return QStringLiteral("인증정보가 일치하지 않습니다.") + contact + withCode;
    case 26:
        return QStringLiteral("사용자 정보가 존재하지 않습니다. 관리자에게 연락바랍니다.");
    case 30:
        return QStringLiteral("인증정보가 없습니다. 인증서를 등록하시기 바랍니다.");
    case 31:
        return QStringLiteral("인증정보가 중복 등록되었습니다. 관리자에게 연락바랍니다.");
    case 32:
        return QStringLiteral("인증정보와 일치하는 아이디가 존재하지 않습니다.");
    case 33:
        return QStringLiteral("패스워드가 존재하지 않습니다.");
    case 40:
        return QStringLiteral("다른 위치에서 로그인하여 이 컴퓨터에서 로그아웃되었습니다.");
    default:
        return QStringLiteral("로그인 실패. (") + withCode;
    }
}

// Builds the login request for either a certificate or an ID with password. The certificate form
// leaves the ID segment empty but keeps its space, so the secret stays in segment 2 in both forms.
QByteArray TCSocket_CT_SS::LGNLine(const TUserInfo &User)
{
    // Method "C" alone is not enough: with an empty CertCode the line falls back to the login ID
    // and EncPassword.
    const bool certificate = User.LoginMethod == QLatin1String("C") && !User.CertCode.isEmpty();
    const QByteArray id = certificate ? QByteArray() : Escaped(User.LoginID);
    const QByteArray secret = Escaped(certificate ? User.CertCode : User.EncPassword);
    return "LGN " + id + ' ' + secret + ' ' + Escaped(User.LoginKind) + ' ' + QByteArray::number(User.StatusIndex) +
           "\r\n";
}

QByteArray TCSocket_CT_SS::LOKLine(const QByteArray &StatusCode, const TLoginClientInfo &Info)
{
    // The position in this list is the segment number on the wire. The empty third entry holds
    // segment 2 open; removing it would shift everything behind it.
    const QByteArrayList segments = {
        "LOK",
        EncodeDOP(StatusCode),
        QByteArray(),
        Escaped(Info.LanguageName),
        Escaped(Info.LanguageAbbr),
        Escaped(Info.SystemVersion),
        Escaped(Info.ProgramVersion + QLatin1Char('/') + Info.BrowserVersion),
        QByteArray::number(Info.TotalMemory),
        Escaped(Info.ProcessorName.trimmed()),
    };
    return segments.join(' ') + "\r\n";
}

QByteArray TCSocket_CT_SS::MBLLine(int Page, const QByteArray &Selector)
{
    return "MBL " + QByteArray::number(Page) + ' ' + EncodeDOP(Selector) + "\r\n";
}

int TCSocket_CT_SS::SendLGN()
{
    return SendTextByBas(LGNLine(user_), 0);
}

int TCSocket_CT_SS::SendMGL(int Page)
{
    // Must come before the send, since ReceiveMGL refuses an answer that was not asked for. Page
    // 100 is the first page, and the flag tells the pager that a new list begins.
    groupPages_.Asked(Page == 100);
    return SendTextByBas("MGL " + QByteArray::number(Page) + "\r\n", 0);
}

int TCSocket_CT_SS::SendMBL(int Page, const QByteArray &Selector)
{
    // Same rule as for the groups: the request is registered first, and page 100 starts a new
    // list.
    buddyPages_.Asked(Page == 100);
    return SendTextByBas(MBLLine(Page, Selector), 0);
}

// ReceiveTXI reads the tag from the answer: an empty one marks the login request, any other a
// later one.
int TCSocket_CT_SS::SendTXI(const QByteArray &Tag, const QByteArray &OrgCode)
{
    return SendTextByBas("TXI " + EncodeDOP(Tag) + ' ' + EncodeDOP(OrgCode) + "\r\n", 0);
}

int TCSocket_CT_SS::SendLOK(const TLoginClientInfo &Info)
{
    return SendTextByBas(LOKLine(user_.StatusCode, Info), 0);
}

int TCSocket_CT_SS::SendNFS(const QByteArray &Key)
{
    return SendTextByBas("NFS 10 " + EncodeDOP(Key) + "\r\n", 0);
}

void TCSocket_CT_SS::ReceiveNFS(const TLineSegments &s)
{
    main_.SendNFS(s.Decoded(2));
}

// Starts the exchange: the server time is settled first, then the verification frame goes out, and
// its answer arrives in ReceiveVRF.
void TCSocket_CT_SS::ReceiveHLO(const TLineSegments &s)
{
    LogEvent(QStringLiteral(" Hello - ") + ClientSocket().socket().remoteAddress());
    SetConnectSuccess(true);
    // Stays invalid if the parser throws, which leads to the local clock below.
    QDateTime serverTime;
    try {
        serverTime = TCommonClass::ParseDateTimeText(Text(s, 1));
    } catch (const std::exception &) {
        // A time that does not parse counts as none.
    }
    main_.SetServerTime(serverTime);
    // Reads the time back from the main window, so the fallback depends on what is really held
    // there.
    if (!main_.GetServerTime().isValid())
        main_.SetServerTime(QDateTime::currentDateTime());
    SendText(VrfFrame());
}

// The login line is sent only after code 10; any other code ends the session before credentials
// leave this method.
void TCSocket_CT_SS::ReceiveVRF(const TLineSegments &s)
{
    const QString code = Text(s, 1);
    if (code != QLatin1String("10")) {
        LogEvent(QStringLiteral(" Verify NO - ") + code);
        Fatal(VerifyFailText + code + QLatin1Char(')'));
        return;
    }
    LogEvent(QStringLiteral(" Verify OK"));
    SetPingTime(60000, true);
    ShowStatus(QStringLiteral("검증되었습니다."));
    SendLGN();
}

// Checks the answer, takes over the identity the server returned, fills the profile and only then
// requests the groups. The order matters: the group and buddy records use UserID as owner, and the
// step after the buddies reads OrgCode.
void TCSocket_CT_SS::ReceiveLGN(const TLineSegments &s)
{
    const QString code = Text(s, 1);
    if (code != QLatin1String("10")) {
        LogEvent(QStringLiteral(" Login NO - ") + code);
        // Code 40 means a login from another place took over, so the portal is logged out before
        // the session ends.
        if (code == QLatin1String("40"))
            main_.LogoutPortalToActiveX();
        Fatal(LoginFailText(code.toUtf8()));
        return;
    }
    LogEvent(QStringLiteral(" Login OK"));
    SetLoginSuccess(true);

    const QString serverId = Text(s, 2);
    // Must run before the user record is overwritten, because LoginID still holds the ID that was
    // sent. Only method "N" with a kind other than "W" or "L" demands that both match.
    if (!IsWebKind(user_.LoginKind) && user_.LoginMethod == QLatin1String("N") && serverId != user_.LoginID) {
        Fatal(LoginIdMismatchText);
        return;
    }
    user_.LoginID = serverId;
    user_.UserID = Text(s, 3);
    user_.EncPassword = Text(s, 4);
    user_.LoginKind = Text(s, 5);

    QString edtId, edtPw;
    // By now LoginKind is the server's value. A non-web login, or an empty ID field, gets the
    // server's ID and keeps the password. A web login with a different ID in the form clears the
    // password, which belonged to that other ID; with the same ID the form stays as it is.
    if (main_.LoginFormFields(edtId, edtPw)) {
        if (!IsWebKind(user_.LoginKind))
            main_.SetLoginFormFields(user_.LoginID, edtPw);
        else if (edtId.isEmpty())
            main_.SetLoginFormFields(user_.LoginID, edtPw);
        else if (edtId != user_.LoginID)
            main_.SetLoginFormFields(user_.LoginID, QString());
    }
    ShowStatus(QStringLiteral("정보를 받습니다."));
    StoreLoginProfile(s);
    if (history_)
        history_->Logon();
    main_.SendMGL(100);
}

// Stores segments 6 to 60, except 10, which is not read. Segments 2 to 5 were already taken by
// ReceiveLGN.
void TCSocket_CT_SS::StoreLoginProfile(const TLineSegments &s)
{
    TUserInfo &u = user_;
    u.PublicIP = Text(s, 6);
    u.ServerText7 = Text(s, 7);
    u.UserName = Text(s, 8);
    u.ServerText9 = Text(s, 9);
    const QString status = Text(s, 11);
    // A message of blanks only counts as none; any other keeps its leading and trailing spaces.
    u.StatusMessage = status.trimmed().isEmpty() ? QString() : status;
    u.Picture = Text(s, 12);
    u.UserLevel = Text(s, 13);
    // The order is the segment order: 30 fields for segments 14 to 43, so OrgCode, the seventh, is
    // read from 20. A field inserted in the middle shifts all those after it.
    QString *const profile[] = {&u.EmpCode,   &u.DeptCode,  &u.DeptName,  &u.DeptNameEn,  &u.DeptFullName, &u.DeptPath,
                                &u.OrgCode,   &u.OrgName,   &u.OrgOrder,  &u.PosCode,     &u.PosName,      &u.PosNameEn,
                                &u.PosOrder,  &u.GradeCode, &u.GradeName, &u.GradeNameEn, &u.GradeOrder,   &u.TitleName,
                                &u.SortOrder, &u.Email,     &u.Phone,     &u.PhoneInner,  &u.HomePhone,    &u.Mobile,
                                &u.Fax,       &u.Sex,       &u.BirthSun,  &u.BirthDay,    &u.HomePage,     &u.Address};
    int at = 14;
    for (QString *field : profile)
        *field = Text(s, at++);
    // Unreadable text gives 50, and larger values are cut, so "800" becomes 500.
    u.MaxAttachCount = std::min<qint64>(NumberOr(Text(s, 44), 50), 500);
    // The received number is scaled by 1024000: the fallback 50 gives 51200000.
    u.MaxAttachSize = NumberOr(Text(s, 45), 50) * 1024000;
    u.MaxSizeExtra = NumberOr(Text(s, 46), 0) * 1024000;
    // Segments 47 to 56, in upper case so that later comparisons need only one form.
    for (int i = 0; i < 10; ++i)
        u.Permission[size_t(i)] = Text(s, 47 + i).toUpper();
    u.MsgLevel1vs1 = Level(Text(s, 57));
    u.MsgLevel1vsN = Level(Text(s, 58));
    u.DlgLevel1vs1 = Level(Text(s, 59));
    u.DlgLevel1vsN = Level(Text(s, 60));
}

// The final step of the login: code 10 passes control to the main window, anything else ends the
// session.
void TCSocket_CT_SS::ReceiveLOK(const TLineSegments &s)
{
    const QString code = Text(s, 1);
    if (code != QLatin1String("10")) {
        LogEvent(QStringLiteral(" LoginSuccess NO - ") + code);
        Fatal(LoginSuccessFailText + code + QLatin1Char(')'));
        return;
    }
    LogEvent(QStringLiteral(" LoginSuccess OK"));
    ShowStatus(QStringLiteral("잠시만 기다려주세요."));
    main_.ReceiveLOK();
}

void TCSocket_CT_SS::ReceiveTXI(const TLineSegments &s)
{
    // Read before the code check, because a failure must also know whether the login is waiting
    // for this answer.
    const QByteArray tag = s.Decoded(2);
    const QString code = Text(s, 1);
    if (code != QLatin1String("10")) {
        LogEvent(QStringLiteral(" Team XML Info - ") + code);
        const QString text =
            QStringLiteral("조직도 정보 가져오기가 실패했습니다. 관리자에게 연락바랍니다. (") + code + QLatin1Char(')');
        // At login (no tag) the login cannot go on without the chart.
        if (tag.isEmpty())
            Fatal(text);
        else
            PostInfoMessage(QStringLiteral("조직도 정보"), text);
        return;
    }
    LogEvent(QStringLiteral(" Team XML Info OK"));
    if (tag.isEmpty())
        ShowStatus(QStringLiteral("조직도 정보를 받습니다."));
    // Segments are passed in the order 3, 6, 5, 4, not as they stand in the line. Follow the
    // parameter order of main_.ReceiveTXI when changing this.
    main_.ReceiveTXI(tag.isEmpty(), s.Decoded(3), true, s.Decoded(6), s.Decoded(5),
                     s.Decoded(4));
}
