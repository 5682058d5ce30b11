// The test service's web server: service INI, failures on request, certificate page.

#include "testserver/WebServer.h"
#include "core/IniMessengerInfo.h"
#include "core/UserInfo.h"
#include "fakes/LoopbackAddress.h"
#include "fakes/RecordingMainWindow.h"
#include "platform/Http.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

// Starts the web server on a loopback address and queries it over real HTTP with the platform
// client. The service INI is not only compared as text but also loaded by the messenger's own
// reader, so server and reader are checked against each other. The remaining tests set files or an
// account on the running server and check which status each path then gives.
const QString Address = orlin::test::Loopback(41);

class WebServerTest : public ::testing::Test
{
protected:
    testserver::WebServer web{{Address, testserver::WebServer::DefaultPort}};
    // A failed assertion here keeps the test body from running, so no test queries a server that
    // is not listening.
    void SetUp() override { ASSERT_TRUE(web.Listen()) << web.Error().toStdString(); }

    // The port is written out as 6935, so the server's default port has to stay equal to it.
    platform::HttpResponse Get(const QString &pathAndQuery)
    {
        platform::HttpRequest request;
        request.Url = QUrl(QStringLiteral("http://%1:6935%2").arg(Address, pathAndQuery));
        request.TimeoutMs = 3000;
        return platform::httpRequest(request);
    }
};

TEST_F(WebServerTest, TheServiceIniIsServedAndReadsAsACurrentServiceOnTheSameAddress)
{
    // The next two requests get 500 and the third gets the file. Failed requests count too, hence
    // 3 below.
    web.FailServiceIni(2);
    EXPECT_EQ(Get(testserver::WebServer::ServiceIniPath).Status, 500);
    EXPECT_EQ(Get(testserver::WebServer::ServiceIniPath).Status, 500);
    const auto answer = Get(QStringLiteral("/orlin/os/windows/service.ini"));
    ASSERT_EQ(answer.Status, 200);
    EXPECT_EQ(web.ServiceIniRequests(), 3);
    EXPECT_TRUE(answer.Body.startsWith("[Service]\r\nState=Y\r\n"));

    // Catches the organisation list that Load passes to the main window, so it can be compared
    // afterwards.
    struct : RecordingMainWindow
    {
        QStringList organisations;
        void LoadOrganizationList(const QStringList &section) override { organisations = section; }
    } mainWindow;
    TUserInfo user{QFont(), QString()};
    TIniMessengerInfo ini(user, mainWindow);
    // Fixed to no modifier, so a key held down during the run cannot influence the load.
    ini.KeyboardModifiers = [] {
        return Qt::KeyboardModifiers();
    };
    ASSERT_EQ(ini.Load(answer.Body), TIniMessengerInfo::lrOk);
    EXPECT_EQ(ini.DSList, QStringList{Address});
    EXPECT_EQ(ini.MSList, QStringList{Address});
    EXPECT_EQ(std::tuple(ini.InstallVer, ini.CurrentCount, ini.MustCount), std::tuple(1, 1, 1));
    EXPECT_EQ(user.RootPathInfo.Update, QStringLiteral("http://%1:6935/orlin/update/").arg(Address));
    EXPECT_EQ(mainWindow.organisations,
              (QStringList{QStringLiteral("NUM_ORG=1"), QStringLiteral("ORG_NAME1=오린 주식회사"),
                           QStringLiteral("ORG_CODE1=ORG1"), QStringLiteral("SERVER_NO1=1")}));

    EXPECT_EQ(Get(QStringLiteral("/nothing")).Status, 404);
    web.SetFile(QStringLiteral("/orlin/plugin.ini"), "x");
    // The query is not part of the file's key: "?v=1" still finds the file set without it.
    EXPECT_EQ(Get(QStringLiteral("/orlin/plugin.ini?v=1")).Body, QByteArray("x"));
}

TEST_F(WebServerTest, WithAnAccountOnlyTheServiceIniAndThePlugInListsAreServedWithoutCredentials)
{
    // From here on a path needs credentials unless it is one of the exempt ones. The same
    // notice.ini gives 401 without them and its content with them.
    web.SetAccount(QStringLiteral("web"), QStringLiteral("secret"));
    web.SetFile(QStringLiteral("/orlin/etc/notice.ini"), "n");
    EXPECT_EQ(Get(testserver::WebServer::ServiceIniPath).Status, 200);
    EXPECT_EQ(Get(testserver::WebServer::PlugInCataloguePath).Status, 200);
    EXPECT_EQ(Get(QStringLiteral("/orlin/etc/notice.ini")).Status, 401);
    platform::HttpRequest request;
    request.Url = QUrl(QStringLiteral("http://%1:6935/orlin/etc/notice.ini").arg(Address));
    request.User = QStringLiteral("web");
    request.Password = QStringLiteral("secret");
    request.TimeoutMs = 3000;
    EXPECT_EQ(platform::httpRequest(request).Body, QByteArray("n"));
}

TEST_F(WebServerTest, TheCertificatePageSendsOnlyACodeAndOnlyToTheLoopbackInterface)
{
    // The state decodes to ab"c. Its quote must come back as &quot;, or it would end the value
    // attribute early.
    const auto page = Get(QStringLiteral("/epki/index?return=http%3A%2F%2F127.0.0.1%3A5000%2F&state=ab%22c"));
    ASSERT_EQ(page.Status, 200);
    EXPECT_TRUE(page.Body.contains("action=\"http://127.0.0.1:5000/\""));
    EXPECT_TRUE(page.Body.contains("value=\"ab&quot;c\""));
    EXPECT_TRUE(page.Body.contains("name=\"cmpCode\""));
    EXPECT_FALSE(page.Body.contains("password"));

    // Refused in turn: a foreign host, a scheme other than http, an empty target, and a loopback
    // address that carries user information.
    for (const char *back :
         {"http%3A%2F%2Fexample.org%2F", "file%3A%2F%2F%2Fetc%2Fpasswd", "", "http%3A%2F%2Fuser%3Apw%40127.0.0.1%2F"})
        EXPECT_EQ(Get(QStringLiteral("/epki/index?return=") + QLatin1String(back)).Status, 400) << back;
}

} // namespace
