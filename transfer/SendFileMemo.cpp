/*
 * A plain-text edit whose state hangs on FPlaceholder: while it is set, the text on screen is only
 * a hint and MemoText returns nothing. The event filter or SetMemo ends that state through
 * ClearPlaceholder, and it doesn't come back. From then on the textChanged handler enforces the
 * length limit, however the text got in.
 */
#include "transfer/SendFileMemo.h"

#include "core/CommonClass.h"
#include "protocol/MainWindowServices.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTextCharFormat>
#include <QTextCursor>

namespace {
const QString PlaceholderText = QStringLiteral("메시지를 입력하세요.");
}

TSendFileMemo::TSendFileMemo(QWidget *parent, MainWindowServices *main)
    : QTextEdit(parent)
{
    setObjectName(QStringLiteral("MREdt_Contents"));
    setAcceptRichText(false);
    setFixedHeight(48);
    setContextMenuPolicy(Qt::CustomContextMenu);
    installEventFilter(this);
    // Key presses reach the edit itself but mouse presses reach its viewport, so both need the
    // filter.
    viewport()->installEventFilter(this);
    setTextColor(Qt::gray);
    setPlainText(PlaceholderText);
    // Tag mirrors the placeholder state: 0 while it shows, 1 once it is cleared.
    setProperty("Tag", 0);
    connect(this, &QWidget::customContextMenuRequested, this, [this, main](const QPoint &at) {
        if (main)
            main->PopupEditMenu(this, true, mapToGlobal(at));
    });
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (FPlaceholder)
            return;
        const QString text = toPlainText();
        if (text.size() > MaxMemo) {
            // This fires textChanged again. With 305 characters the first pass cuts to 300 and the
            // nested one finds nothing to do. The cursor jumps to the start, so it is put back at
            // the end.
            setPlainText(text.left(MaxMemo));
            moveCursor(QTextCursor::End);
        }
    });
}

void TSendFileMemo::ClearPlaceholder()
{
    // Runs on every key press and click; without this test the second one would erase what the
    // user typed.
    if (!FPlaceholder)
        return;
    FPlaceholder = false;
    clear();
    setTextColor(palette().color(QPalette::Text));
    setProperty("Tag", 1);
}

QString TSendFileMemo::MemoText() const
{
    return FPlaceholder ? QString() : toPlainText();
}

void TSendFileMemo::SetMemo(const QString &text)
{
    if (text.isEmpty())
        return;
    ClearPlaceholder();
    setPlainText(text.left(MaxMemo));
}

// Both sides are upper-cased, so "bad" becomes "*BAD*" and is found in "Not Bad". The loop goes on
// after a hit so that the other words get marked too.
bool TSendFileMemo::CheckBannedWords(const QString &bannedWords)
{
    if (bannedWords.trimmed().isEmpty())
        return true;
    const QString memo = MemoText().trimmed().toUpper();
    bool found = false;
    for (const QString &item : bannedWords.split(QLatin1Char(','))) {
        const QString word = item.trimmed().toUpper();
        if (word.isEmpty() || !TCommonClass::MatchWildcard(memo, QLatin1Char('*') + word + QLatin1Char('*')))
            continue;
        found = true;
        QTextCursor cursor(document());
        // Each search starts from the previous match and ends with a null cursor; find ignores
        // case by default, in line with the test above.
        while (!(cursor = document()->find(item.trimmed(), cursor)).isNull()) {
            QTextCharFormat mark;
            mark.setBackground(Qt::yellow);
            cursor.mergeCharFormat(mark);
        }
    }
    return !found;
}

bool TSendFileMemo::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress)
        ClearPlaceholder();
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->matches(QKeySequence::Paste)) {
        // Only the text of the clipboard.
        insertPlainText(QApplication::clipboard()->text());
        // Stops the edit's own paste, which would insert the clipboard a second time.
        return true;
    }
    return QTextEdit::eventFilter(watched, e);
}
