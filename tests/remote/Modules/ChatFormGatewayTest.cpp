// A chat window in the test host's room through the test gateway: the host types a line, a second
// guest joins, and the window's own line reaches the host whole.
#include "core/RichEdit.h"
#include "remote/Lib/PortalTestSupport.h"
#include "remote/Modules/RdUserChatField.h"
#include "remote/Modules/rdChatForm.h"
#include "testserver/RemoteTestHost.h"
#include "fakes/LoopbackAddress.h"

#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

// The gateway, the host and both guests share this one address, so they all meet at the same
// listener.
const QString Address = orlin::test::Loopback(3);

// One guest's connection together with its chat module. Construction already activates the client,
// so the gateway must be listening and the account must exist before a Guest is made.
struct Guest
{
    explicit Guest(const QString &name)
        : portal(Address, name, true, false)
    {
        portal.client.AutoSyncEvents = true;
        // Access is granted to the host's name alone; a query from any other user is answered with
        // false. The answer is set before the client goes active, so no query can come in ahead of
        // it.
        module.OnQueryAccess = [](TRmtPModule *, const QString &user, bool &allow) { allow = user == QStringLiteral("hana"); };
        module.SetClient(&portal.client);
        portal.client.SetActive(true);
    }
    // Declared before the module, so it is destroyed after it and the client the module is linked
    // to outlives the module.
    PortalUser portal;
    TRmtPChat module;
};

} // namespace

TEST(ChatFormGateway, TheHostsLinesAndAnotherGuestShowAndOwnLinesGoOut)
{
    testserver::RemoteGateway gateway{{Address, testserver::RemoteGateway::DefaultPort, PortalCipher()}};
    testserver::RemoteGatewayPortal portal{gateway};
    ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
    // The accounts are added before anyone logs in; the host's password below has to follow the
    // same "pw-" plus name pattern.
    for (const char *name : {"vera", "mina", "hana"})
        portal.AddUser(QString::fromLatin1(name), QStringLiteral("pw-") + QString::fromLatin1(name));
    testserver::RemoteTestHost host({Address, testserver::RemoteGateway::DefaultPort, QStringLiteral("hana"),
                                     QStringLiteral("pw-hana"), PortalCipher(), QString()});
    // Pieces are joined because the window sends each typed key on its own: "o", "k" and the CR
    // add up to "ok\r". The handler is in place before the login, so no piece is missed.
    QString fromVera;
    host.Chat().On_ChatMessage = [&](TRmtPChat *, const QString &, const QString &user, const QString &piece) {
        if (user == QStringLiteral("vera"))
            fromVera += piece;
    };
    host.LogIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.Client().IsLoggedIn(); }, 8000));

    Guest vera(QStringLiteral("vera"));
    ASSERT_TRUE(vera.portal.log.WaitFor(QStringLiteral("Start"), 8000));
    // The form deletes itself once closed. The QPointer turns null then, which is what the wait
    // after close() looks for.
    QPointer<TrdChatForm> form = new TrdChatForm;
    form->Beep = [] {};
    form->myUI.SetUserName(QStringLiteral("hana"));
    form->myUI.SetModule(&vera.module);
    form->myUI.SetActive(true);
    // Keys typed before the chat is ready are not sent, so the test may not go on until this
    // holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ChatReady(); }, 15000));
    EXPECT_EQ(form->MyChatBox()->BoxName(), "vera");

    host.TypeLine(QStringLiteral("hi"));
    // A box exists only once its participant has shown up, so the pointer is tested before its
    // last line is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->UserBox("hana") && form->UserBox("hana")->LastLine() == "hi"; }, 15000));
    Guest mina(QStringLiteral("mina"));
    ASSERT_TRUE(mina.portal.log.WaitFor(QStringLiteral("Start"), 8000));
    // Opening the room takes effect at the host some time later; the member count must reach 2
    // before mina writes, or the line could come too early.
    mina.module.Open(QStringLiteral("hana"), nullptr);
    // A guest hears of others through what they write: a whole line arrives as one piece.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.Chat().RoomMemberCount() == 2; }, 15000));
    mina.module.Send(QStringLiteral("hana"), QStringLiteral("yo"), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->UserBox("mina") && form->UserBox("mina")->LastLine() == "yo"; }, 15000));

    for (const QChar c : QStringLiteral("ok\r"))
        form->FormKeyPress(c);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fromVera == QStringLiteral("ok\r"); }, 15000)) << fromVera.toStdString();
    const QString log = form->ChatLog()->toPlainText();
    // The log puts a speaker's name on one line and indents the text by three spaces below it. The
    // last entry spans both lines, so it also proves that vera's name stands directly above her
    // text.
    for (const char *line : {"hana has JOINED the Chat.", "   hi", "mina has JOINED the Chat.", "   yo", "vera:\n   ok"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line << " in " << log.toStdString();

    form->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 15000));
    // The guests go first, so nothing is still on its way to the host when it goes.
    mina.portal.client.SetActive(false);
    vera.portal.client.SetActive(false);
    // Gives the events of both departures time to be handled while the host is still logged in.
    QTest::qWait(300);
    host.LogOut();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.Client().IsLoggedIn(); }, 15000));
}
