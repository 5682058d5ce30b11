// Group answers (create, rename, delete), the user search and the lists of users who hold or
// block the user.
#include "protocol/CSocket_CT_SS_Commands.h"

#include "core/GroupInfoList.h"
#include "core/UserInfo.h"
#include "protocol/BuddyAnswerRecord.h"
#include "protocol/CSocket.h"
#include "protocol/MainWindowServices.h"

using namespace SessionSegments;

// Neither branch returns early, because the request cleanup at the end has to run for success and
// failure alike.
void TCSocket_CT_SS_Commands::ReceiveGAD(const TLineSegments &s)
{
    const QString code = Text(s, 1);
    if (code == QLatin1String("10")) {
        LogEvent(QStringLiteral(" Group Add OK"));
        // The group number is parsed and written again, so "007" becomes "7" and an unreadable one
        // becomes "0". The last argument is a fixed "0" and does not come from the line.
        main_.ReceiveGAD(QByteArray::number(Number(s, 2, 0)), Raw(s, 3), Raw(s, 4), Raw(s, 5), Raw(s, 6), Raw(s, 7),
                         Raw(s, 8), Raw(s, 9), Raw(s, 10), QByteArray("0"));
    } else {
        LogEvent(QStringLiteral(" Group Add NO - ") + code);
        // In this refusal segment 3 holds the allowed number of groups, while in a success it is
        // passed on as data. With "50" the box begins "최대 허용 그룹수(50)를 초과했습니다."
        if (code == QLatin1String("21"))
            Info(QStringLiteral("새 그룹 만들기"), QStringLiteral("최대 허용 그룹수(") + Text(s, 3) +
                                                       QStringLiteral(")를 초과했습니다. 관리자에게 연락바랍니다. (") +
                                                       code + QLatin1Char(')'));
        else
            Info(QStringLiteral("새 그룹 만들기"), FailText(QStringLiteral("새 그룹 만들기가 실패했습니다."), code));
    }
    // Whatever the answer, the buddies waiting for this group name are forgotten.
    user_.GroupList().DeleteGroupRequest(Raw(s, 4));
}

void TCSocket_CT_SS_Commands::ReceiveGRN(const TLineSegments &s)
{
    const QString code = Text(s, 1);
    if (code == QLatin1String("10")) {
        LogEvent(QStringLiteral(" Group Replace Name OK"));
        // The number takes the same route as in ReceiveGAD, so both hand over one spelling of the
        // same group and "07" and "7" stay equal.
        main_.ReceiveGRN(QByteArray::number(Number(s, 2, 0)), Raw(s, 3), Raw(s, 4));
        return;
    }
    LogEvent(QStringLiteral(" Group Replace Name NO - ") + code);
    Info(QStringLiteral("그룹 이름 바꾸기"), FailText(QStringLiteral("그룹 이름 바꾸기가 실패했습니다."), code));
}

void TCSocket_CT_SS_Commands::ReceiveGDE(const TLineSegments &s)
{
    const QString code = Text(s, 1);
    if (code == QLatin1String("10")) {
        LogEvent(QStringLiteral(" Group Delete OK"));
        // The group is reported as deleted only on "10"; for other codes the main window is not
        // called and its groups are left alone.
        main_.ReceiveGDE(QByteArray::number(Number(s, 2, 0)), Raw(s, 3));
        return;
    }
    LogEvent(QStringLiteral(" Group Delete NO - ") + code);
    Info(QStringLiteral("그룹 삭제"), FailText(QStringLiteral("그룹 삭제가 실패했습니다."), code));
}

void TCSocket_CT_SS_Commands::ReceiveSBY(const TLineSegments &s)
{
    const QString code = Text(s, 1);
    if (code == QLatin1String("10")) {
        LogEvent(QStringLiteral(" Search Buddy OK"));
        const int a = Number(s, 2, -1), b = Number(s, 3, -1), c = Number(s, 4, -1);
        // All three numbers must be readable, otherwise the hit is dropped after the log entry.
        // Zero is a valid value, so the test is against the fallback -1.
        if (a == -1 || b == -1 || c == -1)
            return;
        TSearchBuddyInfo found;
        found.Buddy = BuddyAnswer::Build(s, BuddyAnswer::SBY, user_.UserID);
        main_.ReceiveSBY(a, b, c, code.toUtf8(), Raw(s, 5), Raw(s, 6), found);
        return;
    }
    LogEvent(QStringLiteral(" Search Buddy NO - ") + code);
    if (code == QLatin1String("20")) {
        // Nobody found: the asking window learns that its search ended.
        main_.ReceiveSBY(0, 0, 0, QByteArray("20"), Raw(s, 5), Raw(s, 6), TSearchBuddyInfo());
        return;
    }
    Info(QStringLiteral("대화 상대 검색"), FailText(QStringLiteral("대화 상대 검색이 실패했습니다."), code));
}

// Serves RBD and RBB. Each line brings one user, and Blocked picks the matching receive and
// request calls, so the two lists never mix.
void TCSocket_CT_SS_Commands::ReceiveRefList(const TLineSegments &s, bool Blocked)
{
    const QString code = Text(s, 1);
    if (code == QLatin1String("10")) {
        LogEvent(Blocked ? QStringLiteral(" Ref Block Buddy List OK") : QStringLiteral(" Ref Buddy List OK"));
        const int a = Number(s, 2, -1), b = Number(s, 3, -1), c = Number(s, 4, -1);
        if (a == -1 || b == -1 || c == -1)
            return;
        const TBuddyInfo user = BuddyAnswer::Build(s, BuddyAnswer::RefList, user_.UserID);
        if (Blocked)
            main_.ReceiveRBB(a, b, c, code.toUtf8(), user);
        else
            main_.ReceiveRBD(a, b, c, code.toUtf8(), user);
        // Asks for the next page once, at the last entry of a full one. With a = 99, b = 100 and c
        // = 0 the request is for 100; a = 98 is not yet the last entry, and a = 41 with b = 42
        // ends a short page, so neither asks for more.
        if (b == a + 1 && b >= 100) {
            if (Blocked)
                main_.SendRBB(c + 100);
            else
                main_.SendRBD(c + 100);
        }
        return;
    }
    // An empty list is no failure: the main window gets zeros and an empty record, with neither a
    // log entry nor a box.
    if (code == QLatin1String("20")) {
        if (Blocked)
            main_.ReceiveRBB(0, 0, 0, QByteArray("20"), TBuddyInfo());
        else
            main_.ReceiveRBD(0, 0, 0, QByteArray("20"), TBuddyInfo());
        return;
    }
    LogEvent((Blocked ? QStringLiteral(" Ref Block Buddy NO - ") : QStringLiteral(" Ref Buddy NO - ")) + code);
    // The list name serves twice, as the caption of the box and as the start of its text.
    const QString what = Blocked ? QStringLiteral("나를 차단한 사용자 목록")
                                 : QStringLiteral("나를 대화 상대 목록에 추가한 사용자 목록");
    Info(what, FailText(what + QStringLiteral(" 가져오기가 실패했습니다."), code));
}
