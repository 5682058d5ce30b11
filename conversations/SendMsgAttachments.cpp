/*
 * Keeps the attachments of a note being composed, shows them in a small panel and uploads them on
 * a worker thread. Files come in through AddAttachFiles, which applies the user's limits, or
 * AddStoredEntry; FEntries holds them and tree nodes mirror them. StartUpload waits briefly, then
 * RunUpload names and queues the files and starts the thread, whose callbacks post results back to
 * this object's thread. The thread's final state arrives as a window message in event(), and
 * UploadEnded then frees the thread and calls the Stored or the Failed hook.
 */
#include "conversations/SendMsgAttachments.h"

#include "core/AppInfo.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "protocol/MainWindowServices.h"
#include "transfer/FileUpDownRecord.h"
#include "transfer/FileUpDownThread.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The first column shows only a file name, so removing and opening read the full path from this
// role.
constexpr int PathRole = Qt::UserRole;
constexpr int IdRole = Qt::UserRole + 1;

// Two names of one file: the same path once links and dots are resolved (names differing in case
// are different files here).
bool SameFile(const QString &a, const QString &b)
{
    // canonicalFilePath() is empty for a file that does not exist. Without the isEmpty() test two
    // different missing files would count as the same one.
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    return a == b || (!ca.isEmpty() && ca == cb);
}

} // namespace

QString TAttachEntry::KindText() const
{
    return Voice ? QStringLiteral("음성:") : QStringLiteral("파일:");
}

// The composer is the Qt parent of both this object and FPanel. The widgets must all exist before
// WriteCount() at the end, which writes to one of them.
TNoteAttachments::TNoteAttachments(QWidget *composer, TConversationContext &context, THooks hooks)
    : QObject(composer)
    , FComposer(composer)
    , FContext(context)
    , FHooks(std::move(hooks))
{
    // RunUpload calls Account without testing it, so there must be one. Settings that cannot be
    // read are logged and give an empty account instead of an exception in the middle of starting
    // an upload.
    if (!FHooks.Account)
        FHooks.Account = [] {
            try {
                return SiteSettings::process().fileServerAccount();
            } catch (const std::exception &e) {
                TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_SendMsg.FileUpload > ") + e.what());
                return SiteAccount();
            }
        };

    FPanel = new QWidget(composer);
    FPanel->setObjectName(QStringLiteral("Pnl_Attach"));
    auto *box = new QVBoxLayout(FPanel);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);

    auto *head = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("파일첨부"), FPanel);
    title->setObjectName(QStringLiteral("Lbl_AttachTitle"));
    Lbl_AttachCount = new QLabel(FPanel);
    Lbl_AttachCount->setObjectName(QStringLiteral("Lbl_AttachCount"));
    Lbl_AttachInfo = new QLabel(FPanel);
    Lbl_AttachInfo->setObjectName(QStringLiteral("Lbl_AttachInfo"));
    Lbl_AttachInfo->setStyleSheet(QStringLiteral("color: #808080;"));
    const qint64 maxCount = UserInfo ? UserInfo->MaxAttachCount : 0;
    const qint64 maxSize = UserInfo ? UserInfo->MaxAttachSize : 0;
    // The limits shown are read once, here, while AddAttachFiles reads them again on every call.
    // Without UserInfo both are 0, and then no file can be added.
    Lbl_AttachInfo->setText(
        QStringLiteral(" 최대 %1개, 총 %2 첨부 가능").arg(maxCount).arg(TCommonClass::SizeToText(maxSize)));
    head->addWidget(title);
    head->addWidget(Lbl_AttachCount);
    head->addWidget(Lbl_AttachInfo);
    head->addStretch();
    box->addLayout(head);

    VST_File = new QTreeWidget(FPanel);
    VST_File->setObjectName(QStringLiteral("VST_File"));
    VST_File->setColumnCount(3);
    VST_File->setHeaderLabels({QStringLiteral("파일목록"), QStringLiteral("파일크기"), QStringLiteral("진행")});
    // The progress column stays hidden and AddNode leaves it empty; progress is shown by PB_Upload
    // for the whole run.
    VST_File->setColumnHidden(2, true);
    VST_File->setRootIsDecorated(false);
    VST_File->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VST_File->header()->setStretchLastSection(false);
    VST_File->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    VST_File->header()->resizeSection(1, 80);
    VST_File->setFixedHeight(72);
    // The signal connected below is emitted only under this policy.
    VST_File->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(VST_File, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (VST_File->selectedItems().isEmpty())
            return;
        QMenu menu(VST_File);
        QAction *remove = menu.addAction(QStringLiteral(" 삭제"));
        remove->setObjectName(QStringLiteral("PM_FileDelete"));
        // exec() gives null when the menu is dismissed, so only a real choice removes anything.
        if (menu.exec(VST_File->viewport()->mapToGlobal(at)) == remove)
            RemoveSelected();
    });
    connect(VST_File, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
    box->addWidget(VST_File);

    Pnl_Progress = new QWidget(FPanel);
    Pnl_Progress->setObjectName(QStringLiteral("Pnl_Progress"));
    auto *progress = new QHBoxLayout(Pnl_Progress);
    progress->setContentsMargins(0, 0, 0, 0);
    Pnl_Encrypt = new QLabel(Pnl_Progress);
    Pnl_Encrypt->setObjectName(QStringLiteral("Pnl_Encrypt"));
    Pnl_Encrypt->hide();
    PB_Upload = new QProgressBar(Pnl_Progress);
    PB_Upload->setObjectName(QStringLiteral("PB_Upload"));
    PB_Upload->setTextVisible(false);
    PB_Upload->setFixedHeight(12);
    Btn_UploadCancel = new QPushButton(QStringLiteral("취소"), Pnl_Progress);
    Btn_UploadCancel->setObjectName(QStringLiteral("Btn_UploadCancel"));
    Btn_UploadCancel->setToolTip(QStringLiteral("파일 전송을 취소합니다."));
    connect(Btn_UploadCancel, &QPushButton::clicked, this, &TNoteAttachments::Cancel);
    progress->addWidget(Pnl_Encrypt);
    progress->addWidget(PB_Upload, 1);
    progress->addWidget(Btn_UploadCancel);
    // RunUpload shows this row and UploadEnded hides it. Encryption() also takes a hidden row as a
    // sign that there is nothing to report.
    Pnl_Progress->hide();
    box->addWidget(Pnl_Progress);
    WriteCount();
}

TNoteAttachments::~TNoteAttachments()
{
    // Waits for the worker to finish, so this can block for a moment; the thread was given this
    // object and must not outlive it.
    FreeThread();
}

void TNoteAttachments::WriteCount()
{
    // Nothing calls this by itself: whatever changes FEntries or FTotalSize has to call it
    // afterwards.
    Lbl_AttachCount->setText(QStringLiteral("[%1/%2] ").arg(Count()).arg(TCommonClass::SizeToText(FTotalSize)));
}

void TNoteAttachments::Refuse(const QString &text)
{
    if (FHooks.ShowComposer)
        FHooks.ShowComposer();
    FContext.Inform(FComposer, text);
}

// --- The list ---

bool TNoteAttachments::AddAttachFiles(const QStringList &files, bool voice)
{
    // A folder or an exceeded limit stops the loop and gives false, but files added before it stay
    // in the list. Blank lines, missing files, duplicates and blocked extensions are only passed
    // over, and the result can still be true.
    const qint64 maxCount = UserInfo ? UserInfo->MaxAttachCount : 0;
    const qint64 maxSize = UserInfo ? UserInfo->MaxAttachSize : 0;
    QStringList patterns;
    const QString filter = UserInfo ? UserInfo->FileFilterWord.trimmed() : QString();
    if (!filter.isEmpty())
        TCommonClass::SplitCommaText(filter, patterns);
    bool blocked = false;
    bool complete = true;
    for (const QString &line : files) {
        const QString path = line.trimmed();
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        if (info.isDir()) {
            Refuse(QStringLiteral("폴더 형태는 보낼 수 없습니다."));
            complete = false;
            break;
        }
        if (!info.isFile())
            continue;
        // Tested before the limits, so that offering a listed file again to a full list raises no
        // refusal.
        const bool listed = std::any_of(FEntries.begin(), FEntries.end(),
                                        [&](const TAttachEntry &e) { return SameFile(e.LocalPath, path); });
        if (listed)
            continue;
        if (Count() >= maxCount) {
            Refuse(QStringLiteral("가능한 첨부 개수 %1개를 초과했습니다.").arg(maxCount));
            complete = false;
            break;
        }
        const qint64 size = info.size();
        // Reaching the limit exactly is allowed: with a limit of 100 and 60 already listed, a file
        // of 40 goes in and one of 41 is refused.
        if (FTotalSize + size > maxSize) {
            Refuse(QStringLiteral("가능한 첨부 용량 %1을 초과했습니다.").arg(TCommonClass::SizeToText(maxSize)));
            complete = false;
            break;
        }
        // Only the part after the last dot counts, so a.tar.gz is tested as .GZ. A filter word is
        // put between two stars, so doc becomes *DOC* and takes .DOCX as well as .DOC. Empty words
        // are skipped, since two bare stars would match every file.
        const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
        const QString extension = suffix.trimmed().toUpper();
        const bool isBlocked = std::any_of(patterns.begin(), patterns.end(), [&](const QString &p) {
            return !p.trimmed().isEmpty() &&
                   TCommonClass::MatchWildcard(extension, QLatin1Char('*') + p.trimmed().toUpper() + QLatin1Char('*'));
        });
        if (isBlocked) {
            blocked = true;
            continue;
        }
        TAttachEntry entry;
        entry.LocalPath = path;
        entry.Size = size;
        entry.SizeText = TCommonClass::SizeToText(size);
        // The counter only goes up, so an Id is not used again after its entry is removed, and the
        // upload queue can rely on it to find an entry.
        entry.Id = ++FCounter;
        entry.Voice = voice;
        FEntries.push_back(entry);
        FTotalSize += size;
        AddNode(entry);
        WriteCount();
    }
    // One message after the loop covers all blocked files, however many there were.
    if (blocked)
        Refuse(QStringLiteral("확장자가\r\n") + (UserInfo ? UserInfo->FileFilterWord : QString()) +
               QStringLiteral("\r\n인 파일은 전송할 수 없습니다."));
    return complete;
}

// Adds an entry by name, without the checks of AddAttachFiles and without touching FTotalSize.
// With passThrough the upload skips it and serverName stays as given; otherwise RunUpload queues
// it like any file and gives it a new server name.
void TNoteAttachments::AddStoredEntry(const QString &name, const QString &serverName, bool voice, bool passThrough)
{
    TAttachEntry entry;
    entry.LocalPath = name;
    entry.SizeText = TCommonClass::SizeToText(0);
    entry.Id = ++FCounter;
    entry.Voice = voice;
    entry.PassThrough = passThrough;
    entry.ServerName = serverName;
    FEntries.push_back(entry);
    AddNode(entry);
    WriteCount();
}

void TNoteAttachments::AddNode(const TAttachEntry &entry)
{
    auto *node = new QTreeWidgetItem(VST_File);
    const QFileInfo info(entry.LocalPath);
    const QString shown = entry.PassThrough ? QStringLiteral("P ") + info.fileName() : info.fileName();
    node->setText(0, shown);
    node->setToolTip(0, entry.LocalPath);
    node->setText(1, entry.SizeText);
    node->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    // One provider serves all lists. A name with no file behind it on this machine gets the
    // general file icon.
    static QFileIconProvider icons;
    node->setIcon(0, info.exists() ? icons.icon(info) : icons.icon(QFileIconProvider::File));
    node->setData(0, PathRole, entry.LocalPath);
    node->setData(0, IdRole, entry.Id);
}

void TNoteAttachments::RemoveSelected()
{
    // The upload queue refers to entries by Id and the worker reports by position, so the list
    // must not shrink during a run.
    if (Uploading())
        return;
    // selectedItems() returns a list of its own, so deleting nodes inside the loop does not
    // disturb it. Deleting a node also takes it out of the tree.
    for (QTreeWidgetItem *node : VST_File->selectedItems()) {
        const QString path = node->data(0, PathRole).toString();
        auto it =
            std::find_if(FEntries.begin(), FEntries.end(), [&](const TAttachEntry &e) { return e.LocalPath == path; });
        if (it != FEntries.end()) {
            FTotalSize -= it->Size; // entries of a stored note count 0
            FEntries.erase(it);
        }
        delete node;
    }
    WriteCount();
}

void TNoteAttachments::OpenSelected()
{
    const QList<QTreeWidgetItem *> selected = VST_File->selectedItems();
    if (selected.size() != 1)
        return;
    const QString path = selected.first()->data(0, PathRole).toString();
    // An entry whose path is no file on this machine, as can be the case for one from
    // AddStoredEntry, does nothing on a double click.
    if (!QFileInfo(path).isFile())
        return;
    // A file of a kind that runs a program is opened only when the person confirms.
    platform::openLocalFile(path, [this](const QString &p) {
        return FContext.Ask(FComposer, QFileInfo(p).fileName() + QStringLiteral(" 파일을 실행하시겠습니까?"),
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    });
}

// --- The upload ---

QString TNoteAttachments::ServerName(const QString &ownId, const QByteArray &uniqueCode, int n, const QString &random)
{
    // With id u1, code ABC and n 0 the result is u1_ABC(0).enc1; with the random part x7Q it is
    // u1_ABC(x7Q_0).enc1.
    const QString number = random.isEmpty() ? QString::number(n) : random + QLatin1Char('_') + QString::number(n);
    return ownId + QLatin1Char('_') + QString::fromUtf8(uniqueCode) + QLatin1Char('(') + number +
           QStringLiteral(").enc1");
}

QString TNoteAttachments::SecureRandomCode(int length)
{
    QString code;
    // Draws from the operating system's generator. bounded() excludes its upper limit, so the
    // index stays inside the alphabet. A length of 0 gives an empty string.
    for (int i = 0; i < length; ++i)
        code.append(QLatin1Char(TCommonClass::RandomCodeAlphabet.at(
            int(QRandomGenerator::system()->bounded(quint32(TCommonClass::RandomCodeAlphabet.size()))))));
    return code;
}

void TNoteAttachments::StartUpload(const QByteArray &uniqueCode, const QString &ownId, bool forwardMode)
{
    if (Uploading())
        return;
    FUniqueCode = uniqueCode;
    FOwnId = ownId;
    FForwardMode = forwardMode;
    // Marks an upload that is waiting but has no thread yet. Cancel clears it, and the timer then
    // finds nothing to do. Because the timer is tied to this object, it does not fire after the
    // object is gone.
    FPending = true;
    QTimer::singleShot(UploadDelayMs, this, [this] {
        if (!FPending)
            return;
        FPending = false;
        RunUpload();
    });
}

TAttachEntry *TNoteAttachments::EntryOfQueue(int index)
{
    // Turns the worker's file position into an entry. The two orders differ when entries pass
    // through: with a pass-through entry first and files A and B after it, position 0 is A. The
    // pointer holds only until FEntries changes, and callers must expect null.
    if (index < 0 || index >= int(FQueueIds.size()))
        return nullptr;
    for (TAttachEntry &e : FEntries)
        if (e.Id == FQueueIds[size_t(index)])
            return &e;
    return nullptr;
}

void TNoteAttachments::RunUpload()
{
    // One code serves the whole run. In forward mode it makes the server names differ from those
    // of another run with the same unique code.
    const QString random = FForwardMode ? SecureRandomCode(3) : QString();
    const SiteAccount account = FHooks.Account();
    FThread = new TFileUpDownUploadThread(this, account.User, account.Password,
                                          FContext.Main ? FContext.Main->FileServerHost() : QString(), FileServerPort);
    const QString dataDir = FContext.DataDir.isEmpty() ? AppInfo.DataDir : FContext.DataDir;
    const QString temp = QDir(dataDir).filePath(QStringLiteral("temp/attach/send"));
    QDir().mkpath(temp);
    FThread->SetEncryptInfo(1, QString::fromUtf8(FUniqueCode), temp);
    FQueueIds.clear();
    int n = 0;
    // n counts only queued files, so the number in a server name equals the file's place in
    // FQueueIds. Pass-through entries keep the server name they came with.
    for (TAttachEntry &e : FEntries) {
        if (e.PassThrough)
            continue;
        e.ServerName = ServerName(FOwnId, FUniqueCode, n++, random);
        e.State = TAttachEntry::Waiting;
        FThread->AddFile(QStringLiteral("attach\\") + e.ServerName, e.LocalPath);
        FQueueIds.push_back(e.Id);
    }
    // Each run gets a flag of its own. The worker's callback shares ownership of it, so it can be
    // set without touching this object.
    FFileFailed = std::make_shared<std::atomic_bool>(false);
    FCurrentSize = 0;
    FCurrentIndex = -1;

    // The events run on the worker: they hand copies over to this object's thread.
    QPointer<TNoteAttachments> self(this);
    auto failed = FFileFailed;
    FThread->OnConnect = [](TFileUpDownThread *) {
        TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("OnFileUpDownThreadConnect"));
    };
    FThread->OnDisconnect = [](TFileUpDownThread *) {
        TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("OnHttpThreadDisconnect"));
    };
    FThread->OnUploadBegin = [self](TFileUpDownThread *t, qint64 size) {
        // Read on the worker while the event happens; by the time the posted function runs, the
        // thread may already be at a later file. The other callbacks do the same.
        const int index = t->CurrentIndex();
        QMetaObject::invokeMethod(self, [self, size, index] {
            if (!self || !self->FThread)
                return;
            self->Pnl_Encrypt->hide();
            self->FCurrentSize = size;
            self->FCurrentIndex = index;
            if (TAttachEntry *e = self->EntryOfQueue(index))
                e->State = TAttachEntry::Sending;
        });
    };
    FThread->OnProgress = [self](TFileUpDownThread *t, qint64 sent) {
        const int index = t->CurrentIndex();
        QMetaObject::invokeMethod(self, [self, sent, index] {
            if (!self || !self->FThread || self->FCurrentSize <= 0)
                return;
            // Every file takes 100 units of the bar: the second file (index 1) at half its size
            // gives 50 + 100 = 150. The test above keeps an empty file from causing a division by
            // zero.
            self->PB_Upload->setValue(int(qRound(double(sent) / double(self->FCurrentSize) * 100.0)) + index * 100);
        });
    };
    FThread->OnUploadEnd = [self](TFileUpDownThread *t) {
        const int index = t->CurrentIndex();
        QMetaObject::invokeMethod(self, [self, index] {
            if (self)
                if (TAttachEntry *e = self->EntryOfQueue(index))
                    e->State = TAttachEntry::Sent;
        });
    };
    FThread->OnException = [self, failed](TFileUpDownThread *, const QString &message, int) {
        // Marked here, before the thread can post its state, so the end of the run sees it.
        failed->store(true);
        QMetaObject::invokeMethod(self, [self, message] {
            if (self)
                self->FileFailed(message);
        });
    };
    FThread->OnAnswer = [self](TFileUpDownThread *t, const QByteArray &answer) {
        const int index = t->CurrentIndex();
        // The answer is decoded on the worker, and only the finished string crosses over.
        const QString stored = Cp949::toUnicode(TFileUpDownRecord::FromBytes(answer).Text100);
        QMetaObject::invokeMethod(self, [self, index, stored] {
            if (!self)
                return;
            // The path the server reports replaces the name proposed in RunUpload, with forward
            // slashes: attach\x becomes attach/x. The copy is needed because replace() changes its
            // string and the captured one is const.
            if (TAttachEntry *e = self->EntryOfQueue(index))
                e->ServerName = QString(stored).replace(QLatin1Char('\\'), QLatin1Char('/'));
        });
    };

    // Pass-through entries are counted too, so the bar may stop short of its end until UploadEnded
    // fills it. The minimum of one file avoids a range of 0 to 0, which Qt shows as a busy bar.
    PB_Upload->setRange(0, std::max(1, Count()) * 100);
    PB_Upload->setValue(0);
    Pnl_Encrypt->hide();
    Pnl_Progress->show();
    // Comes last: the queue and the callbacks have to be in place before the worker runs.
    FThread->Resume();
}

// Runs on this object's thread and only reports. The run itself ends when the state message
// reaches UploadEnded, where the flag turns the outcome into a failure.
void TNoteAttachments::FileFailed(const QString &message)
{
    if (FFileFailed)
        FFileFailed->store(true);
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("FileUpDownException - ") + message);
    if (FHooks.ShowComposer)
        FHooks.ShowComposer();
    if (FContext.Main)
        FContext.Main->PostShowMessage(QStringLiteral("파일 업로드"),
                                       QStringLiteral("파일 업로드 에러\r\n\r\n- ") + message);
}

void TNoteAttachments::FreeThread()
{
    if (!FThread)
        return;
    TFileUpDownUploadThread *thread = FThread;
    // Cleared first, so that anything testing FThread from here on sees no upload. The thread is
    // then stopped and waited for, since it must not be deleted while still running.
    FThread = nullptr;
    thread->SetState(TFileUpDownThread::stStopped);
    thread->wait();
    delete thread;
}

void TNoteAttachments::UploadEnded(int state)
{
    // Both the state message and Cancel can lead here. The first call frees the thread and a later
    // one returns at once, so the hooks run once for each run.
    if (!FThread)
        return;
    FreeThread();
    // Queued events of the thread that are still waiting find no thread and do nothing.
    const bool everyFileStored = state == TFileUpDownThread::stDone && !FFileFailed->load();
    Pnl_Progress->hide();
    if (everyFileStored) {
        PB_Upload->setValue(PB_Upload->maximum());
        if (FHooks.Stored)
            FHooks.Stored();
        return;
    }
    // Puts every entry back to Waiting, so that a new attempt does not start with marks of the
    // failed one.
    for (TAttachEntry &e : FEntries)
        e.State = TAttachEntry::Waiting;
    if (FHooks.Failed)
        FHooks.Failed();
}

void TNoteAttachments::Encryption(int step)
{
    // A step that arrives after the run has ended must not bring the label back.
    if (!FThread || Pnl_Progress->isHidden())
        return;
    switch (step) {
    case 0:
        Pnl_Encrypt->clear();
        Pnl_Encrypt->hide();
        return;
    case 1:
        Pnl_Encrypt->setText(QStringLiteral("파일 암호화 중"));
        break;
    case 2:
        Pnl_Encrypt->setText(QStringLiteral("파일 암호화 실패"));
        break;
    case 3:
        Pnl_Encrypt->setText(QStringLiteral("파일 암호화 완료"));
        break;
    default:
        return;
    }
    Pnl_Encrypt->show();
    Pnl_Encrypt->raise();
}

void TNoteAttachments::Cancel()
{
    // During the delay of StartUpload this is all there is to stop, and neither hook is called.
    FPending = false;
    if (!FThread) {
        return;
    }
    FThread->SetState(TFileUpDownThread::stStopped);
    // The state message frees the thread; let it arrive.
    QElapsedTimer waited;
    waited.start();
    // Delivers only window messages meant for this object, so no clicks or key presses are handled
    // meanwhile. The state message passes through event() to UploadEnded, which clears FThread and
    // so ends the loop.
    while (FThread && waited.elapsed() < 5000)
        QCoreApplication::sendPostedEvents(this, platform::WindowMessageEvent::type());
    // After five seconds without that message the run is ended from here, as stopped, and the
    // Failed hook is called.
    if (FThread)
        UploadEnded(TFileUpDownThread::stStopped);
}

bool TNoteAttachments::event(QEvent *event)
{
    // Other events go to QObject, which also needs them to run the functions posted by the
    // worker's callbacks. Every window message is reported as handled, even one that is ignored.
    if (event->type() != platform::WindowMessageEvent::type())
        return QObject::event(event);
    auto *message = static_cast<platform::WindowMessageEvent *>(event);
    if (message->LParam != 0) // only the upload thread's messages
        return true;
    switch (message->Msg) {
    case TFileUpDownThread::WM_FILEUPDOWN_STATE:
        UploadEnded(int(message->WParam));
        break;
    case TFileUpDownThread::WM_FILEUPDOWN_ENCRYPT:
        Encryption(int(message->WParam));
        break;
    // Shows the reason only; whether the run succeeded is decided when its state message arrives.
    case TFileUpDownThread::WM_FILEUPDOWN_ERROR:
        if (FContext.Main)
            FContext.Main->PostShowMessage(QStringLiteral("파일 암호화"),
                                           QStringLiteral("파일 암호화 실패\r\n\r\n실패 이유 : ") +
                                               message->Payload.toString());
        break;
    default:
        break;
    }
    return true;
}
