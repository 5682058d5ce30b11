/*
 * Walks a QTextDocument block by block and fragment by fragment, and returns its content as
 * comparable strings. Describe does the walk; Attributes writes the tail of a text line, while
 * ImageOf and PixelsOf fetch a picture and sum it up. Resource names stay out of the lines, so two
 * documents that name the same picture differently still compare equal.
 */
#pragma once
// A text document written out line by line, so two documents compare field by field: one line
// per paragraph (alignment, indents), per run of equal attributes (text, font, size, colour,
// styles) and per picture (tag, shown size, pixels).

#include "core/RichEdit.h"

#include <QCryptographicHash>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

namespace richtext_test {

inline QString PixelsOf(const QImage &image)
{
    // One common format first, so equal pictures held in different formats give equal bytes.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QByteArray bytes;
    // Takes four bytes per pixel from each row. A null image adds no bytes and gives "0x0
    // d41d8cd9", the hash of nothing.
    for (int y = 0; y < rgb.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), rgb.width() * 4);
    return QStringLiteral("%1x%2 %3")
        .arg(rgb.width())
        .arg(rgb.height())
        .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().left(8)));
}

inline QImage ImageOf(const QTextDocument &document, const QTextImageFormat &format)
{
    return document.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
}

// An unset colour is written "auto", which keeps it apart from explicit black, "#000000".
inline QString Attributes(const QTextCharFormat &format, const QFont &base)
{
    const TTextAttributes a = TTextAttributes::FromFormat(format, base);
    return QStringLiteral("%1 %2pt %3 %4%5%6%7")
        .arg(a.Name)
        .arg(a.Size)
        .arg(a.Color.isValid() ? a.Color.name() : QStringLiteral("auto"))
        .arg(a.Bold ? "B" : "-", a.Italic ? "I" : "-", a.Underline ? "U" : "-", a.StrikeOut ? "S" : "-");
}

inline QStringList Describe(const QTextDocument &document)
{
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        const Qt::Alignment align = format.alignment();
        // Alignment other than centre or right, justified included, is written as left.
        lines << QStringLiteral("P %1 fi=%2 li=%3")
                     .arg(align & Qt::AlignHCenter ? "centre"
                          : align & Qt::AlignRight ? "right"
                                                   : "left")
                     .arg(format.textIndent())
                     .arg(format.leftMargin());
        QString runText, runAttributes;
        // Empty text writes no line, so an empty paragraph gives its P line alone.
        const auto closeRun = [&] {
            if (!runText.isEmpty())
                lines << QStringLiteral("T \"%1\" %2").arg(runText, runAttributes);
            runText.clear();
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat chars = fragment.charFormat();
            if (chars.isImageFormat()) {
                closeRun();
                const QTextImageFormat image = chars.toImageFormat();
                // Qt joins neighbouring pictures of equal format into one fragment, so its length
                // is the number of pictures.
                for (int i = 0; i < fragment.length(); ++i)
                    lines << QStringLiteral("I tag=%1 shown %2x%3 %4")
                                 .arg(TRichEdit::PictureTag(image))
                                 .arg(image.width())
                                 .arg(image.height())
                                 .arg(PixelsOf(ImageOf(document, image)));
                continue;
            }
            const QString attributes = Attributes(chars, document.defaultFont());
            // The old run must be closed before runAttributes changes, since closeRun writes both.
            // Fragments with equal attributes join into one run.
            if (attributes != runAttributes)
                closeRun();
            runAttributes = attributes;
            runText += fragment.text();
        }
        closeRun();
    }
    return lines;
}

} // namespace richtext_test
