// Painting the host's picture and pointer: scaling, the 1:1 copies that touch only what changed,
// the pointer's masks, the mark around another user's pointer and the local cursor policy; and
// the viewer control that keeps the painted canvas.
#include "remote/Modules/rmtpDesktopControlView.h"

#include "remote/Lib/PortalClient.h"

#include <QAbstractScrollArea>
#include <QBitmap>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>
#include <vector>

namespace {

// With the default rounding mode, halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
// The picture size, the pointer position and the mark all round through here, so they agree with
// each other at a given scale.
int Round(double value)
{
    return int(std::nearbyint(value));
}

// Copies screen rectangle part of the bottom-up memory image 1:1 to the same place of the canvas.
void CopyPiece(QPainter &canvas, const QImage &memory, const QRect &part)
{
    // The strips that PaintPicture cuts around a pointer at the picture's edge arrive here with no
    // width or height.
    if (part.isEmpty())
        return;
    // The rows are counted from the other end in memory. With a 100 row image, a part at y 10 of
    // height 20 comes from rows 70 to 89.
    const QRect source(part.x(), memory.height() - part.y() - part.height(), part.width(), part.height());
    canvas.save();
    // The flip is made around the middle of the part, so it lands on its own place. For y 10 and
    // height 20 the shift is 40: local row 10 maps to 30 and local row 30 to 10.
    canvas.translate(0, 2 * part.y() + part.height());
    canvas.scale(1, -1);
    canvas.drawImage(part.topLeft(), memory, source);
    canvas.restore();
}

// The whole bottom-up memory image stretched to (0, 0, width, height).
void StretchAll(QPainter &canvas, const QImage &memory, int width, int height, bool smooth)
{
    canvas.save();
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    // After the flip y runs upwards, so the origin has to move to the bottom edge first; otherwise
    // the picture would land above the canvas.
    canvas.translate(0, height);
    canvas.scale(1, -1);
    canvas.drawImage(QRect(0, 0, width, height), memory);
    canvas.restore();
}

// The bottom-up memory image resampled into target as a whole: each target pixel the average of
// the source pixels it covers. The source is read one row at a time, so a repaint never copies
// the whole picture.
void AreaAverage(const QImage &memory, QImage &target)
{
    const int sw = memory.width(), sh = memory.height(), tw = target.width(), th = target.height();
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0)
        return;
    // Gives the half-open range of source pixels behind one target pixel. Reducing 10 to 4 gives
    // 0-2, 2-5, 5-7 and 7-10, without gaps or overlaps. The lower bound of first + 1 keeps at
    // least one pixel in each range, also when enlarging, so the count divided by below is never
    // zero. The 64-bit product keeps large sizes from overflowing.
    const auto span = [](int at, int from, int to) {
        const int first = int(qint64(at) * from / to);
        return std::pair{first, std::max(first + 1, int(qint64(at + 1) * from / to))};
    };
    std::vector<std::pair<int, int>> columns(static_cast<std::size_t>(tw));
    for (int tx = 0; tx < tw; ++tx)
        columns[std::size_t(tx)] = span(tx, sw, tw);
    // Three running totals per target column, in the order red, green, blue; they are reused for
    // each target row and so must be cleared at its start.
    std::vector<quint64> sums(std::size_t(tw) * 3);
    for (int ty = 0; ty < th; ++ty) {
        const auto [y0, y1] = span(ty, sh, th);
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = y0; y < y1; ++y) {
            // Target row 0 is the top of the picture, which is the last row in memory, hence sh -
            // 1 - y. Converting the single row lets the loop read QRgb values whatever format the
            // memory image has.
            const QImage row = memory.copy(0, sh - 1 - y, sw, 1).convertToFormat(QImage::Format_RGB32);
            const auto *pixels = reinterpret_cast<const QRgb *>(row.constScanLine(0));
            for (int tx = 0; tx < tw; ++tx)
                for (int x = columns[std::size_t(tx)].first; x < columns[std::size_t(tx)].second; ++x) {
                    sums[std::size_t(tx) * 3] += quint64(qRed(pixels[x]));
                    sums[std::size_t(tx) * 3 + 1] += quint64(qGreen(pixels[x]));
                    sums[std::size_t(tx) * 3 + 2] += quint64(qBlue(pixels[x]));
                }
        }
        auto *line = reinterpret_cast<QRgb *>(target.scanLine(ty));
        for (int tx = 0; tx < tw; ++tx) {
            const quint64 count =
                quint64(y1 - y0) * quint64(columns[std::size_t(tx)].second - columns[std::size_t(tx)].first);
            const quint64 *sum = &sums[std::size_t(tx) * 3];
            // Adding half the count before dividing rounds to the nearest value instead of down: a
            // sum of 7 over 2 pixels gives (7 + 1) / 2 = 4.
            line[tx] = qRgb(int((sum[0] + count / 2) / count), int((sum[1] + count / 2) / count),
                            int((sum[2] + count / 2) / count));
        }
    }
}

// Returns a reference to the one process-wide choice, so that Select can assign through it. The
// local static is built on first use and does not depend on the start-up order of other globals.
QString &SelectedScaler()
{
    static QString selected = QStringLiteral("StretchBlt");
    return selected;
}

} // namespace

namespace rmtpDesktopScalers {

QStringList Names()
{
    return {QStringLiteral("StretchBlt"), QStringLiteral("StretchDIBits")};
}

QString Selected()
{
    return SelectedScaler();
}

// An unknown name returns false and leaves the earlier choice in force. The comparison is exact,
// including case.
bool Select(const QString &name)
{
    if (!Names().contains(name))
        return false;
    SelectedScaler() = name;
    return true;
}

void Draw(const QImage &memoryImage, QImage &target)
{
    // AreaAverage writes the target's rows as QRgb values, so a target in another format goes
    // through the painter even when StretchDIBits is selected.
    if (SelectedScaler() == QStringLiteral("StretchDIBits") && target.format() == QImage::Format_RGB32) {
        AreaAverage(memoryImage, target);
        return;
    }
    QPainter painter(&target);
    StretchAll(painter, memoryImage, target.width(), target.height(), true);
}

} // namespace rmtpDesktopScalers

// A black 5x5 square with a white 3x3 centre and the hot spot at 2, 2, its middle pixel. It is
// built once on the first call, which must come after the GUI application exists because it
// creates bitmaps.
QCursor PointCursor()
{
    static const QCursor cursor = [] {
        // Bitmap 1 and mask 1: black; bitmap 0 and mask 1: white; mask 0: transparent.
        QBitmap bits(32, 32), mask(32, 32);
        bits.fill(Qt::color0);
        mask.fill(Qt::color0);
        QPainter paintBits(&bits), paintMask(&mask);
        paintMask.fillRect(0, 0, 5, 5, Qt::color1);
        paintBits.fillRect(0, 0, 5, 5, Qt::color1);
        paintBits.fillRect(1, 1, 3, 3, Qt::color0);
        // Both painters must be finished before the bitmaps are handed to the cursor.
        paintBits.end();
        paintMask.end();
        return QCursor(bits, mask, 2, 2);
    }();
    return cursor;
}

// Keeps the current number in a dynamic property of the widget and returns true only when the
// cursor was really set. Callers use that answer to act once per change instead of once per paint.
bool SetDesktopCursor(QWidget *control, int number)
{
    static const char *property = "desktopCursor";
    const QVariant current = control->property(property);
    // The attribute is tested as well, because an unsetCursor call elsewhere clears it while the
    // property still holds the old number.
    if (current.isValid() && current.toInt() == number && control->testAttribute(Qt::WA_SetCursor))
        return false;
    control->setProperty(property, number);
    // Numbers other than PointCursorNumber are negated before the stock shape lookup; one without
    // a stock shape becomes the arrow.
    if (number == PointCursorNumber)
        control->setCursor(PointCursor());
    else
        control->setCursor(TRmtScreenPlayback::StockCursorShape(-number).value_or(Qt::ArrowCursor));
    return true;
}

bool TRmtPDesktopControlUI::SetCursorOf(QWidget *control, int number)
{
    if (!SetDesktopCursor(control, number))
        return false;
    if (Pointer.RefreshPointer)
        Pointer.RefreshPointer();
    return true;
}

// FLoginName is refreshed at the start of DrawScreen, so the answer is only as recent as the last
// paint. Without a client the name is empty.
bool TRmtPDesktopControlUI::MovedByOtherUser() const
{
    return FPlayback.LastMover() != FLoginName;
}

// One paint pass: copies the shared snapshot into FState, settles who holds the control, paints
// picture, borders and pointer, and writes the state back, all under FLock. Release steps are only
// collected under the lock and are sent after it is let go.
void TRmtPDesktopControlUI::DrawScreen(QPainter &canvas, int width, int height, QWidget *control, bool fullRepaint)
{
    // Asked before the link's lock is taken: the client has a lock of its own.
    const TRmtPDesktopControl *module = Module();
    FLoginName = module && module->Client() ? module->Client()->GetLoginUserName() : QString();
    ReleaseSteps release;
    {
        std::lock_guard guard(FLock);
        FState = FSnapshot;
        if (control) {
            if (!FMouseControl && !FKeyboardControl) {
                SetCursorOf(control, PointCursorNumber);
            } else if (FPressed == 0) {
                // Total control keeps the keys even when the window is not in front. Full control
                // gives them back only then. The other modes also give them back when the mouse is
                // over neither the control nor its parent. While a button or key counts as pressed
                // none of this is checked, so a drag out of the control is not cut short.
                const bool total = FControlMode == TRmtPDesktopControlMode::rmtpTotalControl;
                const bool full = total || FControlMode == TRmtPDesktopControlMode::rmtpFullControl;
                bool giveBack = false;
                if (Pointer.IsForeground && !Pointer.IsForeground(control)) {
                    giveBack = !total;
                } else if (!full) {
                    // Without a WidgetUnderPointer callback the widget is null, which counts as
                    // the mouse being elsewhere.
                    const QWidget *under = Pointer.WidgetUnderPointer ? Pointer.WidgetUnderPointer() : nullptr;
                    giveBack = !under || (under != control && under != control->parentWidget());
                }
                if (giveBack) {
                    release = ReleaseLocked();
                    SetCursorOf(control, PointCursorNumber);
                }
            }
        }
        if (!FScreenReady) {
            if (control)
                SetCursorOf(control, PointCursorNumber);
            FState.Scale = 1.0;
        } else if (fullRepaint || FState.ImageChanged || FState.CursorChanged) {
            const TRmtScreenImage *image = FPlayback.Image();
            const int w = image->Width();
            const int h = image->Height();
            double scale = 1.0;
            // The smaller ratio keeps the whole picture visible with its proportions. A 1920x1080
            // host in a 960x600 control gives min(0.5, 0.56) = 0.5, a 960x540 picture and a 60
            // pixel band below it. In a 1920x1200 control the scale is exactly 1.0, which still
            // takes the 1:1 path.
            if (width != w || height != h)
                scale = std::min(double(width) / w, double(height) / h);
            FState.Scale = scale;
            const int sw = Round(w * scale);
            const int sh = Round(h * scale);
            // The order matters: the picture first, then the borders, then the pointer on top.
            // PaintPicture also needs the pointer rectangle of the previous pass, which
            // ComputeCursorRect overwrites.
            PaintPicture(canvas, fullRepaint, sw, sh);
            if (sw < width)
                canvas.fillRect(sw, 0, width - sw, height, BackgroundColor);
            if (sh < height)
                canvas.fillRect(0, sh, width, height - sh, BackgroundColor);
            ComputeCursorRect(control);
            ApplyPointerPolicy(canvas, control, release);
        }
        // Stores the cleared change flags and the new pointer rectangles for the next pass, before
        // the lock is let go.
        FSnapshot = FState;
    }
    SendRelease(release, nullptr);
}

// Paints either the whole picture or, at scale 1.0 with only the pointer changed, just the spot
// where the old pointer stood. At other scales a pointer change repaints the whole picture,
// because the erasing copy below is 1:1.
void TRmtPDesktopControlUI::PaintPicture(QPainter &canvas, bool fullRepaint, int sw, int sh)
{
    const TRmtScreenImage *image = FPlayback.Image();
    const QImage memory = image->MemoryImage();
    const double scale = FState.Scale;
    if (scale != 1.0 || fullRepaint || FState.ImageChanged) {
        FState.ImageChanged = FState.CursorChanged = FState.CursorDrawn = false;
        if (scale > 1.0) {
            StretchAll(canvas, memory, sw, sh, false);
        } else if (scale < 1.0 && FSmoothScale) {
            // The buffer is kept between paints and made anew only when the scaled size changes.
            if (FSmoothBuffer.size() != QSize(sw, sh))
                FSmoothBuffer = QImage(sw, sh, QImage::Format_RGB32);
            rmtpDesktopScalers::Draw(memory, FSmoothBuffer);
            canvas.drawImage(0, 0, FSmoothBuffer);
        } else if (scale < 1.0) {
            StretchAll(canvas, memory, sw, sh, false);
        } else {
            // 1:1. Around the old pointer when there was one, so the rows change in few pieces.
            const QRect r = FState.CursorRect;
            const int w = image->Width(), h = image->Height();
            // Full-width strips above and below, then the pieces left and right, then the
            // pointer's own place. QRect's bottom and right are inclusive, hence the + 1: in a
            // 100x80 picture a pointer over columns 10-19 and rows 20-29 leaves rows 0-19 and
            // 30-79, then columns 0-9 and 20-99.
            if (r.isValid()) {
                CopyPiece(canvas, memory, QRect(0, 0, w, r.top()));
                CopyPiece(canvas, memory, QRect(0, r.bottom() + 1, w, h - r.bottom() - 1));
                CopyPiece(canvas, memory, QRect(0, r.top(), r.left(), r.height()));
                CopyPiece(canvas, memory, QRect(r.right() + 1, r.top(), w - r.right() - 1, r.height()));
                CopyPiece(canvas, memory, r);
            } else {
                // Bands of 32 rows, the last one shorter: 100 rows give 32, 32, 32 and 4.
                for (int y = 0; y < h; y += 32)
                    CopyPiece(canvas, memory, QRect(0, y, w, std::min(32, h - y)));
            }
        }
        return;
    }
    // Only the pointer changed: the old pointer is erased from the picture.
    FState.CursorChanged = false;
    if (FState.CursorDrawn) {
        // DrawnCursorRect is not clamped and may reach past the picture, where the memory image
        // has no rows to copy from.
        const QRect bounds(0, 0, image->Width(), image->Height());
        CopyPiece(canvas, memory, FState.DrawnCursorRect.united(FState.CursorRect) & bounds);
        FState.CursorDrawn = false;
    }
}

// Sets CursorRect for this pass, leaving it invalid when there is no pointer to show; PaintPointer
// then paints nothing. It also scrolls the surrounding box, so it has an effect beyond the
// rectangle.
void TRmtPDesktopControlUI::ComputeCursorRect(QWidget *control)
{
    const TRmtScreenImage *image = FPlayback.Image();
    const int w = image->Width(), h = image->Height();
    const int x = FPlayback.CursorX(), y = FPlayback.CursorY();
    // The mask decides the size when there is one. A monochrome mask holds two halves, so its
    // rectangle is twice as high as the visible pointer.
    const QImage &shape = FPlayback.CursorMask().isNull() ? FPlayback.CursorImage() : FPlayback.CursorMask();
    FState.CursorRect = QRect();
    if (!FPlayback.CursorVisible() || shape.isNull() || x < 0 || x > w || y < 0 || y > h)
        return;
    const double scale = FState.Scale;
    // The position is scaled but the hot spot is not, since the pointer is painted at its natural
    // size: x 200 at scale 0.5 with hot spot 4 starts at 96.
    const QPoint topLeft(Round(x * scale - FPlayback.HotSpotX()), Round(y * scale - FPlayback.HotSpotY()));
    const QPoint bottomRight = topLeft + QPoint(shape.width(), shape.height());
    const auto clamp = [w, h](QPoint p) {
        return QPoint(std::clamp(p.x(), 0, w - 1), std::clamp(p.y(), 0, h - 1));
    };
    // Built from two corner points, which QRect takes as inclusive, so a 32 pixel shape at 10
    // covers 10 to 42. The clamp uses the host's size and not the scaled one.
    FState.CursorRect = QRect(clamp(topLeft), clamp(bottomRight));

    // Keeps the host pointer inside a scroll box that the picture does not fill.
    auto *box = control && control->parentWidget()
                    ? qobject_cast<QAbstractScrollArea *>(control->parentWidget()->parentWidget())
                    : nullptr;
    if (!AutoScroll || !box || control->size() == box->viewport()->size())
        return;
    // Keeps 48 pixels free before the pointer and 64 after it. In an 800 pixel box at value 0 a
    // pointer at 760 passes the limit of 736 and scrolls to 24. A negative result is cut to the
    // bar's minimum by setValue.
    const auto follow = [](QScrollBar *bar, int at, int boxSize) {
        if (!bar->isVisible())
            return;
        if (at - 48 < bar->value())
            bar->setValue(at - 48);
        else if (at > bar->value() + boxSize - 64)
            bar->setValue(at - (boxSize - 64));
    };
    follow(box->horizontalScrollBar(), x, box->viewport()->width());
    follow(box->verticalScrollBar(), y, box->viewport()->height());
}

// Decides whether the host's pointer is painted into the canvas or shown as the local cursor, so
// that the user does not see two full pointers. Without a control there is no local cursor, so the
// pointer is painted.
void TRmtPDesktopControlUI::ApplyPointerPolicy(QPainter &canvas, QWidget *control, ReleaseSteps &release)
{
    if (!control) {
        PaintPointer(canvas);
        return;
    }
    if (!FPlayback.CursorVisible()) {
        SetCursorOf(control, PointCursorNumber);
    } else if (MovedByOtherUser()) {
        PaintPointer(canvas);
        // Another user took the pointer: in auto mode the viewer lets go.
        if (SetCursorOf(control, PointCursorNumber) && FPressed == 0 &&
            FControlMode == TRmtPDesktopControlMode::rmtpAutoControl) {
            const ReleaseSteps steps = ReleaseLocked();
            // DrawScreen may already have put steps into release, so these are added and do not
            // replace them.
            release.Keys.insert(release.Keys.end(), steps.Keys.begin(), steps.Keys.end());
            release.GetClipboard |= steps.GetClipboard;
        }
    } else if (FMouseControl && (FPlayback.StandardCursorInUse() || !FExactCursor)) {
        // The local pointer stands for the host's.
        SetCursorOf(control, FPlayback.StandardCursorInUse() ? FPlayback.StandardCursor() : 0);
    } else {
        PaintPointer(canvas);
        SetCursorOf(control, PointCursorNumber);
    }
}

// Puts the pointer on the canvas in its natural size and records the covered area, which the next
// PaintPicture uses to erase it. The recorded rectangle is the unclamped one.
void TRmtPDesktopControlUI::PaintPointer(QPainter &canvas)
{
    if (!FState.CursorRect.isValid())
        return;
    const QImage &image = FPlayback.CursorImage();
    const QImage &mask = FPlayback.CursorMask();
    const double scale = FState.Scale;
    const QPoint at(Round(FPlayback.CursorX() * scale - FPlayback.HotSpotX()),
                    Round(FPlayback.CursorY() * scale - FPlayback.HotSpotY()));
    FState.CursorDrawn = true;
    FState.DrawnCursorRect =
        QRect(at, QSize(std::max(image.width(), mask.width()), std::max(image.height(), mask.height())));
    canvas.save();
    if (!mask.isNull()) {
        const QImage bits = mask.convertToFormat(QImage::Format_RGB32);
        // Equal heights mean a colour pointer: AND with the mask blackens the pointer's shape and
        // keeps the canvas where the mask is white; the image is then ORed into the hole. The mask
        // must therefore come first.
        if (!image.isNull() && image.height() == mask.height()) {
            canvas.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            canvas.drawImage(at, bits);
        } else if (mask.height() > 1) {
            // A monochrome pointer: the upper half is the AND mask, the lower half the XOR mask.
            const int half = mask.height() / 2;
            // For a 32x64 mask rows 0-31 are ANDed and rows 32-63 XORed at the same place. Where
            // both halves are white the canvas colour is inverted.
            canvas.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            canvas.drawImage(at, bits, QRect(0, 0, bits.width(), half));
            canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            canvas.drawImage(at, bits, QRect(0, half, bits.width(), half));
        }
    }
    if (!image.isNull()) {
        canvas.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        canvas.drawImage(at, image.convertToFormat(QImage::Format_RGB32));
    }
    // Ends the raster operation before the mark is painted, which needs normal composition.
    canvas.restore();
    if (MovedByOtherUser() && MarkRemoteCursor.Style != TRmtRemoteCursorMarkStyle::rcm_None)
        PaintMark(canvas);
}

void TRmtPDesktopControlUI::PaintMark(QPainter &canvas)
{
    const int size = MarkRemoteCursor.Size;
    // Widens the area to erase by the mark's reach. PaintPointer must have set the rectangle in
    // this same pass, or it would grow with each paint.
    FState.DrawnCursorRect.adjust(-size, -size, size, size);
    // The mark is centred on the pointer's position, not on the corner of its image, so the hot
    // spot is not subtracted here.
    const int cx = Round(FPlayback.CursorX() * FState.Scale);
    const int cy = Round(FPlayback.CursorY() * FState.Scale);
    canvas.save();
    canvas.setBrush(MarkRemoteCursor.Color1);
    canvas.setPen(MarkRemoteCursor.Color2);
    const QRect box(cx - size, cy - size, 2 * size, 2 * size);
    switch (MarkRemoteCursor.Style) {
    case TRmtRemoteCursorMarkStyle::rcm_Circle:
        canvas.drawEllipse(box);
        break;
    case TRmtRemoteCursorMarkStyle::rcm_Square:
        canvas.drawRect(box);
        break;
    case TRmtRemoteCursorMarkStyle::rcm_Cross:
        canvas.drawLine(cx - size, cy, cx + size, cy);
        canvas.drawLine(cx, cy - size, cx, cy + size);
        canvas.drawRect(cx - 1, cy - 1, 2, 2);
        break;
    case TRmtRemoteCursorMarkStyle::rcm_None:
        break;
    }
    canvas.restore();
}

// --- the viewer control ---

TRmtPDesktopViewer::TRmtPDesktopViewer(QWidget *parent)
    : QWidget(parent)
{
    // The canvas holds everything painted; nothing is erased before a paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking Qt reports moves only while a button is down, and the host would not see
    // plain pointer movement.
    setMouseTracking(true);
}

// Detaches from the link, which would otherwise keep a pointer to a destroyed widget.
TRmtPDesktopViewer::~TRmtPDesktopViewer()
{
    if (FLink)
        FLink->SetViewer(nullptr);
}

void TRmtPDesktopViewer::EnsureCanvas()
{
    if (FCanvas.size() == size())
        return;
    // At least 1x1, because a QImage without area is null and cannot be painted on. The new canvas
    // starts in the background colour, which stays visible until the host's screen is ready.
    FCanvas = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    FCanvas.fill(FLink ? FLink->BackgroundColor : QColor(Qt::black));
}

void TRmtPDesktopViewer::DrawNow(bool fullRepaint)
{
    // Must be read before EnsureCanvas replaces the canvas. A new canvas has lost the old picture,
    // so painting only the changes would leave it mostly background.
    const bool resized = FCanvas.size() != size();
    EnsureCanvas();
    if (FLink && FLink->ScreenReady()) {
        QPainter painter(&FCanvas);
        FLink->DrawScreen(painter, width(), height(), this, fullRepaint || resized);
    }
    // Only asks for a repaint; paintEvent later copies the canvas to the screen.
    update();
}

void TRmtPDesktopViewer::paintEvent(QPaintEvent *event)
{
    if (FCanvas.size() != size())
        DrawNow(true);
    QPainter painter(this);
    // Copies just the exposed part. The widget is declared opaque, so the whole exposed rectangle
    // has to be covered here.
    painter.drawImage(event->rect(), FCanvas, event->rect());
}

void TRmtPDesktopViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    DrawNow(true);
}

void TRmtPDesktopViewer::ForwardMouse(QMouseEvent *event)
{
    // Accepted even without a link, so that the parent widget does not receive the event.
    // Positions are passed on in the control's own coordinates, without scaling.
    event->accept();
    if (!FLink)
        return;
    const QPoint at = event->position().toPoint();
    switch (event->type()) {
    // The second press of a double click comes as its own event: the host sees it as a press.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        FLink->Send_MouseDown(at.x(), at.y(), event->modifiers(), event->button(), nullptr);
        break;
    case QEvent::MouseButtonRelease:
        FLink->Send_MouseUp(at.x(), at.y(), event->modifiers(), event->button(), nullptr);
        break;
    default:
        FLink->Send_MouseMove(at.x(), at.y(), event->modifiers(), nullptr);
        break;
    }
}

void TRmtPDesktopViewer::mousePressEvent(QMouseEvent *event)
{
    ForwardMouse(event);
}

void TRmtPDesktopViewer::mouseDoubleClickEvent(QMouseEvent *event)
{
    ForwardMouse(event);
}

void TRmtPDesktopViewer::mouseReleaseEvent(QMouseEvent *event)
{
    ForwardMouse(event);
}

void TRmtPDesktopViewer::mouseMoveEvent(QMouseEvent *event)
{
    ForwardMouse(event);
}
