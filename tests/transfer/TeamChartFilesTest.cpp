// The organisation chart files: names, the one zip entry that is read, and the unit and member
// XML with their skips, levels, fall-backs, cuts and scope rules.
#include "transfer/TeamChartFiles.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/UserInfo.h"
#include "testserver/OrganisationFiles.h"
#include "transfer/TeamChartLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace TeamChartFiles;

// Wraps bare Group elements in a declaration and the root element. The text is spliced in
// unescaped, so a case can also hand over markup that is broken on purpose, as
// BrokenXmlKeepsNothing does.
QByteArray Units(const QByteArray &groups)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><GroupList>" + groups + "</GroupList>";
}

QByteArray Members(const QByteArray &members)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MemberList>" + members + "</MemberList>";
}

// The codes come out in the order of the parsed list, so comparing them checks which units were
// kept and also that they keep their order in the document.
QStringList Codes(const TUnits &units)
{
    QStringList codes;
    for (const auto &unit : units.Units)
        codes << QString::fromLatin1(unit->GroupID());
    return codes;
}

// Stem joins code and key with an underscore and answers an empty string when either holds a
// character it refuses. The last case has only a newline at its end, which a pattern closed with a
// plain dollar sign would let through.
TEST(TeamChartFiles, StemsReachTheFileSystemOnlyWithSafeCharacters)
{
    struct Case
    {
        QString Code, Key, Stem;
    } cases[] = {
        {"ORG1", "20261213", "ORG1_20261213"},
        {"ORG-2.a", "k_1", "ORG-2.a_k_1"},
        {"ORG9", "", "ORG9_"}, // a code that is not listed: the HEAD check then fails
        {"..", "k", ""},
        {"ORG1", "../etc", ""},
        {"ORG1", "a/b", ""},
        {"ORG1", "a\\b", ""},
        {"조직", "k", ""},
        {"ORG1", "k\n", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Stem(c.Code, c.Key), c.Stem) << c.Code.toStdString() << " " << c.Key.toStdString();
    // The names build on each other: the stem gives the zip name, and the zip name with its
    // extension changed gives the one entry to read from that archive.
    EXPECT_EQ(ZipName(TKind::Class, "ORG1_k"), "TeamClass_ORG1_k.zip");
    EXPECT_EQ(ZipName(TKind::Member, "ORG1_k"), "TeamMember_ORG1_k.zip");
    EXPECT_EQ(XmlName("TeamMember_ORG1_k.zip"), "TeamMember_ORG1_k.xml");
}

// The entry must match by its whole name. The archive also holds the wanted file name below sub/
// with other content, so a match on the last path part alone could return <other/>.
TEST(TeamChartFiles, OnlyTheExpectedEntryIsReadAndNothingIsWritten)
{
    const QByteArray zip = testserver::OrganisationFiles::MakeZip({
        {"../x.xml", "<evil/>"},
        {"/abs.xml", "<evil/>"},
        {"sub/TeamClass_O_k.xml", "<other/>"},
        {"TeamClass_O_k.xml", "<GroupList/>"},
    });
    ASSERT_FALSE(zip.isEmpty());
    QTemporaryDir dir;
    // The working folder moves to an empty temporary one, so an entry written under a relative
    // path would show up there. It is set back before the checks, because the folder is
    // process-wide and other tests use it too.
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QByteArray xml;
    QString error;
    EXPECT_TRUE(ExtractEntryFromBytes(zip, "TeamClass_O_k.xml", xml, error)) << error.toStdString();
    EXPECT_EQ(xml, "<GroupList/>");
    QDir::setCurrent(before);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // An entry named ../x.xml would land one level above the temporary folder, where the listing
    // of that folder cannot see it.
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath("../x.xml")));

    EXPECT_FALSE(ExtractEntryFromBytes(zip, "TeamMember_O_k.xml", xml, error)) << "no such entry";
    // The bytes begin with the signature of a zip's local file header, so a check of the first
    // four bytes alone would accept them.
    EXPECT_FALSE(ExtractEntryFromBytes("PK\x03\x04 not a zip at all", "TeamClass_O_k.xml", xml, error));
    // A zip keeps its central directory at the end, so the first half of the archive has lost the
    // index of its entries.
    EXPECT_FALSE(ExtractEntryFromBytes(zip.left(zip.size() / 2), "TeamClass_O_k.xml", xml, error)) << "cut short";
}

TEST(TeamChartFiles, UnitsTakeTheirAttributesWithSkipsLevelsAndCuts)
{
    const QByteArray longName(300, 'n');
    const QByteArray xml =
        Units("<Group CODE=\"U1\" NAME=\"본부\" KIND=\"K\" NAME_EN=\"HQ\" NAME_CH=\"\" NAME_JA=\"jp\" PCODE=\"ORG1\" "
              "ORDER=\"10\" LEVEL=\"2\" DEPTH=\"3\" ALL_PCODE=\"ORG1,U1\" TOP_CODE=\"ORG1\" TOP_NAME=\"오린\" "
              "TOP_ORDER=\"1\" "
              "MSG_LEVEL_1VS1=\"0\" MSG_LEVEL_1VSN=\"3\" DLG_LEVEL_1VS1=\"x\" DLG_LEVEL_1VSN=\"2\"/>"
              "<Group NAME=\"no code\"/><Group CODE=\"U2\"/><Group/>"
              "<Group CODE=\"U3\" NAME=\"" +
              longName + "\" NAME_CH=\"ch\" NAME_JA=\"ja\"/>");
    // Scope 15 keeps every unit whatever its names, so only the skips for missing attributes are
    // at work here. The UserID comes back as the OwnerID of the units.
    TScopeUser user;
    user.UserID = "me";
    user.Scope = 15;
    const TUnits units = ParseUnits(xml, user);
    ASSERT_TRUE(units.Error.isEmpty());
    // U2 has a code but no name, another element has a name but no code, and the last has neither.
    // ASSERT stops the test here, since the lines below index the first two units.
    ASSERT_EQ(Codes(units), QStringList({"U1", "U3"})) << "units without CODE or NAME are skipped";
    const TGroupInfo &u = *units.Units[0];
    EXPECT_EQ(u.Kind(), 3);
    EXPECT_EQ(u.OwnerID(), "me");
    EXPECT_EQ(Cp949::toUnicode(u.Name()), QStringLiteral("본부"));
    EXPECT_EQ(u.GroupKind(), "K");
    EXPECT_EQ(u.NameJa(), "HQ") << "an empty NAME_CH takes NAME_EN in place of NAME_JA";
    EXPECT_EQ(u.ParentID(), "ORG1");
    EXPECT_EQ(u.SortOrder(), "10");
    EXPECT_EQ(u.Level(), "2");
    EXPECT_EQ(u.Depth(), "3");
    EXPECT_EQ(u.PathCodes(), "ORG1,U1");
    EXPECT_EQ(u.OrgCode(), "ORG1");
    EXPECT_EQ(Cp949::toUnicode(u.OrgName()), QStringLiteral("오린"));
    EXPECT_EQ(u.OrgOrder(), "1");
    EXPECT_EQ(u.TreeItem(), 0u);
    EXPECT_EQ(u.TreeMark(), 0);
    // A level of 2 is kept, while 0, 3 and the non-numeric x all become 1.
    EXPECT_EQ(std::make_tuple(u.MsgLevel1vs1(), u.MsgLevel1vsN(), u.DlgLevel1vs1(), u.DlgLevel1vsN()),
              std::make_tuple(1, 1, 1, 2));
    // The 300 letters are cut to 255. They are ASCII, so characters and bytes count the same here.
    EXPECT_EQ(units.Units[1]->Name(), longName.left(255));
    EXPECT_EQ(units.Units[1]->NameJa(), "ja");
}

// The user's own unit, found by DeptCodes, supplies the key, and units with an equal key stay. For
// department C under scope 14 the key would be east, shared by A and C.
TEST(TeamChartFiles, ScopeKeepsTheUnitsOfTheUsersKey)
{
    // Units keyed by English name (scope 14) or by the Chinese/Japanese rule (scope 10).
    const QByteArray xml = Units("<Group CODE=\"A\" NAME=\"a\" NAME_EN=\"east\" NAME_CH=\"c1\" NAME_JA=\"j1\"/>"
                                 "<Group CODE=\"B\" NAME=\"b\" NAME_EN=\"west\" NAME_CH=\"c2\" NAME_JA=\"j2\"/>"
                                 "<Group CODE=\"C\" NAME=\"c\" NAME_EN=\"east\" NAME_CH=\"\" NAME_JA=\"j3\"/>"
                                 "<Group CODE=\"D\" NAME=\"d\"/>");
    struct Case
    {
        int Scope;
        QString Dept;
        QStringList Kept;
    } cases[] = {
        {15, "B", {"A", "B", "C", "D"}},
        {7, "B", {"A", "B", "C", "D"}}, // other scopes: both keys empty
        {14, "A", {"A", "C"}},
        {14, "B", {"B"}},
        {14, "nowhere", {"D"}}, // the user's key stays empty: only units without a key
        {10, "A", {"A"}},       // the user's Chinese name is set and differs from the Japanese
        {10, "C", {"A", "C"}},  // no Chinese name: English keys, the user's Japanese name from English
        {10, "nowhere", {"D"}},
    };
    // With scope 10 and department C, unit A is kept although it stands before C in the document.
    // The user's own unit must therefore be known before the units ahead of it are judged.
    for (const Case &c : cases) {
        TScopeUser user;
        user.Scope = c.Scope;
        user.DeptCodes = c.Dept;
        const TUnits units = ParseUnits(xml, user);
        EXPECT_EQ(Codes(units), c.Kept) << c.Scope << " " << c.Dept.toStdString();
    }
    TScopeUser user;
    user.Scope = 10;
    user.DeptCodes = "C";
    const TUnits units = ParseUnits(xml, user);
    EXPECT_TRUE(units.OwnUnitFound);
    EXPECT_EQ(units.TeamNameEn, "east");
    EXPECT_EQ(units.TeamNameJa, "east") << "an empty Chinese name puts the English one in the Japanese";
    // No unit has this code, so nothing replaces the names the user came with, and the result
    // hands back the preset English name.
    user.DeptCodes = "nowhere";
    user.TeamNameEn = "kept";
    const TUnits missing = ParseUnits(xml, user);
    EXPECT_FALSE(missing.OwnUnitFound);
    EXPECT_EQ(missing.TeamNameEn, "kept") << "the user's names keep their earlier values";
}

TEST(TeamChartFiles, MembersTakeTheirAttributesAndTheScope)
{
    // Five members, of which kim and lee are complete. Each of the three between them lacks
    // exactly one required attribute, so dropping any one of the three checks would change the
    // count.
    const QByteArray xml = Members(
        "<Member REAL_ID=\"r1\" UID=\"kim\" CLASS_CODE=\"D01\" NAME=\"김하늘\" NAME_EN=\"Kim\" KIND=\"1\" ORDER=\"9\" "
        "MYSTATUS=\"회의\" INGROUP=\"Y\" EMPCODE=\"E1\" CLASS_NAME=\"개발\" CLASS_NAME_EN=\"dev\" CLASS_NAME_CH=\"\" "
        "CLASS_NAME_JA=\"jj\" CLASS_FULLNAME=\"오린 개발\" ALL_PCODE=\"ORG1,D01\" TOP_CLASS_CODE=\"ORG1\" "
        "TOP_CLASS_NAME=\"오린\" TOP_CLASS_ORDER=\"1\" POS_CODE=\"P\" POS_NAME=\"사원\" GRADE_NAME=\"5급\" "
        "TITLE_NAME=\"팀원\" MSG_LEVEL_1VS1=\"2\" MSG_LEVEL_1VSN=\"x\" PICTURE=\"p.jpg\" EMAIL=\"k@o\" "
        "MOBILE=\"010\" SEX=\"F\" BLOG=\"b\"/>"
        "<Member CLASS_CODE=\"D01\" NAME=\"no uid\"/><Member UID=\"x\" NAME=\"no unit\"/>"
        "<Member UID=\"y\" CLASS_CODE=\"D01\"/>"
        "<Member UID=\"lee\" CLASS_CODE=\"D02\" NAME=\"이\" CLASS_NAME_EN=\"ops\" INGROUP=\"N\"/>");
    TScopeUser user;
    user.UserID = "me";
    user.Scope = 15;
    const TMembers all = ParseMembers(xml, user);
    ASSERT_TRUE(all.Error.isEmpty());
    ASSERT_EQ(all.Members.size(), 2u) << "members without UID, CLASS_CODE or NAME are skipped";
    const TBuddyInfo &m = *all.Members[0];
    EXPECT_EQ(m.Kind(), 3);
    EXPECT_EQ(m.OwnerID(), "me");
    EXPECT_EQ(m.RealID(), "r1");
    EXPECT_EQ(m.UID(), "kim");
    EXPECT_EQ(m.GroupID(), "D01");
    EXPECT_EQ(m.DeptCode(), "D01") << "CLASS_CODE again, in the profile";
    EXPECT_EQ(m.ListSortOrder(), "9");
    EXPECT_EQ(m.SortOrder(), "9") << "the numeric sort key";
    // No attribute of the XML holds this code; the parser sets it itself. MYSTATUS fills only the
    // status message.
    EXPECT_EQ(m.StatusCode(), "NCN");
    EXPECT_EQ(Cp949::toUnicode(m.StatusMessage()), QStringLiteral("회의"));
    EXPECT_EQ(m.RelationState(), 3);
    EXPECT_EQ(m.BlockFlag(), "N");
    EXPECT_EQ(m.BlockedFlag(), "N");
    EXPECT_EQ(m.InGroup(), 1);
    EXPECT_EQ(all.Members[1]->InGroup(), 0);
    EXPECT_EQ(m.DeptNameJa(), "dev") << "an empty CLASS_NAME_CH takes CLASS_NAME_EN";
    EXPECT_EQ(m.DeptPath(), "ORG1,D01");
    EXPECT_EQ(m.OrgCode(), "ORG1");
    EXPECT_EQ(m.OrgOrder(), "1");
    EXPECT_EQ(m.PosCode(), "P");
    EXPECT_EQ(Cp949::toUnicode(m.TitleName()), QStringLiteral("팀원"));
    EXPECT_EQ(m.MsgLevel1vs1(), 2);
    EXPECT_EQ(m.MsgLevel1vsN(), 1);
    EXPECT_EQ(m.DlgLevel1vs1(), 1) << "missing: 1";
    EXPECT_EQ(m.Picture(), "p.jpg");
    EXPECT_EQ(m.Mobile(), "010");
    EXPECT_EQ(m.Sex(), "F");
    EXPECT_EQ(m.Blog(), "b");
    EXPECT_TRUE(m.NickName().isEmpty());

    // Members are matched by CLASS_NAME_EN against the user's TeamNameEn: kim has dev and lee has
    // ops, so only lee stays. The name is set by hand here; ParseUnits returns one in the same
    // field of its result.
    user.Scope = 14;
    user.TeamNameEn = "ops";
    const TMembers scoped = ParseMembers(xml, user);
    ASSERT_EQ(scoped.Members.size(), 1u);
    EXPECT_EQ(scoped.Members[0]->UID(), "lee");
}

// In both documents a complete element comes before the damage. It would be a valid unit or member
// by itself, so the empty lists show that what was read before the error is thrown away.
TEST(TeamChartFiles, BrokenXmlKeepsNothing)
{
    TScopeUser user;
    user.Scope = 15;
    const TUnits units = ParseUnits(Units("<Group CODE=\"A\" NAME=\"a\"/><Group CODE=\"B\""), user);
    EXPECT_FALSE(units.Error.isEmpty());
    EXPECT_TRUE(units.Units.empty());
    const TMembers members = ParseMembers("<MemberList><Member UID=\"a\" CLASS_CODE=\"c\" NAME=\"n\"/>&bad;", user);
    EXPECT_FALSE(members.Error.isEmpty());
    EXPECT_TRUE(members.Members.empty());
}

// Entities of a document type declaration would let a small file expand without bound; a chart
// that carries one is refused whole, entity used or not.
TEST(TeamChartFiles, ADocumentTypeDeclarationMakesTheChartDamaged)
{
    // Each entity repeats the one before it many times, so the text grows by a factor at every
    // level.
    const QByteArray bomb = "<!DOCTYPE GroupList [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>";
    TScopeUser user;
    user.Scope = 15;
    // A is the code of the chart's only unit, so OwnUnitFound would turn true if that unit were
    // read despite the declaration.
    user.DeptCodes = "A";
    for (const QByteArray &use : {QByteArray("&c;"), QByteArray("plain")}) {
        const TUnits units = ParseUnits(
            "<?xml version=\"1.0\"?>" + bomb + "<GroupList><Group CODE=\"A\" NAME=\"" + use + "\"/></GroupList>", user);
        EXPECT_TRUE(units.Error.startsWith(QStringLiteral("damaged chart"))) << units.Error.toStdString();
        EXPECT_TRUE(units.Units.empty());
        EXPECT_FALSE(units.OwnUnitFound);
        const TMembers members = ParseMembers(bomb + "<MemberList><Member UID=\"u\" CLASS_CODE=\"A\" NAME=\"" +
                                                  use + "\"/></MemberList>",
                                              user);
        EXPECT_TRUE(members.Error.startsWith(QStringLiteral("damaged chart"))) << members.Error.toStdString();
        EXPECT_TRUE(members.Members.empty());
    }
}

// Tens of thousands of members go into the lists over several main-thread turns; a load that is
// no longer wanted (logout, another organisation) stops adding in the middle.
TEST(TeamChartLoader, MembersArriveInSlicesAndADroppedLoadStopsAdding)
{
    // Two full slices and seven members more, so a complete load needs three turns and the last
    // slice is a partial one.
    const size_t total = TTeamChartLoader::MembersPerTurn * 2 + 7;
    QByteArray xml;
    for (size_t i = 0; i < total; ++i)
        xml += "<Member UID=\"m" + QByteArray::number(qulonglong(i)) +
               "\" CLASS_CODE=\"U\" NAME=\"n\" TOP_CLASS_CODE=\"ORG1\"/>";
    TScopeUser scope;
    scope.Scope = 15;
    TUserInfo user{QFont(), QString()};
    TBuddyInfoList &list = user.BuddyList();
    QObject context;
    // Counts only entries of kind 3, the kind ParseMembers gives its members, so other entries of
    // the list do not disturb the numbers.
    const auto count = [&] {
        int kind3 = 0;
        for (int i = 0; i < list.Count(); ++i)
            kind3 += list.Item(i)->Kind() == 3;
        return kind3;
    };

    bool wanted = true;
    int doneCalls = 0;
    // The first slice is added inside this call, before any event is processed. The parsed members
    // are handed over in a shared pointer, since the later turns still need them after the call
    // has returned.
    TTeamChartLoader::ApplyMembersInTurns(
        std::make_shared<TMembers>(ParseMembers(Members(xml), scope)), QStringLiteral("ORG1"), list, &context,
        [&] { return wanted; }, [&](bool) { ++doneCalls; });
    EXPECT_EQ(count(), int(TTeamChartLoader::MembersPerTurn)) << "one slice in the first turn";
    // The callback captures the flag by reference, so the turn already waiting sees the change.
    // Five rounds of events are more than the two turns left, so an unchanged count means the load
    // stopped, and a dropped load does not report done.
    wanted = false;
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(count(), int(TTeamChartLoader::MembersPerTurn));
    EXPECT_EQ(doneCalls, 0);

    wanted = true;
    bool ok = false;
    // The list still holds one slice of the dropped load. Were it kept, the count would end at
    // three slices and seven instead of two and seven.
    TTeamChartLoader::ApplyMembersInTurns(
        std::make_shared<TMembers>(ParseMembers(Members(xml), scope)), QStringLiteral("ORG1"), list, &context,
        [&] { return wanted; }, [&](bool result) { ok = result, ++doneCalls; });
    // The rounds are bounded so that a load that never reports done fails the checks below instead
    // of hanging the test.
    for (int i = 0; i < 5 && !doneCalls; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(ok);
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(count(), int(total)) << "the dropped load's members were deleted first";
}

} // namespace
