#pragma once
// The pictures of the main window's people: the user's own (Img_BuddyView_Me) and the person
// selected in the buddy or organisation tree (the panels' pictures). The web server names each
// picture file ("id/name"); files are kept in the data folder's "temp/picture" and fetched by a
// hidden download when missing. Selections in quick succession send one request, 500 ms after
// the last; answers and downloads of an older selection change nothing.

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class TPictureView;

class TUserPictures : public QObject
{
    Q_OBJECT
public:
    // Pictures larger than this, or with a side above MaxPictureSide, count as broken.
    static constexpr qint64 MaxPictureBytes = 2 * 1024 * 1024;
    static constexpr int MaxPictureSide = 2048;
    static constexpr int PictureDelayMs = 500;

    struct THooks
    {
        // The address of a file of a person of another organisation (the main window's
        // GetRealServerFileUrl); done runs on the main thread.
        std::function<void(const QString &url, const QString &userId, std::function<void(QString)> done)>
            RealServerFileUrl;
        // The session server's address, for the log lines of a broken picture.
        std::function<QString()> SessionServerAddress;
        // The picture of a panel tag ("T" the organisation panel, anything else the buddy panel).
        std::function<TPictureView *(const QString &tag)> PanelPicture;
        // The user's own picture.
        TPictureView *MyPicture = nullptr;
    };

    explicit TUserPictures(THooks hooks, QObject *parent = nullptr);
    ~TUserPictures() override;

    // "temp/picture/" of the data folder.
    static QString PictureFolder();
    // Reads a picture file within the limits above; false with a reason otherwise.
    static bool LoadPicture(const QString &fileName, QPixmap &picture, QString &error);

    void RequestMyPicture();
    void ShowUserPicture(const QString &panelTag, const QString &userId);
    void Tm_GetPicture_YouTimer();
    QTimer *Tm_GetPicture_You() const { return FTm_GetPicture_You; }

    // The fetch answers ("id/name" as text) and failures.
    void HTTPGet_UserPicture_MeDoneString(const QByteArray &answer);
    void HTTPGet_UserPicture_MeError();
    void HTTPGet_UserPicture_YouDoneString(const QByteArray &answer);
    void HTTPGet_UserPicture_YouError();
    // Completion of the hidden downloads; false when the outcome was not wanted any more.
    bool OnProcAfterHiddenDownload_Me(bool success, const QString &fileName, const QString &userId);
    bool OnProcAfterHiddenDownload_You(bool success, const QString &fileName, const QString &userId,
                                       const QString &panelTag, const QString &remoteUrl);

    // What the last selection keeps.
    QString KeptTag() const { return FYouTag; }
    QString KeptUserId() const { return FYouUserId; }
    QString KeptLocalPath() const { return FYouLocalPath; }
    QString KeptRemoteUrl() const { return FYouRemoteUrl; }
    QString MyLocalPath() const { return FMeLocalPath; }

private:
    enum class TAnswer { Ignored, Unsafe, Named };
    // The picture file name of an answer for userId.
    static TAnswer ReadAnswer(const QByteArray &answer, const QString &userId, QString &fileName);
    // The picture query for a user, turned to the user's organisation; then sent.
    void SendQuery(const QString &userId, bool mine);
    void QueryFinished(QNetworkReply *reply, bool mine);
    void AbortYou();
    TPictureView *YouView() const;
    // The cached file into view (true), or the default picture and the log lines (false);
    // a file that cannot be read is deleted.
    bool ShowCached(TPictureView *view, const QString &path, const QString &operation, bool withLoginLines);
    void LogBroken(const QString &operation, const QString &message, bool withLoginLines);
    void StartDownload(bool mine);

    THooks FHooks;
    QNetworkAccessManager *FNetwork;
    QTimer *FTm_GetPicture_You;
    QPointer<QNetworkReply> FMeReply;
    QPointer<QNetworkReply> FYouReply;
    // Each selection gets the next number; work that finishes for an older one is dropped.
    quint64 FYouGeneration = 0;
    quint64 FMeGeneration = 0;
    QString FMeLocalPath, FMeRemoteUrl;
    QString FYouTag, FYouUserId, FYouLocalPath, FYouRemoteUrl;
};
