// Captions, ordering and name searches of TBuddyInfoList.
#include "core/BuddyInfoList.h"

#include "core/BuddyInfoLog.h"
#include "core/GroupInfoList.h"
#include "core/UserInfo.h"
#include "core/uType.h"

#include <QHash>
#include <QSet>
#include <climits>
#include <exception>

static QString Text(const QByteArray &bytes)
{
    return Cp949::toUnicode(bytes);
}

// Empty while no UserInfo exists; a buddy with any organisation code then counts as belonging to
// another organisation.
static QByteArray UserOrgCode()
{
    return UserInfo ? Cp949::fromUnicode(UserInfo->OrgCode) : QByteArray();
}

// «<OrgName>.» in front for a member of another organisation whose name is known.
static QString WithOrgPrefix(const TBuddyInfo &buddy, const QString &caption)
{
    const QByteArray orgName = buddy.OrgName();
    if (buddy.OrgCode() != UserOrgCode() && !orgName.isEmpty())
        return Text(orgName) + QLatin1Char('.') + caption;
    return caption;
}

static QString WithNoIdMark(const TBuddyInfo &buddy, const QString &caption)
{
    if (buddy.UID().isEmpty())
        return QStringLiteral("(메신저 아이디 없음) ") + caption;
    return caption;
}

// The nickname wins over the name. Only the tree and team captions start from this; the other
// captions use the name itself.
static QString DisplayName(const TBuddyInfo &buddy)
{
    const QByteArray nick = buddy.NickName();
    return Text(nick.isEmpty() ? buddy.Name() : nick);
}

// Arranges the name b with position, grade and messenger ID as the user's view option asks;
// without UserInfo option 2 applies. For Kim, grade Manager and ID kim1, option 2 gives "Kim
// Manager", 4 "Manager:Kim", 6 "Manager:Kim(kim1)" and 7 "Kim:kim1(Manager)". An empty position or
// grade vanishes together with its separator.
static QString Layout(const TBuddyInfo &buddy, const QString &b)
{
    const QString p = Text(buddy.PosName());
    const QString g = Text(buddy.GradeName());
    const QString u = Text(buddy.UID());
    auto prefix = [](const QString &part) {
        return part.isEmpty() ? QString() : part + QLatin1Char(':');
    };
    switch (UserInfo ? UserInfo->BuddyViewOption3 : 2) {
    case 1:
        return p.isEmpty() ? b : b + QLatin1Char(' ') + p;
    case 2:
        return g.isEmpty() ? b : b + QLatin1Char(' ') + g;
    case 3:
        return prefix(p) + b;
    case 4:
        return prefix(g) + b;
    case 5:
        return b + QLatin1Char('(') + u + QLatin1Char(')');
    case 6:
        return prefix(g) + b + QLatin1Char('(') + u + QLatin1Char(')');
    case 7:
        return b + QLatin1Char(':') + u + (g.isEmpty() ? QString() : QLatin1Char('(') + g + QLatin1Char(')'));
    default:
        return b;
    }
}

static QString WithMessage(const TBuddyInfo &buddy, const QString &caption)
{
    // Trimming serves only the test for a blank message; the text is shown with its own spaces.
    const QString message = Text(buddy.StatusMessage());
    if (message.trimmed().isEmpty())
        return caption;
    return caption + QStringLiteral(" (") + message + QLatin1Char(')');
}

void TBuddyInfoList::GetTreeCaption(const TBuddyInfo *buddy, bool withMessage, QString &caption)
{
    caption.clear();
    if (!buddy)
        return;
    caption = Layout(*buddy, DisplayName(*buddy));
    if (withMessage)
        caption = WithMessage(*buddy, caption);
    // The order of wrapping decides the order on screen: the mark for a missing ID comes first,
    // then the organisation, then the laid-out name with its message.
    caption = WithNoIdMark(*buddy, WithOrgPrefix(*buddy, caption));
}

void TBuddyInfoList::GetMemberCaptionFull(const TBuddyInfo *buddy, const QByteArray *name, bool withMessage,
                                          QString &caption)
{
    caption.clear();
    if (!buddy)
        return;
    // A name passed in replaces the buddy's own even when it is empty; only a null pointer falls
    // back to buddy->Name(). The nickname is not used and no organisation is added, which leaves
    // GetCaptionWithDept free to add it.
    caption = Layout(*buddy, Text(name ? *name : buddy->Name()));
    if (withMessage)
        caption = WithMessage(*buddy, caption);
    caption = WithNoIdMark(*buddy, caption);
}

void TBuddyInfoList::GetCaptionWithDept(const TBuddyInfo *buddy, QString &caption)
{
    // Called before the null test because it also clears the caption, so a null buddy leaves an
    // empty text and not the caller's old one.
    GetMemberCaptionFull(buddy, nullptr, false, caption);
    if (!buddy)
        return;
    const QByteArray dept = buddy->DeptName();
    if (!dept.isEmpty())
        caption += QStringLiteral(" [") + Text(dept) + QLatin1Char(']');
    // The caption already carries any mark for a missing ID, so here the organisation stands in
    // front of that mark, unlike in GetTreeCaption.
    caption = WithOrgPrefix(*buddy, caption);
}

void TBuddyInfoList::GetMemberCaption(const TBuddyInfo *buddy, QString &caption)
{
    caption = buddy ? WithOrgPrefix(*buddy, Text(buddy->Name())) : QString();
}

void TBuddyInfoList::GetNameWithOrg(const TBuddyInfo *buddy, QString &caption)
{
    caption.clear();
    if (!buddy)
        return;
    caption = Text(buddy->Name());
    if (buddy->OrgCode() != UserOrgCode())
        caption = Text(buddy->OrgName()) + QLatin1Char('.') + caption;
}

void TBuddyInfoList::GetNameWithGrade(const TBuddyInfo *buddy, QString &caption)
{
    caption.clear();
    if (!buddy)
        return;
    caption = Text(buddy->Name());
    const QByteArray grade = buddy->GradeName();
    if (!grade.isEmpty())
        caption += QLatin1Char('(') + Text(grade) + QLatin1Char(')');
}

void TBuddyInfoList::GetEmptyCaption(const TBuddyInfo *, QString &caption)
{
    caption.clear();
}

// Tells people of the same name apart by putting a group name in front, but only when
// SameNameLevel finds more than one person. Kim in a group Sales becomes "Sales.Kim", and a member
// of another organisation gets that name in front again, as "Org.Sales.Kim". Without UserInfo, or
// when no group is found, the name stays bare.
void TBuddyInfoList::GetUniqueCaption(const TBuddyInfo *buddy, QString &caption)
{
    caption.clear();
    if (!buddy)
        return;
    caption = Text(buddy->Name());
    if (UserInfo) {
        const TBuddyInfoList &buddies = UserInfo->BuddyList();
        const TGroupInfoList &groups = UserInfo->GroupList();
        const int level = buddies.SameNameLevel(buddy->OrgCode(), buddy->Name(), KindSet({1, 2, 3}));
        if (level > 0) {
            // A buddy without a department code is looked up by its own group number, the others
            // by department.
            const QByteArray dept = buddy->DeptCode();
            const TGroupInfo *group =
                dept.isEmpty() ? groups.FindGroup(buddy->GroupID(), 1) : groups.FindGroup(dept, 3);
            // The second look-up is tried only at level 1, where no two of the namesakes share a
            // department code.
            if (!group && level == 1)
                group = groups.FindGroup(dept, 1);
            if (group)
                caption = Text(group->Name()) + QLatin1Char('.') + caption;
        }
    }
    caption = WithOrgPrefix(*buddy, caption);
}

void TBuddyInfoList::GetTeamCaption(const TBuddyInfo *buddy, bool withMessage, QString &caption)
{
    caption.clear();
    if (!buddy)
        return;
    // Joins with one space and skips an empty side, so the layouts below need no tests for missing
    // parts. With Kim, grade Manager and department Sales, case 2 gives "Sales Kim Manager";
    // without the department it gives "Kim Manager".
    auto join = [](const QString &a, const QString &b) {
        if (a.isEmpty())
            return b;
        return b.isEmpty() ? a : a + QLatin1Char(' ') + b;
    };
    const QString b = DisplayName(*buddy);
    const QString f = Text(buddy->DeptFullName());
    const QString g = Text(buddy->GradeName());
    switch (UserInfo ? UserInfo->BuddyDisplay : 1) {
    case 1:
        caption = join(b, g);
        break;
    case 2:
        caption = join(join(f, b), g);
        break;
    case 3:
        caption = join(join(g, b), f);
        break;
    case 4:
        caption = join(join(f, g), b);
        break;
    default:
        caption = b;
    }
    const QString message = Text(buddy->StatusMessage());
    if (withMessage && !message.trimmed().isEmpty())
        caption = join(caption, QLatin1Char('(') + message + QLatin1Char(')'));
}

void TBuddyInfoList::MakeBuddyInfo(const QByteArray &orgCode, const QByteArray &orgName, const QByteArray &orgOrder,
                                   const QByteArray &realId, const QByteArray &uid, const QByteArray &name,
                                   const QByteArray &nameEn, const QByteArray &userKind, TBuddyInfo &buddy)
{
    // Must come before the setters: the caller may pass a used record, and fields not set below
    // would otherwise keep their old values.
    buddy.Zero();
    buddy.SetKind(1);
    buddy.SetOwnerID(UserInfo ? Cp949::fromUnicode(UserInfo->UserID) : QByteArray());
    buddy.SetRealID(realId);
    buddy.SetUID(uid);
    buddy.SetName(name);
    buddy.SetNameEn(nameEn);
    buddy.SetUserKind(userKind);
    buddy.SetStatusCode("NCN");
    buddy.SetRelationState(0);
    buddy.SetExtraText("1");
    buddy.SetInGroup(1);
    buddy.SetDeptPath(orgCode);
    buddy.SetOrgCode(orgCode);
    buddy.SetOrgName(orgName);
    // A missing order becomes a high number, so CompareBuddyEx puts the organisation behind those
    // with smaller ones.
    buddy.SetOrgOrder(orgOrder.isEmpty() ? QByteArray("99999") : orgOrder);
    buddy.SetMsgLevel1vs1(1);
    buddy.SetMsgLevel1vsN(1);
    buddy.SetDlgLevel1vs1(1);
    buddy.SetDlgLevel1vsN(1);
}

void TBuddyInfoList::GetDisplayNameById(const QByteArray &qualifiedId, const QByteArray &name,
                                        const QByteArray &orgName, const QByteArray &orgOrder, QString &caption)
{
    // Builds a temporary buddy so that GetMemberCaption can apply its usual organisation rule. The
    // organisation code comes from the prefix of the ID, while the whole qualified ID serves as
    // the UID.
    QByteArray orgCode, id;
    SplitIDPrefix(qualifiedId, orgCode, id);
    TBuddyInfo buddy;
    MakeBuddyInfo(orgCode, orgName, orgOrder, id, qualifiedId, name, name, QByteArray(), buddy);
    buddy.SetStatusCode("ONL");
    buddy.SetRelationState(3);
    GetMemberCaption(&buddy, caption);
}

// Text that is empty, not a number or too large for an int sorts last, as INT_MAX. Comparing
// numbers puts 20 before 100, where comparing text would do the opposite.
static int OrderNumber(QByteArrayView text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : INT_MAX;
}

static int Sign(int c)
{
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int TBuddyInfoList::CompareBuddyEx(const TBuddyInfo &a, const TBuddyInfo &b, bool byOrg, bool ownOrgFirst, bool byName)
{
    // Views, not copies: a tree's sort compares tens of thousands of pairs.
    const QByteArrayView orgA = a.OrgCodeView(), orgB = b.OrgCodeView();
    // Both orders stay 0 when organisations are not asked for or are the same, which sends the
    // pair to the comparison by sort order and name.
    int orderA = 0, orderB = 0;
    if (byOrg && orgA != orgB) {
        orderA = OrderNumber(a.OrgOrderView());
        orderB = OrderNumber(b.OrgOrderView());
    }
    if (orderA == orderB) {
        if (!byName) {
            const int sortA = OrderNumber(a.SortOrderView()), sortB = OrderNumber(b.SortOrderView());
            if (sortA != sortB)
                return sortA < sortB ? -1 : 1;
        }
        // Names compare as code page bytes, with no regard to language rules or letter case.
        return Sign(a.NameView().compare(b.NameView()));
    }
    // Reached only when the two organisations differ, so at most one of them is the user's own; it
    // goes first whatever its order number.
    if (ownOrgFirst) {
        const QByteArray own = UserOrgCode();
        if (orgA == own)
            return -1;
        if (orgB == own)
            return 1;
    }
    return orderA < orderB ? -1 : 1;
}

int TBuddyInfoList::CompareBuddy(const TBuddyInfo &a, const TBuddyInfo &b)
{
    // Orders by organisation with the user's own in front, then by name; the buddies' own sort
    // order is not consulted.
    return CompareBuddyEx(a, b, true, true, true);
}

static bool Eligible(const TBuddyInfo &buddy, const QByteArray &orgCode, TKinds kinds)
{
    if (buddy.UID().isEmpty() || !InKinds(kinds, buddy.Kind()))
        return false;
    // The organisation restricts the search only when kind 3 alone is asked for. With any other
    // set of kinds, members of other organisations match too.
    return kinds != KindSet({3}) || buddy.OrgCode() == orgCode;
}

// Appends to result without clearing it and returns its whole size, earlier entries included. The
// pointers refer to buddies this list owns, so they must not be deleted or kept longer than the
// items.
int TBuddyInfoList::SearchByName(std::vector<TBuddyInfo *> &result, const QByteArray &orgCode, const QByteArray &text,
                                 TKinds kinds) const
{
    for (const auto &buddy : FItems)
        if (Eligible(*buddy, orgCode, kinds) && buddy->Name().contains(text))
            result.push_back(buddy.get());
    return int(result.size());
}

int TBuddyInfoList::SearchByInitials(std::vector<TBuddyInfo *> &result, const QByteArray &orgCode,
                                     const QByteArray &text, TKinds kinds) const
{
    QByteArray initials;
    for (const auto &buddy : FItems) {
        if (!Eligible(*buddy, orgCode, kinds))
            continue;
        // A consonant takes two bytes, so text.size() limits initials to as many characters as
        // were typed. The match is therefore against the start of the name: two typed consonants
        // are compared with the initials of its first two double-byte characters.
        WordSearch(buddy->Name(), int(text.size()), initials);
        if (initials.contains(text))
            result.push_back(buddy.get());
    }
    return int(result.size());
}

// The 19 initial consonants of the Hangul syllables, in syllable order, in the code page.
static const std::array<QByteArray, 19> &InitialConsonants()
{
    // Filled once, on first use. The code points are listed because this Unicode range also holds
    // consonant clusters that can't begin a syllable, so the numbers have gaps.
    static const std::array<QByteArray, 19> table = [] {
        static const char16_t jamo[19] = {0x3131, 0x3132, 0x3134, 0x3137, 0x3138, 0x3139, 0x3141,
                                          0x3142, 0x3143, 0x3145, 0x3146, 0x3147, 0x3148, 0x3149,
                                          0x314A, 0x314B, 0x314C, 0x314D, 0x314E};
        std::array<QByteArray, 19> bytes;
        for (int i = 0; i < 19; ++i)
            bytes[i] = Cp949::fromUnicode(QString(QChar(jamo[i])));
        return bytes;
    }();
    return table;
}

void TBuddyInfoList::WordSearch(const QByteArray &name, int length, QByteArray &initials)
{
    initials.clear();
    try {
        const auto &consonants = InitialConsonants();
        // length counts bytes of the code page, two for each character wanted.
        int wanted = length / 2;
        for (qsizetype i = 0; i < name.size() && wanted > 0;) {
            // Single-byte characters, and a lead byte cut off at the end of the name, are passed
            // over without using up one of the wanted characters.
            if (!Cp949::isLeadByte(static_cast<unsigned char>(name[i])) || i + 1 >= name.size()) {
                ++i;
                continue;
            }
            const QString character = Cp949::toUnicode(name.mid(i, 2));
            i += 2;
            // Counted before the Hangul test, so another double-byte character uses up a place yet
            // adds no initial.
            --wanted;
            // Only Hangul syllables have an initial consonant; any other character adds nothing.
            if (character.size() != 1)
                continue;
            const char16_t c = character[0].unicode();
            // A syllable block has 21 vowels times 28 endings, 588 codes for each initial. U+BC15
            // lies 4117 after U+AC00, and 4117 / 588 is 7, the entry 0x3142.
            if (c >= 0xAC00 && c <= 0xD7A3)
                initials += consonants[(c - 0xAC00) / 588];
        }
    } catch (const std::exception &e) {
        // The error is only logged; initials keeps what was gathered so far and the search goes on
        // with the next buddy.
        LogWordSearchError("TBuddyInfoList", e.what());
    }
}

// Gives 0 when at most one person has the name, 1 when several do but in different departments,
// and 2 when two of them share a department. Persons are told apart by UID, so one person listed
// in several groups counts once. Namesakes in D1 and D2 give 1; a third person in D1 makes it 2.
int TBuddyInfoList::SameNameLevel(const QByteArray &orgCode, const QByteArray &name, TKinds kinds) const
{
    QHash<QByteArray, QByteArray> personOfDept;
    QByteArray firstPerson;
    bool several = false, sharedDept = false;
    for (const auto &buddy : FItems) {
        if (!Eligible(*buddy, orgCode, kinds) || buddy->Name() != name)
            continue;
        const QByteArray uid = buddy->UID();
        // Eligible has already refused empty UIDs, so an empty firstPerson can only mean that none
        // has been found yet.
        if (firstPerson.isEmpty())
            firstPerson = uid;
        else if (uid != firstPerson)
            several = true;
        // Remembers the first person seen in a department; a different UID there later shows that
        // the department can't tell the two apart.
        const auto it = personOfDept.constFind(buddy->DeptCode());
        if (it == personOfDept.cend())
            personOfDept.insert(buddy->DeptCode(), uid);
        else if (it.value() != uid)
            sharedDept = true;
    }
    if (!several)
        return 0;
    return sharedDept ? 2 : 1;
}

TBuddyInfo *TBuddyInfoList::FindBuddyByNameAndGrade(const QByteArray &orgCode, const QByteArray &name,
                                                    const QByteArray &groupName, const QByteArray &grade,
                                                    TKinds kinds) const
{
    // Stays empty when the group name is unknown or no group list is set; a named group then
    // matches nobody and the result is null.
    QSet<QByteArray> groupIds;
    if (!groupName.isEmpty() && FGroups) {
        std::vector<TGroupInfo *> groups;
        FGroups->FindGroupsByName(orgCode, groupName, &groups, kinds);
        for (const TGroupInfo *group : groups)
            groupIds.insert(group->GroupID());
    }
    const bool skipOtherOrgs = !groupName.isEmpty() && !grade.isEmpty() && kinds == KindSet({3});
    TBuddyInfo *fallback = nullptr;
    for (const auto &buddy : FItems) {
        if (buddy->UID().isEmpty() || !InKinds(kinds, buddy->Kind()) || buddy->Name() != name)
            continue;
        if (skipOtherOrgs && buddy->OrgCode() != orgCode)
            continue;
        if (!grade.isEmpty() && buddy->GradeName() != grade)
            continue;
        if (!groupName.isEmpty() && !groupIds.contains(buddy->GroupID()))
            continue;
        // A match in the wanted organisation ends the search at once. The first match from
        // elsewhere is kept and returned only if the whole list holds none better; an empty
        // orgCode accepts the first match of all.
        if (orgCode.isEmpty() || buddy->OrgCode() == orgCode)
            return buddy.get();
        if (!fallback)
            fallback = buddy.get();
    }
    return fallback;
}
