/*
 * Converts 32-bit colour values to and from text, and to and from QColor. Both text directions
 * search one table of names first and fall back to a number, so a value written by ToText reads
 * back unchanged through FromText. The table is constant and no call keeps state.
 */
#include "protocol/ColorText.h"

#include <array>

namespace {

struct NamedColor
{
    const char *name;
    qint32 value;
};

// Puts the index under a high byte of 0xFF: index 5 gives 0xFF000005, a negative qint32.
constexpr qint32 systemColor(int index)
{
    return qint32(0xFF000000u | unsigned(index));
}

// Names in lookup order; a value found first gives its name.
constexpr std::array<NamedColor, 52> namedColors{{
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clActiveBorder", systemColor(10)},
    {"clActiveCaption", systemColor(2)},
    {"clAppWorkSpace", systemColor(12)},
    {"clBackground", systemColor(1)},
    {"clBtnFace", systemColor(15)},
    {"clBtnHighlight", systemColor(20)},
    {"clBtnShadow", systemColor(16)},
    {"clBtnText", systemColor(18)},
    {"clCaptionText", systemColor(9)},
    {"clDefault", 0x20000000},
    {"clGradientActiveCaption", systemColor(27)},
    {"clGradientInactiveCaption", systemColor(28)},
    {"clGrayText", systemColor(17)},
    {"clHighlight", systemColor(13)},
    {"clHighlightText", systemColor(14)},
    {"clHotLight", systemColor(26)},
    {"clInactiveBorder", systemColor(11)},
    {"clInactiveCaption", systemColor(3)},
    {"clInactiveCaptionText", systemColor(19)},
    {"clInfoBk", systemColor(24)},
    {"clInfoText", systemColor(23)},
    {"clMenu", systemColor(4)},
    {"clMenuBar", systemColor(30)},
    {"clMenuHighlight", systemColor(29)},
    {"clMenuText", systemColor(7)},
    {"clNone", 0x1FFFFFFF},
    {"clScrollBar", systemColor(0)},
    {"cl3DDkShadow", systemColor(21)},
    {"cl3DLight", systemColor(22)},
    {"clWindow", systemColor(5)},
    {"clWindowFrame", systemColor(6)},
    {"clWindowText", systemColor(8)},
}};

// Parses into 64 bits so that both signed and unsigned 32-bit spellings fit before the range
// check. On failure value stays untouched; a lone "$" fails because no digits follow it.
bool parseNumber(const QByteArray &text, qint32 &value)
{
    bool ok = false;
    qint64 number = 0;
    if (text.startsWith('$'))
        number = text.mid(1).toLongLong(&ok, 16);
    else if (text.startsWith("0x") || text.startsWith("0X"))
        number = text.mid(2).toLongLong(&ok, 16);
    else
        number = text.toLongLong(&ok, 10);
    // Hexadecimal texts stand for the 32 bits as written ("$FF000005" is a system colour).
    if (!ok || number < INT32_MIN || number > qint64(UINT32_MAX))
        return false;
    // Going through quint32 keeps the bit pattern: "$FF000005" and "-16777211" both become the
    // value of clWindow.
    value = qint32(quint32(number));
    return true;
}

} // namespace

namespace ColorText {

QByteArray ToText(qint32 color)
{
    for (const NamedColor &named : namedColors)
        if (named.value == color)
            return named.name;
    // The unsigned cast keeps a minus sign out of the digits, and the padding makes them eight:
    // 0x123456 becomes "$00123456".
    return '$' + QByteArray::number(quint32(color), 16).toUpper().rightJustified(8, '0');
}

bool FromText(const QByteArray &text, qint32 &color)
{
    for (const NamedColor &named : namedColors) {
        if (text.compare(named.name, Qt::CaseInsensitive) == 0) {
            color = named.value;
            return true;
        }
    }
    // Reached only when no name matches; color keeps its old value if this fails too.
    return parseNumber(text, color);
}

// Red goes into the lowest byte, so pure red gives 0x0000FF. Alpha is not carried over.
qint32 FromQColor(const QColor &color)
{
    return qint32(color.red() | (color.green() << 8) | (color.blue() << 16));
}

// Reads the three low bytes and ignores the high one, so a system colour's index would come out as
// a red level.
QColor ToQColor(qint32 color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

} // namespace ColorText
