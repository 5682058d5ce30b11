// Window state per window class: position, transparency and stay-on-top.
#include "core/RegInfo.h"

#include "platform/Registry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtEndian>

using platform::Registry;

namespace {

// Four little-endian 32-bit integers in the order left, top, right, bottom.
constexpr int RectValueSize = 16;
// The highest level, and also the answer when nothing usable is stored.
constexpr int OpaqueLevel = 200;

// The name depends on the class alone, so all windows of one class share one stored value.
QString valueName(const char *prefix, const QWidget &form)
{
    return QString::fromLatin1(prefix) + TRegInfo::FormClassName(form);
}

// A level outside the range becomes 200, not the nearest bound: both -5 and 250 give 200. The wide
// parameter lets the test happen before the cast to int.
int clampedLevel(qint64 level)
{
    return level >= 0 && level <= OpaqueLevel ? int(level) : OpaqueLevel;
}

} // namespace

QString TRegInfo::FormClassName(const QWidget &form)
{
    // A class in a namespace is stored under its own name, as the original class names were.
    const QString name = QString::fromLatin1(form.metaObject()->className());
    const int colons = name.lastIndexOf(QLatin1String("::"));
    // The 2 skips the colons themselves: "ui::TForm" has them at 2, so the name starts at 4.
    return colons < 0 ? name : name.mid(colons + 2);
}

// The smallest rectangle around all screens. Its left or top is negative when a screen lies left
// of or above the primary one.
QRect TRegInfo::DesktopRect()
{
    QRect desktop;
    for (const QScreen *screen : QGuiApplication::screens())
        desktop = desktop.united(screen->geometry());
    return desktop;
}

bool TRegInfo::GetFormPosition(QWidget &form, int width, int height)
{
    return GetFormPosition(form, width, height, DesktopRect());
}

// Returns true when a value of the right size was found, even if its rectangle is then rejected
// and the window stays centred.
bool TRegInfo::GetFormPosition(QWidget &form, int width, int height, const QRect &desktop)
{
    bool stored = false;
    try {
        // Size and centring come first, so every later exit leaves the window in a usable place.
        form.resize(width, height);
        const QSize window = form.frameGeometry().size();
        // Centred within the desktop's size; its origin is not added.
        form.move((desktop.width() - window.width()) / 2, (desktop.height() - window.height()) / 2);

        Registry reg;
        const QString name = valueName("FP_", form);
        if (!reg.openKey(MessengerKey, true) || !reg.valueExists(name))
            return false;
        const QByteArray value = reg.readBinary(name);
        // A value that is too long goes to the handler below and is logged; a shorter one counts
        // as not stored, without a log entry.
        if (value.size() > RectValueSize)
            throw platform::RegistryError(
                QStringLiteral("Invalid registry data size for '%1'").arg(name).toStdString());
        if (value.size() != RectValueSize)
            return false;
        stored = true;
        const char *p = value.constData();
        const qint32 left = qFromLittleEndian<qint32>(p), top = qFromLittleEndian<qint32>(p + 4);
        const qint32 right = qFromLittleEndian<qint32>(p + 8), bottom = qFromLittleEndian<qint32>(p + 12);
        // The pair -1, -1 is the mark SetFormPosition writes for a maximized window. Only the
        // state changes; the centred geometry set above remains the normal one.
        if (left == -1 && top == -1) {
            form.setWindowState(form.windowState() | Qt::WindowMaximized);
        } else if (left >= desktop.left() && top >= desktop.top() && desktop.x() + desktop.width() >= right &&
                   desktop.y() + desktop.height() >= bottom && right >= left && bottom >= top) {
            form.setGeometry(left, top, right - left, bottom - top);
        }
    } catch (const std::exception &e) {
        LogRegInfoError(QStringLiteral("GetFormPosition"), QString::fromLocal8Bit(e.what()));
    }
    return stored;
}

// Stores geometry(), which excludes the window frame, to match the setGeometry call that restores
// it.
void TRegInfo::SetFormPosition(QWidget &form)
{
    try {
        qint32 rect[4] = {-1, -1, 0, 0};
        if (!form.isMaximized()) {
            const QRect bounds = form.geometry();
            rect[0] = bounds.x();
            rect[1] = bounds.y();
            // Exclusive edge: x 100 and width 400 store 500, and the reader gets the width back as
            // 500 - 100.
            rect[2] = bounds.x() + bounds.width();
            rect[3] = bounds.y() + bounds.height();
        }
        QByteArray value(RectValueSize, '\0');
        for (int i = 0; i < 4; ++i)
            qToLittleEndian<qint32>(rect[i], value.data() + 4 * i);
        Registry reg;
        if (reg.openKey(MessengerKey, true))
            reg.writeBinary(valueName("FP_", form), value);
    } catch (const std::exception &e) {
        LogRegInfoError(QStringLiteral("SetFormPosition"), QString::fromLocal8Bit(e.what()));
    }
}

// Gives 200 when the value is missing, out of range or unreadable.
int TRegInfo::GetFormTransparent(QWidget &form)
{
    int level = OpaqueLevel;
    try {
        Registry reg;
        const QString name = valueName("FT_", form);
        if (reg.openKey(MessengerKey, true) && reg.valueExists(name))
            level = clampedLevel(reg.readInteger(name));
    } catch (const std::exception &e) {
        LogRegInfoError(QStringLiteral("GetFormTransparent"), QString::fromLocal8Bit(e.what()));
    }
    return level;
}

void TRegInfo::SetFormTransparent(QWidget &form, int level)
{
    try {
        Registry reg;
        // The level is clamped on writing too, so only 0 to 200 is ever stored from here.
        if (reg.openKey(MessengerKey, true))
            reg.writeInteger(valueName("FT_", form), clampedLevel(level));
    } catch (const std::exception &e) {
        LogRegInfoError(QStringLiteral("SetFormTransparent"), QString::fromLocal8Bit(e.what()));
    }
}

// A missing or unreadable value means false.
bool TRegInfo::GetFormStayOnTop(QWidget &form)
{
    bool onTop = false;
    try {
        Registry reg;
        const QString name = valueName("FS_", form);
        if (reg.openKey(MessengerKey, true) && reg.valueExists(name))
            onTop = reg.readBool(name);
    } catch (const std::exception &e) {
        LogRegInfoError(QStringLiteral("GetFormStayOnTop"), QString::fromLocal8Bit(e.what()));
    }
    return onTop;
}

void TRegInfo::SetFormStayOnTop(QWidget &form, bool value)
{
    try {
        Registry reg;
        if (reg.openKey(MessengerKey, true))
            reg.writeBool(valueName("FS_", form), value);
    } catch (const std::exception &e) {
        LogRegInfoError(QStringLiteral("SetFormStayOnTop"), QString::fromLocal8Bit(e.what()));
    }
}
