/*
 * Typed readers for message records: each one checks the stored kind before fetching, so a missing
 * or mistyped field yields an empty or zero value and not a conversion. A caller who must tell a
 * missing field from a real zero or false has to ask Holds or HoldsInteger first.
 */
#pragma once
// Reading the fields of desktop messages by type: a field of another type reads as absent.

#include "remote/Lib/RmtContainers.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace rmtpDesktop {

inline bool Holds(const TRmtRecord &record, const QString &name, TRmtValueKind kind)
{
    return record.GetValueType(name) == std::uint8_t(kind);
}

inline bool IsIntegerKind(std::uint8_t kind)
{
    return kind == std::uint8_t(TRmtValueKind::Integer) || kind == std::uint8_t(TRmtValueKind::Cardinal) ||
           kind == std::uint8_t(TRmtValueKind::LargeInt);
}

inline bool HoldsInteger(const TRmtRecord &record, const QString &name)
{
    return IsIntegerKind(record.GetValueType(name));
}

// A byte-string field; empty when absent or of another type.
inline QByteArray BytesOf(const TRmtRecord &record, const QString &name)
{
    return Holds(record, name, TRmtValueKind::String) ? record.GetString(name) : QByteArray();
}

// Narrows to 32 bits: a large integer beyond that range keeps only its low half, so 4294967297
// reads as 1.
inline std::int32_t IntegerOf(const TRmtRecord &record, const QString &name)
{
    return HoldsInteger(record, name) ? std::int32_t(record.GetLargeInt(name)) : 0;
}

inline bool BooleanOf(const TRmtRecord &record, const QString &name)
{
    return Holds(record, name, TRmtValueKind::Boolean) && record.GetBoolean(name);
}

// Accepts both text kinds as they are, and byte strings, which are decoded as UTF-8.
inline QString TextOf(const TRmtRecord &record, const QString &name)
{
    const std::uint8_t kind = record.GetValueType(name);
    if (kind == std::uint8_t(TRmtValueKind::Text) || kind == std::uint8_t(TRmtValueKind::WideString))
        return record.GetText(name);
    if (kind == std::uint8_t(TRmtValueKind::String))
        return QString::fromUtf8(record.GetString(name));
    return QString();
}

} // namespace rmtpDesktop
