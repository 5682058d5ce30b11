// The history back-up at 200,000 notes: the consistent copy and its encipherment against a
// plain copy of the same file in the same run, and the message box's longest main-thread stall
// while a whole back-up runs (the upload stands in as a worker that enciphers the copy).
#include "BenchArguments.h"
#include "HistoryBenchData.h"
#include "core/UserInfo.h"
#include "core/uFormBase.h"
#include "history/HistoryBackupFile.h"
#include "history/HistoryBackupServices.h"
#include "history/MessageBoxHooks.h"
#include "history/uHistoryFrm.h"
#include "platform/Registry.h"
#include "transfer/DmFileEncrypt.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {

using namespace HistoryTransferMessage;

// The limit is the divisor, so 120 ms against a limit of 100 prints a ratio of 1.20. Going over a
// limit is only printed and does not change what main returns.
void Report(const char *what, double ms, double limitMs)
{
    std::printf("%-52s %9.1f ms   limit %9.1f ms   ratio %.2f\n", what, ms, limitMs, ms / limitMs);
}

// The upload as the file-server thread does it, without the network: encipher, then report.
struct EncipherOnly : HistoryTransfer
{
    EncipherOnly(QObject *owner, QString password, QString folder)
        : Owner(owner)
        , Password(std::move(password))
        , Folder(std::move(folder))
    {}
    // The thread's lambda holds this and reads Password, Folder and Local, so the members may go
    // only once it has ended. Destroying a QThread that still runs also aborts the program.
    ~EncipherOnly() override
    {
        // Worker stays null when Resume was never called.
        if (Worker)
            Worker->wait();
    }
    // Keeps one path, the last one given, in step with the fixed count of 1. It must be set before
    // Resume, whose thread reads it.
    void AddFile(const QString &, const QString &local) override { Local = local; }
    int GetFileCount() const override { return 1; }
    void Resume() override
    {
        // The lambda runs on the new thread from start() on, and posts its outcome to Owner
        // instead of touching the window from there: 1 for a failed encipherment, 2 for a finished
        // one.
        Worker.reset(QThread::create([this] {
            TDmFileEncrypt encrypt;
            bool failed = true;
            QString result;
            const QString target = Folder + QStringLiteral("/bench.enc1");
            encrypt.EncryptFile(1, Password, Local, target, failed, result);
            // Removed before the outcome is posted, so the enciphered file is already gone when
            // the owner hears of it.
            QFile::remove(target);
            platform::PostMessage(Owner, UploadState, failed ? 1 : 2, UploadKind);
        }));
        Worker->start();
    }
    void SetState(int) override {}
    QObject *Owner;
    QString Password, Folder, Local;
    std::unique_ptr<QThread> Worker;
};

struct BenchBackup : HistoryBackupServices
{
    QString FileServerHost() override { return QStringLiteral("127.0.0.1"); }
    // The events are left unused, as EncipherOnly reports by a posted message. The folder is made
    // here because the worker writes its output into it.
    std::unique_ptr<HistoryTransfer> CreateUpload(QObject *owner, const QString &, quint8, const QString &password,
                                                  const QString &folder, HistoryTransferEvents) override
    {
        QDir().mkpath(folder);
        return std::make_unique<EncipherOnly>(owner, password, folder);
    }
    std::unique_ptr<HistoryTransfer> CreateDownload(QObject *, const QString &, const QString &,
                                                    HistoryTransferEvents) override
    {
        // The benchmark only clicks the upload, so it has no download to offer.
        return nullptr;
    }
    void PostShowMessage(const QString &caption, const QString &text) override
    {
        std::printf("message: %s %s\n", qPrintable(caption), qPrintable(text));
    }
    void HistoryReplaced() override {}
};

struct BenchServices : MessageBoxHooks
{
    // Questions are answered yes at once, as nobody is there to answer during the run.
    bool AskQuestion(const QString &) override { return true; }
    // The pointer is to a member, so it is good only as long as this object; main shares ownership
    // of the object with what it passes to ShowHistoryForm.
    HistoryBackupServices *Backup() override { return &backup; }
    BenchBackup backup;
};

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform plugin when it is constructed. An
    // empty variable counts as unset.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    if (!bench::Arguments(argc, argv, ""))
        return 2;
    // Declared before the history, so it is destroyed after it and the folder outlasts the store
    // kept in it.
    QTemporaryDir temporary;
    const QString folder = temporary.path();
    platform::setRegistryFolder(folder + QStringLiteral("/registry"));
    TDmHistory history([] { return QStringLiteral("org.me"); },
                       {folder + QStringLiteral("/"), folder + QStringLiteral("/")});
    history.Logon();
    history.CreateDBandTableInRecvMSG();
    QElapsedTimer fillTimer;
    fillTimer.start();
    HistoryBenchData::Fill(history.DatabasePath());
    // Reopening folds the log into the file, so the plain copy copies every note.
    history.Logout();
    history.Logon();
    const QString live = history.DatabasePath();
    // The seconds include the closing and reopening above, not the inserts alone.
    std::printf("filled %d notes in %.1f s; file %.1f MB\n", HistoryBenchData::Notes, fillTimer.elapsed() / 1000.0,
                QFileInfo(live).size() / 1048576.0);

    std::vector<double> copies, backups;
    const QString copy = folder + QStringLiteral("/copy.db"), snapshot = folder + QStringLiteral("/snap.db"),
                  enciphered = folder + QStringLiteral("/snap.enc1");
    TDmFileEncrypt encrypt;
    // Each round times a copy and a back-up one after the other, so a change in the disk's load
    // tends to touch both series. The medians then drop one odd round of the three.
    for (int run = 0; run < 3; ++run) {
        // QFile::copy does not overwrite: with the old copy in place it would fail at once and the
        // round would time nothing.
        QFile::remove(copy);
        QElapsedTimer timer;
        timer.start();
        QFile::copy(live, copy);
        copies.push_back(double(timer.nsecsElapsed()) / 1e6);

        // Done before the timer restarts, so deleting the last round's output is not charged to
        // the back-up.
        QFile::remove(enciphered);
        timer.restart();
        QString reason;
        if (!HistoryBackupFile::Snapshot(live, snapshot, {}, reason)) {
            std::printf("snapshot failed: %s\n", qPrintable(reason));
            return 1;
        }
        // Starts as failed, so only a call that clears it counts as a success.
        bool failed = true;
        encrypt.EncryptFile(1, QStringLiteral("org.me"), snapshot, enciphered, failed, reason);
        backups.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (failed) {
            std::printf("encipherment failed: %s\n", qPrintable(reason));
            return 1;
        }
    }
    const double plain = HistoryBenchData::Median(copies), backup = HistoryBenchData::Median(backups);
    std::printf("plain copy (median of 3): %.1f ms\n", plain);
    Report("snapshot + encipherment (limit: the plain copy)", backup, plain);

    // The whole back-up through the message box, a 1 ms timer noting the main thread's gaps.
    TUserInfo user{QFont(), QString()};
    user.LoginID = user.UserID = QStringLiteral("org.me");
    // The global points at a local of main, so it is cleared again before main returns.
    UserInfo = &user;
    QWidget mainForm;
    auto services = std::make_shared<BenchServices>();
    history.ShowHistoryForm({&mainForm, &user, services});
    auto *form = static_cast<TFrm_History *>(TListFormBase::FindForm(QStringLiteral("TFrm_History"), QString()));
    // The list has to be loaded before the clock starts, or the load's own pauses would count as
    // stalls of the back-up.
    while (form->Loading())
        app.processEvents(QEventLoop::AllEvents, 1);
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0, longestStall = 0;
    QTimer ticker;
    ticker.setInterval(1);
    // A blocked main thread delivers no ticks, so the gap to the next one shows the block: ticks
    // at 500 and 540 ms record a stall of 40.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });
    ticker.start();
    // Set just before the click, so the first gap also covers the work MImg_UploadClick does
    // before it returns.
    lastTick = clock.elapsed();
    form->MImg_UploadClick();
    // The main thread has to keep handling events here, for the ticker to fire and for the
    // worker's posted outcome to arrive.
    while (form->TransferRunning())
        app.processEvents(QEventLoop::AllEvents, 1);
    const qint64 whole = clock.elapsed();
    ticker.stop();
    std::printf("whole back-up through the window: %lld ms, gauge %d\n", static_cast<long long>(whole),
                form->Pb_FileProgress->value());
    Report("longest main-thread stall during the back-up", double(longestStall), 100);
    // The window goes first, while the user, the services and the history it was given still
    // exist.
    delete form;
    UserInfo = nullptr;
    history.Logout();
    return 0;
}
