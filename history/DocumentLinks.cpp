/*
 * Scans the text block by block and merges link formatting over the addresses found; the
 * characters stay unchanged, so match offsets hold throughout.
 */
#include "history/DocumentLinks.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace DocumentLinks {

void Mark(QTextDocument &document, int position)
{
    static const QRegularExpression address(QStringLiteral(R"((?:(?:https?|ftp)://|mailto:|www\.)[^\s<>"]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    // The block containing position is scanned from its start, so addresses earlier in that block
    // are marked too.
    for (QTextBlock block = document.findBlock(position); block.isValid(); block = block.next()) {
        const QString text = block.text();
        auto matches = address.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            QString target = match.captured();
            // Closing punctuation after an address belongs to the sentence.
            while (!target.isEmpty() && QStringLiteral(".,;:!?)'").contains(target.back()))
                target.chop(1);
            if (target.size() <= 4)
                continue;
            QTextCursor cursor(&document);
            // Match offsets count from the block's start: block 100, match 5 and 10 characters
            // left select 105 to 115.
            cursor.setPosition(block.position() + int(match.capturedStart()));
            cursor.setPosition(block.position() + int(match.capturedStart() + target.size()), QTextCursor::KeepAnchor);
            // Reads the format of the address's last character; an existing link keeps its target.
            if (cursor.charFormat().isAnchor())
                continue;
            QTextCharFormat format;
            format.setAnchor(true);
            format.setAnchorHref(target.startsWith(QLatin1String("www."), Qt::CaseInsensitive)
                                     ? QStringLiteral("http://") + target
                                     : target);
            format.setForeground(QColor(0, 0, 255));
            format.setFontUnderline(true);
            // Merging keeps the text's other properties, such as font and size.
            cursor.mergeCharFormat(format);
        }
    }
}

} // namespace DocumentLinks
