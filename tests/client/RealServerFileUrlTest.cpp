// The real address of another organisation's file: which ids ask at all, the TFS servers in list
// order on port 6957 with HEAD requests that follow redirects, the account only for the TFS
// hosts, and every failure logged without the account.
#include "client/RealServerFileUrl.h"
#include "core/AccountHosts.h"
#include "MainWindowFixture.h"
#include "core/IniMessengerInfo.h"
#include "core/SiteSettings.h"
#include "testserver/TfsServer.h"
#include "fakes/LoopbackAddress.h"

namespace {

// The servers all use port 6957, so each one needs a loopback address of its own to listen side by
// side.
const QString First = orlin::test::Loopback(240);
const QString Second = orlin::test::Loopback(241);
const QString Elsewhere = orlin::test::Loopback(242);
// The escaped space and the query are there on purpose: both must reach the TFS server unchanged,
// while the log shows the path decoded.
const QString Attachment = QStringLiteral("http://files.other.example/attach/a%20b.txt?k=1");

class RealServerFileUrlTest : public MainWindowFixture
{
public:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        Create();
        LogIn();
        UserInfo->OrgCode = QStringLiteral("org");
        // The order matters: First is asked before Second, which the failing-server test relies
        // on.
        window->IniMessengerInfo()->TFSList = {First, Second};
        // As the service INI that names them would: the TFS hosts are the deployment's own.
        AccountHosts::SetServiceHosts({First, Second});
        // First and Second are given the same account the program reads from its site settings, so
        // Authorised on a request means the program sent that account. Elsewhere gets none and
        // only reports whether one was carried to it.
        account = SiteSettings::process().webServerAccount();
        for (testserver::TfsServer *server : {&first, &second, &elsewhere})
            ASSERT_TRUE(server->Listen()) << server->Error().toStdString();
        first.SetAccount(account.User, account.Password);
        second.SetAccount(account.User, account.Password);
    }
    // Runs the event loop until the callback comes, for at most 10 seconds. Without an answer the
    // test is marked failed and the result is an empty string, which differs from both the given
    // address and a redirect target.
    QString Resolve(const QString &url, const QString &userId)
    {
        QString result;
        bool done = false;
        window->GetRealServerFileUrl(url, userId, [&](const QString &answer) {
            result = answer;
            done = true;
        });
        EXPECT_TRUE(spinUntil([&] { return done; }, 10000));
        return result;
    }
    // Sums over all three servers, so 0 proves that nobody was asked, not just that the first
    // server was skipped.
    int RequestCount() const
    {
        return int(first.Requests().size() + second.Requests().size() + elsewhere.Requests().size());
    }

    SiteAccount account;
    testserver::TfsServer first{First}, second{Second}, elsewhere{Elsewhere};
};

TEST(RealServerFileUrl, TheOrganisationComesFromTheIdAndMustBeACode)
{
    // An empty result means that no server is to be asked. The code is the part before the dot,
    // taken from a bare id or from the fourth of exactly four slash-separated parts:
    // a/b/c/other.kim gives other, while three or five parts give nothing. The own code org, an
    // empty code and one with a percent sign give nothing either.
    const std::vector<std::tuple<const char *, const char *>> cases = {
        {"other.kim", "other"},       {"org.kim", ""},       {"kim", ""},
        {"a/b/c/other.kim", "other"}, {"a/b/other.kim", ""}, {"../x.kim", ""},
        {"ot%2Fher.kim", ""},         {"a/b/c/d/e.kim", ""}, {".kim", ""},
    };
    for (const auto &[id, org] : cases)
        EXPECT_EQ(RealServerFileUrl::ForeignOrg(QString::fromLatin1(id), QStringLiteral("org")),
                  QString::fromLatin1(org))
            << id;
    // The attachment's host is replaced by the TFS host and port, and the organisation goes in
    // front of the path; escapes and query stay as they were.
    EXPECT_EQ(RealServerFileUrl::Candidate(First, 6957, QStringLiteral("other"), Attachment),
              QStringLiteral("http://%1:6957/other/attach/a%20b.txt?k=1").arg(First));
}

TEST_F(RealServerFileUrlTest, OwnOrganisationOrAnIdWithoutDotAsksNobody)
{
    EXPECT_EQ(Resolve(Attachment, QStringLiteral("org.lee")), Attachment);
    EXPECT_EQ(Resolve(Attachment, QStringLiteral("lee")), Attachment);
    // The space makes "o r" no valid code, so this id is treated like one without an organisation.
    EXPECT_EQ(Resolve(Attachment, QStringLiteral("o r.lee")), Attachment);
    EXPECT_EQ(RequestCount(), 0);
}

TEST_F(RealServerFileUrlTest, AFailingServerIsLoggedAndTheNextOneRedirectsAndWins)
{
    // The paths here carry the organisation and the query, just as Candidate builds them; another
    // spelling would not match the request.
    first.SetStatus(QStringLiteral("/other/attach/a%20b.txt?k=1"), 500);
    const QString target = QStringLiteral("http://%1:6957/store/a.txt").arg(Elsewhere);
    second.SetRedirect(QStringLiteral("/other/attach/a%20b.txt?k=1"), target);
    elsewhere.SetFile(QStringLiteral("/store/a.txt"), "file");

    bool answered = false;
    // Called directly instead of through Resolve, which would run the event loop and hide whether
    // the callback came before the call returned.
    window->GetRealServerFileUrl(Attachment, QStringLiteral("other.lee"), [&](const QString &) { answered = true; });
    EXPECT_FALSE(answered) << "the main thread does not wait for the servers";
    ASSERT_TRUE(spinUntil([&] { return answered; }, 10000));
    // The answer is the address at the end of the redirect, not the one on Second that was asked.
    EXPECT_EQ(Resolve(Attachment, QStringLiteral("other.lee")), target);

    ASSERT_FALSE(first.Requests().isEmpty());
    EXPECT_EQ(first.Requests().first().Method, QByteArray("HEAD"));
    EXPECT_TRUE(first.Requests().first().Authorised);
    EXPECT_TRUE(second.Requests().first().Authorised);
    ASSERT_FALSE(elsewhere.Requests().isEmpty());
    EXPECT_FALSE(elsewhere.Requests().first().CarriedAccount) << "the account stays with the TFS hosts";

    const QString log = ReadLog(QStringLiteral("ERROR"));
    EXPECT_TRUE(log.contains(QStringLiteral("GetRealServerFileUrl Error - HTTP 500")));
    EXPECT_TRUE(log.contains(QStringLiteral("UrlTFS: http://%1:6957/other/attach/a b.txt").arg(First)))
        << log.toStdString();
    EXPECT_FALSE(log.contains(account.Password));
    // HTTP Basic sends user:password in Base64, so this check also catches a logged request
    // header, which the plain password check would miss.
    EXPECT_FALSE(
        log.contains(QString::fromLatin1((account.User + QLatin1Char(':') + account.Password).toUtf8().toBase64())));
}

TEST_F(RealServerFileUrlTest, WithoutAnAnsweringServerTheGivenAddressStays)
{
    // First listens but has no file set for this path, and none of the fixture's servers listens
    // on 243, so both entries fail, each in its own way.
    window->IniMessengerInfo()->TFSList = {First, orlin::test::Loopback(243)};
    EXPECT_EQ(Resolve(Attachment, QStringLiteral("other.lee")), Attachment);
    const QString log = ReadLog(QStringLiteral("ERROR"));
    // One error for each server in the list: the first failure must not end the search.
    EXPECT_EQ(log.count(QStringLiteral("GetRealServerFileUrl Error - ")), 2);
}

} // namespace
