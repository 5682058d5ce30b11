#pragma once
// Colour values as the note font line writes them: 0x00BBGGRR, or a system colour with the
// high byte 0xFF and the system colour number below it. Named colours travel by name ("clBlack"),
// others as "$" and eight hexadecimal digits.

#include <QByteArray>
#include <QColor>

namespace ColorText {

QByteArray ToText(qint32 color);
// A colour name (any case), a "$" hexadecimal or a decimal number. False when it is none.
bool FromText(const QByteArray &text, qint32 &color);

// Conversions for plain RGB colours.
qint32 FromQColor(const QColor &color);
QColor ToQColor(qint32 color);

} // namespace ColorText
