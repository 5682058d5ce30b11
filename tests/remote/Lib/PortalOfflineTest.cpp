// The portal client and modules without a gateway: answers and results handed in directly.
#include "PortalTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Packs code text the way the data items of a gateway answer arrive, so HandleGetAnswer has to
// inflate it before parsing.
QByteArray Block(const QByteArray &code)
{
    return ZCompress_str(code, TRmtCompressLevel::cDefault);
}

// Gives each test a client that has no connection, with its events and the data reaching its
// module written to one log in the order they occur.
class PortalOfflineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client.SetLoginUserName(QStringLiteral("anna"));
        PortalUser::LogEvents(client, log);
        module.SetClient(&client);
    }
    // Declared first so that it is destroyed last: the client's handlers and the module both hold
    // references to it.
    EventLog log;
    TRmtPortalCli client;
    RecordingModule module{log};
};

} // namespace

TEST(PortalModules, ListKeepsEachModuleOnceAtTheEnd)
{
    TRmtPModule a, b;
    TRmtPModuleList list;
    list.Add(&a);
    list.Add(&b);
    // Adding a module again moves it instead of duplicating it: a, b becomes b, a.
    list.Add(&a);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(0), &b);
    EXPECT_EQ(list.Get(1), &a);
    try {
        // With two entries the valid indexes are 0 and 1, so 2 is the first one that has to throw.
        list.Get(2);
        FAIL() << "no exception";
    } catch (const ERmtError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TRmtPModuleList.Get returned NIL"));
    }
    TRmtPortalCli client;
    a.SetClient(&client);
    // Setting the same client a second time must not register the module twice, and setting null
    // takes it off the client's list again.
    a.SetClient(&client);
    EXPECT_EQ(client.Modules().Count(), 1);
    a.SetClient(nullptr);
    EXPECT_EQ(client.Modules().Count(), 0);
}

// SetActiveUser returns whether the call changed anything. Repeating a call therefore gives false
// and leaves the count alone, in both directions.
TEST(PortalModules, ActiveUsersAreCountedOnce)
{
    TRmtPModule module;
    EXPECT_TRUE(module.SetActiveUser(QStringLiteral("kim"), true));
    EXPECT_FALSE(module.SetActiveUser(QStringLiteral("kim"), true));
    EXPECT_EQ(module.GetActiveUserCount(), 1);
    EXPECT_TRUE(module.IsActiveUser(QStringLiteral("kim")));
    EXPECT_TRUE(module.SetActiveUser(QStringLiteral("kim"), false));
    EXPECT_FALSE(module.SetActiveUser(QStringLiteral("kim"), false));
    EXPECT_FALSE(module.HasActiveUsers());
    EXPECT_FALSE(module.IsActiveUser(QStringLiteral("kim")));
}

TEST(PortalModules, AccessWithoutAHandlerIsRefusedAndTheHandlerDecidesOtherwise)
{
    TRmtPortalCli client;
    TRmtPModule module;
    module.SetClient(&client);
    QStringList seen;
    // Only the "after" phase is kept, since by then the access decision is in the data. A refusal
    // is coded as "B=;", with nothing behind the equals sign.
    client.AddNotificationHandler(
        [&](QObject *, bool before, const QString &event, const QString &, const void *, TRmtValue *data, bool &) {
            if (!before)
                seen << event + QLatin1Char(' ') + QString::fromUtf8(data->ToCodeString());
        });
    // With no handler set, the result is false whatever the user name holds, the empty name
    // included.
    for (const char *user : {"kim", "NO", "0", ""})
        EXPECT_FALSE(module.DoQueryAccess(nullptr, QString::fromLatin1(user))) << user;
    EXPECT_EQ(seen.first(), QStringLiteral("QueryAccess B=;"));
    module.OnQueryAccess = [](TRmtPModule *, const QString &user, bool &allow) {
        allow = user == "kim";
    };
    EXPECT_TRUE(module.DoQueryAccess(nullptr, QStringLiteral("kim")));
    EXPECT_FALSE(module.DoQueryAccess(nullptr, QStringLiteral("lee")));
    EXPECT_EQ(seen.last(), QStringLiteral("QueryAccess B=;"));
}

TEST(PortalFailures, CodesGiveTheirTexts)
{
    // The codes -1 to -5 each have a fixed text, while 500 falls through to the general one, which
    // carries the number itself.
    const std::vector<std::pair<int, QString>> table = {
        {-1, QStringLiteral("게이트웨이에 연결할 수 없습니다.")},
        {-2, QStringLiteral("게이트웨이는 해당 암호화를 지원하지 않습니다.")},
        {-3, QStringLiteral("게이트웨이는 암호화가 필요합니다.")},
        {-4, QStringLiteral("암호화/보안 키가 다릅니다.")},
        {-5, QStringLiteral("게이트웨이에서 응답이 거부되었습니다.")},
        {500, QStringLiteral("게이트웨이에서 응답이 잘못되었습니다.(code 500).")},
    };
    for (const auto &[code, text] : table)
        EXPECT_EQ(TRmtPortalCli::FailureText(code), text) << code;
}

TEST(PortalSession, IdIs32LowerCaseHexDigits)
{
    const QString id = TRmtPortalCli::NewSessionId();
    // The length is checked apart from the pattern because "$" also matches in front of a final
    // line break, so the pattern alone would let 33 characters pass.
    EXPECT_EQ(id.size(), 32);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch()) << id.toStdString();
    EXPECT_NE(id, TRmtPortalCli::NewSessionId());
}

TEST_F(PortalOfflineTest, LoginErrorsLoggedOutInAnyCaseAreErrorsTheRestFatal)
{
    // The whole text is compared with "logged out", ignoring case. One extra full stop is enough
    // to make the last row fatal.
    const std::vector<std::pair<QString, QString>> table = {
        {QStringLiteral("logged out"), QStringLiteral("Error logged out")},
        {QStringLiteral("LOGGED OUT"), QStringLiteral("Error LOGGED OUT")},
        {QStringLiteral("Login failed."), QStringLiteral("FatalError Login failed.")},
        {QStringLiteral("logged out."), QStringLiteral("FatalError logged out.")},
    };
    // Either connection can receive the login result, so the module of each has to lead to the
    // same client events.
    for (TRmtClientModule *module : {&client.GetModule(), &client.PutModule()}) {
        for (const auto &[text, entry] : table) {
            log.Clear();
            TRmtValue result(std::make_unique<TRmtExceptionValue>(text));
            module->OnLoginResult(nullptr, nullptr, &result);
            EXPECT_EQ(log.Entries(), QStringList{entry}) << text.toStdString();
        }
    }
}

TEST_F(PortalOfflineTest, GetAnswersFireUserGroupAndDataEvents)
{
    const auto answer = [&](const QByteArray &code) {
        auto record = TRmtRecord::FromCode(code);
        client.HandleGetAnswer(nullptr, *record);
    };
    // A login record fires even for a known user; a plain True for a known one does not.
    answer("RE=1;bora:AR=3;RE=2;isLogin:B=T;userinfo:RE=1;info_IP:T=9\"10.0.0.7,\";B=T;B=T;");
    // The array holds three items: the record fires and makes bora known, so the two plain True
    // values after it add no entry.
    EXPECT_EQ(log.Entries(), QStringList{"UserLoggedIn bora"});
    EXPECT_EQ(client.LoggedUserInfo(QStringLiteral("bora"))->GetText(QStringLiteral("info_IP")),
              QStringLiteral("10.0.0.7,"));
    // Group changes under my own name (any case) are my group's.
    log.Clear();
    answer("RE=2;ANNA:AR=1;RE=3;on:B=T;user:T=4\"bora\";fn:T=4\"chat\";"
           "bora:AR=1;RE=3;off:B=T;user:T=4\"anna\";fn:T=4\"file\";");
    // The key ANNA matches the login name anna, so "on" is reported as a user joining my group.
    // The key bora is someone else's, so "off" there becomes LeftUsersGroup. The entries show the
    // group first, then the user.
    EXPECT_EQ(log.Entries(), QStringList({"UserJoinedMyGroup chat bora", "LeftUsersGroup file anna"}));

    // A block inflating past the bound is dropped; the rest of the answer still arrives.
    log.Clear();
    // The text alone is as long as the bound, and the characters around it push the inflated size
    // just past it. A run of one letter packs small, so only the inflated size can give it away.
    const QByteArray huge = Block("S=" + QByteArray::number(TRmtPortalCli::MaxInflatedBytes) + "\"" +
                                  QByteArray(TRmtPortalCli::MaxInflatedBytes, 'x') + "\";");
    const QByteArray good = Block("AR=2;FC=Msg;RE=1;n:I=1;FC=Msg;RE=1;n:I=2;");
    TRmtRecord record;
    // Four items for one user, handled in index order: too large, not compressed data, a valid
    // block holding two calls, and a False that logs the user out.
    TRmtArray *items = record.NewArray(QStringLiteral("bora"));
    items->SetString(0, huge);
    items->SetString(1, QByteArray("not zlib"));
    items->SetString(2, good);
    items->SetBoolean(3, false);
    client.HandleGetAnswer(nullptr, record);
    // The first two items leave no entry, the valid block gives one entry per call, and the logout
    // comes last. It also removes the stored user info, so the lookup below finds nothing.
    EXPECT_EQ(log.Entries(),
              QStringList({"data bora FC=Msg;RE=1;n:I=1;", "data bora FC=Msg;RE=1;n:I=2;", "UserLoggedOut bora"}));
    EXPECT_FALSE(client.LoggedUserInfo(QStringLiteral("bora")));
}

TEST_F(PortalOfflineTest, AlwaysEventsReachTheNotificationsWithoutAHandler)
{
    QStringList seen;
    const int handle = client.AddNotificationHandler(
        [&](QObject *, bool before, const QString &event, const QString &uname, const void *, TRmtValue *, bool &) {
            seen << QStringLiteral("%1 %2 %3").arg(before ? "before" : "after", event, uname);
        });
    // The fixture has set both handlers, so they are cleared to leave the notification as the one
    // possible witness.
    client.OnUserLoggedIn = nullptr;
    client.On_UserLeftMyGroup = nullptr;
    client.DoUserLoggedIn(nullptr, QStringLiteral("bora"));
    client.DoUserLeftMyGroup(nullptr, QStringLiteral("chat"), nullptr, QStringLiteral("bora"));
    // The login without a handler is not notified at all, while leaving my group is, in both
    // phases. The name passed along is the client's own, anna, not that of bora who left.
    EXPECT_EQ(seen, QStringList({"before UserLeftMyGroup anna", "after UserLeftMyGroup anna"}));
    client.RemoveNotificationHandler(handle);
    client.DoLogOut(nullptr);
    // Once the notification handler is removed, the logout adds nothing to the two entries seen,
    // yet the client's own OnLogOut handler still runs.
    EXPECT_EQ(seen.size(), 2);
    EXPECT_EQ(log.Entries(), QStringList{"LogOut"});
}
