#pragma once
// The RTF reader's state machine, shared by its tokenizer (RtfReader.cpp) and its output to the
// document (RtfReaderOutput.cpp). Internal to the codec; callers use core/Rtf.h.

#include "core/Rtf.h"
#include "core/RtfPicture.h"
#include "core/RtfWords.h"

#include <QColor>
#include <QHash>
#include <QTextCharFormat>
#include <string_view>
#include <vector>

class QTextCursor;

namespace RtfReading {

using RtfWords::Codec;
using RtfWords::W;

enum class Dest : quint8 {
    Text,       // shown: text, formatting, pictures
    Skip,       // read past, braces and \bin counted only
    FontTable,  // font entries
    ColorTable, // colour entries
    Pict,       // a picture's words and data
    PictInner,  // a group inside a picture: only our picture tag is read there
};

struct CharState
{
    int Font = -1; // -1: the default font
    int Size = 24; // half-points
    int Color = 0; // colour table index; 0 = automatic
    bool Bold = false, Italic = false, Underline = false, Strike = false;
    bool operator==(const CharState &) const = default;
};

struct ParaState
{
    int Align = 0;                       // 0 left, 1 centre, 2 right
    int FirstIndent = 0, LeftIndent = 0; // twips
};

struct GroupState
{
    CharState Chars;
    ParaState Para;
    int SkipCount = 1; // \uc: fallback characters after a \u
    Dest Target = Dest::Text;
};

struct Font
{
    QString Family;
    Codec Text = Codec::Cp949;
};

struct Violation
{
    QString Why;
};

class Reader
{
public:
    // cursor null: the plain pass, which collects text only and never refuses.
    Reader(const QByteArray &input, const Rtf::Limits &limits, Rtf::Mode mode, QTextCursor *cursor);

    void Run();
    const QString &Plain() const { return FPlain; }

private:
    bool IsPlain() const { return FCursor == nullptr; }
    void Refuse(const QString &why) { throw Violation{why}; }

    void OpenGroup();
    bool CloseGroup();
    void Control();
    void Symbol(char c);
    void Word(std::string_view name, bool hasParam, int param);
    void TextWord(W word, bool hasParam, int param, char16_t symbol);
    void PictWord(W word, int param);
    void TextBytes(const char *from, const char *to);
    void TextByte(char c);
    void Binary(int count);

    // Text runs: bytes in the run's code page are decoded when something else follows.
    Codec CodecOf(int font) const;
    void DecodeRunBytes();
    void AppendChar(QChar c);
    void FlushRun();
    void Emit(const QString &text);
    void EmitPendingBreak();
    void ParagraphMark();
    void ApplyParagraph();
    void Finish();

    void CommitFont();
    void CommitColor();
    void FinishPicture();
    QTextCharFormat CharFormat(const CharState &chars);

    const char *FAt;
    const char *FEnd;
    const Rtf::Limits &FLimits;
    Rtf::Mode FMode;
    QTextCursor *FCursor;

    std::vector<GroupState> FStack;
    GroupState FState;
    int FOverflow = 0; // plain pass: groups past the depth bound
    GroupState FOverflowed;
    bool FStar = false;
    int FSkipChars = 0;

    int FAnsiCodePage = 949;
    int FDefaultFont = 0;
    QHash<int, Font> FFonts;
    int FFontNumber = -1;
    int FFontCharset = -1;
    QByteArray FFontName;
    QList<QColor> FColors;
    int FRed = -1, FGreen = -1, FBlue = -1;

    QByteArray FRunBytes;
    Codec FRunCodec = Codec::Cp949;
    QString FRunText;
    bool FBreakPending = false;
    int FStartBlock = 0;
    bool FFormatCached = false;
    CharState FCachedChars;
    QTextCharFormat FCachedFormat;

    RtfPicture::Data FPicture;
    int FPictureNibble = -1;
    qint64 FPixelsLeft;

    QString FPlain;
};

// The text of rtf as the plain pass reads it.
QString PlainPass(const QByteArray &rtf, Rtf::Mode mode, const Rtf::Limits &limits);

} // namespace RtfReading
