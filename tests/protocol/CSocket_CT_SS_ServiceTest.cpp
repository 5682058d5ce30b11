// Service packets on the session server, driven with bodies written out by hand: the link
// pages and the load sequence they chain, link edits, the server notice, bulletin lists, and
// which packets go whole to the main window.
#include "protocol/CSocket_CT_SS_Service.h"
#include "ConnectionTestSupport.h"
#include "SessionTestSupport.h"
#include "protocol/BotPacket.h"
#include "protocol/LinkInfo.h"
#include "protocol/UserStores.h"

#include <gtest/gtest.h>

namespace {

// Every '|' becomes 0x14 before the cut, so a test line cannot carry a literal '|'. Consecutive
// spaces must yield empty fields: "LUL 20 0 0 0  2     " reaches its twelve fields only that way.
QByteArrayList Split(const QByteArray &line)
{
    QByteArrayList s;
    SplitToList(QByteArray(line).replace('|', '\x14'), " ", s);
    return s;
}

// Name and field count must both match, and the count includes the command itself, so "NBS" alone
// has size 1. The list must hold at least one field because first() is read unchecked. The helpers
// below turn -1 into a test failure.
int IndexOf(const TProtocols &table, const QByteArrayList &s)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (s.first() == table[i].Command && s.size() == table[i].SegmentCount)
            return int(i);
    return -1;
}

// Drives one service object with hand-written lines and observes three outputs: calls on main,
// messages posted to posted, and log lines. Accepted link pages stay in the user's store, so lines
// sent earlier in a test affect its later checks.
class SessionService : public ::testing::Test
{
protected:
    SessionService()
    {
        // This body runs after ss and service are constructed, so the stores are installed only
        // once both exist. Link groups later carry this UserID, and a bulletin list brings no call
        // once LoginState is 0.
        user.UserID = QStringLiteral("kim");
        user.LoginState = 2;
        InstallUserStores(user);
    }
    // Column lists are written with '|' for 0x14.
    void Link(const QByteArray &line)
    {
        const QByteArrayList s = Split(line);
        const int index = IndexOf(TCSocket_CT_SS_Service::LinkProtocols, s);
        // A failed ASSERT leaves only this helper, not the calling test: PerformLink is not
        // reached with -1, but the test's remaining lines still run.
        ASSERT_GE(index, 0) << line.constData();
        service.PerformLink(index, s);
    }
    void Bulletin(const QByteArray &line)
    {
        const QByteArrayList s = Split(line);
        const int index = IndexOf(TCSocket_CT_SS_Service::BulletinProtocols, s);
        ASSERT_GE(index, 0) << line.constData();
        service.PerformBulletin(index, s);
    }
    // Delivers the queued messages, returns those of one kind in order and drops the rest. Asking
    // for one kind therefore discards the other, and a second call sees only what was posted
    // since.
    QStringList Posted(quint32 msg)
    {
        QCoreApplication::sendPostedEvents(&posted);
        QStringList out;
        for (const auto &p : std::as_const(posted.All)) {
            if (p.Msg != msg)
                continue;
            // Any kind other than WM_SOCKET_INFO is read as a shared bot packet, so a third kind
            // with another payload needs its own branch.
            if (msg == WM_SOCKET_INFO) {
                const auto info = p.Payload.value<TSocketInfo>();
                out << info.Caption + QLatin1Char('|') + info.Text;
            } else {
                out << QString::fromLatin1(p.Payload.value<std::shared_ptr<TBotPacketRecv>>()->Packet.Service);
            }
        }
        posted.All.clear();
        return out;
    }
    TLinkInfo &Links() { return *user.Store<TLinkInfo>(); }

    // Declaration order matters: ss and service take members declared above them in their
    // initialisers, and destruction runs the other way, so those members outlive both.
    PostedMessages posted;
    LoginMainWindow main;
    RecordingLog log;
    TUserInfo user{QFont(), QString()};
    TCSocket_CT_SS ss{&posted, user, main, nullptr};
    TCSocket_CT_SS_Service service{ss, user, main, log.Fn()};
};

// The rows share one store and run in order. Finishing group type 1 requests type 2, finishing the
// groups requests the addresses, and finishing address type 2 shows the list. A page with 99 in
// its third field requests more of the same type: 100 and 5 lead to 105, 100 and 7 to 107.
TEST_F(SessionService, LinkPagesChainTheLoadSequence)
{
    const struct
    {
        QByteArray line;
        QStringList calls;
    } cases[] = {
        {"LGL 10 0 1 0 1 a b x", {"SendLGL 100 2"}},
        {"LGL 10 99 100 5 2 c d y", {"SendLGL 105 2"}},
        {"LGL 10 0 100 5 2 e f z", {}},
        {"LGL 10 0 1 0 2 g|h|i j|k u|v|w", {}}, // two names for three groups
        {"LGL 10 x 1 0 2 l m n", {}},
        {"LGL 10 0 1 0 2 |o p|q r|s", {"SendLUL 100  1"}},
        {"LGL 20 0 0 0 1   ", {"SendLGL 100 2"}},
        {"LUL 10 0 1 0  1 a|b u1|u2 이름|n2 http://x|/bin/y s|t", {"SendLUL 100  2"}},
        {"LUL 10 99 100 7 a 2 a u3 n3 p3 s3", {"SendLUL 107 a 2"}},
        {"LUL 20 0 0 0  2     ", {"ShowLinkList"}},
        {"LUL 10 0 1 0  3 a u4 n4 p4 s4", {}}, // another type ends the sequence silently
    };
    for (const auto &c : cases) {
        main.Calls.clear();
        Link(c.line);
        EXPECT_EQ(main.Calls, c.calls) << c.line.constData();
    }
    QStringList groups;
    for (const auto &g : Links().LinkGroups())
        groups << QString::number(g->LinkType) + QString::fromUtf8(g->GroupID + g->GroupName + g->GroupExtra) +
                      QString::fromUtf8(g->UserID);
    // The refused pages, one with unequal columns and one with x for a number, leave no group
    // behind. In "|o p|q r|s" only the entry with the empty key is skipped; its neighbour gives
    // 2oqskim.
    EXPECT_EQ(groups, (QStringList{"1abxkim", "2cdykim", "2efzkim", "2oqskim"}));
    // Two addresses come from the a|b page and one each from the u3 and u4 pages, so the u4 page
    // is stored although it requests nothing.
    ASSERT_EQ(Links().LinkUrls().size(), 4u);
    const TLinkUrlData &first = *Links().LinkUrls().front();
    EXPECT_EQ(first.GroupID + first.UrlID + ' ' + first.Name + ' ' + first.Path + first.UrlExtra,
              QByteArray("au1 이름 http://xs"));
    // Refused pages and result 20 show no box. The call also empties the queue, so the next check
    // sees only the two boxes for result 30.
    EXPECT_TRUE(Posted(WM_SOCKET_INFO).isEmpty());

    Link("LGL 30 0 0 0 1   ");
    Link("LUL 30 0 0 0  1     ");
    EXPECT_EQ(Posted(WM_SOCKET_INFO),
              (QStringList{"링크 그룹 목록|링크 그룹 목록 가져오기가 실패했습니다. 관리자에게 연락바랍니다. (30)",
                           "링크 주소 목록|링크 주소 목록 가져오기가 실패했습니다. 관리자에게 연락바랍니다. (30)"}));
}

// Each row checks both outputs, so a call and a box exclude each other. Result 21 has its own
// wording for LGA and LUA, but LGR answers it with its general failure text. In the LUR row a type
// of x is passed on as 0 instead of being refused.
TEST_F(SessionService, LinkEditsAnswerOrShowTheirBoxes)
{
    const struct
    {
        QByteArray line;
        QString call; // empty: a box instead
        QString box;
    } cases[] = {
        {"LGA 10 1 G1 폴더 x", "ReceiveLGA 1 G1 폴더 x", {}},
        {"LGA 21 1 G1 폴더 x", {}, "새 폴더 만들기|최대 허용 폴더수를 초과했습니다. 관리자에게 연락바랍니다. (21)"},
        {"LGA 30 1 G1 폴더 x", {}, "새 폴더 만들기|새 폴더 만들기가 실패했습니다. 관리자에게 연락바랍니다. (30)"},
        {"LGR 21 1 G1 n x", {}, "폴더 이름 바꾸기|폴더 이름 바꾸기가 실패했습니다. 관리자에게 연락바랍니다. (21)"},
        {"LGD 10 2 G1 x", "ReceiveLGD 2 G1 x", {}},
        {"LUA 21 1 U1 n p G1 s", {}, "새 주소 만들기|최대 허용 주소수를 초과했습니다. 관리자에게 연락바랍니다. (21)"},
        {"LUR 10 x U1 n p G1 G2 s", "ReceiveLUR 0 U1 n p G1 G2 s", {}},
        {"LUD 30 1 U1 G1 x", {}, "주소 삭제|주소 삭제가 실패했습니다. 관리자에게 연락바랍니다. (30)"},
    };
    for (const auto &c : cases) {
        main.Calls.clear();
        Link(c.line);
        EXPECT_EQ(main.Calls, c.call.isEmpty() ? QStringList() : QStringList{c.call}) << c.line.constData();
        EXPECT_EQ(Posted(WM_SOCKET_INFO), c.box.isEmpty() ? QStringList() : QStringList{c.box}) << c.line.constData();
    }
}

TEST_F(SessionService, NoticeAndBulletins)
{
    service.PerformNotice(0, Split("NTC whatever"));
    EXPECT_EQ(main.Calls, QStringList{"SendNFS 4"});
    EXPECT_EQ(log.Count("EVENT TCSocket_CT_SS Notice NTC OK"), 1);

    main.Calls.clear();
    Bulletin("NBS");
    Bulletin("NAM");
    EXPECT_EQ(main.Calls, (QStringList{"SendLBS", "SendLAM"}));
    EXPECT_EQ(log.Count("EVENT TCSocket_CT_SS  New Bms BokmuSido OK"), 1);

    main.Calls.clear();
    // The alert list skips an entry by its key list (the second list), not the first.
    Bulletin("LAM 10 0 1 0 S1| K1| c1|c2 g1|g2 제목|t2 lee|kim 이|김 d1|d2 http://a|http://b");
    // Here the first list is the key list. Its first entry is empty, so only index 1 of each
    // column survives: k2, s, f, text, x, l2.
    Bulletin("LBM 10 0 1 0 |k2 s|s f|f 본문|text x|x l1|l2");
    EXPECT_EQ(main.Calls,
              (QStringList{"ReceiveLAM S1 K1 c1 g1 제목 lee 이 d1 http://a", "ReceiveLBM k2 s f text x l2"}));
    main.Calls.clear();
    // None of these four lines may reach the main window: unequal lists, x for a number, an empty
    // result 20, and a well-formed list received with LoginState 0.
    Bulletin("LON 10 0 1 0 k|k2 s f t d l"); // lists of unequal length
    Bulletin("LBB 10 x 1 0 k s f t d l");
    Bulletin("LBS 20 0 0 0      ");
    user.LoginState = 0;
    Bulletin("LON 10 0 1 0 k s f t d l");
    EXPECT_TRUE(main.Calls.isEmpty());
    EXPECT_EQ(log.Count("EVENT TCSocket_CT_SS Bms BokmuSido List NO"), 1);
    EXPECT_EQ(log.Count("ERROR TCSocket_CT_SS=================================================="), 1);
}

TEST_F(SessionService, PacketsHandedWholeOrRunThroughTheirTables)
{
    TCPacketThread_CT_SS thread(&ss, nullptr, nullptr, nullptr);
    // Runs each step at once on the calling thread, so results can be checked right after
    // PerformBOT returns.
    const auto onMain = [](const std::function<void()> &step) {
        step();
        return true;
    };
    const auto bot = [](const QByteArray &service, const QByteArray &plugIn, const QByteArray &text) {
        TBotPacketRecv packet(QByteArrayView(), false);
        packet.Packet.Service = service;
        packet.Packet.PlugInID = plugIn;
        packet.Packet.Text = text;
        return packet;
    };
    service.PerformBOT(thread, bot("4", "77", "NTC x\r\n"), onMain);
    service.PerformBOT(thread, bot("MAIL", "", "x\r\n"), onMain);
    service.PerformBOT(thread, bot("OrlinWebNotice", "", "x\r\n"), onMain);
    service.PerformBOT(thread, bot("5", "", "x\r\n"), onMain);
    service.PerformBOT(thread, bot("2", "", "x\r\n"), onMain);
    // Service 4 with a plug-in ID goes whole, although its text holds a valid NTC line. Services 5
    // and 2 are not handed over, and their line x matches nothing, so they leave no trace.
    EXPECT_EQ(Posted(WM_RECV_BOT_PACKET), (QStringList{"4", "MAIL", "OrlinWebNotice"}));
    EXPECT_TRUE(main.Calls.isEmpty());

    // Every line of the body runs until one does not match its table.
    service.PerformBOT(thread, bot("4", "", "NTC a\r\nNTC b\r\nXYZ\r\nNTC c\r\n"), onMain);
    service.PerformBOT(thread, bot("6", "", "NBM\r\nNON\r\n"), onMain);
    // XYZ ends the first body, so "NTC c" sends nothing and SendNFS appears twice, not three
    // times.
    EXPECT_EQ(main.Calls, (QStringList{"SendNFS 4", "SendNFS 4", "SendLBM", "SendLON"}));
    EXPECT_TRUE(Posted(WM_RECV_BOT_PACKET).isEmpty());
}

TEST_F(SessionService, MainThreadStepsOwnWhatTheyUse)
{
    // The steps run only after the handler object (a temporary of the receive thread) and the
    // line it read are gone, as when the receive thread moves on or ends meanwhile.
    TCPacketThread_CT_SS thread(&ss, nullptr, nullptr, nullptr);
    std::vector<std::function<void()>> later;
    // Returns true before the step has run, so PerformBOT carries on as if it had been accepted.
    // Storing a copy of the function keeps its captures alive.
    const auto deferred = [&later](const std::function<void()> &step) {
        later.push_back(step);
        return true;
    };
    TBotPacketRecv packet(QByteArrayView(), false);
    packet.Packet.Service = "4";
    packet.Packet.Text = "NTC a\r\nNTC b\r\n";
    TCSocket_CT_SS_Service(ss, user, main, log.Fn()).PerformBOT(thread, packet, deferred);
    packet.Packet.Service = "MAIL";
    TCSocket_CT_SS_Service(ss, user, main, log.Fn()).PerformBOT(thread, packet, deferred);
    // Both temporary handlers are already destroyed; this replaces the packet too. A step that
    // held a reference to either would now read dead or emptied data.
    packet = TBotPacketRecv(QByteArrayView(), false);
    // One step for each NTC line and one for the MAIL packet, whose text still holds the NTC lines
    // but is not run through a table.
    ASSERT_EQ(later.size(), 3u);
    for (const auto &step : later)
        step();
    EXPECT_EQ(main.Calls, (QStringList{"SendNFS 4", "SendNFS 4"}));
    EXPECT_EQ(Posted(WM_RECV_BOT_PACKET), QStringList{"MAIL"});
}

} // namespace
