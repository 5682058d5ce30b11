#pragma once
// A main window and the test service (web, dispatch and session servers) on a loopback address
// of the test's own, with the demo users; the login form is typed into as a person would.

#include "MainWindowFixture.h"
#include "Screenshot.h"
#include "client/LoginConnect.h"
#include "fakes/LoopbackAddress.h"
#include "history/DmHistory.h"
#include "platform/Registry.h"
#include "protocol/CSocket.h"
#include "testserver/LoginService.h"
#include "testserver/OrganisationFiles.h"
#include "testserver/UserDirectory.h"
#include "testserver/WebServer.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <stdexcept>

inline const QByteArray Identification = "vBb30VHmqHq9vmQqvgMx75ZDjSkyvSeSe5";

// The id the test service gives the demo user who signs in as login, as the real service does:
// the organisation code, a dot and the name.
inline QString DemoId(const QString &login)
{
    return QStringLiteral("ORG1.") + login;
}
// A text of protocol lines between the demo users with each sign-in name put as that user's id.
inline QString DemoIds(const QString &text)
{
    static const QRegularExpression names(QStringLiteral("\\b(kim|lee|park|boss)\\b"));
    return QString(text).replace(names, QStringLiteral("ORG1.\\1"));
}
inline QByteArray DemoIds(const QByteArray &text)
{
    return DemoIds(QString::fromUtf8(text)).toUtf8();
}
inline QByteArray DemoIds(const char *text)
{
    return DemoIds(QByteArray(text));
}

class LoginRoadFixture : public MainWindowFixture
{
protected:
    explicit LoginRoadFixture(QString address = orlin::test::Loopback(41))
        : address(std::move(address))
    {}

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        TCSocket::InitPrebuiltFrames(Identification);
        QString error;
        const QString users =
            qEnvironmentVariable("ORLIN_SOURCE_DIR") + QStringLiteral("/testserver/data/demo-users.json");
        ASSERT_TRUE(directory.Load(users, &error)) << error.toStdString();
        web = std::make_unique<testserver::WebServer>(testserver::WebServer::Options{address});
        Listening(web->Listen(), web->Error());
        testserver::OrganisationFiles::Publish(*web, directory);
        testserver::LoginService::Options options;
        options.Address = address;
        options.IdentificationText = Identification;
        service = std::make_unique<testserver::LoginService>(directory, options);
        Listening(service->Listen(), service->Error());
        UseServiceAtAddress();
    }
    // The window made next reaches the test service at address, with a history of its own.
    void UseServiceAtAddress()
    {
        adjustEnvironment = [this](TMainWindowEnvironment &env) {
            env.WebServer = address;
            env.NetworkAvailable = [] {
                return true;
            };
            env.MakeHistory = [] {
                auto history = std::make_unique<TDmHistory>([] { return UserInfo ? UserInfo->UserID : QString(); },
                                                            TDmHistory::Folders{DataRoot(AppInfo), AppInfo.AppDir});
                history->SetKeptRoot(platform::registryFolder());
                return history;
            };
        };
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        service.reset();
        web.reset();
    }

    // A server that cannot listen ends the test with its own message and nothing else: the
    // fixtures built on this one carry on with their set-up after it returns, so a failed
    // assertion here would be followed by faults of theirs.
    static void Listening(bool listens, const QString &error)
    {
        if (!listens)
            throw std::runtime_error(error.toStdString());
    }

    // The session service goes away, the messenger sees its connection drop, and a new service
    // listens at the same address; the countdown of the automatic sign-in is the test's to tick.
    void ServiceDropsAndComesBack()
    {
        window->ReLogin()->Tm_ReLogin()->setInterval(3600000); // the test is the clock
        service.reset();
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 1; }));
        testserver::LoginService::Options options;
        options.Address = address;
        options.IdentificationText = Identification;
        service = std::make_unique<testserver::LoginService>(directory, options);
        ASSERT_TRUE(service->Listen()) << service->Error().toStdString();
    }
    // The 30 seconds counted down, then the sign-in.
    void CountDownToTheSignInAgain()
    {
        for (int tick = 0; tick < 31; ++tick)
            window->ReLogin()->Tm_ReLoginTimer();
    }

    // The presence each sign-in announced in its last step, as the service heard them.
    QByteArrayList AnnouncedPresences() const
    {
        QByteArrayList presences;
        for (const QByteArray &body : service->SsBodies())
            if (body.startsWith("LOK "))
                presences << body.split(' ').value(1);
        return presences;
    }

    QLineEdit *Edit(const char *name) { return window->LoginForm()->findChild<QLineEdit *>(QLatin1String(name)); }
    TDmHistory *History() { return dynamic_cast<TDmHistory *>(window->DmHistory()); }

    // Types id and password into the login form and presses Enter there, as a person would.
    void TypeLogin(const QString &id, const QString &password)
    {
        ASSERT_NE(window->LoginForm(), nullptr);
        ASSERT_TRUE(window->LoginForm()->isVisible());
        Edit("Edt_ID")->clear();
        Edit("Edt_PW")->clear();
        QTest::keyClicks(Edit("Edt_ID"), id);
        QTest::keyClicks(Edit("Edt_PW"), password);
        window->LoginForm()->BImg_LoginClick();
    }

    QString address;
    testserver::UserDirectory directory;
    std::unique_ptr<testserver::WebServer> web;
    std::unique_ptr<testserver::LoginService> service;
};
