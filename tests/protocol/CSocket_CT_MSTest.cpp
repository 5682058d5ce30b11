// Message-server handlers without a network: the CON line against bytes written by hand, the
// login answer codes, the session member record, stored-note lists and file-list pages.
#include "protocol/CSocket_CT_MS.h"
#include "ConnectionTestSupport.h"
#include "core/BuddyInfoRecord.h"
#include "core/Cp949.h"
#include "core/UserInfo.h"
#include "fakes/RecordingMainWindow.h"
#include "platform/Messages.h"
#include "protocol/MSList.h"
#include "protocol/SavedMsgInfo.h"

#include "protocol/ListPaging.h"
#include <QFont>

#include <gtest/gtest.h>

namespace {

// Stands in for the window that conn posts its notices to, and keeps the TSocketInfo ones until
// Take.
class InfoRecorder : public QObject
{
public:
    QList<TSocketInfo> Infos;
    bool event(QEvent *e) override
    {
        // The type is checked before the cast, since Qt sends an object other events too.
        if (e->type() != platform::WindowMessageEvent::type())
            return QObject::event(e);
        auto *m = static_cast<platform::WindowMessageEvent *>(e);
        if (m->Msg == WM_SOCKET_INFO)
            Infos << m->Payload.value<TSocketInfo>();
        return true;
    }
    QList<TSocketInfo> Take()
    {
        // Posted notices wait in Qt's queue; this delivers the ones for this object without
        // running an event loop. Emptying the list makes each call return only what came since the
        // one before, so a test can look at its cases one at a time.
        QCoreApplication::sendPostedEvents(this);
        return std::exchange(Infos, {});
    }
};

// Keeps what the handlers hand over whole.
class CapturingMainWindow : public RecordingMainWindow
{
public:
    // Rows and Members keep the structs themselves, which the text lines in Calls do not. ERS and
    // SMB records share Members, in order of arrival.
    QList<TFileTransferInfo> Rows;
    QList<TBuddyInfo> Members;
    int EmptyPages = 0;
    void ReceiveRLF(const QByteArray &code, const QByteArray &sessionCode, const TFileTransferInfo &row,
                    qint64 nextIndex, int rowCount, int rowIndex) override
    {
        // A row count of 0 marks a page without rows, so its row argument is not kept.
        if (rowCount == 0)
            ++EmptyPages;
        else
            Rows << row;
        RecordingMainWindow::ReceiveRLF(code, sessionCode, row, nextIndex, rowCount, rowIndex);
    }
    void ReceiveERS(const QByteArray &code, const QByteArray &sessionCode, const TBuddyInfo &buddy) override
    {
        Members << buddy;
        RecordingMainWindow::ReceiveERS(code, sessionCode, buddy);
    }
    void ReceiveSMB(const QByteArray &sessionCode, const TBuddyInfo &buddy) override
    {
        Members << buddy;
        RecordingMainWindow::ReceiveSMB(sessionCode, buddy);
    }
};

// Lines go straight to the handlers of a connection that is never opened, and their effects are
// read from main.Calls, recorder, log and UseCount. conn is declared last because it refers to
// members above it: it is built after them and destroyed before them.
class MSHandlerTest : public ::testing::Test
{
protected:
    MSHandlerTest()
        : user(QFont(), QString())
        , conn(&recorder, user, main, pool)
    {
        user.UserID = QStringLiteral("kim");
        user.InstallStore(std::make_unique<TSavedMsgInfo>());
        conn.SetLog(log.Fn());
        conn.SetAddress(QStringLiteral("10.0.0.5"));
        pool.TrustServer(QStringLiteral("10.0.0.5"), 6932);
        // AddMS gives conn the one use that a handler gives back when it releases the server.
        pool.AddMS(&conn);
    }
    // Runs while conn still exists, so the pool lets go of it before it is destroyed.
    ~MSHandlerTest() override { pool.FreeAllMS(); }

    // '|' in line stands for the column separator 0x14.
    void Handle(const QByteArray &line)
    {
        // split keeps empty segments, and they count towards SegmentCount, so trailing spaces in a
        // line matter.
        const QByteArrayList s = QByteArray(line).replace('|', '\x14').split(' ');
        for (int i = 0; i < TCSocket_CT_MS::CommandCount; ++i) {
            // Command and segment count must both fit, so a line with a segment too many or too
            // few ends in FAIL instead of reaching a handler.
            if (s.first() == TCSocket_CT_MS::Protocols.at(size_t(i)).Command &&
                s.size() == TCSocket_CT_MS::Protocols.at(size_t(i)).SegmentCount) {
                // Segment 2 of the page goes into the request, so the page answers a list that was
                // asked for. A test of unasked pages has to call HandleCommand itself.
                if (s.first() == "SML") // a list page is taken only as an answer
                    conn.SendTextOrQueue(TCSocket_CT_MS::SMLLine(s.value(2), 100));
                conn.HandleCommand(i, s);
                return;
            }
        }
        FAIL() << "no table entry for " << line.constData();
    }
    TSavedMsgInfo &Saved() { return *user.Store<TSavedMsgInfo>(); }

    RecordingLog log;
    TUserInfo user;
    CapturingMainWindow main;
    InfoRecorder recorder;
    TMSList pool;
    TCSocket_CT_MS conn;
};

TEST(CSocket_CT_MS, CONLineCarriesTheLoginProfileInItsFortyFivePlaces)
{
    // Braces are needed: with parentheses this would declare a function.
    TUserInfo u{QFont(), QString()};
    u.LoginID = QStringLiteral("kim");
    u.UserID = QStringLiteral("u-kim");
    // SHA-256 hex of "orlin1234", the form the servers check.
    u.EncPassword = QStringLiteral("b713498e43697b6da2a37a30626b0f2f35aa2675d205eb8b91016fe36f21f992");
    u.ServerText7 = QStringLiteral("s7");
    u.UserName = QStringLiteral("김하늘");
    u.ServerText9 = QStringLiteral("s9");
    u.StatusCode = "ONL";
    u.StatusMessage = QStringLiteral("회의 중");
    u.StatusIndex = 3;
    u.Picture = QStringLiteral("p.jpg");
    u.UserLevel = QStringLiteral("5");
    u.EmpCode = QStringLiteral("E1");
    u.DeptCode = QStringLiteral("D01");
    u.DeptName = QStringLiteral("개발팀");
    u.OrgCode = QStringLiteral("ORG1");
    u.PosName = QStringLiteral("사원");
    u.GradeName = QStringLiteral("G");
    u.SortOrder = QStringLiteral("7");
    u.Email = QStringLiteral("kim@x");
    // Holds both characters that need escaping: a space would split the place, and a bare % would
    // look like an escape. It goes out as Seoul%201%25.
    u.Address = QStringLiteral("Seoul 1%");
    // Only the two 1vsN levels are set, so the line ends in 1 2 1 2, the 1s being the defaults of
    // the 1vs1 levels.
    u.MsgLevel1vsN = 2;
    u.DlgLevel1vsN = 2;
    // 1-11: id, uid, password form, LGN 7, name, LGN 9, status, message, index, picture, level;
    // 12-41: EmpCode .. Address; 42-45: the levels.
    const QByteArray expected = "CON kim u-kim b713498e43697b6da2a37a30626b0f2f35aa2675d205eb8b91016fe36f21f992 "
                                "s7 \xea\xb9\x80\xed\x95\x98\xeb\x8a\x98 s9 ONL "
                                "\xed\x9a\x8c\xec\x9d\x98%20\xec\xa4\x91 3 p.jpg 5 "
                                "E1 D01 \xea\xb0\x9c\xeb\xb0\x9c\xed\x8c\x80    ORG1    \xec\x82\xac\xec\x9b\x90    "
                                "G    7 kim@x          Seoul%201%25 1 2 1 2\r\n";
    EXPECT_EQ(TCSocket_CT_MS::CONLine(u), expected);
    // CON and 45 places make 46 segments, hence 45 spaces. Empty places count too: four spaces in
    // a row hold three of them.
    EXPECT_EQ(expected.count(' '), 45);
}

TEST_F(MSHandlerTest, ConnectAnswerCodesShowTheirTextAndReleaseTheServer)
{
    const struct
    {
        QByteArray code;
        QString text; // empty: nothing shown
    } cases[] = {
        {"20", QStringLiteral("해당 아이디가 존재하지 않습니다.")},
        {"21", QStringLiteral("비밀번호가 일치하지 않습니다.")},
        {"22", QStringLiteral("사용자 등록 코드가 일치하지 않습니다. 관리자에게 문의하시길 바랍니다. (22)")},
        {"23", QStringLiteral("접속 제한된 사용자입니다. 관리자에게 문의하시길 바랍니다. (23)")},
        {"40", QString()},
        {"x9", QStringLiteral("로그인 실패. (x9)")},
    };
    // Queued, as there is no login yet; PendingCount below shows that none of the refusals lets it
    // out.
    conn.SendTextOrQueue("MKR w\r\n");
    for (const auto &c : cases) {
        // Each case starts again from one use, whatever the case before left.
        conn.UseCount = 0;
        pool.AddMS(&conn);
        Handle("CON " + c.code + " kim u");
        const QList<TSocketInfo> infos = recorder.Take();
        if (c.text.isEmpty()) {
            // Code 40 is the quiet one: nothing is shown and the server is kept.
            EXPECT_TRUE(infos.isEmpty());
            EXPECT_EQ(conn.UseCount, 1) << c.code.constData();
        } else {
            ASSERT_EQ(infos.size(), 1) << c.code.constData();
            EXPECT_EQ(infos.first().Caption, QStringLiteral("서버(MS) 접속 실패"));
            EXPECT_EQ(infos.first().Text, c.text);
            EXPECT_EQ(conn.UseCount, 0) << c.code.constData();
        }
        EXPECT_FALSE(conn.LoginSuccess());
    }
    // A refused login sends nothing that waited for it.
    EXPECT_EQ(conn.PendingCount(), 1);
    // Only the unknown code gives up the server-side note notice.
    EXPECT_EQ(main.Calls.filter(QStringLiteral("SendNRM")).size(), 1);
}

TEST_F(MSHandlerTest, SessionMemberRecordKeepsProfileAndNormalisesLevels)
{
    QByteArrayList tokens = {"ERS",        "20",  "CS1", "1", "real",    "lee",  EncodeDOP("이바다"),
                             "Bada%20Lee", "ONL", "msg", "7", "pic.png", "extra"};
    // Each filler is named after its own index, so "v13" from EmpCode() proves that it was read
    // from segment 13. 13 segments written out, 30 fillers and 4 levels make 47.
    for (int i = 13; i <= 42; ++i)
        tokens << "v" + QByteArray::number(i);
    // Of the four levels only the 2 survives; 3, 0 and x all become 1.
    tokens << "3"
           << "0"
           << "x"
           << "2";
    ASSERT_EQ(tokens.size(), 47);
    Handle(tokens.join(' '));
    // Only the command and the code change, so both lines must give the same record.
    tokens[0] = "SMB";
    tokens[1] = "10";
    Handle(tokens.join(' '));

    // The failed enter still reaches the chat window, with its code.
    ASSERT_EQ(main.Calls.filter(QStringLiteral("ReceiveERS 20 CS1")).size(), 1);
    ASSERT_EQ(main.Members.size(), 2);
    for (const TBuddyInfo &b : main.Members) {
        EXPECT_EQ(b.Kind(), 1);
        EXPECT_EQ(b.InGroup(), 1);
        // Not in the line: the owner is the logged-in user.
        EXPECT_EQ(b.OwnerID(), "kim");
        EXPECT_EQ(b.UID(), "lee");
        EXPECT_EQ(Cp949::toUnicode(b.Name()), QStringLiteral("이바다"));
        EXPECT_EQ(b.NameEn(), "Bada Lee");
        EXPECT_EQ(b.StatusNumber(), 7);
        EXPECT_EQ(b.ExtraText(), "extra");
        EXPECT_EQ(b.EmpCode(), "v13");
        EXPECT_EQ(b.DeptPath(), "v18");
        EXPECT_EQ(b.SortOrder(), "v31");
        EXPECT_EQ(b.Blog(), "v42");
        // No segment fills this one, although every place of the line has a value.
        EXPECT_EQ(b.DeptNameCh(), "");
        EXPECT_EQ(b.MsgLevel1vs1(), 1);
        EXPECT_EQ(b.MsgLevel1vsN(), 1);
        EXPECT_EQ(b.DlgLevel1vs1(), 1);
        EXPECT_EQ(b.DlgLevel1vsN(), 2);
    }
}

TEST_F(MSHandlerTest, PresenceReachesTheMainWindowAndOwnStatusChangesAreLogged)
{
    user.StatusCode = "ONL";
    // The order matters: the second case is a change only because the status is still ONL after
    // the first. The third is somebody else's status, and the fourth carries a failure code and is
    // not passed on.
    const struct
    {
        QByteArray line;
        bool passedOn;
        bool ownChangeLogged;
    } cases[] = {
        {"BSN 10 kim - ONL m 1 -", true, false},
        {"BSN 10 kim - BSY m 1 -", true, true},
        {"BSN 10 lee - BSY m 1 -", true, false},
        {"BSN 20 kim - BSY m 1 -", false, false},
    };
    for (const auto &c : cases) {
        main.Calls.clear();
        // The log runs on through all cases, so each one is measured by the difference.
        const int logged = log.Count(QStringLiteral("MyStatus"));
        Handle(c.line);
        EXPECT_EQ(main.Calls.filter(QStringLiteral("ReceiveBSN")).size(), c.passedOn ? 1 : 0) << c.line.constData();
        EXPECT_EQ(log.Count(QStringLiteral("MyStatus")) - logged, c.ownChangeLogged ? 1 : 0) << c.line.constData();
    }
    EXPECT_EQ(log.Count(QStringLiteral("TCSocket_CT_MS Buddy Status : MyStatus  - ONL:BSY")), 1);
}

TEST_F(MSHandlerTest, FailedAnswersShowTheirTextAndReleaseWhereTheyMust)
{
    const QString admin = QStringLiteral(" 관리자에게 문의하시길 바랍니다. (");
    // Showing a text and releasing the server are independent: RRM is shown but keeps the server,
    // while EXS 21 and RDR 20 release it silently. The number in brackets in a shown text is the
    // code from the line.
    const struct
    {
        QByteArray line;
        QString caption; // empty: nothing shown
        QString text;
        bool released;
    } cases[] = {
        {"MKS 20 W t -", QStringLiteral("대화 세션 생성 실패"),
         QStringLiteral("대화 세션 생성이 실패했습니다.") + admin + "20)", true},
        {"SFS 20 S u 1", {}, {}, false},
        {"EXS 21 S u -", {}, {}, true},
        {"TYP 20 u S", {}, {}, false},
        {"MKR 20 W -", QStringLiteral("쪽지 세션 생성 실패"),
         QStringLiteral("쪽지 세션 생성이 실패했습니다.") + admin + "20)", true},
        {"RRM 20 S", QStringLiteral("쪽지 서버 저장"), QStringLiteral("쪽지 서버 저장이 실패했습니다.") + admin + "20)",
         false},
        {"RRM 30 S", QStringLiteral("쪽지 전송"), QStringLiteral("쪽지 전송이 실패했습니다.") + admin + "30)", false},
        {"RDR 20 K", {}, {}, true},
        {"MSA 20 1 x S", {}, {}, false},
        {"MKF 20 W -", QStringLiteral("파일 세션 생성 실패"),
         QStringLiteral("파일 세션 생성이 실패했습니다.") + admin + "20)", true},
        {"ERF 20 S - - -", QStringLiteral("파일 세션 입장"),
         QStringLiteral("파일 세션이 존재하지 않습니다.") + admin + "20)", true},
        {"ERF 30 S - - -", QStringLiteral("파일 세션 입장"),
         QStringLiteral("파일 세션 입장이 실패했습니다.") + admin + "30)", true},
        {"SMF 30 S", QStringLiteral("파일 메모 전송 실패"),
         QStringLiteral("파일 메모 전송이 실패했습니다.") + admin + "30)", true},
        {"SLF 20 S 0", QStringLiteral("파일 목록 전송 실패"),
         QStringLiteral("파일 세션이 존재하지 않습니다.") + admin + "20)", true},
        {"EXF 20 S", {}, {}, false},
    };
    for (const auto &c : cases) {
        conn.UseCount = 0;
        pool.AddMS(&conn);
        // Cleared so that the checks at the end of the loop see this case alone.
        main.Calls.clear();
        Handle(c.line);
        const QList<TSocketInfo> infos = recorder.Take();
        if (c.caption.isEmpty()) {
            EXPECT_TRUE(infos.isEmpty()) << c.line.constData();
        } else {
            ASSERT_EQ(infos.size(), 1) << c.line.constData();
            EXPECT_EQ(infos.first().Caption, c.caption);
            EXPECT_EQ(infos.first().Text, c.text);
        }
        EXPECT_EQ(conn.UseCount, c.released ? 0 : 1) << c.line.constData();
        // No failure is passed on as a result; a refused chat session is told to its window.
        if (c.line.startsWith("MKS"))
            EXPECT_EQ(main.Calls, QStringList{QStringLiteral("ReceiveMKSRefused W")});
        else
            EXPECT_TRUE(main.Calls.isEmpty()) << c.line.constData() << " " << main.Calls.join(',').toStdString();
    }
    // A mode that is no number goes on as 0.
    Handle("CFS 10 S u x");
    EXPECT_EQ(main.Calls.filter(QStringLiteral("ReceiveCFS")), QStringList{QStringLiteral("ReceiveCFS S u 0")});
}

TEST_F(MSHandlerTest, StoredNoteListKeepsKeyPairsAndReleasesWhenNothingIsLeft)
{
    // Key lists of different lengths: nothing taken.
    Handle("SML 10 1 2 3 100 k1|k2 s1");
    EXPECT_EQ(Saved().Count("1"), 0);
    // Empty keys are skipped; the page is not the last (B = A + 1, B >= 100) so none is viewed.
    Handle("SML 10 1 99 100 100 k1||k3 s1|s2|s3");
    // Of three places the middle key is empty, so k1 with s1 and k3 with s3 stay, and s2 is
    // dropped along with its key.
    EXPECT_EQ(Saved().Count("1"), 2);
    Handle("SML 10 1 1 9 100 k1 s1"); // the same pair again, B != A + 1
    EXPECT_EQ(Saved().Count("1"), 2);

    // Each view answer takes the next; the one after the last releases the server.
    Handle("SMV 10 1 k1 s1");
    // The count goes 2, 1, 0, one down for each answer, whether its code is 10 or 20: a note that
    // fails does not hold up the rest.
    EXPECT_EQ(Saved().Count("1"), 1);
    Handle("SMV 20 1 k3 s3");
    EXPECT_EQ(Saved().Count("1"), 0);
    // The store is empty but the server is still held; only the next answer, which finds nothing
    // left, releases it.
    EXPECT_EQ(conn.UseCount, 1);
    Handle("SMV 10 1 k3 s3");
    EXPECT_EQ(conn.UseCount, 0);

    // The use was given back just above, so a new one is needed to see the next release.
    pool.AddMS(&conn);
    Handle("SML 30 1 - - - - -");
    EXPECT_EQ(conn.UseCount, 0);
    // Nothing has cleared Calls, so this also shows that the answers before the SML 30 sent no
    // notice.
    EXPECT_EQ(main.Calls.filter(QStringLiteral("SendNRM")).size(), 1);
    pool.AddMS(&conn);
    Handle("SMV 30 4 a b");
    EXPECT_EQ(main.Calls.filter(QStringLiteral("SendNRM")).size(), 1); // kind 4: no notice
    // This is the first Take of the test, so the one notice is all that the lines above have
    // shown.
    ASSERT_EQ(recorder.Take().size(), 1);
}

TEST_F(MSHandlerTest, StoredNoteListPagesComeOnlyWhenAskedAndEndAtThePageLimit)
{
    const QByteArrayList page = QByteArray("SML 10 1 99 100 100 k s").split(' ');
    // Called directly, since Handle would ask for the page first.
    conn.HandleCommand(TCSocket_CT_MS::SML, page);
    EXPECT_EQ(Saved().Count("1"), 0) << "nobody asked";

    conn.SendTextOrQueue(TCSocket_CT_MS::SMLLine("1", 100));
    // One request serves the whole loop. Each page is marked as not the last (99, 100), so only
    // the limit ends the list, and each has its own key, since a repeated pair would not add to
    // the count. The count then equals the number of pages taken.
    for (int i = 0; i < ListPaging::MaxPages + 5; ++i) {
        QByteArrayList next = page;
        next[6] = "k" + QByteArray::number(i);
        conn.HandleCommand(TCSocket_CT_MS::SML, next);
    }
    EXPECT_EQ(Saved().Count("1"), ListPaging::MaxPages);
    EXPECT_EQ(conn.UseCount, 0) << "the server is given up";
    // Logged once, and not again for the pages that still come after the limit.
    EXPECT_EQ(log.Count(QStringLiteral("Saved Msg List NO - too many pages")), 1);
}

TEST_F(MSHandlerTest, FileListPageGivesOneCallPerRow)
{
    Handle("RLF 21 FS1 -1 0 0 - - - - -");
    EXPECT_TRUE(main.Rows.isEmpty());
    EXPECT_EQ(main.EmptyPages, 1) << "the end of a list that ended on a full page is told";
    // Five lists of three entries, read across: the second row is x, 0, FFF, a.txt and 5000000000.
    // A bad number or an overlong type must not cost the row.
    Handle("RLF 10 FS1 2 3 3 1|x|2 0|0|-7 D|FFF|F dir|a.txt|b%20c 0|5000000000|y");
    Handle("RLF 20 FS1 0 0 0 - - - - -");
    ASSERT_EQ(main.Rows.size(), 3);
    EXPECT_EQ(main.Rows.at(1).Index, 0); // not a number
    EXPECT_EQ(main.Rows.at(2).Index, 2);
    EXPECT_EQ(main.Rows.at(2).ParentIndex, -7);
    EXPECT_EQ(main.Rows.at(0).Type, "D");
    // FFF is cut to two characters.
    EXPECT_EQ(main.Rows.at(1).Type, "FF");
    EXPECT_EQ(main.Rows.at(1).FileName, "a.txt");
    EXPECT_EQ(main.Rows.at(2).FileName, "b c");
    // Too large for 32 bits, so a narrower field on the way would show here.
    EXPECT_EQ(main.Rows.at(1).Size, 5000000000LL);
    EXPECT_EQ(main.Rows.at(1).TransferSize, 5000000000LL);
    EXPECT_EQ(main.Rows.at(2).Size, 0);
    const QStringList calls = main.Calls.filter(QStringLiteral("ReceiveRLF"));
    // The numbers at the end are next index 3, row count 3 and row index 2, which counts from 0.
    EXPECT_EQ(calls.last(), QStringLiteral("ReceiveRLF 10 FS1 <> 3 3 2"));
    // Five empty lists are one empty row.
    main.Rows.clear();
    // The five trailing spaces give the five empty segments the table entry needs. An empty list
    // still splits into one empty entry, which agrees with the row count of 1.
    Handle("RLF 10 FS2 0 1 1     ");
    ASSERT_EQ(main.Rows.size(), 1);
    EXPECT_EQ(main.Rows.first().FileName, "");
    EXPECT_EQ(main.Calls.filter(QStringLiteral("ReceiveRLF")).last(), QStringLiteral("ReceiveRLF 10 FS2 <> 1 1 0"));
    // The failed page was shown, with the session gone.
    const QList<TSocketInfo> infos = recorder.Take();
    // One for the whole test: the pages with codes 21 and 10 show nothing, only the one with code
    // 20 does.
    ASSERT_EQ(infos.size(), 1);
    EXPECT_EQ(infos.first().Caption, QStringLiteral("파일 목록 수신 실패"));
}

} // namespace
