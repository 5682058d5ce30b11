/*
 * Splits XML-RPC bytes into tags and raw text for the value reader, working on a view of the
 * caller's data, which must outlive the lexer. One position, FAt, is the state the methods share:
 * PeekTag moves it over white space and markup only, while ReadTag and ReadContent consume what
 * they return. Where leading white space counts, ReadContent has to run before a tag method skips
 * it. Malformed input ends in XmlRpcError, which throws.
 */
#include "remote/Lib/RmtXmlRpcLexer.h"

#include "remote/Lib/RmtErrors.h"
#include "remote/Lib/RmtTextForms.h"
#include "remote/Lib/RmtWireText.h"

namespace {

bool isWhite(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

QByteArrayView trimControl(QByteArrayView text)
{
    // The cast keeps UTF-8 bytes from 0x80 up from comparing as negative where char is signed;
    // they would be cut off as control characters.
    while (!text.isEmpty() && std::uint8_t(text.front()) < 33)
        text = text.sliced(1);
    while (!text.isEmpty() && std::uint8_t(text.back()) < 33)
        text.chop(1);
    return text;
}

} // namespace

void XmlRpcError(const QString &text)
{
    throw ERmtInfo(QStringLiteral("XML-RPC Error: ") + text);
}

QString XmlQuote(QByteArrayView text)
{
    return RmtWireText::Quoted(text);
}

void TRmtXmlLexer::SkipWhite()
{
    while (FAt < FData.size() && isWhite(FData[FAt]))
        ++FAt;
}

void TRmtXmlLexer::SkipMarkup()
{
    // Order matters: "<!--" has to be tried before "<!", or a comment would end at the first ">"
    // inside it.
    static const struct
    {
        const char *open;
        const char *close;
    } skipped[] = {{"<!--", "-->"}, {"<?", "?>"}, {"<!", ">"}};
    for (;;) {
        SkipWhite();
        const QByteArrayView rest = FData.sliced(FAt);
        bool found = false;
        for (const auto &markup : skipped) {
            if (!rest.startsWith(markup.open))
                continue;
            // Searching past the opening keeps "<!-->" from closing with its own dashes.
            const qsizetype end = rest.indexOf(markup.close, qsizetype(qstrlen(markup.open)));
            if (end < 0)
                XmlRpcError(
                    QStringLiteral("Tag closing \"%1\" expected, but missing.").arg(QLatin1StringView(markup.close)));
            FAt += end + qsizetype(qstrlen(markup.close));
            found = true;
            break;
        }
        if (!found)
            return;
    }
}

bool TRmtXmlLexer::AtEnd()
{
    SkipMarkup();
    return FAt >= FData.size();
}

bool TRmtXmlLexer::AtTag()
{
    SkipMarkup();
    return FAt < FData.size() && FData[FAt] == '<';
}

qsizetype TRmtXmlLexer::TagEnd(qsizetype from) const
{
    const qsizetype end = FData.sliced(from).indexOf('>');
    if (end < 0)
        XmlRpcError(QStringLiteral("Tag closing \">\" expected, but missing."));
    return from + end;
}

std::optional<TRmtXmlLexer::Tag> TRmtXmlLexer::PeekTag()
{
    if (!AtTag())
        return std::nullopt;
    const qsizetype end = TagEnd(FAt + 1);
    QByteArrayView text = trimControl(FData.sliced(FAt + 1, end - FAt - 1));
    Tag tag;
    // White space next to the slash is dropped: "nil /" becomes "nil/", "/ value" becomes
    // "/value".
    if (text.endsWith('/')) {
        tag.name = trimControl(text.chopped(1)).toByteArray() + '/';
    } else if (text.startsWith('/')) {
        tag.name = '/' + trimControl(text.sliced(1)).toByteArray();
    } else {
        tag.name = text.toByteArray();
    }
    tag.upper = RmtText::FoldAscii(tag.name);
    return tag;
}

TRmtXmlLexer::Tag TRmtXmlLexer::ReadTag()
{
    SkipMarkup();
    if (FAt >= FData.size())
        XmlRpcError(QStringLiteral("Tag opening \"<\" expected, but missing."));
    if (FData[FAt] != '<') {
        XmlRpcError(
            QStringLiteral("Tag opening \"<\" expected, but \"%1\" found.").arg(XmlQuote(FData.sliced(FAt, 1))));
    }
    // The "<" was checked above, so PeekTag has a tag to give; it leaves FAt on that "<".
    Tag tag = *PeekTag();
    FAt = TagEnd(FAt + 1) + 1;
    return tag;
}

QByteArrayView TRmtXmlLexer::ReadContent()
{
    const qsizetype end = FData.sliced(FAt).indexOf('<');
    if (end < 0)
        XmlRpcError(QStringLiteral("Tag opening \"<\" expected, but missing."));
    const QByteArrayView content = FData.sliced(FAt, end);
    FAt += end;
    return content;
}
