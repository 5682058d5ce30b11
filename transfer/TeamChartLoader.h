#pragma once
// Download, check and parse of the organisation chart files, shared by the main window's
// organisation tab and by the chart widget, the list editor and the recipient picker: each
// caller brings its own fetch object (TTeamFileFetch) and its own lists.
//
// Nothing here blocks the main thread: the HEAD check and the download run on workers, the zip
// is read and the XML parsed on a worker into private lists, and only the swap into the target
// lists happens on the main thread, and only while the caller still wants the result.

#include "transfer/TeamChartFiles.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QThread;
class THttpDownloadThread;
class TGroupInfoList;
class TBuddyInfoList;
namespace platform {
class WindowMessageEvent;
}

// One fetch of one file (HTTPGet_TeamClass, HTTPGet_TeamMember, and the dialogs' own): a HEAD
// request, then the download into Body. Nothing is written to disk, so a full data folder does not
// stop the chart. Its events come on the main thread, once per run.
class TTeamFileFetch : public QObject
{
public:
    explicit TTeamFileFetch(const QString &objectName, QObject *parent = nullptr);
    ~TTeamFileFetch() override;

    QString Url;
    QString FileName; // the zip's name, as the server offers it
    QByteArray Body;  // the zip received, until the parse takes it
    QString User, Password;
    QString ProxyHost;
    int ProxyPort = 80;
    bool UseProxy = false;

    // The file is in (Body): its name and size.
    std::function<void(const QString &fileName, qint64 size)> OnDoneFile;
    // The download failed after the HEAD check passed.
    std::function<void(const QString &error)> OnError;
    // The HEAD check failed: the file is not offered.
    std::function<void(const QString &error)> OnMissing;
    // Set by the loader at each start: its report of a missing file, before OnMissing.
    std::function<void(const QString &error)> LoaderMissing;

    void Start();
    // Ends a running fetch; no event of it comes any more.
    void Cancel();
    bool Running() const { return FRunning; }

private:
    class TRelay;
    struct TLastError
    {
        QMutex Lock;
        QString Text;
    };
    void HeadDone(int run, const QString &error);
    void RunMessage(int run, const platform::WindowMessageEvent &message);

    QThread *FHead = nullptr;
    THttpDownloadThread *FDownload = nullptr;
    TRelay *FRelay = nullptr;
    int FRun = 0;
    bool FRunning = false;
    std::shared_ptr<TLastError> FLastError;
};

class TTeamChartLoader
{
public:
    struct THooks
    {
        std::function<QString()> SessionHost;                   // host of the session-server link
        std::function<QString(const QString &orgCode)> FileKey; // GetTeamFileKey
        std::function<void(const QString &caption, const QString &text)> PostShowMessage;
        std::function<void()> SendLOK;
        std::function<void()> ResetLoginStatus;        // the login form's default text
        std::function<QString()> WebUser, WebPassword; // the web server's account
    };
    static constexpr int WebServerPort = 6935;

    explicit TTeamChartLoader(THooks hooks);

    // Prepares fetch and starts it; false when the file cannot be named (no host, or a code or
    // key not fit for a file name), after the same message and LOK as a failed HEAD check.
    bool StartGetTeamClass(TTeamFileFetch &fetch, const QString &orgCode, bool inLogin);
    bool StartGetTeamMember(TTeamFileFetch &fetch, const QString &orgCode, bool inLogin);
    bool CheckTeamClassFile(TTeamFileFetch &fetch, const QString &fileName, qint64 fileSize);
    bool CheckTeamMemberFile(TTeamFileFetch &fetch, const QString &fileName, qint64 fileSize);
    void OnTeamClassError(TTeamFileFetch &fetch);
    void OnTeamMemberError(TTeamFileFetch &fetch);

    // Takes fetch's zip, reads it on a worker and, back on the main thread, replaces orgCode's
    // units (or members) in the target lists (the user's own with useUserLists) when stillWanted
    // says so; done gets the outcome. context ends the wait when it goes.
    using TDone = std::function<void(bool ok)>;
    void ParseTeamClass(TTeamFileFetch &fetch, const QString &orgCode, TGroupInfoList *groups, bool useUserLists,
                        QObject *context, std::function<bool()> stillWanted, TDone done);
    void ParseTeamMember(TTeamFileFetch &fetch, const QString &orgCode, TBuddyInfoList *buddies, bool useUserLists,
                         QObject *context, std::function<bool()> stillWanted, TDone done);

    // The same on the calling thread, for callers that wait for the result: the zip is taken,
    // read, parsed and swapped in at once; false after the same logs and messages.
    bool ParseTeamClassNow(TTeamFileFetch &fetch, const QString &orgCode, TGroupInfoList &groups, bool updateUser);
    bool ParseTeamMemberNow(TTeamFileFetch &fetch, const QString &orgCode, TBuddyInfoList &buddies);

    // The scope inputs of the logged-in user.
    static TeamChartFiles::TScopeUser ScopeUser();
    // Main thread: the swap of a parse result into the lists.
    static void ApplyUnits(TeamChartFiles::TUnits &units, const QString &orgCode, TGroupInfoList &groups,
                           bool updateUser);
    static void ApplyMembers(TeamChartFiles::TMembers &members, const QString &orgCode, TBuddyInfoList &buddies);
    // The same, spread over main-thread turns of MembersPerTurn additions each; done(true) after
    // the last one, nothing when context went or stillWanted turned false meanwhile.
    static constexpr size_t MembersPerTurn = 1000;
    static void ApplyMembersInTurns(std::shared_ptr<TeamChartFiles::TMembers> members, const QString &orgCode,
                                    TBuddyInfoList &buddies, QObject *context, std::function<bool()> stillWanted,
                                    TDone done);

private:
    bool StartGet(TeamChartFiles::TKind kind, TTeamFileFetch &fetch, const QString &orgCode, bool inLogin);
    bool CheckFile(TeamChartFiles::TKind kind, TTeamFileFetch &fetch, const QString &fileName, qint64 fileSize);
    void Missing(TeamChartFiles::TKind kind, const QString &url, const QString &error, bool inLogin);
    // Whether a read zip and its parse can be taken; logs and tells the person when not.
    bool Usable(TeamChartFiles::TKind kind, bool unpacked, const QString &zipError, const QString &parseError);
    THooks FHooks;
};
