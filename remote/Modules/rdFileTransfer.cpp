/*
 * Runs a small frameless window that follows one file transfer session: a tab each for sent and
 * received files, with drops on the window sent to the peer. The constructor builds the widgets
 * and hooks handlers into myUI, whose callbacks then drive what is shown. Init and open reset the
 * display, send and receive callbacks redraw it from the current counters, and close or error
 * marks it not ready. FReady keeps a later init from wiping a live display, and FInboxOpened
 * limits the automatic inbox opening to one per batch. The browser window works on the same myUI,
 * so it has to be closed or detached before this window goes.
 */
#include "remote/Modules/rdFileTransfer.h"

#include "platform/Shell.h"
#include "remote/Modules/RmtFileUtils.h"
#include "remote/Modules/rdFileBrowser.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The gauge colours carry state: Navy, Teal and Green while a session is live, Silver once a batch
// is done, Maroon when there is no connection.
const QColor Navy(0, 0, 128), Teal(0, 128, 128), Green(0, 128, 0), Maroon(128, 0, 0), Silver(192, 192, 192);
// Limits the whole path, counted in QString characters, not just the last name in it.
constexpr int MaxDroppedName = 1024;

// The object name matters because Label() looks labels up by it. Leaving the colour out gives an
// invalid QColor, and the palette then stays untouched.
QLabel *NewLabel(QWidget *parent, const char *name, const QString &text, bool bold = false, const QColor &color = QColor(),
                 Qt::Alignment align = Qt::AlignLeft)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    if (color.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

// The range of 0 to 10000 must match GaugePosition, which returns hundredths of a percent.
// ShowReady sets the same range again.
QProgressBar *NewGauge(QWidget *parent, const char *name, int height, bool withText)
{
    auto *gauge = new QProgressBar(parent);
    gauge->setObjectName(QString::fromLatin1(name));
    gauge->setRange(0, 10000);
    gauge->setValue(0);
    gauge->setFixedHeight(height);
    gauge->setTextVisible(withText);
    return gauge;
}

// Puts the window's right edge at the screen width: 1920 pixels and a window of 315 give x = 1605,
// y = 0.
void MoveToTopRight(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen)
        window->move(screen->geometry().width() - window->width(), 0);
}

} // namespace

// Rounds both numbers to whole kilobytes on their own, with the locale's digit grouping. 1536 of
// 10240 bytes reads "2 / 10 KB", and a file of 500 bytes reads as 0.
QString FormatKilobytes(qint64 value, qint64 total)
{
    const QLocale locale;
    return QStringLiteral("%1 / %2 KB")
        .arg(locale.toString(std::round(double(value) / 1024.0), 'f', 0), locale.toString(std::round(double(total) / 1024.0), 'f', 0));
}

// Scales to the gauge range: 512 of 2048 bytes gives 2500. A total of zero, as with an empty file
// or before a batch, returns 0 instead of dividing by zero.
int GaugePosition(qint64 value, qint64 total)
{
    return total > 0 ? int(std::lround(double(value) / double(total) * 10000.0)) : 0;
}

// Keeps the order of the drop and leaves out web links, empty paths and paths over MaxDroppedName.
// An empty result makes dragEnterEvent refuse the drag.
QStringList LocalDroppedFiles(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        if (!path.isEmpty() && path.size() <= MaxDroppedName)
            paths << path;
    }
    return paths;
}

TrdFileTransfer::TrdFileTransfer(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("rdFileTransfer"));
    // An accepted close also frees the object, so a raw pointer to this window must not be used
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(315, 234);
    QFont font(QStringLiteral("굴림"));
    font.setPixelSize(12);
    setFont(font);
    setAcceptDrops(true);

    auto *pTitlebar = new QWidget(this);
    pTitlebar->setObjectName(QStringLiteral("pTitlebar"));
    pTitlebar->setFixedHeight(28);
    // Without this a plain child widget does not paint its own Window colour, and the green title
    // bar would not show.
    pTitlebar->setAutoFillBackground(true);
    QPalette titlePalette = pTitlebar->palette();
    titlePalette.setColor(QPalette::Window, QColor(192, 220, 193));
    pTitlebar->setPalette(titlePalette);
    cTitleBar = NewLabel(pTitlebar, "cTitleBar", QStringLiteral("(NOT READY)"), true);
    cUserName = NewLabel(pTitlebar, "cUserName", QStringLiteral("---"), true, Navy, Qt::AlignRight);
    auto *btnMinimize = new QPushButton(QStringLiteral("_"), pTitlebar);
    btnMinimize->setObjectName(QStringLiteral("btnMinimize"));
    auto *btnClose = new QPushButton(QStringLiteral("X"), pTitlebar);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton *button : {btnMinimize, btnClose})
        button->setFixedSize(22, 22);
    auto *titleLayout = new QHBoxLayout(pTitlebar);
    titleLayout->setContentsMargins(4, 2, 2, 2);
    titleLayout->addWidget(cTitleBar, 1);
    titleLayout->addWidget(cUserName, 1);
    titleLayout->addWidget(btnMinimize);
    titleLayout->addWidget(btnClose);
    // A frameless window has no system title bar to drag, so eventFilter moves it from these
    // three. The two buttons stay unfiltered and keep their normal clicks.
    for (QWidget *dragged : {pTitlebar, static_cast<QWidget *>(cTitleBar), static_cast<QWidget *>(cUserName)})
        dragged->installEventFilter(this);
    connect(btnMinimize, &QPushButton::clicked, this, &TrdFileTransfer::btnMinimizeClick);
    connect(btnClose, &QPushButton::clicked, this, &TrdFileTransfer::btnCloseClick);

    pMain = new QTabWidget(this);
    pMain->setObjectName(QStringLiteral("pMain"));
    // Created without a parent because addTab below hands both pages to the tab widget, which then
    // owns them and the labels on them.
    pSending = new QWidget;
    pSending->setObjectName(QStringLiteral("pSending"));
    pReceiving = new QWidget;
    pReceiving->setObjectName(QStringLiteral("pReceiving"));
    pMain->addTab(pSending, QStringLiteral("보낸파일"));
    pMain->addTab(pReceiving, QStringLiteral("받은파일"));

    lSendFileName = NewLabel(pSending, "lSendFileName", QString(), true, Navy);
    lSendFromFolder = NewLabel(pSending, "lSendFromFolder", QString());
    lSendCurrent = NewLabel(pSending, "lSendCurrent", QString(), false, Teal, Qt::AlignRight);
    lSendTotal = NewLabel(pSending, "lSendTotal", QString(), false, Teal, Qt::AlignRight);
    gSendCurrent = NewGauge(pSending, "gSendCurrent", 12, false);
    gSendTotal = NewGauge(pSending, "gSendTotal", 4, false);
    gSendCompleted = NewGauge(pSending, "gSendCompleted", 17, true);
    lSendSpeed = NewLabel(pSending, "lSendSpeed", QStringLiteral("NOT READY"));
    lSendCompleted = NewLabel(pSending, "lSendCompleted", QString(), true, Green, Qt::AlignRight);
    lSendTime = NewLabel(pSending, "lSendTime", QString());
    auto *sendLayout = new QVBoxLayout(pSending);
    sendLayout->setContentsMargins(4, 2, 4, 2);
    sendLayout->setSpacing(1);
    sendLayout->addWidget(lSendFileName);
    auto *fromRow = new QHBoxLayout;
    fromRow->addWidget(NewLabel(pSending, "lFrom", QStringLiteral("from")));
    fromRow->addWidget(lSendFromFolder, 1);
    sendLayout->addLayout(fromRow);
    sendLayout->addWidget(lSendCurrent);
    sendLayout->addWidget(gSendCurrent);
    sendLayout->addWidget(lSendTotal);
    sendLayout->addWidget(gSendTotal);
    sendLayout->addWidget(gSendCompleted);
    auto *sendBottom = new QHBoxLayout;
    sendBottom->addWidget(lSendSpeed, 1);
    sendBottom->addWidget(lSendCompleted, 1);
    sendLayout->addLayout(sendBottom);
    sendLayout->addWidget(lSendTime);

    lRecvFileName = NewLabel(pReceiving, "lRecvFileName", QString(), true, Navy);
    lRecvToFolder = NewLabel(pReceiving, "lRecvToFolder", QString());
    lRecvCurrent = NewLabel(pReceiving, "lRecvCurrent", QString(), false, Teal, Qt::AlignRight);
    gRecvCurrent = NewGauge(pReceiving, "gRecvCurrent", 12, false);
    gRecvTotal = NewGauge(pReceiving, "gRecvTotal", 21, true);
    lRecvSpeed = NewLabel(pReceiving, "lRecvSpeed", QString());
    lRecvTotal = NewLabel(pReceiving, "lRecvTotal", QString(), true, Green, Qt::AlignRight);
    lRecvTime = NewLabel(pReceiving, "lRecvTime", QString());
    auto *recvLayout = new QVBoxLayout(pReceiving);
    recvLayout->setContentsMargins(4, 2, 4, 2);
    recvLayout->setSpacing(1);
    recvLayout->addWidget(lRecvFileName);
    auto *toRow = new QHBoxLayout;
    toRow->addWidget(NewLabel(pReceiving, "lTo", QStringLiteral("to")));
    toRow->addWidget(lRecvToFolder, 1);
    recvLayout->addLayout(toRow);
    recvLayout->addWidget(lRecvCurrent);
    recvLayout->addWidget(gRecvCurrent);
    recvLayout->addWidget(gRecvTotal);
    auto *recvBottom = new QHBoxLayout;
    recvBottom->addWidget(lRecvSpeed, 1);
    recvBottom->addWidget(lRecvTotal, 1);
    recvLayout->addLayout(recvBottom);
    recvLayout->addWidget(lRecvTime);
    recvLayout->addStretch();
    // A plain QLabel has no clicked signal, so eventFilter turns a left release on these two into
    // a click.
    for (QLabel *link : {lSendFromFolder, lRecvToFolder}) {
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
    }

    auto *DownPanel = new QWidget(this);
    DownPanel->setObjectName(QStringLiteral("DownPanel"));
    btnExplore = new QPushButton(QStringLiteral("Explore"), DownPanel);
    btnExplore->setObjectName(QStringLiteral("btnExplore"));
    // Stays disabled until SetAllowBrowse(true). The panel and its text stay clickable, which is
    // why DownPanelClick tests the flag itself.
    btnExplore->setEnabled(false);
    DownLabel = NewLabel(DownPanel, "DownLabel",
                         QStringLiteral("파일전송(upload)을 하시려면, 윈도우 탐색기에서 파일 또는 폴더를 드래그 하십시오."));
    DownLabel->setWordWrap(true);
    // A click may land on the text or on the bare panel around it, so both need the filter.
    DownLabel->installEventFilter(this);
    DownPanel->installEventFilter(this);
    auto *downLayout = new QHBoxLayout(DownPanel);
    downLayout->setContentsMargins(2, 2, 2, 2);
    downLayout->addWidget(btnExplore);
    downLayout->addWidget(DownLabel, 1);
    connect(btnExplore, &QPushButton::clicked, this, &TrdFileTransfer::DownPanelClick);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    layout->addWidget(pTitlebar);
    layout->addWidget(pMain, 1);
    layout->addWidget(DownPanel);

    // These handlers capture this, so the destructor has to clear them.
    myUI.OnInit = [this](TRmtPFileTransferUI *) { myUIInit(); };
    myUI.OnOpen = [this](TRmtPFileTransferUI *) { myUIOpen(); };
    myUI.OnClose = [this](TRmtPFileTransferUI *) { myUIClose(); };
    myUI.OnError = [this](TRmtPFileTransferUI *) { myUIError(); };
    myUI.OnLogOut = [this](TRmtPFileTransferUI *) { myUILogOut(); };
    // One handler serves all four send events. It reads every figure afresh and tells running from
    // done by the counters, so it need not know which event came. Receiving works the same way.
    myUI.OnSendStart = myUI.OnSend = myUI.OnSendUpdate = myUI.OnSendStop = [this](TRmtPFileTransferUI *) { myUISend(); };
    myUI.OnRecvStart = myUI.OnRecv = myUI.OnRecvStop = [this](TRmtPFileTransferUI *) { myUIRecv(); };
    MoveToTopRight(this);
}

// The browser goes first because it was given a pointer to myUI. Clearing the handlers then keeps
// myUI from calling into a window that is being torn down.
TrdFileTransfer::~TrdFileTransfer()
{
    if (FBrowser)
        delete FBrowser.data();
    myUI.OnInit = myUI.OnOpen = myUI.OnClose = myUI.OnError = myUI.OnLogOut = nullptr;
    myUI.OnSendStart = myUI.OnSend = myUI.OnSendUpdate = myUI.OnSendStop = nullptr;
    myUI.OnRecvStart = myUI.OnRecv = myUI.OnRecvStop = nullptr;
}

// Searches the whole child tree by object name and widget type, and returns null when nothing
// matches.
QLabel *TrdFileTransfer::Label(const char *name) const { return findChild<QLabel *>(QString::fromLatin1(name)); }
QProgressBar *TrdFileTransfer::Gauge(const char *name) const { return findChild<QProgressBar *>(QString::fromLatin1(name)); }

// The flag gates the button, a click on the lower panel and the automatic opening in ShowReady
// alike.
void TrdFileTransfer::SetAllowBrowse(bool value)
{
    FAllowBrowse = value;
    btnExplore->setEnabled(value);
}

// Sets the Highlight role, which is what many Qt styles use for the filled part of a progress bar.
void TrdFileTransfer::SetGaugeColors(std::initializer_list<std::pair<QProgressBar *, QColor>> colors)
{
    for (const auto &[gauge, color] : colors) {
        QPalette palette = gauge->palette();
        palette.setColor(QPalette::Highlight, color);
        gauge->setPalette(palette);
    }
}

// Resets the texts and gauges for a new session. The prefix goes in front of both titles: "(Init)
// " gives "(Init) Files", and an empty one gives "Files".
void TrdFileTransfer::ShowReady(const QString &prefix)
{
    // Done before the raise below, so this window ends up in front of the browser that
    // DownPanelClick has just raised.
    if (AutoExplore && FAllowBrowse)
        DownPanelClick();
    const QString user = myUI.UserName();
    setWindowTitle(QStringLiteral("%1%2 - Files").arg(prefix, user));
    cUserName->setText(user);
    cTitleBar->setText(QStringLiteral("%1Files").arg(prefix));
    for (QLabel *label : {lSendFileName, lSendFromFolder, lRecvFileName, lRecvToFolder})
        label->setText(QStringLiteral("----"));
    for (QLabel *label : {lSendCurrent, lSendTotal, lSendCompleted, lRecvCurrent, lRecvTotal})
        label->setText(QStringLiteral("-- / --"));
    for (QProgressBar *gauge : {gSendCurrent, gSendTotal, gSendCompleted, gRecvCurrent, gRecvTotal}) {
        gauge->setRange(0, 10000);
        gauge->setValue(0);
    }
    SetGaugeColors({{gSendCurrent, Navy}, {gSendTotal, Teal}, {gSendCompleted, Green}, {gRecvCurrent, Navy}, {gRecvTotal, Green}});
    lSendSpeed->setText(QStringLiteral("-"));
    lRecvSpeed->setText(QStringLiteral("-"));
    lSendTime->setText(QStringLiteral("---"));
    lRecvTime->setText(QStringLiteral("---"));
    // A minimized window is left down there; raising and activating apply just to the normal
    // state.
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) {
        raise();
        activateWindow();
    }
    MoveToTopRight(this);
    // From here on myUIInit does nothing until ShowNotReady clears the flag.
    FReady = true;
}

// Recolours the gauges but leaves their values and the byte counts alone, so the user can still
// see how far the transfer got.
void TrdFileTransfer::ShowNotReady(const QString &text)
{
    if (FBrowser)
        FBrowser->close();
    cUserName->setText(myUI.UserName());
    cTitleBar->setText(QStringLiteral("(%1)").arg(text));
    SetGaugeColors({{gSendCurrent, Maroon}, {gSendTotal, Maroon}, {gSendCompleted, Maroon}, {gRecvCurrent, Maroon}, {gRecvTotal, Maroon}});
    lSendSpeed->setText(text);
    lRecvSpeed->setText(text);
    lSendTime->setText(QStringLiteral("---"));
    lRecvTime->setText(QStringLiteral("---"));
    FReady = false;
}

// A repeated init during a live session is ignored, since ShowReady would blank the current
// figures.
void TrdFileTransfer::myUIInit()
{
    if (!FReady)
        ShowReady(QStringLiteral("(Init) "));
}

// Unlike init this resets unconditionally, which also removes the "(Init) " prefix from the
// titles.
void TrdFileTransfer::myUIOpen() { ShowReady(QString()); }

// A visible window stays open so that its last state can be read; a minimized one has nobody
// looking at it and closes itself.
void TrdFileTransfer::myUIClose()
{
    ShowNotReady(QStringLiteral("Closed"));
    if (isMinimized())
        close();
}

void TrdFileTransfer::myUIError()
{
    // Comes before SetModule(nullptr), so the user name is read while the module is still
    // attached. Without a module, DropFiles just beeps and OpenShownFolder returns early.
    ShowNotReady(QStringLiteral("DISCONNECTED"));
    myUI.SetModule(nullptr);
    if (isMinimized())
        close();
}

// Goes through closeEvent like a close by the user, so UnlinkAndClose still has its say.
void TrdFileTransfer::myUILogOut() { close(); }

void TrdFileTransfer::myUISend()
{
    const TRmtPFileTransferUI &ui = myUI;
    // A new batch brings its tab to the front and restores the colours that the end of the last
    // batch turned to Silver.
    if (ui.Send_FirstTime) {
        pMain->setCurrentWidget(pSending);
        SetGaugeColors({{gSendCurrent, Navy}, {gSendTotal, Teal}, {gSendCompleted, Green}});
    }
    // With three files the label reads "[3] name", with one just the name. The name is inserted
    // last, so a "%1" inside it is not taken for a placeholder.
    lSendFileName->setText(ui.Send_FileCount >= 2 ? QStringLiteral("[%1] %2").arg(ui.Send_FileCount).arg(ui.Send_FileName)
                                                  : ui.Send_FileName);
    lSendFromFolder->setText(ui.Send_FromFolder);
    lSendCurrent->setText(FormatKilobytes(ui.Send_FileOut, ui.Send_FileSize));
    lSendTotal->setText(FormatKilobytes(ui.Send_BytesPrepared, ui.Send_BytesTotal));
    lSendCompleted->setText(FormatKilobytes(ui.Send_BytesComplete, ui.Send_BytesTotal));
    // With 1048576 of 4194304 bytes complete, the completed gauge below stands at 2500 and its
    // label reads 1024 of 4096 KB, grouped as the locale has it.
    gSendCurrent->setValue(GaugePosition(ui.Send_FileOut, ui.Send_FileSize));
    gSendTotal->setValue(GaugePosition(ui.Send_BytesPrepared, ui.Send_BytesTotal));
    gSendCompleted->setValue(GaugePosition(ui.Send_BytesComplete, ui.Send_BytesTotal));
    const QString speed = QStringLiteral("Speed: %1 Kbps").arg(QLocale().toString(double(ui.Send_KBit()), 'f', 0));
    // The batch counts as done when no files are left in the count and the completed bytes equal
    // the total; either one alone is not enough. Until the first bytes are complete there is
    // nothing to base a speed or an estimate on, so both stay blank.
    if (ui.Send_FileCount != 0 || ui.Send_BytesComplete != ui.Send_BytesTotal) {
        const bool started = ui.Send_BytesComplete > 0;
        lSendSpeed->setText(started ? speed : QString());
        lSendTime->setText(started ? QStringLiteral("Estimated completion in %1").arg(ui.Send_ETA()) : QString());
        return;
    }
    SetGaugeColors({{gSendCurrent, Silver}, {gSendTotal, Silver}, {gSendCompleted, Silver}});
    lSendTime->setText(QStringLiteral("DONE. Completed in %1").arg(ui.Send_TotalTime()));
    lSendSpeed->setText(speed);
    // Reloads the peer's folder, so that files which have just arrived there can appear in the
    // list.
    if (FBrowser)
        FBrowser->btnReloadClick();
}

void TrdFileTransfer::myUIRecv()
{
    const TRmtPFileTransferUI &ui = myUI;
    if (ui.Recv_FirstTime) {
        pMain->setCurrentWidget(pReceiving);
        SetGaugeColors({{gRecvCurrent, Navy}, {gRecvTotal, Green}});
        // Rearms the automatic opening of the inbox for this batch.
        FInboxOpened = false;
    }
    lRecvFileName->setText(ui.Recv_FileCount >= 2 ? QStringLiteral("[%1] %2").arg(ui.Recv_FileCount).arg(ui.Recv_FileName)
                                                  : ui.Recv_FileName);
    // An empty target folder stands for the inbox. OpenShownFolder maps this same word back to the
    // module's path, so the two literals must stay equal.
    lRecvToFolder->setText(ui.Recv_ToFolder.isEmpty() ? QStringLiteral("INBOX") : ui.Recv_ToFolder);
    lRecvCurrent->setText(FormatKilobytes(ui.Recv_FileIn, ui.Recv_FileSize));
    lRecvTotal->setText(FormatKilobytes(ui.Recv_BytesComplete, ui.Recv_BytesTotal));
    gRecvCurrent->setValue(GaugePosition(ui.Recv_FileIn, ui.Recv_FileSize));
    gRecvTotal->setValue(GaugePosition(ui.Recv_BytesComplete, ui.Recv_BytesTotal));
    const QString speed = QStringLiteral("Speed: %1 Kbps").arg(QLocale().toString(double(ui.Recv_KBit()), 'f', 0));
    // Same test as in myUISend: both the file count and the bytes have to say done.
    if (ui.Recv_FileCount != 0 || ui.Recv_BytesComplete != ui.Recv_BytesTotal) {
        const bool started = ui.Recv_BytesComplete > 0;
        lRecvSpeed->setText(started ? speed : QString());
        lRecvTime->setText(started ? QStringLiteral("Estimated completion in %1").arg(ui.Recv_ETA()) : QString());
        return;
    }
    SetGaugeColors({{gRecvCurrent, Silver}, {gRecvTotal, Silver}});
    lRecvTime->setText(QStringLiteral("DONE. Completed in %1").arg(ui.Recv_TotalTime()));
    lRecvSpeed->setText(speed);
    // Once per batch: the counters stay "done" until the next batch starts.
    if (ui.Recv_ToFolder.isEmpty() && !FInboxOpened) {
        // Set before the folder is opened, so a further callback with the same counters finds it
        // already set. The click handler reads lRecvToFolder, which therefore has to be filled in
        // above.
        FInboxOpened = true;
        btnOpenInboxClick();
    }
}

// Works from the label's text, so it opens what the user sees. Without a module there is no inbox
// path to ask for, and nothing happens.
void TrdFileTransfer::OpenShownFolder(const QString &text)
{
    TRmtPFileTransfer *module = myUI.Module();
    if (!module)
        return;
    // The label shows a path partly from the peer: only an existing local folder is opened, as a
    // folder, never a file or anything else the shell would run.
    const QString folder = RmtFileUtils::LocalPath(text == QStringLiteral("INBOX") ? module->FileInboxPath : text);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    platform::showInFileManager(folder);
}

void TrdFileTransfer::btnOpenInboxClick() { OpenShownFolder(lRecvToFolder->text()); }

void TrdFileTransfer::lSendFromFolderClick() { OpenShownFolder(lSendFromFolder->text()); }

// Sends each path on its own. With no module attached it beeps and drops the whole list.
void TrdFileTransfer::DropFiles(const QStringList &paths)
{
    if (!myUI.Module()) {
        QApplication::beep();
        return;
    }
    for (const QString &path : paths)
        if (myUI.Module() && path.size() <= MaxDroppedName)
            myUI.Send(path, QString(), this);
}

// Keeps at most one browser: the first call creates it, later ones just bring it forward.
void TrdFileTransfer::DownPanelClick()
{
    if (!FAllowBrowse)
        return;
    if (!FBrowser) {
        // It has no parent and so is a separate top-level window, which is why the destructor must
        // delete it by hand.
        FBrowser = new TrdFileBrowser;
        FBrowser->setAttribute(Qt::WA_DeleteOnClose);
        FBrowser->OnBrowserClose = [this] { FileBrowserClose(); };
        FBrowser->show();
        FBrowser->SetUI(&myUI);
    }
    FBrowser->raise();
    FBrowser->activateWindow();
}

// Detaches the closing browser from myUI and forgets it. Qt defers the deletion after a close, so
// without the reset FBrowser could still point at the closed window and the next click would raise
// that instead of making a new one.
void TrdFileTransfer::FileBrowserClose()
{
    if (FBrowser)
        FBrowser->SetUI(nullptr);
    FBrowser = nullptr;
}

void TrdFileTransfer::closeEvent(QCloseEvent *event)
{
    // The browser closes even if this window's own close is then refused below.
    if (FBrowser)
        FBrowser->close();
    // Accepting lets WA_DeleteOnClose free the window, so that must wait until myUI reports that
    // it is unlinked.
    if (myUI.UnlinkAndClose(this)) {
        event->accept();
        return;
    }
    // The module still runs a call on the link: its final log-out closes the window again.
    event->ignore();
}

void TrdFileTransfer::dragEnterEvent(QDragEnterEvent *event)
{
    // One usable local path is enough to accept the drag; dropEvent filters the list again and
    // sends just the usable ones.
    if (!LocalDroppedFiles(event->mimeData()->urls()).isEmpty())
        event->acceptProposedAction();
}

void TrdFileTransfer::dropEvent(QDropEvent *event)
{
    DropFiles(LocalDroppedFiles(event->mimeData()->urls()));
    event->acceptProposedAction();
}

// Serves two groups: the link labels and lower panel act as buttons, and the title bar with its
// labels drags the window. Returning true stops the event from reaching the widget.
bool TrdFileTransfer::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    // The cast is valid because the test above let through just the three mouse event types.
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (watched == lSendFromFolder || watched == lRecvToFolder || watched == DownLabel || watched->objectName() == QStringLiteral("DownPanel")) {
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            if (watched == lSendFromFolder)
                lSendFromFolderClick();
            else if (watched == lRecvToFolder)
                btnOpenInboxClick();
            else
                DownPanelClick();
            // Consuming the release matters for DownLabel: passed on, it could travel up to
            // DownPanel, which has the same filter, and run DownPanelClick a second time.
            return true;
        }
        return false;
    }
    switch (type) {
    case QEvent::MouseButtonPress:
        FDragging = true;
        // Uses screen coordinates because the window moves under the cursor, which would make
        // widget coordinates shift with it.
        FDragStart = mouse->globalPosition().toPoint();
        return true;
    case QEvent::MouseMove:
        if (FDragging) {
            const QPoint now = mouse->globalPosition().toPoint();
            // Moves by the distance since the last event. A press at (500, 300) and a move to
            // (510, 305) shift the window by (10, 5); the start point then becomes (510, 305), so
            // the next step does not count that distance again.
            move(pos() + now - FDragStart);
            FDragStart = now;
        }
        return FDragging;
    case QEvent::MouseButtonRelease:
        FDragging = false;
        return true;
    default:
        return false;
    }
}
