#pragma once
// The first step of every login: fetch the service INI from the messenger web server (at most
// four tries), read the buddy-state refresh settings from it, compare the update versions with
// the installed ones, and go on to the dispatch server or hand over to the updater.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class TIniMessengerInfo;
class TUserInfo;

// What the update check needs of the main window.
class ServiceIniHost
{
public:
    virtual ~ServiceIniHost() = default;
    virtual void Logout(bool showLoginForm) = 0;
    // A top-most information box shown after the calling handler returns.
    virtual void PostShowMessage(const QString &caption, const QString &text) = 0;
    // A top-most information box shown now.
    virtual void ShowInformation(const QString &caption, const QString &text) = 0;
    virtual bool AskYesNo(const QString &caption, const QString &text) = 0;
    // Resets the dispatch-server tries and goes on with the login.
    virtual void HashPasswordAndConnect() = 0;
    // A login that got no usable settings: true when it was a sign-in again after a lost
    // connection, which then waits for its next try by itself (the caller says nothing).
    virtual bool RetryLoginLater() { return false; }
    // The plug-in list refresh and the school-group directory's buddy-state timer.
    virtual void SetBuddyStateRefresh(int use, int intervalMs) = 0;
    virtual void HideMainWindow() = 0;
    // Keeps the typed login id and password for the start after the update.
    virtual void ParkLoginForUpdate() = 0;
    virtual void TerminateApplication() = 0;
    // Starts an outside program with an argument list; false when it could not start.
    virtual bool StartProgram(const QString &program, const QStringList &arguments) = 0;
};

// The download component: one settings file at a time, its result reported by signal on the main
// thread. The body stays in memory: the settings are read from what was received, so a full or
// read-only data folder cannot stop a sign-in.
class IniDownloader : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void Get(const QString &url, int port) = 0;
    virtual void Abort() = 0;
signals:
    void Done(const QByteArray &body);
    void Error();
};

// The downloader over Qt Network: a failed answer is an error, and so is a body that grows past
// what the INI reader takes (the download stops there).
class HttpIniDownloader : public IniDownloader
{
    Q_OBJECT
public:
    explicit HttpIniDownloader(QObject *parent = nullptr);
    ~HttpIniDownloader() override;
    void Get(const QString &url, int port) override;
    void Abort() override;
    static constexpr int TimeoutMs = 10000;

private:
    void Received(QNetworkReply *reply);
    void Finished(QNetworkReply *reply);
    QNetworkAccessManager *FManager;
    QNetworkReply *FReply = nullptr;
    QByteArray FBody;
};

// The decision of the version check.
enum class UpdateDecision {
    InvalidValues, // an [Update] value is missing
    FullUpdate,
    PartUpdate,
    AskRepeatUpdate, // the counters agree but the program's release is behind: ask to update again
    Continue,
};
// installVer and currentCount are the installed ones; programVersion is "major.minor.release".
UpdateDecision DecideUpdate(int installVer, int currentCount, int iniInstallVer, int iniCurrentCount, int iniMustCount,
                            const QString &programVersion);

class TServiceIniDownload : public QObject
{
    Q_OBJECT
public:
    struct Settings
    {
        QString AppDir;         // folder of the program and the updater, ending with "/"
        QString ProgramVersion; // "major.minor.release"
    };

    static const QString Caption;
    static const QString DownloadFailedText;
    static const QString InvalidUpdateText;
    static const QString RepeatUpdateQuestion;
    static const QString NoUpdaterText;
    static const QString NoUpdaterCopyText;
    static constexpr int MaxTries = 4;
    // A buddy-state refresh more often than this would be a load the server asked for by mistake.
    static constexpr int MinRefreshIntervalMs = 5000;

    // All references must outlive this object.
    TServiceIniDownload(ServiceIniHost &host, TIniMessengerInfo &ini, TUserInfo &user, IniDownloader &downloader,
                        Settings settings, QObject *parent = nullptr);

    void StartServiceIniDownload();
    // A logout stops the check and aborts the download.
    void Stop();
    void CheckVersion();
    void RunUpdater(bool Full);

    // Event handlers.
    void Tm_UpdateCheckTimer();
    void HTTPGet_MessengerIniDone(const QByteArray &body);
    void HTTPGet_MessengerIniError();
    void Tm_TerminateTimer();

    QTimer *Tm_UpdateCheck() const { return FTm_UpdateCheck; }
    QTimer *Tm_Terminate() const { return FTm_Terminate; }
    int Tries() const { return FTries; } // the download tries of this login

private:
    ServiceIniHost &FHost;
    TIniMessengerInfo &FIni;
    TUserInfo &FUser;
    IniDownloader &FDownloader;
    Settings FSettings;
    QTimer *FTm_UpdateCheck;
    QTimer *FTm_Terminate;
    int FStep = 0; // tag of the check timer: 0 download, 1 version check
    int FTries = 0;
};
