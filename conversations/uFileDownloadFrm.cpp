/*
 * Downloads a list of files over HTTP on a worker thread while a small frameless dialog shows file
 * name, percentage and a cancel button. Callers queue files with AddFile, call Download to arm the
 * start, and then show the window; showing it without both ends in a refusal and a close. Shortly
 * after the show, a timer builds the thread, which reports back through queued calls for progress
 * and through window messages for redirects, file changes, decryption and its final state.
 * StopThread joins and frees the thread from every path that ends a download, and done performs
 * the closing work once.
 */
#include "conversations/uFileDownloadFrm.h"

#include "core/AppInfo.h"
#include "core/CommonClass.h"
#include "core/LogThread.h"
#include "core/MButtonImage.h"
#include "core/SiteSettings.h"
#include "core/WorkArea.h"
#include "platform/Http.h"
#include "platform/Messages.h"
#include "transfer/DmFileEncrypt.h"
#include "transfer/HttpThread.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace {

const QString Caption = QStringLiteral("Tavin군 메신저");
// Compared with LParam in event(): a thread message carrying another kind is swallowed there
// without effect.
constexpr quint8 DownloadThreadKind = 1;

void Log(const QString &kind, const QString &text)
{
    TLogThread::Log(kind, text);
}

// The text after the URL's last "&", "/", "=" or "\".
QString URLName(const QString &url)
{
    // The rightmost separator of any kind wins: in "down?id=7&name=a.zip" the "&" is at 9 and the
    // last "=" at 14, so the result is "a.zip". With no separator the cut stays -1 and the whole
    // text is returned; a trailing separator gives an empty name.
    qsizetype cut = -1;
    for (QChar separator : {QLatin1Char('&'), QLatin1Char('/'), QLatin1Char('='), QLatin1Char('\\')})
        cut = std::max(cut, url.lastIndexOf(separator));
    return url.mid(cut + 1);
}

// Draws three 16 by 16 crosses stacked into one 16 by 48 picture, in grey, red and dark red. Frame
// i starts at y = 16 * i, so the last one begins at 32.
QPixmap CancelStrip()
{
    const int side = 16;
    QPixmap strip(side, side * 3);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colours[3] = {QColor(0x88, 0x88, 0x88), QColor(0xD0, 0x3A, 0x3A), QColor(0x9A, 0x1F, 0x1F)};
    for (int i = 0; i < 3; ++i) {
        painter.setPen(QPen(colours[i], 2));
        const int top = side * i;
        painter.drawLine(QPointF(4, top + 4), QPointF(side - 4, top + side - 4));
        painter.drawLine(QPointF(side - 4, top + 4), QPointF(4, top + side - 4));
    }
    return strip;
}

void DefaultPostShowMessage(const QString &caption, const QString &text)
{
    // The box is posted rather than run here, so the caller returns at once. Its context is the
    // application and its texts are copies, which lets the message appear even if the download
    // window is gone by then.
    QTimer::singleShot(0, qApp, [caption, text] {
        QMessageBox box(QMessageBox::Information, caption, text);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    });
}

} // namespace

const QString TFrm_FileDownload::NoFilesText = QStringLiteral(
    "파일 정보가 정확하지 않아 다운로드를 진행할 수 없습니다.\r\n상황이 지속되면 관리자에게 문의하시길 바랍니다.");

TFrm_FileDownload::TFrm_FileDownload(QWidget *AOwner, int ALeft, int ATop, bool AUniqueName, bool AShowURLName,
                                     bool AOpenAfterDownload, FileTargetEvent AOnFileTarget, TFileDownloadHooks hooks)
    : QDialog(AOwner)
    , FOwnerForm(AOwner)
    , FUniqueName(AUniqueName)
    , FShowURLName(AShowURLName)
    , FOpenAfterDownload(AOpenAfterDownload)
    , FOnFileTarget(std::move(AOnFileTarget))
    , FHooks(std::move(hooks))
{
    // Hooks the caller left empty get a working default here, so the rest of the class calls them
    // without checking first.
    if (!FHooks.PostShowMessage)
        FHooks.PostShowMessage = DefaultPostShowMessage;
    if (!FHooks.Inform)
        FHooks.Inform = [](QWidget *over, const QString &text) {
            QMessageBox box(QMessageBox::Information, Caption, text, QMessageBox::Ok, over);
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
            box.exec();
        };
    if (!FHooks.ConfirmOpen)
        FHooks.ConfirmOpen = [](QWidget *over, const QString &path) {
            return QMessageBox::question(over, Caption,
                                         QStringLiteral("실행할 수 있는 파일입니다. 여시겠습니까?\r\n\r\n") +
                                             QFileInfo(path).fileName()) == QMessageBox::Yes;
        };
    if (!FHooks.OpenFile)
        FHooks.OpenFile = [](const QString &path) {
            return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        };
    if (FHooks.TempFolder.isEmpty())
        FHooks.TempFolder = AppInfo.DataDir + QStringLiteral("temp/attach/recv");

    setObjectName(QStringLiteral("Frm_FileDownload"));
    setWindowTitle(QStringLiteral("파일 다운로드"));
    // setWindowFlags replaces the whole set, so the flags are collected first. A window without an
    // owner has nothing to stay above and is kept on top of everything instead.
    Qt::WindowFlags flags = Qt::Dialog | Qt::FramelessWindowHint;
    if (!AOwner)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    // An owned window deletes itself on closing, so its creator must not touch the pointer
    // afterwards. An ownerless one survives, and its creator can still read the result and has to
    // free it.
    if (AOwner)
        setAttribute(Qt::WA_DeleteOnClose);
    BuildControls();
    move(ALeft, ATop);
}

TFrm_FileDownload::~TFrm_FileDownload()
{
    // The thread's callbacks capture this window, so the thread must have ended before the members
    // go.
    StopThread();
}

void TFrm_FileDownload::BuildControls()
{
    setFixedSize(290, 72);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    QFont base;
    base.setFamilies({QStringLiteral("굴림"), QStringLiteral("Gulim"), QStringLiteral("Noto Sans CJK KR")});
    base.setPixelSize(12);
    setFont(base);

    auto label = [this](const char *name, const QRect &at, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(at);
        l->setTextFormat(Qt::PlainText);
        // Presses reach the window, which drags itself.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        return l;
    };
    Lbl_Caption = label("Lbl_Caption", QRect(10, 6, 250, 16), QStringLiteral("잠시만 기다려주세요."));
    QFont bold = base;
    bold.setBold(true);
    Lbl_Caption->setFont(bold);
    Lbl_File = label("Lbl_File", QRect(10, 24, 270, 14), QStringLiteral("파일명:"));
    Lbl_Current = label("Lbl_Current", QRect(10, 39, 120, 14), QStringLiteral("진행률:"));
    Lbl_BPS = label("Lbl_BPS", QRect(150, 39, 130, 14), QStringLiteral("( 속도: )"));
    for (QLabel *grey : {Lbl_File, Lbl_Current, Lbl_BPS})
        grey->setStyleSheet(QStringLiteral("color: #555555;"));

    PB_Download = new QProgressBar(this);
    PB_Download->setObjectName(QStringLiteral("PB_Download"));
    PB_Download->setGeometry(10, 55, 270, 12);
    PB_Download->setTextVisible(false);
    PB_Download->setRange(0, 100);
    PB_Download->setValue(0);
    PB_Download->setAttribute(Qt::WA_TransparentForMouseEvents);
    PB_Download->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #9DB3CC; background: #F1F5FA; }"
                                              "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, "
                                              "y2:1, stop:0 #7FB2E5, stop:1 #3C7FC4); }"));
    // Lies exactly over the gauge. It is created after the gauge and so is stacked above it, and
    // its transparent background lets the bar show through.
    Lbl_totalPercent = label("Lbl_totalPercent", PB_Download->geometry(), QString());
    Lbl_totalPercent->setAlignment(Qt::AlignCenter);
    QFont small = base;
    small.setPixelSize(10);
    Lbl_totalPercent->setFont(small);
    Lbl_totalPercent->setStyleSheet(QStringLiteral("background: transparent; color: #1B2B3C;"));

    MImg_Cancel = new TMButtonImage(this);
    MImg_Cancel->setObjectName(QStringLiteral("MImg_Cancel"));
    MImg_Cancel->setToolTip(QStringLiteral("취소"));
    MImg_Cancel->setCursor(Qt::PointingHandCursor);
    MImg_Cancel->SetAutoSize(true);
    MImg_Cancel->SetPicture(CancelStrip());
    MImg_Cancel->SetMouseEffect(true);
    MImg_Cancel->move(266, 5);
    connect(MImg_Cancel, &TMButtonImage::clicked, this, &TFrm_FileDownload::MImg_CancelClick);

    Tm_Start = new QTimer(this);
    Tm_Start->setObjectName(QStringLiteral("Tm_Start"));
    Tm_Close = new QTimer(this);
    Tm_Close->setObjectName(QStringLiteral("Tm_Close"));
    // Both timers fire once, 100 ms after their start, so the work they trigger runs from the
    // event loop and not inside the handler that started them.
    for (QTimer *timer : {Tm_Start, Tm_Close}) {
        timer->setInterval(100);
        timer->setSingleShot(true);
    }
    connect(Tm_Start, &QTimer::timeout, this, &TFrm_FileDownload::Tm_StartTimer);
    connect(Tm_Close, &QTimer::timeout, this, &TFrm_FileDownload::Tm_CloseTimer);
}

// Queues one file and returns how many are queued, so the first call gives 1. The lists grow
// together: Tm_StartTimer pairs an address with its file name by index alone.
int TFrm_FileDownload::AddFile(const QString &AURL, const QString &AFileName, const QString &AUser,
                               const QString &APassword, const QString &AProxyUser, const QString &AProxyPassword)
{
    // Passwords never reach the log; whether one was given does.
    const auto hidden = [](const QString &secret) {
        // The mask has a fixed length, so the log does not give away how long the password is.
        return secret.isEmpty() ? QString() : QStringLiteral("********");
    };
    Log(QStringLiteral("EVENT"), QStringLiteral("AURL : ") + platform::urlForLog(AURL));
    Log(QStringLiteral("EVENT"), QStringLiteral("AFileName : ") + AFileName);
    Log(QStringLiteral("EVENT"), QStringLiteral("AUser : ") + AUser);
    Log(QStringLiteral("EVENT"), QStringLiteral("APassword : ") + hidden(APassword));
    Log(QStringLiteral("EVENT"), QStringLiteral("AProxyUser : ") + AProxyUser);
    Log(QStringLiteral("EVENT"), QStringLiteral("AProxyPassword : ") + hidden(AProxyPassword));

    // Redirects are followed by the download thread, never here on the window's thread.
    FURLs.append(AURL);
    FFiles.append(AFileName);
    FUsers.append(AUser);
    FPasswords.append(APassword);
    return int(FURLs.size());
}

void TFrm_FileDownload::SetDecryptInfo(const QString &, const QString &)
{
    // Both arguments are ignored. With the password cleared, Tm_StartTimer takes it from FNoteCode
    // or, if that is empty, from the name in the URL.
    FPassword.clear();
}

// Only arms the start; showEvent does the starting. Files have to be added and this called before
// the window is shown, otherwise showEvent refuses.
void TFrm_FileDownload::Download()
{
    Log(QStringLiteral("EVENT"), QStringLiteral("procedure TFrm_FileDownload.Download;"));
    FStartRequested = true;
}

void TFrm_FileDownload::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    WorkArea::KeepInside(*this, parentWidget());
    if (FStartRequested && !FURLs.isEmpty()) {
        // The request is used up here, so one call of Download starts one download.
        FStartRequested = false;
        // Each file owns 100 steps of the gauge, matching GaugePosition: three files give a range
        // of 0 to 300.
        PB_Download->setRange(0, 100 * int(FURLs.size()));
        PB_Download->setValue(0);
        Log(QStringLiteral("EVENT"), QStringLiteral("Tm_Start.Enabled := True;"));
        Tm_Start->start();
        return;
    }
    RefuseAndClose();
}

void TFrm_FileDownload::RefuseAndClose()
{
    // Keeps a second refusal from stacking another box once the window is closing or its closing
    // timer is running.
    if (FClosing || Tm_Close->isActive())
        return;
    // Nothing to fetch, or an address could not be resolved: say so and go. The window stays where
    // it is, with the failure in its caption, under the box: one moved out of sight would leave
    // the box over nothing and keep a window nobody can reach until the box is answered.
    ShowCaption(QStringLiteral("다운로드가 실패했습니다."), true);
    // Posted so that the show event or message handler that led here finishes before the box opens
    // its own event loop. The window is the context, so the call is dropped if the window is
    // destroyed first. The closing timer starts only after the box is answered.
    QTimer::singleShot(0, this, [this] {
        FHooks.Inform(this, NoFilesText);
        Tm_Close->start();
    });
}

void TFrm_FileDownload::Tm_StartTimer()
{
    Tm_Start->stop();
    if (FURLs.isEmpty()) {
        close();
        return;
    }
    FThread = THttpDownloadThread::ForWebServer(this, WebServerPort, QStringLiteral("TFrm_FileDownload.Tm_StartTimer"));
    FTargets.clear();
    for (qsizetype i = 0; i < FURLs.size(); ++i) {
        const QString &url = FURLs.at(i);
        const QString &file = FFiles.at(i);
        const QString urlName = URLName(url);
        TCommonClass::ForceDir(QFileInfo(file).absolutePath());
        // A file opened afterwards never replaces one that is there.
        const QString target = FUniqueName || FOpenAfterDownload ? TCommonClass::GetUniqueFileName(file) : file;
        // Overwritten for each file, so with several files only the last one is opened afterwards.
        // FTargets keeps them all for the permission change in StateMessage.
        FFileToOpen = target;
        FTargets.append(target);
        // Reports the requested path together with the one really written, since a unique name may
        // differ from what the caller asked for.
        if (FOnFileTarget)
            FOnFileTarget(file, target);
        // The first password found serves all files: FNoteCode comes first, then the name in the
        // URL. Once it is set, later files no longer change it; while it stays empty, the next
        // file's name is tried.
        if (FPassword.isEmpty())
            FPassword = FNoteCode.isEmpty() ? TDmFileEncrypt::GetPasswordFromFileName(urlName) : FNoteCode;
        FThread->SetDecryptInfo(FPassword, FHooks.TempFolder);
        const QString targetName = QFileInfo(target).fileName();
        Lbl_File->setText(FShowURLName ? QStringLiteral("파일명: ") + urlName + QStringLiteral(" -> ") + targetName
                                       : QStringLiteral("파일명: ") + targetName);
        FThread->AddFile(url, target);
    }
    FThread->SetResolveRedirects(true);
    FThread->OnConnected = [](THttpThread *) {
        Log(QStringLiteral("ERROR"), QStringLiteral("OnHttpThreadConnected"));
    };
    FThread->OnDisconnected = [](THttpThread *) {
        Log(QStringLiteral("ERROR"), QStringLiteral("OnHttpThreadDisconnected"));
    };
    // Both arrive on the download thread: the labels change on ours.
    FThread->OnWorkBegin = [this](THttpThread *, int, qint64 total) {
        // Queued calls keep their order, so the total reaches SetWorkMax before the counts sent
        // after it. They are dropped if the window is destroyed before they run.
        QMetaObject::invokeMethod(
            this, [this, total] { SetWorkMax(total); }, Qt::QueuedConnection);
    };
    FThread->OnWork = [this](THttpThread *, int, qint64 count) {
        QMetaObject::invokeMethod(
            this, [this, count] { Progress(count); }, Qt::QueuedConnection);
    };
    // The thread is resumed only after its files, password and callbacks are in place. If it took
    // no file it is freed without being resumed, and FThread returns to null, which the other
    // methods read as "no download running".
    if (FThread->GetFileCount() > 0) {
        PB_Download->setRange(0, 100 * int(FURLs.size()));
        PB_Download->setValue(0);
        FThread->Resume();
    } else {
        delete FThread;
        FThread = nullptr;
    }
}

// Converts a byte count into gauge steps: 512 of 2048 bytes in the second file (index 1) is 25 +
// 100 = 125. A half goes to the even side, so 1 of 8 bytes, 12.5, gives 12 and 3 of 8, 37.5, gives
// 38. workMax must not be zero; Progress checks that.
int TFrm_FileDownload::GaugePosition(qint64 count, qint64 workMax, int index)
{
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return int(std::nearbyint(double(count) / double(workMax) * 100.0)) + 100 * index;
}

void TFrm_FileDownload::SetWorkMax(qint64 total)
{
    // Runs on the window's thread through the queue, as Progress does, so FWorkMax needs no lock.
    FWorkMax = total;
}

void TFrm_FileDownload::Progress(qint64 count)
{
    // Without a known total there is no share to compute, and dividing by it would fail, so the
    // display stays as it was.
    if (FWorkMax == 0)
        return;
    // FIndex is raised by WM_HTTP_FILE; the lower bound of 0 counts progress towards the first
    // file until then.
    const int position = GaugePosition(count, FWorkMax, std::max(0, FIndex));
    PB_Download->setValue(std::min(position, PB_Download->maximum()));
    const QString percent = QString::number(position) + QLatin1Char('%');
    Lbl_totalPercent->setText(percent);
    Lbl_Current->setText(QStringLiteral("진행률: ") + percent);
    Lbl_Caption->setText(QStringLiteral("다운로드 중 (%1/%2)").arg(std::max(0, FIndex) + 1).arg(FURLs.size()));
}

void TFrm_FileDownload::ShowCaption(const QString &text, bool failed)
{
    Lbl_Caption->setStyleSheet(failed ? QStringLiteral("color: red;") : QString());
    Lbl_Caption->setText(text);
}

// Receives the worker's messages on the window's thread; other events go on to QDialog. Messages
// posted before StopThread can still arrive after it, so most branches check FThread and ignore
// such latecomers.
bool TFrm_FileDownload::event(QEvent *e)
{
    if (e->type() != platform::WindowMessageEvent::type())
        return QDialog::event(e);
    const auto *m = static_cast<platform::WindowMessageEvent *>(e);
    if (m->LParam != DownloadThreadKind)
        return true;
    if (m->Msg == THttpThread::WM_HTTP_RESOLVED) {
        // A WParam of 1 brings the addresses after redirects, which replace the queued ones. If no
        // password was found before, the final names are searched too, stopping at the first that
        // yields one.
        if (FThread && m->WParam == 1) {
            FURLs = m->Payload.toStringList();
            for (qsizetype i = 0; i < FURLs.size() && FPassword.isEmpty(); ++i)
                FPassword = TDmFileEncrypt::GetPasswordFromFileName(URLName(FURLs[i]));
        } else if (FThread) {
            // The thread is ended before the refusal, so nothing is still downloading while the
            // box waits for its answer.
            StopThread();
            RefuseAndClose();
        }
    } else if (m->Msg == THttpThread::WM_HTTP_FILE) {
        ++FIndex; // one per file, before its first piece
    } else if (m->Msg == THttpThread::WM_HTTP_DECRYPT) {
        if (FThread) {
            static const QString texts[4] = {QString(), QStringLiteral("파일 복호화 중"),
                                             QStringLiteral("파일 복호화 실패"), QStringLiteral("파일 복호화 완료")};
            // WParam picks the text: 1 is running, 2 failed, 3 finished, and 0 empties the
            // caption. The bounds check keeps other values from reading outside the table.
            if (m->WParam >= 0 && m->WParam < 4)
                ShowCaption(texts[m->WParam]);
        }
    } else if (m->Msg == THttpThread::WM_HTTP_ERROR) {
        ShowCaption(QStringLiteral("다운로드가 실패했습니다."), true);
        FHooks.PostShowMessage(QStringLiteral("파일 복호화"),
                               QStringLiteral("파일 복호화 실패\r\n\r\n실패 이유 : ") + m->Payload.toString());
    } else if (m->Msg == THttpThread::WM_HTTP_STATE) {
        if (FThread)
            StateMessage(int(m->WParam));
    }
    return true;
}

void TFrm_FileDownload::StateMessage(int state)
{
    // The worker is joined first, so it no longer writes to the targets when their permissions are
    // changed or the file is opened.
    StopThread();
    if (state != THttpThread::stDone) {
        // Failed or stopped: the gauge fills and the window waits for the person.
        PB_Download->setValue(PB_Download->maximum());
        return;
    }
    ShowCaption(QStringLiteral("다운로드가 완료되었습니다."));
    // Nothing downloaded runs as a program by its permissions.
    for (const QString &target : std::as_const(FTargets)) {
        // Clears the execute bits and leaves the rest: rwxr-xr-x becomes rw-r--r--. It happens
        // before the file can be opened below.
        QFile file(target);
        if (file.exists())
            file.setPermissions(file.permissions() &
                                ~(QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther));
    }
    // With an owner the file is opened if asked for and the window closes. Without one, the
    // Accepted result tells the caller that the download succeeded; a cancel ends through close()
    // and gives Rejected.
    if (FOwnerForm) {
        if (FOpenAfterDownload && QFileInfo::exists(FFileToOpen))
            OpenDownloaded();
        close();
    } else {
        done(QDialog::Accepted);
    }
}

void TFrm_FileDownload::OpenDownloaded()
{
    // A file that could run is opened only after the person agrees. Declining leaves it on disk,
    // and the window closes as usual.
    if (CouldRun(FFileToOpen) && !FHooks.ConfirmOpen(this, FFileToOpen))
        return;
    if (!FHooks.OpenFile(FFileToOpen))
        Log(QStringLiteral("ERROR"),
            QStringLiteral("TFrm_FileDownload.OpenDownloaded > cannot open ") + QFileInfo(FFileToOpen).fileName());
}

// Judges by the suffix first and by the content second, so a program under a harmless name is
// noticed too. Only the part after the last dot counts, in lower case: "report.pdf.EXE" is matched
// as "exe".
bool TFrm_FileDownload::CouldRun(const QString &path)
{
    static const QStringList runnable = {
        QStringLiteral("exe"), QStringLiteral("com"),     QStringLiteral("bat"),      QStringLiteral("cmd"),
        QStringLiteral("msi"), QStringLiteral("scr"),     QStringLiteral("pif"),      QStringLiteral("vbs"),
        QStringLiteral("vbe"), QStringLiteral("js"),      QStringLiteral("jse"),      QStringLiteral("wsf"),
        QStringLiteral("ps1"), QStringLiteral("sh"),      QStringLiteral("bash"),     QStringLiteral("run"),
        QStringLiteral("bin"), QStringLiteral("desktop"), QStringLiteral("appimage"), QStringLiteral("jar"),
        QStringLiteral("py"),  QStringLiteral("pl"),      QStringLiteral("rb"),       QStringLiteral("lnk"),
        QStringLiteral("hta"), QStringLiteral("reg"),     QStringLiteral("deb"),      QStringLiteral("rpm")};
    if (runnable.contains(QFileInfo(path).suffix().toLower()))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    // Looks for a script line, an ELF header or an MZ header. The ELF literal is split because "E"
    // is a hex digit and would otherwise be read as part of the \x7f escape. A file shorter than
    // four bytes simply fails the ELF comparison.
    return head.startsWith("#!") ||
           head == QByteArray("\x7f"
                              "ELF",
                              4) ||
           head.startsWith("MZ");
}

// Asks the thread to stop, blocks until it has ended and then frees it. The wait holds up the
// window's own thread, so the worker's callbacks must stay queued: one that blocked for an answer
// from this thread would deadlock here. Repeated calls do nothing, because the pointer is null
// after the first.
void TFrm_FileDownload::StopThread()
{
    if (!FThread)
        return;
    FThread->SetState(THttpThread::stStopped);
    FThread->wait();
    delete FThread;
    FThread = nullptr;
}

void TFrm_FileDownload::MImg_CancelClick()
{
    StopThread();
    // During closing the window is already on its way out, so only the thread is stopped.
    if (!FClosing)
        close();
}

void TFrm_FileDownload::Tm_CloseTimer()
{
    Tm_Close->stop();
    MImg_CancelClick();
}

void TFrm_FileDownload::done(int result)
{
    // The closing work runs once, however often done is called. The flag is set before anything
    // else, so a cancel or refusal arriving meanwhile does not start another close.
    if (!FClosing) {
        FClosing = true;
        Tm_Start->stop();
        Tm_Close->stop();
        // The owner is enabled before this window hides, so that it can take over as the active
        // window.
        if (FOwnerForm) {
            FOwnerForm->setEnabled(true);
            FOwnerForm->raise();
        }
        setResult(result);
        hide();
        StopThread();
    }
    QDialog::done(result);
}

void TFrm_FileDownload::paintEvent(QPaintEvent *e)
{
    QDialog::paintEvent(e);
    // A borderless window: a thin frame keeps it apart from what lies behind.
    QPainter painter(this);
    painter.setPen(QColor(0x8F, 0xA9, 0xC6));
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height. Shrinking
    // the 290 by 72 area to 289 by 71 keeps the right and bottom edges visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TFrm_FileDownload::mousePressEvent(QMouseEvent *e)
{
    // Remembers where inside the window the press fell: a press at (500, 300) on a window at (450,
    // 280) stores (50, 20). Moving the pointer to (510, 305) then places the window at (460, 285).
    if (e->button() == Qt::LeftButton)
        FDragOffset = e->globalPosition().toPoint() - frameGeometry().topLeft();
    QDialog::mousePressEvent(e);
}

void TFrm_FileDownload::mouseMoveEvent(QMouseEvent *e)
{
    // Move events report no single button, so the set of held buttons is tested instead.
    if (e->buttons() & Qt::LeftButton)
        move(e->globalPosition().toPoint() - FDragOffset);
    QDialog::mouseMoveEvent(e);
}
