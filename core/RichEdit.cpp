/*
 * Implements a text edit that exchanges its content as RTF, plain text or pictures, limits its
 * length for user input and opens links on a click. Programmatic calls edit through a copy of the
 * text cursor and set it back, while typing, input methods and pasting first ask Room how much
 * still fits. Attributes travel through TTextAttributes, which converts to and from Qt's character
 * formats. FindLinks is the single source for links: the highlighter underlines what it finds, and
 * LinkAt uses it for the mouse cursor and for clicks.
 */
#include "core/RichEdit.h"

#include "core/CommonClass.h"
#include "core/Rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

namespace {

// Links are shown, not stored: they underline on the layout only, so the text the edit writes
// out stays as the user formatted it.
class LinkHighlighter : public QSyntaxHighlighter
{
public:
    // The document becomes the parent and deletes the highlighter with itself.
    explicit LinkHighlighter(QTextDocument *document)
        : QSyntaxHighlighter(document)
    {
        FLink.setFontUnderline(true);
        FLink.setForeground(QColor(0, 0, 255));
    }

protected:
    // Qt calls this for one block at a time, and FindLinks counts from the start of the text it is
    // given, so its positions can be used directly.
    void highlightBlock(const QString &text) override
    {
        if (text.size() < 4)
            return;
        for (const TRichEdit::TLink &link : TRichEdit::FindLinks(text))
            setFormat(link.Start, link.Length, FLink);
    }

private:
    QTextCharFormat FLink;
};

QString Normalised(QString text)
{
    // The pair must be replaced before the single character; otherwise "\r\n" would end up as two
    // line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

// An empty name, a size of 0 or less and an invalid colour are left out of the format, so merging
// it keeps what the text has. The four styles are always set, so false switches a style off.
QTextCharFormat TTextAttributes::ToFormat() const
{
    QTextCharFormat format;
    if (!Name.isEmpty())
        format.setFontFamilies(QStringList{Name});
    if (Size > 0)
        format.setFontPointSize(Size);
    if (Color.isValid())
        format.setForeground(Color);
    format.setFontWeight(Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(Italic);
    format.setFontUnderline(Underline);
    format.setFontStrikeOut(StrikeOut);
    return format;
}

// The reverse of ToFormat: whatever the format does not state is taken from base, except the
// colour, which then keeps its default.
TTextAttributes TTextAttributes::FromFormat(const QTextCharFormat &format, const QFont &base)
{
    TTextAttributes a;
    a.Name = format.fontFamilies().toStringList().value(0);
    if (a.Name.isEmpty())
        a.Name = base.family();
    // fontPointSize returns 0 when the format sets no size.
    a.Size = format.fontPointSize() > 0 ? format.fontPointSize() : base.pointSizeF();
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        a.Color = format.foreground().color();
    // Any weight above Medium counts as bold, so DemiBold does too, and ToFormat turns it into
    // Bold.
    a.Bold = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() > QFont::Medium : base.bold();
    a.Italic = format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic() : base.italic();
    // Underlining can be recorded under either property, so both are tested before falling back to
    // the base font.
    a.Underline = format.hasProperty(QTextFormat::FontUnderline) || format.hasProperty(QTextFormat::TextUnderlineStyle)
                      ? format.fontUnderline()
                      : base.underline();
    a.StrikeOut = format.hasProperty(QTextFormat::FontStrikeOut) ? format.fontStrikeOut() : base.strikeOut();
    return a;
}

TRichEdit::TRichEdit(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    // Lines break between words only: breaking a word anywhere costs the layout time that grows
    // with the square of an unbroken run, and one note of a megabyte of brackets would freeze the
    // window. A longer word runs past the edge and the view scrolls.
    setWordWrapMode(QTextOption::WordWrap);
    // Without tracking, move events come only while a button is held, and mouseMoveEvent could not
    // show the hand over a link.
    viewport()->setMouseTracking(true);
    new LinkHighlighter(document());
}

QByteArray TRichEdit::Rtf() const
{
    return Rtf::Write(*document());
}

// Replaces the whole content. The result is the reader's Rich flag, not a sign of success.
bool TRichEdit::SetRtf(const QByteArray &rtf)
{
    clear();
    QTextCursor cursor(document());
    const bool rich = Rtf::Read(cursor, rtf, Rtf::Mode::Document).Rich;
    // Puts the caret at the start, so the edit does not stay at the end of what was just read.
    cursor.movePosition(QTextCursor::Start);
    setTextCursor(cursor);
    return rich;
}

bool TRichEdit::InsertRtf(const QByteArray &rtf)
{
    // textCursor() returns a copy, so the caret moves only when the cursor is set back after
    // reading.
    QTextCursor cursor = textCursor();
    const bool rich = Rtf::Read(cursor, rtf, Rtf::Mode::Selection).Rich;
    setTextCursor(cursor);
    return rich;
}

QString TRichEdit::PlainText() const
{
    return TextOf(document());
}

// Collects the text block by block with "\r\n" between blocks and none after the last: blocks "a"
// and "b" give "a\r\nb". A null document gives an empty string, and pictures are left out unless
// pictureText supplies a text for them.
QString TRichEdit::TextOf(const QTextDocument *document,
                          const std::function<QString(const QTextImageFormat &)> &pictureText)
{
    QString result;
    if (!document)
        return result;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block != document->begin())
            result += QStringLiteral("\r\n");
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                // Neighbouring pictures of one format share a fragment: one text per picture.
                if (pictureText)
                    for (int i = 0; i < fragment.length(); ++i)
                        result += pictureText(format.toImageFormat());
                continue;
            }
            QString text = fragment.text();
            // Placeholder characters of embedded objects are not text and are dropped.
            text.remove(QChar::ObjectReplacementCharacter);
            // A line separator is a break inside one block and is written out like a break between
            // blocks.
            text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
            result += text;
        }
    }
    return result;
}

// With a selection it describes the first selected character; otherwise the format that the next
// typed text will get.
TTextAttributes TRichEdit::SelAttributes() const
{
    const QTextCursor cursor = textCursor();
    QTextCharFormat format = currentCharFormat();
    if (cursor.hasSelection()) {
        QTextCursor first(document());
        // charFormat describes the character before the cursor, hence the + 1: for a selection
        // from 5 to 9, position 6 gives the character at 5.
        first.setPosition(cursor.selectionStart() + 1);
        format = first.charFormat();
    }
    return TTextAttributes::FromFormat(format, document()->defaultFont());
}

// Merges rather than replaces, so an unset name, size or colour leaves that of a mixed selection
// alone. Without a selection, the change applies to what is typed next.
void TRichEdit::SetSelAttributes(const TTextAttributes &attributes)
{
    QTextCharFormat format = attributes.ToFormat();
    if (attributes.Name.isEmpty())
        format.clearProperty(QTextFormat::FontFamilies);
    mergeCurrentCharFormat(format);
}

void TRichEdit::SetSelFontName(const QString &name)
{
    QTextCharFormat format;
    format.setFontFamilies(QStringList{name});
    mergeCurrentCharFormat(format);
}

void TRichEdit::SetSelSize(qreal points)
{
    QTextCharFormat format;
    format.setFontPointSize(points);
    // A size of 0 or less is ignored, since it is no usable font size.
    if (points > 0)
        mergeCurrentCharFormat(format);
}

void TRichEdit::SetSelColor(const QColor &color)
{
    QTextCharFormat format;
    format.setForeground(color);
    if (color.isValid())
        mergeCurrentCharFormat(format);
}

// Sets all four styles together, so a caller that changes one must pass the current state of the
// others. Font, size and colour are untouched.
void TRichEdit::SetSelStyle(bool bold, bool italic, bool underline, bool strikeOut)
{
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(italic);
    format.setFontUnderline(underline);
    format.setFontStrikeOut(strikeOut);
    mergeCurrentCharFormat(format);
}

// Replaces a selection, if there is one. The length limit is not applied here; it holds for input
// by the user.
void TRichEdit::InsertText(const QString &text, const TTextAttributes &attributes)
{
    QTextCursor cursor = textCursor();
    cursor.insertText(Normalised(text), attributes.ToFormat());
    setTextCursor(cursor);
}

void TRichEdit::InsertPicture(const QImage &picture, int tag)
{
    if (picture.isNull())
        return;
    QTextCursor cursor = textCursor();
    // Taken before the insertion, so it is the format of the surrounding text and can be restored
    // afterwards.
    const QTextCharFormat text = TextFormatOf(cursor.charFormat());
    // The cache key identifies the image data, so different pictures get different resource names,
    // while unchanged copies of one picture share a name.
    InsertPicture(cursor, picture, QStringLiteral("picture:%1").arg(picture.cacheKey()), tag, text);
    setTextCursor(cursor);
    // What is typed next is text again.
    setCurrentCharFormat(text);
}

void TRichEdit::InsertPicture(QTextCursor &cursor, const QImage &picture, const QString &name, int tag,
                              const QTextCharFormat &format)
{
    // Stored under its name again each time: a picture renewed under the same name shows anew.
    cursor.document()->addResource(QTextDocument::ImageResource, QUrl(name), picture);
    cursor.insertImage(PictureFormat(picture.size(), name, tag, format));
}

QTextImageFormat TRichEdit::PictureFormat(const QSize &size, const QString &name, int tag,
                                          const QTextCharFormat &format)
{
    QTextImageFormat image;
    // The text's format goes in first and the picture's own properties after it, so the latter win
    // where both set the same one.
    image.merge(format);
    image.setObjectType(QTextFormat::ImageObject);
    image.setName(name);
    image.setWidth(size.width());
    image.setHeight(size.height());
    // A negative tag means no tag and is not stored; PictureTag then returns -1 for the picture.
    if (tag >= 0)
        image.setProperty(Rtf::PictureTagProperty, tag);
    return image;
}

// Gives -1 for anything without a usable tag: text, an untagged picture, or a property that is not
// a number of 0 or more.
int TRichEdit::PictureTag(const QTextFormat &format)
{
    if (!format.isImageFormat() || !format.hasProperty(Rtf::PictureTagProperty))
        return -1;
    bool ok = false;
    const int tag = format.property(Rtf::PictureTagProperty).toInt(&ok);
    return ok && tag >= 0 ? tag : -1;
}

QTextCharFormat TRichEdit::TextFormatOf(const QTextCharFormat &format)
{
    // A caret right behind a picture reports the picture's format.
    QTextCharFormat text = format;
    if (text.isImageFormat()) {
        // Removes what marks the format as a picture and keeps font and colour. ObjectType has to
        // go as well, since isImageFormat depends on it.
        for (int property : {int(QTextFormat::ImageName), int(QTextFormat::ImageWidth), int(QTextFormat::ImageHeight),
                             int(QTextFormat::ImageTitle), int(QTextFormat::ImageAltText), Rtf::PictureTagProperty,
                             int(QTextFormat::ObjectType)})
            text.clearProperty(property);
    }
    return text;
}

void TRichEdit::SetReadOnly(bool value)
{
    setReadOnly(value);
    // Must follow setReadOnly, which sets interaction flags of its own. Here they are replaced to
    // allow selecting with the keyboard too; for false, Qt's editing flags stay.
    if (value)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

// Returns the links in order of appearance, with positions counted in the given text.
QList<TRichEdit::TLink> TRichEdit::FindLinks(const QString &text)
{
    // The look-behind refuses a prefix in the middle of a word, path or mail address. Picture
    // placeholders and line separators end a link just as white space does.
    static const QRegularExpression pattern(
        QStringLiteral("(?<![\\w@./-])(https?://|mailto:|www\\.)[^\\s<>\"\\x{FFFC}\\x{2028}]+"),
        QRegularExpression::CaseInsensitiveOption);
    QList<TLink> links;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString url = match.captured(0);
        // Sentence punctuation and an unopened closing bracket behind an address are not part of it.
        // The brackets are counted once and followed as the end moves back, so a long tail stays cheap.
        qsizetype opened = url.count(QLatin1Char('(')), closed = url.count(QLatin1Char(')'));
        qsizetype squareOpened = url.count(QLatin1Char('[')), squareClosed = url.count(QLatin1Char(']'));
        qsizetype end = url.size();
        while (end > 0) {
            const QChar last = url.at(end - 1);
            // A closing bracket is cut only while there are more closing than opening ones. A tail
            // "(y))." loses the stop and one bracket, then keeps "(y)" because the counts are
            // equal.
            const bool unopened = (last == QLatin1Char(')') && opened < closed) ||
                                  (last == QLatin1Char(']') && squareOpened < squareClosed);
            if (!QStringLiteral(".,;:!?'\"").contains(last) && !unopened)
                break;
            if (last == QLatin1Char(')'))
                --closed;
            else if (last == QLatin1Char(']'))
                --squareClosed;
            --end;
        }
        url.truncate(end);
        if (url.size() <= match.capturedLength(1))
            continue;
        TLink link;
        link.Start = int(match.capturedStart(0));
        link.Length = int(url.size());
        // The added scheme is only in Url. Start and Length cover the text as displayed, which the
        // highlighter and LinkAt need.
        link.Url = match.captured(1).compare(QLatin1String("www."), Qt::CaseInsensitive) == 0
                       ? QStringLiteral("http://") + url
                       : url;
        links << link;
    }
    return links;
}

// Takes a point in viewport coordinates and returns an empty string when no link is there.
QString TRichEdit::LinkAt(const QPoint &point) const
{
    // The layout counts from the top left of the document, so the scrolled distance is added.
    const QPointF at = QPointF(point) + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int position = document()->documentLayout()->hitTest(at, Qt::ExactHit);
    if (position < 0)
        return {};
    const QTextBlock block = document()->findBlock(position);
    const int offset = position - block.position();
    // The end is included because hitTest gives a caret position: the right half of the last
    // character yields the position behind it.
    for (const TLink &link : FindLinks(block.text()))
        if (offset >= link.Start && offset <= link.Start + link.Length)
            return link.Url;
    return {};
}

// The number of characters the user may still enter, with INT_MAX standing for no limit.
int TRichEdit::Room() const
{
    if (FMaxLength <= 0)
        return INT_MAX;
    const QTextCursor cursor = textCursor();
    // characterCount includes the final block end, hence the - 1, and a selection counts as free
    // because input replaces it. With a limit of 100, a count of 96 and 10 selected, 85 are used
    // and 15 remain.
    const int used = document()->characterCount() - 1 - (cursor.selectionEnd() - cursor.selectionStart());
    return qMax(0, FMaxLength - used);
}

bool TRichEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source && source->hasText();
}

void TRichEdit::insertFromMimeData(const QMimeData *source)
{
    // Only the text comes in, in the attributes at the caret: no formatting, pictures or objects.
    if (!source || !source->hasText() || isReadOnly())
        return;
    // Line breaks are unified before the cut, so each counts as one character. Text that is too
    // long is shortened, not refused.
    const QString text = Normalised(source->text()).left(Room());
    if (text.isEmpty())
        return;
    QTextCursor cursor = textCursor();
    // Behind a picture the caret has the picture's format, which must not pass to the inserted
    // text.
    cursor.insertText(text, TextFormatOf(cursor.charFormat()));
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TRichEdit::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    // Enter counts as typing because it adds a character to the document. Shortcuts and keys such
    // as Backspace are not typing, so they still work when the edit is full.
    const bool typing = !text.isEmpty() && (text[0].isPrint() || text[0] == QLatin1Char('\r')) &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typing && !isReadOnly() && Room() < text.size()) {
        // Accepted, so the refused key does not travel on to the parent widget.
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void TRichEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (FMaxLength > 0 && event->commitString().size() > Room()) {
        // The committed text is cut to what fits, while the text still being composed, its
        // attributes and the replacement range are passed on unchanged.
        QInputMethodEvent cut(event->preeditString(), event->attributes());
        cut.setCommitString(event->commitString().left(Room()), event->replacementStart(), event->replacementLength());
        QTextEdit::inputMethodEvent(&cut);
        return;
    }
    QTextEdit::inputMethodEvent(event);
}

void TRichEdit::mousePressEvent(QMouseEvent *event)
{
    // Kept for mouseReleaseEvent, which compares it with the release point to tell a click from a
    // drag.
    FPressedAt = event->position().toPoint();
    QTextEdit::mousePressEvent(event);
}

void TRichEdit::mouseMoveEvent(QMouseEvent *event)
{
    QTextEdit::mouseMoveEvent(event);
    // While a button is held the user may be selecting, so the cursor shape is left alone.
    if (event->buttons() != Qt::NoButton)
        return;
    const bool overLink = !LinkAt(event->position().toPoint()).isEmpty();
    viewport()->setCursor(overLink ? Qt::PointingHandCursor : isReadOnly() ? Qt::ArrowCursor : Qt::IBeamCursor);
}

void TRichEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    // The distance is |dx| + |dy|: with a drag distance of 10, a move by 3 and 4 is still a click,
    // one by 8 and 5 is not.
    const QPoint at = event->position().toPoint();
    // A click opens a link; a drag that selects does not.
    if (event->button() != Qt::LeftButton || (at - FPressedAt).manhattanLength() >= QApplication::startDragDistance())
        return;
    const QString url = LinkAt(at);
    if (!url.isEmpty())
        TCommonClass::OpenURL(url);
}
