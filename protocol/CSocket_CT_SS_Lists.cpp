// The user's own groups and buddies, page by page, at login: MGL and MBL answers.
#include "protocol/CSocket_CT_SS.h"

#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/UserInfo.h"
#include "protocol/MainWindowServices.h"

#include <array>

namespace {

using TextSetter = void (TBuddyInfo::*)(const QByteArray &);

QString Text(const TLineSegments &s, int at)
{
    return s.Text(at);
}

// A paging number; -1 when it is not one.
int PageNumber(const TLineSegments &s, int at)
{
    bool ok = false;
    // Empty, malformed or overflowing text fails the conversion. A segment that literally holds
    // "-1" gives the same result, so callers need only one test for a page they cannot use.
    const int value = Text(s, at).toInt(&ok);
    return ok ? value : -1;
}

// One value per record, joined by 0x14; values stay UTF-8 until they are stored.
QByteArrayList Column(const TLineSegments &s, int at)
{
    QByteArrayList values;
    SplitToList(s.Decoded(at), QByteArray(1, '\x14'), values);
    return values;
}

// Converts a received UTF-8 value to CP949 for the record setters. The owner ID is converted to
// the same encoding, so all text in a record matches.
QByteArray Local(const QByteArray &utf8)
{
    return Cp949::fromUnicode(QString::fromUtf8(utf8));
}

int NumberOr(const QByteArray &utf8, int fallback)
{
    bool ok = false;
    const int value = QString::fromUtf8(utf8).toInt(&ok);
    return ok ? value : fallback;
}

// Only the number 2 gives level 2. Empty text, "abc" and "3" all end up as 1, so a record cannot
// hold another level.
qint32 Level(const QByteArray &utf8)
{
    return NumberOr(utf8, 1) == 2 ? 2 : 1;
}

// Segment of MBL and the text field it fills.
struct BuddyColumn
{
    // Counted within the MBL line, not within the columns array; the column lambda in ReceiveMBL
    // does the shift.
    int Segment;
    TextSetter Set;
};

// Segments 7, 31 and 51 to 55 are missing here because ReceiveMBL converts them itself; 10 and 32
// are not stored. The array size must equal the number of entries: a spare slot would hold a null
// setter, and the loop calls each one without a test.
const std::array<BuddyColumn, 41> BuddyTextColumns = {{
    {6, &TBuddyInfo::SetGroupID},        {8, &TBuddyInfo::SetBlockFlag},  {9, &TBuddyInfo::SetBlockedFlag},
    {11, &TBuddyInfo::SetUserKind},      {12, &TBuddyInfo::SetRealID},    {13, &TBuddyInfo::SetUID},
    {14, &TBuddyInfo::SetName},          {15, &TBuddyInfo::SetNameEn},    {16, &TBuddyInfo::SetNickName},
    {17, &TBuddyInfo::SetStatusMessage}, {18, &TBuddyInfo::SetPicture},   {19, &TBuddyInfo::SetExtraText},
    {20, &TBuddyInfo::SetEmail},         {21, &TBuddyInfo::SetPhone},     {22, &TBuddyInfo::SetPhoneInner},
    {23, &TBuddyInfo::SetHomePhone},     {24, &TBuddyInfo::SetMobile},    {25, &TBuddyInfo::SetFax},
    {26, &TBuddyInfo::SetSex},           {27, &TBuddyInfo::SetBirthSun},  {28, &TBuddyInfo::SetBirthDay},
    {29, &TBuddyInfo::SetHomePage},      {30, &TBuddyInfo::SetBlog},      {33, &TBuddyInfo::SetEmpCode},
    {34, &TBuddyInfo::SetDeptCode},      {35, &TBuddyInfo::SetDeptName},  {36, &TBuddyInfo::SetDeptNameEn},
    {37, &TBuddyInfo::SetDeptFullName},  {38, &TBuddyInfo::SetDeptPath},  {39, &TBuddyInfo::SetOrgCode},
    {40, &TBuddyInfo::SetOrgName},       {41, &TBuddyInfo::SetOrgOrder},  {42, &TBuddyInfo::SetPosCode},
    {43, &TBuddyInfo::SetPosName},       {44, &TBuddyInfo::SetPosNameEn}, {45, &TBuddyInfo::SetPosOrder},
    {46, &TBuddyInfo::SetGradeCode},     {47, &TBuddyInfo::SetGradeName}, {48, &TBuddyInfo::SetGradeNameEn},
    {49, &TBuddyInfo::SetGradeOrder},    {50, &TBuddyInfo::SetTitleName},
}};

constexpr int FirstBuddyColumn = 6;
// Covers segments 6 to 55: 55 - 6 + 1 = 50. A table entry outside that range would index past the
// columns.
constexpr int BuddyColumnCount = 50;
// This column sets the record count of a page, and an empty value in it means there is no record
// in that row.
constexpr int UidSegment = 13;

} // namespace

// Checks the request, the code, the paging numbers, the column lengths and the limit before it
// stores a single group. The last part of a page then either asks for the next page or, during the
// login, moves on to the buddy list.
void TCSocket_CT_SS::ReceiveMGL(const TLineSegments &s)
{
    // SendMGL marks the request in groupPages_; without that mark the answer is dropped before it
    // can change the group list or the login.
    if (!groupPages_.Answered()) {
        LogEvent(QStringLiteral(" GroupList ignored - not asked for"));
        return;
    }
    const QString code = Text(s, 1);
    if (code == QLatin1String("20")) {
        LogEvent(QStringLiteral(" GroupList NO - ") + code);
        // Code 20 brings no groups, so what is already stored decides: with at least one group of
        // kind 1 the buddy list is requested, with none the session ends with the empty-list text.
        if (user_.GroupList().CountGroupsOfKind(1) > 0)
            main_.SendMBL(100, QByteArray());
        else
            Fatal(GroupListEmptyText + code + QLatin1Char(')'));
        return;
    }
    if (code != QLatin1String("10")) {
        LogEvent(QStringLiteral(" GroupList NO - ") + code);
        Fatal(GroupListFailText + code + QLatin1Char(')'));
        return;
    }
    LogEvent(QStringLiteral(" GroupList OK"));
    // A page that cannot be read would leave the login waiting with no limit running: during
    // the login it ends the login instead.
    auto unreadable = [this, &code] {
        // In state 2 the login is over, so a bad page is dropped and the session goes on.
        if (user_.LoginState != 2)
            Fatal(GroupListFailText + code + QLatin1Char(')'));
    };
    const int a = PageNumber(s, 2), b = PageNumber(s, 3), c = PageNumber(s, 4);
    if (a == -1 || b == -1 || c == -1)
        return unreadable();
    ShowStatus(QStringLiteral("그룹 목록을 받습니다."));

    std::array<QByteArrayList, 8> columns;
    for (int i = 0; i < 8; ++i) {
        columns[size_t(i)] = Column(s, 5 + i);
        // Equal lengths keep the at(i) calls below in range. The test runs before anything is
        // stored, so an uneven page leaves no partial groups behind.
        if (columns[size_t(i)].size() != columns[0].size())
            return unreadable();
    }
    // The whole page is counted before its first group is added, including rows that are skipped
    // later for an empty ID.
    if (!groupPages_.Take(columns[0].size())) {
        LogEvent(QStringLiteral(" GroupList NO - too many groups"));
        return Fatal(GroupListFailText + code + QLatin1Char(')'));
    }
    // Records are added in one pass: no other event runs in the middle of a page.
    const QByteArray owner = Cp949::fromUnicode(user_.UserID);
    for (qsizetype i = 0; i < columns[0].size() && user_.LoginState != 0; ++i) {
        if (columns[0].at(i).isEmpty())
            continue;
        auto group = std::make_unique<TGroupInfo>();
        // The same kind that the code 20 branch counts; the two must change together.
        group->SetKind(1);
        group->SetOwnerID(owner);
        group->SetGroupID(Local(columns[0].at(i)));
        group->SetName(Local(columns[1].at(i)));
        group->SetNameEn(Local(columns[2].at(i)));
        group->SetParentID(Local(columns[3].at(i)));
        group->SetSortOrder(Local(columns[4].at(i)));
        group->SetLevel(Local(columns[5].at(i)));
        group->SetDepth(Local(columns[6].at(i)));
        group->SetPathCodes(Local(columns[7].at(i)));
        user_.GroupList().AddGroup(group, false);
    }
    // Only the part whose second number follows its first may trigger the next step. With a = 99,
    // b = 100 and c = 100 the next request is MGL 200; with a = 36 and b = 37 the list is
    // complete.
    if (b != a + 1)
        return;
    // The short circuit consults MayAskNext only when another page is due, so a final short page
    // is never refused here.
    if (b >= 100 && !groupPages_.MayAskNext()) {
        LogEvent(QStringLiteral(" GroupList NO - too many pages"));
        Fatal(GroupListFailText + code + QLatin1Char(')'));
    } else if (b >= 100)
        main_.SendMGL(c + 100);
    else if (user_.LoginState != 2)
        main_.SendMBL(100, QByteArray());
}

// Follows the same order of checks as ReceiveMGL, but an empty list is acceptable: code 20 during
// the login simply continues with the step after the buddies.
void TCSocket_CT_SS::ReceiveMBL(const TLineSegments &s)
{
    if (!buddyPages_.Answered()) {
        LogEvent(QStringLiteral(" BuddyList ignored - not asked for"));
        return;
    }
    // Returned unchanged in the request for the next page, so that all pages belong to the same
    // selection.
    const QByteArray selector = s.Decoded(5);
    const QString code = Text(s, 1);
    if (code != QLatin1String("10")) {
        LogEvent(QStringLiteral(" BuddyList NO - ") + code);
        if (code != QLatin1String("20"))
            Fatal(BuddyListFailText + code + QLatin1Char(')'));
        else if (user_.LoginState != 2)
            ContinueAfterBuddyList();
        return;
    }
    LogEvent(QStringLiteral(" BuddyList OK"));
    auto unreadable = [this, &code] {
        if (user_.LoginState != 2)
            Fatal(BuddyListFailText + code + QLatin1Char(')'));
    };
    const int a = PageNumber(s, 2), b = PageNumber(s, 3), c = PageNumber(s, 4);
    if (a == -1 || b == -1 || c == -1)
        return unreadable();
    ShowStatus(QStringLiteral("멤버 목록을 받습니다."));

    std::array<QByteArrayList, BuddyColumnCount> columns;
    for (int i = 0; i < BuddyColumnCount; ++i)
        columns[size_t(i)] = Column(s, FirstBuddyColumn + i);
    // Lets the code below use segment numbers as they stand in the line: column(13) is columns[7].
    // Valid for 6 to 55 only.
    auto column = [&columns](int segment) -> const QByteArrayList & {
        return columns[size_t(segment - FirstBuddyColumn)];
    };
    // The UID column is the yardstick; a single column of another length rejects the whole page
    // before any buddy is stored.
    const qsizetype count = column(UidSegment).size();
    for (const QByteArrayList &values : columns)
        if (values.size() != count)
            return unreadable();
    if (!buddyPages_.Take(count)) {
        LogEvent(QStringLiteral(" BuddyList NO - too many members"));
        return Fatal(BuddyListFailText + code + QLatin1Char(')'));
    }

    const QByteArray owner = Cp949::fromUnicode(user_.UserID);
    for (qsizetype i = 0; i < count && user_.LoginState != 0; ++i) {
        if (column(UidSegment).at(i).isEmpty())
            continue;
        auto buddy = std::make_unique<TBuddyInfo>();
        buddy->SetKind(1);
        buddy->SetOwnerID(owner);
        // No column of the page supplies a status code, so each new record starts with this one.
        buddy->SetStatusCode("NCN");
        // Calls each setter through its member pointer, which makes a new plain text field a
        // matter of one table entry.
        for (const BuddyColumn &text : BuddyTextColumns)
            ((*buddy).*text.Set)(Local(column(text.Segment).at(i)));
        buddy->SetRelationState(quint8(NumberOr(column(7).at(i), 1)));
        // Compared as received, so only an exact capital "Y" counts.
        buddy->SetInGroup(column(31).at(i) == "Y" ? 1 : 0);
        const QByteArray order = Local(column(51).at(i));
        buddy->SetListSortOrder(order);
        buddy->SetSortOrder(order);
        buddy->SetMsgLevel1vs1(Level(column(52).at(i)));
        buddy->SetMsgLevel1vsN(Level(column(53).at(i)));
        buddy->SetDlgLevel1vs1(Level(column(54).at(i)));
        buddy->SetDlgLevel1vsN(Level(column(55).at(i)));
        user_.BuddyList().AddBuddy(buddy, true);
    }
    // Paging works as in ReceiveMGL: b = 100 after a = 99 leads to a request for c + 100, while a
    // smaller last number finishes the list.
    if (b != a + 1)
        return;
    if (b >= 100 && !buddyPages_.MayAskNext()) {
        LogEvent(QStringLiteral(" BuddyList NO - too many pages"));
        Fatal(BuddyListFailText + code + QLatin1Char(')'));
    } else if (b >= 100)
        main_.SendMBL(c + 100, selector);
    else if (user_.LoginState != 2)
        ContinueAfterBuddyList();
}

// Reached after the last page or after code 20. OrgCode comes from the login answer, so that must
// be stored before the lists are requested. With a code the organisation chart is fetched first;
// without one the login is completed directly.
void TCSocket_CT_SS::ContinueAfterBuddyList()
{
    if (!user_.OrgCode.isEmpty())
        main_.SendTXI(true, user_.OrgCode.toUtf8());
    else
        main_.SendLOK();
}
