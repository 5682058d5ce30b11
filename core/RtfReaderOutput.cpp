// The reader's output: text runs, paragraphs and pictures into the caller's document, or into
// the plain text of the plain pass.
#include "core/RtfReader.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <algorithm>

namespace RtfReading {

namespace {

// Control characters, paragraph separators and object marks never come from the text itself.
bool Unwanted(QChar c)
{
    // A newline falls in the control range and is dropped, so line breaks reach the output only by
    // other routes than this check. U+2028 is not in the list and passes through.
    const char16_t u = c.unicode();
    return (u < 0x20 && u != '\t') || u == 0x2029 || u == QChar::ObjectReplacementCharacter || u == 0xFFFE ||
           u == 0xFFFF;
}

} // namespace

void Reader::Emit(const QString &text)
{
    // This copy shares its data with the argument until removeIf changes it, so text with nothing
    // to remove is not duplicated.
    QString clean = text;
    if (std::any_of(text.begin(), text.end(), Unwanted))
        clean.removeIf(Unwanted);
    // Text that was all unwanted must leave before the pending break is written, or it would open
    // a paragraph with nothing in it.
    if (clean.isEmpty())
        return;
    EmitPendingBreak();
    if (IsPlain()) {
        FPlain += clean;
        return;
    }
    FCursor->insertText(clean, CharFormat(FState.Chars));
}

void Reader::EmitPendingBreak()
{
    if (!FBreakPending)
        return;
    FBreakPending = false;
    if (IsPlain())
        FPlain += QLatin1Char('\n');
    else
        FCursor->insertBlock();
}

void Reader::ParagraphMark()
{
    // Order matters here: the held run belongs to the paragraph being closed, so it goes out
    // first. A break still owed after that means this paragraph is empty, and it needs its block
    // before the format is applied. The new break is only noted, and later text or another mark
    // writes it.
    FlushRun();
    EmitPendingBreak();
    ApplyParagraph();
    FBreakPending = true;
}

void Reader::ApplyParagraph()
{
    // In a selection the paragraph at the caret keeps its own format.
    if (IsPlain() || (FMode == Rtf::Mode::Selection && FCursor->block().blockNumber() == FStartBlock))
        return;
    const ParaState &para = FState.Para;
    QTextBlockFormat format;
    format.setAlignment(para.Align == 1 ? Qt::AlignHCenter : para.Align == 2 ? Qt::AlignRight : Qt::AlignLeft);
    // The state holds twentieths, so an indent of 720 is set as 36.
    format.setTextIndent(para.FirstIndent / 20.0);
    format.setLeftMargin(para.LeftIndent / 20.0);
    FCursor->mergeBlockFormat(format);
}

void Reader::Finish()
{
    FlushRun();
    if (FBreakPending) {
        // A whole document's last paragraph mark closes it; in a selection it breaks the line.
        if (FMode == Rtf::Mode::Selection)
            EmitPendingBreak();
        FBreakPending = false;
    } else {
        // With no break pending, the last paragraph never met a mark that would have applied its
        // format, so it is applied here.
        ApplyParagraph();
    }
}

void Reader::CommitFont()
{
    if (FFontNumber < 0)
        return;
    // A number already in the table may be redefined even when the table is full, since the insert
    // then replaces an entry and adds none.
    if (!FFonts.contains(FFontNumber) && FFonts.size() >= FLimits.MaxFonts) {
        if (!IsPlain())
            Refuse(QStringLiteral("the font table has more than %1 fonts").arg(FLimits.MaxFonts));
    } else {
        Font font;
        if (FFontCharset == 129)
            font.Text = Codec::Cp949;
        else if (FFontCharset == 2)
            font.Text = Codec::Latin1;
        else
            font.Text = FAnsiCodePage == 1252 ? Codec::Windows1252 : Codec::Cp949;
        font.Family = Decode(FFontName, font.Text).trimmed();
        FFonts.insert(FFontNumber, font);
        FFormatCached = false;
    }
    // The entry is reset even when the plain pass dropped the font, so its name bytes cannot run
    // into the next one.
    FFontNumber = -1;
    FFontCharset = -1;
    FFontName.clear();
}

void Reader::CommitColor()
{
    if (FColors.size() >= FLimits.MaxColors) {
        if (!IsPlain())
            Refuse(QStringLiteral("the colour table has more than %1 colours").arg(FLimits.MaxColors));
    } else if (FRed < 0 && FGreen < 0 && FBlue < 0) {
        // An entry with no component given still takes a slot, because text refers to colours by
        // position.
        FColors.append(QColor()); // automatic
    } else {
        // Components left out count as 0, so red 255 alone gives 255, 0, 0.
        FColors.append(QColor(qMax(FRed, 0), qMax(FGreen, 0), qMax(FBlue, 0)));
    }
    FRed = FGreen = FBlue = -1;
    FFormatCached = false;
}

void Reader::FinishPicture()
{
    if (IsPlain())
        return;
    QImage image;
    QString error;
    switch (RtfPicture::Decode(FPicture, FLimits, FPixelsLeft, image, error)) {
    case RtfPicture::Result::Refused:
        Refuse(error);
        return;
    case RtfPicture::Result::Skipped:
        return;
    case RtfPicture::Result::Picture:
        break;
    }
    // The break waits until decoding has succeeded, so a skipped picture does not start a
    // paragraph.
    EmitPendingBreak();
    const RtfPicture::Data &p = FPicture;
    // A goal width of 1440 is 96 pixels, and a scale of 50 makes it 48. Without a positive goal
    // the image's own width is scaled instead.
    const qreal width = (p.GoalW > 0 ? p.GoalW / 15.0 : image.width()) * qBound(1, p.ScaleX, 1000) / 100.0;
    const qreal height = (p.GoalH > 0 ? p.GoalH / 15.0 : image.height()) * qBound(1, p.ScaleY, 1000) / 100.0;
    const QString name = QStringLiteral("rtfpict:%1").arg(image.cacheKey());
    // The format refers to the image by name only, so the resource is registered under that same
    // name before the image is inserted.
    FCursor->document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat format;
    format.merge(CharFormat(FState.Chars));
    format.setName(name);
    format.setWidth(qBound<qreal>(1, width, FLimits.MaxPictureSide));
    format.setHeight(qBound<qreal>(1, height, FLimits.MaxPictureSide));
    if (p.Tag >= 0 && p.Tag < 100)
        format.setProperty(Rtf::PictureTagProperty, p.Tag);
    FCursor->insertImage(format);
}

QTextCharFormat Reader::CharFormat(const CharState &chars)
{
    // The cache compares the character state alone. The font table, colour table and default font
    // also shape the result, so whatever changes one of them must clear FFormatCached, as
    // CommitFont and CommitColor do.
    if (FFormatCached && chars == FCachedChars)
        return FCachedFormat;
    QTextCharFormat format;
    const auto font = FFonts.constFind(chars.Font < 0 ? FDefaultFont : chars.Font);
    if (font != FFonts.constEnd() && !font->Family.isEmpty())
        format.setFontFamilies(QStringList{font->Family});
    format.setFontPointSize(chars.Size / 2.0);
    // Index 0, an index past the table and an automatic entry all leave the foreground unset, so
    // the document's own text colour applies.
    if (chars.Color > 0 && chars.Color < FColors.size() && FColors[chars.Color].isValid())
        format.setForeground(FColors[chars.Color]);
    format.setFontWeight(chars.Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(chars.Italic);
    format.setFontUnderline(chars.Underline);
    format.setFontStrikeOut(chars.Strike);
    FFormatCached = true;
    FCachedChars = chars;
    FCachedFormat = format;
    return format;
}

} // namespace RtfReading
