// kim signs in while the temporary folder of his data folder, where downloads landed, lies on a
// full disk: at the start, again after the sign-out a later start of the program asks for
// ("/logout"), and automatically after the service dropped the session. The service settings and
// the organisation chart are read from what the web server sent, so the full disk never passes
// for a network fault and the chart is there each time. A first sign-in with the whole data
// folder full goes on too: its history waits for room, and says so.
#include "LaterStart.h"
#include "LoginRoadFixture.h"
#include "client/BuddyTreeModel.h"
#include "client/ServiceIniDownload.h"
#include "client/TeamChart.h"
#include "core/uNotifyPopup.h"
#include "fakes/LoopbackAddress.h"
#include "fakes/SmallFileSystem.h"
#include "history/DmHistory.h"
#include "platform/Programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <chrono>

namespace {

class FullDataFolderSignIn : public LoginRoadFixture
{
protected:
    FullDataFolderSignIn()
        : LoginRoadFixture(orlin::test::Loopback(226))
    {}

    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        if (!disk.isMounted())
            GTEST_SKIP() << disk.error().toStdString();
        ASSERT_TRUE(QDir().mkpath(DataDir()));
        ASSERT_TRUE(QFile::link(disk.path(), DataDir() + QStringLiteral("temp")));
        ASSERT_TRUE(disk.fill());
        programPath = BuiltOrlin();
        ASSERT_FALSE(programPath.isEmpty()) << "the program is built beside the tests";
    }

    void SignInFromTheForm()
    {
        TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
        EXPECT_TRUE(SignedIn()) << notices.join('\n').toStdString();
    }
    // Waits for the sign-in, or for the text that gave up on it.
    bool SignedIn()
    {
        spinUntil([&] {
            return UserInfo->LoginState == 2 || notices.join('\n').contains(TServiceIniDownload::DownloadFailedText);
        });
        return UserInfo->LoginState == 2;
    }

    SmallFileSystem disk{1024 * 1024};
    QByteArray output;
};

// The organisation chart came with the sign-in: kim is in its tree, and no chart failure was told.
void ExpectTheChart(const QStringList &notices, TFrm_Main_Orlin &window)
{
    EXPECT_TRUE(
        spinUntil([&] { return window.TeamChart()->TeamModel()->IndexesOfPerson("ORG1.kim").size() == 1; }, 5000))
        << notices.join('\n').toStdString();
    EXPECT_FALSE(notices.join('\n').contains(QStringLiteral("조직도"))) << notices.join('\n').toStdString();
}

TEST_F(FullDataFolderSignIn, AtTheStartAfterALogoutAndAgainAfterALostConnection)
{
    platform::NamedMutex firstStart(QString::fromLatin1(ProgramEntry::MutexName));
    ASSERT_TRUE(firstStart.isHeld());
    Create();
    SignInFromTheForm();
    if (HasFatalFailure() || UserInfo->LoginState != 2)
        return;
    EXPECT_LT(disk.freeBytes(), 4096) << "the disk stayed full";
    ExpectTheChart(notices, *window);

    EXPECT_EQ(RunLaterStart(dir, {QStringLiteral("/logout"), QStringLiteral("kim"), QStringLiteral("1")}, output), 0)
        << output.constData();
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 0 && window->LoginForm()->isVisible(); }));
    SignInFromTheForm();
    if (HasFatalFailure() || UserInfo->LoginState != 2)
        return;
    ExpectTheChart(notices, *window);

    // The service goes away and comes back; the countdown signs in again by itself.
    ServiceDropsAndComesBack();
    ASSERT_FALSE(HasFatalFailure());
    CountDownToTheSignInAgain();
    EXPECT_TRUE(SignedIn()) << notices.join('\n').toStdString();
    EXPECT_TRUE(service->LoggedIn().contains(QStringLiteral("kim")));
    EXPECT_FALSE(window->LoginForm()->isVisible());
    ExpectTheChart(notices, *window);
}

// The full disk hides no fault of the chart itself: a member file the service serves broken is
// still told by its own code.
TEST_F(FullDataFolderSignIn, ABrokenChartIsStillToldByItsOwnCode)
{
    const QString member = testserver::OrganisationFiles::MemberPath(directory);
    const QString xml = member.section('/', -1).replace(QStringLiteral(".zip"), QStringLiteral(".xml"));
    web->SetFile(member, testserver::OrganisationFiles::MakeZip({{xml.toUtf8(), "<Member UID="}}));
    Create();
    SignInFromTheForm();
    const QString told = QStringLiteral("조직도 부서원정보 가져오기가 실패했습니다. 다시 로그인 해보시기 바랍니다.\r\n"
                                        "상황이 지속될 경우에는 관리자에게 연락바랍니다. (22)");
    EXPECT_TRUE(spinUntil([&] { return notices.contains(told); }, 5000)) << notices.join('\n').toStdString();
    EXPECT_EQ(notices.filter(QStringLiteral("조직도")).size(), 1) << notices.join('\n').toStdString();
}

} // namespace

namespace {

// kim's first sign-in on this computer, with his whole data folder on a full disk of 1 KiB
// blocks: not even the folder of his history can be made.
class FirstSignInOnAFullDataFolder : public LoginRoadFixture
{
protected:
    FirstSignInOnAFullDataFolder()
        : LoginRoadFixture(orlin::test::Loopback(227))
    {}

    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        if (!disk.isMounted())
            GTEST_SKIP() << disk.error().toStdString();
        const QString data = DataDir().chopped(1);
        ASSERT_TRUE(QDir().mkpath(disk.path() + QStringLiteral("/data")));
        ASSERT_TRUE(!QFileInfo::exists(data) || QDir().rmdir(data));
        ASSERT_TRUE(QFile::link(disk.path() + QStringLiteral("/data"), data));
        ASSERT_TRUE(disk.fill());
    }

    SmallFileSystem disk{4 * 1024 * 1024, SmallFileSystem::Kind::Ext4SmallBlocks};
};

} // namespace

TEST_F(FirstSignInOnAFullDataFolder, GoesOnSaysTheDiskIsFullAndOpensTheHistoryOnceThereIsRoom)
{
    Create();
    History()->SetRetryInterval(std::chrono::milliseconds(100));
    TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
    EXPECT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << notices.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(DataDir() + QStringLiteral("history")));
    const auto told = [] {
        for (TFrm_NotifyPopup *popup : TFrm_NotifyPopup::Popups())
            if (popup->isVisible() && popup->Lbl_Message->text().contains(QStringLiteral("디스크 공간이 부족")))
                return true;
        return false;
    };
    EXPECT_TRUE(spinUntil(told, 5000)) << notices.join('\n').toStdString();
    ExpectTheChart(notices, *window);

    disk.release();
    EXPECT_TRUE(spinUntil([&] { return History()->IsOpen(); }, 5000));
    EXPECT_EQ(UserInfo->LoginState, 2);
    EXPECT_FALSE(notices.join('\n').contains(QStringLiteral("대화 기록을 열지 못했습니다")));
}
