// Directory, profile and account answers: pictures, the organisation-status push, password
// changes, the user's own profile settings, the newer user search and the buddy card.
#include "protocol/CSocket_CT_SS_Commands.h"

#include "core/UserInfo.h"
#include "protocol/BuddyAnswerRecord.h"
#include "protocol/CSocket.h"
#include "protocol/MainWindowServices.h"

using namespace SessionSegments;

void TCSocket_CT_SS_Commands::ReceivePIC(const TLineSegments &s)
{
    const QString code = Text(s, 1);
    // Both codes are successes, and the code goes along as the last argument so the main window
    // can tell them apart.
    if (code == QLatin1String("10") || code == QLatin1String("20")) {
        LogEvent(QStringLiteral(" Picture Info OK"));
        main_.ReceivePIC(Raw(s, 2), Raw(s, 3), Raw(s, 4), Raw(s, 5), code.toUtf8());
        return;
    }
    LogEvent(QStringLiteral(" Picture Info - ") + code);
    // Segment 4 decides the wording: when it is empty the box speaks of fetching the picture,
    // otherwise of updating it.
    Info(QStringLiteral("사진 정보"),
         FailText(Raw(s, 4).isEmpty() ? QStringLiteral("사진 정보 가져오기가 실패했습니다.")
                                      : QStringLiteral("사진 정보 업데이트가 실패했습니다."),
                  code));
}

// This push has no result code. Segment 1 is already data, so there is no success check, log entry
// or box, and the main window gets all three segments.
void TCSocket_CT_SS_Commands::ReceiveGFO(const TLineSegments &s)
{
    main_.SendGFO(Raw(s, 1), Raw(s, 2), Raw(s, 3));
}

// Like GFO, segment 1 is data and not a code; the three segments are passed on unconditionally.
void TCSocket_CT_SS_Commands::ReceiveSSS(const TLineSegments &s)
{
    main_.ReceiveSSS(Raw(s, 1), Raw(s, 2), Raw(s, 3));
}

void TCSocket_CT_SS_Commands::ReceiveCPW(const TLineSegments &s)
{
    const QString code = Text(s, 1);
    // The line can name another user. The stored password form and the request to log in again are
    // touched only when the id is the user's own.
    const bool forMe = Text(s, 2) == user_.UserID;
    if (code == QLatin1String("10")) {
        LogEvent(QStringLiteral(" Change Password OK"));
        // The server names the password in the form it checks, which the record keeps apart
        // from the typed password.
        const QString passwordForm = Text(s, 3);
        // The new form is stored before the message is posted, so a repeated line with the same
        // form finds no difference and does not ask the user to log in again a second time.
        if (forMe && passwordForm != user_.EncPassword) {
            user_.EncPassword = passwordForm;
            Fatal(QStringLiteral("비밀번호가 변경되었습니다. 다시 로그인하시기 바랍니다."));
        }
        return;
    }
    if (code == QLatin1String("20")) {
        LogEvent(QStringLiteral(" Change Password NO"));
        // Code "20" shows a box only when the line names this user; for someone else it is just
        // logged. The codes after this block show their box without looking at the id.
        if (forMe)
            Info(QStringLiteral("비밀번호 변경 통보"),
                 QStringLiteral("비밀번호 변경 통보가 실패했습니다. 사용자 정보가 존재하지 않습니다."));
        return;
    }
    LogEvent(QStringLiteral(" Change Password NO - ") + code);
    Info(QStringLiteral("비밀번호 변경 통보"), FailText(QStringLiteral("비밀번호 변경 통보가 실패했습니다."), code));
}

// The two segments are passed on still escaped, unlike in the other handlers. Using Raw here would
// make the main window decode already decoded text.
void TCSocket_CT_SS_Commands::ReceiveUCR(const TLineSegments &s)
{
    // The main window decodes the settings text item by item.
    main_.ReceiveUCR(s.value(1).toByteArray(), s.value(2).toByteArray());
}

void TCSocket_CT_SS_Commands::ReceiveSBN(const TLineSegments &s)
{
    const QString code = Text(s, 1);
    if (code == QLatin1String("10")) {
        LogEvent(QStringLiteral(" Search Buddy OK"));
        const int index = Number(s, 2, -1), count = Number(s, 3, -1), flag = Number(s, 4, -1);
        // One unreadable number is enough to drop the hit: the line has been logged as OK, but the
        // main window is not called. The value -1 is the fallback given to Number above.
        if (index == -1 || count == -1 || flag == -1)
            return;
        TSearchBuddyInfo result;
        result.Buddy = BuddyAnswer::Build(s, BuddyAnswer::SBN, user_.UserID);
        // Segment 6 is passed before segment 5, here and in the "20" case below, while ReceiveSBY
        // passes 5 before 6. Keep the order when copying between the two.
        main_.ReceiveSBN(index, count, result, Raw(s, 6), Raw(s, 5), code.toUtf8(), flag);
        return;
    }
    LogEvent(QStringLiteral(" Search Buddy NO - ") + code);
    // Nobody found is a normal end of the search, so the main window gets zero counts and an empty
    // result instead of the user getting a failure box.
    if (code == QLatin1String("20")) {
        main_.ReceiveSBN(0, 0, TSearchBuddyInfo(), Raw(s, 6), Raw(s, 5), QByteArray("20"), 0);
        return;
    }
    Info(QStringLiteral("대화 상대 검색"), FailText(QStringLiteral("대화 상대 검색이 실패했습니다."), code));
}

// Works like ReceiveBIF, with the same extra segments and the same failure texts, but Build uses
// the BIN layout and the result goes to a different main window call. A change to the texts has to
// be made in both.
void TCSocket_CT_SS_Commands::ReceiveBIN(const TLineSegments &s)
{
    const QString code = Text(s, 1);
    if (code == QLatin1String("10")) {
        LogEvent(QStringLiteral(" Buddy Info New OK"));
        TViewBuddyInfo info;
        info.Buddy = BuddyAnswer::Build(s, BuddyAnswer::BIN, user_.UserID);
        info.ExtraText1 = Raw(s, 26);
        info.ExtraText2 = Raw(s, 50);
        main_.ReceiveBIN(Raw(s, 2), Raw(s, 3), info);
        return;
    }
    LogEvent(QStringLiteral(" Buddy Info New NO - ") + code);
    QString text;
    if (code == QLatin1String("20"))
        text = QStringLiteral("해당 사용자의 정보를 볼 수 있는 권한이 없습니다.\r\n"
                              "상대방이 차단하지 않았을 경우에만 가능합니다.") +
               code;
    else if (code == QLatin1String("21"))
        text = FailText(QStringLiteral("해당 사용자의 정보가 없습니다."), code);
    else
        text = FailText(QStringLiteral("대화 상대 정보 보기가 실패했습니다."), code);
    Info(QStringLiteral("대화 상대 정보 보기"), text);
}
