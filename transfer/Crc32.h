#pragma once

#include <QtGlobal>

// CRC-32 of IEEE 802.3 / zlib carried on across calls: crc is the value so far (0 to start),
// the answer is the value after the n bytes, exactly as zlib's crc32() gives it. Where the
// processor has carry-less multiplication the bulk of the bytes is folded sixteen at a time,
// several times faster than the table zlib uses.
quint32 Crc32Update(quint32 crc, const char *data, qint64 n);
