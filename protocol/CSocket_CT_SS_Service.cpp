/*
 * Processes bot packets of the session connection: link folders and addresses, notices, bulletins,
 * and packets that are passed on whole. PerformBOT selects a protocol table by service, lets the
 * packet thread split the text into commands, and posts each command through OnMain to the
 * matching Perform method. Those methods turn answers into link records, main window calls or
 * follow-up requests. The link lists load as a chain, in which the end of one list requests the
 * next until the main window can show the result.
 */
#include "protocol/CSocket_CT_SS_Service.h"

#include "core/UserInfo.h"
#include "protocol/BotPacket.h"
#include "protocol/CPacketThread.h"
#include "protocol/CSocket.h"
#include "protocol/CSocket_CT_SS_Commands.h"
#include "protocol/LinkInfo.h"
#include "protocol/MainWindowServices.h"

#include <memory>

using namespace SessionSegments;

// The index in this table is what PerformLink receives, so the order must match LinkIndex. Each
// number is one more than the highest segment its handler reads: ReceiveLUL reads up to 11, hence
// 12.
const TProtocols TCSocket_CT_SS_Service::LinkProtocols = {
    {"LGL", 9}, {"LUL", 12}, {"LGA", 6}, {"LGR", 6}, {"LGD", 5}, {"LUA", 8}, {"LUR", 9}, {"LUD", 6},
};
const TProtocols TCSocket_CT_SS_Service::NoticeProtocols = {{"NTC", 2}};
// Signals and lists alternate: an even index announces new bulletins, and the odd index after it
// is their list. PerformBulletin and the Bulletins table both depend on these pairs. A list line
// holds five leading segments plus its columns: 5 + 6 = 11, and for LAM 5 + 9 = 14.
const TProtocols TCSocket_CT_SS_Service::BulletinProtocols = {
    {"NBM", 1},  {"LBM", 11}, {"NON", 1},  {"LON", 11}, {"NAM", 1},
    {"LAM", 14}, {"NBB", 1},  {"LBB", 11}, {"NBS", 1},  {"LBS", 11},
};

namespace {

// The order repeats LinkProtocols, and LGA to LUD must stay adjacent because ReceiveLinkEdit
// subtracts LGA to find its texts.
enum LinkIndex { LGL, LUL, LGA, LGR, LGD, LUA, LUR, LUD };

QByteArrayList Column(const TLineSegments &s, int at)
{
    QByteArrayList values;
    SplitToList(s.Decoded(at), QByteArray(1, '\x14'), values);
    return values;
}

// Unreadable text gives 0, a type for which ContinueLinkLoad requests nothing.
quint8 LinkType(const TLineSegments &s, int at)
{
    return quint8(Number(s, at, 0) & 0xFF);
}

struct LinkEditTexts
{
    const char16_t *Name;    // log name
    const char16_t *Caption; // box caption
    const char16_t *Failure; // general failure text
    // A null pointer makes ReceiveLinkEdit use the general failure text for code 21 as well.
    const char16_t *Limit;   // text of code 21, or null
};

// Indexes LGA .. LUD.
const LinkEditTexts EditTexts[] = {
    {u"Link Group Add", u"새 폴더 만들기", u"새 폴더 만들기가 실패했습니다.", u"최대 허용 폴더수를 초과했습니다."},
    {u"Link Group Replace Name", u"폴더 이름 바꾸기", u"폴더 이름 바꾸기가 실패했습니다.", nullptr},
    {u"Link Group Delete", u"폴더 삭제", u"폴더 삭제가 실패했습니다.", nullptr},
    {u"Link Url Add", u"새 주소 만들기", u"새 주소 만들기가 실패했습니다.", u"최대 허용 주소수를 초과했습니다."},
    {u"Link Url Replace", u"주소 바꾸기", u"주소 바꾸기가 실패했습니다.", nullptr},
    {u"Link Url Delete", u"주소 삭제", u"주소 삭제가 실패했습니다.", nullptr},
};

struct BulletinTexts
{
    const char16_t *NewLog;  // the new-bulletin signal's log text
    const char16_t *ListLog; // the list's log name, before " OK" / " NO"
    int FirstList;           // first list segment
    // A segment number, like FirstList; ReceiveBulletinList turns it into a list position. For
    // ALIMI that is 6 - 5 = 1, for the others 0.
    int SkipList;            // an empty item of this list skips the entry
};

// Indexes NBM/LBM, NON/LON, NAM/LAM, NBB/LBB, NBS/LBS, by index / 2.
const BulletinTexts Bulletins[] = {
    {u" New BMS OK", u" BMS List", 5, 5},
    {u" New ONS OK", u" ONS List", 5, 5},
    {u" New ALIMI OK", u" ALIMI List", 5, 6},
    {u"  New Bms Bokmu OK", u" Bms Bokmu List", 5, 5},
    {u"  New Bms BokmuSido OK", u" Bms BokmuSido List", 5, 5},
};

} // namespace

TCSocket_CT_SS_Service::TCSocket_CT_SS_Service(TCSocket &Conn, TUserInfo &User, MainWindowServices &Main, LogFn Log)
    : conn_(Conn)
    , user_(User)
    , main_(Main)
    , log_(std::move(Log))
{}

void TCSocket_CT_SS_Service::LogEvent(const QString &text) const
{
    // The log function may be empty, and calling an empty one would throw.
    if (log_)
        log_(QStringLiteral("EVENT"), conn_.ClassName() + text);
}

// Passes a packet to the connection unparsed. The posted call may run after the caller's packet is
// gone, so it holds its own copy; the connection itself is captured by reference and must still
// exist then.
void TCSocket_CT_SS_Service::HandOver(const TBotPacketRecv &Packet, const RunOnMain &OnMain)
{
    auto copy = std::make_shared<TBotPacketRecv>(TBotPacketRecv::CreateCopy(Packet));
    OnMain([&conn = conn_, copy] { conn.PostBotPacket(copy); });
}

// Runs with the packet thread and sorts the packet by plug-in ID, service number or service name.
// Nothing is handled here directly: the work goes through OnMain, either as a whole packet or as
// one call per command.
void TCSocket_CT_SS_Service::PerformBOT(TCPacketThread &Thread, const TBotPacketRecv &Packet, const RunOnMain &OnMain)
{
    const TBotPacket &p = Packet.Packet;
    // Tested first, so a packet with a plug-in ID is handed over whole even if its service number
    // has a table here.
    if (!p.PlugInID.isEmpty()) {
        HandOver(Packet, OnMain);
        return;
    }
    bool isNumber = false;
    const int service = QString::fromLatin1(p.Service).toInt(&isNumber);
    using Perform = void (TCSocket_CT_SS_Service::*)(int, const TLineSegments &);
    // Ties a table to its handler method. The index means nothing without its table: 1 is LUL for
    // links but LBM for bulletins.
    auto walk = [&](const TProtocols &table, Perform perform) {
        // A step may still run on the main thread after this call and its thread have moved on:
        // it owns copies of the handler object and the line.
        auto service = std::make_shared<TCSocket_CT_SS_Service>(*this);
        // The segments are captured by value for each command, while one handler copy serves all
        // commands of the packet.
        Thread.PerformTemplate(table, p.Text, [&](int index) {
            OnMain([service, perform, index, segments = Thread.Segments()] { ((*service).*perform)(index, segments); });
        });
    };
    // A service that is not a number becomes 0 and falls through to the name test below. Numbers 2
    // and 3 are dropped on purpose of the case labels, without a log entry.
    switch (isNumber ? service : 0) {
    case 1:
        walk(LinkProtocols, &TCSocket_CT_SS_Service::PerformLink);
        return;
    case 4:
        walk(NoticeProtocols, &TCSocket_CT_SS_Service::PerformNotice);
        return;
    case 6:
        walk(BulletinProtocols, &TCSocket_CT_SS_Service::PerformBulletin);
        return;
    case 2:
    case 3:
        return;
    default:
        break;
    }
    if (p.Service == "MAIL" || p.Service == "OrlinWebNotice")
        HandOver(Packet, OnMain);
}

void TCSocket_CT_SS_Service::PerformLink(int Index, const TLineSegments &s)
{
    switch (Index) {
    case LGL:
        ReceiveLGL(s);
        break;
    case LUL:
        ReceiveLUL(s);
        break;
    case LGA:
    case LGR:
    case LGD:
    case LUA:
    case LUR:
    case LUD:
        ReceiveLinkEdit(Index, s);
        break;
    default:
        break;
    }
}

// NTC is the only command in its table, hence index 0. Its segments are not used; it just triggers
// an NFS request with key "4".
void TCSocket_CT_SS_Service::PerformNotice(int Index, const TLineSegments &)
{
    if (Index != 0)
        return;
    LogEvent(QStringLiteral(" Notice NTC OK"));
    main_.SendNFS(QByteArray("4"));
}

void TCSocket_CT_SS_Service::PerformBulletin(int Index, const TLineSegments &s)
{
    if (Index < 0 || Index >= int(BulletinProtocols.size()))
        return;
    // Odd indexes are lists and even ones signals; both divide down to the same row: 4 (NAM) and 5
    // (LAM) give row 2.
    if (Index % 2 == 1) {
        ReceiveBulletinList(Index, s);
        return;
    }
    LogEvent(QString::fromUtf16(Bulletins[Index / 2].NewLog));
    // A signal carries no bulletins itself, so the matching list is requested and arrives later as
    // the odd index.
    switch (Index / 2) {
    case 0:
        main_.SendLBM();
        break;
    case 1:
        main_.SendLON();
        break;
    case 2:
        main_.SendLAM();
        break;
    case 3:
        main_.SendLBB();
        break;
    case 4:
        main_.SendLBS();
        break;
    }
}

// Keeps the load sequence in one place: groups of type 1, groups of type 2, addresses of type 1,
// addresses of type 2, then the display. The flag and type describe the list that just ended; any
// other type stops the sequence.
void TCSocket_CT_SS_Service::ContinueLinkLoad(bool GroupList, quint8 LinkType)
{
    if (GroupList && LinkType == 1)
        main_.SendLGL(100, 2);
    else if (GroupList && LinkType == 2)
        main_.SendLUL(100, QByteArray(), 1);
    else if (!GroupList && LinkType == 1)
        main_.SendLUL(100, QByteArray(), 2);
    else if (!GroupList && LinkType == 2)
        main_.ShowLinkList();
}

void TCSocket_CT_SS_Service::ReceiveLGL(const TLineSegments &s)
{
    // Read ahead of the code check, since code 20 also needs it to find the next list.
    const quint8 type = LinkType(s, 5);
    const QString code = Text(s, 1);
    // Code 20 means this list has nothing to deliver, so the sequence goes on. Other failures show
    // a message and stop it.
    if (code == QLatin1String("20")) {
        LogEvent(QStringLiteral(" Link Group List NO - ") + code);
        ContinueLinkLoad(true, type);
        return;
    }
    if (code != QLatin1String("10")) {
        LogEvent(QStringLiteral(" Link Group List NO - ") + code);
        conn_.PostInfoMessage(
            QStringLiteral("링크 그룹 목록"),
            TCSocket_CT_SS_Commands::FailText(QStringLiteral("링크 그룹 목록 가져오기가 실패했습니다."), code));
        return;
    }
    LogEvent(QStringLiteral(" Link Group List OK"));
    const int a = Number(s, 2, -1), b = Number(s, 3, -1), c = Number(s, 4, -1);
    if (a == -1 || b == -1 || c == -1)
        return;
    const QByteArrayList ids = Column(s, 6), names = Column(s, 7), thirds = Column(s, 8);
    // The loop indexes all three columns by the length of the first, so uneven columns reject the
    // page.
    if (names.size() != ids.size() || thirds.size() != ids.size())
        return;
    // Without a link store the records are skipped, but the paging below still runs and the
    // sequence continues.
    if (TLinkInfo *links = user_.Store<TLinkInfo>()) {
        links->ResetLinkGroup();
        for (int i = 0; i < ids.size(); ++i) {
            if (ids[i].isEmpty())
                continue;
            auto group = std::make_unique<TLinkGroupData>();
            group->UserID = user_.UserID.toUtf8();
            group->LinkType = type;
            group->GroupID = ids[i];
            group->GroupName = names[i];
            group->GroupExtra = thirds[i];
            links->AddLinkGroup(group, true); // a refused duplicate is freed with the pointer
        }
    }
    if (b != a + 1)
        return;
    // A page that ends at 100 or more is followed by another: a = 99, b = 100, c = 100 requests
    // 200 with the same type. With b = 40 after a = 39 the next list of the sequence starts.
    if (b >= 100)
        main_.SendLGL(c + 100, type);
    else
        ContinueLinkLoad(true, type);
}

// Works like ReceiveLGL, one stage later: addresses of type 1 lead to type 2, and the end of type
// 2 shows the result.
void TCSocket_CT_SS_Service::ReceiveLUL(const TLineSegments &s)
{
    // Needed again for the next page, which must ask for the same group.
    const QByteArray requestGroup = Raw(s, 5);
    const quint8 type = LinkType(s, 6);
    const QString code = Text(s, 1);
    if (code == QLatin1String("20")) {
        LogEvent(QStringLiteral(" Link URL List NO - ") + code);
        ContinueLinkLoad(false, type);
        return;
    }
    if (code != QLatin1String("10")) {
        LogEvent(QStringLiteral(" Link URL List NO - ") + code);
        conn_.PostInfoMessage(
            QStringLiteral("링크 주소 목록"),
            TCSocket_CT_SS_Commands::FailText(QStringLiteral("링크 주소 목록 가져오기가 실패했습니다."), code));
        return;
    }
    LogEvent(QStringLiteral(" Link URL List OK"));
    const int a = Number(s, 2, -1), b = Number(s, 3, -1), c = Number(s, 4, -1);
    if (a == -1 || b == -1 || c == -1)
        return;
    // Positions 0 to 4 hold segments 7 to 11. All are collected and compared before the first
    // record is made, so a bad page stores nothing.
    QList<QByteArrayList> lists;
    for (int at = 7; at <= 11; ++at) {
        lists << Column(s, at);
        if (lists.last().size() != lists.first().size())
            return;
    }
    if (TLinkInfo *links = user_.Store<TLinkInfo>()) {
        for (int i = 0; i < lists[0].size(); ++i) {
            // The group ID decides here, not the address ID: an entry without a group is left out.
            if (lists[0][i].isEmpty())
                continue;
            auto url = std::make_unique<TLinkUrlData>();
            url->UserID = user_.UserID.toUtf8();
            url->LinkType = type;
            url->GroupID = lists[0][i];
            url->UrlID = lists[1][i];
            url->Name = lists[2][i];
            url->Path = lists[3][i];
            url->UrlExtra = lists[4][i];
            links->AddLinkUrl(url);
        }
    }
    if (b != a + 1)
        return;
    if (b >= 100)
        main_.SendLUL(c + 100, requestGroup, type);
    else
        ContinueLinkLoad(false, type);
}

void TCSocket_CT_SS_Service::ReceiveLinkEdit(int Index, const TLineSegments &s)
{
    // LGA has index 2, so LUD with index 7 reads row 5. Only LGA to LUD are valid, which the cases
    // in PerformLink ensure.
    const LinkEditTexts &texts = EditTexts[Index - LGA];
    const QString code = Text(s, 1);
    const QString name = QString::fromUtf16(texts.Name);
    if (code != QLatin1String("10")) {
        LogEvent(QLatin1Char(' ') + name + QStringLiteral(" NO - ") + code);
        // Only LGA and LUA have a limit text; code 21 for a rename or delete shows the general
        // failure.
        const bool limit = texts.Limit && code == QLatin1String("21");
        conn_.PostInfoMessage(
            QString::fromUtf16(texts.Caption),
            TCSocket_CT_SS_Commands::FailText(QString::fromUtf16(limit ? texts.Limit : texts.Failure), code));
        return;
    }
    LogEvent(QLatin1Char(' ') + name + QStringLiteral(" OK"));
    const quint8 type = LinkType(s, 2);
    // The success answer carries the edited values, so the main window is updated from the answer
    // itself and no list is requested again here.
    switch (Index) {
    case LGA:
        main_.ReceiveLGA(type, Raw(s, 3), Raw(s, 4), Raw(s, 5));
        break;
    case LGR:
        main_.ReceiveLGR(type, Raw(s, 3), Raw(s, 4), Raw(s, 5));
        break;
    case LGD:
        main_.ReceiveLGD(type, Raw(s, 3), Raw(s, 4));
        break;
    case LUA:
        main_.ReceiveLUA(type, Raw(s, 3), Raw(s, 4), Raw(s, 5), Raw(s, 6), Raw(s, 7));
        break;
    case LUR:
        main_.ReceiveLUR(type, Raw(s, 3), Raw(s, 4), Raw(s, 5), Raw(s, 6), Raw(s, 7), Raw(s, 8));
        break;
    case LUD:
        main_.ReceiveLUD(type, Raw(s, 3), Raw(s, 4), Raw(s, 5));
        break;
    default:
        break;
    }
}

// Shared by the five list commands. Failures are only logged, without a message box, and entries
// go to the main window one by one instead of being stored here.
void TCSocket_CT_SS_Service::ReceiveBulletinList(int Index, const TLineSegments &s)
{
    const BulletinTexts &texts = Bulletins[Index / 2];
    const QString name = QString::fromUtf16(texts.ListLog);
    const QString code = Text(s, 1);
    if (code == QLatin1String("20")) {
        LogEvent(name + QStringLiteral(" NO"));
        return;
    }
    if (code != QLatin1String("10")) {
        LogEvent(name + QStringLiteral(" NO - ") + code);
        return;
    }
    LogEvent(name + QStringLiteral(" OK"));
    // The numbers are checked for being readable but not used further: no following page is
    // requested.
    if (Number(s, 2, -1) == -1 || Number(s, 3, -1) == -1 || Number(s, 4, -1) == -1)
        return;
    QList<QByteArrayList> lists;
    // Takes the columns up to the end of the line, so the item calls below rely on its length: 11
    // segments give lists 0 to 5, 14 give 0 to 8.
    for (int at = texts.FirstList; at < s.size(); ++at) {
        lists << Column(s, at);
        if (lists.last().size() != lists.first().size())
            return;
    }
    if (Index == 3 && log_) // LON
        log_(QStringLiteral("ERROR"), conn_.ClassName() + QString(50, QLatin1Char('=')));
    const int skip = texts.SkipList - texts.FirstList;
    for (int i = 0; i < lists.first().size(); ++i) {
        // Tested before each entry, so the rest of the list is dropped once the state is 0.
        if (user_.LoginState == 0)
            break;
        if (lists[skip][i].isEmpty())
            continue;
        // Counts from the first list segment: item(0) is segment 5, and item(8), used for LAM
        // only, is segment 13.
        auto item = [&lists, i](int list) {
            return lists[list][i];
        };
        switch (Index) {
        case 1:
            main_.ReceiveLBM(item(0), item(1), item(2), item(3), item(4), item(5));
            break;
        case 3:
            main_.ReceiveLON(item(0), item(1), item(2), item(3), item(4), item(5));
            break;
        case 5:
            main_.ReceiveLAM(item(0), item(1), item(2), item(3), item(4), item(5), item(6), item(7), item(8));
            break;
        case 7:
            main_.ReceiveLBB(item(0), item(1), item(2), item(3), item(4), item(5));
            break;
        case 9:
            main_.ReceiveLBS(item(0), item(1), item(2), item(3), item(4), item(5));
            break;
        }
    }
}
