#pragma once
// The chat window's drawing pad: the 200 x 50 pad that stands in for the text input in ink mode,
// its tool row (pen colour, three brushes, eraser, clear all, load and save a picture) and the
// drawing's wire form. The chat window switches modes, sends and shows what arrives; this class
// keeps the pad, the pen and the tools' looks.
//
// Wire form: the picture text of the pad (a bitmap in rich text) compressed with bzip2. What a
// peer sends is outside data: it is decompressed within a bound and read by the rich-text codec,
// which bounds it again and checks the bitmap's header against its data.

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace inkchat {

constexpr int PadWidth = 200, PadHeight = 50;
constexpr int SmallBrush = 2, MiddleBrush = 4, LargeBrush = 6;
// Bound of a received drawing's decompressed text: a 200 x 50 pad is about 60 KB of text.
constexpr qsizetype MaxDrawingText = 4 * 1024 * 1024;

// What goes on the wire for a picture: its picture text, bzip2-compressed.
QByteArray EncodeDrawing(const QImage &picture);

enum class Received {
    Drawing, // rtf holds rich text to show
    Empty,   // nothing was sent
    Garbage, // neither a drawing nor rich text: nothing to show
};
// Reads received data: the bzip2 stream decompressed (within MaxDrawingText), or the data as it
// came when it does not decompress (a sender whose compression failed sends the text itself).
Received DecodeDrawing(const QByteArray &data, QByteArray &rtf);

} // namespace inkchat

// The drawing surface ImgInkChat: a white bitmap painted with the pen.
class TInkPad : public QWidget
{
    Q_OBJECT
public:
    explicit TInkPad(QWidget *parent);

    QImage Bitmap;
    int PenWidth = inkchat::SmallBrush;
    QColor PenColor = Qt::black;
    QPoint PenPos;
    bool Dirty = false; // InkDirty: drawn or loaded since the pad was last cleared

    void Clear();
    // Replaces the drawing with picture, scaled onto the whole pad.
    void LoadScaled(const QImage &picture);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void LineTo(QPoint to);
};

class TInkChat : public QObject
{
    Q_OBJECT
public:
    // Builds the tool row into toolRow and the pad panel into inputPanel (both hidden).
    TInkChat(QWidget *toolRow, QWidget *inputPanel);

    bool InkMode = false;
    QColor InkPenColor = Qt::black;
    bool EraserOn = false;

    // Shows or hides the pad and the tools; ink mode also chooses the small brush.
    void ShowInkMode(bool ink);
    void BrushClick(int width);
    void MBImg_EraseClick();
    void Mimg_Ink_ColorClick();
    // A text colour was chosen in text mode: the eraser goes off, the pen stays as it is.
    void TextColorChosen();
    void Mimg_AllClearClick();
    void ClearInk();
    void Mimg_img_LoadClick();
    void Mimg_img_SaveClick();
    // Loads a picture file onto the pad; false (logged) when it cannot be read.
    bool LoadPicture(const QString &fileName);

    // "normal" or "hover": the look a tool button shows.
    static QString Look(const QPushButton *button);

    // The window's dialogs and questions, replaced by tests.
    std::function<bool(const QString &question)> Confirm;
    std::function<bool(QColor &colour)> PickColor;
    std::function<QString()> ChooseOpenFile;
    std::function<QString()> ChooseSaveFile;

    QWidget *pnlInkChanMain = nullptr;
    QWidget *PnlInkParent = nullptr;
    TInkPad *ImgInkChat = nullptr;
    QWidget *PnlInkParent_Load = nullptr;
    QLabel *ImgInkChat_Load = nullptr;
    QWidget *InkTools = nullptr;
    QPushButton *Mimg_Ink_Color = nullptr;
    QPushButton *MImg_Brush[3] = {};
    QPushButton *MBImg_Erase = nullptr;
    QPushButton *Mimg_AllClear = nullptr;
    QPushButton *Mimg_img_Load = nullptr;
    QPushButton *Mimg_img_Save = nullptr;

private:
    static void SetLook(QPushButton *button, bool hover);
    void ShowPenColour();
};
