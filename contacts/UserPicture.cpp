/*
 * Finds the name of a user's picture on the web server and brings the file into the local cache.
 * Start builds the query address, Resolve may map it to another server, Query sends it, and
 * QueryFinished reports a cached file or resolves the picture's own address for Download. Each
 * step either leads to the next or ends in Done. FRun outdates resolver answers, while FReply and
 * FDownload hold what Stop has to cancel.
 */
#include "contacts/UserPicture.h"

#include "core/AccountHosts.h"
#include "core/AppInfo.h"
#include "core/LogThread.h"
#include "core/SiteSettings.h"
#include "core/UserInfo.h"
#include "platform/Http.h"
#include "protocol/MainWindowServices.h"
#include "transfer/HiddenDownload.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

// The answer names one picture file; anything longer is no answer.
constexpr qint64 MaxAnswerBytes = 4096;

// The query carries the web server's account, to the deployment's own hosts only (the resolver of
// another organisation may name any host); redirects are not followed.
QNetworkRequest Request(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/4.0"));
    // With redirects left alone, the host check below covers the one address this request goes to.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Settings that cannot be read are logged, and the request goes out without the account.
    try {
        const SiteAccount account = SiteSettings::process().webServerAccount();
        if (!account.User.isEmpty() && AccountHosts::MayReceive(url))
            request.setRawHeader("Authorization",
                                 "Basic " + (account.User + QLatin1Char(':') + account.Password).toUtf8().toBase64());
    } catch (const SiteSettingsError &e) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TUserPictureFetch.Start > ") + e.what());
    }
    return request;
}

} // namespace

// For user "u1" the answer "u1/a.png" gives "a.png"; "u2/a.png", "u1/x/a.png" and "a.png" give an
// empty name.
QString PictureNameFromAnswer(const QByteArray &answer, const QString &userId)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]{1,128}$"));
    // Trimmed first because "$" in the pattern also matches before a final line break, which would
    // then stay in the name.
    const QStringList parts = QString::fromUtf8(answer.trimmed()).split(QLatin1Char('/'));
    if (parts.size() != 2 || parts[0] != userId)
        return QString();
    const QString &name = parts[1];
    // "." and ".." consist of allowed characters and pass the pattern, so they are refused by
    // name.
    if (name == QLatin1String(".") || name == QLatin1String("..") || !plain.match(name).hasMatch())
        return QString();
    return name;
}

TUserPictureFetch::TUserPictureFetch(const QString &userId, QObject *parent, TResolve resolve)
    : QObject(parent)
    , FUserId(userId)
    , FResolve(std::move(resolve))
    , FNetwork(new QNetworkAccessManager(this))
{}

// The returned function keeps the bare pointer, so main must live as long as the function may be
// called.
TUserPictureFetch::TResolve TUserPictureFetch::ResolverOf(MainWindowServices *main)
{
    if (!main)
        return {};
    return [main](const QString &url, const QString &userId, std::function<void(QString)> done) {
        main->GetRealServerFileUrl(url, userId, std::move(done));
    };
}

TUserPictureFetch::~TUserPictureFetch()
{
    Stop();
}

QString TUserPictureFetch::PictureFolder()
{
    // The name is appended directly to this path, so the closing slash has to stay.
    return DataRoot(AppInfo) + QStringLiteral("temp/picture/");
}

// Can be called again: Stop first drops the earlier run. Done may be emitted before Start returns,
// so connect to it beforehand.
void TUserPictureFetch::Start()
{
    Stop();
    if (!UserInfo || UserInfo->FilePathInfo.Dynamic.isEmpty()) {
        emit Done(QString());
        return;
    }
    QUrl url(UserInfo->FilePathInfo.Dynamic + QStringLiteral("getuserpicture.jsp"));
    QUrlQuery query;
    // Encoded before it joins the query, so that an id such as "a&b" travels as "a%26b" and does
    // not split into two items.
    query.addQueryItem(QStringLiteral("userid"), QString::fromLatin1(QUrl::toPercentEncoding(FUserId)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    Resolve(url.toString(QUrl::FullyEncoded), &TUserPictureFetch::Query);
}

void TUserPictureFetch::Resolve(const QString &url, void (TUserPictureFetch::*next)(const QString &))
{
    // Without a resolver the next step runs at once, inside this call.
    if (!FResolve) {
        (this->*next)(url);
        return;
    }
    const int run = ++FRun;
    QPointer<TUserPictureFetch> self(this);
    // The answer may come after a Stop, a newer run or the end of this object; the pointer is
    // tested before the run number is read from it.
    FResolve(url, FUserId, [self, run, next](const QString &resolved) {
        if (self && self->FRun == run)
            (self.data()->*next)(resolved);
    });
}

void TUserPictureFetch::Query(const QString &url)
{
    FReply = FNetwork->get(Request(QUrl(url, QUrl::StrictMode)));
    platform::boundReply(FReply, MaxAnswerBytes);
    connect(FReply, &QNetworkReply::finished, this, &TUserPictureFetch::QueryFinished);
}

void TUserPictureFetch::Stop()
{
    ++FRun; // a resolution still under way ends silently
    if (FDownload) {
        TFrm_HiddenDownload *download = FDownload;
        // Cleared before Close, so nothing that Close sets off finds the old download here.
        FDownload = nullptr;
        download->Close();
    }
    if (FReply) {
        // abort emits finished; still connected, QueryFinished would run and emit Done for a fetch
        // that was stopped.
        FReply->disconnect(this);
        FReply->abort();
        FReply->deleteLater();
    }
}

void TUserPictureFetch::QueryFinished()
{
    QNetworkReply *reply = FReply;
    // Deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("Error GetUserPicture"));
        emit Done(QString());
        return;
    }
    const QString name = PictureNameFromAnswer(reply->read(MaxAnswerBytes), FUserId);
    if (name.isEmpty()) {
        emit Done(QString());
        return;
    }
    FCachePath = PictureFolder() + name;
    // A cached file is used without asking for its content again; a changed picture is fetched
    // only when the server gives it a new name.
    if (QFile::exists(FCachePath)) {
        emit Done(FCachePath);
        return;
    }
    QDir().mkpath(PictureFolder());
    Resolve(UserInfo->FilePathInfo.Picture + FUserId, &TUserPictureFetch::Download);
}

void TUserPictureFetch::Download(const QString &url)
{
    // The picture itself comes through the background download of the web server.
    QPointer<TUserPictureFetch> self(this);
    FDownload = new TFrm_HiddenDownload(
        this,
        [self](bool success, const QString &localPath, const QString &, const QString &callerValue, const QString &) {
            if (!self || callerValue != self->FUserId)
                return;
            // Cleared before Done, because a receiver may call Start again, whose Stop would
            // otherwise close this finished download.
            self->FDownload = nullptr;
            emit self->Done(success ? localPath : QString());
        },
        FCachePath, url, FUserId, QString());
    FDownload->ShowNoActivate();
}
