/*
 * Compresses and expands whole buffers with zlib, and turns zlib's result codes into EZLibError.
 * Both directions run the same loop: GiveBlock offers the stream another block of the result, zlib
 * fills it, and the loop ends at the stream's end or on an error. The zlib state is released
 * before any error of the loop is raised, and the result is finally cut to the bytes really
 * written.
 */
#include "remote/Lib/RmtZLib.h"

#include <zlib.h>

namespace {

constexpr uInt BlockSize = 1024;

int ZLibLevel(TRmtCompressLevel level)
{
    switch (level) {
    case TRmtCompressLevel::cNone:
        return 0;
    case TRmtCompressLevel::cFast:
        return 1;
    case TRmtCompressLevel::cDefault:
        return Z_DEFAULT_COMPRESSION;
    case TRmtCompressLevel::cMax:
        return 9;
    }
    // Reached only by a value outside the enumeration.
    return Z_DEFAULT_COMPRESSION;
}

// Output grows a block at a time; the stream writes straight into the result's free tail.
void GiveBlock(z_stream &stream, QByteArray &out)
{
    // The write position comes from total_out, so a block that zlib left partly unused is
    // continued without a gap. The capacity is doubled because growing by 1024 bytes each time
    // could copy the result again and again. The resize may move the data, so next_out is set anew
    // on each call.
    const qsizetype used = qsizetype(stream.total_out);
    if (out.capacity() < used + BlockSize)
        out.reserve(qMax(out.capacity() * 2, used + BlockSize));
    out.resize(used + BlockSize);
    stream.next_out = reinterpret_cast<Bytef *>(out.data() + used);
    stream.avail_out = BlockSize;
}

} // namespace

EZLibError::EZLibError(const char *step, int zlibCode)
    : EZLibError(step, QLatin1StringView(zlibCode == Z_NEED_DICT ? "need dictionary" : zError(zlibCode)))
{}

EZLibError::EZLibError(const char *step, const QString &text)
    : ERmtError(QStringLiteral("ZLib exception in %1: %2").arg(QLatin1StringView(step), text))
{}

QByteArray ZCompress_str(const QByteArray &data, TRmtCompressLevel level)
{
    z_stream stream{};
    int code = deflateInit2(&stream, ZLibLevel(level), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    if (code < 0)
        throw EZLibError("ZCompress_str.DeflateInit", code);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    QByteArray out;
    do {
        GiveBlock(stream, out);
        // All input is present from the start, hence Z_FINISH on the first call. Z_OK then only
        // means that more output room is needed.
        code = deflate(&stream, Z_FINISH);
    } while (code >= 0 && code != Z_STREAM_END);
    // Called before the checks so that the zlib state is freed on failure too.
    const int endCode = deflateEnd(&stream);
    if (code < 0)
        throw EZLibError("ZCompress_str.Deflate", code);
    if (endCode < 0)
        throw EZLibError("ZCompress_str.DeflateEnd", endCode);
    out.resize(qsizetype(stream.total_out));
    return out;
}

QByteArray ZDecompress_str(const QByteArray &data, std::int32_t len, qsizetype maxOutput)
{
    // Empty data leaves len at 0; inflate can then make no progress, and its error code ends in an
    // EZLibError. Input cut short ends the same way.
    if (len == 0)
        len = std::int32_t(qMin<qsizetype>(data.size(), INT32_MAX));
    if (len < 0 || len > data.size())
        throw ERmtPlain(QStringLiteral("Error! Can not decompress more than received."));
    z_stream stream{};
    int code = inflateInit(&stream);
    if (code < 0)
        throw EZLibError("ZDecompress_str.InflateInit", code);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(len);
    QByteArray out;
    bool tooLarge = false;
    do {
        // Tested before each block, so the output can pass the bound by less than one block. With
        // a bound of 1500 the second block may bring it to 2048, which the check after the loop
        // catches.
        if (qsizetype(stream.total_out) >= maxOutput) {
            tooLarge = true;
            break;
        }
        GiveBlock(stream, out);
        code = inflate(&stream, Z_NO_FLUSH);
        // A stream that asks for a preset dictionary would be asked again forever.
        if (code == Z_NEED_DICT)
            break;
    } while (code >= 0 && code != Z_STREAM_END);
    const int endCode = inflateEnd(&stream);
    if (tooLarge || qsizetype(stream.total_out) > maxOutput)
        throw EZLibError("ZDecompress_str.Inflate", QStringLiteral("output larger than %1 bytes").arg(maxOutput));
    if (code < 0 || code == Z_NEED_DICT)
        throw EZLibError("ZDecompress_str.Inflate", code);
    if (endCode < 0)
        throw EZLibError("ZDecompress_str.InflateEnd", endCode);
    out.resize(qsizetype(stream.total_out));
    return out;
}
