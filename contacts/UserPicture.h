#pragma once
// A user's picture from the messenger web server: the query names the picture file, which is
// kept in the data folder's "temp/picture" and downloaded once when missing.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class MainWindowServices;
class QNetworkAccessManager;
class QNetworkReply;
class TFrm_HiddenDownload;

// The picture name of a query answer ("id/name") for that user, or empty. Only a plain file name
// is taken (letters, digits, ".", "_", "-", at most 128 characters, not "." or ".."), so a
// server's answer never leads out of the picture folder.
QString PictureNameFromAnswer(const QByteArray &answer, const QString &userId);

class TUserPictureFetch : public QObject
{
    Q_OBJECT
public:
    // Maps an address of the web server to the server that holds the user's files (a person of
    // another organisation); done gets the address to use.
    using TResolve = std::function<void(const QString &url, const QString &userId, std::function<void(QString)> done)>;

    // resolve may be empty: the addresses are then used as they are.
    static TResolve ResolverOf(MainWindowServices *main);
    TUserPictureFetch(const QString &userId, QObject *parent, TResolve resolve = {});
    ~TUserPictureFetch() override;

    // Asks the web server; ends in Done with the cached file, or an empty path for no picture.
    void Start();
    void Stop();
    static QString PictureFolder();

signals:
    void Done(const QString &cachePath);

private:
    void Query(const QString &url);
    void QueryFinished();
    void Download(const QString &url);
    void Resolve(const QString &url, void (TUserPictureFetch::*next)(const QString &));

    QString FUserId;
    TResolve FResolve;
    QString FCachePath;
    QNetworkAccessManager *FNetwork = nullptr;
    QPointer<QNetworkReply> FReply;
    TFrm_HiddenDownload *FDownload = nullptr;
    int FRun = 0;
};
