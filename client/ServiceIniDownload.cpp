/*
 * Fetches the service INI over HTTP, loads it and decides whether to sign in or to hand over to
 * the updater. StartServiceIniDownload arms a short timer whose handler downloads at step 0 and
 * compares versions at step 1; the downloader's Done and Error signals lead back to that timer.
 * FTries counts the downloads across restarts and ends the loop. CheckVersion acts on
 * DecideUpdate, and everything the user sees or that ends the program goes through the
 * ServiceIniHost.
 */
#include "client/ServiceIniDownload.h"

#include "core/IniFile.h"
#include "core/IniMessengerInfo.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

const QString TServiceIniDownload::Caption = QStringLiteral("Tavin군 메신저");

// Each element is one line of the message, and an empty QString makes a blank line.
const QString TServiceIniDownload::DownloadFailedText =
    QStringList{
        QStringLiteral(" 올바른 접속 정보를 수신하지 못했습니다."),
        QString(),
        QStringLiteral("< 사용자 조치방법 >"),
        QStringLiteral("  1. PC 또는 조직내 네트워크 연결 상태를 확인하시기 바랍니다."),
        QStringLiteral("  2. 각종 업무관련시스템 및 인터넷 뱅킹 접속 시 자동설치되는  "),
        QStringLiteral("     보안 프로그램(nProtect)에서 네트워크 접속이 차단되어 "),
        QStringLiteral("     이를 허용해야 하며, 설정 방법은 아래와 같습니다. "),
        QStringLiteral("     1) 윈도우 화면 하단의 작업표시줄에서 트레이 아이콘 확인"),
        QStringLiteral("         - 트레이 아이콘이 안보이는 경우, 모두보기(화살표) 클릭 "),
        QStringLiteral("     2) nProtect Netizen 아이콘에서 마우스 우측 버튼 클릭"),
        QStringLiteral("     3) \"제품 실행 프로그램 설정\" 메뉴 클릭"),
        QStringLiteral("     4) 네트워크 보호탭 클릭 "),
        QStringLiteral("     5) Orlin 프로그램의 접속 상태 확인"),
        QStringLiteral("     6) X 표시에서 마우스 우측 버튼 클릭하여 \"허가\" 선택"),
        QStringLiteral("     7) Orlin 프로그램의 접속 상태 확인 (\"O\"로 표시)"),
        QStringLiteral("     8) 적용 버튼 클릭"),
        QString(),
        QStringLiteral("위의 조치방법으로 해결되지 않는 경우, 관리자에게 연락바랍니다."),
    }
        .join(QStringLiteral("\r\n"));

const QString TServiceIniDownload::InvalidUpdateText = QStringLiteral(
    "업데이트 정보가 유효하지 않습니다. 잠시 후 다시 시도하세요.\r\n상황이 지속될 경우에는 관리자에게 연락바랍니다.");
const QString TServiceIniDownload::RepeatUpdateQuestion =
    QStringLiteral("통합메신저 업데이트를 실패하였습니다.\r\n메신저 업데이트를 다시 진행하시겠습니까?\r\n");
const QString TServiceIniDownload::NoUpdaterText =
    QStringLiteral("업데이트 실행 파일이 존재하지 않습니다. 프로그램을 새로 설치하시길 바랍니다.");
// Used for a full update when launcher1.exe is not there after the copy step.
const QString TServiceIniDownload::NoUpdaterCopyText =
    QStringLiteral("업데이트 실행 파일(1)이 존재하지 않습니다. 프로그램을 새로 설치하시길 바랍니다.");

// --- HttpIniDownloader

HttpIniDownloader::HttpIniDownloader(QObject *parent)
    : IniDownloader(parent)
    , FManager(new QNetworkAccessManager(this))
{
    // A transfer that stalls for this long is aborted by Qt and arrives in Finished as an error.
    FManager->setTransferTimeout(TimeoutMs);
}

HttpIniDownloader::~HttpIniDownloader()
{
    Abort();
}

// One download at a time: a running one is dropped without a signal, and the collected body starts
// empty.
void HttpIniDownloader::Get(const QString &url, int port)
{
    Abort();
    QUrl target(url);
    target.setPort(port);
    FBody.clear();
    QNetworkRequest request(target);
    // Redirects are not followed; a 3xx answer reaches Finished with a status other than 200 and
    // counts as an error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    FReply = FManager->get(request);
    // The handlers carry the reply they belong to, so that a late signal of an earlier one can be
    // told from the current FReply.
    QNetworkReply *reply = FReply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { Received(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { Finished(reply); });
}

void HttpIniDownloader::Received(QNetworkReply *reply)
{
    if (reply != FReply)
        return;
    // Reads at most one byte beyond the limit, which is enough to prove the body too large. With a
    // limit of 10 and 8 bytes held, at most 3 are read, and 11 exceeds 10.
    FBody += reply->read(IniFile::MaxFileSize + 1 - FBody.size());
    if (FBody.size() <= IniFile::MaxFileSize)
        return;
    // An endless or oversized body: stop taking it, the download failed.
    TLogThread::Log(QStringLiteral("ERROR"),
                    QStringLiteral("HttpIniDownloader.Get > body larger than %1 bytes").arg(IniFile::MaxFileSize));
    Abort();
    FBody.clear();
    emit Error();
}

void HttpIniDownloader::Abort()
{
    // FReply is cleared and the signals are disconnected before abort, because abort itself emits
    // finished, which would otherwise report an error for a cancelled download. deleteLater is
    // needed since this can run inside a signal of the same reply.
    if (QNetworkReply *reply = std::exchange(FReply, nullptr)) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void HttpIniDownloader::Finished(QNetworkReply *reply)
{
    Received(reply); // what is left of the body; may give up on it
    // Received may just have given up on the body, clearing FReply and emitting Error; returning
    // here keeps the outcome to one signal.
    if (reply != FReply)
        return;
    FReply = nullptr;
    reply->deleteLater();
    // State is reset before a signal goes out, so a receiver may call Get again at once.
    const QByteArray body = std::exchange(FBody, QByteArray());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        emit Error();
        return;
    }
    emit Done(body);
}

// --- Version decision

UpdateDecision DecideUpdate(int installVer, int currentCount, int iniInstallVer, int iniCurrentCount, int iniMustCount,
                            const QString &programVersion)
{
    if (iniInstallVer == -1 || iniCurrentCount == -1 || iniMustCount == -1)
        return UpdateDecision::InvalidValues;
    if (installVer < iniInstallVer)
        return UpdateDecision::FullUpdate;
    if (currentCount < iniCurrentCount)
        return UpdateDecision::PartUpdate;
    if (currentCount == iniCurrentCount) {
        // The release number of a 7.8.x program; another version has none to compare.
        QString release = programVersion;
        release.remove(QStringLiteral("7.8."));
        bool ok = false;
        const int n = release.toInt(&ok);
        if (ok && n < iniCurrentCount)
            return UpdateDecision::AskRepeatUpdate;
    }
    return UpdateDecision::Continue;
}

// --- TServiceIniDownload

TServiceIniDownload::TServiceIniDownload(ServiceIniHost &host, TIniMessengerInfo &ini, TUserInfo &user,
                                         IniDownloader &downloader, Settings settings, QObject *parent)
    : QObject(parent)
    , FHost(host)
    , FIni(ini)
    , FUser(user)
    , FDownloader(downloader)
    , FSettings(std::move(settings))
    , FTm_UpdateCheck(new QTimer(this))
    , FTm_Terminate(new QTimer(this))
{
    FTm_UpdateCheck->setObjectName(QStringLiteral("Tm_UpdateCheck"));
    FTm_UpdateCheck->setInterval(100);
    // The check timer fires once per start, while FTm_Terminate repeats until its handler stops
    // it.
    FTm_UpdateCheck->setSingleShot(true);
    connect(FTm_UpdateCheck, &QTimer::timeout, this, &TServiceIniDownload::Tm_UpdateCheckTimer);
    FTm_Terminate->setObjectName(QStringLiteral("Tm_Terminate"));
    FTm_Terminate->setInterval(1000);
    connect(FTm_Terminate, &QTimer::timeout, this, &TServiceIniDownload::Tm_TerminateTimer);
    connect(&FDownloader, &IniDownloader::Done, this, &TServiceIniDownload::HTTPGet_MessengerIniDone);
    connect(&FDownloader, &IniDownloader::Error, this, &TServiceIniDownload::HTTPGet_MessengerIniError);
}

// FTries is deliberately left alone: failed downloads restart through here, and a reset would let
// them repeat without end.
void TServiceIniDownload::StartServiceIniDownload()
{
    FStep = 0;
    FTm_UpdateCheck->start();
}

// Also cancels a download under way; Abort sends no signal, so nothing starts the timer again.
void TServiceIniDownload::Stop()
{
    FTm_UpdateCheck->stop();
    FDownloader.Abort();
    FTries = 0;
}

void TServiceIniDownload::Tm_UpdateCheckTimer()
{
    FTm_UpdateCheck->stop();
    if (FTries >= MaxTries) {
        FTries = 0;
        // When the host answers true it takes over the retry, and neither the logout nor the
        // message follows.
        if (FHost.RetryLoginLater())
            return;
        FHost.Logout(true);
        FHost.PostShowMessage(Caption, DownloadFailedText);
        return;
    }
    if (FStep == 0) {
        ++FTries;
        FDownloader.Get(FIni.URL, TIniMessengerInfo::WebServerPort);
        return;
    }
    // The INI has been loaded, so the next sign-in starts with a full number of tries.
    FTries = 0;
    CheckVersion();
}

void TServiceIniDownload::HTTPGet_MessengerIniDone(const QByteArray &body)
{
    // An empty body counts as a failed download and uses up a try like an error.
    if (body.isEmpty()) {
        StartServiceIniDownload();
        return;
    }
    if (body.size() > IniFile::MaxFileSize) {
        // Oversized: a failed download like any other, never the program's end.
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TServiceIniDownload.HTTPGet_MessengerIniDone > larger than %1 bytes")
                            .arg(IniFile::MaxFileSize));
        StartServiceIniDownload();
        return;
    }
    IniFile settings;
    settings.SetContents(body);
    // The refresh settings are read from the raw body before FIni.Load, so they take effect even
    // when Load refuses the file. Without the entries the refresh value is 0 and the interval
    // 15000; a smaller interval is raised to MinRefreshIntervalMs.
    const int interval = settings.ReadInteger(QStringLiteral("RequestBSN"), QStringLiteral("Interval"), 15000);
    FHost.SetBuddyStateRefresh(settings.ReadInteger(QStringLiteral("RequestBSN"), QStringLiteral("Use"), 0),
                               qMax(interval, MinRefreshIntervalMs));

    const int code = FIni.Load(body);
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("MessengerIni GetInfo - %1").arg(code));
    if (code == TIniMessengerInfo::lrOk) {
        // The version check runs from the timer, not from within the downloader's signal.
        FStep = 1;
        FTm_UpdateCheck->start();
    } else if (code != TIniMessengerInfo::lrServiceClosed) {
        StartServiceIniDownload();
    }
}

void TServiceIniDownload::HTTPGet_MessengerIniError()
{
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("Error HTTPGet_MessengerIni"));
    StartServiceIniDownload();
}

void TServiceIniDownload::CheckVersion()
{
    switch (DecideUpdate(FUser.InstallVer, FUser.CurrentCount, FIni.InstallVer, FIni.CurrentCount, FIni.MustCount,
                         FSettings.ProgramVersion)) {
    case UpdateDecision::InvalidValues:
        // A bad file on the server is no reason to end the program: back to the login form, or
        // to the next try of a sign-in again.
        if (FHost.RetryLoginLater())
            return;
        FHost.Logout(true);
        FHost.PostShowMessage(Caption, InvalidUpdateText);
        return;
    case UpdateDecision::FullUpdate:
        // RunUpdater passes this value on as "-i", so the updater is given 1 in all three update
        // cases.
        FUser.InstallVer = 1;
        RunUpdater(true);
        return;
    case UpdateDecision::PartUpdate:
        FUser.InstallVer = 1;
        RunUpdater(false);
        return;
    case UpdateDecision::AskRepeatUpdate:
        if (FHost.AskYesNo(Caption, RepeatUpdateQuestion)) {
            FUser.InstallVer = 1;
            RunUpdater(false);
            return;
        }
        break;
    case UpdateDecision::Continue:
        break;
    }
    // Reached when no update is due, and also when the user declines to repeat one.
    FHost.HashPasswordAndConnect();
}

// Starts the updater and lets this program end shortly after. Without launcher.exe there is
// nothing to start, so the user is told and the program ends at once.
void TServiceIniDownload::RunUpdater(bool Full)
{
    const QString launcher = FSettings.AppDir + QStringLiteral("launcher.exe");
    const QString copy = FSettings.AppDir + QStringLiteral("launcher1.exe");
    if (!QFileInfo::exists(launcher)) {
        FHost.ShowInformation(Caption, NoUpdaterText);
        FHost.TerminateApplication();
        return;
    }
    FHost.HideMainWindow();
    // The updater replaces launcher.exe itself, so it runs from a copy.
    QFile::remove(copy);
    // QFile::copy does not overwrite an existing file, which is why the old copy is removed first.
    if (QFile::copy(launcher, copy))
        QFile(copy).setPermissions(QFile(launcher).permissions());
    if (Full && !QFileInfo::exists(copy)) {
        FHost.ShowInformation(Caption, NoUpdaterCopyText);
        FHost.TerminateApplication();
        return;
    }
    // The update address gets a closing slash unless it is empty or has one.
    QString base = FUser.RootPathInfo.Update;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // A full update to version 2, count 50 and must count 45 gives "-o full -i 1 -v 2 -c 50 -m 45
    // -p" and the address.
    const QStringList arguments{QStringLiteral("-o"), Full ? QStringLiteral("full") : QStringLiteral("part"),
                                QStringLiteral("-i"), QString::number(FUser.InstallVer),
                                QStringLiteral("-v"), QString::number(FIni.InstallVer),
                                QStringLiteral("-c"), QString::number(FIni.CurrentCount),
                                QStringLiteral("-m"), QString::number(FIni.MustCount),
                                QStringLiteral("-p"), base};
    FHost.StartProgram(copy, arguments);
    FHost.ParkLoginForUpdate();
    // The constructor's 1000 ms are shortened to 100 here. Ending by timer lets this call return
    // to the event loop first.
    FTm_Terminate->setInterval(100);
    FTm_Terminate->start();
}

void TServiceIniDownload::Tm_TerminateTimer()
{
    // The timer repeats, so without the stop it could ask for the end again while the program is
    // closing.
    FTm_Terminate->stop();
    FHost.TerminateApplication();
}
