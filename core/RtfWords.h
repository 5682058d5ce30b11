#pragma once
// The control words the RTF reader acts on, and the code pages of its text bytes.

#include <QByteArray>
#include <QString>
#include <string_view>

namespace RtfWords {

enum class W : quint8 {
    None,
    Ansicpg,
    Deff,
    Fonttbl,
    F,
    Fcharset,
    Colortbl,
    Red,
    Green,
    Blue,
    Fs,
    Cf,
    B,
    I,
    Ul,
    Ulnone,
    Strike,
    Plain,
    Pard,
    Par,
    Line,
    Tab,
    Fi,
    Li,
    Ql,
    Qc,
    Qr,
    U,
    Uc,
    Symbol,
    Pict,
    Dibitmap,
    Wbitmap,
    Pngblip,
    Jpegblip,
    OtherPicture,
    Picw,
    Pich,
    Picwgoal,
    Pichgoal,
    Picscalex,
    Picscaley,
    Wbmbitspixel,
    Wbmplanes,
    Wbmwidthbytes,
    PictureTag,
    Bin,
    SkipGroup
};

struct WordInfo
{
    W Word;
    char16_t Char; // the character of a W::Symbol
};

// The word of a name; W::None for a word outside the whitelist.
WordInfo Find(std::string_view name);

enum class Codec : quint8 {
    Cp949,
    Windows1252,
    Latin1,
};

// Text bytes in a code page; the code page 949 goes through core/Cp949.
QString Decode(const QByteArray &bytes, Codec codec);

int HexValue(char c);

} // namespace RtfWords
