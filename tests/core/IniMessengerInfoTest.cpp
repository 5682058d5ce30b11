/*
 * Feeds service files to the loader and checks the result code, the server lists, the user record
 * and the calls made to the host. Cases start from one complete file and drop or replace a
 * section, so a changed result comes from that section alone. The loader writes into the fixture's
 * user record and reports a closed service or an organisation list through the recording host,
 * which only keeps what it was told.
 */
#include "core/IniMessengerInfo.h"
#include "core/UserInfo.h"
#include "fakes/RecordingMainWindow.h"

#include <gtest/gtest.h>

namespace {

class RecordingHost : public RecordingMainWindow
{
public:
    QList<QPair<QString, QString>> posted; // caption, text
    QList<QStringList> organizations;

    // Only notes the message, so a test can go on after a load that asks for termination.
    void PostShowMessageAndTerminate(const QString &caption, const QString &text) override
    {
        posted.append({caption, text});
    }
    void LoadOrganizationList(const QStringList &section) override { organizations.append(section); }
};

// A complete service file, section by section, so that cases can drop or replace one.
using Sections = QList<QPair<QByteArray, QByteArray>>;

// Values vary on purpose: paths with and without a final slash, an empty path, a flag padded with
// blanks and a list of two next to lists of one.
Sections completeFile()
{
    return {
        {"Service", "State=Y\r\nComments=\r\nType=1\r\n"},
        {"Update", "InstallVer=812\r\nCurrentCount=5\r\nMustCount=3\r\n"},
        {"DSList", "Count=2\r\nDS_0=10.0.0.1\r\nDS_1=10.0.0.2\r\n"},
        {"SSList", "Count=1\r\nSS_0=10.0.1.1\r\n"},
        {"MSList", "Count=1\r\nMS_0=10.0.2.1\r\n"},
        {"GSList", "Count=1\r\nGS_0=10.0.3.1\r\n"},
        {"FSList", "Count=1\r\nFS_0=10.0.4.1\r\n"},
        {"TFSList", "Count=2\r\nTFS_0=10.0.5.1\r\nTFS_1=10.0.5.2\r\n"},
        {"RootPathInfo", "Update=http://web/update\r\nPlugin=http://web/plugin/\r\nEtc=\r\n"
                         "Certification=http://web/cert\r\n"},
        {"FilePathInfo", "Dynamic=http://web/dyn\r\nAttach=http://web/attach/\r\nSound=http://web/sound\r\n"},
        {"LinkPathInfo", "Bizletter=http://biz\r\n"},
        {"Setting", "MaxAttachDay=30\r\nLogoutByPortalLogout=Y\r\nBannedword=" + QByteArray::fromHex("b9d9bab8") +
                        ",fool\r\nFileFilterWord=exe,bat\r\n"},
        {"ADInfo", "Banner_Login_USES=  Y  \r\nBanner_Tab_USES=N\r\n"},
        {"ArrangeRemoteArea", "NUM_ORG=1\r\nORG_NAME1=Head\r\nORG_CODE1=H\r\nSERVER_NO1=0\r\n"},
    };
}

// Works on its own copy, so calls can be nested. A name that is not in the list changes nothing.
Sections without(Sections sections, const QByteArray &name)
{
    sections.removeIf([&](const auto &s) { return s.first == name; });
    return sections;
}

// An empty body leaves the section header with no keys below it, which is a different input from a
// section that is absent.
Sections replaced(Sections sections, const QByteArray &name, const QByteArray &body)
{
    for (auto &s : sections)
        if (s.first == name)
            s.second = body;
    return sections;
}

class ServiceIni : public ::testing::Test
{
protected:
    RecordingHost host;
    TUserInfo user{QFont(), QString()};
    // Declared after user and host because it is constructed from them; members are built in this
    // order and destroyed in reverse.
    TIniMessengerInfo info{user, host};

    void SetUp() override
    {
        // Replaces the real keyboard state, so a key held down during the test run cannot change
        // the outcome.
        info.KeyboardModifiers = [] {
            return Qt::KeyboardModifiers();
        };
    }

    int load(const Sections &sections)
    {
        QByteArray text;
        // Each body must end with its own line break, or the next header would be glued to the
        // last value.
        for (const auto &s : sections)
            text += "[" + s.first + "]\r\n" + s.second;
        return info.Load(text);
    }
};

} // namespace

TEST_F(ServiceIni, CompleteFileFillsListsCountersAndUserRecord)
{
    ASSERT_EQ(load(completeFile()), TIniMessengerInfo::lrOk);
    EXPECT_EQ(info.InstallVer, 812);
    EXPECT_EQ(info.CurrentCount, 5);
    EXPECT_EQ(info.MustCount, 3);
    EXPECT_EQ(info.DSList, QStringList({"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(info.SSList, QStringList({"10.0.1.1"}));
    EXPECT_EQ(info.MSList, QStringList({"10.0.2.1"}));
    EXPECT_EQ(info.GSList, QStringList({"10.0.3.1"}));
    EXPECT_EQ(info.FSList, QStringList({"10.0.4.1"}));
    EXPECT_EQ(info.TFSList, QStringList({"10.0.5.1", "10.0.5.2"}));

    // Every path ends with "/", and a missing or empty one is "/".
    EXPECT_EQ(user.RootPathInfo.Update, "http://web/update/");
    EXPECT_EQ(user.RootPathInfo.Plugin, "http://web/plugin/");
    // Skin does not appear in the file at all, while Etc is present with no value; both end up as
    // a single slash.
    EXPECT_EQ(user.RootPathInfo.Skin, "/");
    EXPECT_EQ(user.RootPathInfo.Etc, "/");
    EXPECT_EQ(user.RootPathInfo.Certification, "http://web/cert/");
    EXPECT_EQ(user.FilePathInfo.Dynamic, "http://web/dyn/");
    EXPECT_EQ(user.FilePathInfo.Attach, "http://web/attach/");
    EXPECT_EQ(user.FilePathInfo.Xml, "/");
    EXPECT_EQ(user.FilePathInfo.Sound, "http://web/sound/");
    EXPECT_EQ(user.LinkPathInfo.Bizletter, "http://biz/");
    EXPECT_EQ(user.LinkPathInfo.HumanMail, "/");

    EXPECT_EQ(user.MaxAttachDay, 30);
    EXPECT_TRUE(user.LogoutByPortalLogout);
    // The first word was given as code page 949 bytes, so this also checks that values are decoded
    // on the way to the user record.
    EXPECT_EQ(user.Bannedword, QStringLiteral("바보,fool"));
    EXPECT_EQ(user.FileFilterWord, "exe,bat");
    // The blanks around the value in the file are trimmed; a key that is missing, as two lines
    // below, gives an empty string.
    EXPECT_EQ(user.ADInfo.Banner_Login_USES, "Y");
    EXPECT_EQ(user.ADInfo.Banner_Tab_USES, "N");
    EXPECT_EQ(user.ADInfo.Banner_BrandIcon_USES, "");

    ASSERT_EQ(host.organizations.size(), 1);
    // The host gets the section as "key=value" lines in file order, including the count.
    EXPECT_EQ(host.organizations[0], QStringList({"NUM_ORG=1", "ORG_NAME1=Head", "ORG_CODE1=H", "SERVER_NO1=0"}));
    EXPECT_TRUE(host.posted.isEmpty());
}

TEST_F(ServiceIni, ResultCodes)
{
    struct Case
    {
        const char *what;
        Sections file;
        int expected;
    } cases[] = {
        {"no Service", without(completeFile(), "Service"), 2},
        {"no Update", without(completeFile(), "Update"), 2},
        {"empty Update", replaced(completeFile(), "Update", ""), 2},
        {"no RootPathInfo", without(completeFile(), "RootPathInfo"), 2},
        {"no FilePathInfo", without(completeFile(), "FilePathInfo"), 2},
        {"no DSList", without(completeFile(), "DSList"), 2},
        {"no FSList", without(completeFile(), "FSList"), 2},
        {"DS count not a number", replaced(completeFile(), "DSList", "Count=two\r\nDS_0=a\r\n"), 5},
        {"DS without count", replaced(completeFile(), "DSList", "DS_0=a\r\n"), 5},
        {"DS entries all empty", replaced(completeFile(), "DSList", "Count=2\r\nDS_0=\r\n"), 5},
        {"DS negative count", replaced(completeFile(), "DSList", "Count=-1\r\nDS_0=a\r\n"), 5},
        {"FS count 0", replaced(completeFile(), "FSList", "Count=0\r\nFS_0=a\r\n"), 6},
        {"no TFSList", without(completeFile(), "TFSList"), 7},
        {"no SSList, MSList, GSList", without(without(without(completeFile(), "SSList"), "MSList"), "GSList"), 0},
        {"SS list broken", replaced(completeFile(), "SSList", "Count=x\r\n"), 0},
        {"no optional sections",
         without(without(without(without(completeFile(), "LinkPathInfo"), "Setting"), "ADInfo"), "RequestBSN"), 0},
    };
    // A missing DSList or FSList gives 2, but one that is present and yields no servers gives its
    // own code, 5 or 6. TFSList gives 7 even when absent. Problems in SSList, MSList or GSList do
    // not change the result.
    for (const Case &c : cases)
        EXPECT_EQ(load(c.file), c.expected) << c.what;
    EXPECT_TRUE(host.posted.isEmpty());

    EXPECT_EQ(info.Load(QByteArray()), TIniMessengerInfo::lrNoFile);
    EXPECT_TRUE(info.DSList.isEmpty()); // each Load starts from empty lists
}

TEST_F(ServiceIni, ClosedServicePostsTheStopMessage)
{
    const QByteArray comments = "Comments=" + QByteArray::fromHex("c1a1b0cb20c1df") + "\r\n";
    // Only a capital Y opens the service: a lower-case y, an N and a missing State all count as
    // closed.
    EXPECT_EQ(load(replaced(completeFile(), "Service", "State=y\r\n" + comments)), TIniMessengerInfo::lrServiceClosed);
    EXPECT_EQ(load(replaced(completeFile(), "Service", "State=N\r\nComments=\r\n")),
              TIniMessengerInfo::lrServiceClosed);
    EXPECT_EQ(load(replaced(completeFile(), "Service", "Type=1\r\n")), TIniMessengerInfo::lrServiceClosed);
    ASSERT_EQ(host.posted.size(), 3);
    EXPECT_EQ(host.posted[0], qMakePair(QStringLiteral("Tavin군 메신저"), QStringLiteral("점검 중")));
    // With an empty comment the built-in text is shown; the first load shows that a comment from
    // the file takes its place.
    EXPECT_EQ(host.posted[1].second, QStringLiteral("서비스 점검으로 인해 메신저 서비스가 잠시 중단됩니다."));
    // A closed service ends the load before the server lists are filled.
    EXPECT_TRUE(info.DSList.isEmpty());

    // Shift with Ctrl skips the check; either alone does not.
    host.posted.clear();
    info.KeyboardModifiers = [] {
        return Qt::KeyboardModifiers(Qt::ShiftModifier);
    };
    EXPECT_EQ(load(replaced(completeFile(), "Service", "State=N\r\n")), TIniMessengerInfo::lrServiceClosed);
    info.KeyboardModifiers = [] {
        return Qt::ShiftModifier | Qt::ControlModifier;
    };
    EXPECT_EQ(load(replaced(completeFile(), "Service", "State=N\r\n")), TIniMessengerInfo::lrOk);
    // The one message comes from the load with Shift alone; the load with both keys posts nothing.
    EXPECT_EQ(host.posted.size(), 1);
}

TEST_F(ServiceIni, ListRule)
{
    struct Case
    {
        const char *what;
        QByteArray body;
        QStringList expected;
    } cases[] = {
        {"empty first, missing third", "Count=3\r\nDS_0=\r\nDS_1=10.0.0.9\r\n", {"10.0.0.9"}},
        {"number order, not file order", "Count=3\r\nDS_2=c\r\nDS_0=a\r\nDS_1=b\r\n", {"a", "b", "c"}},
        {"keys past Count ignored", "Count=1\r\nDS_0=a\r\nDS_1=b\r\n", {"a"}},
        {"key case ignored", "count=2\r\nds_1=b\r\nDs_0=a\r\n", {"a", "b"}},
        {"only canonical numbers", "Count=3\r\nDS_01=x\r\nDS_+2=y\r\nDS_2=c\r\n", {"c"}},
        {"huge count", "Count=2147483647\r\nDS_7=a\r\n", {"a"}},
    };
    for (const Case &c : cases) {
        // Numbers run from 0 to Count - 1: with Count=1, DS_1 is already outside. Empty and
        // missing entries are skipped without leaving a gap, and DS_01 or DS_+2 do not stand for 1
        // or 2. In the last case, trying each number up to Count would mean over two thousand
        // million lookups for one entry, so the work has to follow the keys that exist.
        EXPECT_EQ(load(replaced(completeFile(), "DSList", c.body)), TIniMessengerInfo::lrOk) << c.what;
        EXPECT_EQ(info.DSList, c.expected) << c.what;
    }
}

TEST_F(ServiceIni, SettingValuesAndTheirDefaults)
{
    struct Case
    {
        QByteArray body;
        qint64 maxAttachDay;
        bool logoutByPortal;
    } cases[] = {
        {"MaxAttachDay=abc\r\nLogoutByPortalLogout=y\r\n", 90, false},
        {"MaxAttachDay=123456789012\r\nLogoutByPortalLogout=Y\r\n", 123456789012, true},
        {"Bannedword=\r\n", 90, false},
    };
    // All cases share one user record. The third expects 90 and false right after the second
    // stored a large number and true, so each load must write the defaults back instead of keeping
    // old values.
    for (const Case &c : cases) {
        ASSERT_EQ(load(replaced(completeFile(), "Setting", c.body)), TIniMessengerInfo::lrOk);
        // 90 stands in both for text that is not a number and for a missing key; the second case
        // needs the full 64 bits.
        EXPECT_EQ(user.MaxAttachDay, c.maxAttachDay) << c.body.constData();
        EXPECT_EQ(user.LogoutByPortalLogout, c.logoutByPortal) << c.body.constData();
    }
    EXPECT_EQ(user.Bannedword, "");
}

TEST_F(ServiceIni, BrokenOrganisationListIsLoggedNotFatal)
{
    // Three ways to have no usable count: no section, no NUM_ORG, and a NUM_ORG that is not a
    // number. In each the host is not called, yet the load still succeeds.
    const Sections cases[] = {
        without(completeFile(), "ArrangeRemoteArea"),
        replaced(completeFile(), "ArrangeRemoteArea", "ORG_NAME1=Head\r\n"),
        replaced(completeFile(), "ArrangeRemoteArea", "NUM_ORG=many\r\nORG_NAME1=Head\r\n"),
    };
    for (const Sections &file : cases)
        EXPECT_EQ(load(file), TIniMessengerInfo::lrOk);
    EXPECT_TRUE(host.organizations.isEmpty());
    EXPECT_TRUE(host.posted.isEmpty());
    EXPECT_EQ(info.DSList.size(), 2); // everything before it was read
}

TEST_F(ServiceIni, AnOversizedFileIsNoFileAndEndsNothing)
{
    // One byte over the limit is enough. The caller sees the same code as for empty input, and no
    // message that would end the program is posted.
    EXPECT_EQ(info.Load(QByteArray(IniFile::MaxFileSize + 1, ';')), TIniMessengerInfo::lrNoFile);
    EXPECT_TRUE(host.posted.isEmpty());
}

TEST(ServiceIniFile, Address)
{
    // Only the host name is passed in; the scheme, port and path are added by MakeURL.
    EXPECT_EQ(TIniMessengerInfo::MakeURL("web.example"), "http://web.example:6935/orlin/os/windows/service.ini");
}
