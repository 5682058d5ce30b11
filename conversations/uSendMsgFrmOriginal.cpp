// The composer filled from a note it answers, forwards or opens again, and the attachments that
// note hands on.
#include "conversations/SendMsgAttachments.h"
#include "conversations/SendMsgOriginal.h"
#include "conversations/uSendMsgFrm.h"

#include "core/DisplayText.h"
#include "core/Emoticon.h"
#include "core/MTransparentRichEdit.h"
#include "protocol/ColorText.h"
#include "protocol/uMsgPacket.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTextCursor>

namespace {

// An empty font name falls back to 굴림 and a size of zero or less to 9 points. Style is a set of
// bits, each tested on its own, so bold and italic can hold together.
QTextCharFormat FormatOf(const THeaderFont &font)
{
    QTextCharFormat format;
    format.setFontFamilies({font.Name.isEmpty() ? QStringLiteral("굴림") : font.Name});
    format.setFontPointSize(font.Size > 0 ? font.Size : 9);
    format.setForeground(ColorText::ToQColor(font.Color));
    format.setFontWeight(font.Style & FontBold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(font.Style & FontItalic);
    format.setFontUnderline(font.Style & FontUnderline);
    format.setFontStrikeOut(font.Style & FontStrikeOut);
    return format;
}

} // namespace

// The unique code is settled first because the attachment entries are built with it. The source
// text then goes into the empty editor, and a reply puts its quote header and blank lines in front
// of it afterwards, working backwards from the source to the top.
void TFrm_SendMsg::LoadOriginalMsg(const TMsgPacket &Packet, const TMsgHeader &Header, const QString &Contents,
                                   bool Forward, bool Reply, bool Reopen, const TQuoteTexts &Texts)
{
    ForwardMode = Forward;
    if (Forward && !Packet.UniqueCode.isEmpty()) {
        // The forwarded attachments stay encrypted with the source note's code.
        UniqueCode = Packet.UniqueCode;
        Key = QString::fromUtf8(UniqueCode);
    }
    if (Header.InstructionMSG == QLatin1String("1"))
        Chk_Instruction->setChecked(true);

    MREdt_Contents->clear();
    const QTextCharFormat source = FormatOf(Header.Font);
    QTextCursor cursor(MREdt_Contents->document());
    cursor.setCharFormat(source);
    TEmoticon::CodesToPictures(cursor, source, Contents.isEmpty() ? Header.PlainMessage : Contents);

    // Reopen and Forward take precedence over Reply for the title and attachments: with Forward
    // and Reply both set the title gets "FW: ", yet the quote below is still added.
    if (Reopen || Forward) {
        int counter = TNoteAttachments::FirstId;
        for (const TSendAttach &entry : noteoriginal::Attachments(Header, Forward, SenderId, UniqueCode, counter))
            FAttachments->AddStoredEntry(entry.LocalPath, entry.ServerName, entry.Voice, entry.PassThrough);
        EditTitle->setText(Forward ? QStringLiteral("FW: ") + Header.Title : Header.Title);
    } else if (Reply) {
        EditTitle->setText(QStringLiteral("RE: ") + Header.Title);
    }

    if (Reply) {
        QTextCharFormat quote;
        quote.setFontFamilies({QStringLiteral("굴림")});
        quote.setFontPointSize(9);
        quote.setFontWeight(QFont::Normal);
        quote.setFontItalic(false);
        quote.setFontUnderline(false);
        quote.setFontStrikeOut(false);
        quote.setForeground(Qt::black);
        QTextCursor start(MREdt_Contents->document());
        // A fresh cursor stands at position 0, so the quote lands above the source text. Each \n
        // starts a new paragraph, hence the \r\n pairs are reduced first.
        start.insertText(noteoriginal::QuoteBlock(Texts).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), quote);
        QTextCharFormat own;
        own.setFont(ContentsFont);
        own.setForeground(ContentsColor);
        start.setPosition(0);
        // Inserted at 0 after the quote, the four line breaks push it down. The caret then returns
        // to 0 and takes the composer's own font and colour; otherwise typing could continue in
        // the quote's format.
        start.insertText(QStringLiteral("\n\n\n\n"), own);
        start.setPosition(0);
        start.setCharFormat(own);
        MREdt_Contents->setTextCursor(start);
        MREdt_Contents->setCurrentCharFormat(own);
    } else {
        // A new cursor stands at the start, so a long source opens at its first line.
        QTextCursor start(MREdt_Contents->document());
        MREdt_Contents->setTextCursor(start);
    }
}

void TFrm_SendMsg::AddAttachmentsTo(TMsgPacketSend &Packet) const
{
    // Entries go into the packet in list order, each with the name it has on the server; voice
    // clips are told apart from files only by the type code.
    for (const TAttachEntry &e : FAttachments->Entries())
        // The name only: the sender's folders are nobody else's business.
        Packet.AddAttach(DisplayText::FileNamePart(e.LocalPath.trimmed()), e.ServerName,
                         e.Voice ? QStringLiteral("V-1") : QStringLiteral("F-1"));
}
