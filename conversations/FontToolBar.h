#pragma once
// The font tools over a rich-text editor, shared by the chat input and the note composer: the
// font and size lists, the colour button and the four style toggles. They shape a font and a
// colour the window keeps for its own lines (the chat's ChatFont, the composer's ContentsFont)
// and the editor's attributes: the selection, or without one the word at the caret together
// with what is typed next. When the caret moves the tools follow the text under it.
//
// A style toggle keeps its state in its "Tag" property (1 on, 0 off) and shows the pressed look
// while on; toggles react only while a skin is in use, as the skinned buttons they stand for.

#include <QColor>
#include <QFont>
#include <QWidget>
#include <functional>

class QComboBox;
class QPushButton;
class QTextCharFormat;
class TRichEdit;

class TFontToolBar : public QWidget
{
    Q_OBJECT
public:
    enum TStyle { Bold, Italic, Underline, Strike };
    static const QStringList Sizes; // "9" .. "64"

    // font and color are the window's own; they must outlive the bar.
    TFontToolBar(QWidget *parent, TRichEdit *editor, QFont &font, QColor &color);

    // Fills combo with font names. Source 0 or 1: the screen's fonts (0 or 2 would add the
    // printer's, which add nothing here). Filter 1 keeps only names starting with "@", filter 2
    // drops them (vertical-writing fonts). Sorted; the first item selected.
    static void FillFontList(QComboBox *combo, int source, int filter);

    // The lists and toggles show the font: its name (else fallbackName, else the first item),
    // its size (else the first item) and its styles.
    void ShowFont(const QString &fallbackName);

    // What the window decides; each has a sensible default.
    std::function<bool()> SkinInUse;         // default: a skin is current (or no catalogue)
    std::function<qreal()> DefaultSize;      // size for a size text that is no number
    std::function<bool()> Suppressed;        // caret follow and size changes ignored meanwhile
    std::function<bool()> MayFocusEditor;    // default: visible and enabled editor
    std::function<bool(QColor &)> PickColor; // default: the program's colour dialog
    std::function<void()> AfterColor;        // after the colour button, whatever was chosen

    // The handlers, public for the windows' menus and for tests.
    void FontChosen(const QString &name);
    void SizeChosen(const QString &text);
    void ColorClick();
    void SetColor(const QColor &color);
    void StyleClick(TStyle style);
    void FollowCaret();

    bool StyleOn(TStyle style) const;
    QPushButton *StyleButton(TStyle style) const { return FStyleButtons[style]; }

    QComboBox *MCb_Font = nullptr;
    QComboBox *Cb_FontSize = nullptr;
    QPushButton *Mimg_Font_Color = nullptr;

private:
    void SetStyleLook(TStyle style, bool on);
    // Merges format into the selection, else into the word at the caret and the typing format.
    void ApplyToAttributes(const QTextCharFormat &format);
    void Refocus();

    TRichEdit *FEditor;
    QFont &FFont;
    QColor &FColor;
    QPushButton *FStyleButtons[4] = {};
};
