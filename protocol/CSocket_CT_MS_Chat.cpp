// Chat sessions on a message server: the answers to MKS, ERS, SFS, CFS, EXS and TYP, and the
// notice of a member who joined (SMB), handed to the main window for the chat window.
#include "protocol/CSocket_CT_MS.h"

#include "core/BuddyInfoRecord.h"
#include "core/Cp949.h"
#include "core/UserInfo.h"
#include "protocol/MainWindowServices.h"

namespace {

QByteArray Decoded(const TLineSegments &s, int at)
{
    return s.Decoded(at);
}

// Texts stored in a member record are turned from UTF-8 into Cp949 here. The values handed
// straight to the main window, such as the session code, skip this step and stay as Decoded
// returns them.
QByteArray Local(const QByteArray &utf8)
{
    return Cp949::fromUnicode(QString::fromUtf8(utf8));
}

// Falls back when the text is empty, is not wholly a number or does not fit 64 bits: "12" gives
// 12, "12a" gives the fallback.
qint64 NumberOr(const QByteArray &text, qint64 fallback)
{
    bool ok = false;
    const qint64 value = QString::fromUtf8(text).toLongLong(&ok);
    return ok ? value : fallback;
}

using TextSetter = void (TBuddyInfo::*)(const QByteArray &);

} // namespace

// Reads the member carried by an ERS or SMB line. Segments 0 to 2 are the word, the code and a
// value the callers pass on themselves, so the member starts at segment 3 and ends with the levels
// at 46, which fits the 47 given for both words in the command table. OwnID is stored unchanged,
// so the caller converts it to Cp949 first.
TBuddyInfo TCSocket_CT_MS::SessionMember(const TLineSegments &s, const QByteArray &OwnID)
{
    TBuddyInfo b;
    b.SetKind(1);
    b.SetOwnerID(OwnID);
    b.SetInGroup(1);
    auto text = [&s](int at) {
        return Local(Decoded(s, at));
    };
    // The array order is the segment order: these seven setters take segments 3 to 9. Segments 10
    // to 12 follow by hand, because the status number among them is not stored as text.
    const TextSetter leading[] = {&TBuddyInfo::SetUserKind,     &TBuddyInfo::SetRealID, &TBuddyInfo::SetUID,
                                  &TBuddyInfo::SetName,         &TBuddyInfo::SetNameEn, &TBuddyInfo::SetStatusCode,
                                  &TBuddyInfo::SetStatusMessage};
    int at = 3;
    for (TextSetter set : leading)
        (b.*set)(text(at++));
    b.SetStatusNumber(quint8(NumberOr(Decoded(s, 10), 0)));
    b.SetPicture(text(11));
    b.SetExtraText(text(12));
    const TextSetter profile[] = {&TBuddyInfo::SetEmpCode,     &TBuddyInfo::SetDeptCode,     &TBuddyInfo::SetDeptName,
                                  &TBuddyInfo::SetDeptNameEn,  &TBuddyInfo::SetDeptFullName, &TBuddyInfo::SetDeptPath,
                                  &TBuddyInfo::SetOrgCode,     &TBuddyInfo::SetOrgName,      &TBuddyInfo::SetOrgOrder,
                                  &TBuddyInfo::SetPosCode,     &TBuddyInfo::SetPosName,      &TBuddyInfo::SetPosNameEn,
                                  &TBuddyInfo::SetPosOrder,    &TBuddyInfo::SetGradeCode,    &TBuddyInfo::SetGradeName,
                                  &TBuddyInfo::SetGradeNameEn, &TBuddyInfo::SetGradeOrder,   &TBuddyInfo::SetTitleName,
                                  &TBuddyInfo::SetSortOrder,   &TBuddyInfo::SetEmail,        &TBuddyInfo::SetPhone,
                                  &TBuddyInfo::SetPhoneInner,  &TBuddyInfo::SetHomePhone,    &TBuddyInfo::SetMobile,
                                  &TBuddyInfo::SetFax,         &TBuddyInfo::SetSex,          &TBuddyInfo::SetBirthSun,
                                  &TBuddyInfo::SetBirthDay,    &TBuddyInfo::SetHomePage,     &TBuddyInfo::SetBlog};
    // Thirty setters take segments 13 to 42, and the levels follow at the fixed places 43 to 46.
    // Adding or removing a setter shifts all the later ones, and the level numbers below would
    // have to move with them.
    at = 13;
    for (TextSetter set : profile)
        (b.*set)(text(at++));
    // Message and chat levels are 1 or 2; anything else is 1.
    auto level = [&s](int at) {
        const qint64 value = NumberOr(Decoded(s, at), 1);
        return qint32(value == 2 ? 2 : 1);
    };
    b.SetMsgLevel1vs1(level(43));
    b.SetMsgLevel1vsN(level(44));
    b.SetDlgLevel1vs1(level(45));
    b.SetDlgLevel1vsN(level(46));
    return b;
}

// Segment 1 holds the result code, and "10" is success. A refused MKS or EXS ends this use of the
// server with Release; a refused SFS, CFS, TYP or SMB is only logged. ERS goes to the window
// whatever its code.
void TCSocket_CT_MS::ReceiveChatCommand(int Index, const TLineSegments &s)
{
    const QByteArray code = Decoded(s, 1);
    const QString codeText = QString::fromUtf8(code);
    const bool ok = code == "10";
    switch (Index) {
    case MKS:
        if (ok) {
            LogEvent(QStringLiteral(" Make Session OK"));
            main_.ReceiveMKS(Decoded(s, 2), Decoded(s, 3), Decoded(s, 4));
        } else {
            LogEvent(QStringLiteral(" Make Session NO - ") + codeText);
            ShowInfo(QStringLiteral("대화 세션 생성 실패"),
                     QStringLiteral("대화 세션 생성이 실패했습니다. 관리자에게 문의하시길 바랍니다. ("), codeText);
            Release();
            // The chat window would otherwise wait for its session and release the use again.
            main_.ReceiveMKSRefused(Decoded(s, 2));
        }
        break;
    case SFS:
    // SFS and CFS lines have the same layout, so one branch serves both; only the log phrase and
    // the main window call differ.
    case CFS: {
        const bool shown = Index == SFS;
        const QString what = shown ? QStringLiteral(" Show Session Form ") : QStringLiteral(" Close Session Form ");
        if (!ok) {
            LogEvent(what + QStringLiteral("NO - ") + codeText);
            break;
        }
        LogEvent(what + QStringLiteral("OK"));
        // The mode travels on as its number; 0 when it is none.
        const QByteArray mode = QByteArray::number(NumberOr(Decoded(s, 4), 0));
        if (shown)
            main_.ReceiveSFS(Decoded(s, 2), Decoded(s, 3), mode);
        else
            main_.ReceiveCFS(Decoded(s, 2), Decoded(s, 3), mode);
        break;
    }
    case EXS:
        if (ok) {
            LogEvent(QStringLiteral(" Exit Session OK"));
            // Release is called only in the refused branch; after a successful exit this method
            // just tells the main window.
            main_.ReceiveEXS(Decoded(s, 2), Decoded(s, 3));
        } else {
            LogEvent(QStringLiteral(" Exit Session NO - ") + codeText);
            Release();
        }
        break;
    case TYP:
        if (ok) {
            LogEvent(QStringLiteral(" Typing OK"));
            main_.ReceiveTYP(Decoded(s, 2), Decoded(s, 3));
        } else {
            LogEvent(QStringLiteral(" Typing NO - ") + codeText);
        }
        break;
    case ERS: {
        // The owner of the record is the user of this client, converted to Cp949 like the other
        // texts in it.
        const TBuddyInfo member = SessionMember(s, Local(user_.UserID.toUtf8()));
        LogEvent(ok ? QStringLiteral(" Enter Session OK") : QStringLiteral(" Enter Session NO - ") + codeText);
        // Also on failure: the chat window reports it.
        main_.ReceiveERS(code, Decoded(s, 2), member);
        break;
    }
    // The member is built before the code is looked at, but it reaches the main window only on
    // success. An ERS line, by contrast, is passed on together with its code.
    case SMB: {
        const TBuddyInfo member = SessionMember(s, Local(user_.UserID.toUtf8()));
        if (ok) {
            LogEvent(QStringLiteral(" Session Member OK"));
            main_.ReceiveSMB(Decoded(s, 2), member);
        } else {
            LogEvent(QStringLiteral(" Session Member NO - ") + codeText);
        }
        break;
    }
    default:
        break;
    }
}
