/*
 * Keeps three things in step: the font and colour owned by the window, the text attributes of the
 * editor, and the look of the tools. A choice in the bar runs a handler that changes the window's
 * font or colour, merges a matching format into the editor and gives the focus back. In the other
 * direction, caret and selection signals run FollowCaret, which copies the editor's attributes
 * into the tools and the window's font. The std::function members get defaults in the constructor,
 * except AfterColor, and the window may replace them.
 */
#include "conversations/FontToolBar.h"

#include "core/RichEdit.h"
#include "core/SkinInfo.h"
#include "core/UserInfo.h"
#include "core/uMyDialogs.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextCursor>

namespace {

// The last rule matches the "Tag" property, which is how SetStyleLook makes a toggle look pressed.
const QString ToggleStyle = QStringLiteral("QPushButton { border: 1px solid transparent; border-radius: 2px; }"
                                           "QPushButton:hover { border-color: #7DA2CE; background: #E8F1FB; }"
                                           "QPushButton[Tag=\"1\"] { border-color: #7DA2CE; background: #C4DDF5; }");

QPushButton *ToolButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    // The editor keeps its focus while a tool is clicked.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(22, 22);
    button->setStyleSheet(ToggleStyle);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

const QStringList TFontToolBar::Sizes = {
    QStringLiteral("9"),  QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("14"),
    QStringLiteral("16"), QStringLiteral("18"), QStringLiteral("20"), QStringLiteral("32"), QStringLiteral("64")};

TFontToolBar::TFontToolBar(QWidget *parent, TRichEdit *editor, QFont &font, QColor &color)
    : QWidget(parent)
    , FEditor(editor)
    , FFont(font)
    , FColor(color)
{
    setObjectName(QStringLiteral("FontToolBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    MCb_Font = new QComboBox(this);
    MCb_Font->setObjectName(QStringLiteral("MCb_Font"));
    MCb_Font->setFixedWidth(110);
    // The lists take focus by click but not by the Tab key; Refocus returns it to the editor after
    // a choice.
    MCb_Font->setFocusPolicy(Qt::ClickFocus);
    Cb_FontSize = new QComboBox(this);
    Cb_FontSize->setObjectName(QStringLiteral("Cb_FontSize"));
    Cb_FontSize->setFixedWidth(48);
    Cb_FontSize->setFocusPolicy(Qt::ClickFocus);
    Cb_FontSize->addItems(Sizes);
    row->addWidget(MCb_Font);
    row->addWidget(Cb_FontSize);
    Mimg_Font_Color = ToolButton(this, "Mimg_Font_Color", QStringLiteral("가"), QStringLiteral("색상"));
    row->addWidget(Mimg_Font_Color);
    const struct
    {
        const char *name, *text, *hint;
    } styles[] = {{"Mimg_Font_Bold", "B", "진하게"},
                  {"Mimg_Font_Italic", "I", "기울게"},
                  {"Mimg_Font_Underline", "U", "밑줄"},
                  {"Mimg_Font_Strike", "S", "가운데줄"}};
    // The index is cast to TStyle, so the rows of styles[] must stay in the order of the enum, and
    // FStyleButtons is indexed the same way.
    for (int i = 0; i < 4; ++i) {
        QPushButton *b =
            ToolButton(this, styles[i].name, QLatin1String(styles[i].text), QString::fromUtf8(styles[i].hint));
        QFont look = b->font();
        look.setBold(i == Bold);
        look.setItalic(i == Italic);
        look.setUnderline(i == Underline);
        look.setStrikeOut(i == Strike);
        b->setFont(look);
        b->setProperty("Tag", 0);
        FStyleButtons[i] = b;
        row->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, i] { StyleClick(TStyle(i)); });
    }

    SkinInUse = [] {
        // Without user info or a skin catalogue the toggles still work; only a catalogue with no
        // current skin turns them off.
        const TSkinInfo *skins = UserInfo ? UserInfo->SkinInfo() : nullptr;
        return !skins || skins->Current();
    };
    DefaultSize = [] {
        return 9.0;
    };
    Suppressed = [] {
        return false;
    };
    MayFocusEditor = [this] {
        return FEditor->isVisible() && FEditor->isEnabled();
    };
    // Writes chosen only when the dialog is accepted, so a cancel leaves the caller's colour as it
    // was.
    PickColor = [this](QColor &chosen) {
        TMyColorDialog dialog(window());
        dialog.Color = chosen;
        if (!dialog.Execute())
            return false;
        chosen = dialog.Color;
        return true;
    };

    FillFontList(MCb_Font, 1, 2);
    // textActivated fires only for a choice by the user, so items set by ShowFont or FollowCaret
    // do not come back here as changes.
    connect(MCb_Font, &QComboBox::textActivated, this, &TFontToolBar::FontChosen);
    connect(Cb_FontSize, &QComboBox::textActivated, this, &TFontToolBar::SizeChosen);
    connect(Mimg_Font_Color, &QPushButton::clicked, this, &TFontToolBar::ColorClick);
    // One action may raise both signals; running FollowCaret twice does no harm, as it sets the
    // same state again.
    connect(FEditor, &QTextEdit::cursorPositionChanged, this, &TFontToolBar::FollowCaret);
    connect(FEditor, &QTextEdit::selectionChanged, this, &TFontToolBar::FollowCaret);
}

void TFontToolBar::FillFontList(QComboBox *combo, int source, int filter)
{
    // Clearing and refilling would otherwise report index changes to whoever listens to the combo.
    const QSignalBlocker quiet(combo);
    combo->clear();
    QStringList names;
    if (source == 0 || source == 1)
        names = QFontDatabase::families();
    // There is no printer font list apart from the screen's here: source 2 adds nothing.
    QStringList kept;
    for (const QString &name : names) {
        const bool vertical = name.startsWith(QLatin1Char('@'));
        // Any filter other than 1 or 2 keeps both kinds of names.
        if ((filter == 1 && !vertical) || (filter == 2 && vertical))
            continue;
        if (!kept.contains(name))
            kept << name;
    }
    kept.sort();
    combo->addItems(kept);
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
}

void TFontToolBar::ShowFont(const QString &fallbackName)
{
    const QSignalBlocker quietFont(MCb_Font);
    const QSignalBlocker quietSize(Cb_FontSize);
    // Only the display falls back: FFont keeps its own family and size even when the lists do not
    // hold them. A 13-point font shows "9" but stays at 13.
    int at = MCb_Font->findText(FFont.family());
    if (at < 0)
        at = MCb_Font->findText(fallbackName);
    MCb_Font->setCurrentIndex(at >= 0 ? at : 0);
    const int size = Cb_FontSize->findText(QString::number(FFont.pointSize()));
    Cb_FontSize->setCurrentIndex(size >= 0 ? size : 0);
    SetStyleLook(Bold, FFont.bold());
    SetStyleLook(Italic, FFont.italic());
    SetStyleLook(Underline, FFont.underline());
    SetStyleLook(Strike, FFont.strikeOut());
}

void TFontToolBar::Refocus()
{
    FEditor->viewport()->update();
    if (MayFocusEditor())
        FEditor->setFocus();
}

void TFontToolBar::ApplyToAttributes(const QTextCharFormat &format)
{
    QTextCursor cursor = FEditor->textCursor();
    if (!cursor.hasSelection()) {
        // The word is selected in a copy of the cursor, so the editor's caret stays put and no
        // selection appears.
        QTextCursor word = cursor;
        word.select(QTextCursor::WordUnderCursor);
        if (word.hasSelection())
            word.mergeCharFormat(format);
    }
    // With a selection this changes the selected text; without one it sets the format for what is
    // typed next. Merging touches only the properties that format carries.
    FEditor->mergeCurrentCharFormat(format);
}

void TFontToolBar::FontChosen(const QString &name)
{
    if (name.isEmpty())
        return;
    FFont.setFamily(name);
    QTextCharFormat format;
    format.setFontFamilies(QStringList{name});
    ApplyToAttributes(format);
    Refocus();
}

void TFontToolBar::SizeChosen(const QString &text)
{
    if (Suppressed())
        return;
    bool number = false;
    const int points = text.toInt(&number);
    // "abc", "0" and "-3" all end in DefaultSize(), which is 9 unless the window replaced it.
    const qreal size = number && points > 0 ? qreal(points) : DefaultSize();
    FFont.setPointSizeF(size);
    QTextCharFormat format;
    format.setFontPointSize(size);
    ApplyToAttributes(format);
    Refocus();
}

void TFontToolBar::ColorClick()
{
    QColor chosen = FColor;
    if (PickColor && PickColor(chosen))
        FColor = chosen;
    // Runs after a cancel too. FColor refers to the window's variable, so a colour the window
    // changes in this callback is the one applied below.
    if (AfterColor)
        AfterColor();
    SetColor(FColor);
}

void TFontToolBar::SetColor(const QColor &color)
{
    FColor = color;
    QTextCharFormat format;
    format.setForeground(color);
    ApplyToAttributes(format);
    Refocus();
}

bool TFontToolBar::StyleOn(TStyle style) const
{
    return FStyleButtons[style]->property("Tag").toInt() == 1;
}

void TFontToolBar::SetStyleLook(TStyle style, bool on)
{
    QPushButton *b = FStyleButtons[style];
    if (StyleOn(style) == on)
        return;
    b->setProperty("Tag", on ? 1 : 0);
    // A style sheet does not re-evaluate property selectors when a property changes; polishing
    // again makes the new Tag visible.
    b->style()->unpolish(b);
    b->style()->polish(b);
}

namespace {

void SetFontStyle(QFont &font, TFontToolBar::TStyle style, bool on)
{
    switch (style) {
    case TFontToolBar::Bold:
        font.setBold(on);
        break;
    case TFontToolBar::Italic:
        font.setItalic(on);
        break;
    case TFontToolBar::Underline:
        font.setUnderline(on);
        break;
    case TFontToolBar::Strike:
        font.setStrikeOut(on);
        break;
    }
}

void SetFormatStyle(QTextCharFormat &format, TFontToolBar::TStyle style, bool on)
{
    switch (style) {
    case TFontToolBar::Bold:
        // Normal is written explicitly: an unset weight would be skipped by the merge and the text
        // would stay bold.
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        break;
    case TFontToolBar::Italic:
        format.setFontItalic(on);
        break;
    case TFontToolBar::Underline:
        format.setFontUnderline(on);
        break;
    case TFontToolBar::Strike:
        format.setFontStrikeOut(on);
        break;
    }
}

} // namespace

void TFontToolBar::StyleClick(TStyle style)
{
    if (!SkinInUse())
        return;
    // The new state comes from the button's Tag, not from the text, so mixed text in a selection
    // takes one common state.
    const bool on = !StyleOn(style);
    SetStyleLook(style, on);
    SetFontStyle(FFont, style, on);
    QTextCharFormat format;
    SetFormatStyle(format, style, on);
    if (FEditor->document()->isEmpty()) {
        // An empty editor writes its first text in its own font: the style goes there, and
        // into the typing format, which would otherwise keep the old style.
        QFont base = FEditor->font();
        SetFontStyle(base, style, on);
        FEditor->setFont(base);
        FEditor->mergeCurrentCharFormat(format);
    } else {
        ApplyToAttributes(format);
    }
    FStyleButtons[style]->raise();
    Refocus();
}

void TFontToolBar::FollowCaret()
{
    if (Suppressed())
        return;
    // The colour is not followed; FColor changes only through the colour button or SetColor.
    const TTextAttributes attributes = FEditor->SelAttributes();
    {
        const QSignalBlocker quiet(MCb_Font);
        const int at = MCb_Font->findText(attributes.Name);
        // A family missing from the list leaves both the list and FFont as they were.
        if (at >= 0) {
            MCb_Font->setCurrentIndex(at);
            FFont.setFamily(attributes.Name);
        }
    }
    {
        const QSignalBlocker quiet(Cb_FontSize);
        const QString sizeText = QString::number(qRound(attributes.Size));
        const int at =
            qFuzzyCompare(attributes.Size, qreal(qRound(attributes.Size))) ? Cb_FontSize->findText(sizeText) : -1;
        if (at >= 0) {
            Cb_FontSize->setCurrentIndex(at);
            bool number = false;
            const int points = sizeText.toInt(&number);
            FFont.setPointSize(number ? points : 9);
        }
    }
    // Listed in TStyle order, because the loop casts the index. Unlike name and size, the styles
    // are copied every time.
    const bool states[4] = {attributes.Bold, attributes.Italic, attributes.Underline, attributes.StrikeOut};
    for (int i = 0; i < 4; ++i) {
        SetStyleLook(TStyle(i), states[i]);
        SetFontStyle(FFont, TStyle(i), states[i]);
    }
}
