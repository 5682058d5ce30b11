// Member-list files against the test service on a loopback address of its own: the user's own
// list imports as "all present", a file written by hand asks for the buddies a known group lacks
// (BAD) and for a missing group with its parent (GAD), and a refused file sends nothing.
#include "LoginRoadFixture.h"
#include "client/MemberListCommands.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "fakes/FileSizeLimit.h"
#include "fakes/LoopbackAddress.h"

#include <QAction>
#include <QFile>

namespace {

// The notice for an import that finds nothing to ask for. The first test waits for it; the second
// requires that it did not appear.
const QString AllPresent = QString::fromUtf8("파일에 있는 멤버가 모두 메신저 멤버 목록에 추가되어있습니다.");

// Each test starts with kim signed in and the group list loaded. From then on, requests holds the
// add-group and add-buddy lines in the order the service received them, so a test can check both
// what an import sent and that it sent nothing.
class MemberListOnLoopback : public LoginRoadFixture
{
protected:
    MemberListOnLoopback()
        : LoginRoadFixture(orlin::test::Loopback(158))
    {}

    // A fatal failure here keeps the test body from running, so the tests can rely on the sign-in
    // and on the groups being there.
    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        Create();
        TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << ReadLog("ERROR").toStdString();
        // The sign-in state alone does not show that the groups have arrived. An import compares
        // the file with the groups known, so one started too early would ask for groups the user
        // already has.
        ASSERT_TRUE(spinUntil([&] { return UserInfo->GroupList().GetGroupById("G2", 1) != nullptr; }));
        // Connected only after the sign-in, so nothing sent during it is recorded. Trimming drops
        // the line ending, which lets the tests compare whole lines.
        QObject::connect(service.get(), &testserver::LoginService::lineReceived,
                         [this](char server, const QByteArray &line) {
                             if (server == 'S' && (line.startsWith("GAD ") || line.startsWith("BAD ")))
                                 requests << QString::fromUtf8(line.trimmed());
                         });
    }
    // Returns the full path inside the test's folder. The QFile is closed as it goes out of scope,
    // so the bytes are on disk before the import reads them.
    QString WriteFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The import through the menu item, the person choosing path.
    void Import(const QString &path)
    {
        // The handler stays installed after this method returns, so it holds its own copy of the
        // path. A save dialog would get an empty path.
        window->MemberLists().ChooseFile = [path](bool save, const QString &) {
            return save ? QString() : path;
        };
        window->findChild<QAction *>(QStringLiteral("MI_Buddy_ListLoad"))->trigger();
    }
    QStringList requests;
};

TEST_F(MemberListOnLoopback, TheUsersOwnListIsAllPresent)
{
    const QString path = dir.filePath(QStringLiteral("own.nbl"));
    QString offered;
    window->MemberLists().ChooseFile = [&](bool save, const QString &name) {
        offered = name;
        return save ? path : QString();
    };
    window->findChild<QAction *>(QStringLiteral("MI_Buddy_ListSave"))->trigger();
    EXPECT_EQ(offered, UserInfo->UserName + QString::fromUtf8("(kim)님의 멤버 목록.nbl"));
    ASSERT_TRUE(spinUntil([&] { return notices.contains(QString::fromUtf8("멤버 목록이 저장되었습니다.")); }));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The saved file is CP949 text wrapped in Base64, so the decoding runs in the reverse order:
    // Base64 first, then the code page.
    const QString xml = Cp949::toUnicode(QByteArray::fromBase64(saved.readAll()));
    EXPECT_TRUE(xml.contains(QString::fromUtf8("<GroupNode GID=\"G1\" Name=\"동료\" PGID=\"\" GType=\"1\"/>")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(DemoIds(QStringLiteral("<BuddyNode BID=\"park\" GID=\"G2\" "))));

    Import(path);
    ASSERT_TRUE(spinUntil([&] { return notices.contains(AllPresent); }));
    // The notice alone does not prove that no request went out. The short wait gives a line still
    // on its way time to reach the service.
    QTest::qWait(50);
    EXPECT_TRUE(requests.isEmpty()) << requests.join(QLatin1Char('|')).toStdString();
}

TEST_F(MemberListOnLoopback, MissingBuddiesAndGroupsAreAskedFor)
{
    // The deployment's identification text is the one the window was given.
    const QString xml = QString::fromUtf8("<?xml version=\"1.0\" encoding=\"euc-kr\" standalone=\"no\"?>\r\n<Root>\r\n"
                                          "  <Messenger Name=\"Tavin Messenger\" Code=\"%1\" UID=\"kim\"/>\r\n"
                                          "  <Group>\r\n"
                                          "    <GroupNode GID=\"X1\" Name=\"동료\" PGID=\"\" GType=\"1\"/>\r\n"
                                          "    <GroupNode GID=\"X2\" Name=\"가족\" PGID=\"G1\" GType=\"1\"/>\r\n"
                                          "  </Group>\r\n  <Buddy>\r\n"
                                          "    <BuddyNode BID=\"ORG1.lee\" GID=\"X1\" Name=\"이\" GType=\"1\"/>\r\n"
                                          "    <BuddyNode BID=\"ORG1.park\" GID=\"X1\" Name=\"박\" GType=\"1\"/>\r\n"
                                          "    <BuddyNode BID=\"ORG1.lee\" GID=\"X2\" Name=\"이\" GType=\"1\"/>\r\n"
                                          "  </Buddy>\r\n</Root>\r\n")
                            .arg(QString::fromLatin1(window->IdentificationText()));
    // Encoded as a saved list is, CP949 and then Base64. The line break added at the end is
    // outside the Base64 alphabet, and the import has to accept it.
    Import(WriteFile(QStringLiteral("hand.nbl"), Cp949::fromUnicode(xml).toBase64() + "\r\n"));
    // park joins the known group; the new group comes with its parent, and lee follows its answer.
    ASSERT_TRUE(spinUntil([&] { return requests.size() >= 3; }))
        << requests.join(QLatin1Char('|')).toStdString() << ReadLog("ERROR").toStdString();
    // The file calls the group X1, but the request names G1: the two share the name 동료, and the id
    // written in the file is not sent.
    EXPECT_EQ(requests.value(0), DemoIds(QStringLiteral("BAD park G1 1")));
    // Only the start and the parent at the end are compared; what stands between them is left
    // open.
    EXPECT_TRUE(requests.value(1).startsWith(QStringLiteral("GAD 1 "))) << requests.value(1).toStdString();
    EXPECT_TRUE(requests.value(1).endsWith(QStringLiteral(" G1"))) << requests.value(1).toStdString();
    // The id of the new group is not known beforehand, so the check stops after the buddy.
    EXPECT_TRUE(requests.value(2).startsWith(DemoIds(QStringLiteral("BAD lee ")))) << requests.value(2).toStdString();
    EXPECT_FALSE(notices.contains(AllPresent));
}

TEST_F(MemberListOnLoopback, ARefusedFileSendsNothing)
{
    // Three ways to be refused: characters outside the Base64 alphabet, well-formed XML with
    // another Code, and XML that breaks off inside a tag. A null Message means that only the
    // opening words of the notice are compared.
    const struct
    {
        QByteArray File;
        const char *Message;
    } cases[] = {{"%%%", "멤버 목록 파일 정보가 올바르지 않습니다."},
                 {QByteArray("<Root><Messenger Name=\"Tavin Messenger\" Code=\"other\"/></Root>").toBase64(),
                  "해당 메신저의 멤버 목록 파일이 아닙니다. (Code)"},
                 {QByteArray("<Root><Messenger").toBase64(), nullptr}};
    for (const auto &c : cases) {
        // Without this the wait below would be met at once by the notice of the case before.
        notices.clear();
        // Opening for writing truncates the file, so the shared name leaves no bytes of a longer
        // earlier case behind.
        Import(WriteFile(QStringLiteral("bad.nbl"), c.File));
        ASSERT_TRUE(spinUntil([&] { return !notices.isEmpty(); }));
        if (c.Message)
            EXPECT_EQ(notices, QStringList{QString::fromUtf8(c.Message)});
        else
            EXPECT_TRUE(notices.value(0).startsWith(QString::fromUtf8("멤버 목록 가져오기가 실패했습니다. ")));
    }
    QTest::qWait(50);
    EXPECT_TRUE(requests.isEmpty());
}

// A save that cannot be written whole (a full disk, a file-size limit) keeps the list saved
// before and tells the person.
TEST_F(MemberListOnLoopback, ASaveThatFallsShortKeepsTheOldFileAndTellsThePerson)
{
    const QString path = dir.filePath(QStringLiteral("kept.nbl"));
    window->MemberLists().ChooseFile = [&](bool save, const QString &) {
        return save ? path : QString();
    };
    QAction *save = window->findChild<QAction *>(QStringLiteral("MI_Buddy_ListSave"));
    save->trigger();
    ASSERT_TRUE(spinUntil([&] { return notices.contains(QString::fromUtf8("멤버 목록이 저장되었습니다.")); }));
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray good = before.readAll();
    // The first file must be longer than the limit set below, or the second save would fit within
    // it and nothing would fail.
    ASSERT_GT(good.size(), 64);

    notices.clear();
    {
        // The limit covers the second save alone; the block ends it before the test waits and
        // reads the file again.
        ScopedFileSizeLimit limit(64);
        ASSERT_TRUE(limit.isActive());
        save->trigger();
    }
    ASSERT_TRUE(spinUntil([&] {
        // Matches part of a notice, so further text after the sentence does not matter.
        return !notices.filter(QString::fromUtf8("멤버 목록 저장이 실패했습니다.")).isEmpty();
    })) << notices.join(QLatin1Char('|')).toStdString();
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), good);
}

} // namespace
