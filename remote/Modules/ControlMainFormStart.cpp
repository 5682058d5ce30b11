// The start from the command line: the login it runs, the wait for its host, and how it ends when
// the gateway cannot be reached, refuses it or goes during the wait, or the host does not come.
// The main window is never shown in such a start, so the wait has a window of its own, and until
// the host's desktop window opens every failure ends the program with a box naming the reason;
// nothing runs on unseen.
#include "remote/Modules/ControlMainForm.h"

#include "core/LogThread.h"
#include "remote/Modules/ViewerDialogs.h"
#include "remote/Modules/ViewerStart.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

// Connection attempts refused in a row before a try counts as refused (the transport makes a new
// one every 2 seconds and would go on for good).
constexpr int RefusedAttempts = 3;

} // namespace

std::optional<quint16> TControlMainForm::StartPort(const QString &port)
{
    if (port.isEmpty() || port.size() > 5)
        return std::nullopt;
    for (const QChar c : port)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int value = port.toInt();
    if (value < 1 || value > 65535)
        return std::nullopt;
    return quint16(value);
}

QString TControlMainForm::StartFailureText(const QString &addr, const QString &port, const QString &reason)
{
    return QStringLiteral("게이트웨이 서버 %1:%2 에 접속할 수 없습니다.\r\n\r\n%3\r\n\r\n원격제어를 종료합니다.")
        .arg(addr, port, reason);
}

TControlMainForm::StartFailure TControlMainForm::HostNotFound(const QString &realName, int waitMs)
{
    return {ExitHostNotFound,
            QStringLiteral("원격제어 호스트 \"%1\" 이(가) %2초 안에 게이트웨이 서버에 접속하지 않았습니다.")
                .arg(realName)
                .arg((waitMs + 999) / 1000)};
}

TControlMainForm::StartFailure TControlMainForm::ClassifyStartFailure(bool connected, bool answered, bool fatal,
                                                                      bool loggedIn, const QString &message,
                                                                      int timeoutMs)
{
    // The client's own text follows on a line of its own: it ends with its own full stop.
    const QString detail = message.trimmed().isEmpty() ? QString() : QStringLiteral("\r\n") + message.trimmed();
    if (fatal && answered)
        return {ExitLoginRefused, QStringLiteral("게이트웨이가 로그인을 거부했습니다.%1").arg(detail)};
    if (loggedIn)
        return {ExitGatewayLost, QStringLiteral("게이트웨이와의 연결이 끊어졌습니다.%1").arg(detail)};
    if (answered)
        return {ExitNotGateway, QStringLiteral("응답한 서버가 원격제어 게이트웨이가 아닙니다.%1").arg(detail)};
    if (connected)
        return {ExitNoAnswer, QStringLiteral("%1초 안에 게이트웨이의 응답이 없습니다.").arg((timeoutMs + 999) / 1000)};
    return {ExitRefused,
            QStringLiteral("연결이 거부되었습니다. 주소와 포트, 게이트웨이 서버가 실행 중인지 확인하십시오.")};
}

void TControlMainForm::RunFromCommandLine(const QString &realName, const QString &addr, const QString &port,
                                          const QString &user)
{
    FHostRealName = realName;
    FStartAddr = addr;
    FStartPort = port;
    FStartUser = user;
    FStarting = true;
    FStartClock.start();
    FStartRetryMs = StartRetryFirstMs;
    // A port that is no port goes nowhere: refused before any connection.
    if (!StartPort(port)) {
        StartFailed({ExitBadPort, QStringLiteral("포트 번호 \"%1\" 이(가) 올바르지 않습니다 (1 - 65535).").arg(port)});
        return;
    }
    FClient->SetGateAddr(addr);
    FClient->SetGatePort(port);
    FClient->SetDataSecureKey(QString::fromLatin1(FEnvironment.Cipher.SecureKey));
    eUserName->setText(user);
    edOrganization->setText(QStringLiteral("Tormavix"));
    edRealName->setText(realName);
    StartTry();
    Timer_RTStart.start();
}

int TControlMainForm::StartTimeout() const
{
    return FEnvironment.StartTimeoutMs > 0 ? FEnvironment.StartTimeoutMs : FClient->GetGate_Timeout() * 1000;
}

void TControlMainForm::StartTry()
{
    FStartConnected = FStartAnswered = FStartLoggedIn = false;
    FStartTrying = true;
    FStartConnectErrors = 0;
    FStartTryClock.start();
    Tm_StartWatch.start(StartTimeout());
    btnLoginClick();
}

void TControlMainForm::StartStatus(TRmtPHttpConnStatus status)
{
    if (!FStarting || !FStartTrying)
        return;
    if (FStartLoggedIn) {
        WaitStatus(status);
        return;
    }
    switch (status) {
    case TRmtPHttpConnStatus::rmtcOpen:
        FStartConnected = true;
        break;
    case TRmtPHttpConnStatus::rmtcReceiving:
        FStartConnected = FStartAnswered = true;
        break;
    case TRmtPHttpConnStatus::rmtcClosed:
        // Hung up on without a reply the transport could read: something else listens there. Once
        // the connections' time-out has passed, the close is the connection's own for want of a
        // reply (its request went out after the try began): the time-out decides, whichever of
        // the close and the start's own time-out is seen first.
        if (FStartTryClock.elapsed() < FClient->GetReplyTimeoutMs())
            FStartAnswered |= FStartConnected;
        break;
    case TRmtPHttpConnStatus::rmtcError:
        if (!FStartConnected && ++FStartConnectErrors >= RefusedAttempts)
            StartError(QString(), false);
        break;
    default:
        break;
    }
}

void TControlMainForm::WaitStatus(TRmtPHttpConnStatus status)
{
    // A gateway that goes while the host is awaited reaches the client late or never: its
    // transport only connects again every 2 seconds. Connections that cannot be made again are
    // the gateway lost, not a host that has yet to come.
    switch (status) {
    case TRmtPHttpConnStatus::rmtcOpen:
    case TRmtPHttpConnStatus::rmtcReceiving:
        FStartConnectErrors = 0;
        break;
    case TRmtPHttpConnStatus::rmtcError:
        if (++FStartConnectErrors >= RefusedAttempts)
            StartError(QString(), false);
        break;
    default:
        break;
    }
}

void TControlMainForm::StartError(const QString &message, bool fatal)
{
    // Errors of a try already given up (both connections report theirs) change nothing.
    if (!FStarting || FExitCode != 0 || !FStartTrying)
        return;
    FStartTrying = false;
    Tm_StartWatch.stop();
    const StartFailure failure =
        ClassifyStartFailure(FStartConnected, FStartAnswered, fatal, FStartLoggedIn, message, StartTimeout());
    const bool retry = !fatal && xAutoConnect->isChecked() && FStartClock.elapsed() + FStartRetryMs <= StartRetryForMs;
    if (!retry) {
        StartFailed(failure);
        return;
    }
    FStartLoggedIn = false;
    const int pause = FStartRetryMs;
    FStartRetryMs = std::min(FStartRetryMs * 2, StartRetryMostMs);
    ViewerStart::WriteTransportLog(QStringLiteral("Start: %1 Trying again in %2 ms.").arg(failure.Reason).arg(pause));
    // The given-up try's connections close during the pause (out of the client's event): what
    // they report as they go is then not taken for the next try's failure.
    QTimer::singleShot(0, this, [this] {
        FClient->CloseConnections();
        if (FClient->GetActive())
            FClient->SetActive(false);
    });
    QTimer::singleShot(pause, this, [this] {
        if (FStarting && FExitCode == 0)
            StartTry();
    });
}

void TControlMainForm::StartTimedOut()
{
    if (!FStartLoggedIn)
        StartError(QString(), false);
}

void TControlMainForm::StartLoggedIn()
{
    if (!FStarting)
        return;
    FStartLoggedIn = true;
    FStartConnectErrors = 0;
    Tm_StartWatch.stop();
    // One wait for the whole start: a login tried again does not begin it anew.
    if (!FHostWaitStarted) {
        FHostWaitStarted = true;
        Tm_HostWait.start(HostWait());
    }
}

void TControlMainForm::StartDone()
{
    FStarting = false;
    Tm_StartWatch.stop();
    Tm_HostWait.stop();
    HideHostWait();
}

int TControlMainForm::HostWait() const
{
    return FEnvironment.HostWaitMs > 0 ? FEnvironment.HostWaitMs : FClient->GetGate_Timeout() * 1000;
}

void TControlMainForm::ShowHostWait()
{
    if (!FStarting || FExitCode != 0)
        return;
    if (!FWaitWindow) {
        FWaitWindow = new TfmWaitHost(this);
        connect(FWaitWindow, &TfmWaitHost::endWait, this, &TControlMainForm::EndHostWait);
    }
    FWaitWindow->SetWaiting(FHostRealName, (HostWait() + 999) / 1000);
    if (!FWaitWindow->isVisible()) {
        FWaitWindow->show();
        FWaitWindow->raise();
    }
}

void TControlMainForm::HideHostWait()
{
    if (FWaitWindow)
        FWaitWindow->hide();
}

void TControlMainForm::HostWaitTimedOut()
{
    if (!FStarting)
        return;
    // Not logged in now, or its last connections failed: the gateway was lost during the wait and
    // "Auto Re-Login" has not got it back. The gateway is what did not come, not the host.
    if (!FStartLoggedIn || FStartConnectErrors > 0) {
        StartFailed(ClassifyStartFailure(false, false, false, true, QString(), StartTimeout()));
        return;
    }
    StartFailed(HostNotFound(FHostRealName, HostWait()));
}

void TControlMainForm::EndHostWait()
{
    EndStartQuietly(ExitWaitEnded, QStringLiteral("Start ended by the user while waiting for the host"));
}

void TControlMainForm::EndStartQuietly(int code, const QString &why)
{
    if (!FStarting || FExitCode != 0)
        return;
    FExitCode = code;
    FStarting = false;
    Tm_StartWatch.stop();
    Tm_HostWait.stop();
    Timer_RTStart.stop();
    HideHostWait();
    ViewerStart::WriteTransportLog(QStringLiteral("%1 (exit code %2).").arg(why).arg(code));
    // Out of the event that ended it: the login ends and the program with it, without a box.
    QTimer::singleShot(0, this, [this] { close(); });
}

void TControlMainForm::StartFailed(const StartFailure &failure)
{
    if (FExitCode != 0)
        return;
    FExitCode = failure.Code;
    FStarting = false;
    Tm_StartWatch.stop();
    Tm_HostWait.stop();
    Timer_RTStart.stop();
    HideHostWait();
    // The gateway was there when the host did not come: the box names the host alone.
    const QString text = failure.Code == ExitHostNotFound
                             ? failure.Reason + QStringLiteral("\r\n\r\n원격제어를 종료합니다.")
                             : StartFailureText(FStartAddr, FStartPort, failure.Reason);
    ViewerStart::WriteTransportLog(
        QStringLiteral("Start failed (exit code %1): %2").arg(failure.Code).arg(failure.Reason));
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TControlMainForm.StartFailed > ") + failure.Reason);
    // Out of the client's event: a failed gateway's connections close, the person is told, the
    // program ends; a gateway that works is logged out of as the program ends.
    const bool gatewayFailed = failure.Code != ExitHostNotFound;
    QTimer::singleShot(0, this, [this, text, gatewayFailed] {
        if (gatewayFailed) {
            FClient->CloseConnections();
            if (FClient->GetActive())
                FClient->SetActive(false);
        }
        Ask(text, QMessageBox::Critical);
        close();
    });
}
