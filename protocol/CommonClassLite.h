#pragma once
// bzip2 compression of texts; the chat window compresses the rich text of every line it sends
// and decompresses what it receives. Text that was never compressed passes through unchanged.

#include <QByteArray>

class TCommonClassLite
{
public:
    // Output bound of decompression: the received text is outside data, so a small stream must
    // not expand without end. A frame carries no more than this anyway.
    static constexpr qsizetype MaxDecompressedSize = 64 * 1024 * 1024;

    // The complete bzip2 stream of text (900000-byte blocks); text itself when compression fails.
    static QByteArray CompressString(const QByteArray &text);
    // The output of the complete bzip2 stream in data; data itself when data is no complete
    // bzip2 stream, is damaged, or would expand beyond maxSize.
    static QByteArray DecompressString(const QByteArray &data, qsizetype maxSize = MaxDecompressedSize);
};
