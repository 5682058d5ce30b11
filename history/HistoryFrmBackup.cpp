// The message box's back-up of the history to the file server and its restore from the web
// server: the questions, the progress panel, the transfer workers' reports and the replacement
// of the live database by a checked copy.
//
// A back-up first takes a consistent copy of the live file on a worker (the store keeps saving
// meanwhile) into the program's work folder, or into a folder of the system's temporary folder
// when the work folder takes no writes, then enciphers and uploads that copy from there. A
// restore downloads and deciphers into the folder "temp" beside the live file, checks the copy
// on a worker, and only then closes the connections, renames it into place and opens the store
// again.
#include "core/AppInfo.h"
#include "core/CommonClass.h"
#include "core/LogThread.h"
#include "core/MButtonImage.h"
#include "core/UserInfo.h"
#include "history/HistoryBackupFile.h"
#include "history/HistoryBackupServices.h"
#include "history/HistoryBoxLoader.h"
#include "history/HistoryServices.h"
#include "history/HistoryText.h"
#include "history/MessageBoxServices.h"
#include "history/uHistoryFrm.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using namespace HistoryTransferMessage;

namespace {

const QString UploadQuestion = QStringLiteral("기존 업로드된 데이터는 삭제 됩니다. 업로드 하시겠습니까?");
const QString DownloadQuestion = QStringLiteral("기존 데이터는 삭제 됩니다. 다운로드 하시겠습니까?");
// Part of the file's name on the server, for back-up and restore alike: the user id "kim" gives
// "kim_.enc1". If the two sides differed, a restore would not find what the back-up stored.
const QString EncryptExt = QStringLiteral(".enc1");
constexpr quint8 EncryptType = 1;

// Step texts by direction (0 back-up, 1 restore) and step 1 to 3.
const char *const StepTexts[2][3] = {{"파일 암호화 중", "파일 암호화 실패", "파일 암호화 완료"},
                                     {"파일 복호화 중", "파일 복호화 실패", "파일 복호화 완료"}};

QString UploadErrorText(const QString &reason)
{
    return QStringLiteral("파일 업로드 에러\r\n\r\n- ") + reason;
}

QString DownloadErrorText(const QString &reason)
{
    return QStringLiteral("파일 다운로드 에러\r\n\r\n- ") + reason;
}

void Log(const QString &kind, const QString &text)
{
    TLogThread::Log(kind, text);
}

// A small cross in three frames (normal, hover, pressed).
QPixmap CancelStrip()
{
    QPixmap strip(16, 48);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = {QColor(110, 120, 130), QColor(200, 60, 50), QColor(150, 40, 30)};
    // The frames lie below one another, 16 pixels high. Frame 2 starts at 2 * 16 = 32, so its
    // cross runs from y 36 to y 44.
    for (int frame = 0; frame < 3; ++frame) {
        painter.setPen(QPen(colours[frame], 2));
        const int top = frame * 16;
        painter.drawLine(4, top + 4, 12, top + 12);
        painter.drawLine(12, top + 4, 4, top + 12);
    }
    return strip;
}

} // namespace

// Adds the hidden progress row at the end of the given layout and connects the transfer controls.
// MImg_Upload and MImg_Download must exist by then, since their signals are connected here.
void TFrm_History::BuildBackupPanel(QVBoxLayout *root)
{
    Pnl_Bottom = new QWidget(this);
    Pnl_Bottom->setObjectName(QStringLiteral("Pnl_Bottom"));
    Pnl_Bottom->setFixedHeight(20);
    auto *row = new QHBoxLayout(Pnl_Bottom);
    row->setContentsMargins(4, 1, 4, 1);
    row->setSpacing(4);
    Pb_FileProgress = new QProgressBar(Pnl_Bottom);
    Pb_FileProgress->setObjectName(QStringLiteral("Pb_FileProgress"));
    Pb_FileProgress->setTextVisible(false);
    Pb_FileProgress->setRange(0, 100);
    auto *over = new QHBoxLayout(Pb_FileProgress);
    over->setContentsMargins(0, 0, 0, 0);
    Lbl_totalPercent = new QLabel(Pb_FileProgress);
    Lbl_totalPercent->setObjectName(QStringLiteral("Lbl_totalPercent"));
    Lbl_totalPercent->setAlignment(Qt::AlignCenter);
    // The label covers the bar, so mouse events are let through to the bar beneath it.
    Lbl_totalPercent->setAttribute(Qt::WA_TransparentForMouseEvents);
    over->addWidget(Lbl_totalPercent);
    row->addWidget(Pb_FileProgress, 1);
    Pnl_FileProgress_Info = new QLabel(Pnl_Bottom);
    Pnl_FileProgress_Info->setObjectName(QStringLiteral("Pnl_FileProgress_Info"));
    Pnl_FileProgress_Info->setStyleSheet(QStringLiteral("color: rgb(78,90,102); padding: 0 4px;"));
    Pnl_FileProgress_Info->hide();
    row->addWidget(Pnl_FileProgress_Info);
    MImg_FileCancel = new TMButtonImage(Pnl_Bottom);
    MImg_FileCancel->setObjectName(QStringLiteral("MImg_FileCancel"));
    MImg_FileCancel->SetAutoSize(true);
    MImg_FileCancel->SetPicture(CancelStrip());
    MImg_FileCancel->SetMouseEffect(true);
    MImg_FileCancel->setToolTip(QStringLiteral("파일 전송을 취소합니다."));
    row->addWidget(MImg_FileCancel);
    Pnl_Bottom->hide();
    root->addWidget(Pnl_Bottom);

    Tm_FileUpload = new QTimer(this);
    Tm_FileUpload->setObjectName(QStringLiteral("Tm_FileUpload"));
    Tm_DownLoadThread = new QTimer(this);
    Tm_DownLoadThread->setObjectName(QStringLiteral("Tm_DownLoadThread"));
    // These timers repeat, so their handlers have to stop them before doing the work. They let a
    // click handler return before the transfer begins.
    for (QTimer *timer : {Tm_FileUpload, Tm_DownLoadThread})
        timer->setInterval(10);
    connect(Tm_FileUpload, &QTimer::timeout, this, &TFrm_History::Tm_FileUploadTimer);
    connect(Tm_DownLoadThread, &QTimer::timeout, this, &TFrm_History::Tm_DownLoadThreadTimer);
    connect(MImg_Upload, &TMButtonImage::clicked, this, &TFrm_History::MImg_UploadClick);
    connect(MImg_Download, &TMButtonImage::clicked, this, &TFrm_History::MImg_DownloadClick);
    connect(MImg_FileCancel, &TMButtonImage::clicked, this, &TFrm_History::MImg_FileCancelClick);
}

// Null when the window has no services or these offer no back-up; callers must test for it or rely
// on an earlier test.
HistoryBackupServices *TFrm_History::Backup() const
{
    return FServices ? FServices->Backup() : nullptr;
}

// Percentage rounded to the nearest whole number, with an exact half going to the even neighbour.
// 1 of 200 is 0.5 and gives 0; 3 of 200 is 1.5 and gives 2. An unknown or zero total gives 0. More
// done than the total gives over 100, which SetGauge cuts down.
int TFrm_History::FilePercent(qint64 done, qint64 total)
{
    if (total <= 0)
        return 0;
    // Exact in integers: a double would round 0.5 % of some totals up or down by accident.
    const qint64 scaled = done * 100;
    const qint64 whole = scaled / total;
    const qint64 twice = (scaled % total) * 2;
    // The doubled remainder is compared with the total, which decides "more than half" without a
    // fraction. For 3 of 200, scaled is 300, whole is 1 and twice is 200, equal to the total;
    // since 1 is odd it goes up to 2.
    const bool up = twice > total || (twice == total && whole % 2 == 1);
    return int(whole + (up ? 1 : 0));
}

// Has to be called after a change of the busy flags, because the buttons do not follow them by
// themselves. It may run before the buttons have been created.
void TFrm_History::UpdateTransferButtons()
{
    if (!MImg_Upload)
        return;
    const bool idle = !TransferRunning();
    SetButtonEnabled(MImg_Upload, "BMP_BTN_HISTORY_UPLOAD", idle);
    SetButtonEnabled(MImg_Download, "BMP_BTN_HISTORY_DOWNLOAD", idle);
}

// QProgressBar ignores values outside its range, so they are brought to the nearest end instead of
// leaving the bar where it was.
void TFrm_History::SetGauge(int value)
{
    Pb_FileProgress->setValue(qBound(Pb_FileProgress->minimum(), value, Pb_FileProgress->maximum()));
}

// Sets the counters and the display back to the start. It must run before the first progress
// report of a transfer, since the gauge is computed from FTransferTotal and FFilesBegun.
void TFrm_History::ShowProgressPanel()
{
    FTransferTotal = 0;
    FFilesBegun = 0;
    Pb_FileProgress->setRange(0, 100);
    Pb_FileProgress->setValue(0);
    Lbl_totalPercent->clear();
    Pnl_FileProgress_Info->clear();
    Pnl_FileProgress_Info->hide();
    Pnl_Bottom->show();
}

// The back-up services show the text with its caption. Without them the general message is used
// and the caption is lost.
void TFrm_History::TransferError(const QString &caption, const QString &text)
{
    if (HistoryBackupServices *backup = Backup())
        backup->PostShowMessage(caption, text);
    else if (FServices)
        FServices->PostShowMessage(text);
}

// The result has no trailing separator. Without a data folder the root is found two levels above
// the history file: for "/x/db/h.dat" and the sub-folder "history" the result is
// "/x/temp/history".
QString TFrm_History::WorkFolder(const char *sub) const
{
    QString root = AppInfo.DataDir;
    if (root.isEmpty() && FReaderPath) // no program folders (a store of its own): beside the history
        root = QFileInfo(QFileInfo(FReaderPath()).absolutePath()).absolutePath() + QLatin1Char('/');
    return root + QStringLiteral("temp/") + QLatin1String(sub);
}

// --- Back-up

void TFrm_History::MImg_UploadClick()
{
    // A click during a transfer is dropped before the question is asked, so the user is not asked
    // for nothing.
    if (TransferRunning() || !FServices || !FServices->AskQuestion(UploadQuestion))
        return;
    const QString live = FReaderPath ? FReaderPath() : QString();
    if (live.isEmpty()) {
        TransferError(QStringLiteral("파일 업로드"), UploadErrorText(QStringLiteral("열려 있는 대화 기록이 없습니다.")));
        return;
    }
    TCommonClass::ForceDir(QFileInfo(live).absolutePath());
    FBackupFile = live;
    // From here on each way out has to clear this flag again, because MImg_FileCancelClick waits
    // until it drops. The flags of the previous run are reset before the timer is armed.
    FUploadBusy = true;
    FCancelled = false;
    FUploadFailed = false;
    UpdateTransferButtons();
    Tm_FileUpload->start();
}

// Checks what a back-up needs, then starts the copy. A refusal here has to clear the busy flag
// itself, as neither a worker nor a transfer exists that could report an end.
void TFrm_History::Tm_FileUploadTimer()
{
    if (FBackupFile.isEmpty())
        return;
    Tm_FileUpload->stop();
    HistoryBackupServices *backup = Backup();
    // The first obstacle found supplies the reason. The host is asked for once the services are
    // known to exist, and is kept in FFileServerHost for StartUpload. The user id is tested
    // because it becomes part of a file name.
    QString reason;
    if (!backup)
        reason = QStringLiteral("백업을 할 수 없습니다.");
    else if (FFileServerHost = backup->FileServerHost(); FFileServerHost.isEmpty())
        reason = QStringLiteral("파일 서버 주소가 없습니다.");
    else if (!HistoryText::IsSafeFileId(FUser.UserID))
        reason = QStringLiteral("사용자 아이디로 백업 파일 이름을 만들 수 없습니다.");
    if (!reason.isEmpty()) {
        Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_History.Tm_FileUploadTimer > ") + reason);
        TransferError(QStringLiteral("파일 업로드"), UploadErrorText(reason));
        FUploadBusy = false;
        UpdateTransferButtons();
        return;
    }
    ShowProgressPanel();
    StartSnapshot();
}

// Makes the copy on a worker thread and continues in SnapshotDone on the window's thread. The
// worker uses its own copies of the paths and sets no members itself; the results travel with the
// queued call.
void TFrm_History::StartSnapshot()
{
    // Shared by the window and the worker, so the flag remains valid for whichever lets go of it
    // last.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    FWorkerCancel = cancel;
    const QString live = FBackupFile, preferred = WorkFolder("history");
    FBackupWorker.reset(QThread::create([this, live, preferred, cancel] {
        // The work folder lies on the data folder's disk; when that takes no writes, the
        // system's temporary folder takes the copy.
        std::shared_ptr<QTemporaryDir> temporary;
        QString reason, snapshot;
        const QString folder = HistoryBackupFile::WritableWorkFolder(preferred, temporary, reason);
        bool ok = !folder.isEmpty();
        if (ok) {
            // The live file's name is kept with ".snapshot" added, so the copy cannot be taken for
            // the history itself.
            snapshot = folder + QLatin1Char('/') + QFileInfo(live).fileName() + QStringLiteral(".snapshot");
            ok = HistoryBackupFile::Snapshot(
                live, snapshot, [cancel] { return cancel->load(); }, reason);
            if (!ok)
                reason = QStringLiteral("백업할 사본을 만들지 못했습니다: ") + reason;
        }
        // Queued to the window's thread, where members and widgets may be touched. The call also
        // carries the temporary folder's owner: if the last reference went with the worker, the
        // folder and the copy in it would be deleted before the upload.
        QMetaObject::invokeMethod(
            this,
            [this, ok, reason, folder, snapshot, temporary] {
                FSnapshotDir = temporary;
                FSnapshotFolder = folder;
                // Empty after a failure, which EndUpload takes to mean that there is no copy to
                // remove.
                FSnapshotFile = ok ? snapshot : QString();
                SnapshotDone(ok, reason);
            },
            Qt::QueuedConnection);
    }));
    FBackupWorker->setObjectName(QStringLiteral("HistorySnapshot"));
    FBackupWorker->start();
}

// Sets the flag, waits for the thread to finish and then deletes it; destroying a QThread that is
// still running would bring the program down. It may be called when no worker exists.
void TFrm_History::StopWorker()
{
    if (FWorkerCancel)
        FWorkerCancel->store(true);
    if (FBackupWorker)
        FBackupWorker->wait();
    FBackupWorker.reset();
    FWorkerCancel.reset();
}

void TFrm_History::SnapshotDone(bool ok, const QString &reason)
{
    StopWorker();
    // Tested before the result, because a cancelled copy also comes back as failed and the user
    // should not see an error for his own cancel.
    if (FCancelled) {
        EndUpload(false);
        return;
    }
    if (!ok) {
        Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_History.Snapshot > ") + reason);
        TransferError(QStringLiteral("파일 업로드"), UploadErrorText(reason));
        EndUpload(false);
        return;
    }
    StartUpload();
}

// Hands the finished copy to the transfer object and starts it. Backup() is used without a test
// here, since Tm_FileUploadTimer has already refused to go on without it.
void TFrm_History::StartUpload()
{
    // The worker calls the events on its thread; each is handed to this window's thread.
    HistoryTransferEvents events;
    events.OnConnect = [] { Log(QStringLiteral("EVENT"), QStringLiteral("OnFileUpDownThreadConnect")); };
    events.OnDisconnect = [] { Log(QStringLiteral("EVENT"), QStringLiteral("OnHttpThreadDisconnect")); };
    events.OnWorkBegin = [this](qint64 total) {
        QMetaObject::invokeMethod(this, [this, total] { OnUploadWorkBegin(total); }, Qt::QueuedConnection);
    };
    events.OnWork = [this](qint64 done) {
        QMetaObject::invokeMethod(this, [this, done] { OnUploadWork(done); }, Qt::QueuedConnection);
    };
    events.OnException = [this](const QString &message) {
        QMetaObject::invokeMethod(this, [this, message] { OnUploadException(message); }, Qt::QueuedConnection);
    };
    FUploadThread =
        Backup()->CreateUpload(this, FFileServerHost, EncryptType, FUser.UserID, FSnapshotFolder, std::move(events));
    // For the user "kim" the target is "history\kim_.enc1". A new back-up therefore has the same
    // name as the one before.
    FUploadThread->AddFile(QStringLiteral("history\\") + FUser.UserID + QLatin1Char('_') + EncryptExt, FSnapshotFile);
    // The panel has been visible since the copy was started; this sets its counters and gauge back
    // for the upload itself.
    ShowProgressPanel();
    FUploadThread->Resume();
}

// The common end of an upload after success, failure or cancel. The transfer object goes first,
// then the file it was reading, then the folder around it. The paths are cleared, so a second call
// finds nothing to delete.
void TFrm_History::EndUpload(bool allDone)
{
    FUploadThread.reset();
    if (!FSnapshotFile.isEmpty())
        QFile::remove(FSnapshotFile);
    FSnapshotFile.clear();
    FSnapshotFolder.clear();
    FSnapshotDir.reset(); // a folder of the system's temporary folder goes with what is left in it
    if (allDone && !FUploadFailed)
        SetGauge(Pb_FileProgress->maximum());
    Pnl_Bottom->hide();
    // Releases the loop in MImg_FileCancelClick, which runs until this flag is false.
    FUploadBusy = false;
    FUploadFailed = false;
    UpdateTransferButtons();
}

// State 0 is not an end and is ignored. State 2 counts as success, and other values end the upload
// without filling the gauge.
void TFrm_History::WMUploadState(qintptr WParam, qintptr LParam)
{
    if (LParam != UploadKind || WParam == 0)
        return;
    // A message that arrives after the upload has ended must not end it twice. It hides the panel,
    // unless another transfer is still using it.
    if (!FUploadThread) {
        if (!TransferRunning())
            Pnl_Bottom->hide();
        return;
    }
    EndUpload(WParam == 2);
}

void TFrm_History::OnUploadWorkBegin(qint64 Total)
{
    Pnl_FileProgress_Info->hide();
    FTransferTotal = Total;
    // The count of files begun lets OnUploadWork add 100 for each earlier one.
    ++FFilesBegun;
}

void TFrm_History::OnUploadWork(qint64 Done)
{
    if (!FUploadThread || FTransferTotal == 0)
        return;
    // While one file has begun the second term is 0, so 50 of 200 bytes shows 25. A second file
    // would start at 100, which is the end of the bar's range.
    SetGauge(FilePercent(Done, FTransferTotal) + 100 * qMax(0, FFilesBegun - 1));
}

// Logs and reports but does not end the upload; WMUploadState does that. After a cancel the error
// is expected, so it goes to the log without a message.
void TFrm_History::OnUploadException(const QString &Message)
{
    Log(QStringLiteral("ERROR"), QStringLiteral("FileUpDownException - ") + Message);
    if (FCancelled || !FUploadThread)
        return;
    FUploadFailed = true;
    // The window may be hidden while the transfer goes on, so it is shown along with the error.
    show();
    TransferError(QStringLiteral("파일 업로드"), UploadErrorText(Message));
}

void TFrm_History::WMUploadError(const QString &Reason, qintptr LParam)
{
    if (LParam != UploadKind)
        return;
    // Remembered until the state message comes, so that EndUpload does not fill the gauge for a
    // failed run.
    FUploadFailed = true;
    TransferError(QStringLiteral("파일 암호화"), QStringLiteral("파일 암호화 실패\r\n\r\n실패 이유 : ") + Reason);
}

namespace {

// Step 0 hides the text, steps 1 to 3 pick one from the row of the direction, and other values
// change nothing. Direction 1 with step 2 reads StepTexts[1][1], the failed decipherment.
void ShowStep(QLabel *info, int direction, qintptr step)
{
    if (step == 0) {
        info->clear();
        info->hide();
    } else if (step >= 1 && step <= 3) {
        info->setText(QString::fromUtf8(StepTexts[direction][step - 1]));
        info->show();
        info->raise();
    }
}

} // namespace

void TFrm_History::WMUploadStep(qintptr WParam, qintptr LParam)
{
    // A late step must not bring a text back after the panel was hidden or the transfer object
    // released.
    if (LParam == UploadKind && !Pnl_Bottom->isHidden() && FUploadThread)
        ShowStep(Pnl_FileProgress_Info, 0, WParam);
}

// --- Restore

void TFrm_History::MImg_DownloadClick()
{
    if (TransferRunning() || !FServices || !FServices->AskQuestion(DownloadQuestion))
        return;
    const QString live = FReaderPath ? FReaderPath() : QString();
    if (live.isEmpty()) {
        TransferError(QStringLiteral("파일 다운로드"),
                      DownloadErrorText(QStringLiteral("열려 있는 대화 기록이 없습니다.")));
        return;
    }
    // The download goes to a copy beside the live history, not over it. Until VerifyDone has
    // accepted the copy, the live file is untouched and a failed or cancelled restore costs
    // nothing.
    FBackupFile = HistoryBackupFile::RestoreCopyPath(live);
    TCommonClass::ForceDir(QFileInfo(FBackupFile).absolutePath());
    FDownloadBusy = true;
    FCancelled = false;
    UpdateTransferButtons();
    Tm_DownLoadThread->start();
}

// Checks what a restore needs and starts the download. No file server host is asked for here,
// since the file comes from the history address in the user's settings.
void TFrm_History::Tm_DownLoadThreadTimer()
{
    if (FBackupFile.isEmpty())
        return;
    Tm_DownLoadThread->stop();
    HistoryBackupServices *backup = Backup();
    QString reason;
    if (!backup)
        reason = QStringLiteral("복원을 할 수 없습니다.");
    else if (!HistoryText::IsSafeFileId(FUser.UserID))
        reason = QStringLiteral("사용자 아이디로 백업 파일 이름을 만들 수 없습니다.");
    else if (FUser.FilePathInfo.History.isEmpty())
        reason = QStringLiteral("백업 파일의 주소가 없습니다.");
    if (!reason.isEmpty()) {
        Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_History.Tm_DownLoadThreadTimer > ") + reason);
        TransferError(QStringLiteral("파일 다운로드"), DownloadErrorText(reason));
        FDownloadBusy = false;
        UpdateTransferButtons();
        return;
    }
    // The id is percent-encoded because it stands in a URL here, which the upload's file name does
    // not need. The history address must end with its separator, as none is added.
    const QString url = FUser.FilePathInfo.History + QString::fromLatin1(QUrl::toPercentEncoding(FUser.UserID)) +
                        QLatin1Char('_') + EncryptExt;
    HistoryTransferEvents events;
    events.OnConnect = [] { Log(QStringLiteral("ERROR"), QStringLiteral("OnHttpThreadConnected")); };
    events.OnDisconnect = [] { Log(QStringLiteral("ERROR"), QStringLiteral("OnHttpThreadDisconnected")); };
    events.OnWorkBegin = [this](qint64 total) {
        QMetaObject::invokeMethod(this, [this, total] { OnDownloadWorkBegin(total); }, Qt::QueuedConnection);
    };
    events.OnWork = [this](qint64 done) {
        QMetaObject::invokeMethod(this, [this, done] { OnDownloadWork(done); }, Qt::QueuedConnection);
    };
    events.OnException = [this](const QString &message) {
        QMetaObject::invokeMethod(this, [this, message] { OnDownloadException(message); }, Qt::QueuedConnection);
    };
    FDownloadThread = backup->CreateDownload(this, FUser.UserID, WorkFolder("history/db"), std::move(events));
    FDownloadThread->AddFile(url, FBackupFile);
    // If the transfer took no file there is nothing to start and no end will be reported, so the
    // busy state is undone on the spot.
    if (FDownloadThread->GetFileCount() > 0) {
        ShowProgressPanel();
        FDownloadThread->Resume();
    } else {
        FDownloadThread.reset();
        FDownloadBusy = false;
        UpdateTransferButtons();
    }
}

void TFrm_History::OnDownloadWorkBegin(qint64 Total)
{
    Pnl_FileProgress_Info->hide();
    FTransferTotal = Total;
    ++FFilesBegun;
}

void TFrm_History::OnDownloadWork(qint64 Done)
{
    if (!FDownloadThread)
        return;
    // With a zero total the gauge keeps its value, as no percentage can be computed.
    if (FTransferTotal != 0)
        SetGauge(FilePercent(Done, FTransferTotal) + 100 * qMax(0, FFilesBegun - 1));
    // Taken from the bar after clamping, so the text cannot go beyond 100%.
    Lbl_totalPercent->setText(QString::number(Pb_FileProgress->value()) + QLatin1Char('%'));
}

// Reports the failure and leaves the clean-up to WMDownloadState; ending here would release the
// transfer object before its state message has come.
void TFrm_History::OnDownloadException(const QString &Message)
{
    Log(QStringLiteral("ERROR"), QStringLiteral("HttpException - ") + Message);
    if (FCancelled || !FDownloadThread)
        return;
    TransferError(QStringLiteral("파일 다운로드"), DownloadErrorText(Message));
}

void TFrm_History::WMDownloadError(const QString &Reason, qintptr LParam)
{
    if (LParam != DownloadKind)
        return;
    TransferError(QStringLiteral("파일 복호화"), QStringLiteral("파일 복호화 실패\r\n\r\n실패 이유 : ") + Reason);
}

void TFrm_History::WMDownloadStep(qintptr WParam, qintptr LParam)
{
    if (LParam == DownloadKind && !Pnl_Bottom->isHidden() && FDownloadThread)
        ShowStep(Pnl_FileProgress_Info, 1, WParam);
}

// The end of the transfer is not yet the end of the restore: on success the copy still has to be
// checked, and the busy flag stays set until VerifyDone calls EndDownload.
void TFrm_History::WMDownloadState(qintptr WParam, qintptr LParam)
{
    if (LParam != DownloadKind || WParam == 0)
        return;
    if (!FDownloadThread) {
        if (!TransferRunning())
            Pnl_Bottom->hide();
        return;
    }
    // The transfer object is released before the copy is opened for checking. Later state messages
    // then find a null pointer and stop above.
    FDownloadThread.reset();
    if (WParam != 2 || FCancelled) {
        EndDownload();
        return;
    }
    SetGauge(Pb_FileProgress->maximum());
    // The copy is checked on a worker: a large history takes a while.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    FWorkerCancel = cancel;
    const QString copy = FBackupFile;
    // The worker gets its own copy of the path. Verify is not handed the cancel flag, so a cancel
    // during the check takes effect when VerifyDone sees FCancelled.
    FBackupWorker.reset(QThread::create([this, copy] {
        QString reason;
        const bool ok = HistoryBackupFile::Verify(copy, reason);
        QMetaObject::invokeMethod(this, [this, ok, reason] { VerifyDone(ok, reason); }, Qt::QueuedConnection);
    }));
    FBackupWorker->setObjectName(QStringLiteral("HistoryRestoreCheck"));
    FBackupWorker->start();
}

void TFrm_History::VerifyDone(bool ok, const QString &reason)
{
    StopWorker();
    // A cancel counts even if the copy proved sound, so the live history is not replaced after the
    // user has called the restore off.
    if (FCancelled) {
        EndDownload();
        return;
    }
    QString why = reason;
    if (ok) {
        // Every connection to the live file closes before it is replaced: a log left beside it
        // would be replayed into the new file.
        FLoader->CloseReader();
        ok = FStore.ReplaceDatabase(FBackupFile, why);
        // The reader was closed above, so it is prepared again whether or not the replacement
        // worked; otherwise the box would be left without one after a failure.
        if (FReaderPath)
            FLoader->Prepare(FReaderPath());
        ShowBox();
        if (HistoryBackupServices *backup = Backup())
            backup->HistoryReplaced();
    }
    // Covers both a copy that failed its check and a replacement that did not succeed; why then
    // holds the reason of whichever step refused.
    if (!ok) {
        Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_History.Restore > ") + why);
        TransferError(QStringLiteral("파일 다운로드"), DownloadErrorText(why));
    }
    EndDownload();
}

void TFrm_History::EndDownload()
{
    FDownloadThread.reset();
    // The copy in "temp" (never the live file) goes whether or not it took the live file's place.
    if (!FBackupFile.isEmpty())
        for (const char *suffix : {"", "-journal"})
            QFile::remove(FBackupFile + QLatin1String(suffix));
    Pnl_Bottom->hide();
    // Releases the wait in MImg_FileCancelClick. It follows the removal of the copy, so whoever
    // waits for the end finds the files already dealt with.
    FDownloadBusy = false;
    UpdateTransferButtons();
}

// --- Cancel and closing

void TFrm_History::MImg_FileCancelClick()
{
    if (!TransferRunning())
        return;
    // Set before anything is stopped, so that results already queued are treated as cancelled when
    // they arrive. The worker's flag covers the phase in which no transfer object exists yet.
    FCancelled = true;
    if (FWorkerCancel)
        FWorkerCancel->store(true);
    QEventLoop loop;
    if (FUploadBusy) {
        // While the timer is merely armed, no worker or transfer exists that could report an end,
        // so the upload is ended directly and the loop below is not entered.
        if (Tm_FileUpload->isActive()) { // armed only
            Tm_FileUpload->stop();
            EndUpload(false);
        }
        if (FUploadThread)
            FUploadThread->SetState(1);
        // The end arrives as a queued call or window event on this very thread, so blocking here
        // would wait for ever. The loop handles events until EndUpload clears the flag, and sleeps
        // between them.
        while (FUploadBusy)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (FDownloadBusy) {
        // The same three cases as for the upload: merely armed, transferring, or checking the
        // copy. In the last there is no transfer object, and VerifyDone ends the restore.
        if (Tm_DownLoadThread->isActive()) {
            Tm_DownLoadThread->stop();
            EndDownload();
        }
        if (FDownloadThread)
            FDownloadThread->SetState(1);
        while (FDownloadBusy)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Does not let a transfer run to its end: it cancels and returns once both busy flags are down.
// Queued worker calls aimed at this window have thus been dealt with before the caller goes on.
void TFrm_History::WaitForTransfers()
{
    MImg_FileCancelClick();
}

// Sends the transfer objects' window messages to their handlers. WParam carries the state or step
// and LParam the direction, which the handlers check themselves; error messages bring their reason
// as text in the payload. Other events go on to the base class.
bool TFrm_History::event(QEvent *event)
{
    if (event->type() == platform::WindowMessageEvent::type()) {
        const auto *message = static_cast<platform::WindowMessageEvent *>(event);
        switch (message->Msg) {
        case UploadState:
            WMUploadState(message->WParam, message->LParam);
            return true;
        case UploadStep:
            WMUploadStep(message->WParam, message->LParam);
            return true;
        case UploadError:
            WMUploadError(message->Payload.toString(), message->LParam);
            return true;
        case DownloadState:
            WMDownloadState(message->WParam, message->LParam);
            return true;
        case DownloadStep:
            WMDownloadStep(message->WParam, message->LParam);
            return true;
        case DownloadError:
            WMDownloadError(message->Payload.toString(), message->LParam);
            return true;
        case DownloadFile: // the texts go with the event
            return true;
        default:
            break;
        }
    }
    return TListFormBase::event(event);
}
