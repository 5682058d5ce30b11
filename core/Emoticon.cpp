#include "core/Emoticon.h"

#include "core/RichEdit.h"
#include "core/Rtf.h"

#include <QDir>
#include <QFileInfo>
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

// Inserts the picture of slot into the cursor's document; false when its file cannot be read.
bool InsertPicture(QTextCursor &cursor, const QTextCharFormat &format, int slot, const QString &dataDir)
{
    const QImage image(TEmoticon::PictureFile(slot, dataDir));
    if (image.isNull())
        return false;
    TRichEdit::InsertPicture(cursor, image, PictureUrl(slot).toString(), slot, format);
    return true;
}

// Turns the codes in [from, to) of a document into pictures, each in the format of its code's
// text; returns where the range ends afterwards.
int CodesInRange(QTextDocument *document, int from, int to, const QString &dataDir)
{
    struct Found
    {
        int At, Length, Slot;
    };
    QList<Found> found;
    for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        const QString text = block.text();
        for (int at = int(text.indexOf(QLatin1Char('('))); at >= 0; at = int(text.indexOf(QLatin1Char('('), at))) {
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
    // From the back, so the places found before stay where they are.
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        QTextCursor code(document);
        code.setPosition(it->At + 1);
        const QTextCharFormat format = TRichEdit::TextFormatOf(code.charFormat());
        code.setPosition(it->At);
        code.setPosition(it->At + it->Length, QTextCursor::KeepAnchor);
        const QImage image(TEmoticon::PictureFile(it->Slot, dataDir));
        if (image.isNull())
            continue;
        code.removeSelectedText();
        TRichEdit::InsertPicture(code, image, PictureUrl(it->Slot).toString(), it->Slot, format);
        to -= it->Length - 1;
    }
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
        // 24 bits per pixel, as the views and other programs that read the folder expect.
        if (!picture.isNull() && picture.convertToFormat(QImage::Format_RGB888).save(PictureFile(slot, dataDir), "BMP"))
            ++written;
    }
    return written;
}

void TEmoticon::CodesToPictures(QTextCursor &cursor, const QTextCharFormat &attributes, const QString &text,
                                const QString &dataDir)
{
    if (text.trimmed().startsWith(QLatin1String("{\\rtf"))) {
        // Rich text keeps its own formatting; its codes become pictures all the same.
        cursor.removeSelectedText();
        const int from = cursor.position();
        Rtf::Read(cursor, text.toUtf8(), Rtf::Mode::Selection);
        cursor.setPosition(CodesInRange(cursor.document(), from, cursor.position(), dataDir));
        return;
    }
    const QString line = NormaliseLineBreaks(text);
    const QTextCharFormat format = TRichEdit::TextFormatOf(attributes);
    int plainFrom = 0; // start of the text not placed yet
    for (int at = line.indexOf(QLatin1Char('(')); at >= 0; at = line.indexOf(QLatin1Char('('), at)) {
        int length = 0;
        const int slot = CodeAt(line, at, length);
        if (slot < 0) {
            ++at;
            continue;
        }
        if (at > plainFrom)
            cursor.insertText(line.mid(plainFrom, at - plainFrom), format);
        // Without its picture the code stays in the text to be placed, so it remains readable.
        plainFrom = InsertPicture(cursor, format, slot, dataDir) ? at + length : at;
        at += length;
    }
    if (plainFrom < line.size())
        cursor.insertText(line.mid(plainFrom), format);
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
    if (!InsertPicture(cursor, TRichEdit::TextFormatOf(cursor.charFormat()), slot, dataDir))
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
