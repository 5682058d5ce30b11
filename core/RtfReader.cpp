// The RTF reader: one pass over the bytes with a stack of group states. A rich pass writes into
// the caller's document; when the input breaks a bound, what it wrote is taken out again and a
// plain pass, which keeps no pictures and ignores what lies beyond the bounds, gives the text.
#include "core/RtfReader.h"

#include "core/LogThread.h"

#include <QTextBlock>
#include <QTextCursor>

using namespace RtfWords;

namespace RtfReading {

namespace {

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// Keeps raw pointers into input, which must therefore outlive the reader. PlainPass hands in no
// cursor, so then there is no start block to note.
Reader::Reader(const QByteArray &input, const Rtf::Limits &limits, Rtf::Mode mode, QTextCursor *cursor)
    : FAt(input.constData())
    , FEnd(input.constData() + input.size())
    , FLimits(limits)
    , FMode(mode)
    , FCursor(cursor)
    , FPixelsLeft(limits.MaxPicturePixels)
{
    if (FCursor)
        FStartBlock = FCursor->block().blockNumber();
}

// Each turn handles one brace, control or stretch of text. The loop ends with the outermost
// closing brace or with the data, so what follows that brace is not read, and input cut off inside
// a group still reaches Finish.
void Reader::Run()
{
    // The caller made sure the text starts with "{\rtf" after white space.
    while (FAt < FEnd && *FAt != '{')
        ++FAt;
    while (FAt < FEnd) {
        const char c = *FAt;
        if (c == '{') {
            ++FAt;
            OpenGroup();
        } else if (c == '}') {
            ++FAt;
            if (!CloseGroup())
                break;
        } else if (c == '\\') {
            ++FAt;
            Control();
        } else if (c == '\r' || c == '\n') {
            ++FAt;
        } else if (FState.Target == Dest::Text && FSkipChars == 0) {
            const char *from = FAt;
            while (FAt < FEnd && *FAt != '{' && *FAt != '}' && *FAt != '\\' && *FAt != '\r' && *FAt != '\n')
                ++FAt;
            TextBytes(from, FAt);
        } else {
            ++FAt;
            TextByte(c);
        }
    }
    Finish();
}

// The state pushed is also the one the new group starts with, so attributes are inherited and
// CloseGroup undoes what the group changed. Beyond the bound nothing is pushed and FOverflow
// counts the braces instead: with MaxDepth 64 the 65th nested brace makes it 1, the next 2, and
// two closing braces bring it back to 0 and restore FOverflowed.
void Reader::OpenGroup()
{
    FStar = false;
    FSkipChars = 0;
    if (int(FStack.size()) >= FLimits.MaxDepth || FOverflow > 0) {
        if (!IsPlain())
            Refuse(QStringLiteral("groups nest deeper than %1").arg(FLimits.MaxDepth));
        // The plain pass drops what lies deeper than the bound.
        if (FOverflow++ == 0) {
            FlushRun();
            FOverflowed = FState;
            FState.Target = Dest::Skip;
        }
        return;
    }
    FStack.push_back(FState);
    // Groups inside a picture get their own target, so their bytes are not taken for hex digits of
    // the picture.
    if (FState.Target == Dest::Pict || FState.Target == Dest::PictInner)
        FState.Target = Dest::PictInner;
}

// Finishes what the group was collecting before the outer state returns, because pending text
// belongs to the attributes inside the braces. False tells Run that the outermost group is closed
// or none was open.
bool Reader::CloseGroup()
{
    FStar = false;
    FSkipChars = 0;
    if (FOverflow > 0) {
        if (--FOverflow == 0)
            FState = FOverflowed;
        return true;
    }
    if (FStack.empty())
        return false;
    switch (FState.Target) {
    case Dest::Pict:
        FinishPicture();
        break;
    case Dest::FontTable:
        CommitFont();
        break;
    case Dest::Text:
        FlushRun();
        break;
    default:
        break;
    }
    FState = FStack.back();
    FStack.pop_back();
    return !FStack.empty();
}

void Reader::Control()
{
    if (FAt >= FEnd)
        return;
    if (!IsLetter(*FAt)) {
        Symbol(*FAt++);
        return;
    }
    const char *name = FAt;
    while (FAt < FEnd && IsLetter(*FAt))
        ++FAt;
    const std::string_view word(name, size_t(FAt - name));
    bool negative = false;
    if (FAt + 1 < FEnd && *FAt == '-' && IsDigit(FAt[1])) {
        negative = true;
        ++FAt;
    }
    bool hasParam = false;
    qint64 param = 0;
    while (FAt < FEnd && IsDigit(*FAt)) {
        hasParam = true;
        // Further digits are read but not added, so a long number cannot overflow: 99999999999
        // stops at 9999999999 and is then cut to 2000000000, which an int holds with either sign.
        if (param < 1000000000)
            param = param * 10 + (*FAt - '0');
        ++FAt;
    }
    // One space is the word's delimiter; a second one is text.
    if (FAt < FEnd && *FAt == ' ')
        ++FAt;
    param = qMin<qint64>(param, 2000000000);
    Word(word, hasParam, int(negative ? -param : param));
}

void Reader::Symbol(char c)
{
    switch (c) {
    case '\\':
    case '{':
    case '}':
        TextByte(c);
        return;
    case '\'': {
        // Bad or missing digits are not consumed and are read on as ordinary input. The digits b0
        // give 11 * 16 + 0 = 176; that byte goes the way of plain ones, so the two halves of a
        // double-byte character meet in FRunBytes.
        const int high = FAt < FEnd ? HexValue(FAt[0]) : -1;
        const int low = FAt + 1 < FEnd ? HexValue(FAt[1]) : -1;
        if (high < 0 || low < 0)
            return;
        FAt += 2;
        TextByte(char(high * 16 + low));
        return;
    }
    case '*':
        // Marks the next word as an ignorable destination; a brace in between clears it.
        FStar = true;
        return;
    case '\r':
    case '\n':
        Word("par", false, 0);
        return;
    default:
        break;
    }
    if (FSkipChars > 0) {
        --FSkipChars;
        return;
    }
    if (FState.Target != Dest::Text)
        return;
    if (c == '~')
        AppendChar(QChar(0x00A0));
    else if (c == '_')
        AppendChar(QLatin1Char('-'));
}

void Reader::Word(std::string_view name, bool hasParam, int param)
{
    const WordInfo found = Find(name);
    const W word = found.Word;
    if (word == W::Bin) {
        Binary(hasParam ? param : 0);
        return;
    }
    if (FSkipChars > 0) {
        --FSkipChars;
        return;
    }
    const bool star = FStar;
    FStar = false;
    switch (FState.Target) {
    case Dest::Skip:
        return;
    case Dest::PictInner:
        // The picture tag counts only in its starred form with a number; another starred or
        // skipped destination drops the rest of this inner group.
        if (word == W::PictureTag && star && hasParam)
            FPicture.Tag = param;
        else if (star || word == W::SkipGroup)
            FState.Target = Dest::Skip;
        return;
    default:
        break;
    }
    // An ignorable destination that is not ours, and every destination we do not show.
    if (star || word == W::SkipGroup) {
        // CloseGroup flushes just for the Text target, so text left pending here would come out
        // after the outer group's attributes are back.
        if (FState.Target == Dest::Text)
            FlushRun();
        FState.Target = Dest::Skip;
        return;
    }
    switch (FState.Target) {
    case Dest::FontTable:
        if (word == W::F) {
            CommitFont();
            FFontNumber = param;
        } else if (word == W::Fcharset) {
            FFontCharset = param;
        } else if (word == W::U) {
            FSkipChars = FState.SkipCount;
        }
        return;
    case Dest::ColorTable:
        if (word == W::Red)
            FRed = qBound(0, param, 255);
        else if (word == W::Green)
            FGreen = qBound(0, param, 255);
        else if (word == W::Blue)
            FBlue = qBound(0, param, 255);
        return;
    case Dest::Pict:
        PictWord(word, param);
        return;
    default:
        break;
    }
    TextWord(word, hasParam, param, found.Char);
}

void Reader::TextWord(W word, bool hasParam, int param, char16_t symbol)
{
    CharState &chars = FState.Chars;
    // A bare word switches on as a non-zero number does: \b and \b1 set bold, \b0 clears it.
    const bool on = !hasParam || param != 0;
    switch (word) {
    case W::Ansicpg:
        FlushRun();
        FAnsiCodePage = param;
        return;
    case W::Deff:
        FDefaultFont = param;
        return;
    case W::Fonttbl:
        FlushRun();
        FState.Target = Dest::FontTable;
        FFontNumber = -1;
        return;
    case W::Colortbl:
        FlushRun();
        FState.Target = Dest::ColorTable;
        // Components read from the text are held within 0..255, so -1 can only mean that none was
        // given yet.
        FRed = FGreen = FBlue = -1;
        return;
    case W::Pict:
        FlushRun();
        FState.Target = Dest::Pict;
        FPicture = RtfPicture::Data();
        FPictureNibble = -1;
        return;
    case W::Par:
        ParagraphMark();
        return;
    case W::Line:
        AppendChar(QChar::LineSeparator);
        return;
    case W::Tab:
        AppendChar(QLatin1Char('\t'));
        return;
    case W::Symbol:
        AppendChar(QChar(symbol));
        return;
    case W::U:
        if (param != 0)
            AppendChar(QChar(char16_t(param < 0 ? param + 65536 : param)));
        FSkipChars = FState.SkipCount;
        return;
    case W::Uc:
        FState.SkipCount = qBound(0, param, 16);
        return;
    case W::Pard:
        FState.Para = ParaState();
        return;
    case W::Fi:
        FState.Para.FirstIndent = qBound(-31680, param, 31680);
        return;
    case W::Li:
        FState.Para.LeftIndent = qBound(-31680, param, 31680);
        return;
    case W::Ql:
    case W::Qc:
    case W::Qr:
        FState.Para.Align = word == W::Ql ? 0 : word == W::Qc ? 1 : 2;
        return;
    default:
        break;
    }
    CharState next = chars;
    switch (word) {
    case W::Plain:
        next = CharState();
        break;
    case W::F:
        next.Font = param;
        break;
    case W::Fs:
        // Half-points: \fs20 is 10 points, and zero or a negative number gives 24, that is 12
        // points.
        next.Size = param > 0 ? qMin(param, 3276) : 24;
        break;
    case W::Cf:
        next.Color = qMax(0, param);
        break;
    case W::B:
        next.Bold = on;
        break;
    case W::I:
        next.Italic = on;
        break;
    case W::Ul:
        next.Underline = on;
        break;
    case W::Ulnone:
        next.Underline = false;
        break;
    case W::Strike:
        next.Strike = on;
        break;
    default:
        return; // outside the whitelist: no effect
    }
    // A word that changes nothing does not break the run, so text stays in one piece across
    // repeated attributes.
    if (next == chars)
        return;
    FlushRun();
    chars = next;
}

// A word in neither table has no effect, and a later kind replaces an earlier one. The bound of
// 1048576 keeps products small: a row length times 4096 rows is at most 2^32, which a qint64
// holds. A field without a number becomes 0, so a bare \wbmplanes makes DecodeWbitmap skip the
// picture.
void Reader::PictWord(W word, int param)
{
    using RtfPicture::Data;
    using RtfPicture::Kind;
    static const std::pair<W, Kind> kinds[] = {{W::Dibitmap, Kind::Dib},
                                               {W::Wbitmap, Kind::Wbitmap},
                                               {W::Pngblip, Kind::Png},
                                               {W::Jpegblip, Kind::Jpeg},
                                               {W::OtherPicture, Kind::Unsupported}};
    static const std::pair<W, int Data::*> fields[] = {{W::Picw, &Data::PicW},
                                                       {W::Pich, &Data::PicH},
                                                       {W::Picwgoal, &Data::GoalW},
                                                       {W::Pichgoal, &Data::GoalH},
                                                       {W::Picscalex, &Data::ScaleX},
                                                       {W::Picscaley, &Data::ScaleY},
                                                       {W::Wbmbitspixel, &Data::BitsPixel},
                                                       {W::Wbmplanes, &Data::Planes},
                                                       {W::Wbmwidthbytes, &Data::WidthBytes}};
    for (const auto &[w, kind] : kinds)
        if (w == word)
            FPicture.Type = kind;
    for (const auto &[w, field] : fields)
        if (w == word)
            FPicture.*field = qBound(0, param, 1 << 20);
}

// Collects bytes undecoded, because one character may arrive in two calls, as with \'b0\'a1 in
// code page 949. A change of codec first decodes what is pending with the old one.
void Reader::TextBytes(const char *from, const char *to)
{
    if (from == to)
        return;
    const Codec codec = CodecOf(FState.Chars.Font);
    if (codec != FRunCodec && !FRunBytes.isEmpty())
        DecodeRunBytes();
    FRunCodec = codec;
    FRunBytes.append(from, to - from);
}

void Reader::TextByte(char c)
{
    if (FSkipChars > 0) {
        --FSkipChars;
        return;
    }
    switch (FState.Target) {
    case Dest::Text:
        TextBytes(&c, &c + 1);
        return;
    case Dest::FontTable:
        if (c == ';')
            CommitFont();
        else if (FFontName.size() < FLimits.MaxFontName)
            FFontName.append(c);
        return;
    case Dest::ColorTable:
        if (c == ';')
            CommitColor();
        return;
    case Dest::Pict: {
        const int nibble = HexValue(c);
        if (nibble < 0 || IsPlain())
            return;
        // The high digit waits for the low one: 4 and then d give 4 * 16 + 13 = 77.
        if (FPictureNibble < 0) {
            FPictureNibble = nibble;
            return;
        }
        if (FPicture.Bytes.size() >= FLimits.MaxPictureBytes)
            Refuse(QStringLiteral("a picture holds more than %1 bytes").arg(FLimits.MaxPictureBytes));
        FPicture.Bytes.append(char(FPictureNibble * 16 + nibble));
        FPictureNibble = -1;
        return;
    }
    default:
        return;
    }
}

// A negative count becomes 0 and one beyond the input stops at its end. For a picture the size is
// tested before the bytes are added, and a pending skip of fallback characters ends here.
void Reader::Binary(int count)
{
    // Raw bytes follow the word; they may hold braces, so they are stepped over even when skipped.
    const qsizetype length = qBound(qsizetype(0), qsizetype(count), qsizetype(FEnd - FAt));
    if (FState.Target == Dest::Pict && !IsPlain()) {
        if (FPicture.Bytes.size() + length > FLimits.MaxPictureBytes)
            Refuse(QStringLiteral("a picture holds more than %1 bytes").arg(FLimits.MaxPictureBytes));
        FPicture.Bytes.append(FAt, length);
    }
    FAt += length;
    FSkipChars = 0;
}

Codec Reader::CodecOf(int font) const
{
    // 129 is Hangul; 0 (and fonts without a table entry) take the text's own code page.
    const auto found = FFonts.constFind(font < 0 ? FDefaultFont : font);
    if (found != FFonts.constEnd())
        return found->Text;
    return FAnsiCodePage == 1252 ? Codec::Windows1252 : Codec::Cp949;
}

void Reader::DecodeRunBytes()
{
    if (FRunBytes.isEmpty())
        return;
    FRunText += Decode(FRunBytes, FRunCodec);
    FRunBytes.clear();
}

void Reader::AppendChar(QChar c)
{
    if (FState.Target != Dest::Text)
        return;
    // Bytes read earlier must come before c, so they are decoded first.
    DecodeRunBytes();
    FRunText += c;
}

void Reader::FlushRun()
{
    DecodeRunBytes();
    if (FRunText.isEmpty())
        return;
    Emit(FRunText);
    FRunText.clear();
}

// Cuts oversized input at MaxInput, so the text may end inside an open group. The cut copy is a
// named local because the reader points into it while it runs.
QString PlainPass(const QByteArray &rtf, Rtf::Mode mode, const Rtf::Limits &limits)
{
    const QByteArray bounded = rtf.left(limits.MaxInput);
    Reader plain(bounded, limits, mode, nullptr);
    plain.Run();
    return plain.Plain();
}

} // namespace RtfReading

using namespace RtfReading;

namespace Rtf {

bool IsRtf(const QByteArray &data)
{
    qsizetype at = 0;
    while (at < data.size() && (data[at] == ' ' || data[at] == '\t' || data[at] == '\r' || data[at] == '\n'))
        ++at;
    return QByteArrayView(data).sliced(at).startsWith("{\\rtf");
}

// Wraps removal and insertion in one edit block, so a single undo reverses them. Input that is not
// RTF leaves Error empty; a broken bound, the size test included, arrives as a Violation and leads
// to the plain pass.
ReadResult Read(QTextCursor &cursor, const QByteArray &rtf, Mode mode, const Limits &limits)
{
    ReadResult result;
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    if (!IsRtf(rtf)) {
        result.Rich = false;
        QString text = QString::fromUtf8(rtf);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        cursor.insertText(text);
        cursor.endEditBlock();
        return result;
    }
    const int start = cursor.position();
    const QTextBlockFormat startBlock = cursor.blockFormat();
    const QTextCharFormat startChars = cursor.charFormat();
    try {
        if (rtf.size() > limits.MaxInput)
            throw Violation{QStringLiteral("the text is larger than %1 bytes").arg(limits.MaxInput)};
        Reader(rtf, limits, mode, &cursor).Run();
    } catch (const Violation &violation) {
        result.Rich = false;
        result.Error = violation.Why;
        // The anchor stays where writing stopped, so the selection covers what the rich pass
        // wrote. Its paragraphs may have changed the block format, which removing text does not
        // undo.
        cursor.setPosition(start, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.setBlockFormat(startBlock);
        cursor.insertText(PlainPass(rtf, mode, limits), startChars);
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("Rtf.Read > ") + violation.Why + QStringLiteral("; shown as plain text"));
    }
    cursor.endEditBlock();
    return result;
}

QString PlainText(const QByteArray &rtf, const Limits &limits)
{
    if (!IsRtf(rtf))
        return QString::fromUtf8(rtf).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Document mode, because the text stands alone and its final paragraph mark must not leave an
    // empty line.
    return PlainPass(rtf, Mode::Document, limits);
}

} // namespace Rtf
