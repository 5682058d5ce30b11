#pragma once
// The server choice of a login: the dispatch server picked at random from the service INI's
// list, each server tried twice before the next, the session server named by the dispatch
// server tried twice, message servers likewise; and the countdown of the re-login after the
// session server dropped, with its later tries. The main window owns the connections and the
// timers' effects.

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QTimer;

// One server connection as the choice sees it: its try counter (0 not yet tried, 1 first try
// under way, 2 second try) and its two ways to connect.
class LoginLink
{
public:
    virtual ~LoginLink() = default;
    virtual int TryCount() const = 0;
    virtual void SetTryCount(int count) = 0;
    virtual void ConnectByAddress(const QString &address, quint16 port) = 0;
    virtual void Reconnect() = 0; // the same server again
};

// Adapter for the protocol layer's connections (TryCount field, Connect, ConnectByAddress).
template<class Socket> class SocketLoginLink : public LoginLink
{
public:
    explicit SocketLoginLink(Socket &socket)
        : FSocket(socket)
    {}
    int TryCount() const override { return FSocket.TryCount; }
    void SetTryCount(int count) override { FSocket.TryCount = count; }
    void ConnectByAddress(const QString &address, quint16 port) override { FSocket.ConnectByAddress(address, port); }
    void Reconnect() override { FSocket.Connect(); }

private:
    Socket &FSocket;
};

// What the choice needs of the main window.
class LoginConnectHost
{
public:
    virtual ~LoginConnectHost() = default;
    virtual void Logout(bool showLoginForm) = 0;
    virtual void ShowInformation(const QString &caption, const QString &text) = 0;
    // Restarts the tray blinking of a running login.
    virtual void RestartLoging() = 0;
    // A login that could not reach its servers: true when it was a sign-in again after a lost
    // connection, which then waits for its next try by itself (the caller says nothing).
    virtual bool RetryLoginLater() { return false; }
};

class TLoginConnect
{
public:
    static constexpr quint16 DSPort = 6930;
    static constexpr quint16 SSPort = 6931;
    static constexpr quint16 MSPort = 6932;
    static const QString Caption;
    static const QString DSFailedText;
    static const QString SSFailedText;
    static const QString MSFailedText;
    static const QString DSLoginFailedText;
    static const QString SSLoginFailedText;

    // random(n) gives a number in [0, n); by default a uniform system generator.
    explicit TLoginConnect(LoginConnectHost &host, std::function<int(int)> random = {});

    // Tries the current dispatch server again, else a random one of dsList (removing it), else
    // gives up with the text.
    void ConnectDS(LoginLink &link, QStringList &dsList);
    void ConnectSS(LoginLink &link, const QString &address);
    void ConnectMS(LoginLink &link, const QString &address);

private:
    // First the address, then one reconnect; false once both were tried.
    static bool TryTwice(LoginLink &link, const QString &address, quint16 port);

    LoginConnectHost &FHost;
    std::function<int(int)> FRandom;
};

// The re-login after a dropped session: 30 ticks of a second, each showing the seconds left,
// then the login starts again. A try the servers did not answer waits longer each time (60 s,
// 120 s, then every 5 minutes) until a login gets through, the servers refuse it, or the person
// signs out.
class TReLoginCountdown : public QObject
{
    Q_OBJECT
public:
    static constexpr int Seconds = 30;
    static const QColor TextColour; // 0x00FF8000 in Windows order: red 0, green 128, blue 255

    // statusText(text, colour) shows the login form's status line; beginLogin starts the login.
    TReLoginCountdown(std::function<void(const QString &, const QColor &)> statusText, std::function<void()> beginLogin,
                      QObject *parent = nullptr);

    // The countdown after the drop: the tries begin.
    void Start();
    // The try under way failed to reach the servers: the next one, later.
    void Retry();
    // A login runs: no ticks meanwhile; the tries go on if it fails.
    void Stop();
    // No more tries: signed in, refused, or the person's own choice.
    void Cancel();
    bool Active() const { return FActive; }
    int FailedTries() const { return FFailed; }
    // The seconds the countdown starts from after that many failed tries.
    static int WaitAfter(int failedTries);
    void Tm_ReLoginTimer();
    QTimer *Tm_ReLogin() const { return FTimer; }
    int SecondsLeft() const { return FTag; }

private:
    void CountFrom(int seconds);
    void ShowLeft();

    std::function<void(const QString &, const QColor &)> FStatusText;
    std::function<void()> FBeginLogin;
    QTimer *FTimer;
    int FTag = 0;
    int FFailed = 0;
    bool FActive = false;
};
