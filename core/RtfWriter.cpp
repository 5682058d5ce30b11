// The RTF writer: the document in the form the peers' rich edit writes on a Korean system, so
// that their reader takes it as their own.
#include "core/Cp949.h"
#include "core/Rtf.h"

#include <QHash>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

namespace {

// The attributes one run group carries.
struct RunKey
{
    int Font = 0;
    int Size = 24; // half-points
    int Color = 0; // 0: automatic
    bool Bold = false, Italic = false, Underline = false, Strike = false;
    // Text compares whole keys to decide whether a fragment may stay in the open group, so an
    // attribute added here also has to be written there.
    bool operator==(const RunKey &) const = default;
};

// Korean fonts of the peers' systems whose names are written in Latin letters.
bool IsKoreanFontName(const QString &family)
{
    static const QStringList names = {
        QStringLiteral("Gulim"),       QStringLiteral("GulimChe"),     QStringLiteral("Dotum"),
        QStringLiteral("DotumChe"),    QStringLiteral("Batang"),       QStringLiteral("BatangChe"),
        QStringLiteral("Gungsuh"),     QStringLiteral("GungsuhChe"),   QStringLiteral("Malgun Gothic"),
        QStringLiteral("NanumGothic"), QStringLiteral("NanumMyeongjo")};
    for (QChar c : family)
        if (c.unicode() >= 0x80)
            return true;
    return names.contains(family, Qt::CaseInsensitive);
}

// Writes the body before the header, because the font and colour tables are known only once every
// text fragment has gone through KeyOf. One object serves one document: the body and the tables
// only grow and are not reset.
class Writer
{
public:
    explicit Writer(const QTextDocument &document)
        : FDocument(document)
    {}

    QByteArray Run();

private:
    void Block(const QTextBlock &block);
    void Text(const QString &text, const RunKey &key);
    void Picture(const QTextImageFormat &format);
    RunKey KeyOf(const QTextCharFormat &format);
    void CloseRun();
    bool Escaped(const QString &text, QByteArray &out);
    const QByteArray &CodePageBytes(QChar c);

    const QTextDocument &FDocument;
    QByteArray FBody;
    // Families in the order of first use; the index is the number after \f in the body, so entries
    // must not move.
    QStringList FFonts;
    QList<bool> FKorean;
    QList<QRgb> FColors;
    // True while FBody has a run group whose closing brace is still due; FRun means something only
    // then.
    bool FRunOpen = false;
    RunKey FRun;
    QHash<char16_t, QByteArray> FBytes; // code page 949 bytes per character; empty: not in it
};

QByteArray Writer::Run()
{
    for (QTextBlock block = FDocument.begin(); block.isValid(); block = block.next())
        Block(block);
    // A document without text fragments has registered no font, but \deff0 needs an entry 0.
    if (FFonts.isEmpty()) {
        FFonts << FDocument.defaultFont().family();
        FKorean << IsKoreanFontName(FFonts.last());
    }

    QByteArray out = QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg949\\deff0{\\fonttbl");
    for (int i = 0; i < FFonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset" + QByteArray(FKorean[i] ? "129" : "0") + ' ';
        // The result can be ignored: a name that goes out in code page bytes has a character
        // beyond ASCII, so IsKoreanFontName has already set its flag.
        Escaped(FFonts[i], out);
        out += ";}";
    }
    // The empty entry before the first semicolon is colour 0, the automatic one, which moves
    // FColors[0] to \cf1.
    out += "}\r\n{\\colortbl ;";
    for (QRgb rgb : std::as_const(FColors))
        out += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" + QByteArray::number(qGreen(rgb)) + "\\blue" +
               QByteArray::number(qBlue(rgb)) + ';';
    out += "}\r\n\\uc1";
    out += FBody;
    out += '}';
    return out;
}

void Writer::Block(const QTextBlock &block)
{
    const QTextBlockFormat format = block.blockFormat();
    FBody += "\\pard";
    const Qt::Alignment align = format.alignment();
    if (align & Qt::AlignHCenter)
        FBody += "\\qc";
    else if (align & Qt::AlignRight)
        FBody += "\\qr";
    // Counted in twentieths of a point: an indent of 36 becomes \fi720. A value that rounds to 0
    // is left out.
    if (const int first = qRound(format.textIndent() * 20))
        FBody += "\\fi" + QByteArray::number(first);
    if (const int left = qRound(format.leftMargin() * 20))
        FBody += "\\li" + QByteArray::number(left);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat chars = fragment.charFormat();
        if (chars.isImageFormat()) {
            CloseRun();
            // Equal images in a row form one fragment with one character for each, so a length of
            // 3 writes the picture three times.
            for (int i = 0; i < fragment.length(); ++i)
                Picture(chars.toImageFormat());
        } else {
            Text(fragment.text(), KeyOf(chars));
        }
    }
    CloseRun();
    FBody += "\\par\r\n";
}

void Writer::Text(const QString &text, const RunKey &key)
{
    if (!FRunOpen || !(key == FRun)) {
        CloseRun();
        FBody += "{\\f" + QByteArray::number(key.Font) + "\\fs" + QByteArray::number(key.Size);
        if (key.Color > 0)
            FBody += "\\cf" + QByteArray::number(key.Color);
        if (key.Bold)
            FBody += "\\b";
        if (key.Italic)
            FBody += "\\i";
        if (key.Underline)
            FBody += "\\ul";
        if (key.Strike)
            FBody += "\\strike";
        // Ends the last control word and is not text itself; without it the text "5" after \fs24
        // would read as \fs245.
        FBody += ' ';
        FRunOpen = true;
        FRun = key;
    }
    // Text in code page 949 bytes needs the Hangul character set on its font.
    if (Escaped(text, FBody))
        FKorean[key.Font] = true;
}

void Writer::CloseRun()
{
    if (!FRunOpen)
        return;
    FBody += '}';
    FRunOpen = false;
}

void Writer::Picture(const QTextImageFormat &format)
{
    const QVariant resource = FDocument.resource(QTextDocument::ImageResource, QUrl(format.name()));
    QImage image;
    if (resource.userType() == QMetaType::QImage)
        image = resource.value<QImage>();
    else if (resource.userType() == QMetaType::QPixmap)
        image = resource.value<QPixmap>().toImage();
    else if (resource.userType() == QMetaType::QByteArray)
        image = QImage::fromData(resource.toByteArray());
    if (image.isNull())
        return;
    const int width = format.width() > 0 ? qRound(format.width()) : image.width();
    const int height = format.height() > 0 ? qRound(format.height()) : image.height();
    // \picw and \pich give the bitmap's own pixels, the goals the shown size in twips at 15 a
    // pixel: 100 pixels wide becomes \picwgoal1500.
    FBody += "{\\pict\\dibitmap0\\picw" + QByteArray::number(image.width()) + "\\pich" +
             QByteArray::number(image.height()) + "\\picwgoal" + QByteArray::number(width * 15) + "\\pichgoal" +
             QByteArray::number(height * 15);
    // Our own tag rides in an ignorable destination, which other readers step over.
    const QVariant tag = format.property(Rtf::PictureTagProperty);
    if (tag.isValid())
        FBody += "{\\*\\orlinpictag" + QByteArray::number(tag.toInt()) + '}';
    // Without a tag group in between, the blank keeps the hex digits from being read as part of
    // the number before them.
    FBody += ' ' + Rtf::Dib(image).toHex() + '}';
}

// Also registers the family and colour it meets, so calling it changes the tables Run writes.
RunKey Writer::KeyOf(const QTextCharFormat &format)
{
    RunKey key;
    QString family = format.fontFamilies().toStringList().value(0);
    if (family.isEmpty())
        family = FDocument.defaultFont().family();
    key.Font = int(FFonts.indexOf(family));
    if (key.Font < 0) {
        key.Font = int(FFonts.size());
        FFonts << family;
        FKorean << IsKoreanFontName(family);
    }
    qreal points = format.fontPointSize();
    if (points <= 0)
        points = FDocument.defaultFont().pointSizeF();
    // 10.5 points become 21 half-points.
    key.Size = qMax(1, qRound(points * 2));
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush) {
        // Full alpha for all, so that colours differing only in transparency share one entry.
        const QRgb rgb = format.foreground().color().rgb() | 0xFF000000u;
        qsizetype index = FColors.indexOf(rgb);
        if (index < 0) {
            index = FColors.size();
            FColors << rgb;
        }
        key.Color = int(index) + 1;
    }
    // Weight 600 counts as bold, Medium (500) does not.
    key.Bold = format.fontWeight() > QFont::Medium;
    key.Italic = format.fontItalic();
    key.Underline = format.fontUnderline();
    key.Strike = format.fontStrikeOut();
    return key;
}

// Looks a character up once and caches the answer, an empty one included. The reference points
// into FBytes, so it is to be used before the next call, which may insert.
const QByteArray &Writer::CodePageBytes(QChar c)
{
    auto found = FBytes.find(c.unicode());
    if (found == FBytes.end()) {
        QByteArray bytes = Cp949::fromUnicode(QString(c));
        // The converter writes '?' for a character the code page lacks.
        if (bytes.size() != 2 || c.isSurrogate())
            bytes.clear();
        found = FBytes.insert(c.unicode(), bytes);
    }
    return *found;
}

// Appends text in RTF; true when some of it went out as code page 949 bytes.
bool Writer::Escaped(const QString &text, QByteArray &out)
{
    bool codePage = false;
    static const char hex[] = "0123456789abcdef";
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == QChar::LineSeparator) {
            out += "\\line ";
        } else if (u < 0x20 || u == QChar::ObjectReplacementCharacter) {
            // Other control characters are dropped; the object replacement character stands for an
            // image, which Picture writes.
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else if (const QByteArray &bytes = CodePageBytes(c); !bytes.isEmpty()) {
            for (char b : bytes) {
                out += "\\'";
                // Two hex digits a byte: U+AC00, bytes B0 A1, becomes \'b0\'a1.
                out += hex[uchar(b) >> 4];
                out += hex[uchar(b) & 15];
            }
            codePage = true;
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return codePage;
}

} // namespace

namespace Rtf {

QByteArray Write(const QTextDocument &document)
{
    return Writer(document).Run();
}

} // namespace Rtf
