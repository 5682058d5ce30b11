#pragma once
// Rich text as the peers' rich edit writes and reads it (RTF), in and out of a Qt text document.
// Chat lines and note bodies travel in this form beside their plain text, and every window that
// shows or sends rich text goes through here.
//
// The reader takes a whitelist of control words (fonts, sizes, colours, bold, italic, underline,
// strike, paragraphs, alignment, indents, code-page bytes and \u characters, bitmaps and PNG/JPEG
// pictures, field results) and skips objects, field instructions and every other destination whole.
// Its input is outside input: size, nesting, tables and pictures are bounded, and whatever breaks a
// bound gives the plain text instead, logged once.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTextFormat>

class QTextCursor;
class QTextDocument;

namespace Rtf {

// Image-format property carrying a picture object's tag (an emoticon's slot, 0..99).
constexpr int PictureTagProperty = QTextFormat::UserProperty + 0x4545;

struct Limits
{
    qsizetype MaxInput = 8 * 1024 * 1024;        // bytes of RTF
    int MaxDepth = 64;                           // nested groups
    int MaxFonts = 1024;                         // font table entries
    int MaxColors = 1024;                        // colour table entries
    int MaxFontName = 128;                       // bytes of one font name (longer names are cut)
    qsizetype MaxPictureBytes = 4 * 1024 * 1024; // decoded data of one picture
    int MaxPictureSide = 4096;                   // pixels, either way
    qint64 MaxPicturePixels = 16 * 1024 * 1024;  // all pictures of one text together
};

enum class Mode {
    Document,  // the text is the whole document: its final paragraph mark closes the document
    Selection, // the text replaces the caret: every paragraph mark breaks a line there, and the
               // paragraph at the caret keeps its own format
};

struct ReadResult
{
    bool Rich = true; // false: plain text was inserted (no RTF, or a bound was broken)
    QString Error;    // why the rich form was refused; empty for input that is not RTF
};

// True when data starts, after white space, with "{\rtf".
bool IsRtf(const QByteArray &data);

// Inserts rtf at the cursor, which ends behind it. Input that is not RTF is inserted as UTF-8
// plain text; RTF that breaks a bound is inserted as its plain text and logged once.
ReadResult Read(QTextCursor &cursor, const QByteArray &rtf, Mode mode = Mode::Selection, const Limits &limits = {});

// The text of rtf without formatting or pictures: paragraphs and line breaks end with '\n'
// (the final paragraph mark dropped). Input that is not RTF is taken as UTF-8 text.
QString PlainText(const QByteArray &rtf, const Limits &limits = {});

// The document as the peers' rich edit writes it: code page 949 with a font and colour table,
// one group per run of equal attributes, a paragraph mark per paragraph, pictures as bitmaps.
QByteArray Write(const QTextDocument &document);

// A picture as a 24-bit bottom-up device-independent bitmap: the 40-byte information header,
// then the rows padded to four bytes.
QByteArray Dib(const QImage &picture);

// The picture text of a drawing: "{\rtf1 {\pict\dibitmap " + the bitmap as lower-case hex +
// " }}".
QByteArray PictureText(const QImage &picture);

} // namespace Rtf
