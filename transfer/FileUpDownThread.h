#pragma once
// TFileUpDownThread and TFileUpDownUploadThread: a worker that logs in to the file server (port
// 6934) with the site's file-server account and uploads a queue of (remote name, local path)
// pairs, each as a header record, the file's bytes in 4096-byte pieces and the server's answer
// record (transfer/FileUpDownRecord.h). Remote names are a folder and a name joined by "\"
// ("attach\", "picture\" or "history\" and the name). With encryption each file is first
// encrypted into the temp folder and the copy is deleted after its attempt.
//
// Events run on the worker thread and must not touch widgets. Every run ends with exactly one
// WM_FILEUPDOWN_STATE: 2 when every file was answered, 1 otherwise, with the reason reported
// through OnException or WM_FILEUPDOWN_ERROR first. SetState(1) from the owner's thread cancels:
// the state is posted at once and the worker closes the socket within a few milliseconds.

#include "platform/Messages.h"

#include <QMutex>
#include <QPointer>
#include <QStringList>
#include <QThread>

#include <functional>

class QTcpSocket;
class TDmFileEncrypt;
struct TFileUpDownRecord;

class TFileUpDownThread : public QThread
{
public:
    static constexpr quint32 WM_FILEUPDOWN_STATE = platform::WM_APP + 5701;   // wParam state, lParam Kind
    static constexpr quint32 WM_FILEUPDOWN_ENCRYPT = platform::WM_APP + 5703; // wParam 1, 2 failed, 3 done, 0 over
    static constexpr quint32 WM_FILEUPDOWN_ERROR = platform::WM_APP + 5704;   // payload error text

    enum : int { stRunning = 0, stStopped = 1, stDone = 2 };
    static constexpr int PieceBytes = 4096;
    static constexpr int AnswerWaitMs = 10000; // a progress turn while the answer is awaited
    static constexpr int StreamTimeoutMs = 60000;
    // The file server's answer to a whole file: past this without it, the upload fails.
    static constexpr int AnswerTimeoutMs = 120000;
    static constexpr int FileGapMs = 100;

    ~TFileUpDownThread() override;

    // Before Resume only.
    void AddFile(const QString &remoteName, const QString &localPath);
    int GetFileCount() const;
    void Resume() { start(); }
    // Before Resume only: how long the answer to a file may take (tests shorten it).
    void SetAnswerTimeout(int ms) { FAnswerTimeoutMs = ms; }

    // Any thread. Leaves the running state once: sets value, has the socket closed and posts
    // WM_FILEUPDOWN_STATE; does nothing once the state is 1 or 2.
    void SetState(int value);
    int State() const;
    quint8 Kind() const { return FKind; }
    // The queue index of the file in progress; for the events, which run on the worker thread.
    int CurrentIndex() const { return FIndex - 1; }

    // Events, called on the worker thread with the thread as sender. Sizes are 64-bit.
    std::function<void(TFileUpDownThread *)> OnConnect, OnDisconnect;
    std::function<void(TFileUpDownThread *, qint64 size)> OnUploadBegin;
    std::function<void(TFileUpDownThread *, qint64 sent)> OnProgress;
    std::function<void(TFileUpDownThread *)> OnUploadEnd;
    std::function<void(TFileUpDownThread *, const QString &message, int helpContext)> OnException;
    std::function<void(TFileUpDownThread *, int errorCode)> OnError;
    std::function<void(TFileUpDownThread *, const QByteArray &answer)> OnAnswer;

protected:
    TFileUpDownThread(QObject *owner, const QString &account, const QString &password, const QString &host, int port,
                      quint8 kind);

    void Post(quint32 msg, qintptr wParam, const QVariant &payload = QVariant());
    void Report(const QString &message);
    QString QueueEntry(int index) const;

    // Worker-side socket work; each throws UploadError when the socket fails or closes.
    bool Connect();
    void SendAll(const QByteArray &bytes);
    // Collects one whole record across reads; a progress turn every AnswerWaitMs.
    QByteArray ReadRecord(qint64 sent);
    void ProgressStep(qint64 sent);
    void CloseSocket();
    bool SocketOpen() const;

    QPointer<QObject> FOwner;
    const QString FAccount, FPassword, FHost;
    const int FPort;
    QTcpSocket *FSocket = nullptr; // worker thread only
    int FIndex = 0;
    int FAnswerTimeoutMs = AnswerTimeoutMs;
    bool FFailed = false;

private:
    mutable QMutex FLock;
    QStringList FQueue;
    int FState = stRunning;
    const quint8 FKind;
};

class TFileUpDownUploadThread : public TFileUpDownThread
{
public:
    TFileUpDownUploadThread(QObject *owner, const QString &account, const QString &password, const QString &host,
                            int port);
    ~TFileUpDownUploadThread() override;

    // Type 1: each file is encrypted into tempFolder under password and the copy is sent.
    void SetEncryptInfo(quint8 type, const QString &password, const QString &tempFolder);
    // The module that encrypts: the program's instance unless set otherwise.
    const TDmFileEncrypt *Encrypt;

protected:
    void run() override;

private:
    void UploadOne();
    void Send(const QString &uploadPath, const QString &remoteFolder, const QString &remoteFile);

    quint8 FEncryptType = 0;
    QString FEncryptPassword;
    QString FTempFolder;
};
