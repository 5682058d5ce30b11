#include "core/Emoticon.h"

#include "core/RichEdit.h"
#include "core/Rtf.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

static void InitEmoticonResources()
{
    // The pictures live in this static library; make sure the linker keeps them.
    Q_INIT_RESOURCE(emoticons);
}

namespace {

const std::array<QString, TEmoticon::SlotCount> &Table()
{
    static const std::array<QString, TEmoticon::SlotCount> table = [] {
        const char *const codes[TEmoticon::CodeCount] = {
            "(방긋)",     "(하하)", "(윙크)", "(부끄러)", "(살인윙크)", "(놀람)", "(눈치)",   "(천사)",
            "(하트윙크)", "(쿨쿨)", "(흥)",   "(눈물)",   "(삐짐)",     "(메롱)", "(허걱)",   "(화남)",
            "(쉿)",       "(아퍼)", "(조용)", "(멋져)",   "(나뻐)",     "(헤롱)", "(삐질)",   "(큰웃음)",
            "(담배)",     "(김밥)", "(만두)", "(밥)",     "(소주)",     "(맥주)", "(도깨비)", "(태극기)",
            "(폭탄)",     "(별)",   "(달)",   "(입술)",   "(돈)",       "(케익)", "(당근)",   "(커피)",
            "(사랑)",     "(이별)", "(똥)",   "(해)",     "(선물)",     "(음악)", "(사과)",   "(고양이)",
            "(휴대폰)",   "(메달)", "(시계)", "(별)",     "(하트)",     "(구름)", "(편지)",   "(우산)",
        };
        std::array<QString, TEmoticon::SlotCount> t;
        for (int i = 0; i < TEmoticon::CodeCount; ++i)
            t[i] = QString::fromUtf8(codes[i]);
        return t;
    }();
    return table;
}

QUrl PictureUrl(int slot)
{
    return QUrl(QStringLiteral("emoticon:EMO_%1").arg(slot));
}

// The lowest slot whose code starts text at position at, with its length; -1 when none.
int CodeAt(const QString &text, int at, int &length)
{
    for (int slot = 0; slot < TEmoticon::SlotCount; ++slot) {
        const QString &code = Table()[slot];
        if (!code.isEmpty() && QStringView(text).mid(at).startsWith(code)) {
            length = int(code.size());
            return slot;
        }
    }
    return -1;
}

// The pictures of one conversion: each slot's file is read once and stored in the document once.
// A text may turn at most MaxPicturesPerText codes into pictures; the rest stay as text, so a
// note of nothing but codes costs no more than its text.
class PictureSource
{
public:
    PictureSource(QTextDocument *document, const QString &dataDir)
        : FDocument(document)
        , FDataDir(dataDir)
    {
    }

    bool HasRoom() const { return FMade < TEmoticon::MaxPicturesPerText; }

    // True when slot's picture can be read and the text may still have another picture.
    bool Available(int slot)
    {
        if (!HasRoom())
            return false;
        auto it = FLoaded.find(slot);
        if (it == FLoaded.end()) {
            const QImage image(TEmoticon::PictureFile(slot, FDataDir));
            // Stored under its name again for each text: a picture renewed on disk shows anew.
            if (!image.isNull())
                FDocument->addResource(QTextDocument::ImageResource, PictureUrl(slot), image);
            it = FLoaded.insert(slot, image.size());
        }
        return !it->isEmpty();
    }

    // Inserts the picture of slot at the cursor; false, and nothing inserted, when it is not
    // available.
    bool Insert(QTextCursor &cursor, const QTextCharFormat &format, int slot)
    {
        if (!Available(slot))
            return false;
        cursor.insertImage(TRichEdit::PictureFormat(FLoaded.value(slot), PictureUrl(slot).toString(), slot, format));
        ++FMade;
        return true;
    }

private:
    QTextDocument *FDocument;
    QString FDataDir;
    QHash<int, QSize> FLoaded; // an empty size: the file could not be read
    int FMade = 0;
};

// Turns the codes in [from, to) of a document into pictures, each in the format of its code's
// text; returns where the range ends afterwards.
int CodesInRange(QTextDocument *document, int from, int to, const QString &dataDir)
{
    struct Found
    {
        int At, Length, Slot;
    };
    QList<Found> found;
    for (QTextBlock block = document->findBlock(from);
         block.isValid() && block.position() < to && found.size() < TEmoticon::MaxPicturesPerText;
         block = block.next()) {
        const QString text = block.text();
        for (int at = int(text.indexOf(QLatin1Char('(')));
             at >= 0 && found.size() < TEmoticon::MaxPicturesPerText;
             at = int(text.indexOf(QLatin1Char('('), at))) {
            int length = 0;
            const int slot = CodeAt(text, at, length);
            const int position = block.position() + at;
            if (slot >= 0 && position >= from && position + length <= to) {
                found << Found{position, length, slot};
                at += length;
            } else {
                ++at;
            }
        }
    }
    PictureSource pictures(document, dataDir);
    QTextCursor code(document);
    code.beginEditBlock();
    // From the back, so the places found before stay where they are.
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        code.setPosition(it->At + 1);
        const QTextCharFormat format = TRichEdit::TextFormatOf(code.charFormat());
        code.setPosition(it->At);
        code.setPosition(it->At + it->Length, QTextCursor::KeepAnchor);
        if (!pictures.Available(it->Slot))
            continue;
        code.removeSelectedText();
        pictures.Insert(code, format, it->Slot);
        to -= it->Length - 1;
    }
    code.endEditBlock();
    return to;
}

QString NormaliseLineBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

QString TEmoticon::Code(int slot)
{
    if (slot < 0 || slot >= SlotCount)
        return QString();
    return Table()[slot];
}

int TEmoticon::FindCode(const QString &text)
{
    if (text.isEmpty())
        return -1;
    for (int slot = 0; slot < SlotCount; ++slot)
        if (Table()[slot] == text)
            return slot;
    return -1;
}

QString TEmoticon::PictureFolder(const QString &dataDir)
{
    QString folder = dataDir;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("emoticon/");
}

QString TEmoticon::PictureFile(int slot, const QString &dataDir)
{
    return PictureFolder(dataDir) + QStringLiteral("EMO_%1.bmp").arg(slot);
}

int TEmoticon::InstallPictures(const QString &dataDir)
{
    InitEmoticonResources();
    if (dataDir.isEmpty() || !QDir().mkpath(PictureFolder(dataDir)))
        return 0;
    int written = 0;
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (Table()[slot].isEmpty())
            continue;
        const QImage picture(QStringLiteral(":/emoticons/EMO_%1.png").arg(slot + 1));
        // 24 bits per pixel, as the views and other programs that read the folder expect; a picture
        // that cannot be written whole leaves the one there.
        if (!picture.isNull() && platform::writeWholeImage(PictureFile(slot, dataDir),
                                                           picture.convertToFormat(QImage::Format_RGB888), "BMP"))
            ++written;
    }
    return written;
}

void TEmoticon::CodesToPictures(QTextCursor &cursor, const QTextCharFormat &attributes, const QString &text,
                                const QString &dataDir)
{
    // One edit block: the document is laid out and highlighted once for the whole text.
    cursor.beginEditBlock();
    if (text.trimmed().startsWith(QLatin1String("{\\rtf"))) {
        // Rich text keeps its own formatting; its codes become pictures all the same.
        cursor.removeSelectedText();
        const int from = cursor.position();
        Rtf::Read(cursor, text.toUtf8(), Rtf::Mode::Selection);
        cursor.setPosition(CodesInRange(cursor.document(), from, cursor.position(), dataDir));
        cursor.endEditBlock();
        return;
    }
    const QString line = NormaliseLineBreaks(text);
    const QTextCharFormat format = TRichEdit::TextFormatOf(attributes);
    PictureSource pictures(cursor.document(), dataDir);
    int plainFrom = 0; // start of the text not placed yet
    for (int at = line.indexOf(QLatin1Char('(')); at >= 0 && pictures.HasRoom();
         at = line.indexOf(QLatin1Char('('), at)) {
        int length = 0;
        const int slot = CodeAt(line, at, length);
        // Without its picture the code stays in the text to be placed, so it remains readable.
        if (slot < 0 || !pictures.Available(slot)) {
            ++at;
            continue;
        }
        if (at > plainFrom)
            cursor.insertText(line.mid(plainFrom, at - plainFrom), format);
        pictures.Insert(cursor, format, slot);
        plainFrom = at + length;
        at += length;
    }
    if (plainFrom < line.size())
        cursor.insertText(line.mid(plainFrom), format);
    cursor.endEditBlock();
}

void TEmoticon::CodesToPictures(QTextEdit *Target, QTextEdit *Attributes, const QString &Text, const QString &dataDir)
{
    if (!Target)
        return;
    QTextCursor cursor = Target->textCursor();
    const QTextCharFormat format = Attributes ? Attributes->textCursor().charFormat() : cursor.charFormat();
    CodesToPictures(cursor, format, Text, dataDir);
    Target->setTextCursor(cursor);
}

void TEmoticon::BeginNewLine(QTextEdit *edit)
{
    if (!edit)
        return;
    QTextCursor cursor = edit->textCursor();
    cursor.movePosition(QTextCursor::End);
    edit->setTextCursor(cursor);
    if (!edit->document()->isEmpty())
        CodesToPictures(edit, edit, QStringLiteral("\r\n"));
}

bool TEmoticon::InsertEmoticonByCode(QTextEdit *edit, const QString &code, const QString &dataDir)
{
    const int slot = FindCode(code);
    if (!edit || slot < 0)
        return false;
    QTextCursor cursor = edit->textCursor();
    PictureSource pictures(edit->document(), dataDir);
    if (!pictures.Insert(cursor, TRichEdit::TextFormatOf(cursor.charFormat()), slot))
        return false;
    edit->setTextCursor(cursor);
    return true;
}

int TEmoticon::PictureSlot(const QTextFormat &format)
{
    const int slot = TRichEdit::PictureTag(format);
    return slot < SlotCount ? slot : -1;
}

QString TEmoticon::PicturesToCodes(const QTextDocument *source)
{
    // A picture with a tag outside the table, or none, gives no code.
    return TRichEdit::TextOf(source, [](const QTextImageFormat &picture) { return Code(PictureSlot(picture)); });
}

void TEmoticon::PicturesToCodes(QTextEdit *Source, QPlainTextEdit *Target)
{
    if (!Target)
        return;
    Target->setPlainText(Source ? PicturesToCodes(Source->document()) : QString());
}
