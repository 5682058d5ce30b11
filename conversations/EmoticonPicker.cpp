/*
 * Shows a pop-up grid of pictures and hands the text of the clicked cell to a callback. The grid
 * widget forwards pointer positions in its own coordinates to the picker, which turns them into a
 * cell index with IndexAt and asks the subclass's TextOf for the text. Painting walks the same
 * geometry and asks PictureOf for each cell's file. The window size is fixed in the constructor,
 * so a picker can be placed before it is shown.
 */
#include "conversations/EmoticonPicker.h"

#include "core/Emoticon.h"
#include "protocol/MainWindowServices.h"

#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The grid draws its own cells and reports the pointer to its picker.
class TPickerGrid : public QWidget
{
public:
    TPickerGrid(TEmoticonPickerBase *picker, const TEmoticonPickerBase::TGrid &grid)
        : QWidget(picker)
        , FPicker(picker)
        , FGrid(grid)
    {
        // Without tracking, move events arrive only while a button is held, and plain hovering
        // would show no text.
        setMouseTracking(true);
        // One line precedes each cell and one more closes the grid: 8 columns of 22 pixels need 8
        // * 23 + 1 = 185, and 6 rows need 139.
        setFixedSize(grid.Columns * (grid.CellWidth + TEmoticonPickerBase::GridLine) + TEmoticonPickerBase::GridLine,
                     grid.Rows * (grid.CellHeight + TEmoticonPickerBase::GridLine) + TEmoticonPickerBase::GridLine);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The line colour goes down first; the white cells painted over it leave one-pixel gaps,
        // which are the grid lines.
        painter.fillRect(rect(), QColor(0xDD, 0xDD, 0xDD));
        const int line = TEmoticonPickerBase::GridLine;
        for (int row = 0; row < FGrid.Rows; ++row)
            for (int column = 0; column < FGrid.Columns; ++column) {
                const QRect cell(line + column * (FGrid.CellWidth + line), line + row * (FGrid.CellHeight + line),
                                 FGrid.CellWidth, FGrid.CellHeight);
                painter.fillRect(cell, Qt::white);
                const int index = column + row * FGrid.Columns;
                const QString file = FPicker->PictureOf(index);
                // A cell beyond the emoticon table, or one whose file does not exist, stays white.
                if (index < TEmoticon::SlotCount && !file.isEmpty() && QFile::exists(file)) {
                    const QImage picture(file);
                    painter.drawImage(cell.topLeft(),
                                      picture.scaled(cell.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
                }
            }
    }
    void mouseMoveEvent(QMouseEvent *event) override { FPicker->Hover(event->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release goes to the widget that took the press, so the point may lie outside the
        // grid by now; IndexAt answers -1 for it.
        if (event->button() == Qt::LeftButton)
            FPicker->Pick(event->position().toPoint());
    }

private:
    TEmoticonPickerBase *FPicker;
    TEmoticonPickerBase::TGrid FGrid;
};

} // namespace

TEmoticonPickerBase::TEmoticonPickerBase(QWidget *owner, TOnSelect onSelect, MainWindowServices *main,
                                         const TGrid &grid, QSize windowSize, const QString &caption,
                                         const char *gridName)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint)
    , FOnSelect(std::move(onSelect))
    , FMain(main)
    , FGrid(grid)
{
    // Closing frees the picker through the event loop, so a caller must not keep a plain pointer
    // to it after a pick.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setFixedSize(windowSize);
    setStyleSheet(QStringLiteral("TEmoticonPickerBase { background: #F4F4F4; border: 1px solid #999999; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    GridWidget = new TPickerGrid(this, grid);
    GridWidget->setObjectName(QLatin1String(gridName));
    // The grid keeps its fixed height and the label takes the rest, 160 - 139 = 21 pixels in the
    // emoticon picker.
    layout->addWidget(GridWidget, 0, Qt::AlignHCenter | Qt::AlignTop);
    Lbl_Code = new QLabel(this);
    Lbl_Code->setObjectName(QStringLiteral("Lbl_Code"));
    Lbl_Code->setAlignment(Qt::AlignCenter);
    layout->addWidget(Lbl_Code, 1);
}

int TEmoticonPickerBase::IndexAt(const TGrid &grid, QPoint point)
{
    // With 22-pixel cells the pitch is 23. Point (30, 50) becomes (29, 49), so column 1, row 2
    // and, with 8 columns, index 1 + 2 * 8 = 17.
    const int pitchX = grid.CellWidth + GridLine, pitchY = grid.CellHeight + GridLine;
    const int x = point.x() - GridLine, y = point.y() - GridLine;
    // Division rounds toward zero, so -1 / 23 would count as column 0 without this test.
    if (x < 0 || y < 0)
        return -1;
    const int column = x / pitchX, row = y / pitchY;
    // The last pixel of each pitch is the line behind the cell.
    if (column >= grid.Columns || row >= grid.Rows || x % pitchX >= grid.CellWidth || y % pitchY >= grid.CellHeight)
        return -1;
    return column + row * grid.Columns;
}

void TEmoticonPickerBase::PlaceAbove(const QWidget *button, const QWidget *toolBar)
{
    PlaceAt(QPoint(button->mapToGlobal(QPoint(0, 0)).x(), toolBar->mapToGlobal(QPoint(0, 0)).y()));
}

void TEmoticonPickerBase::PlaceAt(QPoint globalBottomLeft)
{
    // height() is right even before the first show because the size is fixed.
    move(globalBottomLeft.x(), globalBottomLeft.y() - height());
}

void TEmoticonPickerBase::Hover(QPoint gridPoint)
{
    const int index = IndexAt(FGrid, gridPoint);
    const QString text = index >= 0 && index < TEmoticon::SlotCount ? TextOf(index) : QString();
    // An empty text clears the label, and the tip then stays hidden.
    Lbl_Code->setText(text);
    GridWidget->setToolTip(text);
    QToolTip::hideText();
    if (!text.isEmpty())
        QToolTip::showText(GridWidget->mapToGlobal(gridPoint), text, GridWidget);
}

void TEmoticonPickerBase::Pick(QPoint gridPoint)
{
    const int index = IndexAt(FGrid, gridPoint);
    const QString text = index >= 0 && index < TEmoticon::SlotCount ? TextOf(index) : QString();
    // The callback also runs with an empty text, for a click on a grid line or a cell without a
    // name, so it must accept one.
    if (FOnSelect) {
        if (QWidget *window = FOnSelect(text)) {
            // FReturned is a QPointer and turns null if that window is destroyed.
            FReturned = window;
            if (FMain)
                FMain->SetLastActiveWnd(window);
        }
    }
    close();
}

// --- The two pickers ---

TFrm_Emoticon::TFrm_Emoticon(QWidget *owner, TOnSelect onSelect, MainWindowServices *main)
    : TEmoticonPickerBase(owner, std::move(onSelect), main, EmoticonGrid, QSize(185, 160), QStringLiteral("이모티콘"),
                          "DG_Emoticon")
{
    setObjectName(QStringLiteral("Frm_Emoticon"));
}

QString TFrm_Emoticon::TextOf(int index) const
{
    return TEmoticon::Code(index);
}

QString TFrm_Emoticon::PictureOf(int index) const
{
    return TEmoticon::PictureFile(index);
}

TFrm_Flashcon::TFrm_Flashcon(QWidget *owner, TOnSelect onSelect, MainWindowServices *main)
    : TEmoticonPickerBase(owner, std::move(onSelect), main, FlashconGrid, QSize(102, 174), QStringLiteral("플래시콘"),
                          "DG_Flashcon")
{
    setObjectName(QStringLiteral("Frm_Flashcon"));
}

QString TFrm_Flashcon::FlashconName(int)
{
    return QString();
}

QString TFrm_Flashcon::TextOf(int index) const
{
    return FlashconName(index);
}

QString TFrm_Flashcon::PictureOf(int index) const
{
    // Index 2 gives "FCO_2.bmp"; no separator is put between the folder and the name.
    return TEmoticon::PictureFolder() + QStringLiteral("FCO_") + QString::number(index) + QStringLiteral(".bmp");
}
