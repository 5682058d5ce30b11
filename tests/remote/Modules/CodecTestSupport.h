#pragma once
// Byte helpers of the screen codec tests: buffers written out as hex, units as little-endian bytes.

#include "remote/Lib/RmtErrors.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline Bytes hex(const char *text)
{
    const QByteArray raw = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
    return Bytes(raw.begin(), raw.end());
}

// Units as they lie in memory, then trailing bytes.
inline Bytes units(std::initializer_list<std::uint32_t> values, Bytes trailing = {})
{
    Bytes out;
    for (std::uint32_t v : values)
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    out.insert(out.end(), trailing.begin(), trailing.end());
    return out;
}

inline Bytes repeat(std::uint32_t value, int count)
{
    Bytes out;
    for (int i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b)
            out.push_back(std::uint8_t(value >> (8 * b)));
    return out;
}

inline Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline QByteArray qbytes(const Bytes &b)
{
    return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
}

inline std::ostream &operator<<(std::ostream &out, const Bytes &b)
{
    return out << qbytes(b).toHex(' ').toStdString();
}

// The message of the ERmtError that run raises, "<no error>" when it raises none.
inline QString errorOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const ERmtError &e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}
