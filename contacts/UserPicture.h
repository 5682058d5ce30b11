#pragma once
// A user's picture from the messenger web server: the query names the picture file, which is
// kept in the data folder's "temp/picture" and downloaded once when missing.

#include <QObject>
#include <QPointer>
#include <QString>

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
    TUserPictureFetch(const QString &userId, QObject *parent);
    ~TUserPictureFetch() override;

    // Asks the web server; ends in Done with the cached file, or an empty path for no picture.
    void Start();
    void Stop();
    static QString PictureFolder();

signals:
    void Done(const QString &cachePath);

private:
    void QueryFinished();

    QString FUserId;
    QString FCachePath;
    QNetworkAccessManager *FNetwork = nullptr;
    QPointer<QNetworkReply> FReply;
    TFrm_HiddenDownload *FDownload = nullptr;
};
