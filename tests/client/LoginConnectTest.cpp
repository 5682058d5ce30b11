// The server choice of a login and the re-login countdown.

#include "client/LoginConnect.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

// RecordingLink and RecordingHost append to one shared list, so a test compares connection
// attempts and messages as a single ordered sequence. RecordingLink also holds the try count
// between calls, starting at 0, and a new link therefore begins a new series of tries.
class RecordingLink : public LoginLink
{
public:
    QStringList *log;
    int tries = 0;
    explicit RecordingLink(QStringList &calls)
        : log(&calls)
    {}
    int TryCount() const override { return tries; }
    void SetTryCount(int count) override { tries = count; }
    void ConnectByAddress(const QString &address, quint16 port) override
    {
        *log << QStringLiteral("connect %1:%2").arg(address).arg(port);
    }
    void Reconnect() override { *log << QStringLiteral("again"); }
};

class RecordingHost : public LoginConnectHost
{
public:
    QStringList *log;
    explicit RecordingHost(QStringList &calls)
        : log(&calls)
    {}
    void Logout(bool showLoginForm) override { *log << QStringLiteral("Logout %1").arg(showLoginForm); }
    void ShowInformation(const QString &caption, const QString &text) override
    {
        *log << caption + QLatin1Char('|') + text;
    }
    void RestartLoging() override {}
};

TEST(LoginConnectTest, EveryDispatchServerIsTriedTwiceInRandomOrderThenTheTextIsShown)
{
    QStringList calls;
    RecordingHost host(calls);
    RecordingLink link(calls);
    // The picks are indexes into the servers still left. Index 2 takes .53, index 0 of the
    // remaining .51 and .52 takes .51, and the last 0 takes .52. There is no fourth pick, so the
    // choice function must be called three times at most.
    QList<int> picks{2, 0, 0}; // of three, then of two, then of one
    TLoginConnect connect(host, [&](int n) {
        const int pick = picks.takeFirst();
        EXPECT_LT(pick, n);
        return pick;
    });
    QStringList ds{QStringLiteral("127.0.0.51"), QStringLiteral("127.0.0.52"), QStringLiteral(" 127.0.0.53 ")};
    // The first call starts the login; every connect failure calls again.
    for (int i = 0; i < 7; ++i)
        connect.ConnectDS(link, ds);
    // Seven calls give six attempts, and the seventh gives up. The blanks around the third address
    // are gone in the log, and the logout comes before the message.
    EXPECT_EQ(calls, (QStringList{"connect 127.0.0.53:6930", "again", "connect 127.0.0.51:6930", "again",
                                  "connect 127.0.0.52:6930", "again", "Logout 1",
                                  "Tavin군 메신저|서버(DS)에 접속하지 못했습니다. 잠시 후 다시 시도하세요.\r\n상황이 "
                                  "지속될 경우에는 관리자에게 연락바랍니다."}));
}

TEST(LoginConnectTest, SessionAndMessageServersAreTriedTwice)
{
    QStringList calls;
    RecordingHost host(calls);
    TLoginConnect connect(host);
    RecordingLink ss(calls);
    for (int i = 0; i < 3; ++i)
        connect.ConnectSS(ss, QStringLiteral(" 127.0.0.54 "));
    EXPECT_EQ(calls, (QStringList{"connect 127.0.0.54:6931", "again", "Logout 1",
                                  "Tavin군 메신저|" + TLoginConnect::SSFailedText}));

    // The host still writes to the same list, so it is emptied here. The new link brings its own
    // try count of 0.
    calls.clear();
    RecordingLink ms(calls);
    for (int i = 0; i < 3; ++i)
        connect.ConnectMS(ms, QStringLiteral("127.0.0.55"));
    // A message server that cannot be reached does not end the login; its text has no full stop.
    EXPECT_EQ(calls,
              (QStringList{"connect 127.0.0.55:6932", "again", "Tavin군 메신저|" + TLoginConnect::MSFailedText}));
    EXPECT_TRUE(TLoginConnect::MSFailedText.endsWith(QStringLiteral("연락바랍니다")));
}

TEST(ReLoginCountdownTest, CountsDownFrom29To0AndThenStartsTheLogin)
{
    QStringList texts;
    int logins = 0;
    TReLoginCountdown countdown(
        [&](const QString &text, const QColor &colour) {
            EXPECT_EQ(colour, QColor(0x00, 0x80, 0xFF));
            texts << text;
        },
        [&] { ++logins; });
    countdown.Start();
    EXPECT_TRUE(countdown.Tm_ReLogin()->isActive());
    EXPECT_EQ(countdown.Tm_ReLogin()->interval(), 1000);
    // The ticks are called by hand and no event loop runs, so the one-second timer adds none of
    // its own. The first tick shows 29 and the thirtieth shows 0, with the login still to come.
    for (int tick = 0; tick < 30; ++tick)
        countdown.Tm_ReLoginTimer();
    EXPECT_EQ(texts.size(), 30);
    EXPECT_EQ(texts.first(), QStringLiteral("29 초 후 다시 로그인합니다."));
    EXPECT_EQ(texts.last(), QStringLiteral("0 초 후 다시 로그인합니다."));
    EXPECT_EQ(logins, 0);
    countdown.Tm_ReLoginTimer(); // the 31st second
    EXPECT_EQ(logins, 1);
    EXPECT_FALSE(countdown.Tm_ReLogin()->isActive());
}

} // namespace
