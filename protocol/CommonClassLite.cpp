/*
 * Wraps the one-shot bzip2 compressor and the streaming decompressor, both handing back their
 * input when they cannot finish. Callers therefore get no separate error signal.
 */
#include "protocol/CommonClassLite.h"

#include <bzlib.h>
#include <limits>

QByteArray TCommonClassLite::CompressString(const QByteArray &text)
{
    // Half the unsigned range leaves room for the extra 1% and 600 bytes, so capacity cannot wrap.
    if (text.size() > std::numeric_limits<unsigned int>::max() / 2)
        return text;
    // bzip2's own bound for the worst case: 1% more plus 600 bytes.
    unsigned int capacity = static_cast<unsigned int>(text.size() + text.size() / 100 + 600);
    QByteArray out(qsizetype(capacity), Qt::Uninitialized);
    // capacity goes in as the buffer size and comes back as the compressed length, which truncate
    // then uses.
    const int rc = BZ2_bzBuffToBuffCompress(out.data(), &capacity, const_cast<char *>(text.constData()),
                                            static_cast<unsigned int>(text.size()), 9, 0, 0);
    if (rc != BZ_OK)
        return text;
    out.truncate(qsizetype(capacity));
    return out;
}

QByteArray TCommonClassLite::DecompressString(const QByteArray &data, qsizetype maxSize)
{
    constexpr int Piece = 65536;
    bz_stream stream{};
    if (data.isEmpty() || BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK)
        return data;
    stream.next_in = const_cast<char *>(data.constData());
    stream.avail_in = static_cast<unsigned int>(data.size());
    QByteArray out;
    char piece[Piece];
    int rc = BZ_OK;
    while (rc == BZ_OK) {
        stream.next_out = piece;
        stream.avail_out = Piece;
        rc = BZ2_bzDecompress(&stream);
        const qsizetype produced = Piece - qsizetype(stream.avail_out);
        // Checked before appending, so out never grows past maxSize; the error code makes the
        // final return choose data.
        if (out.size() + produced > maxSize) {
            rc = BZ_MEM_ERROR;
            break;
        }
        out.append(piece, produced);
        // Without this exit a truncated stream would keep returning BZ_OK and loop forever.
        if (rc == BZ_OK && stream.avail_in == 0 && produced == 0)
            break; // input ended before the stream did
    }
    BZ2_bzDecompressEnd(&stream);
    return rc == BZ_STREAM_END ? out : data;
}
