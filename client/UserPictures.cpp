/*
 * Finds a person's picture in two steps: a query to the web server names the picture file, then
 * the file of that name in the cache folder is shown, or a hidden download fetches it first. The
 * user's own picture ("Me") and the selected person's ("You") run through the same helpers, told
 * apart by the flag mine, each with its own reply, paths and generation number. Every wait for an
 * address captures the generation and gives up if it has moved on since. Downloads are not stopped
 * by a new selection; their results are compared with the kept values instead.
 */
#include "client/UserPictures.h"

#include "client/NamedTimer.h"
#include "client/UserInfoPanel.h"
#include "contacts/UserPicture.h"
#include "core/AccountHosts.h"
#include "core/AppInfo.h"
#include "core/LogThread.h"
#include "core/SiteSettings.h"
#include "core/UserInfo.h"
#include "platform/Http.h"
#include "transfer/HiddenDownload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

namespace {

const QString Owner = QStringLiteral("TFrm_Main_Orlin");
// Limits how much of an answer QueryFinished reads; the same number is handed to boundReply for
// the running reply.
constexpr qint64 MaxAnswerBytes = 4096;

void LogError(const QString &text)
{
    TLogThread::Log(QStringLiteral("ERROR"), text);
}

} // namespace

TUserPictures::TUserPictures(THooks hooks, QObject *parent)
    : QObject(parent)
    , FHooks(std::move(hooks))
    , FNetwork(new QNetworkAccessManager(this))
    , FTm_GetPicture_You(NamedTimer(this, "Tm_GetPicture_You", PictureDelayMs))
{
    // One shot: the handler stops it.
    connect(FTm_GetPicture_You, &QTimer::timeout, this, &TUserPictures::Tm_GetPicture_YouTimer);
}

TUserPictures::~TUserPictures()
{
    AbortYou();
    if (FMeReply) {
        // abort() emits finished at once, so the connection is cut first; otherwise QueryFinished
        // would run on an object that is being destroyed.
        FMeReply->disconnect(this);
        FMeReply->abort();
    }
}

QString TUserPictures::PictureFolder()
{
    return TUserPictureFetch::PictureFolder();
}

// Checks in order of cost: the file's size, then the picture's dimensions, then the full decoding.
// picture is assigned only on success, error only on failure.
bool TUserPictures::LoadPicture(const QString &fileName, QPixmap &picture, QString &error)
{
    const QFileInfo info(fileName);
    if (!info.isFile()) {
        error = QStringLiteral("the picture file does not exist");
        return false;
    }
    // An empty file is refused too. 2097152 bytes still pass, 2097153 do not.
    if (info.size() <= 0 || info.size() > MaxPictureBytes) {
        error = QStringLiteral("a picture file of %1 bytes is outside 1..%2").arg(info.size()).arg(MaxPictureBytes);
        return false;
    }
    QImageReader reader(fileName);
    // The dimensions are asked for before the pixels are decoded, so a small file that claims a
    // huge picture is turned away before memory for it is taken. A format that cannot tell its
    // size gives an invalid one and is refused as well.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > MaxPictureSide || size.height() > MaxPictureSide) {
        error = QStringLiteral("a picture of %1 x %2 pixels cannot be shown").arg(size.width()).arg(size.height());
        return false;
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        error = reader.errorString();
        return false;
    }
    picture = QPixmap::fromImage(image);
    return true;
}

// Ignored means the answer is not about this user or names no picture, and the callers leave the
// view as it is. Unsafe means it names a file that may not become a path, and the callers show the
// default picture.
TUserPictures::TAnswer TUserPictures::ReadAnswer(const QByteArray &answer, const QString &userId, QString &fileName)
{
    const QStringList parts = QString::fromUtf8(answer.trimmed()).split(QLatin1Char('/'));
    // For user "u1", "u1/a.jpg" goes on; "u2/a.jpg", "u1/" and "u1/x/a.jpg" (three parts) are
    // ignored.
    if (parts.size() != 2 || parts[0] != userId || parts[1].isEmpty())
        return TAnswer::Ignored;
    // The name becomes a path in the cache folder: only a plain base name is taken.
    fileName = PictureNameFromAnswer(answer, userId);
    // Two dots in a row are refused anywhere in the name, so "a..b.jpg" is Unsafe as well.
    if (fileName.contains(QLatin1String("..")))
        fileName.clear();
    return fileName.isEmpty() ? TAnswer::Unsafe : TAnswer::Named;
}

void TUserPictures::RequestMyPicture()
{
    if (!UserInfo || UserInfo->UserID.isEmpty())
        return;
    // Makes callbacks of an earlier request stale, also one that still waits for its real address
    // and has no reply to abort.
    ++FMeGeneration;
    if (FMeReply) {
        FMeReply->disconnect(this);
        FMeReply->abort();
    }
    SendQuery(UserInfo->UserID, true);
}

// Takes back whatever is under way for the own picture: the new generation stops waiting
// callbacks, the abort stops a running query.
void TUserPictures::ShowNoPictureMe()
{
    ++FMeGeneration;
    if (FMeReply) {
        FMeReply->disconnect(this);
        FMeReply->abort();
    }
    // With the kept path empty, a hidden download that still ends matches nothing in
    // OnProcAfterHiddenDownload_Me, and the default picture stays.
    FMeLocalPath.clear();
    FMeRemoteUrl.clear();
    if (FHooks.MyPicture)
        FHooks.MyPicture->ShowDefault();
}

// Forgets the former selection at once and shows the default picture, while the query itself waits
// for the timer.
void TUserPictures::ShowUserPicture(const QString &panelTag, const QString &userId)
{
    // Each selection restarts the delay: selections at 0, 200 and 400 ms lead to one query at 900
    // ms, for the third person.
    FTm_GetPicture_You->stop();
    FYouTag = panelTag;
    FYouUserId = userId;
    FYouLocalPath.clear();
    FYouRemoteUrl.clear();
    AbortYou();
    // The new tag must be kept before this call, because YouView finds the panel by FYouTag.
    if (TPictureView *view = YouView())
        view->ShowDefault();
    FTm_GetPicture_You->start();
}

void TUserPictures::Tm_GetPicture_YouTimer()
{
    // Only a tick of the running timer counts (a stopped timer's late tick does nothing).
    if (!FTm_GetPicture_You->isActive())
        return;
    FTm_GetPicture_You->stop();
    // Raises the generation before SendQuery captures it, so the new query carries the current
    // number.
    AbortYou();
    SendQuery(FYouUserId, false);
}

// Does nothing without a logged-in user's data or with an empty id. The reply is created only once
// the real address is known, which may be later than the return of this method.
void TUserPictures::SendQuery(const QString &userId, bool mine)
{
    if (!UserInfo || userId.isEmpty())
        return;
    // The id is encoded so that its characters cannot change the query: "a&b" is sent as "a%26b".
    const QString url = UserInfo->FilePathInfo.Dynamic + QStringLiteral("getuserpicture.jsp?userid=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(userId));
    const quint64 generation = mine ? FMeGeneration : FYouGeneration;
    QPointer<TUserPictures> self(this);
    auto send = [self, mine, generation](const QString &realUrl) {
        // The address may arrive after a newer selection, or after this object is gone; either way
        // no request is sent.
        if (!self || generation != (mine ? self->FMeGeneration : self->FYouGeneration))
            return;
        QNetworkRequest request{QUrl(realUrl)};
        request.setRawHeader("Accept", "*/*");
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/4.0"));
        request.setRawHeader("Cache-Control", "no-cache");
        // A stored answer could still give the name of a former picture, so the network is always
        // asked.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        // Redirects are not followed: a 302 reaches QueryFinished as a status other than 200 and
        // counts as a failure, and the Authorization header is not carried on to another address.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        const SiteAccount account = SiteSettings::process().webServerAccount();
        // The real address may belong to another server, so the account is added only after
        // MayReceive has accepted that very URL.
        if (!account.User.isEmpty() && AccountHosts::MayReceive(request.url()))
            request.setRawHeader("Authorization",
                                 "Basic " + (account.User + QLatin1Char(':') + account.Password).toUtf8().toBase64());
        QNetworkReply *reply = self->FNetwork->get(request);
        platform::boundReply(reply, MaxAnswerBytes);
        (mine ? self->FMeReply : self->FYouReply) = reply;
        connect(reply, &QNetworkReply::finished, self, [self, reply, mine] {
            // A reply must not be deleted inside its own signal, so its release is left to the
            // event loop.
            reply->deleteLater();
            if (self)
                self->QueryFinished(reply, mine);
        });
    };
    if (FHooks.RealServerFileUrl)
        FHooks.RealServerFileUrl(url, userId, send);
    else
        send(url);
}

// Forgets the reply first, as its deletion is already scheduled, then passes the outcome to the
// handlers of its side.
void TUserPictures::QueryFinished(QNetworkReply *reply, bool mine)
{
    (mine ? FMeReply : FYouReply) = nullptr;
    // A reply without an HTTP status reads as 0 here and so takes the error path.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        if (mine)
            HTTPGet_UserPicture_MeError();
        else
            HTTPGet_UserPicture_YouError();
        return;
    }
    const QByteArray answer = reply->read(MaxAnswerBytes);
    if (mine)
        HTTPGet_UserPicture_MeDoneString(answer);
    else
        HTTPGet_UserPicture_YouDoneString(answer);
}

// Drops all work for the selected person: the new generation covers callbacks waiting for an
// address, the abort covers a running query.
void TUserPictures::AbortYou()
{
    ++FYouGeneration;
    if (FYouReply) {
        QNetworkReply *reply = FYouReply;
        FYouReply = nullptr;
        // Cutting the connection also keeps the finished handler from releasing the reply, hence
        // the deleteLater below.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

// Looked up at each use, since the tag changes with the selection; null when there is no hook, so
// callers check it.
TPictureView *TUserPictures::YouView() const
{
    return FHooks.PanelPicture ? FHooks.PanelPicture(FYouTag) : nullptr;
}

void TUserPictures::LogBroken(const QString &operation, const QString &message, bool withLoginLines)
{
    const QString head = Owner + QLatin1Char('.') + operation + QStringLiteral(" > ");
    LogError(head + message);
    if (!withLoginLines)
        return;
    // Who and which server, never the web account.
    LogError(head + QStringLiteral("User id : ") + (UserInfo ? UserInfo->LoginID : QString()));
    LogError(head + QStringLiteral("SS ip : ") +
             (FHooks.SessionServerAddress ? FHooks.SessionServerAddress() : QString()));
}

// path must lie in the cache folder, because a file that cannot be shown is deleted. view may be
// null; the file is then still checked.
bool TUserPictures::ShowCached(TPictureView *view, const QString &path, const QString &operation, bool withLoginLines)
{
    QPixmap picture;
    QString error;
    if (LoadPicture(path, picture, error)) {
        if (view)
            view->ShowPicture(picture);
        return true;
    }
    if (view)
        view->ShowDefault();
    LogBroken(operation, error, withLoginLines);
    // With the broken file gone, the next request for this picture finds nothing in the cache and
    // downloads it again.
    QFile::remove(path);
    return false;
}

void TUserPictures::HTTPGet_UserPicture_MeDoneString(const QByteArray &answer)
{
    if (!UserInfo)
        return;
    QString name;
    const TAnswer kind = ReadAnswer(answer, UserInfo->UserID, name);
    if (kind == TAnswer::Ignored)
        return;
    if (kind == TAnswer::Unsafe) {
        if (FHooks.MyPicture)
            FHooks.MyPicture->ShowDefault();
        LogBroken(QStringLiteral("HTTPGet_UserPicture_MeDoneString"),
                  QStringLiteral("the picture name of the answer is not a plain file name"), false);
        return;
    }
    // Set before go can run, as go looks for the file under this path.
    FMeLocalPath = PictureFolder() + name;
    const quint64 generation = FMeGeneration;
    QPointer<TUserPictures> self(this);
    auto go = [self, generation](const QString &remoteUrl) {
        if (!self || generation != self->FMeGeneration)
            return;
        self->FMeRemoteUrl = remoteUrl;
        if (QFile::exists(self->FMeLocalPath))
            self->ShowCached(self->FHooks.MyPicture, self->FMeLocalPath,
                             QStringLiteral("HTTPGet_UserPicture_MeDoneString"), false);
        else
            self->StartDownload(true);
    };
    // The download address ends in the user id, not in the answered name. The name only selects
    // the cache file, so a new name for the same user leads to a new download.
    const QString remote = UserInfo->FilePathInfo.Picture + UserInfo->UserID;
    if (FHooks.RealServerFileUrl)
        FHooks.RealServerFileUrl(remote, UserInfo->UserID, go);
    else
        go(remote);
}

void TUserPictures::HTTPGet_UserPicture_MeError()
{
    LogError(QStringLiteral("Error GetUserPicture"));
    if (FHooks.MyPicture)
        FHooks.MyPicture->ShowDefault();
}

// Works as the handler for the own picture does, but checks the answer against the selected id and
// shows the result in the panel of the kept tag.
void TUserPictures::HTTPGet_UserPicture_YouDoneString(const QByteArray &answer)
{
    QString name;
    const TAnswer kind = ReadAnswer(answer, FYouUserId, name);
    if (kind == TAnswer::Ignored)
        return;
    if (kind == TAnswer::Unsafe) {
        if (TPictureView *view = YouView())
            view->ShowDefault();
        LogBroken(QStringLiteral("HTTPGet_UserPicture_YouDoneString"),
                  QStringLiteral("the picture name of the answer is not a plain file name"), false);
        return;
    }
    FYouLocalPath = PictureFolder() + name;
    const quint64 generation = FYouGeneration;
    QPointer<TUserPictures> self(this);
    auto go = [self, generation](const QString &remoteUrl) {
        if (!self || generation != self->FYouGeneration)
            return;
        // Kept before StartDownload reads it; OnProcAfterHiddenDownload_You later recognises its
        // download by this address.
        self->FYouRemoteUrl = remoteUrl;
        if (QFile::exists(self->FYouLocalPath))
            self->ShowCached(self->YouView(), self->FYouLocalPath, QStringLiteral("HTTPGet_UserPicture_YouDoneString"),
                             true);
        else
            self->StartDownload(false);
    };
    const QString remote = (UserInfo ? UserInfo->FilePathInfo.Picture : QString()) + FYouUserId;
    if (FHooks.RealServerFileUrl)
        FHooks.RealServerFileUrl(remote, FYouUserId, go);
    else
        go(remote);
}

void TUserPictures::HTTPGet_UserPicture_YouError()
{
    LogError(QStringLiteral("Error GetUserPicture"));
    if (TPictureView *view = YouView())
        view->ShowDefault();
}

void TUserPictures::StartDownload(bool mine)
{
    TPictureView *view = mine ? FHooks.MyPicture : YouView();
    if (view)
        view->ShowWaiting();
    QDir().mkpath(PictureFolder());
    QPointer<TUserPictures> self(this);
    // Id, tag and address are handed to the download and come back with its result, so the
    // completion handlers can tell whom it was for.
    const QString userId = mine ? (UserInfo ? UserInfo->UserID : QString()) : FYouUserId;
    auto *download = new TFrm_HiddenDownload(
        this,
        [self, mine](bool success, const QString &localPath, const QString &url, const QString &userId,
                     const QString &tag) {
            if (!self)
                return;
            if (mine)
                self->OnProcAfterHiddenDownload_Me(success, localPath, userId);
            else
                self->OnProcAfterHiddenDownload_You(success, localPath, userId, tag, url);
        },
        mine ? FMeLocalPath : FYouLocalPath, mine ? FMeRemoteUrl : FYouRemoteUrl, userId, mine ? QString() : FYouTag);
    download->ShowNoActivate();
}

// The id is compared with the current one because another user may have logged in while the
// download ran.
bool TUserPictures::OnProcAfterHiddenDownload_Me(bool success, const QString &fileName, const QString &userId)
{
    if (!UserInfo || userId != UserInfo->UserID)
        return false;
    if (success && fileName == FMeLocalPath)
        ShowCached(FHooks.MyPicture, FMeLocalPath, QStringLiteral("OnProcAfterHiddenDownload_Me"), false);
    else if (FHooks.MyPicture)
        FHooks.MyPicture->ShowDefault();
    return true;
}

// All three values must still match. ShowUserPicture empties FYouRemoteUrl, so even when the same
// person is selected again, an earlier download is refused until the new query has set the
// address.
bool TUserPictures::OnProcAfterHiddenDownload_You(bool success, const QString &fileName, const QString &userId,
                                                  const QString &panelTag, const QString &remoteUrl)
{
    // A download for an earlier selection changes nothing.
    if (panelTag != FYouTag || userId != FYouUserId || remoteUrl != FYouRemoteUrl)
        return false;
    // The kept path, not the reported one: only a file of the cache is read or deleted.
    if (success && fileName == FYouLocalPath)
        ShowCached(YouView(), FYouLocalPath, QStringLiteral("OnProcAfterHiddenDownload_You"), false);
    else if (TPictureView *view = YouView())
        view->ShowDefault();
    return true;
}
