/*
 * Grabs a still picture of one monitor, shows it full size and writes the part the person drags
 * over to a JPEG file. The constructor hides the composer and the main window, Start covers the
 * monitor under the mouse and delays the grab, and a timer repeats the grab when the mouse changes
 * monitors. Press, move and release pass the two drag corners to Save, which emits Captured once
 * the file is written. IsCaptured and Dragging decide whether mouse input counts, and closeEvent
 * brings back the windows that were visible before.
 */
#include "conversations/uCapture.h"

#include "core/AppInfo.h"
#include "core/LogThread.h"
#include "platform/ScreenCapture.h"
#include "platform/WholeFile.h"
#include "protocol/MainWindowServices.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>

TfrmCapture::TfrmCapture(QWidget *owner, TConversationContext &context)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , FContext(context)
    , FOwner(owner)
{
    setObjectName(QStringLiteral("TfrmCapture"));
    setWindowTitle(QStringLiteral("화면캡처"));
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::CrossCursor);
    // Without tracking, move events come only while a button is held, and the label could not
    // follow the mouse before a drag.
    setMouseTracking(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    Lbl_Capture = new QLabel(QStringLiteral("ScreenCapture"), this);
    Lbl_Capture->setObjectName(QStringLiteral("Lbl_Capture"));
    Lbl_Capture->setStyleSheet(QStringLiteral("color: white; background: blue; padding: 1px 3px;"));
    Lbl_Capture->adjustSize();
    // The label sits right beside the pointer, so it must let presses and moves through to the
    // window below it.
    Lbl_Capture->setAttribute(Qt::WA_TransparentForMouseEvents);

    Timer_Monitor = new QTimer(this);
    Timer_Monitor->setObjectName(QStringLiteral("Timer_Monitor"));
    Timer_Monitor->setInterval(MonitorCheckMs);
    connect(Timer_Monitor, &QTimer::timeout, this, &TfrmCapture::Timer_MonitorTimer);

    FScreens = FContext.MakeScreens ? FContext.MakeScreens() : platform::createScreenSource();
    // The composer steps aside so the picture shows what lies under it.
    FOwnerWasVisible = FOwner && FOwner->isVisible();
    if (FOwner)
        FOwner->hide();
    // FMain stays null when the context's main object is not a widget; the later tests then skip
    // hiding and showing it.
    FMain = dynamic_cast<QWidget *>(FContext.Main);
    FMainWasVisible = FMain && FMain->isVisible();
    if (FMainWasVisible)
        FMain->hide();
}

TfrmCapture::~TfrmCapture() = default;

void TfrmCapture::Cover(int monitor)
{
    // An index outside the list is still remembered, but the window keeps its geometry.
    FMonitor = monitor;
    const QList<QRect> monitors = FScreens->monitors();
    if (monitor >= 0 && monitor < monitors.size())
        setGeometry(monitors[monitor]);
}

void TfrmCapture::Start()
{
    Cover(FScreens->monitorAt(FScreens->cursorPos()));
    show();
    raise();
    Timer_Monitor->start();
    // Let the windows hidden for the capture disappear from the screen first.
    QTimer::singleShot(SettleMs, this, &TfrmCapture::CaptureMonitor);
}

void TfrmCapture::CaptureMonitor()
{
    // Until a new grab succeeds no drag is accepted. After a failed one the former FPicture may
    // still be painted, but moves and releases ignore it.
    IsCaptured = false;
    Lbl_Capture->hide();
    const QImage shot = FScreens->grab(FMonitor);
    if (!shot.isNull()) {
        FPicture = shot.convertToFormat(QImage::Format_RGB888);
        IsCaptured = true;
    }
    Lbl_Capture->show();
    update();
}

void TfrmCapture::Timer_MonitorTimer()
{
    const int under = FScreens->monitorAt(FScreens->cursorPos());
    if (under < 0 || under == FMonitor)
        return;
    // Another monitor: a drag in progress ends and that monitor is taken instead.
    Dragging = false;
    hide();
    Cover(under);
    show();
    CaptureMonitor();
}

// The folder must end in a slash, since the name is appended directly. For 7 March 2025, 14:05:09
// the name is 250307140509_ScreenCapture.jpg; if that file exists,
// 250307140509_ScreenCapture(2).jpg is tried next.
QString TfrmCapture::CaptureFileName(const QString &folder, const QDateTime &now)
{
    const QString stamp = now.toString(QStringLiteral("yyMMddHHmmss"));
    QString name = folder + stamp + QStringLiteral("_ScreenCapture.jpg");
    // Two captures within one second keep both pictures.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = folder + stamp + QStringLiteral("_ScreenCapture(%1).jpg").arg(n);
    return name;
}

bool TfrmCapture::Save(const QRect &cut, QString &Error)
{
    const QImage part = FPicture.copy(cut);
    if (part.isNull()) {
        Error = QStringLiteral("cannot cut the picture");
        return false;
    }
    const QString dataDir = FContext.DataDir.isEmpty() ? AppInfo.DataDir : FContext.DataDir;
    const QDateTime now = FContext.Now();
    // One folder for each month, so March 2025 goes to temp/Screen/2503/ under the data directory.
    const QString folder =
        QDir(dataDir).filePath(QStringLiteral("temp/Screen/") + now.toString(QStringLiteral("yyMM"))) +
        QLatin1Char('/');
    QDir().mkpath(folder);
    const QString file = CaptureFileName(folder, now);
    // Whole or not at all: a picture cut short by a full disk must not be left behind, nor sent.
    if (!platform::writeWholeImage(file, part, "JPG", &Error, JpegQuality)) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TfrmCapture.Save > ") + file + QStringLiteral(": ") + Error);
        return false;
    }
    emit Captured(file);
    return true;
}

void TfrmCapture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!FPicture.isNull())
        painter.drawImage(0, 0, FPicture);
    if (IsCaptured && Dragging) {
        painter.setPen(QPen(Qt::blue, 1));
        painter.setBrush(Qt::NoBrush);
        // A drag up or to the left puts FTo before FFrom; normalizing swaps the corners so the
        // frame is still drawn.
        painter.drawRect(QRect(FFrom, FTo).normalized());
    }
}

void TfrmCapture::mousePressEvent(QMouseEvent *event)
{
    FFrom = event->position().toPoint();
    FTo = FFrom;
}

void TfrmCapture::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    Lbl_Capture->move(at + QPoint(3, 2));
    if (IsCaptured && (event->buttons() & Qt::LeftButton)) {
        Dragging = true;
        FTo = at;
        update();
    }
}

void TfrmCapture::mouseReleaseEvent(QMouseEvent *event)
{
    if (!isVisible() || !IsCaptured || !Dragging)
        return; // a click without a drag takes nothing
    const QPoint at = event->position().toPoint();
    // Pressing at (300, 200) and releasing at (100, 250) gives the corner (100, 200) and the size
    // 200 x 50. Differences are used because a QRect made from two points counts both end pixels
    // and would be 201 x 51.
    const QRect cut(QPoint(std::min(FFrom.x(), at.x()), std::min(FFrom.y(), at.y())),
                    QSize(std::abs(at.x() - FFrom.x()), std::abs(at.y() - FFrom.y())));
    Dragging = false;
    QString error;
    // The size test must come before Save: QImage::copy takes a null rectangle as the whole
    // picture, so a drag that ends where it began would otherwise save the full monitor.
    const bool failed = cut.width() > 0 && cut.height() > 0 && !Save(cut, error);
    // Closing only schedules the deletion, so FContext and FOwner can still be used below.
    close();
    // Told over the composer, shown again by the close: the person asked for this picture.
    if (failed && FContext.Inform)
        FContext.Inform(FOwner, QStringLiteral("파일을 저장하지 못했습니다.\r\n") + error);
}

void TfrmCapture::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmCapture::closeEvent(QCloseEvent *event)
{
    // Only windows that were visible at construction come back. Both are held by QPointer, so one
    // destroyed during the capture is skipped.
    Timer_Monitor->stop();
    if (FMain && FMainWasVisible)
        FMain->show();
    if (FOwner && FOwnerWasVisible)
        FOwner->show();
    QWidget::closeEvent(event);
}
