/*
 * Downloads an organisation's unit and member zips and puts their records into the group and buddy
 * lists. TTeamFileFetch first checks with a HEAD request on a worker that the file exists, then
 * runs a download thread that keeps the zip in memory and reports through a relay object.
 * CheckFile compares the received file with the expected one, and the Parse methods take the
 * bytes, parse them and replace the organisation's old records. Units must be applied before
 * members are parsed, because ApplyUnits stores the unit names that ScopeUser reads from UserInfo.
 * Run numbers and stillWanted discard answers to abandoned loads.
 */
#include "transfer/TeamChartLoader.h"

#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "platform/Http.h"
#include "platform/Messages.h"
#include "transfer/HttpThread.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <utility>

using TeamChartFiles::TKind;

namespace {

// Begins with a blank because it is appended to a finished sentence.
const QString FailTail =
    QStringLiteral(" 다시 로그인 해보시기 바랍니다.\r\n상황이 지속될 경우에는 관리자에게 연락바랍니다.");

QString ClassCaption()
{
    return QStringLiteral("조직도 정보");
}

// The code in brackets tells the failures apart: "0" for a different file name, "1" for an empty
// file, "2" for a body that differs from the reported size, "22" for XML that could not be read.
// Code "22" makes the text end in " (22)".
QString FailText(TKind kind, const QString &code)
{
    const QString head = kind == TKind::Class ? QStringLiteral("조직도 정보 가져오기가 실패했습니다.")
                                              : QStringLiteral("조직도 부서원정보 가져오기가 실패했습니다.");
    QString tail = FailTail;
    // The member file's code (0) has always carried two blanks before "관리자".
    if (kind == TKind::Member && code == QLatin1String("0"))
        tail.replace(QStringLiteral("에는 관리자"), QStringLiteral("에는  관리자"));
    return head + tail + QStringLiteral(" (") + code + QLatin1Char(')');
}

// Captions for the failures found after a download; Missing and OnTeamMemberError use another
// caption for members.
QString FileCaption(TKind kind)
{
    return kind == TKind::Class ? ClassCaption() : QStringLiteral("조직도 부서원 목록");
}

void LogError(const QString &text)
{
    TLogThread::Log(QStringLiteral("ERROR"), text);
}

// HEAD of url with the account; no redirect is followed, so the account never leaves the host.
QString HeadError(const QString &url, const QString &user, const QString &password, const QString &proxyHost,
                  int proxyPort, bool useProxy)
{
    platform::HttpRequest request;
    request.Url = QUrl(url);
    request.Method = "HEAD";
    request.User = user;
    request.Password = password;
    request.TimeoutMs = 10000;
    request.Headers = {{"User-Agent", "Mozilla/4.0"}, {"Accept", "*/*"}};
    // A proxy is used only when it is switched on and has a host; otherwise the request keeps its
    // default proxy settings.
    if (useProxy && !proxyHost.isEmpty()) {
        request.Proxy.Host = proxyHost;
        request.Proxy.Port = quint16(proxyPort);
    }
    const platform::HttpResponse response = platform::httpRequest(request);
    // An empty result means success to the caller, so a failure without a text of its own needs
    // the substitute "no answer".
    if (!response.Completed)
        return response.Error.isEmpty() ? QStringLiteral("no answer") : response.Error;
    // Integer division keeps the class of the status: 204 gives 2 and passes, 302 gives 3 and is
    // reported like a missing file. trimmed removes the blank left by an empty reason.
    if (response.Status / 100 != 2)
        return QStringLiteral("HTTP %1 %2").arg(response.Status).arg(QString::fromLatin1(response.Reason)).trimmed();
    return {};
}

} // namespace

// --- TTeamFileFetch ---

namespace {

// A thread that is let go: it frees itself when it ends, and nobody waits for it.
void Release(QThread *thread)
{
    // Connects first and asks isFinished afterwards. In the opposite order a thread ending between
    // the two steps would be missed and not freed. When both apply, deleteLater runs twice, which
    // Qt allows.
    if (!thread)
        return;
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished())
        thread->deleteLater();
}

} // namespace

// The owner of one run's download thread: the thread posts its messages here, and a cancelled
// run's relay is gone, so nothing of it reaches the fetch any more.
class TTeamFileFetch::TRelay : public QObject
{
public:
    // The fetch is the parent, so a relay still present is destroyed with it. The run number is
    // fixed here and goes along with each message, which lets RunMessage recognise an old run.
    TRelay(TTeamFileFetch *fetch, int run)
        : QObject(fetch)
        , FFetch(fetch)
        , FRun(run)
    {}
    // Takes only the window messages the download thread posts; other events get QObject's normal
    // handling.
    bool event(QEvent *e) override
    {
        if (e->type() != platform::WindowMessageEvent::type())
            return QObject::event(e);
        FFetch->RunMessage(FRun, *static_cast<platform::WindowMessageEvent *>(e));
        return true;
    }

private:
    TTeamFileFetch *FFetch;
    int FRun;
};

// FLastError is shared because the download thread's exception handler holds it too and may still
// run after the fetch is gone.
TTeamFileFetch::TTeamFileFetch(const QString &objectName, QObject *parent)
    : QObject(parent)
    , FLastError(std::make_shared<TLastError>())
{
    setObjectName(objectName);
}

// Cancel lets go of both workers without waiting, so they may outlive the fetch; what they use
// afterwards must not belong to it.
TTeamFileFetch::~TTeamFileFetch()
{
    Cancel();
}

void TTeamFileFetch::Cancel()
{
    // Raising the number makes an answer already queued for the old run stale: HeadDone and
    // RunMessage compare it before they do anything.
    ++FRun;
    FRunning = false;
    Body.clear();
    // Neither worker is waited for: the main thread never blocks on the network.
    if (FDownload)
        FDownload->SetState(THttpThread::stStopped);
    Release(FDownload);
    FDownload = nullptr;
    Release(FHead);
    FHead = nullptr;
    // Deleting the relay also discards the messages still queued for it. A direct delete fits
    // here, while RunMessage, which is called from the relay's own event function, has to use
    // deleteLater.
    delete FRelay;
    FRelay = nullptr;
}

// A new start replaces the one in progress. Cancel comes first because it ends the old run and
// supplies the new run's number. Url, FileName, the account and the proxy must be set before the
// call.
void TTeamFileFetch::Start()
{
    Cancel();
    FRunning = true;
    const int run = FRun;
    QPointer<TTeamFileFetch> self(this);
    // The worker gets copies, so it does not read the fetch's fields while the main thread may be
    // changing them.
    const QString url = Url, user = User, password = Password, proxyHost = ProxyHost;
    const int proxyPort = ProxyPort;
    const bool useProxy = UseProxy;
    FHead = QThread::create([self, run, url, user, password, proxyHost, proxyPort, useProxy] {
        const QString error = HeadError(url, user, password, proxyHost, proxyPort, useProxy);
        // The answer goes through the application object to the main thread, and self is tested
        // only there. The fetch must therefore live on the main thread, so that it cannot
        // disappear between the test and the call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, run, error] {
                if (self)
                    self->HeadDone(run, error);
            },
            Qt::QueuedConnection);
    });
    FHead->start();
}

// Continues the run on the main thread: an error ends it as a missing file, an empty text starts
// the download.
void TTeamFileFetch::HeadDone(int run, const QString &error)
{
    // For example, a HEAD request sent in run 1 may answer after a second Start has made FRun 2;
    // the answer is then ignored.
    if (run != FRun || !FRunning)
        return;
    Release(FHead);
    FHead = nullptr;
    if (!error.isEmpty()) {
        FRunning = false;
        // Calls a copy, because the handler may start the fetch again and so replace LoaderMissing
        // while it is running. FRunning is already false for the same reason.
        const auto loaderMissing = LoaderMissing;
        if (loaderMissing)
            loaderMissing(error);
        if (OnMissing)
            OnMissing(error);
        return;
    }
    {
        // An error text from an earlier run must not be reported for this one.
        QMutexLocker lock(&FLastError->Lock);
        FLastError->Text.clear();
    }
    FRelay = new TRelay(this, run);
    FDownload = new THttpDownloadThread(FRelay, User, Password, QString(), QString(), ProxyHost, ProxyPort, UseProxy,
                                        TTeamChartLoader::WebServerPort, false);
    // The download gets the same cap as a zip read from disk.
    FDownload->KeepInMemory(TeamChartFiles::MaxZipBytes);
    FDownload->AddFile(Url, FileName);
    // Captures the shared error record and not the fetch, so the handler does not depend on the
    // fetch's lifetime. The lock is needed because the text is written and read by different
    // threads.
    FDownload->OnException = [last = FLastError](THttpThread *, const QString &message, int) {
        QMutexLocker lock(&last->Lock);
        last->Text = message;
    };
    // Comes last, after the file, the cap and the handler are set.
    FDownload->Resume();
}

// Error and body messages are only stored; the state message ends the run and uses what was
// stored. The body therefore has to arrive before the state.
void TTeamFileFetch::RunMessage(int run, const platform::WindowMessageEvent &m)
{
    if (run != FRun || !FRunning)
        return;
    if (m.Msg == THttpThread::WM_HTTP_ERROR) {
        QMutexLocker lock(&FLastError->Lock);
        FLastError->Text = m.Payload.toString();
        return;
    }
    if (m.Msg == THttpThread::WM_HTTP_BODY) {
        // The bytes are the second item of the payload list; a shorter list gives an empty body,
        // which CheckFile reports as size zero.
        Body = m.Payload.toList().value(1).toByteArray();
        return;
    }
    if (m.Msg != THttpThread::WM_HTTP_STATE)
        return;
    // The thread, the relay and the running flag are cleared before an event function is called,
    // so that the function can start the next download on this same fetch.
    Release(FDownload);
    FDownload = nullptr;
    FRelay->deleteLater();
    FRelay = nullptr;
    FRunning = false;
    if (m.WParam == THttpThread::stDone) {
        // The size is that of the stored body, so a finished download without a body reports 0.
        if (OnDoneFile)
            OnDoneFile(FileName, Body.size());
        return;
    }
    QString error;
    {
        // The text is copied under the lock and the lock released before OnError, so the handler
        // does not run while holding it.
        QMutexLocker lock(&FLastError->Lock);
        error = FLastError->Text;
    }
    if (OnError)
        OnError(error);
}

// --- TTeamChartLoader ---

TTeamChartLoader::TTeamChartLoader(THooks hooks)
    : FHooks(std::move(hooks))
{}

bool TTeamChartLoader::StartGetTeamClass(TTeamFileFetch &fetch, const QString &orgCode, bool inLogin)
{
    return StartGet(TKind::Class, fetch, orgCode, inLogin);
}

bool TTeamChartLoader::StartGetTeamMember(TTeamFileFetch &fetch, const QString &orgCode, bool inLogin)
{
    return StartGet(TKind::Member, fetch, orgCode, inLogin);
}

// Fills in the fetch and starts it. True says only that the HEAD check is under way; a missing
// file is then reported later through LoaderMissing. False means it was already reported here. For
// code "A1" and key "7" the unit zip is "TeamClass_A1_7.zip".
bool TTeamChartLoader::StartGet(TKind kind, TTeamFileFetch &fetch, const QString &orgCode, bool inLogin)
{
    if (kind == TKind::Member && FHooks.ResetLoginStatus)
        FHooks.ResetLoginStatus();
    TLogThread::Log(QStringLiteral("EVENT"), kind == TKind::Class ? QStringLiteral("Start to get Team Class")
                                                                  : QStringLiteral("Start to get Team Member"));
    const QString host = FHooks.SessionHost ? FHooks.SessionHost() : QString();
    const QString key = FHooks.FileKey ? FHooks.FileKey(orgCode) : QString();
    const QString base = QStringLiteral("http://%1:%2/orlin/xml/").arg(host).arg(WebServerPort);
    const QString stem = TeamChartFiles::Stem(orgCode, key);
    const QString zipName = TeamChartFiles::ZipName(kind, stem);
    const QString url = base + zipName;
    // A code or key that may not become a file name counts as a file that is not there.
    if (host.isEmpty() || stem.isEmpty()) {
        // The address is passed for the log only; with an empty stem it ends in a bare
        // "TeamClass_.zip" or "TeamMember_.zip".
        Missing(kind, url, QStringLiteral("unusable file name"), inLogin);
        return false;
    }
    fetch.Url = url;
    fetch.FileName = zipName;
    fetch.User = FHooks.WebUser ? FHooks.WebUser() : QString();
    fetch.Password = FHooks.WebPassword ? FHooks.WebPassword() : QString();
    const auto proxy = THttpDownloadThread::CurrentProxy();
    fetch.ProxyHost = proxy.Host;
    fetch.ProxyPort = proxy.Port;
    fetch.UseProxy = proxy.UseProxy;
    // The HEAD check runs with the download on a worker; its failure comes back here first.
    fetch.LoaderMissing = [this, kind, url, inLogin](const QString &error) {
        // The handler keeps a plain pointer to the loader, so the loader must exist as long as the
        // fetch can still report.
        Missing(kind, url, error, inLogin);
    };
    fetch.Start();
    return true;
}

// Shared by both ways of missing a file, the refused name and the failed HEAD request. It logs the
// reason, tells the user without it, and settles the login step.
void TTeamChartLoader::Missing(TKind kind, const QString &url, const QString &error, bool inLogin)
{
    LogError((kind == TKind::Class ? QStringLiteral("TeamClass XML > ") : QStringLiteral("TeamMember XML > ")) + error +
             QStringLiteral(" - ") + platform::urlForLog(url));
    if (FHooks.PostShowMessage) {
        if (kind == TKind::Class)
            FHooks.PostShowMessage(ClassCaption(), QStringLiteral("조직도 정보가 존재하지 않습니다."));
        else
            FHooks.PostShowMessage(QStringLiteral("조직도 부서원 정보"),
                                   QStringLiteral("조직도 부서원 정보가 존재하지 않습니다."));
    }
    // SendLOK is called although there is no chart, but only for a load begun during login and
    // while LoginState is not 2.
    if (inLogin && UserInfo && UserInfo->LoginState != 2 && FHooks.SendLOK)
        FHooks.SendLOK();
}

bool TTeamChartLoader::CheckTeamClassFile(TTeamFileFetch &fetch, const QString &fileName, qint64 fileSize)
{
    return CheckFile(TKind::Class, fetch, fileName, fileSize);
}

bool TTeamChartLoader::CheckTeamMemberFile(TTeamFileFetch &fetch, const QString &fileName, qint64 fileSize)
{
    return CheckFile(TKind::Member, fetch, fileName, fileSize);
}

// Checks the name first, then the size, then the bytes. With 500 reported and 400 in Body the code
// is "2"; with 0 reported it is "1". Success leaves Body in the fetch for the Parse call that
// follows.
bool TTeamChartLoader::CheckFile(TKind kind, TTeamFileFetch &fetch, const QString &fileName, qint64 fileSize)
{
    const QString expected = fetch.FileName;
    QString code;
    if (fileName.compare(expected, Qt::CaseInsensitive) != 0) {
        LogError(QStringLiteral("AHttpGet > Different FileName : ") + fileName + QStringLiteral(", ") + expected);
        code = QStringLiteral("0");
    } else if (fileSize != 0) {
        // The file is the bytes received: they must be there, all of them.
        if (fetch.Body.size() == fileSize) {
            TLogThread::Log(QStringLiteral("EVENT"), kind == TKind::Class ? QStringLiteral("Get Team Class")
                                                                          : QStringLiteral("Get Team Member"));
            return true;
        }
        LogError(QStringLiteral("AHttpGet > Not Exist File : ") + fileName);
        code = QStringLiteral("2");
    } else {
        LogError(QStringLiteral("AHttpGet > FileSize Zero : ") + fileName);
        code = QStringLiteral("1");
    }
    if (FHooks.PostShowMessage)
        FHooks.PostShowMessage(FileCaption(kind), FailText(kind, code));
    return false;
}

// For a download that began and then failed; a file the HEAD check did not find goes to Missing
// instead.
void TTeamChartLoader::OnTeamClassError(TTeamFileFetch &)
{
    LogError(QStringLiteral("Get Team Class File Error"));
    if (FHooks.PostShowMessage)
        FHooks.PostShowMessage(ClassCaption(), QStringLiteral("조직도 정보 가져오기가 실패했습니다.") + FailTail);
}

void TTeamChartLoader::OnTeamMemberError(TTeamFileFetch &)
{
    LogError(QStringLiteral("Get Team Member File Error"));
    if (FHooks.PostShowMessage)
        FHooks.PostShowMessage(QStringLiteral("조직도 부서원 정보"),
                               QStringLiteral("조직도 부서원 정보 가져오기가 실패했습니다.") + FailTail);
}

// Copies what the parsers need on the calling thread, so that a worker does not touch UserInfo.
// Without a UserInfo the defaults remain: scope 14 and empty names.
TeamChartFiles::TScopeUser TTeamChartLoader::ScopeUser()
{
    TeamChartFiles::TScopeUser user;
    if (!UserInfo)
        return user;
    user.UserID = Cp949::fromUnicode(UserInfo->UserID);
    user.DeptCodes = UserInfo->DeptCode;
    user.Scope = UserInfo->TeamLoadMode;
    user.TeamNameEn = UserInfo->TeamNameEn;
    user.TeamNameCh = UserInfo->TeamNameCh;
    user.TeamNameJa = UserInfo->TeamNameJa;
    return user;
}

void TTeamChartLoader::ApplyUnits(TeamChartFiles::TUnits &units, const QString &orgCode, TGroupInfoList &groups,
                                  bool updateUser)
{
    // The old units go before the new ones come, so the deletion cannot remove records just added.
    // 3 is the kind ParseUnits gives its units.
    groups.DeleteOrgGroups(Cp949::fromUnicode(orgCode), 3);
    for (auto &unit : units.Units)
        groups.AddGroup(unit, true); // a refused record stays in unit and is freed with it
    units.Units.clear();
    // These names are the ones ScopeUser later hands to the member pass. If the user's unit was
    // not in the file they are the names the user already had, with TeamNameJa possibly filled in
    // by UserKey.
    if (updateUser && UserInfo) {
        UserInfo->TeamNameEn = units.TeamNameEn;
        UserInfo->TeamNameCh = units.TeamNameCh;
        UserInfo->TeamNameJa = units.TeamNameJa;
    }
}

// Replaces the members in a single call, for ParseTeamMemberNow. ApplyMembersInTurns performs the
// same deletions and additions in slices, so a change here belongs there too.
void TTeamChartLoader::ApplyMembers(TeamChartFiles::TMembers &members, const QString &orgCode, TBuddyInfoList &buddies)
{
    buddies.DeleteOrgBuddies(Cp949::fromUnicode(orgCode), 3);
    buddies.DeleteKind3Buddies();
    for (auto &member : members.Members)
        buddies.AddBuddy(member, true);
    members.Members.clear();
}

void TTeamChartLoader::ApplyMembersInTurns(std::shared_ptr<TeamChartFiles::TMembers> members, const QString &orgCode,
                                           TBuddyInfoList &buddies, QObject *context, std::function<bool()> stillWanted,
                                           TDone done)
{
    // The old members go in this turn, the new ones in slices of their own turns, so that tens
    // of thousands of members never hold the window for long. A load dropped meanwhile stops
    // adding (the next load deletes what it added); a caller that is gone ends it silently.
    buddies.DeleteOrgBuddies(Cp949::fromUnicode(orgCode), 3);
    buddies.DeleteKind3Buddies();
    // The function has to schedule itself again, so it lives in a shared holder that it also
    // captures.
    auto next = std::make_shared<std::function<void(size_t)>>();
    QPointer<QObject> guard(context);
    *next = [members, &buddies, guard, stillWanted, done, next](size_t from) {
        if (!guard || (stillWanted && !stillWanted())) {
            *next = nullptr; // ends the cycle through the captured pointer
            return;
        }
        // If MembersPerTurn were 500, 1200 members would be added as 0 to 499, 500 to 999 and 1000
        // to 1199. The first slice runs inside this call, so a short or empty list reaches done
        // before the call returns.
        const size_t to = std::min(members->Members.size(), from + MembersPerTurn);
        for (size_t i = from; i < to; ++i)
            buddies.AddBuddy(members->Members[i], true);
        if (to < members->Members.size()) {
            // A zero timer lets the waiting events run before the next slice. With the context as
            // receiver, the slice runs on its thread and is dropped if the context is destroyed
            // first.
            QTimer::singleShot(0, guard.data(), [next, to] {
                if (*next)
                    (*next)(to);
            });
            return;
        }
        members->Members.clear();
        // Clearing *next destroys this function together with its captured done, so done is copied
        // first and called from the copy.
        const auto finish = done;
        *next = nullptr;
        finish(true);
    };
    (*next)(0);
}

namespace {

// Reads the zip's one expected entry and parses it.
template<class Result, class Parse>
bool ReadZip(const QByteArray &zip, const QString &zipName, Parse parse, Result &result, QString &zipError)
{
    // The entry's name is derived from the zip's, so a zip whose XML carries another stem fails
    // here. result stays untouched in that case.
    QByteArray xml;
    const bool unpacked = TeamChartFiles::ExtractEntryFromBytes(zip, TeamChartFiles::XmlName(zipName), xml, zipError);
    if (unpacked)
        result = parse(xml);
    return unpacked;
}

// Takes fetch's zip (it is read once, whatever happens), reads and parses it on a worker, and
// hands the result back to context's thread. parse gets the XML and returns the result.
template<class Result, class Parse, class Back>
void RunParse(TTeamFileFetch &fetch, QObject *context, Parse parse, Back back)
{
    QPointer<QObject> guard(context);
    QThread *worker =
        QThread::create([zip = std::exchange(fetch.Body, QByteArray()), zipName = fetch.FileName, guard, parse, back] {
            QString zipError;
            // Held by a shared pointer because the records are owned by unique pointers and cannot
            // be copied, while the functions that carry the result between threads can be.
            auto result = std::make_shared<Result>();
            const bool unpacked = ReadZip(zip, zipName, parse, *result, zipError);
            if (guard)
                QMetaObject::invokeMethod(
                    guard.data(), [unpacked, zipError, result, back] { back(unpacked, zipError, *result); },
                    Qt::QueuedConnection);
        });
    // Nobody keeps the worker, so it frees itself when it ends.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

} // namespace

void TTeamChartLoader::ParseTeamClass(TTeamFileFetch &fetch, const QString &orgCode, TGroupInfoList *groups,
                                      bool useUserLists, QObject *context, std::function<bool()> stillWanted,
                                      TDone done)
{
    // Taken before the worker starts, so the parse uses the user's data as they were at this call.
    const TeamChartFiles::TScopeUser user = ScopeUser();
    RunParse<TeamChartFiles::TUnits>(
        fetch, context, [user](const QByteArray &xml) { return TeamChartFiles::ParseUnits(xml, user); },
        [this, orgCode, groups, useUserLists, stillWanted, done](bool unpacked, const QString &zipError,
                                                                 TeamChartFiles::TUnits &units) {
            // A load that is no longer wanted ends without calling done; a caller must not wait
            // for it. Failure calls done(false), and done must hold a function.
            if (stillWanted && !stillWanted())
                return;
            if (!Usable(TKind::Class, unpacked, zipError, units.Error)) {
                done(false);
                return;
            }
            // The user's own list is chosen only with useUserLists and a UserInfo; otherwise
            // groups is used. With no list at all the result is dropped and still counts as done.
            TGroupInfoList *target = useUserLists && UserInfo ? &UserInfo->GroupList() : groups;
            if (target)
                ApplyUnits(units, orgCode, *target, useUserLists);
            done(true);
        });
}

void TTeamChartLoader::ParseTeamMember(TTeamFileFetch &fetch, const QString &orgCode, TBuddyInfoList *buddies,
                                       bool useUserLists, QObject *context, std::function<bool()> stillWanted,
                                       TDone done)
{
    // Reads the unit names from UserInfo at this moment, so the units of this load must already
    // have been applied.
    const TeamChartFiles::TScopeUser user = ScopeUser();
    RunParse<TeamChartFiles::TMembers>(
        fetch, context, [user](const QByteArray &xml) { return TeamChartFiles::ParseMembers(xml, user); },
        [this, orgCode, buddies, useUserLists, context = QPointer<QObject>(context), stillWanted,
         done](bool unpacked, const QString &zipError, TeamChartFiles::TMembers &members) {
            if (stillWanted && !stillWanted())
                return;
            if (!Usable(TKind::Member, unpacked, zipError, members.Error)) {
                done(false);
                return;
            }
            TBuddyInfoList *target = useUserLists && UserInfo ? &UserInfo->BuddyList() : buddies;
            if (!target) {
                done(true);
                return;
            }
            // The members move into a shared holder because later slices run after this function
            // has returned and its result is freed.
            auto kept = std::make_shared<TeamChartFiles::TMembers>(std::move(members));
            ApplyMembersInTurns(kept, orgCode, *target, context.data(), stillWanted, done);
        });
}

// Decides for all four Parse methods whether a result may be applied, so that the old records are
// deleted only once a complete new set exists.
bool TTeamChartLoader::Usable(TKind kind, bool unpacked, const QString &zipError, const QString &parseError)
{
    if (!unpacked) {
        // A zip that cannot be read gives no message.
        LogError((kind == TKind::Class ? QStringLiteral("TeamClass unzip > ") : QStringLiteral("TeamMember unzip > ")) +
                 zipError);
        return false;
    }
    if (parseError.isEmpty())
        return true;
    // XML that cannot be read is both logged and shown to the user, unlike the zip failure above.
    LogError(QStringLiteral("AHttpGet > ") + parseError + (kind == TKind::Class ? QStringLiteral(" - ") : QString()));
    if (FHooks.PostShowMessage)
        FHooks.PostShowMessage(FileCaption(kind), FailText(kind, QStringLiteral("22")));
    return false;
}

// Does the work of ParseTeamClass on the calling thread and returns the outcome directly, so the
// caller is blocked meanwhile. The parse function may refer to user by reference, because it is
// finished before this method returns.
bool TTeamChartLoader::ParseTeamClassNow(TTeamFileFetch &fetch, const QString &orgCode, TGroupInfoList &groups,
                                         bool updateUser)
{
    const TeamChartFiles::TScopeUser user = ScopeUser();
    TeamChartFiles::TUnits units;
    QString zipError;
    const bool unpacked = ReadZip(
        std::exchange(fetch.Body, QByteArray()), fetch.FileName,
        [&user](const QByteArray &xml) { return TeamChartFiles::ParseUnits(xml, user); }, units, zipError);
    if (!Usable(TKind::Class, unpacked, zipError, units.Error))
        return false;
    ApplyUnits(units, orgCode, groups, updateUser);
    return true;
}

// The blocking counterpart of ParseTeamMember. It too empties fetch.Body, so a second call without
// a new download fails, and it adds the members in one go.
bool TTeamChartLoader::ParseTeamMemberNow(TTeamFileFetch &fetch, const QString &orgCode, TBuddyInfoList &buddies)
{
    const TeamChartFiles::TScopeUser user = ScopeUser();
    TeamChartFiles::TMembers members;
    QString zipError;
    const bool unpacked = ReadZip(
        std::exchange(fetch.Body, QByteArray()), fetch.FileName,
        [&user](const QByteArray &xml) { return TeamChartFiles::ParseMembers(xml, user); }, members, zipError);
    if (!Usable(TKind::Member, unpacked, zipError, members.Error))
        return false;
    ApplyMembers(members, orgCode, buddies);
    return true;
}
