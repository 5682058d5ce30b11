// Session-server answers after login, driven with lines written out by hand: what reaches the
// main window, the records built from one user's line, the pages asked for next, the boxes of
// failed requests, and which relayed commands may act at all.
#include "protocol/CSocket_CT_SS_Commands.h"
#include "ConnectionTestSupport.h"
#include "SessionTestSupport.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "protocol/BuddyAnswerRecord.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

QByteArrayList Split(const QByteArray &line)
{
    QByteArrayList s;
    SplitToList(line, " ", s);
    return s;
}

// A line of count segments, empty but for the given ones.
QByteArray Line(const char *word, int count, std::initializer_list<std::pair<int, QByteArray>> values)
{
    // The list starts with count empty segments, so just the ones that matter need naming: CSN
    // with 5 segments, 1 = "30" and 3 = "AWY" gives "CSN 30  AWY ". A position of count or more
    // would be outside the list.
    QByteArrayList s(count);
    s[0] = word;
    for (const auto &[at, value] : values)
        s[at] = value;
    return s.join(' ');
}

// A line whose column lists are written with '|' in place of 0x14.
QByteArray Columns(QByteArray line)
{
    // Writing '|' avoids the trouble of \x14 followed by a hex digit, which C++ would read as one
    // longer escape. Lines passed through here cannot carry a real '|'.
    return line.replace('|', '\x14');
}

QByteArray Local(const char *utf8)
{
    return Cp949::fromUnicode(QString::fromUtf8(utf8));
}

// Keeps the records and answers the pooled message-server address.
class CommandsMainWindow : public LoginMainWindow
{
public:
    // An empty address means that no message server is pooled yet, and the command handler then
    // has to wait for the server's RMS answer.
    QString PooledAddress;
    TBuddyInfo LastBuddy;
    TViewBuddyInfo LastView;
    TSearchBuddyInfo LastSearch;

    // The address is set after the base call has noted the request, so the pooled value is what
    // the caller sees in its out parameter, whatever the base left there.
    void SendRMS(quint8 type, const QByteArray &key, QString &address) override
    {
        RecordingMainWindow::SendRMS(type, key, address);
        address = PooledAddress;
    }
    // The call list shows a record only as "<>", so its fields can be checked only on a copy. The
    // added buddy and the paged RBD record share LastBuddy; it holds whichever came last and is
    // not reset by clearing Calls.
    void ReceiveBAD(const QByteArray &code, const TBuddyInfo &buddy) override
    {
        RecordingMainWindow::ReceiveBAD(code, buddy);
        LastBuddy = buddy;
    }
    void ReceiveRBD(int a, int b, int c, const QByteArray &code, const TBuddyInfo &user) override
    {
        RecordingMainWindow::ReceiveRBD(a, b, c, code, user);
        LastBuddy = user;
    }
    void ReceiveBIN(const QByteArray &mark1, const QByteArray &mark2, const TViewBuddyInfo &info) override
    {
        RecordingMainWindow::ReceiveBIN(mark1, mark2, info);
        LastView = info;
    }
    // Both search answers, SBN and SBY, store into LastSearch. A record left by one is therefore
    // still there until the other replaces it, which the "nobody found" check makes use of.
    void ReceiveSBN(int index, int count, const TSearchBuddyInfo &result, const QByteArray &requestKey,
                    const QByteArray &tag, const QByteArray &code, int flag) override
    {
        RecordingMainWindow::ReceiveSBN(index, count, result, requestKey, tag, code, flag);
        LastSearch = result;
    }
    void ReceiveSBY(int a, int b, int c, const QByteArray &code, const QByteArray &target, const QByteArray &key,
                    const TSearchBuddyInfo &found) override
    {
        RecordingMainWindow::ReceiveSBY(a, b, c, code, target, key, found);
        LastSearch = found;
    }
};

// Lines go straight to the command object, past the session object's own dispatch, and act on a
// logged-in user. Results are read in three places: the calls and copied records of the main
// window, the posted messages and the log.
class SessionCommands : public ::testing::Test
{
protected:
    // The typed password and the form the server checks are given different values, so a handler
    // that mixed them up would show. Status "ONL" is what an incoming own status is compared with.
    SessionCommands()
    {
        user.UserID = QStringLiteral("kim");
        user.Password = QStringLiteral("typed");
        user.EncPassword = QStringLiteral("form-old");
        user.StatusCode = "ONL";
        user.LoginState = 2;
    }

    void Run(const QByteArray &line)
    {
        const QByteArrayList s = Split(line);
        int index = -1;
        for (size_t i = 0; i < TCSocket_CT_SS::Protocols.size(); ++i)
            if (s.first() == TCSocket_CT_SS::Protocols[i].Command &&
                s.size() == TCSocket_CT_SS::Protocols[i].SegmentCount)
                index = int(i);
        // A line that fits no table entry stops here. Handle must then also return true, so a
        // command that it does not claim as its own fails even if the test expects no visible
        // effect.
        ASSERT_GE(index, 0) << line.constData();
        ASSERT_TRUE(commands.Handle(index, s)) << line.constData();
    }
    // "caption|text" of every information box posted so far.
    QStringList Boxes()
    {
        // Posted events wait in Qt's queue until an event loop runs. No loop runs here, so they
        // are delivered by hand before the list is read.
        QCoreApplication::sendPostedEvents(&posted);
        QStringList boxes;
        for (const auto &p : std::as_const(posted.All))
            if (p.Msg == WM_SOCKET_INFO) {
                const auto info = p.Payload.value<TSocketInfo>();
                boxes << info.Caption + QLatin1Char('|') + info.Text;
            }
        // The whole list is emptied, not just the boxes, so each call returns what came since the
        // last one. Read other results, such as code 0, before calling this.
        posted.All.clear();
        return boxes;
    }

    PostedMessages posted;
    CommandsMainWindow main;
    RecordingLog log;
    TUserInfo user{QFont(), QString()};
    TCSocket_CT_SS ss{&posted, user, main, nullptr};
    TCSocket_CT_SS_Commands commands{ss, user, main, log.Fn()};
};

// Each row is a refusal and the one box it must raise, or none. Status refusals for buddies raise
// no box, nor does an own change to "AAW", while a change to "AWY" does. A few texts take a number
// from the line: 300 from segment 5 of BAD, 20 from segment 3 of GAD.
TEST_F(SessionCommands, FailedRequestsShowTheirBoxes)
{
    const QString contact = QStringLiteral(" 관리자에게 연락바랍니다. (");
    const struct
    {
        QByteArray line;
        QString box; // empty: no box
    } cases[] = {
        {Line("CSN", 5, {{1, "30"}, {3, "AWY"}}),
         QStringLiteral("상태 변경|상태 변경이 실패했습니다.") + contact + "30)"},
        {Line("CSN", 5, {{1, "30"}, {3, "AAW"}}), QString()},
        {Line("BSN", 8, {{1, "30"}}), QString()},
        {Line("BSM", 7, {{1, "30"}}), QString()},
        {Line("BBL", 4, {{1, "40"}}),
         QStringLiteral("대화 상대 차단|대화 상대 차단을 실패했습니다.") + contact + "40)"},
        {Line("BIF", 51, {{1, "20"}}),
         QStringLiteral("대화 상대 정보 보기|해당 사용자의 정보를 볼 수 있는 권한이 없습니다.\r\n상대방이 차단하지 "
                        "않았을 경우에만 가능합니다.20")},
        {Line("BIF", 51, {{1, "21"}}),
         QStringLiteral("대화 상대 정보 보기|해당 사용자의 정보가 없습니다.") + contact + "21)"},
        {Line("BAD", 53, {{1, "21"}, {5, "300"}}),
         QStringLiteral("사용자 추가|최대 허용 사용자수(300)를 초과했습니다.") + contact + "21)"},
        {Line("BAD", 53, {{1, "22"}}), QStringLiteral("사용자 추가|해당 사용자 정보가 없습니다.") + contact + "22)"},
        {Line("BMV", 6, {{1, "20"}}), QStringLiteral("대화 상대 이동|대화 상대가 해당 그룹에 이미 존재합니다.20")},
        {Line("BMV", 6, {{1, "30"}}),
         QStringLiteral("대화 상대 이동|대화 상대 이동이 실패했습니다.") + contact + "30)"},
        {Line("BCP", 6, {{1, "30"}}),
         QStringLiteral("대화 상대 복사|대화 상대 복사가 실패했습니다.") + contact + "30)"},
        {Line("GAD", 11, {{1, "21"}, {3, "20"}}),
         QStringLiteral("새 그룹 만들기|최대 허용 그룹수(20)를 초과했습니다.") + contact + "21)"},
        {Line("GRN", 5, {{1, "30"}}),
         QStringLiteral("그룹 이름 바꾸기|그룹 이름 바꾸기가 실패했습니다.") + contact + "30)"},
        {Line("SBY", 52, {{1, "30"}}),
         QStringLiteral("대화 상대 검색|대화 상대 검색이 실패했습니다.") + contact + "30)"},
        {Line("RBB", 50, {{1, "30"}}),
         QStringLiteral("나를 차단한 사용자 목록|나를 차단한 사용자 목록 가져오기가 실패했습니다.") + contact + "30)"},
        {Line("RMS", 5, {{1, "20"}, {2, "2"}}),
         QStringLiteral("서버 정보|유효한 MS 정보가 존재하지 않습니다.") + contact + "20)"},
        {Line("PIC", 6, {{1, "30"}, {4, "1"}}),
         QStringLiteral("사진 정보|사진 정보 업데이트가 실패했습니다.") + contact + "30)"},
        {Line("PIC", 6, {{1, "30"}}), QStringLiteral("사진 정보|사진 정보 가져오기가 실패했습니다.") + contact + "30)"},
        {Line("CPW", 4, {{1, "20"}, {2, "kim"}}),
         QStringLiteral("비밀번호 변경 통보|비밀번호 변경 통보가 실패했습니다. 사용자 정보가 존재하지 않습니다.")},
        {Line("CPW", 4, {{1, "20"}, {2, "lee"}}), QString()},
        {Line("BIN", 52, {{1, "40"}}),
         QStringLiteral("대화 상대 정보 보기|대화 상대 정보 보기가 실패했습니다.") + contact + "40)"},
    };
    for (const auto &c : cases) {
        Run(c.line);
        // An empty box text in the table means that nothing may be posted at all, not a box
        // without text. Since Boxes empties the list, one case cannot leak into the next.
        EXPECT_EQ(Boxes(), c.box.isEmpty() ? QStringList() : QStringList{c.box}) << c.line.constData();
    }
    // Both refused status changes are logged, including the one for "AAW" that showed no box, so a
    // silent refusal can still be found in the log.
    EXPECT_EQ(log.Count(QStringLiteral("EVENT TCSocket_CT_SS Change Status NO - 30")), 2);
    EXPECT_EQ(log.Count(QStringLiteral("EVENT TCSocket_CT_SS Buddy Status NO - 30")), 1);
}

// Segments are decoded on the way, so "회의%20중" arrives with a blank. UCR is the exception in this
// table: its "%25EC" is handed on as it came. Some codes other than 10 also reach the window here,
// such as BBL 30, PIC 20 and SSS 20, instead of ending in a box.
TEST_F(SessionCommands, AnswersReachTheMainWindowDecoded)
{
    const struct
    {
        QByteArray line;
        QString call;
    } cases[] = {
        {"CSN 10 1 AWY 회의%20중", "ReceiveCSN 1 AWY 회의 중"},
        {Columns("BSN 10 a|b 1 ONL|OFF m1|m2 1|2 1"),
         QString::fromUtf8(Columns("ReceiveBSN a|b true ONL|OFF m1|m2 1|2 true true"))},
        {"BSN 10 a  OFF   ", "ReceiveBSN a false OFF   true false"},
        {"BBL 30 lee ", "ReceiveBBL 30 lee "},
        {"BNK 10 lee 바다", "ReceiveBNK lee 바다"},
        {"BSM 10 1 v3 lee 이바다 v6", "ReceiveBSM 1 v3 lee 이바다 v6"},
        {"BDE 10 lee -1 f", "ReceiveBDE lee -1 f"},
        {"BMV 10 lee G1 G2 x", "ReceiveBMV lee G1 G2 x"},
        {"BCP 10 lee G1 G2 x", "ReceiveBCP lee G1 G2 x"},
        {"GAD 10 x G9 새%20그룹 New P1 3 2 1 P0/P1", "ReceiveGAD 0 G9 새 그룹 New P1 3 2 1 P0/P1 0"},
        {"GRN 10 2 G9 이름", "ReceiveGRN 2 G9 이름"},
        {"GDE 10 2 G9", "ReceiveGDE 2 G9"},
        {"NTF 10 점검%20안내", "ReceiveNTF 10 점검 안내"},
        {"MCF 10  lee kim S1 F1 2026 Y", "ReceiveMCF  lee kim S1 F1 2026 Y"},
        {"MAL 10 a,%20,b", "ReceiveMAL 10 a, ,b"},
        {"MCC 10 c", "ReceiveMCC 10 c"},
        {"MCN k1", "ReceiveMCN k1"},
        {"PIC 20 x lee 2 lee.png", "ReceivePIC x lee 2 lee.png 20"},
        {"GFO a%20b c ", "SendGFO a b c "},
        {"SSS 20 ORG1 x", "ReceiveSSS 20 ORG1 x"},
        {"UCR 10 MESSAGE_HEAD=%25EC", "ReceiveUCR 10 MESSAGE_HEAD=%25EC"},
    };
    for (const auto &c : cases) {
        main.Calls.clear();
        Run(c.line);
        // The whole call list is compared, so each of these answers must lead to exactly one call;
        // an extra request sent along would fail the case.
        EXPECT_EQ(main.Calls, QStringList{c.call}) << c.line.constData();
    }
    EXPECT_TRUE(Boxes().isEmpty());
}

// The server reports AWY for the user's own id while the record says ONL. The difference gives a
// log line of the form old:new, and the answer still goes on to the main window like that of
// another buddy.
TEST_F(SessionCommands, OwnStatusDifferenceIsOnlyLogged)
{
    Run("BSN 10 kim  AWY   ");
    EXPECT_EQ(log.Count(QStringLiteral("Buddy Status : MyStatus  - ONL:AWY")), 1);
    EXPECT_EQ(main.CountCalls(QStringLiteral("ReceiveBSN kim")), 1);
}

// The neighbouring segments hold different values, so a reading position that slips by one shows
// up. This layout is not that of the MBL list page: here segment 29 gives the list order (7) and
// segment 48 the sort order (12), while MBL takes both from one segment.
TEST_F(SessionCommands, BuddyAddedRecordTakesEachItemFromItsSegment)
{
    // Segments 0 .. 52 of a BAD answer; 2 and 14 are never read.
    const QByteArray line =
        "BAD 10 skip G1 x N Y 요청 U real-lee lee 이바다 Bada 상태 skip lee.png extra e@x p pi hp m f "
        "F bs 1991 http://lee http://blog Y 7 E2 D2 기획팀 Plan 본사%20기획팀 O/D2 ORG1 오린 1 P2 "
        "대리 Asst 4 G2 중급 Mid 8 파트장 12 0 3 2 x";
    Run(line);
    const TBuddyInfo &b = main.LastBuddy;
    EXPECT_EQ(b.Kind(), 1);
    EXPECT_EQ(b.OwnerID(), "kim");
    EXPECT_EQ(b.StatusCode(), "NCN");
    EXPECT_EQ(b.GroupID(), "G1");
    EXPECT_EQ(b.RelationState(), 0); // "x" is no number
    EXPECT_EQ(b.BlockFlag(), "N");
    EXPECT_EQ(b.BlockedFlag(), "Y");
    EXPECT_EQ(b.RequestText(), Local("요청"));
    EXPECT_EQ(b.UserKind(), "U");
    EXPECT_EQ(b.RealID(), "real-lee");
    EXPECT_EQ(b.UID(), "lee");
    EXPECT_EQ(b.Name(), Local("이바다"));
    EXPECT_EQ(b.NameEn(), "Bada");
    // Segment 12 serves twice, as English name and as nickname.
    EXPECT_EQ(b.NickName(), "Bada");
    EXPECT_EQ(b.StatusMessage(), Local("상태"));
    EXPECT_EQ(b.Picture(), "lee.png");
    EXPECT_EQ(b.ExtraText(), "extra");
    EXPECT_EQ(b.Email(), "e@x");
    EXPECT_EQ(b.Blog(), "http://blog");
    EXPECT_EQ(b.InGroup(), 1);
    EXPECT_EQ(b.ListSortOrder(), "7");
    EXPECT_EQ(b.EmpCode(), "E2");
    EXPECT_EQ(b.DeptFullName(), Local("본사 기획팀"));
    EXPECT_EQ(b.TitleName(), Local("파트장"));
    EXPECT_EQ(b.SortOrder(), "12");
    // The level rule is the same as at login: 2 stays 2, and 0, 3 and "x" all become 1. Segments
    // 49 to 52 are 0, 3, 2 and x, so only the third keeps its value.
    EXPECT_EQ(b.MsgLevel1vs1(), 1); // "0"
    EXPECT_EQ(b.MsgLevel1vsN(), 1); // "3"
    EXPECT_EQ(b.DlgLevel1vs1(), 2);
    EXPECT_EQ(b.DlgLevel1vsN(), 1); // not a number
    EXPECT_EQ(b.InfoOpen(), 0);
}

// The two layouts differ in where things sit and in what is there at all. SBN brings a status, so
// "AWY" is taken from segment 27; BIN brings none and gets "NCN". BIN also uses the one value "U"
// for both the real id and the user kind.
TEST_F(SessionCommands, SearchAndCardRecordsFollowTheirOwnLayouts)
{
    Run(Line("SBN", 53,
             {{1, "10"},
              {2, "0"},
              {3, "1"},
              {4, "5"},
              {5, "SB"},
              {6, "K1"},
              {9, "U"},
              {10, "real"},
              {11, "lee"},
              {26, "http://lee"},
              {27, "AWY"},
              {28, "Y"},
              {47, "12"},
              {48, "2"},
              {52, "N"}}));
    EXPECT_EQ(main.Calls.last(), QStringLiteral("ReceiveSBN 0 1 <> K1 SB 10 5"));
    EXPECT_EQ(main.LastSearch.Buddy.StatusCode(), "AWY");
    EXPECT_EQ(main.LastSearch.Buddy.HomePage(), "http://lee");
    EXPECT_EQ(main.LastSearch.Buddy.Blog(), ""); // this answer carries no blog
    EXPECT_EQ(main.LastSearch.Buddy.RelationState(), 3);
    EXPECT_EQ(main.LastSearch.Buddy.SortOrder(), "12");
    EXPECT_EQ(main.LastSearch.Buddy.MsgLevel1vs1(), 2);
    // The final "N" of SBN closes the information; the card record below comes out open, with 1.
    EXPECT_EQ(main.LastSearch.Buddy.InfoOpen(), 0);

    Run(Line("BIN", 52, {{1, "10"}, {2, "x"}, {4, "lee"}, {9, "U"}, {25, "http://blog"}, {26, "Y"}, {50, "tail"}}));
    EXPECT_EQ(main.Calls.last(), QStringLiteral("ReceiveBIN x  <>"));
    const TViewBuddyInfo &v = main.LastView;
    EXPECT_EQ(v.Buddy.UID(), "lee");
    EXPECT_EQ(v.Buddy.RealID(), "U");
    EXPECT_EQ(v.Buddy.UserKind(), "U");
    EXPECT_EQ(v.Buddy.Blog(), "http://blog");
    EXPECT_EQ(v.Buddy.StatusCode(), "NCN");
    EXPECT_EQ(v.Buddy.InfoOpen(), 1);
    EXPECT_EQ(v.ExtraText1, "Y");
    EXPECT_EQ(v.ExtraText2, "tail");

    // Nobody found: the waiting window still hears of it, with an empty record.
    Run(Line("SBY", 52, {{1, "20"}, {5, "SB"}, {6, "K2"}}));
    EXPECT_EQ(main.Calls.last(), QStringLiteral("ReceiveSBY 0 0 0 20 SB K2 <>"));
    // The search before this one left "lee" in LastSearch, so an empty UID proves that an empty
    // record was really delivered and the old one replaced.
    EXPECT_EQ(main.LastSearch.Buddy.UID(), "");
    Run(Line("SBN", 53, {{1, "20"}, {5, "MSB"}, {6, "K3"}}));
    EXPECT_EQ(main.Calls.last(), QStringLiteral("ReceiveSBN 0 0 <> K3 MSB 20 0"));
    // A paging value that is no number drops the answer after its log line.
    const int calls = int(main.Calls.size());
    // The count was taken just before. The "x" must not be read as 0, because a ReceiveSBY with
    // zeros is how "nobody found" looks to the window.
    Run(Line("SBY", 52, {{1, "10"}, {2, "x"}, {3, "1"}, {4, "1"}}));
    EXPECT_EQ(main.Calls.size(), calls);
}

// The rule is the one of the login lists: 99 plus one equals 100 and the page is full, so the next
// starts at 100 + 100 = 200. The record is delivered before the next page is asked for.
TEST_F(SessionCommands, PagedListsAskForTheNextPage)
{
    Run(Line("RBD", 50, {{1, "10"}, {2, "99"}, {3, "100"}, {4, "100"}, {9, "lee"}}));
    EXPECT_EQ(main.Calls.mid(main.Calls.size() - 2),
              (QStringList{QStringLiteral("ReceiveRBD 99 100 100 10 <>"), QStringLiteral("SendRBD 200")}));
    EXPECT_EQ(main.LastBuddy.UID(), "lee");
    EXPECT_EQ(main.LastBuddy.RelationState(), 3);
    Run(Line("RBB", 50, {{1, "10"}, {2, "5"}, {3, "6"}, {4, "7"}}));
    // 5 plus one equals 6, but 6 records are no full page, so the delivery stays the last call and
    // no further request follows it.
    EXPECT_EQ(main.Calls.last(), QStringLiteral("ReceiveRBB 5 6 7 10 <>"));
    // On a refusal the paging values are empty. They are passed on as zeros with an empty record,
    // so the window learns that the list has ended.
    Run(Line("RBD", 50, {{1, "20"}}));
    EXPECT_EQ(main.Calls.last(), QStringLiteral("ReceiveRBD 0 0 0 20 <>"));

    main.Calls.clear();
    // Two receipts, one with an empty reader; then the next page.
    Run(Columns("MCL 10 99 100 3 lee| kim|kim S1|S2 F1|F2 d1|d2 Y|"));
    // Only the receipt with a reader is delivered, but the page still counts as full: the next
    // start is 3 + 100 = 103, measured from the start in the line and not from the receipts kept.
    EXPECT_EQ(main.Calls,
              (QStringList{QStringLiteral("ReceiveMCL 99 100 lee kim S1 F1 d1 Y 3"), QStringLiteral("SendMCL 103")}));
    main.Calls.clear();
    // Two readers against one value in the other columns: the page is dropped whole, and with it
    // the request for the next page.
    Run(Columns("MCL 10 99 100 3 lee|x kim S1 F1 d1 Y"));
    EXPECT_TRUE(main.Calls.isEmpty());
}

// With notes waiting, a server is asked for first. If one is pooled, its address is used at once
// as though an RMS answer had come; if not, the request alone goes out. Kind 1 asks with type 1
// and kind 4 with type 9. A count of 0 asks for nothing.
TEST_F(SessionCommands, SavedNotesAskForTheirMessageServer)
{
    const struct
    {
        QByteArray line;
        QString pooled;
        QStringList calls;
    } cases[] = {
        {"SMC 10 1 0", {}, {}},
        {"SMC 10 1 3", "10.0.0.5", {"SendRMS 1  ", "ReceiveRMS 1 10  10.0.0.5"}},
        {"SMC 10 4 2", {}, {"SendRMS 9  "}},
        {"SMC 30 1 0", {}, {"SendNRM "}},
        {"SMC 30 4 0", {}, {}},
        {"SMO 4 10.0.0.6 1", {}, {"TrustMessageServer 10.0.0.6", "ReceiveRMS 9 10  10.0.0.6"}},
        {"SMO 1  1", {}, {}},
    };
    for (const auto &c : cases) {
        main.Calls.clear();
        main.PooledAddress = c.pooled;
        Run(c.line);
        EXPECT_EQ(main.Calls, c.calls) << c.line.constData();
    }
    EXPECT_EQ(log.Count(QStringLiteral("Saved Msg Check Refresh NO - 30")), 2);
}

// Comparing the complete list also fixes the order: TrustMessageServer has to come before
// ReceiveRMS, because the window may start using the address as soon as it receives it. A blank
// address or a refusal is handed on without the first call, and an SMO with count 0 leads to
// neither.
TEST_F(SessionCommands, MessageServersNamedInTheServersOwnAnswersAreTrustedFirst)
{
    const struct
    {
        QByteArray line;
        QStringList calls;
    } cases[] = {
        {"RMS 10 x K1 10.0.0.9", {"TrustMessageServer 10.0.0.9", "ReceiveRMS 0 10 K1 10.0.0.9"}},
        {"RMS 10 5 K2 %20", {"ReceiveRMS 5 10 K2  "}},
        // A refusal names no server to use; the waiting window still learns of it.
        {"RMS 20 2 K3 10.0.0.8", {"ReceiveRMS 2 20 K3 10.0.0.8"}},
        {"SMO 1 10.0.0.7 2", {"TrustMessageServer 10.0.0.7", "ReceiveRMS 1 10  10.0.0.7"}},
        {"SMO 1 10.0.0.7 0", {}},
    };
    for (const auto &c : cases) {
        main.Calls.clear();
        Run(c.line);
        EXPECT_EQ(main.Calls, c.calls) << c.line.constData();
    }
}

// The first push repeats the known form and the second names another user, so neither logs out or
// changes anything. The third is for "kim" with a new form: the form is stored and the logout text
// is posted as result 0.
TEST_F(SessionCommands, PasswordPushLogsOutOnlyForANewOwnPassword)
{
    // The answer names the password in the form the server checks, never the typed one.
    Run("CPW 10 kim form-old");
    Run("CPW 10 lee form-new");
    EXPECT_TRUE(posted.Results(0).isEmpty());
    EXPECT_EQ(user.EncPassword, QStringLiteral("form-old"));
    Run("CPW 10 kim form-new");
    EXPECT_EQ(user.EncPassword, QStringLiteral("form-new"));
    EXPECT_EQ(user.Password, QStringLiteral("typed")) << "the typed password is not overwritten by the form";
    EXPECT_EQ(posted.Results(0), QStringList{QStringLiteral("비밀번호가 변경되었습니다. 다시 로그인하시기 바랍니다.")});
}

// A buddy waiting for a group that is still to be made is kept under the group's name. Any of the
// three codes must remove it, or a later group of the same name would receive a buddy from an old,
// failed attempt.
TEST_F(SessionCommands, GroupAnswerForgetsThePendingBuddiesWhateverItsCode)
{
    for (const QByteArray &code : {QByteArray("10"), QByteArray("21"), QByteArray("30")}) {
        user.GroupList().AddGroupRequest("새그룹", "lee", "");
        Run(Line("GAD", 11, {{1, code}, {2, "1"}, {3, "G9"}, {4, "새그룹"}}));
        QStringList sent;
        // The waiting entries are looked at by trying to carry them out: the callback would be
        // called with "lee" if the entry were still there. An empty list therefore means it was
        // forgotten.
        user.GroupList().DoGroupRequest("새그룹", "G9",
                                        [&sent](const QByteArray &id, const QByteArray &, const QByteArray &, int) {
                                            sent << QString::fromUtf8(id);
                                            return 0;
                                        });
        EXPECT_TRUE(sent.isEmpty()) << code.constData();
    }
}

// The buddy "bad" is blocked, so its commands are refused even when the user is rightly named as a
// recipient. It stays in the list for all the cases; only the user's own id changes.
TEST_F(SessionCommands, RelayedCommandsActOnlyForAWholeRecipientEntryAndAnUnblockedSender)
{
    auto buddy = std::make_unique<TBuddyInfo>();
    buddy->SetKind(1);
    buddy->SetUID("bad");
    buddy->SetGroupID("G1");
    buddy->SetBlockFlag("Y");
    ASSERT_GE(user.BuddyList().AddBuddy(buddy, false), 0);

    // LAU carries its sender in segment 2 and its recipients in segment 6. MEM has them in 3 and
    // 4, and AWY in 2 and 3, so the check has to know the layout of each command.
    const auto lau = [](const QByteArray &sender, const QByteArray &recipients) {
        return Split(Line("LAU", 12, {{1, "2"}, {2, sender}, {6, recipients}, {7, "2"}}));
    };
    const struct
    {
        QString own;
        int index;
        QByteArrayList line;
        bool accepted;
    } cases[] = {
        {"b", TCSocket_CT_SS::LAU, lau("a", "a,b"), true},
        {"ab", TCSocket_CT_SS::LAU, lau("a", "a,b"), false},
        {"b", TCSocket_CT_SS::LAU, lau("a", "ab"), false},
        {"b", TCSocket_CT_SS::LAU, lau("a", ""), false},
        {"b", TCSocket_CT_SS::LAU, lau("bad", "b"), false},
        {"b", TCSocket_CT_SS::MEM, Split(Line("MEM", 12, {{1, "1"}, {2, "1"}, {3, "a"}, {4, "c,b"}})), true},
        {"b", TCSocket_CT_SS::MEM, Split(Line("MEM", 12, {{1, "1"}, {2, "1"}, {3, "bad"}, {4, "b"}})), false},
        {"b", TCSocket_CT_SS::AWY, Split(Line("AWY", 8, {{2, "a"}, {3, "b"}})), true},
        {"b", TCSocket_CT_SS::AWY, Split(Line("AWY", 8, {{2, "a"}, {3, "bb"}})), false},
        {"b", TCSocket_CT_SS::RGS, Split(Line("RGS", 5, {{1, "10"}})), true}, // the server's own answer
    };
    for (const auto &c : cases) {
        // The list is compared entry by entry: "b" is in "a,b" but not in "ab", and "ab" is not in
        // "a,b". A search for the id as a piece of text would accept "b" in "ab" and let through a
        // command meant for another user.
        user.UserID = c.own;
        EXPECT_EQ(TCSocket_CT_SS_Commands::AcceptPeerCommand(c.index, c.line, user), c.accepted)
            << c.line.join(' ').constData() << " for " << c.own.toStdString();
    }
}

} // namespace
