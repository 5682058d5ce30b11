#pragma once
// TFrm_HiddenDownload: fetches one file from the messenger web server in the background (user
// pictures for the main window, the profile dialog and the profile card) and calls OnDone once
// with the outcome. It shows nothing; it frees itself after OnDone.

#include <QObject>
#include <QString>

#include <functional>

class THttpDownloadThread;

class TFrm_HiddenDownload : public QObject
{
public:
    using DoneEvent = std::function<void(bool success, const QString &localPath, const QString &url,
                                         const QString &extra1, const QString &extra2)>;

    static constexpr int StartDelayMs = 10;
    static constexpr int WebServerPort = 6935;

    // extra1 and extra2 come back unchanged in OnDone (callers pass, for instance, a user id).
    TFrm_HiddenDownload(QObject *owner, DoneEvent onDone, const QString &localPath, const QString &url,
                        const QString &extra1, const QString &extra2);
    ~TFrm_HiddenDownload() override;

    // Starts the download shortly after (the start timer); callers call it right after creating.
    void ShowNoActivate();
    // Cancels a running download; OnDone reports failure, and the object frees itself.
    void Close();

    QString LocalPath() const { return FLocalPath; }

protected:
    bool event(QEvent *e) override;

private:
    void StartTimer();
    void Done(bool success);
    void FreeThread();

    DoneEvent FOnDone;
    QString FLocalPath;
    const QString FURL, FExtra1, FExtra2;
    THttpDownloadThread *FThread = nullptr;
    bool FDone = false;
};
