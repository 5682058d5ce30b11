/*
 * Converts a font and its colour to a fixed 64-byte binary record and back, and keeps that record
 * in the registry store under a value name. FontToValue places the fields at fixed offsets and
 * ReadFontFromRegistry reads the same offsets, so the two must change together, and records
 * already stored depend on the layout. Two separate jobs sit beside this: turning a program's
 * autostart on or off, and sending Cp949 text to a window found by class and name.
 */
#include "core/CommonClass.h"

#include "core/Cp949.h"
#include "core/LogThread.h"
#include "platform/Programs.h"
#include "platform/Registry.h"
#include "platform/Shell.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QtEndian>
#include <cmath>

namespace {

constexpr int fontValueSize = 64;
constexpr int faceNameSize = 32;
constexpr int screenDpi = 96; // the pixel heights of the stored record assume 96 dots per inch
constexpr quint8 defaultCharset = 1;

// Writes four bytes without a bounds check, so the buffer must already reach at + 4.
void putI32(QByteArray &out, int at, qint32 v)
{
    qToLittleEndian(v, out.data() + at);
}

qint32 i32At(const QByteArray &in, int at)
{
    return qFromLittleEndian<qint32>(in.constData() + at);
}

// A colour of the record: RGB in the low three bytes, or a system colour with 0xFF in the top one.
QColor colorFromRef(quint32 ref)
{
    // In a plain colour red is the lowest byte: 0x000080FF gives red 255, green 128, blue 0.
    // FontToValue leaves the top byte zero, so its own records never take the palette branch.
    if ((ref >> 24) == 0xFF) {
        const QPalette palette = QGuiApplication::palette();
        switch (ref & 0xFF) {
        case 5: // window
            return palette.color(QPalette::Base);
        case 14: // highlighted text
            return palette.color(QPalette::HighlightedText);
        case 15: // button face
            return palette.color(QPalette::Button);
        case 18: // button text
            return palette.color(QPalette::ButtonText);
        default: // window text and the rest
            return palette.color(QPalette::WindowText);
        }
    }
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

} // namespace

// A failed change is only logged; the caller gets no result.
void TCommonClass::SetAutoRun(const QString &name, const QString &exePath, bool enable)
{
    if (!platform::setAutostart(name, exePath, enable))
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TCommonClass.SetAutoRun > cannot change ") + platform::autostartFile(name));
}

QByteArray TCommonClass::FontToValue(const QFont &font, const QColor &color)
{
    QByteArray value(fontValueSize, '\0');
    const QColor rgb = color.toRgb();
    putI32(value, 0, qint32(quint32(rgb.red()) | quint32(rgb.green()) << 8 | quint32(rgb.blue()) << 16));
    const int points = font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF());
    // Heights are stored negative: 9 points become -12, which ReadFontFromRegistry turns back into
    // 9. A font sized in pixels is stored negative too, so 16 pixels are read back as 12 points.
    const qint32 height = font.pixelSize() > 0 ? -font.pixelSize() : -qRound(points * double(screenDpi) / 72.0);
    putI32(value, 4, height);         // height
    putI32(value, 8, 0);              // width
    putI32(value, 12, 0);             // escapement
    putI32(value, 16, 0);             // orientation
    putI32(value, 20, font.weight()); // the same 100..900 scale
    value[24] = char(font.italic() ? 1 : 0);
    value[25] = char(font.underline() ? 1 : 0);
    value[26] = char(font.strikeOut() ? 1 : 0);
    value[27] = char(defaultCharset);
    // Output and clip precision, quality, pitch and family (28..31) stay at their defaults (0).
    const QByteArray face = Cp949::fromUnicode(font.family(), faceNameSize - 1);
    // The limit of 31 bytes leaves byte 63 zero as the terminator, and replacing as many bytes as
    // are inserted keeps the record at 64.
    value.replace(32, face.size(), face);
    return value;
}

bool TCommonClass::WriteFontToRegistry(platform::Registry &registry, const QString &valueName, const QFont &font,
                                       const QColor &color)
{
    registry.writeBinary(valueName, FontToValue(font, color));
    return true;
}

// A missing or short value returns false and a longer one throws. The outputs are assigned only
// after these checks, so the caller's defaults survive a failed read.
bool TCommonClass::ReadFontFromRegistry(platform::Registry &registry, const QString &valueName, QFont &font,
                                        QColor &color)
{
    if (!registry.valueExists(valueName))
        return false;
    const QByteArray value = registry.readBinary(valueName);
    if (value.size() > fontValueSize)
        throw platform::RegistryError("Invalid data type for '" + valueName.toStdString() + "'");
    if (value.size() < fontValueSize)
        return false;

    QFont read;
    const QByteArray face = value.mid(32, faceNameSize);
    // A face that fills all 32 bytes has no terminator; the whole field is then the name.
    read.setFamily(Cp949::toUnicode(face.left(face.indexOf('\0') < 0 ? faceNameSize : face.indexOf('\0'))));
    const qint32 height = i32At(value, 4);
    if (height < 0)
        read.setPointSize(qMax(1, int(std::lround(-height * 72.0 / screenDpi))));
    else if (height > 0)
        read.setPixelSize(height);
    const qint32 weight = i32At(value, 20);
    // A weight of zero or less leaves the default weight of a new QFont.
    if (weight > 0)
        read.setWeight(QFont::Weight(qBound(1, weight, 1000)));
    read.setItalic(value.at(24) != 0);
    read.setUnderline(value.at(25) != 0);
    read.setStrikeOut(value.at(26) != 0);
    font = read;
    color = colorFromRef(quint32(i32At(value, 0)));
    return true;
}

// The result keeps the caller's value when no window is found or the sending fails.
void TCommonClass::SendCopyDataText(const QString &className, const QString &windowName, const QString &text,
                                    qintptr &result)
{
    const platform::ProgramWindowRef window = platform::FindWindow(className, windowName);
    if (window.isNull())
        return;
    QByteArray block = Cp949::fromUnicode(text);
    block.append('\0');
    qintptr answer = 0;
    if (platform::SendCopyData(window, 1001, block, answer))
        result = answer;
}
