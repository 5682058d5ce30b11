#pragma once
// Small readers shared by the settings operations: a value that is missing leaves the field as
// it is; a value of another type raises the registry's error, which the operation's guard logs.

#include "platform/Registry.h"

#include <QString>
#include <limits>

namespace reginfo {

inline void readText(const platform::Registry &reg, const QString &name, QString &field)
{
    if (reg.valueExists(name))
        field = reg.readString(name);
}

inline void readBool(const platform::Registry &reg, const QString &name, bool &field)
{
    if (reg.valueExists(name))
        field = reg.readBool(name);
}

// Takes the value only when it lies in lowest..highest.
template<class T>
void readInt(const platform::Registry &reg, const QString &name, T &field,
             qint64 lowest = std::numeric_limits<qint32>::min(), qint64 highest = std::numeric_limits<qint32>::max())
{
    if (!reg.valueExists(name))
        return;
    const qint64 value = reg.readInteger(name);
    if (value >= lowest && value <= highest)
        field = static_cast<T>(value);
}

// A name from outside (a user, buddy or plug-in id) that is used as one key name must not reach
// into other keys.
inline bool isPlainKeyName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name)
        if (c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

} // namespace reginfo
