/*
 * Appends stored chat lines to the end of a text view, choosing the layout by each line's
 * ContentsType. WritePage calls Write for each line, collects the dates it returns and then has
 * the new text searched for links. FLastSpeaker carries over from line to line and page to page,
 * so a page that goes on with the same speaker does not repeat the name. Call Clear before showing
 * another dialog, or its first speaker line may be left out.
 */
#include "history/DialogTranscript.h"
#include "history/DocumentLinks.h"

#include "core/Cp949.h"
#include "core/Emoticon.h"
#include "core/Rtf.h"
#include "history/HistoryPictures.h"
#include "history/StoredNote.h"
#include "protocol/ColorText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

QTextCharFormat Font(const QColor &colour)
{
    QTextCharFormat format;
    format.setFont(QFont(QStringLiteral("굴림"), 9));
    format.setForeground(colour);
    format.setBackground(Qt::white);
    return format;
}

QTextCharFormat SpeakerFont()
{
    return Font(QColor(89, 188, 225));
}

QTextCharFormat NoticeFont()
{
    return Font(QColor(207, 0, 207));
}

QTextCharFormat HeaderFont(const THeaderFont &font)
{
    QTextCharFormat format;
    // A point size must be above zero, so a missing name or size falls back to the default face or
    // 9 points.
    QFont face(font.Name.isEmpty() ? QStringLiteral("굴림") : font.Name, font.Size > 0 ? font.Size : 9);
    face.setBold(font.Style & FontBold);
    face.setItalic(font.Style & FontItalic);
    face.setUnderline(font.Style & FontUnderline);
    face.setStrikeOut(font.Style & FontStrikeOut);
    format.setFont(face);
    format.setForeground(ColorText::ToQColor(font.Color));
    return format;
}

} // namespace

DialogTranscript::DialogTranscript(QTextEdit *edit)
    : FEdit(edit)
{}

void DialogTranscript::Clear()
{
    FEdit->clear();
    FLastSpeaker.clear();
}

void DialogTranscript::NewParagraph(int indentPoints)
{
    QTextCursor cursor(FEdit->document());
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat block;
    // Points to pixels at the screen's 96 dots per inch.
    block.setLeftMargin(indentPoints * 96.0 / 72.0);
    // An empty document already has one block; inserting another would leave a blank line at the
    // top.
    if (FEdit->document()->isEmpty())
        cursor.setBlockFormat(block);
    else
        cursor.insertBlock(block);
    // Write fetches the view's cursor after this call, so it must stand in the new paragraph.
    FEdit->setTextCursor(cursor);
}

QString DialogTranscript::Write(const THistoryPacketData &line, const QString &speakerText, bool legacy)
{
    if (line.Packet.isEmpty())
        return {};
    auto speakerLine = [&] {
        NewParagraph(0);
        QTextCursor cursor = FEdit->textCursor();
        cursor.insertText(speakerText, SpeakerFont());
    };
    auto bullet = [&] {
        NewParagraph(4);
        QTextCursor cursor = FEdit->textCursor();
        cursor.insertImage(HistoryPictures::IL_Dot().value(0).toImage());
        cursor.insertText(QStringLiteral(" "), SpeakerFont());
        return cursor;
    };
    // An undecodable note returns before anything is drawn, leaving both the view and the last
    // speaker as they were.
    if (line.ContentsType == "P") {
        const TStoredNote note = StoredNote::Decode(line.Packet, legacy);
        if (!note.Valid)
            return {};
        const QString speaker = Cp949::toUnicode(note.Packet.SenderID);
        if (speaker != FLastSpeaker)
            speakerLine();
        QTextCursor cursor = bullet();
        TEmoticon::CodesToPictures(cursor, HeaderFont(note.Header.Font), note.Body);
        FLastSpeaker = speaker;
        return note.Header.Date;
    }
    if (line.ContentsType == "F") {
        NewParagraph(0);
        QTextCursor cursor = FEdit->textCursor();
        TEmoticon::CodesToPictures(cursor, NoticeFont(), Rtf::PlainText(line.Packet));
        // No speaker line is written here, yet the sender becomes the last speaker: a chat line by
        // the same sender that follows gets none either.
        FLastSpeaker = Cp949::toUnicode(line.SenderID);
        return {};
    }
    if (line.ContentsType == "I") {
        // FLastSpeaker is read but not set, so a chat line that follows still compares with the
        // earlier speaker.
        if (Cp949::toUnicode(line.SenderID) != FLastSpeaker)
            speakerLine();
        QTextCursor cursor = bullet();
        // Stored as rich text from a file: only its plain text is shown.
        cursor.insertText(Rtf::PlainText(line.Packet), SpeakerFont());
        return {};
    }
    return {};
}

DialogTranscript::Page DialogTranscript::WritePage(const QStringList &speakerTexts,
                                                   const QList<THistoryPacketData> &lines, bool legacy)
{
    Page page;
    // The count includes the final paragraph mark: a document holding "abc" counts 4, so new text
    // starts at 3.
    const int start = FEdit->document()->characterCount() - 1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString date = Write(lines[i], speakerTexts.value(i), legacy);
        // Lines without a date leave the page's dates alone; a single dated line sets both first
        // and last.
        if (date.isEmpty())
            continue;
        if (page.FirstDate.isEmpty())
            page.FirstDate = date;
        page.LastDate = date;
    }
    DocumentLinks::Mark(*FEdit->document(), qMax(0, start));
    return page;
}
