/*
 * Drawing by hand in a chat window, from mouse to wire. The tools of TInkChat set the pen width
 * and colour on TInkPad, whose mouse handlers paint straight into Bitmap; painting the widget
 * merely copies that bitmap out. Bitmap is thus the one state shared by drawing, loading and
 * saving. The two inkchat functions turn a picture into compressed rich text and check what comes
 * back. Dialogs are reached through replaceable function members, and an unset one counts as a
 * cancel.
 */
#include "conversations/InkChat.h"

#include "conversations/FlatButton.h"

#include "core/LogThread.h"
#include "core/Rtf.h"
#include "core/uMyDialogs.h"
#include "platform/WholeFile.h"
#include "protocol/CommonClassLite.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace inkchat {

QByteArray EncodeDrawing(const QImage &picture)
{
    return TCommonClassLite::CompressString(Rtf::PictureText(picture));
}

Received DecodeDrawing(const QByteArray &data, QByteArray &rtf)
{
    // rtf is emptied before data is looked at, so the two must be different objects. It stays
    // empty unless the result is Drawing.
    rtf.clear();
    if (data.isEmpty())
        return Received::Empty;
    rtf = TCommonClassLite::DecompressString(data, MaxDrawingText);
    // Decompressing alone proves nothing about the content, so the text must also look like rich
    // text before the caller gets it.
    if (Rtf::IsRtf(rtf))
        return Received::Drawing;
    rtf.clear();
    return Received::Garbage;
}

} // namespace inkchat

namespace {

void Log(const QString &operation, const QString &text)
{
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_Dialog.") + operation + QStringLiteral(" > ") + text);
}

QPushButton *InkButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    QPushButton *button = FlatToolButton(parent, name, text, hint);
    button->setFixedSize(22, 22);
    return button;
}

} // namespace

// --- The pad ---

TInkPad::TInkPad(QWidget *parent)
    : QWidget(parent)
    , Bitmap(inkchat::PadWidth, inkchat::PadHeight, QImage::Format_RGB32)
{
    setObjectName(QStringLiteral("ImgInkChat"));
    setFixedSize(inkchat::PadWidth, inkchat::PadHeight);
    setCursor(Qt::CrossCursor);
    Bitmap.fill(Qt::white);
}

void TInkPad::Clear()
{
    Dirty = false;
    Bitmap.fill(Qt::white);
    update();
}

void TInkPad::LoadScaled(const QImage &picture)
{
    // Drawn onto a bitmap of its own size first, so that a picture with transparency lands on white.
    QImage own(picture.size(), QImage::Format_RGB32);
    own.fill(Qt::white);
    {
        // The inner block ends this painter before own is used as a source; an image should not be
        // read while a painter is still active on it.
        QPainter painter(&own);
        painter.drawImage(0, 0, picture);
    }
    QPainter painter(&Bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is stretched to the full pad without keeping its proportions: one of 400 x 400
    // is halved in width and cut to an eighth in height.
    painter.drawImage(Bitmap.rect(), own);
    Dirty = true;
    update();
}

void TInkPad::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Bitmap);
}

void TInkPad::mousePressEvent(QMouseEvent *event)
{
    // Both tests are needed: button() is the one just pressed, buttons() all that are held. A left
    // press while the right button is down draws nothing.
    if (event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    if (event->modifiers() == Qt::ShiftModifier) {
        // A straight line from where the pen was; it marks nothing as drawn.
        const int half = PenWidth / 2;
        // PenPos starts at (0, 0) and Clear() leaves it alone, so a line drawn before any plain
        // press begins in the top-left corner.
        LineTo(at + QPoint(half, half));
        return;
    }
    if (event->modifiers() != Qt::NoModifier)
        return;
    // From width 2 up, half is at least 1 and the dot below is never empty.
    if (PenWidth < 2)
        PenWidth = 2;
    const int half = PenWidth / 2;
    // The dot's top-left corner is at the mouse and the pen continues from its middle. With width
    // 4 a press at (10, 10) fills pixels 10 to 13 both ways and puts PenPos at (12, 12).
    PenPos = at + QPoint(half, half);
    QPainter painter(&Bitmap);
    painter.fillRect(QRect(at, QSize(PenWidth, PenWidth)), PenColor);
    Dirty = true;
    update();
}

void TInkPad::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() != Qt::LeftButton || event->modifiers() != Qt::NoModifier)
        return;
    const int half = PenWidth / 2;
    // The same half-width shift as in the press handler, so that a stroke carries on from the
    // middle of its first dot.
    LineTo(event->position().toPoint() + QPoint(half, half));
}

// Draws from PenPos and then moves PenPos to the end, which chains the mouse moves into one
// stroke. The round caps close the joints between segments. Both arguments are pen centres, not
// mouse positions.
void TInkPad::LineTo(QPoint to)
{
    QPainter painter(&Bitmap);
    painter.setPen(QPen(PenColor, PenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(PenPos, to);
    PenPos = to;
    update();
}

// --- Tools ---

TInkChat::TInkChat(QWidget *toolRow, QWidget *inputPanel)
    : QObject(inputPanel)
{
    // The tools: one row at top 4 from left 5, a 3-pixel gap before the eraser and before load.
    InkTools = new QWidget(toolRow);
    InkTools->setObjectName(QStringLiteral("Pnl_InkTools"));
    auto *row = new QHBoxLayout(InkTools);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    Mimg_Ink_Color = InkButton(InkTools, "Mimg_Ink_Color", QStringLiteral("■"), QStringLiteral("색상"));
    MImg_Brush[0] = InkButton(InkTools, "MImg_Brush_1", QStringLiteral("·"), QStringLiteral("브러쉬 굵기 (소)"));
    MImg_Brush[1] = InkButton(InkTools, "MImg_Brush_2", QStringLiteral("•"), QStringLiteral("브러쉬 굵기 (중)"));
    MImg_Brush[2] = InkButton(InkTools, "MImg_Brush_3", QStringLiteral("●"), QStringLiteral("브러쉬 굵기 (대)"));
    MBImg_Erase = InkButton(InkTools, "MBImg_Erase", QStringLiteral("⌫"), QStringLiteral("지우개"));
    Mimg_AllClear = InkButton(InkTools, "Mimg_AllClear", QStringLiteral("✕"), QStringLiteral("모두 지우기"));
    Mimg_img_Load = InkButton(InkTools, "Mimg_img_Load", QStringLiteral("▤"), QStringLiteral("이미지 불러오기"));
    Mimg_img_Save =
        InkButton(InkTools, "Mimg_img_Save", QStringLiteral("⤓"), QStringLiteral("잉크대화 입력내용 저장하기"));
    row->addWidget(Mimg_Ink_Color);
    for (QPushButton *brush : MImg_Brush)
        row->addWidget(brush);
    row->addSpacing(3);
    row->addWidget(MBImg_Erase);
    row->addWidget(Mimg_AllClear);
    row->addSpacing(3);
    row->addWidget(Mimg_img_Load);
    row->addWidget(Mimg_img_Save);
    InkTools->hide();

    // The pad: a white panel holding the framed pad at (5, 5), and the hidden panel of a loaded picture.
    pnlInkChanMain = new QWidget(inputPanel);
    pnlInkChanMain->setObjectName(QStringLiteral("pnlInkChanMain"));
    pnlInkChanMain->setAutoFillBackground(true);
    QPalette white = pnlInkChanMain->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnlInkChanMain->setPalette(white);
    // The selector names the panel by its object name, which keeps the border off the child
    // widgets; renaming the object would lose the border.
    pnlInkChanMain->setStyleSheet(QStringLiteral("#pnlInkChanMain { border: 1px solid #BBBBBB; }"));
    // 5 pixels above and below the pad: 50 + 10 = 60.
    pnlInkChanMain->setMinimumHeight(inkchat::PadHeight + 10);
    PnlInkParent = new QWidget(pnlInkChanMain);
    PnlInkParent->setObjectName(QStringLiteral("PnlInkParent"));
    ImgInkChat = new TInkPad(PnlInkParent);
    PnlInkParent_Load = new QWidget(pnlInkChanMain);
    PnlInkParent_Load->setObjectName(QStringLiteral("PnlInkParent_Load"));
    PnlInkParent_Load->hide();
    ImgInkChat_Load = new QLabel(PnlInkParent_Load);
    ImgInkChat_Load->setObjectName(QStringLiteral("ImgInkChat_Load"));
    pnlInkChanMain->hide();

    for (int i = 0; i < 3; ++i) {
        static constexpr int Widths[3] = {inkchat::SmallBrush, inkchat::MiddleBrush, inkchat::LargeBrush};
        const int width = Widths[i];
        connect(MImg_Brush[i], &QPushButton::clicked, this, [this, width] { BrushClick(width); });
    }
    // SetLook replaces a button's whole style sheet, including the pen colour on Mimg_Ink_Color.
    // That is why ShowPenColour() runs last in this constructor.
    for (QPushButton *b : {Mimg_Ink_Color, MImg_Brush[0], MImg_Brush[1], MImg_Brush[2], MBImg_Erase})
        SetLook(b, false);
    connect(MBImg_Erase, &QPushButton::clicked, this, &TInkChat::MBImg_EraseClick);
    connect(Mimg_Ink_Color, &QPushButton::clicked, this, &TInkChat::Mimg_Ink_ColorClick);
    connect(Mimg_AllClear, &QPushButton::clicked, this, &TInkChat::Mimg_AllClearClick);
    connect(Mimg_img_Load, &QPushButton::clicked, this, &TInkChat::Mimg_img_LoadClick);
    connect(Mimg_img_Save, &QPushButton::clicked, this, &TInkChat::Mimg_img_SaveClick);

    // The window is looked up once, here: inputPanel must already sit in its final window, and
    // that window must outlive any use of the dialogs below.
    QWidget *owner = inputPanel->window();
    PickColor = [owner](QColor &colour) {
        TMyColorDialog dialog(owner);
        dialog.Color = colour;
        // On cancel the caller's colour is left untouched.
        if (!dialog.Execute())
            return false;
        colour = dialog.Color;
        return true;
    };
    ChooseOpenFile = [owner] {
        TMyOpenDialog dialog(owner);
        dialog.DefaultExt = QStringLiteral("*.*");
        dialog.Filter = QStringLiteral("이미지 파일 |*.BMP;*.JPG;*.PNG;*.GIF");
        // An empty name stands for cancel, here and in ChooseSaveFile; the click handlers test for
        // it.
        return dialog.Execute() ? dialog.FileName : QString();
    };
    ChooseSaveFile = [owner] {
        TMySaveDialog dialog(owner);
        dialog.Filter = QStringLiteral("BMP 파일 (*.BMP)|*.BMP");
        dialog.DefaultExt = QStringLiteral("*.bmp");
        dialog.Options |= TMyOpenDialog::ofOverwritePrompt;
        return dialog.Execute() ? dialog.FileName : QString();
    };
    ShowPenColour();
}

void TInkChat::ShowInkMode(bool ink)
{
    InkMode = ink;
    InkTools->setVisible(ink);
    pnlInkChanMain->setVisible(ink);
    if (!ink)
        return;
    // Entering ink mode resets the width to 2 and the colour to InkPenColor. The bitmap is not
    // cleared, so a drawing survives a switch to text mode and back.
    BrushClick(inkchat::SmallBrush);
    PnlInkParent->setGeometry(5, 5, inkchat::PadWidth, inkchat::PadHeight);
    PnlInkParent_Load->setGeometry(PnlInkParent->geometry());
    ImgInkChat->move(0, 0);
    // Bitmap is public and may have been given another size. It is then copied unscaled: a larger
    // one is cropped at the right and bottom, a smaller one gets white margins.
    if (ImgInkChat->Bitmap.size() != ImgInkChat->size()) {
        QImage resized(ImgInkChat->size(), QImage::Format_RGB32);
        resized.fill(Qt::white);
        // The unnamed painter ends with this statement, before resized is assigned to Bitmap.
        QPainter(&resized).drawImage(0, 0, ImgInkChat->Bitmap);
        ImgInkChat->Bitmap = resized;
    }
}

QString TInkChat::Look(const QPushButton *button)
{
    return button->property("Look").toString();
}

void TInkChat::SetLook(QPushButton *button, bool hover)
{
    // The look is kept as a dynamic property as well, because Look() reads it from there and not
    // from the style sheet.
    button->setProperty("Look", hover ? QStringLiteral("hover") : QStringLiteral("normal"));
    button->setStyleSheet(hover ? QStringLiteral("background: #DDEEFF; border: 1px solid #88AACC;") : QString());
}

void TInkChat::ShowPenColour()
{
    Mimg_Ink_Color->setStyleSheet(QStringLiteral("color: %1;").arg(InkPenColor.name()));
}

void TInkChat::BrushClick(int width)
{
    ImgInkChat->PenWidth = width;
    ImgInkChat->PenColor = InkPenColor;
    // The eraser only loses its look: it still counts as on, so its next click turns it off.
    for (int i = 0; i < 3; ++i)
        SetLook(MImg_Brush[i], (i + 1) * 2 == width);
    SetLook(MBImg_Erase, false);
}

void TInkChat::MBImg_EraseClick()
{
    EraserOn = !EraserOn;
    SetLook(MBImg_Erase, EraserOn);
    // Erasing is painting in white, the pad's background colour, with the current brush width. The
    // brushes lose their look below but PenWidth stays.
    ImgInkChat->PenColor = EraserOn ? QColor(Qt::white) : InkPenColor;
    for (QPushButton *brush : MImg_Brush)
        SetLook(brush, false);
}

void TInkChat::Mimg_Ink_ColorClick()
{
    // A copy goes to the dialog, which opens on the current colour; a cancel cannot change
    // InkPenColor.
    QColor chosen = InkPenColor;
    if (!PickColor || !PickColor(chosen))
        return;
    InkPenColor = chosen;
    ImgInkChat->PenColor = chosen;
    ShowPenColour();
}

void TInkChat::TextColorChosen()
{
    EraserOn = false;
    SetLook(MBImg_Erase, false);
}

void TInkChat::Mimg_AllClearClick()
{
    // The constructor does not set Confirm. Until the owner does, the button clears nothing, while
    // ClearInk() clears without asking.
    if (Confirm && Confirm(QStringLiteral("입력하신 잉크 대화 내용을 전부 지우시겠습니까?")))
        ClearInk();
}

void TInkChat::ClearInk()
{
    ImgInkChat->Clear();
}

bool TInkChat::LoadPicture(const QString &fileName)
{
    QImage picture;
    // Nothing is touched before this check, so an unreadable file leaves the drawing as it was.
    if (!picture.load(fileName) || picture.isNull()) {
        Log(QStringLiteral("Mimg_img_LoadClick"),
            QStringLiteral("cannot read the picture ") + QFileInfo(fileName).fileName());
        return false;
    }
    // The hidden label keeps the picture at its own size; the pad gets the scaled one.
    ImgInkChat_Load->setPixmap(QPixmap::fromImage(picture));
    ImgInkChat->LoadScaled(picture);
    return true;
}

void TInkChat::Mimg_img_LoadClick()
{
    const QString fileName = ChooseOpenFile ? ChooseOpenFile() : QString();
    if (!fileName.isEmpty())
        LoadPicture(fileName);
}

void TInkChat::Mimg_img_SaveClick()
{
    const QString fileName = ChooseSaveFile ? ChooseSaveFile() : QString();
    QString error;
    // An empty name stops the test before anything is written, so the log entry stands for a
    // failed write and not for a cancel.
    if (!fileName.isEmpty() && !platform::writeWholeImage(fileName, ImgInkChat->Bitmap, "BMP", &error))
        Log(QStringLiteral("Mimg_img_SaveClick"),
            QStringLiteral("cannot write ") + QFileInfo(fileName).fileName() + QStringLiteral(": ") + error);
}
