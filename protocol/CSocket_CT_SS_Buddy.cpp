// Buddy answers and pushes: own status, buddy presence, block, nickname, information, add,
// add requests, delete, move and copy.
#include "protocol/CSocket_CT_SS_Commands.h"

#include "core/UserInfo.h"
#include "protocol/BuddyAnswerRecord.h"
#include "protocol/CSocket.h"
#include "protocol/MainWindowServices.h"

using namespace SessionSegments;

namespace {

const QString NoPermissionText =
    QStringLiteral("해당 사용자의 정보를 볼 수 있는 권한이 없습니다.\r\n상대방이 차단하지 않았을 경우에만 가능합니다.");
const QString AlreadyInGroupText = QStringLiteral("대화 상대가 해당 그룹에 이미 존재합니다.");

} // namespace

// The own status change is accepted only with code "10", and segments 2 to 4 then go to the main
// window. A refusal is logged before the box is considered, so an automatic attempt that shows no
// box still leaves its code in the log.
void TCSocket_CT_SS_Commands::ReceiveCSN(const TLineSegments &s)
{
    const QString code = Text(s, 1);
    if (code == QLatin1String("10")) {
        LogEvent(QStringLiteral(" Change Status OK"));
        main_.ReceiveCSN(Raw(s, 2), Raw(s, 3), Raw(s, 4));
        return;
    }
    LogEvent(QStringLiteral(" Change Status NO - ") + code);
    // A refused automatic away is the program's own attempt; the user has nothing to act on.
    if (Raw(s, 3) != "AAW")
        Info(QStringLiteral("상태 변경"), FailText(QStringLiteral("상태 변경이 실패했습니다."), code));
}

// Segments 3 and 7 act as flags here: any text in them counts as true and an empty segment as
// false, so even "0" or "N" would switch them on. A code other than "10" is logged and dropped
// without a box.
void TCSocket_CT_SS_Commands::ReceiveBSN(const TLineSegments &s)
{
    const QString code = Text(s, 1);
    if (code != QLatin1String("10")) {
        LogEvent(QStringLiteral(" Buddy Status NO - ") + code);
        return;
    }
    const QByteArray ids = Raw(s, 2), statuses = Raw(s, 4);
    // The whole id segment is compared, so the entry is written only when the line names the user
    // alone. It comes before the main window call because it needs the old status: going from A to
    // B is logged as "A:B".
    if (ids == user_.UserID.toUtf8() && statuses != user_.StatusCode)
        LogEvent(QStringLiteral(" Buddy Status : MyStatus  - ") + QString::fromUtf8(user_.StatusCode) +
                 QLatin1Char(':') + QString::fromUtf8(statuses));
    // The messages are decoded once here; the main window decodes them again before cutting.
    main_.ReceiveBSN(ids, !Raw(s, 3).isEmpty(), statuses, Raw(s, 5), Raw(s, 6), true, !Raw(s, 7).isEmpty());
}

void TCSocket_CT_SS_Commands::ReceiveBBL(const TLineSegments &s)
{
    const QString code = Text(s, 1);
    // Two codes count as success. The code travels along as the first argument so that the main
    // window can still tell "10" from "30".
    if (code == QLatin1String("10") || code == QLatin1String("30")) {
        LogEvent(QStringLiteral(" Buddy Block OK"));
        main_.ReceiveBBL(code.toUtf8(), Raw(s, 2), Raw(s, 3));
        return;
    }
    LogEvent(QStringLiteral(" Buddy Block NO - ") + code);
    Info(QStringLiteral("대화 상대 차단"), FailText(QStringLiteral("대화 상대 차단을 실패했습니다."), code));
}

// The nickname is handed on only after the server confirms it with "10"; on any other code the
// main window is not called and the user sees the code in a box.
void TCSocket_CT_SS_Commands::ReceiveBNK(const TLineSegments &s)
{
    const QString code = Text(s, 1);
    if (code == QLatin1String("10")) {
        LogEvent(QStringLiteral(" Buddy Change Nick OK"));
        main_.ReceiveBNK(Raw(s, 2), Raw(s, 3));
        return;
    }
    LogEvent(QStringLiteral(" Buddy Change Nick NO - ") + code);
    Info(QStringLiteral("대화 상대 별칭 설정"), FailText(QStringLiteral("대화 상대 별칭 설정을 실패했습니다."), code));
}

void TCSocket_CT_SS_Commands::ReceiveBIF(const TLineSegments &s)
{
    const QString code = Text(s, 1);
    if (code == QLatin1String("10")) {
        LogEvent(QStringLiteral(" Buddy Info OK"));
        TViewBuddyInfo info;
        // The layout constant tells Build which segments of this answer hold which buddy field, so
        // it has to match the command being handled. Segments 26 and 50 are added separately
        // because they belong to the view record around the buddy.
        info.Buddy = BuddyAnswer::Build(s, BuddyAnswer::BIF, user_.UserID);
        info.ExtraText1 = Raw(s, 26);
        info.ExtraText2 = Raw(s, 50);
        main_.ReceiveBIF(Raw(s, 2), Raw(s, 3), info);
        return;
    }
    LogEvent(QStringLiteral(" Buddy Info NO - ") + code);
    QString text;
    // Code "20" means the user may not see this buddy and "21" that there is no information; the
    // remaining codes share the general text. The window gets no call on failure, only the box
    // appears.
    if (code == QLatin1String("20"))
        text = NoPermissionText + code;
    else if (code == QLatin1String("21"))
        text = FailText(QStringLiteral("해당 사용자의 정보가 없습니다."), code);
    else
        text = FailText(QStringLiteral("대화 상대 정보 보기가 실패했습니다."), code);
    Info(QStringLiteral("대화 상대 정보 보기"), text);
}

void TCSocket_CT_SS_Commands::ReceiveBAD(const TLineSegments &s)
{
    const QString code = Text(s, 1);
    // Both "10" and "20" take the success path, and the main window receives the code beside the
    // record to distinguish them.
    if (code == QLatin1String("10") || code == QLatin1String("20")) {
        LogEvent(QStringLiteral(" Buddy Add OK"));
        main_.ReceiveBAD(code.toUtf8(), BuddyAnswer::Build(s, BuddyAnswer::BAD, user_.UserID));
        return;
    }
    LogEvent(QStringLiteral(" Buddy Add NO - ") + code);
    QString text;
    // Segment 5 carries the allowed maximum in this refusal. With "200" there and code 21 the box
    // reads "최대 허용 사용자수(200)를 초과했습니다. 관리자에게 연락바랍니다. (21)", the same ending that FailText gives the
    // other cases.
    if (code == QLatin1String("21"))
        text = QStringLiteral("최대 허용 사용자수(") + Text(s, 5) +
               QStringLiteral(")를 초과했습니다. 관리자에게 연락바랍니다. (") + code + QLatin1Char(')');
    else if (code == QLatin1String("22"))
        text = FailText(QStringLiteral("해당 사용자 정보가 없습니다."), code);
    else
        text = FailText(QStringLiteral("사용자 추가가 실패했습니다."), code);
    Info(QStringLiteral("사용자 추가"), text);
}

void TCSocket_CT_SS_Commands::ReceiveBSM(const TLineSegments &s)
{
    // Other codes are ignored without a word.
    if (Text(s, 1) != QLatin1String("10"))
        return;
    // Logged only after the code check, so an ignored line leaves no trace in the log either.
    LogEvent(QStringLiteral(" Buddy State Change OK"));
    main_.ReceiveBSM(Raw(s, 2), Raw(s, 3), Raw(s, 4), Raw(s, 5), Raw(s, 6));
}

// Segments 2 to 4 reach the main window only on "10". After a refusal nothing is removed by this
// handler, so the buddy list stays as it was.
void TCSocket_CT_SS_Commands::ReceiveBDE(const TLineSegments &s)
{
    const QString code = Text(s, 1);
    if (code == QLatin1String("10")) {
        LogEvent(QStringLiteral(" Buddy Delete OK"));
        main_.ReceiveBDE(Raw(s, 2), Raw(s, 3), Raw(s, 4));
        return;
    }
    LogEvent(QStringLiteral(" Buddy Delete NO - ") + code);
    Info(QStringLiteral("대화 상대 삭제"), FailText(QStringLiteral("대화 상대 삭제가 실패했습니다."), code));
}

// Serves both BMV and BCP, whose answers have the same segment layout. Copy selects the log word,
// the main window call and the box texts; a change to the segment order here affects both
// commands.
void TCSocket_CT_SS_Commands::ReceiveBMV(const TLineSegments &s, bool Copy)
{
    const QString code = Text(s, 1);
    const QString verb = Copy ? QStringLiteral("Copy") : QStringLiteral("Move");
    if (code == QLatin1String("10")) {
        LogEvent(QStringLiteral(" Buddy ") + verb + QStringLiteral(" OK"));
        if (Copy)
            main_.ReceiveBCP(Raw(s, 2), Raw(s, 3), Raw(s, 4), Raw(s, 5));
        else
            main_.ReceiveBMV(Raw(s, 2), Raw(s, 3), Raw(s, 4), Raw(s, 5));
        return;
    }
    LogEvent(QStringLiteral(" Buddy ") + verb + QStringLiteral(" NO - ") + code);
    const QString caption = Copy ? QStringLiteral("대화 상대 복사") : QStringLiteral("대화 상대 이동");
    // Code "20" has its own text for both commands: the buddy is already in the target group.
    // Other codes get the text of the operation that failed.
    if (code == QLatin1String("20"))
        Info(caption, AlreadyInGroupText + code);
    else
        Info(caption, FailText(Copy ? QStringLiteral("대화 상대 복사가 실패했습니다.")
                                    : QStringLiteral("대화 상대 이동이 실패했습니다."),
                               code));
}
