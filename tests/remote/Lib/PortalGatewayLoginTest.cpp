// The test gateway's logins as the portal clients meet them: the stored parameters come back as
// the record the clients read (access flag and both lists, empty ones included), a second login
// under a name in use is refused while the first still calls and takes the name over once it went
// quiet, and the others hear of the old login's end and the new one.
#include "remote/Lib/PortalTestSupport.h"

#include "fakes/LoopbackAddress.h"

#include <gtest/gtest.h>

namespace {

const QString Address = orlin::test::Loopback(40);

// The parameters record a client was given, as (field, kind, content) texts.
QStringList Fields(const TRmtRecord &record)
{
    QStringList fields;
    for (qsizetype i = 0; i < record.GetFieldCount(); ++i) {
        const QString name = record.GetFieldName(i);
        const TRmtValueObject *value = record.GetObject(name);
        if (const auto *list = dynamic_cast<const TRmtRecord *>(value)) {
            QStringList names;
            for (qsizetype k = 0; k < list->GetFieldCount(); ++k)
                names << list->GetFieldName(k);
            fields << QStringLiteral("%1={%2}").arg(name, names.join(','));
        } else {
            fields << QStringLiteral("%1=%2").arg(name, record.GetBoolean(name) ? "T" : "F");
        }
    }
    return fields;
}

} // namespace

TEST(PortalGatewayLogin, StoredParametersComeAsTheAccessRecord)
{
    testserver::RemoteGateway gateway{{Address, testserver::RemoteGateway::DefaultPort, PortalCipher()}};
    ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
    testserver::RemoteGatewayPortal portal{gateway};
    portal.AddUser(QStringLiteral("anna"), QStringLiteral("pw-anna"));

    QStringList seen;
    const auto login = [&](const std::function<void(TRmtHttpPortalClient &)> &change) {
        PortalUser anna(Address, QStringLiteral("anna"), true, false);
        anna.client.GwStoreParams = true;
        anna.client.OnParams = [&](TAbsPortalClient *, TRmtValue *data) {
            if (data && data->GetRecord())
                seen = Fields(*data->GetRecord());
            anna.log.Add(QStringLiteral("Params"));
        };
        anna.client.SetActive(true);
        EXPECT_TRUE(anna.log.WaitFor(QStringLiteral("Params"), 8000)) << anna.log.Entries().join(' ').toStdString();
        EXPECT_TRUE(anna.log.WaitFor(QStringLiteral("Start"), 8000)) << anna.log.Entries().join(' ').toStdString();
        if (change) {
            change(anna.client);
            EXPECT_TRUE(QTest::qWaitFor([&] { return portal.Calls().count(QStringLiteral("User.Add")) == 1; }, 8000));
        }
        anna.client.SetActive(false);
        EXPECT_TRUE(anna.log.WaitFor(QStringLiteral("LogOut"), 8000)) << anna.log.Entries().join(' ').toStdString();
    };
    // Never stored: the defaults, both lists there and empty.
    login({});
    EXPECT_EQ(seen, QStringList({"RestrictAccess=F", "AllowUsers={}", "SuperUsers={}"}));
    login([](TRmtHttpPortalClient &client) {
        client.SetGRestrictAccess(true);
        client.GUsers().Add(QStringLiteral("bob"));
    });
    login({});
    EXPECT_EQ(seen, QStringList({"RestrictAccess=T", "AllowUsers={bob}", "SuperUsers={}"}));
}

TEST(PortalGatewayLogin, ANameInUseIsRefusedUntilItsLoginWentQuiet)
{
    testserver::RemoteGateway gateway{{Address, testserver::RemoteGateway::DefaultPort, PortalCipher()}};
    ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
    testserver::RemoteGatewayPortal portal{gateway};
    for (const char *name : {"host", "watcher"})
        portal.AddUser(QString::fromLatin1(name), QStringLiteral("pw-") + QString::fromLatin1(name));

    PortalUser watcher(Address, QStringLiteral("watcher"), false, true);
    watcher.client.SetActive(true);
    ASSERT_TRUE(watcher.log.WaitFor(QStringLiteral("Start"), 8000));
    PortalUser first(Address, QStringLiteral("host"), true, false);
    first.client.SetActive(true);
    ASSERT_TRUE(first.log.WaitFor(QStringLiteral("Start"), 8000));
    ASSERT_TRUE(watcher.log.WaitFor(QStringLiteral("UserLoggedIn host"), 8000));

    // The first login still calls: the second is refused and changes nothing.
    PortalUser second(Address, QStringLiteral("host"), true, false);
    second.client.SetActive(true);
    ASSERT_TRUE(second.log.WaitFor(QStringLiteral("FatalError"), 8000)) << second.log.Entries().join(' ').toStdString();
    EXPECT_TRUE(second.log.Entries().contains(QStringLiteral("FatalError User \"host\" is already logged in.")))
        << second.log.Entries().join(' ').toStdString();
    EXPECT_TRUE(first.client.IsLoggedIn());
    second.client.SetActive(false);

    // Gone quiet, the name is taken over: the watcher hears the old login end and the new one come.
    portal.LoginStaleMs = 1;
    watcher.log.Clear();
    PortalUser third(Address, QStringLiteral("host"), true, false);
    third.client.SetActive(true);
    ASSERT_TRUE(third.log.WaitFor(QStringLiteral("Start"), 8000)) << third.log.Entries().join(' ').toStdString();
    ASSERT_TRUE(watcher.log.WaitFor(QStringLiteral("UserLoggedIn host"), 8000));
    EXPECT_EQ(watcher.log.Entries().mid(0, 2), QStringList({"UserLoggedOut host", "UserLoggedIn host"}));
    // The first login's next call is answered as logged out.
    EXPECT_TRUE(first.log.WaitFor(QStringLiteral("Error LOGGED OUT"), 30000))
        << first.log.Entries().join(' ').toStdString();
    third.client.SetActive(false);
    watcher.client.SetActive(false);
    first.client.SetActive(false);
    QTest::qWait(100);
}
