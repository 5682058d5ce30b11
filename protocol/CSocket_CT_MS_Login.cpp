// The message server's command table, the dispatch of its lines, the login on the server
// (greeting, verification, CON) and the presence and picture notices it passes on.
#include "protocol/CSocket_CT_MS.h"

#include "core/UserInfo.h"
#include "protocol/MSList.h"
#include "protocol/MainWindowServices.h"

// The place of an entry is the index that HandleCommand compares with the command constants, so
// table and constants must keep the same order. The number fits the segments counted with the word
// itself: BSN has 8, and ReceiveBSN reads segments 1 to 7.
const TProtocols TCSocket_CT_MS::Protocols = {
    {"INF", 2},  {"PNG", 1},  {"NFS", 3}, {"HLO", 2},  {"VRF", 2}, {"CON", 4}, {"CSN", 5}, {"BSN", 8},
    {"SML", 8},  {"SMV", 5},  {"MKR", 4}, {"RDR", 3},  {"MKS", 5}, {"SFS", 5}, {"CFS", 5}, {"EXS", 5},
    {"ERS", 47}, {"SMB", 47}, {"MSA", 5}, {"TYP", 4},  {"RRM", 3}, {"MKF", 4}, {"ERF", 6}, {"EXF", 3},
    {"SMF", 3},  {"RMF", 4},  {"SLF", 4}, {"RLF", 11}, {"PIC", 6}, {"RMC", 2},
};

namespace {

QByteArray Decoded(const TLineSegments &s, int at)
{
    return s.Decoded(at);
}

// Values in a line are separated by single spaces, so free text goes through EncodeDOP before it
// is joined.
QByteArray Escaped(const QString &text)
{
    return EncodeDOP(text.toUtf8());
}

} // namespace

// Builds the login line purely by position: 11 leading values, 30 profile texts and 4 levels, 45
// values after the word. A field that is empty must still take its place, or every later value
// would be read as its neighbour.
QByteArray TCSocket_CT_MS::CONLine(const TUserInfo &User)
{
    const TUserInfo &u = User;
    const QString *const profile[] = {&u.EmpCode,     &u.DeptCode,   &u.DeptName,  &u.DeptNameEn, &u.DeptFullName,
                                      &u.DeptPath,    &u.OrgCode,    &u.OrgName,   &u.OrgOrder,   &u.PosCode,
                                      &u.PosName,     &u.PosNameEn,  &u.PosOrder,  &u.GradeCode,  &u.GradeName,
                                      &u.GradeNameEn, &u.GradeOrder, &u.TitleName, &u.SortOrder,  &u.Email,
                                      &u.Phone,       &u.PhoneInner, &u.HomePhone, &u.Mobile,     &u.Fax,
                                      &u.Sex,         &u.BirthSun,   &u.BirthDay,  &u.HomePage,   &u.Address};
    QByteArrayList values = {
        Escaped(u.LoginID),      Escaped(u.UserID),        Escaped(u.EncPassword),
        Escaped(u.ServerText7),  Escaped(u.UserName),      Escaped(u.ServerText9),
        EncodeDOP(u.StatusCode), Escaped(u.StatusMessage), QByteArray::number(u.StatusIndex),
        Escaped(u.Picture),      Escaped(u.UserLevel),
    };
    for (const QString *field : profile)
        values << Escaped(*field);
    for (qint32 level : {u.MsgLevel1vs1, u.MsgLevel1vsN, u.DlgLevel1vs1, u.DlgLevel1vsN})
        values << QByteArray::number(level);
    return "CON " + values.join(' ') + "\r\n";
}

// Sends each line to its handler by table index. The login runs through three of them in turn: HLO
// is answered with the verification frame, a good VRF with the CON line, and a good CON marks the
// login as done. Notes, chat and stored files each share one handler, which switches on the index
// again.
void TCSocket_CT_MS::HandleCommand(int Index, const TLineSegments &Segments)
{
    switch (Index) {
    case PNG:
        // A PNG line only renews the time of the last sign of life; nothing is sent back from
        // here.
        SetLastPingTime(QDateTime::currentDateTime());
        break;
    case HLO:
        ReceiveHLO(Segments);
        break;
    case VRF:
        ReceiveVRF(Segments);
        break;
    case CON:
        ReceiveCON(Segments);
        break;
    case BSN:
        ReceiveBSN(Segments);
        break;
    case PIC:
        ReceivePIC(Segments);
        break;
    case SML:
        ReceiveSML(Segments);
        break;
    case SMV:
        ReceiveSMV(Segments);
        break;
    case MKR:
    case RDR:
    case MSA:
    case RRM:
        ReceiveNoteCommand(Index, Segments);
        break;
    case MKS:
    case SFS:
    case CFS:
    case EXS:
    case ERS:
    case SMB:
    case TYP:
        ReceiveChatCommand(Index, Segments);
        break;
    case MKF:
    case ERF:
    case SMF:
    case RMF:
    case SLF:
        ReceiveFileCommand(Index, Segments);
        break;
    case RLF:
        ReceiveRLF(Segments);
        break;
    default: // INF, NFS, CSN, EXF: nothing; RMC lines never reach the table
        break;
    }
}

void TCSocket_CT_MS::ReceiveHLO(const TLineSegments &)
{
    LogEvent(QStringLiteral(" Hello - ") + ClientSocket().socket().remoteAddress());
    // The connection counts as made with the greeting, but the login does not: SetLoginSuccess
    // waits for code "10" in ReceiveCON.
    SetConnectSuccess(true);
    SendText(VrfFrame());
}

// Decides whether the login goes out. A code other than "10" is reported and ends the step, and an
// address the pool does not vouch for ends the connection; only past both checks is the CON line
// built and sent.
void TCSocket_CT_MS::ReceiveVRF(const TLineSegments &s)
{
    const QString code = QString::fromUtf8(Decoded(s, 1));
    if (code != QLatin1String("10")) {
        LogEvent(QStringLiteral(" Verify NO - ") + code);
        PostResultMessage(0, QStringLiteral("회사 코드가 일치하지 않습니다. 관리자에게 문의하시길 바랍니다. (") + code +
                                 QLatin1Char(')'));
        return;
    }
    LogEvent(QStringLiteral(" Verify OK"));
    // The login carries the password form: only to a server this service named, never to an
    // address that came from another user.
    if (!pool_.IsTrusted(Address(), Port())) {
        LogEvent(QStringLiteral(" Connect refused - not a server of this service: ") + Address() + QLatin1Char(':') +
                 QString::number(Port()));
        // The waiting lines are dropped first, so none is left over for a login that will not take
        // place; then the pool lets go of this socket and the connection is closed.
        pendingLines_.clear();
        pool_.FreeMS(this);
        Disconnect();
        return;
    }
    // The ping starts only when the server has passed both checks, just before the login is sent.
    SetPingTime(60000, true);
    SendTextByBas(CONLine(user_), 0);
}

// Code "10" completes the login. Every other code is logged, and all of those but "40" also give
// up this server and show a box.
void TCSocket_CT_MS::ReceiveCON(const TLineSegments &s)
{
    const QString code = QString::fromUtf8(Decoded(s, 1));
    if (code == QLatin1String("10")) {
        LogEvent(QStringLiteral(" Connect OK"));
        SetLoginSuccess(true);
        return;
    }
    LogEvent(QStringLiteral(" Connect NO - ") + code);
    // Code "40" ends quietly: no box appears and ReleaseByAddress is not called.
    if (code == QLatin1String("40"))
        return;
    static const QString caption = QStringLiteral("서버(MS) 접속 실패");
    QString text;
    // The texts for "20" and "21" are whole sentences. The others end in an open bracket, because
    // the code is handed to ShowInfo as an argument of its own.
    if (code == QLatin1String("20"))
        text = QStringLiteral("해당 아이디가 존재하지 않습니다.");
    else if (code == QLatin1String("21"))
        text = QStringLiteral("비밀번호가 일치하지 않습니다.");
    else if (code == QLatin1String("22"))
        text = QStringLiteral("사용자 등록 코드가 일치하지 않습니다. 관리자에게 문의하시길 바랍니다. (");
    else if (code == QLatin1String("23"))
        text = QStringLiteral("접속 제한된 사용자입니다. 관리자에게 문의하시길 바랍니다. (");
    else {
        // Only codes without a branch of their own send this empty NRM, as a failed SML or SMV
        // answer of kind "1" does too.
        main_.SendNRM(QByteArray());
        text = QStringLiteral("로그인 실패. (");
    }
    // The server is released before the box is shown, so the release does not depend on the box.
    ReleaseByAddress();
    ShowInfo(caption, text, code);
}

// Passes a status change to the main window. Segments 3 and 7 travel as flags that are true for
// any text that is not empty, so even "0" counts as true.
void TCSocket_CT_MS::ReceiveBSN(const TLineSegments &s)
{
    const QString code = QString::fromUtf8(Decoded(s, 1));
    if (code != QLatin1String("10")) {
        LogEvent(QStringLiteral(" Buddy Status NO - ") + code);
        return;
    }
    const QByteArray ids = Decoded(s, 2);
    const QByteArray status = Decoded(s, 4);
    // Only the log tells the user's own change apart: it is written when the id is the user's and
    // the code differs from the record. The record itself is not updated here.
    if (QString::fromUtf8(ids) == user_.UserID && status != user_.StatusCode)
        LogEvent(QStringLiteral(" Buddy Status : MyStatus  - ") + QString::fromUtf8(user_.StatusCode) +
                 QLatin1Char(':') + QString::fromUtf8(status));
    main_.ReceiveBSN(ids, !Decoded(s, 3).isEmpty(), status, Decoded(s, 5), Decoded(s, 6), false,
                     !Decoded(s, 7).isEmpty());
    // The log entry pairs a label with the decoded value for each of the segments 2 to 7.
    QString line = QStringLiteral("PF_BSN - UTF8Decode(DecodeDOP(FSegList[2]))") + QString::fromUtf8(ids);
    for (int at = 3; at <= 7; ++at)
        line += QStringLiteral("UTF8Decode(DecodeDOP(FSegList[%1]))").arg(at) + QString::fromUtf8(Decoded(s, at));
    Log(QStringLiteral("EVENT"), line);
}

// Codes "10" and "20" are handled alike and both are logged as OK; with any other code the line is
// dropped without a log entry.
void TCSocket_CT_MS::ReceivePIC(const TLineSegments &s)
{
    const QByteArray code = Decoded(s, 1);
    if (code != "10" && code != "20")
        return;
    LogEvent(QStringLiteral(" Picture Info OK"));
    main_.ReceivePIC(Decoded(s, 2), Decoded(s, 3), Decoded(s, 4), Decoded(s, 5), QByteArray());
}
