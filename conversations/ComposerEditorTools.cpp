/*
 * Connects the note composer's text editor to its tool bar, edit menu and insertion commands. The
 * constructor builds the controls and installs this object as event filter on both the editor and
 * the window. Button and menu commands then act on that one editor, and a text change refreshes
 * the hidden size label. The filter makes the editor read-only when it loses the focus, except to
 * a popup, and editable again on focus or a key press.
 */
#include "conversations/ComposerEditorTools.h"

#include "conversations/ChatLines.h"
#include "conversations/EmoticonPicker.h"
#include "conversations/FlatButton.h"
#include "conversations/FontToolBar.h"
#include "core/CommonClass.h"
#include "core/Emoticon.h"
#include "core/RichEdit.h"
#include "protocol/MainWindowServices.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>

const quint32 TComposerEditorTools::Swatches[13] = {0x000000, 0x000084, 0x008200, 0x008284, 0x840000,
                                                    0x840084, 0xC6C3C6, 0x0000FF, 0x00FF00, 0x00FFFF,
                                                    0xFF0000, 0xFF00FF, 0xFFFF00};

// The lowest byte is red and the third is blue, the reverse of the usual 0xRRGGBB reading: index
// 1, 0x000084, gives red 132 with no green or blue. The index is not checked and must be 0 to 12.
QColor TComposerEditorTools::SwatchColor(int index)
{
    const quint32 v = Swatches[index];
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QString TComposerEditorTools::SizeText(qint64 bytes)
{
    return QStringLiteral("(내용: ") + TCommonClass::SizeToText(bytes) + QLatin1Char('/') +
           TCommonClass::SizeToText(chatlines::MaxInputChars) + QLatin1Char(')');
}

namespace {

QPushButton *ToolButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    QPushButton *button = FlatToolButton(parent, name, text, hint);
    // The caption's width plus 10 pixels, but at least 22: a 9-pixel caption gives 22, a 40-pixel
    // one 50.
    button->setFixedSize(qMax(22, button->fontMetrics().horizontalAdvance(text) + 10), 22);
    return button;
}

QIcon Swatch(const QColor &colour)
{
    QPixmap picture(16, 12);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), colour);
    return QIcon(picture);
}

} // namespace

// font and color are held as references, so the caller's objects must outlive this one. main may
// be null: the default size hook is then not set and the memo click starts no plug-in.
TComposerEditorTools::TComposerEditorTools(QWidget *window, TRichEdit *editor, QFont &font, QColor &color,
                                           MainWindowServices *main)
    : QObject(window)
    , FWindow(window)
    , FEditor(editor)
    , FFont(font)
    , FColor(color)
    , FMain(main)
{
    ToolBar = new QWidget(window);
    ToolBar->setObjectName(QStringLiteral("Pnl_EditTool"));
    auto *row = new QHBoxLayout(ToolBar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    FontBar = new TFontToolBar(ToolBar, editor, font, color);
    // The hooks are evaluated when called, so the font bar sees the current Suppress value and
    // window state, not those at construction.
    FontBar->Suppressed = [this] {
        return Suppress;
    };
    FontBar->MayFocusEditor = [this] {
        return FWindow->isVisible() && FEditor->isEnabled();
    };
    if (FMain)
        FontBar->DefaultSize = [this] {
            // A Qt font sized in pixels reports a point size of -1; 9 points is used then.
            const qreal size = FMain->Lbl_DefaultWriteFont().pointSizeF();
            return size > 0 ? size : 9.0;
        };
    row->addWidget(FontBar);
    MImg_Emoticon = ToolButton(ToolBar, "MImg_Emoticon", QStringLiteral("☺"), QStringLiteral("이모티콘"));
    MImg_URL = ToolButton(ToolBar, "MImg_URL", QStringLiteral("URL 첨부"), QStringLiteral("URL 첨부"));
    MImg_Memo = ToolButton(ToolBar, "MImg_Memo", QStringLiteral("메모"),
                           QStringLiteral("쪽지내용을 메모장플러그인에 저장합니다."));
    for (QPushButton *b : {MImg_Emoticon, MImg_URL, MImg_Memo})
        row->addWidget(b);
    row->addStretch();
    Lbl_ContentsSize = new QLabel(ToolBar);
    Lbl_ContentsSize->setObjectName(QStringLiteral("Lbl_ContentsSize"));
    Lbl_ContentsSize->hide();

    popmenuIeURL = new QMenu(window);
    popmenuIeURL->setObjectName(QStringLiteral("popmenuIeURL"));
    BuildEditMenu();

    connect(MImg_Emoticon, &QPushButton::clicked, this, &TComposerEditorTools::MImg_EmoticonClick);
    connect(MImg_URL, &QPushButton::clicked, this, &TComposerEditorTools::MImg_URLClick);
    connect(MImg_Memo, &QPushButton::clicked, this, &TComposerEditorTools::MImg_MemoClick);
    connect(editor, &QTextEdit::textChanged, this, &TComposerEditorTools::UpdateSizeText);
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as QTextEdit the requested position is in viewport coordinates, so
    // the viewport maps it to the screen.
    connect(editor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { ShowEditMenu(FEditor->viewport()->mapToGlobal(at)); });
    editor->installEventFilter(this);
    window->installEventFilter(this);
    UpdateSizeText();
}

// Needs FontBar to exist already, as the colour entries are wired to it. Object names count from 1
// while swatch indexes count from 0: index 0 is Mui_Color1, index 12 is Mui_Color13.
void TComposerEditorTools::BuildEditMenu()
{
    Pmu_Edit = new QMenu(FWindow);
    Pmu_Edit->setObjectName(QStringLiteral("Pmu_Edit"));
    Pmu_Color = Pmu_Edit->addMenu(QStringLiteral("글자색깔"));
    Pmu_Color->setObjectName(QStringLiteral("Mui_FontColor"));
    for (int i = 0; i < 13; ++i) {
        QAction *swatch = Pmu_Color->addAction(Swatch(SwatchColor(i)), QString());
        swatch->setObjectName(QStringLiteral("Mui_Color%1").arg(i + 1));
        connect(swatch, &QAction::triggered, this, [this, i] { FontBar->SetColor(SwatchColor(i)); });
    }
    QAction *custom = Pmu_Color->addAction(QStringLiteral("사용자색 지정"));
    custom->setObjectName(QStringLiteral("Mui_ColorCustom"));
    connect(custom, &QAction::triggered, FontBar, &TFontToolBar::ColorClick);
    Pmu_Edit->addSeparator();
    const struct
    {
        const char *name, *caption;
        std::function<void(TRichEdit *)> run;
    } items[] = {
        {"Mui_Undo", "실행 취소(&U)",
         [](TRichEdit *e) {
             e->undo();
         }},
        {"Mui_Cut", "잘라내기(&T)",
         [](TRichEdit *e) {
             e->cut();
         }},
        {"Mui_Copy", "복사(&C)",
         [](TRichEdit *e) {
             e->copy();
         }},
        {"Mui_Paste", "붙여넣기(&P)",
         [](TRichEdit *e) {
             e->paste();
         }},
        {"Mui_Delete", "삭제(&D)",
         [](TRichEdit *e) {
             e->textCursor().removeSelectedText();
         }},
        {"Mui_SelectAll", "모두 선택(&A)",
         [](TRichEdit *e) {
             e->selectAll();
         }},
    };
    for (const auto &item : items) {
        QAction *action = Pmu_Edit->addAction(QString::fromUtf8(item.caption));
        action->setObjectName(QLatin1String(item.name));
        // run is copied into the lambda because items is gone when this method returns. The editor
        // is unlocked first, since losing the focus may have left it read-only.
        connect(action, &QAction::triggered, this, [this, run = item.run] {
            FEditor->SetReadOnly(false);
            run(FEditor);
        });
    }
}

void TComposerEditorTools::ShowEditMenu(const QPoint &globalPos)
{
    // An embedded object under the selection has no menu.
    const QTextCursor cursor = FEditor->textCursor();
    if (cursor.hasSelection() && cursor.selectedText().contains(QChar::ObjectReplacementCharacter))
        return;
    Pmu_Edit->popup(globalPos);
}

void TComposerEditorTools::MImg_EmoticonClick()
{
    auto *picker = new TFrm_Emoticon(
        FWindow, [this](const QString &code) { return EmoticonSelected(code); }, FMain);
    picker->PlaceAbove(MImg_Emoticon, ToolBar);
    picker->show();
}

// Returns the composer's window after inserting; an empty code inserts nothing and returns null.
QWidget *TComposerEditorTools::EmoticonSelected(const QString &code)
{
    if (code.isEmpty())
        return nullptr;
    TEmoticon::InsertEmoticonByCode(FEditor, code);
    return FWindow;
}

void TComposerEditorTools::MImg_URLClick()
{
    QStringList urls;
    for (const QString &url : WebPages())
        if (url.startsWith(QLatin1String("http://")))
            urls << url;
    if (urls.size() == 1) {
        InsertUrl(urls.front());
        return;
    }
    if (urls.size() < 2)
        return;
    // popup returns at once, so the entries must live on until one is chosen; they are cleared
    // only at the next click that finds several addresses.
    popmenuIeURL->clear();
    for (const QString &url : urls) {
        QAction *item = popmenuIeURL->addAction(url.trimmed());
        connect(item, &QAction::triggered, this, [this, text = url.trimmed()] { InsertUrl(text); });
    }
    popmenuIeURL->popup(MImg_URL->mapToGlobal(QPoint(0, MImg_URL->height())));
}

void TComposerEditorTools::InsertUrl(const QString &url)
{
    // The blanks keep the address apart from the text around it; for an empty url only blanks
    // remain and nothing is inserted.
    const QString text = QLatin1Char(' ') + url + QLatin1Char(' ');
    if (text.trimmed().isEmpty())
        return;
    // textCursor gives a copy, so the moved cursor is set back to put the caret after the address.
    // insertText replaces a selection, and its newline begins a new paragraph.
    QTextCursor cursor = FEditor->textCursor();
    cursor.insertText(QStringLiteral("\n") + text);
    FEditor->setTextCursor(cursor);
    FEditor->setFocus();
}

void TComposerEditorTools::MImg_MemoClick()
{
    QTextDocument *document = FEditor->document();
    // Makes the text end in a blank paragraph before its RTF is taken. This edits the composer's
    // own document, but a second click finds the last block blank and adds none.
    if (!document->lastBlock().text().trimmed().isEmpty()) {
        QTextCursor end(document);
        end.movePosition(QTextCursor::End);
        end.insertBlock();
    }
    if (FMain)
        FMain->StartMemoPlugIn(TCommonClass::MakeUniqueCode().toUtf8(), 1, FEditor->Rtf());
}

void TComposerEditorTools::UpdateSizeText()
{
    // While the editor is disabled the label keeps its last text.
    if (!FEditor->isEnabled())
        return;
    Lbl_ContentsSize->setText(SizeText(chatlines::AnsiLength(FEditor->PlainText())));
}

void TComposerEditorTools::WindowShown()
{
    FontBar->ShowFont(FWindow->font().family());
}

bool TComposerEditorTools::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FWindow && event->type() == QEvent::Show) {
        WindowShown();
    } else if (watched == FEditor) {
        switch (event->type()) {
        case QEvent::FocusIn:
            FEditor->SetReadOnly(false);
            break;
        case QEvent::FocusOut:
            // Text changes only while the editor has the focus; a menu of its own keeps it open.
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
                FEditor->SetReadOnly(true);
            break;
        case QEvent::KeyPress: {
            // The filter runs before the editor handles the key, so the unlock and the format
            // below already apply to this keystroke.
            FEditor->SetReadOnly(false);
            // A banned-word mark must not spread into what is typed next.
            QTextCharFormat typing = FEditor->currentCharFormat();
            typing.setBackground(Qt::NoBrush);
            FEditor->setCurrentCharFormat(typing);
            break;
        }
        default:
            break;
        }
    }
    // The base filter returns false, so the watched events still reach the editor and the window.
    return QObject::eventFilter(watched, event);
}
