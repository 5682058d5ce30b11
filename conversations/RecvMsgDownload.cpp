// The received note's attachments: opened, saved or all saved through one download thread at a
// time, decrypted with the note's unique code, with the gauge under the list.
#include "conversations/uRecvMsgFrm.h"

#include "conversations/RecvMsgServices.h"
#include "conversations/uFileDownloadFrm.h"
#include "core/AppInfo.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/DisplayText.h"
#include "core/LogThread.h"
#include "core/MTransparentRichEdit.h"
#include "core/SiteSettings.h"
#include "core/UserInfo.h"
#include "platform/Messages.h"
#include "protocol/MainWindowServices.h"
#include "protocol/uMsgPacketInfo.h"
#include "transfer/HttpThread.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QUrl>

#include <memory>

namespace {

void Log(const QString &kind, const QString &text)
{
    TLogThread::Log(kind, text);
}

// "텍스트 문서 (*.txt)|*.txt|..." as a Qt filter list.
QString QtFilter(const QString &filter)
{
    // Texts and masks alternate, so every second part is a text: "A (*.a)|*.a|B (*.b)|*.b" becomes
    // "A (*.a);;B (*.b)". The separate masks can go because Qt reads the patterns from the
    // brackets in the text.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList names;
    for (qsizetype i = 0; i < parts.size(); i += 2)
        names << parts[i];
    return names.join(QStringLiteral(";;"));
}

} // namespace

QString TFrm_RecvMsg::SafeFileName(const QString &name)
{
    // A sender's name never leaves the folder: its last part only, without control characters.
    QString base = DisplayText::FileNamePart(name);
    // Control characters go before the trimming and before the test for dot names, since either
    // could be hidden by them: two dots followed by a control character become ".." here and end
    // as "file".
    base.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    base = base.trimmed();
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return QStringLiteral("file");
    return base;
}

// Every system dialog and shell call of the window goes through a replaceable function in Dialogs.
// The values returned here are the contract that a replacement has to keep.
void TFrm_RecvMsg::SetDefaultDialogs()
{
    Dialogs.ChooseFolder = [](QWidget *over, const QString &caption, const QString &start, const QPoint &) {
        return QFileDialog::getExistingDirectory(over, caption, start);
    };
    Dialogs.ChooseSaveFile = [](QWidget *over, const QString &proposed, const QString &filter, const QString &,
                                int &filterIndex) {
        const QString filters = QtFilter(filter);
        QString chosen;
        const QString path = QFileDialog::getSaveFileName(over, QString(), proposed, filters, &chosen);
        // The index counts from 1, in the order of the filter list. If the chosen filter is not
        // found, indexOf gives -1 and the result is 0.
        filterIndex = int(filters.split(QStringLiteral(";;")).indexOf(chosen)) + 1;
        return path;
    };
    Dialogs.PrinterState = [] {
        // 1 means there is no printer at all, 2 that there are printers but no default one, and 0
        // that a default printer is ready to be offered.
        if (QPrinterInfo::availablePrinters().isEmpty())
            return 1;
        return QPrinterInfo::defaultPrinter().isNull() ? 2 : 0;
    };
    Dialogs.ChoosePrint = [](QWidget *over, QPrinter &printer) {
        QPrintDialog dialog(&printer, over);
        // The number of copies doubles as the answer: 0 means the dialog was cancelled.
        return dialog.exec() == QDialog::Accepted ? printer.copyCount() : 0;
    };
    Dialogs.ConfirmOpen = [](QWidget *over, const QString &path) {
        return QMessageBox::question(over, TConversationContext::Caption,
                                     QStringLiteral("실행할 수 있는 파일입니다. 여시겠습니까?\r\n\r\n") +
                                         QFileInfo(path).fileName()) == QMessageBox::Yes;
    };
    Dialogs.OpenFile = [](const QString &path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    Dialogs.ShowInFolder = [](const QString &path) {
        if (QFileInfo(path).isDir())
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        else
            TCommonClass::ShowInExplorer(path);
    };
}

void TFrm_RecvMsg::BuildAttachmentPanel()
{
    VST_File->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(VST_File, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { OpenAttachment(item); });
    connect(VST_File, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // Null when the click falls below the last row. The menu still opens, with open and save
        // disabled, so that saving all attachments stays within reach.
        QTreeWidgetItem *item = VST_File->itemAt(at);
        if (item)
            VST_File->setCurrentItem(item);
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("열기"), this, [this, item] { OpenAttachment(item); })->setEnabled(item);
        menu->addAction(QStringLiteral("저장"), this, [this, item] { SaveAttachment(item); })->setEnabled(item);
        menu->addAction(QStringLiteral("전체저장"), this, [this] { SaveAllAttachments(); });
        menu->popup(VST_File->viewport()->mapToGlobal(at));
    });

    // The gauge is made once and stays hidden; SetDownloadControls shows it for the length of a
    // run. Pnl_Info is hidden separately, as it only appears with a decryption message.
    Pnl_Progress = new QWidget(this);
    Pnl_Progress->setObjectName(QStringLiteral("Pnl_Progress"));
    auto *line = new QHBoxLayout(Pnl_Progress);
    line->setContentsMargins(0, 0, 0, 0);
    PB_File = new QProgressBar(Pnl_Progress);
    PB_File->setObjectName(QStringLiteral("PB_File"));
    PB_File->setTextVisible(false);
    PB_File->setFixedHeight(14);
    Lbl_Percent = new QLabel(QStringLiteral("0%"), Pnl_Progress);
    Lbl_Percent->setObjectName(QStringLiteral("Lbl_Percent"));
    Lbl_Percent->setFixedWidth(44);
    Pnl_Info = new QLabel(Pnl_Progress);
    Pnl_Info->setObjectName(QStringLiteral("Pnl_Info"));
    Pnl_Info->setStyleSheet(QStringLiteral("color: #1B4F8C;"));
    Pnl_Info->hide();
    auto *cancel = new QPushButton(QStringLiteral("취소"), Pnl_Progress);
    cancel->setObjectName(QStringLiteral("MImg_FileCancel"));
    cancel->setToolTip(QStringLiteral("파일 전송을 취소합니다."));
    line->addWidget(PB_File, 1);
    line->addWidget(Lbl_Percent);
    line->addWidget(Pnl_Info);
    line->addWidget(cancel);
    Pnl_Progress->hide();
}

QString TFrm_RecvMsg::ReceivedFolder() const
{
    // The user's own folder setting comes first; without UserInfo or with an empty setting the
    // system's download folder is taken.
    QString folder = UserInfo ? UserInfo->FileFolder : QString();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    TCommonClass::ForceDir(folder);
    return folder;
}

void TFrm_RecvMsg::OpenAttachment(QTreeWidgetItem *item)
{
    // The row clicked, and only that one: a name inside another name selects nothing else.
    if (!item || Downloading() || Closing)
        return;
    VST_File->clearSelection();
    item->setSelected(true);
    // The row number stored in the item is the index into AttachRows, so the data is found without
    // relying on the item's place in the tree.
    const int row = item->data(0, Qt::UserRole).toInt();
    const QString folder = ReceivedFolder();
    // Opening never replaces a file that is there.
    const QString target =
        TCommonClass::GetUniqueFileName(QDir(folder).filePath(SafeFileName(AttachRows.value(row).Name)));
    // This member does two jobs: a non-empty value marks the run as one to be opened at the end,
    // and it names the file to open. SaveRows clears it, so that a saved file is not opened by
    // mistake.
    FFileToOpen = target;
    Fetch({row}, {target}, folder);
}

void TFrm_RecvMsg::SaveAttachment(QTreeWidgetItem *item)
{
    if (!item || Downloading() || Closing)
        return;
    VST_File->clearSelection();
    item->setSelected(true);
    SaveRows({item->data(0, Qt::UserRole).toInt()});
}

void TFrm_RecvMsg::SaveAllAttachments()
{
    if (Downloading() || Closing)
        return;
    QList<int> rows;
    for (int i = 0; i < VST_File->topLevelItemCount(); ++i) {
        VST_File->topLevelItem(i)->setSelected(true);
        rows << VST_File->topLevelItem(i)->data(0, Qt::UserRole).toInt();
    }
    SaveRows(rows);
}

void TFrm_RecvMsg::SaveRows(const QList<int> &rows)
{
    if (rows.isEmpty()) {
        FContext.Inform(this, QStringLiteral("다운받을 파일을 선택 후 파일받기를 클릭하세요."));
        return;
    }
    FFileToOpen.clear();
    // The dialog is skipped only when the user has chosen a default folder, it is not empty and it
    // still exists as a folder. If it has been removed since, the user is asked again.
    if (UserInfo && UserInfo->FileFolderDefault && !UserInfo->FileFolder.isEmpty() &&
        QFileInfo(UserInfo->FileFolder).isDir()) {
        DownloadInto(rows, UserInfo->FileFolder);
        return;
    }
    // The folder dialog must not open under a main window that stays on top.
    const bool onTop = FContext.Notes && FContext.Notes->MainStaysOnTop();
    if (onTop)
        FContext.Notes->SetMainStaysOnTop(false);
    const QString folder = Dialogs.ChooseFolder(this, QStringLiteral("받은 파일을 저장할 폴더를 선택하세요."),
                                                ReceivedFolder(), pos() + QPoint(10, 30));
    if (!folder.isEmpty())
        DownloadInto(rows, folder);
    // The flag is put back whether or not a folder was chosen. This comes after DownloadInto, so
    // the questions about overwriting are also asked while the main window does not stay on top.
    if (onTop)
        FContext.Notes->SetMainStaysOnTop(true);
    if (!folder.isEmpty()) {
        raise();
        activateWindow();
    }
}

void TFrm_RecvMsg::DownloadInto(const QList<int> &rows, const QString &folder)
{
    QList<int> queued;
    QStringList targets;
    for (int row : rows) {
        const QString name = SafeFileName(AttachRows.value(row).Name);
        QString target = QDir(folder).filePath(name);
        if (QFileInfo::exists(target)) {
            const QString question = QLatin1Char('"') + name + QStringLiteral("\" 파일이 이미 존재합니다.\r\n") +
                                     QStringLiteral("파일을 덮어쓰시겠습니까?");
            // Answering No leads to a dialog for another name. Cancelling that dialog drops this
            // one file only; the loop goes on with the rest.
            if (FContext.Ask(this, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
                // Only the last suffix counts: for "a.tar.gz" ext is ".gz" and the filter reads
                // "(*.gz)|*.gz". A name without a suffix gives "(*)|*".
                const QString ext =
                    QFileInfo(name).suffix().isEmpty() ? QString() : QLatin1Char('.') + QFileInfo(name).suffix();
                int filterIndex = 1;
                target = Dialogs.ChooseSaveFile(this, target, QStringLiteral("(*") + ext + QStringLiteral(")|*") + ext,
                                                QLatin1Char('*') + ext, filterIndex);
                if (target.isEmpty())
                    continue;
            }
        }
        // Both lists grow together, so queued[i] and targets[i] stay a pair even when earlier rows
        // were dropped.
        queued << row;
        targets << target;
    }
    if (!queued.isEmpty())
        Fetch(queued, targets, folder);
}

void TFrm_RecvMsg::Fetch(const QList<int> &rows, const QStringList &targets, const QString &folder)
{
    if (!FContext.Notes)
        return;
    FFirstFile.clear();
    FDownloadFolder = folder;
    // Marks the time in which addresses are awaited and no thread exists yet. Without it
    // MImg_FileCancelClick would see nothing to cancel during that phase.
    FResolving = true;
    SetDownloadControls(true);
    // Each row's download address comes from the main window, perhaps later; the run starts when
    // every row has its answer.
    struct TPending
    {
        QStringList Urls;
        int Left = 0;
    };
    auto pending = std::make_shared<TPending>();
    pending->Urls.resize(rows.size());
    // Set to the full count before the first request, because an answer may come during the call
    // itself; counting up in the loop could start the run too early. With three rows answered in
    // the order 2, 0, 1, each address lands in its own place and the last answer starts the
    // download.
    pending->Left = int(rows.size());
    // The number identifies this run. StopDownload raises it, so if run 5 is cancelled the counter
    // stands at 6 and late answers carrying 5 are ignored. The callback also holds a guarded
    // pointer, which turns null when the window is destroyed before an answer arrives.
    const quint64 run = ++FDownloadRun;
    QPointer<TFrm_RecvMsg> self(this);
    for (qsizetype i = 0; i < rows.size(); ++i)
        FContext.Notes->GetRealServerFileUrl(AttachRows.value(rows[i]).ServerPath, Cp949::toUnicode(Msg->SenderID),
                                             [self, pending, i, run, targets](const QString &url) {
                                                 if (!self || self->FDownloadRun != run)
                                                     return;
                                                 pending->Urls[i] = url;
                                                 if (--pending->Left == 0)
                                                     self->StartDownload(pending->Urls, targets);
                                             });
}

void TFrm_RecvMsg::StartDownload(const QStringList &urls, const QStringList &targets)
{
    FResolving = false;
    if (Closing)
        return;
    FThread = THttpDownloadThread::ForWebServer(this, TFrm_FileDownload::WebServerPort,
                                                QStringLiteral("TFrm_RecvMsg.StartDownload"));
    FThread->SetDecryptInfo(QString::fromUtf8(Msg->UniqueCode), AppInfo.DataDir + QStringLiteral("temp/attach/recv"));
    for (qsizetype i = 0; i < urls.size(); ++i) {
        // A file without an address is logged and left out, and the others are still fetched. The
        // thread may therefore hold fewer files than were asked for, which is why the gauge below
        // is sized by GetFileCount.
        if (urls[i].isEmpty()) {
            Log(QStringLiteral("ERROR"),
                QStringLiteral("TFrm_RecvMsg.StartDownload > no address for ") + QFileInfo(targets[i]).fileName());
            continue;
        }
        FThread->AddFile(urls[i], targets[i]);
    }
    // With nothing to fetch the thread was not started, so it is deleted directly, without the
    // stop and wait of StopDownload. The controls must be released here, as no end message will
    // come to do it.
    if (FThread->GetFileCount() == 0) {
        delete FThread;
        FThread = nullptr;
        SetDownloadControls(false);
        FContext.Inform(this, TFrm_FileDownload::NoFilesText);
        return;
    }
    FThread->OnConnected = [](THttpThread *) {
        Log(QStringLiteral("ERROR"), QStringLiteral("OnHttpThreadConnected"));
    };
    FThread->OnDisconnected = [](THttpThread *) {
        Log(QStringLiteral("ERROR"), QStringLiteral("OnHttpThreadDisconnected"));
    };
    // These run on the download thread: the window changes on ours.
    FThread->OnWorkBegin = [this](THttpThread *, int, qint64 total) {
        QMetaObject::invokeMethod(
            this,
            [this, total] {
                FWorkMax = total;
                Pnl_Info->hide();
            },
            Qt::QueuedConnection);
    };
    FThread->OnWork = [this](THttpThread *, int, qint64 count) {
        QMetaObject::invokeMethod(
            this,
            [this, count] {
                // Without a known total there is nothing to measure against, so the gauge stays
                // where it is.
                if (FWorkMax == 0)
                    return;
                // FFileIndex is -1 until the first file message arrives, and that is counted as
                // file 0 here.
                const int position = TFrm_FileDownload::GaugePosition(count, FWorkMax, std::max(0, FFileIndex));
                PB_File->setValue(std::min(position, PB_File->maximum()));
                Lbl_Percent->setText(QString::number(position) + QLatin1Char('%'));
            },
            Qt::QueuedConnection);
    };
    FThread->OnException = [this](THttpThread *, const QString &message, int) {
        Log(QStringLiteral("ERROR"), QStringLiteral("HttpException - ") + message);
        QMetaObject::invokeMethod(
            this,
            [this, message] {
                FContext.Main->PostShowMessage(QStringLiteral("파일 다운로드"),
                                               QStringLiteral("파일 다운로드 실패\r\n\r\n실패 이유 : ") + message);
            },
            Qt::QueuedConnection);
    };
    // Each WM_HTTP_FILE message raises the index, so the first one makes it 0. The bar has 100
    // steps for each file: with three files it runs from 0 to 300.
    FFileIndex = -1;
    FWorkMax = 0;
    FDownloaded.clear();
    PB_File->setRange(0, 100 * FThread->GetFileCount());
    PB_File->setValue(0);
    Lbl_Percent->setText(QStringLiteral("0%"));
    // Comes last: once the thread runs it may use the callbacks and report progress, so callbacks,
    // counters and gauge have to be in place before.
    FThread->Resume();
}

bool TFrm_RecvMsg::event(QEvent *e)
{
    if (e->type() != platform::WindowMessageEvent::type())
        return TListFormBase::event(e);
    const auto *m = static_cast<platform::WindowMessageEvent *>(e);
    // Messages of another kind of thread go on to the base class. So do those still under way
    // after StopDownload, since FThread is null by then.
    if (!FThread || m->LParam != FThread->Kind())
        return TListFormBase::event(e);
    if (m->Msg == THttpThread::WM_HTTP_FILE) {
        ++FFileIndex;
        const QStringList paths = m->Payload.toStringList();
        if (paths.size() == 2) {
            // The first path is the target that was asked for, the second the one the file really
            // has. If "x.pdf" was wanted and the pair names "x(1).pdf" second, that is the file
            // opened later. The later steps use the second path too, for the folder display and
            // the permissions.
            if (!FFileToOpen.isEmpty() && paths[0].compare(FFileToOpen, Qt::CaseInsensitive) == 0)
                FFileToOpen = paths[1];
            if (FFirstFile.isEmpty())
                FFirstFile = paths[1];
            FDownloaded << paths[1];
        }
    } else if (m->Msg == THttpThread::WM_HTTP_DECRYPT) {
        static const QString texts[4] = {QString(), QStringLiteral("파일 복호화 중"),
                                         QStringLiteral("파일 복호화 실패"), QStringLiteral("파일 복호화 완료")};
        // WParam is the index into the four texts, so the range check protects the array. 0 hides
        // the label, 1 to 3 show decryption running, failed and finished.
        if (!Pnl_Progress->isHidden() && m->WParam >= 0 && m->WParam < 4) {
            Pnl_Info->setText(texts[m->WParam]);
            Pnl_Info->setVisible(m->WParam != 0);
            Pnl_Info->raise();
        }
    } else if (m->Msg == THttpThread::WM_HTTP_ERROR) {
        FContext.Main->PostShowMessage(QStringLiteral("파일 복호화"),
                                       QStringLiteral("파일 복호화 실패\r\n\r\n실패 이유 : ") + m->Payload.toString());
    } else if (m->Msg == THttpThread::WM_HTTP_STATE) {
        // This deletes the thread, so nothing after it in this handler may use FThread.
        DownloadEnded(int(m->WParam));
    }
    return true;
}

void TFrm_RecvMsg::DownloadEnded(int state)
{
    // Waits for the thread and deletes it before the files are touched, so none is still being
    // written when its permissions change. After a cancel it runs a second time, finds no thread
    // and only raises the run number once more.
    StopDownload();
    if (state != THttpThread::stDone)
        PB_File->setValue(PB_File->maximum());
    SetDownloadControls(false);
    // Nothing received runs as a program by its permissions.
    for (const QString &path : std::as_const(FDownloaded)) {
        QFile file(path);
        if (file.exists())
            file.setPermissions(file.permissions() &
                                ~(QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther));
    }
    // Placed after the loop on purpose: files that arrived before a failure or a cancel also lose
    // their execute permissions, but nothing is opened or shown for such a run.
    if (state != THttpThread::stDone)
        return;
    if (!FFileToOpen.isEmpty()) {
        // The path moves to a local and the member is cleared before a question can appear, so the
        // next run does not inherit it.
        const QString path = FFileToOpen;
        FFileToOpen.clear();
        // A file that could run is opened only after the user confirms; for other kinds the
        // question is skipped. A file that has disappeared in the meantime is passed over
        // silently.
        if (QFileInfo::exists(path) && (!TFrm_FileDownload::CouldRun(path) || Dialogs.ConfirmOpen(this, path)))
            Dialogs.OpenFile(path);
    } else if (UserInfo && UserInfo->FileFolderOpen) {
        // The first file received is preferred, so it can be pointed out in its folder; failing
        // that the folder of this run is shown, and last the default folder.
        Dialogs.ShowInFolder(!FFirstFile.isEmpty()        ? FFirstFile
                             : !FDownloadFolder.isEmpty() ? FDownloadFolder
                                                          : ReceivedFolder());
    }
}

void TFrm_RecvMsg::SetDownloadControls(bool running)
{
    // During a run all four are disabled. Afterwards the text and the file list always come back,
    // but forward and reply only if the note is not from an administrator, so a finished download
    // does not open commands that such a note withholds.
    for (QWidget *w :
         {static_cast<QWidget *>(MREdt_Contents), static_cast<QWidget *>(VST_File),
          static_cast<QWidget *>(ButtonNamed("MImg_Pass")), static_cast<QWidget *>(ButtonNamed("MImg_Reply"))})
        w->setEnabled(!running && (!AdminSender || w == MREdt_Contents || w == VST_File));
    Pnl_Progress->setVisible(running);
    if (!running)
        Pnl_Info->hide();
}

void TFrm_RecvMsg::StopDownload()
{
    // Raised even when there is no thread, because addresses may still be on their way and their
    // answers must find a different number.
    ++FDownloadRun;
    FResolving = false;
    if (!FThread)
        return;
    // The order matters: the state asks the thread to stop, wait blocks the window until it has
    // ended, and only then may it be deleted, as destroying a running QThread aborts the program.
    FThread->SetState(THttpThread::stStopped);
    FThread->wait();
    delete FThread;
    FThread = nullptr;
}

void TFrm_RecvMsg::MImg_FileCancelClick()
{
    // A run can be cancelled in either phase, while the addresses are being looked up or while the
    // thread works; outside both there is nothing to do.
    if (!FThread && !FResolving)
        return;
    StopDownload();
    // A cancel sends itself through the same ending as a finished run, so controls and permissions
    // are handled in one place. The stopped state keeps anything from being opened.
    DownloadEnded(THttpThread::stStopped);
}
