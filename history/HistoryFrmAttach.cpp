// The attachment panes of the note previews: downloads into a folder through the download
// window, opening one attachment, the open-folder buttons, and the status check that asks the
// web server, one attachment after the other, how long each is still kept.
#include "core/AppInfo.h"
#include "core/CommonClass.h"
#include "core/LogThread.h"
#include "core/MButtonImage.h"
#include "core/SiteSettings.h"
#include "core/UserInfo.h"
#include "history/AttachStatus.h"
#include "history/HistoryPictures.h"
#include "history/MessageBoxServices.h"
#include "history/uHistoryFrm.h"
#include "platform/Http.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

namespace {

// An answer of the status check is three short lines; a longer one is cut off and refused.
constexpr qint64 MaxAttachStatusBytes = 16 * 1024;

const QString NothingSelected = QStringLiteral("다운받을 파일을 선택 후 파일받기를 클릭하세요.");

// The size is fixed after the picture has been set, because setFixedSize freezes whatever size the
// button has at that moment.
TMButtonImage *PictureButton(const char *name, const char *picture, QWidget *parent)
{
    auto *button = new TMButtonImage(parent);
    button->setObjectName(QLatin1String(name));
    button->SetAutoSize(true);
    button->SetPicture(HistoryPictures::ButtonStrip(QLatin1String(picture)));
    button->setFixedSize(button->size()); // layouts take the picture's size
    button->SetMouseEffect(true);
    return button;
}

// Walks the rows from top to bottom instead of using selectedItems(), whose order Qt does not
// promise. Files are therefore queued in the order the user sees them.
QList<QTreeWidgetItem *> SelectedInOrder(QTreeWidget *list)
{
    QList<QTreeWidgetItem *> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            rows << list->topLevelItem(i);
    return rows;
}

} // namespace

// Builds the same pane for the sent and the received preview; the flag decides the object names,
// the member pointers and the slots. The panel must already have a QVBoxLayout, to which the rows
// are appended.
void TFrm_History::BuildAttachPane(QWidget *panel, bool sent)
{
    auto *box = qobject_cast<QVBoxLayout *>(panel->layout());
    auto *heading = new QLabel(QStringLiteral("첨부파일"), panel);
    heading->setStyleSheet(QStringLiteral("color: rgb(52,84,122); font-weight: bold;"));
    box->addWidget(heading);
    auto *row = new QHBoxLayout;
    auto *list = new QTreeWidget(panel);
    list->setObjectName(QLatin1String(sent ? "Lv_AttachFile_SendMSG" : "Lv_AttachFile"));
    list->setRootIsDecorated(false);
    list->setColumnCount(2);
    list->setHeaderLabels({QStringLiteral("파일명"), QStringLiteral("유효기간")});
    list->setHeaderHidden(true);
    list->header()->setStretchLastSection(false);
    // The name column takes the width that is left beside the 90 pixels of the second column, into
    // which AttachStatusAnswered writes its text.
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list->header()->resizeSection(1, 90);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setMaximumHeight(70);
    row->addWidget(list, 1);
    auto *buttons = new QVBoxLayout;
    TMButtonImage *download =
        PictureButton(sent ? "MImg_RecvFile_SendMSG" : "MImg_RecvFile", "BMP_BTN_RECVFILE", panel);
    TMButtonImage *folder =
        PictureButton(sent ? "MImg_OpenFolder_SendMSG" : "MImg_OpenFolder", "BMP_BTN_OPENFOLDER", panel);
    buttons->addWidget(download);
    buttons->addWidget(folder);
    buttons->addStretch(1);
    row->addLayout(buttons);
    box->addLayout(row);
    auto *hints = new QHBoxLayout;
    hints->addWidget(new QLabel(NothingSelected, panel));
    hints->addWidget(new QLabel(QStringLiteral("탐색기로 직접 드래그하여 다운받을 수 있습니다."), panel));
    hints->addStretch(1);
    box->addLayout(hints);
    if (sent) {
        Lv_AttachFile_SendMSG = list;
        MImg_RecvFile_SendMSG = download;
        MImg_OpenFolder_SendMSG = folder;
        connect(download, &TMButtonImage::clicked, this, &TFrm_History::MImg_RecvFile_SendMSGClick);
        connect(folder, &TMButtonImage::clicked, this, &TFrm_History::MImg_OpenFolder_SendMSGClick);
        connect(list, &QTreeWidget::itemDoubleClicked, this, &TFrm_History::Lv_AttachFile_SendMSGDblClick);
    } else {
        Lv_AttachFile = list;
        MImg_RecvFile = download;
        MImg_OpenFolder = folder;
        connect(download, &TMButtonImage::clicked, this, &TFrm_History::MImg_RecvFileClick);
        connect(folder, &TMButtonImage::clicked, this, &TFrm_History::MImg_OpenFolderClick);
        connect(list, &QTreeWidget::itemDoubleClicked, this, &TFrm_History::Lv_AttachFileDblClick);
    }
    // The timer and the network manager serve both panes. The first call creates them; the second
    // finds the timer and leaves it alone, so the timeout is connected once.
    if (!Tm_CheckAttachStatus) {
        Tm_CheckAttachStatus = new QTimer(this);
        Tm_CheckAttachStatus->setObjectName(QStringLiteral("Tm_CheckAttachStatus"));
        Tm_CheckAttachStatus->setInterval(10);
        // One timeout asks about one attachment. The next starts when the answer handler arms the
        // timer again, which keeps the requests one after the other.
        Tm_CheckAttachStatus->setSingleShot(true);
        connect(Tm_CheckAttachStatus, &QTimer::timeout, this, &TFrm_History::Tm_CheckAttachStatusTimer);
        FHttp = new QNetworkAccessManager(this);
    }
}

// DataDir must end with a separator, since none is inserted here. Sent and received notes use
// separate folders.
QString TFrm_History::AttachTempFolder(bool sent) const
{
    return AppInfo.DataDir + (sent ? QStringLiteral("temp/attach/send") : QStringLiteral("temp/attach/recv"));
}

// --- Downloads ---

void TFrm_History::MImg_RecvFileClick()
{
    RecvFileClick(false);
}

// Shared by both download buttons. The preset folder is used without a question if the user chose
// that and it exists; otherwise a folder is asked for, and an empty answer means that the user
// gave up.
void TFrm_History::RecvFileClick(bool sent)
{
    QTreeWidget *list = sent ? Lv_AttachFile_SendMSG : Lv_AttachFile;
    if (SelectedInOrder(list).isEmpty()) {
        FServices->ShowInformation(NothingSelected);
        return;
    }
    auto download = [this, sent](const QString &folder) {
        if (sent)
            DownloadSendAttachments(folder);
        else
            DownloadRecvAttachments(folder);
    };
    if (FUser.FileFolderDefault && QDir(FUser.FileFolder).exists()) {
        download(FUser.FileFolder);
        return;
    }
    // Created beforehand so that the folder dialog has an existing place to start from.
    TCommonClass::ForceDir(FUser.FileFolder);
    const QString folder =
        FMachine.BrowseForFolder(this, QStringLiteral("받은 파일을 저장할 폴더를 선택하세요."), FUser.FileFolder);
    if (!folder.isEmpty())
        download(folder);
    // The dialog may leave another window in front, so this one is brought back whether or not a
    // folder was chosen.
    raise();
    activateWindow();
}

void TFrm_History::MImg_RecvFile_SendMSGClick()
{
    RecvFileClick(true);
}

void TFrm_History::DownloadRecvAttachments(const QString &Folder)
{
    DownloadAttachments(Lv_AttachFile, Folder, AttachTempFolder(false));
}

void TFrm_History::DownloadSendAttachments(const QString &Folder)
{
    DownloadAttachments(Lv_AttachFile_SendMSG, Folder, AttachTempFolder(true));
}

// The index is a row of the attachment list as well as a position in FAttachRefs, so both must
// keep the same order. An index out of range adds nothing to the base address.
QString TFrm_History::AttachUrl(int index) const
{
    return FUser.FilePathInfo.Attach + FAttachRefs.value(index);
}

// Works in two passes. The first settles the target paths, with questions to the user; the second
// asks for the real address of each file. The callback that brings the last address starts the
// download window with the complete job.
void TFrm_History::DownloadAttachments(QTreeWidget *list, const QString &folder, const QString &tempFolder)
{
    TCommonClass::ForceDir(folder);
    FDownloadFolder = folder;
    FFirstDownloadFile.clear();
    const QList<QTreeWidgetItem *> rows = SelectedInOrder(list);
    if (rows.isEmpty())
        return;
    // Shared by the address callbacks, which may outlive this method. Waiting counts the addresses
    // still to come.
    struct Pending
    {
        TAttachDownload Job;
        int Waiting = 0;
    };
    auto pending = std::make_shared<Pending>();
    pending->Job.Owner = this;
    pending->Job.At = geometry().topLeft() + QPoint(10, 30);
    pending->Job.DecryptFolder = tempFolder;
    pending->Job.NoteCode = QString::fromLatin1(FSelNote.Packet.UniqueCode);
    const SiteAccount account = SiteSettings::process().webServerAccount();
    pending->Job.User = account.User;
    pending->Job.Password = account.Password;
    QPointer<TFrm_History> self(this);
    pending->Job.OnFile = [self](const QString &queued, const QString &final) {
        if (self)
            self->OnDownloadFile(queued, final);
    };
    QList<QPair<int, QString>> queued; // row index and target
    for (QTreeWidgetItem *item : rows) {
        // The name came from the sender: a base name inside the chosen folder, or nothing.
        QString target = AttachStatus::LocalPath(folder, item->text(0));
        // A name that gives no usable path drops this file, and the others go on.
        if (target.isEmpty())
            continue;
        const QString name = QFileInfo(target).fileName();
        // Declining to overwrite leads to a save dialog, and cancelling that drops this one file.
        // For "plan.pdf" the filter becomes "(*.pdf)|*.pdf"; for a name without an extension it is
        // "(*)|*".
        if (QFileInfo::exists(target) &&
            !FServices->AskQuestion(QLatin1Char('"') + name + QStringLiteral("\" 파일이 이미 존재합니다.\r\n") +
                                    QStringLiteral("파일을 덮어쓰시겠습니까?"))) {
            const QString suffix = QFileInfo(name).suffix();
            const QString ext = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
            int filterIndex = 1;
            target = FMachine.SaveFileName(this, folder, name, QStringLiteral("(*%1)|*%1").arg(ext), filterIndex);
            if (target.isEmpty())
                continue;
        }
        queued.append({list->indexOfTopLevelItem(item), target});
    }
    if (queued.isEmpty())
        return;
    // Slots and counter are complete before the first request goes out. If a callback ran at once
    // and the counter grew with the loop, it would reach zero after the first file and start an
    // incomplete job.
    pending->Job.Files.resize(queued.size());
    pending->Waiting = int(queued.size());
    for (int i = 0; i < queued.size(); ++i) {
        pending->Job.Files[i].Target = queued[i].second;
        const QString reference = FAttachRefs.value(queued[i].first);
        // The slot number i is captured by value, so addresses may arrive in any order and still
        // reach their own file. With three files Waiting goes 3, 2, 1, 0, and the callback that
        // reaches 0 starts the download if the window still exists.
        FServices->GetRealServerFileUrl(AttachUrl(queued[i].first), reference, [self, pending, i](const QString &url) {
            pending->Job.Files[i].Url = url;
            if (--pending->Waiting == 0 && self)
                self->FServices->DownloadAttachments(pending->Job);
        });
    }
}

// Keeps the first reported file of a run; later ones leave it unchanged. Both ways of starting a
// download clear it beforehand.
void TFrm_History::OnDownloadFile(const QString &, const QString &FinalFile)
{
    if (FFirstDownloadFile.isEmpty())
        FFirstDownloadFile = FinalFile;
}

void TFrm_History::Lv_AttachFileDblClick()
{
    OpenAttachment(Lv_AttachFile, AttachTempFolder(false));
}

void TFrm_History::Lv_AttachFile_SendMSGDblClick()
{
    OpenAttachment(Lv_AttachFile_SendMSG, AttachTempFolder(true));
}

// Downloads one attachment into the folder for opened files instead of the user's folder, and asks
// for it to be opened when done. FDownloadFolder is still set to the user's folder, so the folder
// button leads there afterwards.
void TFrm_History::OpenAttachment(QTreeWidget *list, const QString &tempFolder)
{
    TCommonClass::ForceDir(FUser.FileFolder);
    FDownloadFolder = FUser.FileFolder;
    FFirstDownloadFile.clear();
    const QList<QTreeWidgetItem *> rows = SelectedInOrder(list);
    // Opening is meant for a single file; with several rows selected nothing is downloaded.
    if (rows.size() != 1)
        return;
    QString temp;
    try {
        temp = TCommonClass::GetOpenedFilesDir();
    } catch (const std::exception &error) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_History.Lv_AttachFileDblClick > ") + QString::fromUtf8(error.what()));
        // Without a folder for opened files there is no place for the download, so the attempt
        // ends with the log entry.
        return;
    }
    const QString target = AttachStatus::LocalPath(temp, rows.first()->text(0));
    if (target.isEmpty())
        return;
    // The position in the list, not in the selection, because it has to match the index of
    // FAttachRefs.
    const int index = list->indexOfTopLevelItem(rows.first());
    auto job = std::make_shared<TAttachDownload>();
    job->Owner = this;
    job->At = geometry().topLeft() + QPoint(10, 30);
    job->DecryptFolder = tempFolder;
    job->NoteCode = QString::fromLatin1(FSelNote.Packet.UniqueCode);
    // The download window opens the file through the platform's opener, which asks before
    // running anything.
    job->OpenWhenDone = true;
    const SiteAccount account = SiteSettings::process().webServerAccount();
    job->User = account.User;
    job->Password = account.Password;
    // The target is known now; the address stays empty until the callback below fills it in. The
    // shared pointer keeps the job alive until then.
    job->Files = {{QString(), target}};
    QPointer<TFrm_History> self(this);
    FServices->GetRealServerFileUrl(AttachUrl(index), FAttachRefs.value(index), [self, job](const QString &url) {
        job->Files[0].Url = url;
        if (self)
            self->FServices->DownloadAttachments(*job);
    });
}

void TFrm_History::MImg_OpenFolderClick()
{
    // Before the first download of this window there is no remembered folder, so the user's own
    // one is opened.
    FMachine.OpenFolder(FDownloadFolder.isEmpty() ? FUser.FileFolder : FDownloadFolder);
}

void TFrm_History::MImg_OpenFolder_SendMSGClick()
{
    if (FDownloadFolder.isEmpty())
        FMachine.OpenFolder(FUser.FileFolder);
    else
        FMachine.ShowInExplorer(FFirstDownloadFile);
}

// --- The status check ---

void TFrm_History::StopAttachStatusCheck()
{
    // Invalidates callbacks under way: they carry the number they were started with and give up
    // when it differs. This also covers an address request, for which no reply object exists yet.
    ++FStatusGeneration;
    if (FStatusReply) {
        // The order matters: abort() emits finished() during the call, so without disconnecting
        // first AttachStatusAnswered would run in the middle of the stop.
        FStatusReply->disconnect(this);
        FStatusReply->abort();
        FStatusReply->deleteLater();
    }
    FStatusReply = nullptr;
    // The timer does not exist until an attachment pane has been built.
    if (Tm_CheckAttachStatus)
        Tm_CheckAttachStatus->stop();
}

// Begins again at the first attachment of the note now shown. The previous check is stopped first,
// so its answers cannot land in the new list. Page 0 is the sent preview and page 1 the received
// one; other pages have nothing to check.
void TFrm_History::StartAttachStatusCheck()
{
    StopAttachStatusCheck();
    const int page = PC_Contents->currentIndex();
    if ((page == 0 || page == 1) && !FAttachRefs.isEmpty()) {
        FStatusTag = 0;
        Tm_CheckAttachStatus->start();
    }
}

void TFrm_History::Tm_CheckAttachStatusTimer()
{
    Tm_CheckAttachStatus->stop();
    // This ends the chain after the last attachment: with two references the third timeout finds
    // FStatusTag at 2 and sends nothing.
    if (FStatusTag >= FAttachRefs.size())
        return;
    const QString reference = FAttachRefs[FStatusTag];
    const QString address = FUser.FilePathInfo.Dynamic + QStringLiteral("getattachstatus.jsp?attach=") +
                            QString::fromLatin1(AttachStatus::EncodeReference(reference));
    // Moved on before the request is made, so a failed request is not repeated. The answer handler
    // finds its own attachment at FStatusTag - 1.
    ++FStatusTag;
    const int generation = FStatusGeneration;
    QPointer<TFrm_History> self(this);
    FServices->GetRealServerFileUrl(address, reference, [self, generation](const QString &resolved) {
        // The address may come after the window has closed or another note has been chosen; in
        // both cases no request is sent.
        if (!self || generation != self->FStatusGeneration)
            return;
        // An address that is already percent-encoded is taken as it stands. If strict parsing
        // refuses it, QUrl's tolerant parsing gets the plain text.
        QUrl url = QUrl::fromEncoded(resolved.toLatin1(), QUrl::StrictMode);
        if (!url.isValid())
            url = QUrl(resolved);
        url.setPort(6935);
        QNetworkRequest request(url);
        request.setRawHeader("Accept", "*/*");
        request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Mozilla/4.0"));
        // The remaining time changes from day to day, so a cached answer could show an old state.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        QNetworkReply *reply = self->FHttp->get(request);
        platform::boundReply(reply, MaxAttachStatusBytes);
        self->FStatusReply = reply;
        connect(reply, &QNetworkReply::finished, self,
                [self, generation, reply] { self->AttachStatusAnswered(generation, reply); });
    });
}

// Handles one answer and decides whether the chain goes on: arming the timer asks about the next
// attachment, returning without it ends the check. The reply is released on every path, late
// answers included.
void TFrm_History::AttachStatusAnswered(int generation, QNetworkReply *reply)
{
    reply->deleteLater();
    if (generation != FStatusGeneration)
        return; // a late answer of a preview that is gone
    // Forgotten here because it is already due for deletion; StopAttachStatusCheck must not abort
    // it afterwards.
    FStatusReply = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("Check Attach Status"));
        // A failed request costs this attachment its text, but the next one is still asked about.
        Tm_CheckAttachStatus->start();
        return;
    }
    // Both pages read the answer as UTF-8.
    const QString answer = QString::fromUtf8(reply->read(MaxAttachStatusBytes));
    const int i = FStatusTag - 1;
    const int page = PC_Contents->currentIndex();
    QTreeWidget *list = page == 0 ? Lv_AttachFile_SendMSG : page == 1 ? Lv_AttachFile : nullptr;
    // A blank answer says nothing about this attachment, so its row stays as it is and the check
    // moves on.
    if (answer.trimmed().isEmpty()) {
        Tm_CheckAttachStatus->start();
        return;
    }
    // Row i belongs to reference i just as long as the list and the references have the same
    // length. If they differ, the text could land beside the wrong file, so the check ends.
    if (!list || i < 0 || i >= FAttachRefs.size() || FAttachRefs.size() != list->topLevelItemCount())
        return;
    const AttachStatus::Reading reading = AttachStatus::Read(answer, FAttachRefs[i], FUser.MaxAttachDay);
    // Stop ends the check for the remaining attachments too. Text fills the second column, and
    // another outcome leaves the row unchanged and carries on.
    if (reading.What == AttachStatus::Outcome::Stop)
        return;
    if (reading.What == AttachStatus::Outcome::Text)
        list->topLevelItem(i)->setText(1, reading.Text);
    Tm_CheckAttachStatus->start();
}
