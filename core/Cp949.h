#pragma once
// Conversion between Unicode and code page 949, the Korean code page of fixed records, the
// history store and files that peers rely on. All conversions of the program go through here.

#include <QByteArray>
#include <QString>

namespace Cp949 {

// Characters the code page lacks become '?'.
QByteArray fromUnicode(const QString &text);
// Bytes that are no valid code page 949 sequence become U+FFFD.
QString toUnicode(const QByteArray &bytes);

// True for a byte in the code page's lead-byte range (0x81..0xFE).
constexpr bool isLeadByte(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

// The longest prefix of bytes of at most maxBytes bytes that does not end inside a
// double-byte character.
QByteArray cut(const QByteArray &bytes, int maxBytes);

// Unicode text converted and cut to at most maxBytes bytes.
inline QByteArray fromUnicode(const QString &text, int maxBytes)
{
    return cut(fromUnicode(text), maxBytes);
}

} // namespace Cp949
