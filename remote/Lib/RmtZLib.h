#pragma once
// Whole-buffer zlib streams (two-byte header, deflate data, Adler-32 trailer) for request and reply
// bodies, packed portal messages and screen data.

#include "remote/Lib/RmtErrors.h"

#include <QByteArray>
#include <cstdint>

enum class TRmtCompressLevel : std::uint8_t { cNone, cFast, cDefault, cMax };

// "ZLib exception in <step>: <zlib's text for the result code>".
class EZLibError : public ERmtError
{
public:
    EZLibError(const char *step, int zlibCode);
    EZLibError(const char *step, const QString &text);
    const char *ClassName() const override { return "EZLibError"; }
};

// The zlib stream of all of data at the level (cNone still gives a stream, of stored blocks).
QByteArray ZCompress_str(const QByteArray &data, TRmtCompressLevel level);

// What the zlib stream at the start of data expands to. len 0 takes all of data, a positive len
// the first len bytes only (more than data holds raises ERmtPlain "Error! Can not decompress more
// than received."). Bytes after the stream's end are ignored. An expansion growing past maxOutput
// bytes raises EZLibError of the Inflate step: a few bytes of a hostile peer must not fill memory.
QByteArray ZDecompress_str(const QByteArray &data, std::int32_t len, qsizetype maxOutput);

namespace RmtZLib {
// The bound of replies, packed messages and screen data alike.
constexpr qsizetype MaxExpansion = qsizetype(64) * 1024 * 1024;
} // namespace RmtZLib
