#pragma once
// The emoticon pickers under an editor's tool bar: a grid of pictures; a click hands the
// picture's code (or the flash emoticon's name) to the caller and closes the picker. The caller
// inserts the picture into its editor, or sends the flash emoticon.
//
// A picker is a pop-up without frame: a click outside it closes it as well.

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class MainWindowServices;

class TEmoticonPickerBase : public QWidget
{
    Q_OBJECT
public:
    // What a click hands over; the caller answers its window (null: none).
    using TOnSelect = std::function<QWidget *(const QString &code)>;

    struct TGrid
    {
        int Columns, Rows, CellWidth, CellHeight;
    };
    static constexpr int GridLine = 1;

    // The cell index under a point of the grid, or -1 on a grid line or outside the cells.
    static int IndexAt(const TGrid &grid, QPoint point);

    // Left edge at button's left, bottom edge at the top of toolBar.
    void PlaceAbove(const QWidget *button, const QWidget *toolBar);
    void PlaceAt(QPoint globalBottomLeft);

    // A click released at a point of the grid: the index's text to the caller, then close.
    void Pick(QPoint gridPoint);
    // The pointer over a point of the grid: the label and hint show the index's text.
    void Hover(QPoint gridPoint);

    virtual QString TextOf(int index) const = 0;
    virtual QString PictureOf(int index) const = 0;
    const TGrid &Grid() const { return FGrid; }

    QWidget *Returned() const { return FReturned; }
    QLabel *Lbl_Code = nullptr;
    QWidget *GridWidget = nullptr;

protected:
    TEmoticonPickerBase(QWidget *owner, TOnSelect onSelect, MainWindowServices *main, const TGrid &grid,
                        QSize windowSize, const QString &caption, const char *gridName);

private:
    TOnSelect FOnSelect;
    MainWindowServices *FMain;
    TGrid FGrid;
    QPointer<QWidget> FReturned;
};

// "이모티콘": 8 x 6 cells of 22 pixels, the emoticon table's codes.
class TFrm_Emoticon : public TEmoticonPickerBase
{
    Q_OBJECT
public:
    static constexpr TGrid EmoticonGrid{8, 6, 22, 22};
    TFrm_Emoticon(QWidget *owner, TOnSelect onSelect, MainWindowServices *main = nullptr);
    QString TextOf(int index) const override;
    QString PictureOf(int index) const override;
};

// "플래시콘": 1 x 3 cells of 100 x 50. The flash-emoticon table of this system is empty, so
// every cell hands an empty name.
class TFrm_Flashcon : public TEmoticonPickerBase
{
    Q_OBJECT
public:
    static constexpr TGrid FlashconGrid{1, 3, 100, 50};
    static constexpr int SlotCount = 100;
    TFrm_Flashcon(QWidget *owner, TOnSelect onSelect, MainWindowServices *main = nullptr);
    QString TextOf(int index) const override;
    QString PictureOf(int index) const override;
    // The name of a flash-emoticon slot; empty for every slot here.
    static QString FlashconName(int index);
};
