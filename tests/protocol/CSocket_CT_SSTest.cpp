// Handlers of the login road on the session and dispatch links, driven with answer lines written
// out by hand: what each answer writes into the user record and the lists, what it asks next,
// and the text every failure ends in.
#include "ConnectionTestSupport.h"
#include "SessionTestSupport.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "fakes/RecordingHistory.h"
#include "protocol/CSocket_CT_DS.h"
#include "protocol/ListPaging.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Empty segments are kept, which the rest relies on: "RSS 20 " gives three segments, the last one
// empty, and a run of blanks gives one empty segment for each extra blank.
QByteArrayList Split(const QByteArray &line)
{
    QByteArrayList s;
    SplitToList(line, " ", s);
    return s;
}

// The table entry of a line: its word and its exact segment count.
int IndexOf(const TProtocols &table, const QByteArrayList &s)
{
    // Word and count must both fit, so a hand-written line with one blank too many finds no entry
    // even when its word is known. The position found is the index that HandleCommand takes.
    for (size_t i = 0; i < table.size(); ++i)
        if (s.first() == table[i].Command && s.size() == table[i].SegmentCount)
            return int(i);
    // Minus one makes the ASSERT_GE in Run stop there and print the line, before a negative index
    // could reach a handler.
    return -1;
}

// Names in the group and buddy lists are compared as CP949 bytes, while the login record's texts
// are compared as QString. An expected Hangul list value has to pass through here first, or the
// UTF-8 bytes of the source would never match.
QByteArray Local(const char *utf8)
{
    return Cp949::fromUnicode(QString::fromUtf8(utf8));
}

// A successful login answer, segment by segment (0 .. 60).
const QByteArray LgnLine = "LGN 10 kim kim pw%20form P 10.0.0.7 S7 김하늘 S9 x %20%20 me.png 3 E001 D01 개발팀 Dev "
                           "본사%20개발팀 ORG1/D01 ORG1 오린 1 P1 사원 Staff 5 G1 일반 Normal 9 팀장 7 "
                           "kim@orlin.test 02-123 123 02-999 010-1 02-888 F 1 1990-01-02 http://orlin.test "
                           "서울%20중구 600 10 abc y n Y N y n N Y y n 0 2 x 3";

// One buddy, segment by segment (0 .. 55).
const QByteArray MblLine = "MBL 10 0 1 100 sel%20x G1 x N Y - 1 real-lee lee 이바다 Bada%20Lee 바다 외근 lee.png "
                           "extra lee@orlin.test 02-1 201 02-2 010-2 02-3 F 0 1991-03-04 http://lee http://blog Y - "
                           "E002 D02 기획팀 Planning 본사%20기획팀 ORG1/D02 ORG1 오린 1 P2 대리 Assistant 4 G2 중급 "
                           "Middle 8 파트장 12 7 2 x 1";

// A line goes through Split and IndexOf into the real session object, which writes into user and
// calls the recording main window, history and log. The tests then read those four and the posted
// messages. Nothing goes over a network, and the main window only records what it is asked to
// send, so each further answer has to be fed in by hand.
class SessionHandlers : public ::testing::Test
{
protected:
    // The state of a login under way: LoginState 1, and a LoginID equal to the "kim" of the answer
    // line, so LgnLine is accepted without the rules for a differing id. LoginState matters to the
    // list handlers too, because a bad page ends the login at 1 and is merely dropped at 2.
    SessionHandlers()
    {
        user.LoginID = QStringLiteral("kim");
        user.UserID = QStringLiteral("kim");
        user.LoginState = 1;
        ss.SetLog(log.Fn());
        main.User = &user;
    }

    // The ASSERT here leaves only this helper, not the calling test, so after an unknown line the
    // caller goes on and its own checks fail as well.
    void Run(const QByteArray &line)
    {
        const QByteArrayList s = Split(line);
        const int index = IndexOf(TCSocket_CT_SS::Protocols, s);
        ASSERT_GE(index, 0) << line.constData();
        // List pages are taken only as answers to a request (the fake main window sends none).
        if (s.first() == "MGL")
            ss.SendMGL(200);
        else if (s.first() == "MBL")
            ss.SendMBL(200, {});
        // The handler gets the segments still percent-encoded; decoding is part of what the tests
        // observe, as in "pw%20form" becoming "pw form".
        ss.HandleCommand(index, s);
    }
    // The line with segment at replaced.
    static QByteArray With(const QByteArray &line, int at, const QByteArray &value)
    {
        // The segment must already exist, and the value must hold no plain blank, since the line
        // is joined and split again: "a b" would become two segments and the count would no longer
        // fit the table. Column lists joined by 0x14 pass through unchanged.
        QByteArrayList s = Split(line);
        s[at] = value;
        return s.join(' ');
    }
    // Result code 0 carries the texts that end a login. The list grows over a test until
    // posted.All is cleared, which is why the loops below clear it before each case.
    QStringList Fatal() { return posted.Results(0); }

    // The session object is given the members above it, so it stays declared last: it is built
    // after them and destroyed before them.
    PostedMessages posted;
    LoginMainWindow main;
    RecordingHistory history;
    RecordingLog log;
    TUserInfo user{QFont(), QString()};
    TCSocket_CT_SS ss{&posted, user, main, &history};
};

// One complete answer is traced into the record. The ten rights in segments 47 to 56 come in mixed
// case and are stored in capitals, so "y n Y N" becomes Y, N, Y, N. Once the record is filled,
// history is opened and the first group page is asked for with start 100.
TEST_F(SessionHandlers, LoginAnswerFillsTheUserRecordOpensHistoryAndAsksForGroups)
{
    main.HasLoginForm = true;
    main.FormId = QStringLiteral("kim");
    main.FormPw = QStringLiteral("typed");
    Run(LgnLine);

    EXPECT_TRUE(Fatal().isEmpty());
    EXPECT_EQ(user.UserID, "kim");
    EXPECT_EQ(user.EncPassword, "pw form");
    EXPECT_EQ(user.LoginKind, "P");
    EXPECT_EQ(user.PublicIP, "10.0.0.7");
    EXPECT_EQ(user.ServerText7, "S7");
    EXPECT_EQ(user.UserName, QStringLiteral("김하늘"));
    EXPECT_EQ(user.ServerText9, "S9");
    EXPECT_EQ(user.StatusMessage, ""); // blanks only
    EXPECT_EQ(user.Picture, "me.png");
    EXPECT_EQ(user.UserLevel, "3");
    EXPECT_EQ(user.EmpCode, "E001");
    EXPECT_EQ(user.DeptFullName, QStringLiteral("본사 개발팀"));
    EXPECT_EQ(user.OrgCode, "ORG1");
    EXPECT_EQ(user.GradeOrder, "9");
    EXPECT_EQ(user.TitleName, QStringLiteral("팀장"));
    EXPECT_EQ(user.SortOrder, "7");
    EXPECT_EQ(user.Fax, "02-888");
    EXPECT_EQ(user.HomePage, "http://orlin.test");
    EXPECT_EQ(user.Address, QStringLiteral("서울 중구"));
    // Segment 44 says 600 and is cut to the ceiling of 500. Segment 45 says 10 and is stored as 10
    // * 1024000 = 10240000. Segment 46 is "abc", no number, and becomes 0.
    EXPECT_EQ(user.MaxAttachCount, 500);
    EXPECT_EQ(user.MaxAttachSize, 10240000);
    EXPECT_EQ(user.MaxSizeExtra, 0);
    const std::array<QString, 10> rights = {"Y", "N", "Y", "N", "Y", "N", "N", "Y", "Y", "N"};
    EXPECT_EQ(user.Permission, rights);
    // Segments 57 to 60 are 0, 2, x and 3. Only the 2 survives; the other three fall back to 1.
    EXPECT_EQ(user.MsgLevel1vs1, 1);
    EXPECT_EQ(user.MsgLevel1vsN, 2);
    EXPECT_EQ(user.DlgLevel1vs1, 1);
    EXPECT_EQ(user.DlgLevel1vsN, 1);
    EXPECT_EQ(history.Calls, QStringList{"Logon"});
    EXPECT_EQ(main.FormPw, "typed"); // a normal login keeps the typed password
    EXPECT_TRUE(main.Calls.contains("SendMGL 100"));
    EXPECT_EQ(log.Count("TCSocket_CT_SS Login OK"), 1);
}

// Each case changes one segment of a good login answer and reads one field through its member
// pointer, so a new number rule needs only a new row. Running the answer again and again on one
// user works because the handler rewrites the field each time.
TEST_F(SessionHandlers, LoginAnswerNumberRules)
{
    struct Case
    {
        int segment;
        QByteArray value;
        qint64 TUserInfo::*field;
        qint64 expected;
    };
    // The attachment count is limited at the top only: 600 becomes 500, yet -3 stays -3, and text
    // gives 50. The size is multiplied by 1024000, and text gives 50 * 1024000 = 51200000. The
    // extra size uses the same factor, so 2 becomes 2048000.
    const Case cases[] = {
        {44, "600", &TUserInfo::MaxAttachCount, 500},   {44, "abc", &TUserInfo::MaxAttachCount, 50},
        {44, "-3", &TUserInfo::MaxAttachCount, -3},     {45, "10", &TUserInfo::MaxAttachSize, 10240000},
        {45, "x", &TUserInfo::MaxAttachSize, 51200000}, {46, "2", &TUserInfo::MaxSizeExtra, 2048000},
    };
    for (const Case &c : cases) {
        Run(With(LgnLine, c.segment, c.value));
        EXPECT_EQ(user.*c.field, c.expected) << c.segment << " " << c.value.constData();
    }
    // The 1 comes after the 2 on purpose of order: the field then holds 2, so the last row shows
    // that a plain 1 is really written and not just left over from before.
    const std::pair<QByteArray, int> levels[] = {{"0", 1}, {"3", 1}, {"x", 1}, {"2", 2}, {"1", 1}};
    for (const auto &[value, expected] : levels) {
        Run(With(LgnLine, 57, value));
        EXPECT_EQ(user.MsgLevel1vs1, expected) << value.constData();
    }
}

// Most known codes have a fixed text, while 22 to 25 also show their number. An unknown code falls
// to the general text with the code as it came, even when it is no number, as with "(x)".
TEST_F(SessionHandlers, LoginFailureCodesEndInTheirTexts)
{
    const std::pair<QByteArray, QString> cases[] = {
        {"20", "해당 아이디가 존재하지 않거나 권한이 없습니다."},
        {"21", "비밀번호가 일치하지 않습니다.\r\n\r\n비밀번호를 분실하신 경우, 기관(교내) 담당자에게 비밀번호 초기화를 "
               "요청하시기 바랍니다."},
        {"22", "사용자 등록 코드가 일치하지 않습니다. 관리자에게 연락바랍니다. (22)"},
        {"23", "접속 제한된 사용자입니다. 관리자에게 연락바랍니다. (23)"},
        {"24", "인증정보가 없습니다. 관리자에게 연락바랍니다. (24)"},
        {"25", "인증정보가 일치하지 않습니다. 관리자에게 연락바랍니다. (25)"},
        {"26", "사용자 정보가 존재하지 않습니다. 관리자에게 연락바랍니다."},
        {"30", "인증정보가 없습니다. 인증서를 등록하시기 바랍니다."},
        {"31", "인증정보가 중복 등록되었습니다. 관리자에게 연락바랍니다."},
        {"32", "인증정보와 일치하는 아이디가 존재하지 않습니다."},
        {"33", "패스워드가 존재하지 않습니다."},
        {"40", "다른 위치에서 로그인하여 이 컴퓨터에서 로그아웃되었습니다."},
        {"99", "로그인 실패. (99)"},
        {"x", "로그인 실패. (x)"},
    };
    for (const auto &[code, text] : cases) {
        posted.All.clear();
        main.Calls.clear();
        // A refusal still needs the full 61 segments to match the table: the word, the code and 59
        // empty ones, which is why 59 blanks are appended.
        Run("LGN " + code + QByteArray(59, ' '));
        EXPECT_EQ(Fatal(), QStringList{text}) << code.constData();
        // Code 40, a login from another place, is the one case here that also logs the portal out;
        // the rest only post their text.
        EXPECT_EQ(main.Calls.contains("LogoutPortalToActiveX"), code == "40") << code.constData();
        EXPECT_FALSE(main.Calls.contains("SendMGL 100"));
    }
    // Checked after the whole loop: no refusal opened the history or wrote a name into the user
    // record, so a failed login leaves no trace of another user's data.
    EXPECT_TRUE(history.Calls.isEmpty());
    EXPECT_EQ(user.UserName, "");
}

// "KIM" was typed and the server answers for "kim", so a difference in case alone counts as
// another id. The answer is accepted when the login was of kind W or L, or used method C with a
// certificate code; otherwise the login ends and the typed id stays.
TEST_F(SessionHandlers, ServerLoginIdOtherThanTypedOne)
{
    struct Case
    {
        QString kind, method, certCode;
        bool accepted;
    };
    const Case cases[] = {
        {"", "N", "", false},
        {"W", "N", "", true},
        {"L", "N", "", true},
        {"", "C", "CERT-1", true},
    };
    for (const Case &c : cases) {
        // The whole input is set afresh for each case because an accepted answer overwrites
        // LoginID, LoginKind and the form's id. Without this the second case would already start
        // with "kim" and have no difference to judge.
        posted.All.clear();
        history.Calls.clear();
        user.LoginID = QStringLiteral("KIM");
        user.LoginKind = c.kind;
        user.LoginMethod = c.method;
        user.CertCode = c.certCode;
        main.HasLoginForm = true;
        main.FormId = QStringLiteral("KIM");
        main.FormPw = QStringLiteral("typed");
        Run(LgnLine); // answers for "kim"
        if (c.accepted) {
            EXPECT_TRUE(Fatal().isEmpty()) << c.kind.toStdString();
            EXPECT_EQ(user.LoginID, "kim");
            EXPECT_EQ(main.FormId, "kim");
            EXPECT_EQ(history.Calls.size(), 1);
        } else {
            EXPECT_EQ(Fatal(), QStringList{QStringLiteral("접속 아이디가 일치하지 않습니다.")});
            EXPECT_EQ(user.LoginID, "KIM");
            EXPECT_TRUE(history.Calls.isEmpty());
        }
    }
    // The answer's kind is "P": the typed password stays although the id changed.
    EXPECT_EQ(main.FormPw, "typed");

    // A web login answered with another id empties the password box.
    posted.All.clear();
    // LoginID already equals the answer here, so only the form's id differs. Together with kind W
    // that is enough to correct the id box and clear the password typed for the other name.
    user.LoginID = QStringLiteral("kim");
    main.FormId = QStringLiteral("other");
    Run(With(LgnLine, 5, "W"));
    EXPECT_EQ(main.FormId, "kim");
    EXPECT_EQ(main.FormPw, "");
}

// The small answers around the lists share one user and one message list, so the failure count of
// 2 from the first two lines is checked again later: the good answers after them must add nothing
// to it.
TEST_F(SessionHandlers, VerifyAndCompletionAnswers)
{
    Run("VRF 20");
    Run("LOK 30");
    EXPECT_EQ(Fatal(), (QStringList{QStringLiteral("회사 코드가 일치하지 않습니다. 관리자에게 연락바랍니다. (20)"),
                                    QStringLiteral("로그인 과정이 성공적으로 완료되지 않았습니다. 관리자에게 "
                                                   "연락바랍니다. (30)")}));
    Run("LOK 10");
    EXPECT_TRUE(main.Calls.contains("ReceiveLOK"));
    // State 2 marks the login as complete. From then on the list handlers treat a bad page as
    // something to drop, not as a failed login.
    EXPECT_EQ(user.LoginState, 2);
    EXPECT_EQ(Fatal().size(), 2);

    // A server time that does not parse is replaced by the local time.
    Run("HLO 2026-13-45%2099:00:00");
    EXPECT_TRUE(main.ServerTime.isValid());
    Run("HLO 2026-12-13%2008:09:10");
    EXPECT_EQ(main.ServerTime, QDateTime(QDate(2026, 12, 13), QTime(8, 9, 10)));

    Run("NFS x key%201");
    EXPECT_TRUE(main.Calls.contains("SendNFS key 1"));
    // The word and 35 blanks give the 36 segments the table wants; three are then filled in. The
    // answer must be taken without adding a failure.
    Run(With(With(With("INI" + QByteArray(35, ' '), 1, "10"), 2, "a"), 3, "b"));
    EXPECT_EQ(Fatal().size(), 2);
}

// Segment 2 decides how serious a failure is. Empty, it belongs to the login, so code 30 ends it
// with a text; with "1" the same code posts nothing. On success the main window gets the lists in
// another order than the line has them: codes, keys, order numbers, names. SendLOK then follows.
TEST_F(SessionHandlers, OrganisationAnswerDuringAndAfterLogin)
{
    Run("TXI 10  ORG1,ORG2 오린,둘 1,2 k1,k2");
    EXPECT_TRUE(main.Calls.contains("ReceiveTXI true ORG1,ORG2 true k1,k2 1,2 오린,둘"));
    EXPECT_TRUE(main.Calls.contains("SendLOK"));
    Run("TXI 30 1    ");
    EXPECT_TRUE(Fatal().isEmpty());
    Run("TXI 30     ");
    EXPECT_EQ(Fatal(),
              QStringList{QStringLiteral("조직도 정보 가져오기가 실패했습니다. 관리자에게 연락바랍니다. (30)")});
}

// The literals are broken after \x14 because a hex escape swallows all hex digits that follow:
// "\x14c" in one piece would be a single escape, not a separator and the letter c. Keep the breaks
// when changing ids or numbers here.
TEST_F(SessionHandlers, GroupPages)
{
    // Four records, one without a group id; a short page: the buddy list comes next.
    Run("MGL 10 3 4 100 a\x14\x14"
        "c\x14"
        "d 가\x14나\x14다\x14라 A\x14"
        "B\x14"
        "C\x14"
        "D \x14\x14\x14 "
        "1\x14"
        "2\x14"
        "3\x14"
        "4 1\x14"
        "1\x14"
        "1\x14"
        "1 1\x14"
        "1\x14"
        "1\x14"
        "1 p\x14q\x14r\x14s");
    TGroupInfoList &groups = user.GroupList();
    // The ids are a, empty, c and d, so three groups remain. Group c must still take the third
    // value of each column ("C", "3", "r"); skipping the empty id must not shift the columns.
    ASSERT_EQ(groups.Count(), 3);
    const TGroupInfo *c = groups.FindGroup("c", 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Name(), Local("다"));
    EXPECT_EQ(c->NameEn(), "C");
    EXPECT_EQ(c->SortOrder(), "3");
    EXPECT_EQ(c->PathCodes(), "r");
    // The owner is not in the line; it comes from the logged-in user.
    EXPECT_EQ(c->OwnerID(), "kim");
    EXPECT_EQ(c->Kind(), 1);
    EXPECT_TRUE(main.Calls.contains("SendMBL 100 "));

    main.Calls.clear();
    // The page is complete when segment 2 plus one equals segment 3. 99 and 100 make a full page
    // of 100, so the next is asked for with 100 + 100 = 200. 3 and 4 above made a short one, so
    // the buddies followed.
    Run("MGL 10 99 100 100 e f g h i j k l");
    EXPECT_EQ(main.Calls.filter("SendM"), QStringList{"SendMGL 200"});
    main.Calls.clear();
    // 5 plus one is not 5, so this page is not complete and asks for nothing, neither more groups
    // nor the buddies.
    Run("MGL 10 5 5 100 e f g h i j k l");
    EXPECT_TRUE(main.Calls.filter("SendM").isEmpty());
    EXPECT_TRUE(Fatal().isEmpty());

    // No (further) groups: fine while the list holds a buddy group.
    Run("MGL 20 0 0 200        ");
    EXPECT_TRUE(main.Calls.contains("SendMBL 100 "));
    EXPECT_TRUE(Fatal().isEmpty());
}

// Code 20 is a failure here because the list is still empty, unlike the same code after groups
// have arrived. A code 10 page whose contents do not add up gets the general text with (10), as if
// the server had refused.
TEST_F(SessionHandlers, GroupPageFailuresEndTheLogin)
{
    const std::pair<QByteArray, QString> cases[] = {
        {"MGL 20 0 0 100        ",
         "그룹 목록이 없습니다. 그룹은 최소 하나 이상이어야 합니다. 관리자에게 연락바랍니다. (20)"},
        {"MGL 30 0 0 100        ", "그룹 목록을 정상적으로 가져오지 못했습니다. 관리자에게 연락바랍니다. (30)"},
        // unequal columns (two names for three ids); a triple that is not a number
        {"MGL 10 2 3 100 a\x14"
         "b\x14"
         "c A\x14"
         "B e\x14"
         "e\x14"
         "e e\x14"
         "e\x14"
         "e e\x14"
         "e\x14"
         "e e\x14"
         "e\x14"
         "e "
         "e\x14"
         "e\x14"
         "e e\x14"
         "e\x14"
         "e",
         "그룹 목록을 정상적으로 가져오지 못했습니다. 관리자에게 연락바랍니다. (10)"},
        {"MGL 10 x 1 100 a b c d e f g h", "그룹 목록을 정상적으로 가져오지 못했습니다. 관리자에게 연락바랍니다. (10)"},
    };
    for (const auto &[line, text] : cases) {
        posted.All.clear();
        Run(line);
        EXPECT_EQ(Fatal(), QStringList{text}) << line.constData();
    }
    // The page with unequal columns has valid ids in it, yet none was stored: the columns are
    // checked before the first record is added, so a page counts whole or not at all.
    EXPECT_EQ(user.GroupList().Count(), 0);
    EXPECT_TRUE(main.Calls.filter("SendM").isEmpty());

    // Lists sent again to a logged-in user: a bad page is only dropped.
    posted.All.clear();
    user.LoginState = 2;
    Run(cases[3].first);
    EXPECT_TRUE(Fatal().isEmpty());
}

// These lines go to HandleCommand directly, since Run would register a request before each page
// and hide the rule. An answer without an open request changes nothing and calls nothing.
TEST_F(SessionHandlers, ListPagesComeOnlyWhenAskedAndAChainEndsAtItsLimits)
{
    const QByteArray pageLine = "MGL 10 99 100 100 g x x x x x x x";
    const QByteArrayList page = Split(pageLine);
    const int mgl = IndexOf(TCSocket_CT_SS::Protocols, page);
    ss.HandleCommand(mgl, page);
    EXPECT_EQ(user.GroupList().Count(), 0) << "an answer nobody asked for";
    EXPECT_TRUE(main.Calls.isEmpty());

    // A server that always has one more page: the chain stops at its page limit, as a failure.
    ss.SendMGL(100);
    int pages = 0;
    // The bound allows one page more than the limit, so a chain that never stopped would still
    // leave the loop and then fail the count below instead of running on forever.
    while (pages <= ListPaging::MaxPages) {
        main.Calls.clear();
        // Ids g0, g1, g2 and so on keep each page's group new, so the number of groups later
        // equals the number of pages taken.
        ss.HandleCommand(mgl, Split(With(pageLine, 5, "g" + QByteArray::number(pages))));
        ++pages;
        if (!main.Calls.contains(QStringLiteral("SendMGL 200")))
            break;
        // The fake only notes the call, so the request must be registered on the session object by
        // hand, or the next page would be dropped as unasked.
        ss.SendMGL(200); // what the main window does for the handler
    }
    EXPECT_EQ(pages, ListPaging::MaxPages);
    EXPECT_EQ(Fatal(),
              QStringList{QStringLiteral("그룹 목록을 정상적으로 가져오지 못했습니다. 관리자에게 연락바랍니다. (10)")});
    ss.HandleCommand(mgl, page);
    // The last page's group is kept although the chain ended in a failure: MaxPages pages gave
    // MaxPages groups. The group "g" sent afterwards is missing because no request was open.
    EXPECT_EQ(user.GroupList().Count(), ListPaging::MaxPages) << "nothing after the end";

    // One page beyond the record limit is refused whole.
    posted.All.clear();
    ss.SendMBL(100, {});
    QByteArrayList mbl = Split(MblLine);
    // Repeated MaxRecords times with one more x behind, this makes MaxRecords + 1 values. It goes
    // into each column from segment 6 on, so the columns stay equal and the record count alone is
    // the reason for the refusal.
    const QByteArray many = QByteArray("x\x14").repeated(ListPaging::MaxRecords) + 'x';
    for (int i = 6; i < mbl.size(); ++i)
        mbl[i] = many;
    ss.HandleCommand(IndexOf(TCSocket_CT_SS::Protocols, Split(MblLine)), mbl);
    EXPECT_EQ(user.BuddyList().Count(), 0);
    EXPECT_EQ(Fatal(),
              QStringList{QStringLiteral("멤버 목록을 정상적으로 가져오지 못했습니다. 관리자에게 연락바랍니다. (10)")});
}

// Some fields do not come straight from the line: the status starts as "NCN" and the owner is the
// user. Segment 51 fills both sort orders. A relation state that is no number becomes 1 here,
// whereas the answer to adding a buddy turns it into 0.
TEST_F(SessionHandlers, BuddyPageRecordAndNextStep)
{
    Run(MblLine);
    ASSERT_EQ(user.BuddyList().Count(), 1);
    const TBuddyInfo &b = *user.BuddyList().Item(0);
    EXPECT_EQ(b.Kind(), 1);
    EXPECT_EQ(b.OwnerID(), "kim");
    EXPECT_EQ(b.StatusCode(), "NCN");
    EXPECT_EQ(b.GroupID(), "G1");
    EXPECT_EQ(b.RelationState(), 1); // "x"
    EXPECT_EQ(b.BlockFlag(), "N");
    EXPECT_EQ(b.BlockedFlag(), "Y");
    EXPECT_EQ(b.UserKind(), "1");
    EXPECT_EQ(b.RealID(), "real-lee");
    EXPECT_EQ(b.UID(), "lee");
    EXPECT_EQ(b.Name(), Local("이바다"));
    EXPECT_EQ(b.NameEn(), "Bada Lee");
    EXPECT_EQ(b.NickName(), Local("바다"));
    EXPECT_EQ(b.StatusMessage(), Local("외근"));
    EXPECT_EQ(b.Picture(), "lee.png");
    EXPECT_EQ(b.ExtraText(), "extra");
    EXPECT_EQ(b.Email(), "lee@orlin.test");
    EXPECT_EQ(b.PhoneInner(), "201");
    EXPECT_EQ(b.Fax(), "02-3");
    EXPECT_EQ(b.BirthDay(), "1991-03-04");
    EXPECT_EQ(b.Blog(), "http://blog");
    EXPECT_EQ(b.InGroup(), 1);
    EXPECT_EQ(b.EmpCode(), "E002");
    EXPECT_EQ(b.DeptFullName(), Local("본사 기획팀"));
    EXPECT_EQ(b.DeptPath(), "ORG1/D02");
    EXPECT_EQ(b.OrgOrder(), "1");
    EXPECT_EQ(b.PosNameEn(), "Assistant");
    EXPECT_EQ(b.GradeOrder(), "8");
    EXPECT_EQ(b.TitleName(), Local("파트장"));
    EXPECT_EQ(b.ListSortOrder(), "12");
    EXPECT_EQ(b.SortOrder(), "12");
    EXPECT_EQ(b.MsgLevel1vs1(), 1); // "7"
    EXPECT_EQ(b.MsgLevel1vsN(), 2);
    EXPECT_EQ(b.DlgLevel1vs1(), 1); // "x"
    EXPECT_EQ(b.DlgLevel1vsN(), 1);
    EXPECT_TRUE(b.DeptNameCh().isEmpty());
    // The last page of a user without an organisation: the login completes at once.
    EXPECT_EQ(main.Calls.filter(QRegularExpression("^Send(LOK|TXI|MBL)")), QStringList{"SendLOK"});

    // A full page asks for the next one with the selector as it came; the last page of a user
    // with an organisation asks for the organisation.
    main.Calls.clear();
    // No login answer was run, so OrgCode was empty until now, and that is why the first page went
    // straight to SendLOK.
    user.OrgCode = QStringLiteral("ORG1");
    // Run registers its request with an empty selector, so the "sel x" in the next request can
    // only come from segment 5 of the answer. New UIDs keep the three buddies apart.
    Run(With(With(With(MblLine, 2, "99"), 3, "100"), 13, "lee2"));
    Run(With(With(MblLine, 13, "lee3"), 4, "200"));
    EXPECT_EQ(main.Calls.filter(QRegularExpression("^Send(LOK|TXI|MBL)")),
              (QStringList{"SendMBL 200 sel x", "SendTXI true ORG1"}));
    EXPECT_EQ(user.BuddyList().Count(), 3);
}

// Two UIDs against one name refuse the whole page, so even "lee", whose name is there, is not
// stored. A page whose only UID is empty is no failure: it stores nothing and adds no text, which
// leaves exactly one.
TEST_F(SessionHandlers, BuddyPageFailures)
{
    // One NAME value fewer than UIDs; an empty UID is skipped.
    Run(With(With(MblLine, 13, "lee\x14mo"), 14, "이바다"));
    Run(With(MblLine, 13, ""));
    EXPECT_EQ(user.BuddyList().Count(), 0);
    EXPECT_EQ(Fatal(), QStringList{QStringLiteral("멤버 목록을 정상적으로 가져오지 못했습니다. 관리자에게 "
                                                  "연락바랍니다. (10)")});
    main.Calls.clear();
    posted.All.clear();
    // Code 20, no members, is a normal end of the list and completes the login; only other
    // refusals such as 30 end it with a text.
    Run(With(MblLine, 1, "20"));
    EXPECT_TRUE(main.Calls.contains("SendLOK"));
    Run(With(MblLine, 1, "30"));
    EXPECT_EQ(Fatal(), QStringList{QStringLiteral("멤버 목록을 정상적으로 가져오지 못했습니다. 관리자에게 "
                                                  "연락바랍니다. (30)")});
}

// --- Dispatch link ---

class DispatchHandlers : public ::testing::Test
{
protected:
    // Unlike the session link's helper, this one registers no request first; the dispatch answers
    // are taken as they come.
    void Run(const QByteArray &line)
    {
        const QByteArrayList s = Split(line);
        const int index = IndexOf(TCSocket_CT_DS::Protocols, s);
        ASSERT_GE(index, 0) << line.constData();
        ds.HandleCommand(index, s);
    }
    PostedMessages posted;
    TUserInfo user{QFont(), QString()};
    TCSocket_CT_DS ds{&posted, user, QStringLiteral("서비스 데스크 02-000-0000")};
};

// The id is sent as UTF-8 with its blank encoded, so it stays one segment. With login method C the
// fixed word takes the place of the id, whatever LoginID holds.
TEST_F(DispatchHandlers, SessionRequestLine)
{
    user.LoginID = QStringLiteral("kim lee");
    EXPECT_EQ(TCSocket_CT_DS::RSSLine(user), "RSS kim%20lee 1\r\n");
    user.LoginID = QStringLiteral("김");
    EXPECT_EQ(TCSocket_CT_DS::RSSLine(user), "RSS \xEA\xB9\x80 1\r\n");
    user.LoginMethod = QStringLiteral("C");
    EXPECT_EQ(TCSocket_CT_DS::RSSLine(user), "RSS CERTIFICATION 1\r\n");
}

// Refusals arrive as result 0, and the RSS refusal ends in the contact text given to the
// constructor. A successful RSS sends the decoded host as result 2 instead and adds nothing to the
// failures.
TEST_F(DispatchHandlers, AnswersReachTheMainWindow)
{
    Run("VRF 20");
    Run("VRF x");
    Run("RSS 20 ");
    Run("RSS 10 ss%20host");
    EXPECT_EQ(posted.Results(0),
              (QStringList{QStringLiteral("회사 코드가 일치하지 않습니다. 관리자에게 문의하시길 바랍니다. (20)"),
                           QStringLiteral("회사 코드가 일치하지 않습니다. 관리자에게 문의하시길 바랍니다. (x)"),
                           QStringLiteral("사용하시는 ID와 비밀번호를 확인하고 재시도 해주시기 바랍니다.\r\n지속적으로 "
                                          "접속이 안되는 경우 관리자에게 문의 주세요.\r\n서비스 데스크 02-000-0000")}));
    EXPECT_EQ(posted.Results(2), QStringList{"ss host"});
    Run("PNG");
    EXPECT_TRUE(ds.LastPingTime().isValid());
}

} // namespace

namespace {

// The completion line carries this machine's description; names with blanks must stay inside
// their segment.
TEST(LoginClientInfoTest, CompletionLineFromThisMachine)
{
    // The expected memory is read from /proc/meminfo, so this needs a Linux machine. The file
    // counts in kB and the record in bytes: a line with 16000 kB must give 16384000.
    const TLoginClientInfo info = TLoginClientInfo::FromSystem(QStringLiteral("1.2.3.4"));
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    ASSERT_TRUE(meminfo.open(QIODevice::ReadOnly));
    const QByteArray total = meminfo.readLine().simplified(); // "MemTotal: <n> kB"
    EXPECT_EQ(info.TotalMemory, total.split(' ').value(1).toULongLong() * 1024);
    EXPECT_FALSE(info.SystemVersion.isEmpty());
    EXPECT_EQ(info.ProcessorName, info.ProcessorName.trimmed());

    const QByteArray line = TCSocket_CT_SS::LOKLine("ONL", info);
    ASSERT_TRUE(line.endsWith("\r\n"));
    QByteArrayList s;
    // The line end is cut off first; otherwise it would stay attached to the ninth segment and
    // spoil the processor name. Nine segments prove that no blank in a system or processor name
    // got through unencoded.
    SplitToList(line.chopped(2), " ", s);
    ASSERT_EQ(s.size(), 9);
    EXPECT_EQ(s[0], "LOK");
    EXPECT_EQ(s[1], "ONL");
    EXPECT_EQ(s[2], "");
    EXPECT_EQ(DecodeDOP(s[5]), info.SystemVersion.toUtf8());
    EXPECT_EQ(s[6], "1.2.3.4/" + info.BrowserVersion.toUtf8());
    EXPECT_EQ(s[7], QByteArray::number(info.TotalMemory));
    EXPECT_EQ(DecodeDOP(s[8]), info.ProcessorName.toUtf8());
}

} // namespace
