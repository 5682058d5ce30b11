/*
 * Decides which server a login connects to next, and counts down to the next login after a lost
 * session. Each Connect call takes one step and returns; the link's TryCount carries the progress
 * from call to call, so the caller calls again when a try fails. The countdown ticks once a second
 * and starts the login when it runs out. Its failure count outlives Stop, which lets Retry choose
 * longer waits until Start or Cancel clears it.
 */
#include "client/LoginConnect.h"

#include <QRandomGenerator>
#include <QTimer>
#include <iterator>

const QString TLoginConnect::Caption = QStringLiteral("Tavin군 메신저");
const QString TLoginConnect::DSFailedText = QStringLiteral(
    "서버(DS)에 접속하지 못했습니다. 잠시 후 다시 시도하세요.\r\n상황이 지속될 경우에는 관리자에게 연락바랍니다.");
const QString TLoginConnect::SSFailedText = QStringLiteral(
    "서버(SS)에 접속하지 못했습니다. 잠시 후 다시 시도하세요.\r\n상황이 지속될 경우에는 관리자에게 연락바랍니다.");
const QString TLoginConnect::MSFailedText = QStringLiteral(
    "서버(MS)에 접속하지 못했습니다. 잠시 후 다시 시도하세요.\r\n상황이 지속될 경우에는 관리자에게 연락바랍니다");
const QString TLoginConnect::DSLoginFailedText =
    QStringLiteral("지정된 시간 내에 서버(DS)에 인증되지 못했습니다. 다시 시도해주시기 바랍니다.");
const QString TLoginConnect::SSLoginFailedText =
    QStringLiteral("지정된 시간 내에 서버(SS)에 인증되지 못했습니다. 다시 시도해주시기 바랍니다.");

TLoginConnect::TLoginConnect(LoginConnectHost &host, std::function<int(int)> random)
    : FHost(host)
    , FRandom(random ? std::move(random) : [](int n) { return int(QRandomGenerator::global()->bounded(n)); })
{}

// Count 1 means the present server has had one try and gets its second; 0 or 2 moves on to a new
// one. Two addresses and a fresh link thus give four tries, and the fifth call gives up.
void TLoginConnect::ConnectDS(LoginLink &link, QStringList &dsList)
{
    if (link.TryCount() == 1) {
        link.SetTryCount(2);
        link.Reconnect();
        FHost.RestartLoging();
        return;
    }
    if (!dsList.isEmpty()) {
        const int pick = FRandom(int(dsList.size()));
        // takeAt needs a valid index, so a number out of range from a supplied generator falls
        // back to the first address.
        const QString address = dsList.takeAt(pick >= 0 && pick < dsList.size() ? pick : 0);
        // The count is set before connecting, so a failure reported during the call already finds
        // it up to date.
        link.SetTryCount(1);
        link.ConnectByAddress(address.trimmed(), DSPort);
        FHost.RestartLoging();
        return;
    }
    if (FHost.RetryLoginLater())
        return;
    FHost.Logout(true);
    FHost.ShowInformation(Caption, DSFailedText);
}

// The count is not reset here: it must be back at 0 before another address can be tried. The
// second try ignores address and reconnects.
bool TLoginConnect::TryTwice(LoginLink &link, const QString &address, quint16 port)
{
    switch (link.TryCount()) {
    case 0:
        link.SetTryCount(1);
        link.ConnectByAddress(address.trimmed(), port);
        return true;
    case 1:
        link.SetTryCount(2);
        link.Reconnect();
        return true;
    default:
        return false;
    }
}

void TLoginConnect::ConnectSS(LoginLink &link, const QString &address)
{
    // RetryLoginLater is asked only after both tries are used up, since it may set the next wait
    // going.
    if (TryTwice(link, address, SSPort) || FHost.RetryLoginLater())
        return;
    FHost.Logout(true);
    FHost.ShowInformation(Caption, SSFailedText);
}

void TLoginConnect::ConnectMS(LoginLink &link, const QString &address)
{
    // Failing here shows a text but does not log out, unlike the two servers before it.
    if (!TryTwice(link, address, MSPort))
        FHost.ShowInformation(Caption, MSFailedText);
}

const QColor TReLoginCountdown::TextColour(0x00, 0x80, 0xFF);

TReLoginCountdown::TReLoginCountdown(std::function<void(const QString &, const QColor &)> statusText,
                                     std::function<void()> beginLogin, QObject *parent)
    : QObject(parent)
    , FStatusText(std::move(statusText))
    , FBeginLogin(std::move(beginLogin))
    , FTimer(new QTimer(this))
{
    FTimer->setObjectName(QStringLiteral("Tm_ReLogin"));
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, &TReLoginCountdown::Tm_ReLoginTimer);
}

int TReLoginCountdown::WaitAfter(int failedTries)
{
    static constexpr int waits[] = {Seconds, 60, 120, 300};
    // 0 failed tries give 30 s, 1 gives 60, 2 gives 120, and 3 or more stay at 300.
    return waits[qBound(0, failedTries, int(std::size(waits)) - 1)];
}

void TReLoginCountdown::Start()
{
    FActive = true;
    FFailed = 0;
    CountFrom(WaitAfter(0));
}

void TReLoginCountdown::Retry()
{
    FActive = true;
    ++FFailed;
    CountFrom(WaitAfter(FFailed));
    // The failed try's own texts go at once, not a second later.
    ShowLeft();
}

void TReLoginCountdown::CountFrom(int seconds)
{
    // The first tick comes a full second later, even if the timer was running. From 30, the ticks
    // show 29 down to 0 and the next one starts the login.
    FTag = seconds;
    FTimer->start();
}

void TReLoginCountdown::Stop()
{
    // FActive and FFailed stay, so a Retry after this login goes on to the next longer wait.
    FTimer->stop();
}

void TReLoginCountdown::Cancel()
{
    FTimer->stop();
    FActive = false;
    FFailed = 0;
}

void TReLoginCountdown::Tm_ReLoginTimer()
{
    --FTag;
    if (FTag < 0) {
        // Stopped before the call, because beginLogin may lead to a new countdown that a later
        // stop would kill.
        FTimer->stop();
        FBeginLogin();
        return;
    }
    ShowLeft();
}

void TReLoginCountdown::ShowLeft()
{
    const QString left = QStringLiteral("%1 초 후 다시 로그인합니다.").arg(FTag);
    // After a try the servers did not answer, the line says why it waits.
    FStatusText(FFailed > 0 ? QStringLiteral("연결이 끊어졌습니다. ") + left : left, TextColour);
}
