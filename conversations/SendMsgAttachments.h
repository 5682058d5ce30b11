#pragma once
// The attachments of a note composer: the list of files and voice clips with the user's count and
// size limits and the organisation's blocked types, and their way to the file server. Before the
// note goes, every file that is not yet stored there is encrypted into ".enc1" under the note's
// unique code and uploaded by the file-server thread; the note then names each entry by its local
// path, its stored name and its kind.
//
// The object is the upload thread's owner: the thread's state, encryption and error messages
// arrive here as window messages, its events as queued calls.

#include "conversations/ConversationContext.h"
#include "core/SiteSettings.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QWidget;
class TFileUpDownUploadThread;

struct TAttachEntry
{
    enum TState { Waiting, Sending, Sent };
    QString LocalPath; // for a forwarded entry: the name from the source note
    QString SizeText;
    qint64 Size = 0;
    int Id = 0;
    bool Voice = false;
    bool PassThrough = false; // already on the file server (forwarding)
    QString ServerName;
    TState State = Waiting;

    // "음성:" or "파일:".
    QString KindText() const;
};

class TNoteAttachments : public QObject
{
    Q_OBJECT
public:
    static constexpr int FirstId = 10000; // the counter; the first entry gets FirstId + 1
    static constexpr quint16 FileServerPort = 6934;
    static constexpr int UploadDelayMs = 10;

    struct THooks
    {
        // Brings the composer to the front (before a refusal, on an upload error).
        std::function<void()> ShowComposer;
        // Every file is stored: the note may go.
        std::function<void()> Stored;
        // The upload failed or was cancelled: the composer is the user's again.
        std::function<void()> Failed;
        // The file server's login; default: the site's account.
        std::function<SiteAccount()> Account;
    };

    TNoteAttachments(QWidget *composer, TConversationContext &context, THooks hooks);
    ~TNoteAttachments() override;

    // The list with its labels and the progress panel, for the composer's layout.
    QWidget *Panel() const { return FPanel; }

    // Adds files in order (see the rules in the source); false when it stopped at a folder or at a
    // limit. Files added before the stop stay.
    bool AddAttachFiles(const QStringList &files, bool voice);
    // An entry of a note opened again or forwarded: shown with size 0, not counted in the total.
    void AddStoredEntry(const QString &name, const QString &serverName, bool voice, bool passThrough);
    void RemoveSelected();
    void OpenSelected();

    const std::vector<TAttachEntry> &Entries() const { return FEntries; }
    int Count() const { return int(FEntries.size()); }
    qint64 TotalSize() const { return FTotalSize; }
    bool Uploading() const { return FThread != nullptr || FPending; }

    // Starts the upload after a short delay; Stored or Failed follows.
    void StartUpload(const QByteArray &uniqueCode, const QString &ownId, bool forwardMode);
    // Stops a running upload and waits until its thread is gone; Failed follows.
    void Cancel();
    // The thread reported a file it could not store (OnException): the run fails even when the
    // thread then says every file is done, so no note names a file that is not there.
    void FileFailed(const QString &message);
    // The server names this run gives the entries that are not passed through.
    static QString ServerName(const QString &ownId, const QByteArray &uniqueCode, int n, const QString &random);
    // Three characters of the code alphabet from the system's secure generator.
    static QString SecureRandomCode(int length);

    // Controls.
    QTreeWidget *VST_File = nullptr;
    QLabel *Lbl_AttachInfo = nullptr;  // " 최대 %d개, 총 %s 첨부 가능"
    QLabel *Lbl_AttachCount = nullptr; // "[%d/%s] "
    QWidget *Pnl_Progress = nullptr;
    QProgressBar *PB_Upload = nullptr;
    QPushButton *Btn_UploadCancel = nullptr;
    QLabel *Pnl_Encrypt = nullptr;

protected:
    bool event(QEvent *event) override;

private:
    void AddNode(const TAttachEntry &entry);
    void WriteCount();
    void Refuse(const QString &text);
    void RunUpload();
    void UploadEnded(int state);
    void Encryption(int step);
    void FreeThread();
    TAttachEntry *EntryOfQueue(int index);

    QWidget *FComposer;
    TConversationContext &FContext;
    THooks FHooks;
    QWidget *FPanel = nullptr;
    std::vector<TAttachEntry> FEntries;
    int FCounter = FirstId;
    qint64 FTotalSize = 0;

    // The run.
    TFileUpDownUploadThread *FThread = nullptr;
    bool FPending = false;
    QByteArray FUniqueCode;
    QString FOwnId;
    bool FForwardMode = false;
    std::vector<int> FQueueIds; // entry ids in the thread's queue order
    qint64 FCurrentSize = 0;
    int FCurrentIndex = -1;
    // A file the thread reported as failed: the run fails even when the thread says done.
    std::shared_ptr<std::atomic_bool> FFileFailed;
};
