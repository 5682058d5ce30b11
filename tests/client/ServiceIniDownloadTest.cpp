// The service-INI download with its tries, the version decision and the updater start.

#include "client/ServiceIniDownload.h"
#include "core/IniMessengerInfo.h"
#include "core/UserInfo.h"
#include "fakes/RecordingMainWindow.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs the service-INI check against a scripted downloader and a host that records each call as a
// line of text. A test queues its answers, starts the check and spins the event loop until the
// retry timer stops, then compares the recorded calls in order. The file's values are weighed
// against the user's install version and count and the program version, which leads to a
// connection, a question, an updater start or a logout. This constant matches the fixture's user
// exactly, so unchanged it means that no update is due.
const QByteArray GoodIni = "[Service]\r\nState=Y\r\n"
                           "[Update]\r\nInstallVer=812\r\nCurrentCount=5\r\nMustCount=3\r\n"
                           "[DSList]\r\nCount=1\r\nDS_0=127.0.0.1\r\n"
                           "[FSList]\r\nCount=1\r\nFS_0=127.0.0.1\r\n"
                           "[TFSList]\r\nCount=1\r\nTFS_0=127.0.0.1\r\n"
                           "[RootPathInfo]\r\nUpdate=http://web/update\r\n"
                           "[FilePathInfo]\r\nAttach=http://web/attach/\r\n";

// Stands in for the program around the check. Every call is appended to one list, so the tests can
// compare the order of the steps as well as their arguments.
class FakeHost : public ServiceIniHost
{
public:
    QStringList calls;
    bool answerYes = false;
    QString argumentsFile; // where StartProgram's stub leaves its argument list

    void Logout(bool showLoginForm) override { calls << QStringLiteral("Logout %1").arg(showLoginForm); }
    void PostShowMessage(const QString &caption, const QString &text) override
    {
        calls << QStringLiteral("Post ") + caption + QLatin1Char('|') + text;
    }
    void ShowInformation(const QString &caption, const QString &text) override
    {
        calls << QStringLiteral("Show ") + caption + QLatin1Char('|') + text;
    }
    bool AskYesNo(const QString &caption, const QString &text) override
    {
        calls << QStringLiteral("Ask ") + caption + QLatin1Char('|') + text;
        return answerYes;
    }
    void HashPasswordAndConnect() override { calls << QStringLiteral("HashPasswordAndConnect"); }
    void SetBuddyStateRefresh(int use, int intervalMs) override
    {
        calls << QStringLiteral("Refresh %1 %2").arg(use).arg(intervalMs);
    }
    void HideMainWindow() override { calls << QStringLiteral("Hide"); }
    void ParkLoginForUpdate() override { calls << QStringLiteral("Park"); }
    void TerminateApplication() override { calls << QStringLiteral("Terminate"); }
    // Really runs the program and waits for its end, so the stub's argument file is complete when
    // this returns. Only the file name is recorded because the temporary folder differs from run
    // to run. An exit code other than 0 counts as a failed start.
    bool StartProgram(const QString &program, const QStringList &arguments) override
    {
        calls << QStringLiteral("Start ") + program.section(QLatin1Char('/'), -1);
        return QProcess::execute(program, arguments) == 0;
    }
};

// Answers each download from a script: a body to write, or an error.
class ScriptedDownloader : public IniDownloader
{
public:
    // Taken from the front, one for each Get. nullopt is a failed download, and so is an exhausted
    // list, so a surplus try shows up as an error instead of blocking.
    QList<std::optional<QByteArray>> answers;
    int gets = 0;
    bool aborted = false;
    void Get(const QString &url, int port) override
    {
        ++gets;
        lastUrl = url;
        lastPort = port;
        const auto answer = answers.isEmpty() ? std::nullopt : answers.takeFirst();
        if (!answer) {
            emit Error();
            return;
        }
        // Both signals are emitted inside Get, so the check has handled the answer before Get
        // returns.
        emit Done(*answer);
    }
    void Abort() override { aborted = true; }
    QString lastUrl;
    int lastPort = 0;
};

class ServiceIniDownloadTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    RecordingMainWindow mainWindow;
    FakeHost host;
    TUserInfo user{QFont(), QString()};
    TIniMessengerInfo ini{user, mainWindow};
    ScriptedDownloader downloader;
    // Declared last so that it is destroyed first, before the host, settings, user and downloader
    // it was built on.
    std::unique_ptr<TServiceIniDownload> check;

    void SetUp() override
    {
        ini.URL = TIniMessengerInfo::MakeURL(QStringLiteral("127.0.0.9"));
        // Reports no modifier keys, so a key held down on the test machine cannot influence the
        // run.
        ini.KeyboardModifiers = [] {
            return Qt::KeyboardModifiers();
        };
        // The same numbers as in GoodIni, and 7.8.5 below fits the count 5. A test that wants an
        // update lowers one of these values.
        user.InstallVer = 812;
        user.CurrentCount = 5;
        check = std::make_unique<TServiceIniDownload>(
            host, ini, user, downloader,
            TServiceIniDownload::Settings{dir.path() + QStringLiteral("/"), QStringLiteral("7.8.5")});
        // With an interval of 0 the next try starts on the next pass of the event loop instead of
        // after a real wait.
        check->Tm_UpdateCheck()->setInterval(0);
    }

    // Runs the check until it leaves the download phase.
    void Run()
    {
        check->StartServiceIniDownload();
        // Each round lets events run for about a millisecond. The limit of 100 rounds ends the
        // loop even if the timer never stops, and the checks that follow then fail instead of the
        // test hanging.
        for (int i = 0; i < 100 && check->Tm_UpdateCheck()->isActive(); ++i) {
            QEventLoop loop;
            QTimer::singleShot(1, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }

    // Writes a shell script in place of the updater. It puts its arguments one per line into
    // args.txt beside itself, so a copy started from the same folder leaves them where
    // StubArguments looks.
    void WriteStub(const QString &name)
    {
        QFile stub(dir.filePath(name));
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
        stub.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n");
        stub.close();
        // Without the execute permission the script could not be started as a program.
        stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList StubArguments()
    {
        QFile file(dir.filePath(QStringLiteral("args.txt")));
        // No file means the stub never ran, which gives an empty list. Dropping empty parts
        // removes the piece after the last line break, but would also hide an empty argument.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

TEST_F(ServiceIniDownloadTest, AGoodFileReadsTheRefreshSettingsAndGoesOnToTheDispatchServer)
{
    downloader.answers = {GoodIni + "[RequestBSN]\r\nUse=1\r\nInterval=30000\r\n"};
    Run();
    EXPECT_EQ(downloader.lastUrl, QStringLiteral("http://127.0.0.9:6935/orlin/os/windows/service.ini"));
    EXPECT_EQ(downloader.lastPort, 6935);
    // The refresh settings are passed on before the connection is started.
    EXPECT_EQ(host.calls, (QStringList{"Refresh 1 30000", "HashPasswordAndConnect"}));
    // A successful download sets the count back, so a later login has all its tries again.
    EXPECT_EQ(check->Tries(), 0);
}

TEST_F(ServiceIniDownloadTest, FailedTriesAreRetriedAndTheFifthStartEndsTheLoginWithTheText)
{
    // An error, an empty file, a file without sections and an error: four tries, then the text.
    downloader.answers = {std::nullopt, QByteArray(), QByteArray("x=1\r\n"), std::nullopt, GoodIni};
    Run();
    // The good answer in fifth place is never fetched: after four failures the next start gives up
    // before it downloads.
    EXPECT_EQ(downloader.gets, 4);
    ASSERT_EQ(host.calls.size(), 3);
    EXPECT_EQ(host.calls[1], QStringLiteral("Logout 1"));
    const QString text = host.calls[2];
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("Post Tavin군 메신저| 올바른 접속 정보를 수신하지 못했습니다.\r\n\r\n< 사용자 조치방법 >\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n     6) X 표시에서 마우스 우측 버튼 클릭하여 \"허가\" 선택\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(
        "     8) 적용 버튼 클릭\r\n\r\n위의 조치방법으로 해결되지 않는 경우, 관리자에게 연락바랍니다.")));
    // Only the beginning, one step and the end of the text are compared above; the number of line
    // breaks guards the shape of the rest.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 17);
    // Only the file without sections was read; without [RequestBSN] the refresh stays off at 15 seconds.
    EXPECT_EQ(host.calls[0], QStringLiteral("Refresh 0 15000"));
}

TEST_F(ServiceIniDownloadTest, AnEmptyAnswerDoesNotCountAndALogoutStopsTheTries)
{
    downloader.answers = {GoodIni};
    check->StartServiceIniDownload();
    // The handler is called directly and no events run in this test, so the timer cannot fire by
    // itself. An empty body must leave it active, ready for the next try.
    check->HTTPGet_MessengerIniDone(QByteArray());
    EXPECT_TRUE(check->Tm_UpdateCheck()->isActive());
    check->Stop();
    EXPECT_TRUE(downloader.aborted);
    EXPECT_FALSE(check->Tm_UpdateCheck()->isActive());
}

TEST_F(ServiceIniDownloadTest, AMissingUpdateValueLogsOutWithTheMessageAndKeepsRunning)
{
    QByteArray noMust = GoodIni;
    // Without this line the file has no MustCount, one of the values the update decision needs.
    noMust.replace("MustCount=3\r\n", "");
    downloader.answers = {noMust};
    Run();
    // The first call, the refresh settings, is skipped here. No Terminate follows the message, so
    // the program stays open at the login form.
    EXPECT_EQ(host.calls.mid(1),
              (QStringList{"Logout 1", "Post Tavin군 메신저|업데이트 정보가 유효하지 않습니다. 잠시 후 다시 "
                                       "시도하세요.\r\n상황이 지속될 경우에는 관리자에게 연락바랍니다."}));
}

TEST_F(ServiceIniDownloadTest, AnOversizedFileIsAFailedDownloadNotTheProgramsEnd)
{
    // One byte more than 4 MiB, that is 4194305 bytes.
    const QByteArray oversized(4 * 1024 * 1024 + 1, 'x'); // above the reader's size limit
    downloader.answers = {oversized, oversized, GoodIni};
    Run();
    EXPECT_EQ(downloader.gets, 3) << "retried like a failed download";
    // A single refresh call shows that the two oversized files never got as far as having their
    // settings read.
    EXPECT_EQ(host.calls, (QStringList{"Refresh 0 15000", "HashPasswordAndConnect"}));
    // Looks at mainWindow rather than host because that is the object the INI reader was given.
    EXPECT_TRUE(mainWindow.Calls.filter(QStringLiteral("Terminate")).isEmpty());

    host.calls.clear();
    downloader.answers = {oversized, oversized, oversized, oversized};
    Run();
    ASSERT_EQ(host.calls.size(), 2);
    EXPECT_EQ(host.calls[0], QStringLiteral("Logout 1"));
    EXPECT_TRUE(host.calls[1].contains(TServiceIniDownload::DownloadFailedText));
    EXPECT_TRUE(mainWindow.Calls.filter(QStringLiteral("Terminate")).isEmpty());
}

TEST_F(ServiceIniDownloadTest, TheRefreshIntervalIsNeverBelowFiveSeconds)
{
    downloader.answers = {GoodIni + "[RequestBSN]\r\nUse=1\r\nInterval=1\r\n"};
    Run();
    // The file asks for 1 ms and gets the lower limit of 5000; the 30000 of the earlier test
    // passes unchanged.
    EXPECT_EQ(host.calls.first(), QStringLiteral("Refresh 1 5000"));
}

TEST(UpdateDecisionTest, Table)
{
    // In the rows, -1 stands for a missing value. The install version is compared first: 811
    // against 812 is a full update even though the count 9 is above 5. With equal versions, the
    // count 4 against 5 gives a part update. With equal counts, the last number of the program
    // version decides: 4 in 7.8.4 is below 5, so the user is asked.
    const struct
    {
        int installVer, currentCount, iniInstallVer, iniCurrentCount, iniMustCount;
        const char *version;
        UpdateDecision expected;
    } cases[] = {
        {812, 5, 812, 5, -1, "7.8.5", UpdateDecision::InvalidValues},
        {812, 5, -1, 5, 3, "7.8.5", UpdateDecision::InvalidValues},
        {811, 9, 812, 5, 3, "7.8.5", UpdateDecision::FullUpdate},
        {812, 4, 812, 5, 3, "7.8.5", UpdateDecision::PartUpdate},
        {812, 5, 812, 5, 3, "7.8.4", UpdateDecision::AskRepeatUpdate},
        {812, 5, 812, 5, 3, "7.8.5", UpdateDecision::Continue},
        {812, 5, 812, 5, 3, "7.8.6", UpdateDecision::Continue},
        {812, 6, 812, 5, 3, "7.8.0", UpdateDecision::Continue}, // registry count above the file's
        {813, 5, 812, 5, 3, "7.8.5", UpdateDecision::Continue},
        {812, 5, 812, 5, 3, "8.0.0", UpdateDecision::Continue}, // no 7.8 release number
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecideUpdate(c.installVer, c.currentCount, c.iniInstallVer, c.iniCurrentCount, c.iniMustCount,
                               QString::fromLatin1(c.version)),
                  c.expected)
            << c.installVer << ' ' << c.currentCount << ' ' << c.version;
}

TEST_F(ServiceIniDownloadTest, TheUpdaterRunsFromACopyWithItsArgumentsAndTheProgramEnds)
{
    WriteStub(QStringLiteral("launcher.exe"));
    user.InstallVer = 700; // behind: full update
    downloader.answers = {GoodIni};
    Run();
    // The address in the file has no slash at its end, but the updater receives it with one.
    EXPECT_EQ(StubArguments(),
              (QStringList{"-o", "full", "-i", "1", "-v", "812", "-c", "5", "-m", "3", "-p", "http://web/update/"}));
    EXPECT_EQ(host.calls.mid(1), (QStringList{"Hide", "Start launcher1.exe", "Park"}));
    // The stored install version is no longer the 700 set above but 1, the same value the updater
    // got after -i.
    EXPECT_EQ(user.InstallVer, 1);
    EXPECT_EQ(check->Tm_Terminate()->interval(), 100);
    EXPECT_TRUE(check->Tm_Terminate()->isActive());
    // Calls the timer's handler directly instead of waiting the 100 ms. Up to here the program had
    // only been hidden and the login parked.
    check->Tm_TerminateTimer();
    EXPECT_EQ(host.calls.last(), QStringLiteral("Terminate"));
}

TEST_F(ServiceIniDownloadTest, TheRepeatQuestionStartsAPartUpdateOnYesAndContinuesOnNo)
{
    WriteStub(QStringLiteral("launcher.exe"));
    // The version is fixed when the check is built, so a program at 7.8.4 needs a new one, and its
    // new timer needs the interval of 0 again.
    check = std::make_unique<TServiceIniDownload>(
        host, ini, user, downloader,
        TServiceIniDownload::Settings{dir.path() + QStringLiteral("/"), QStringLiteral("7.8.4")});
    check->Tm_UpdateCheck()->setInterval(0);
    const QString question =
        QStringLiteral("Ask Tavin군 메신저|통합메신저 업데이트를 실패하였습니다.\r\n메신저 업데이트를 "
                       "다시 진행하시겠습니까?\r\n");
    downloader.answers = {GoodIni};
    Run();
    // Declining changes nothing in the user's values, so the login goes on and the second run
    // below meets the same question.
    EXPECT_EQ(host.calls.mid(1), (QStringList{question, "HashPasswordAndConnect"}));

    host.calls.clear();
    host.answerYes = true;
    downloader.answers = {GoodIni};
    Run();
    EXPECT_EQ(host.calls.mid(1), (QStringList{question, "Hide", "Start launcher1.exe", "Park"}));
    EXPECT_EQ(StubArguments().mid(0, 2), (QStringList{"-o", "part"}));
}

TEST_F(ServiceIniDownloadTest, AMissingUpdaterEndsTheProgramWithItsMessage)
{
    // A count of 1 against the file's 5 makes a part update due, but no stub was written, so there
    // is no updater to start.
    user.CurrentCount = 1;
    downloader.answers = {GoodIni};
    Run();
    // Neither Hide nor Start is recorded: the absence is noticed before the window is hidden or
    // anything is launched.
    EXPECT_EQ(
        host.calls.mid(1),
        (QStringList{"Show Tavin군 메신저|업데이트 실행 파일이 존재하지 않습니다. 프로그램을 새로 설치하시길 바랍니다.",
                     "Terminate"}));
}

} // namespace
