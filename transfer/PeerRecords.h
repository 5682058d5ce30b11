#pragma once
// The fixed records of a transfer between two messengers, and the CRC text of a file.
//
// A direct connection carries TDataBuf records of 102,400 bytes: the command (three ASCII
// letters and a NUL), the file index (signed 32-bit little-endian) and 102,392 data bytes. A
// relay connection carries TDataBuf_GW records of 51,200 bytes, with the destination's relay
// number in front. Records always travel whole; the bytes are laid out here by hand, never by
// casting a struct.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <utility>

struct TDataBuf
{
    static constexpr int Size = 102400;
    static constexpr int CommandOffset = 0;
    static constexpr int IndexOffset = 4;
    static constexpr int DataOffset = 8;
    static constexpr int DataSize = Size - DataOffset; // 102,392
};

struct TDataBuf_GW
{
    static constexpr int Size = 51200;
    static constexpr int RelayNoOffset = 0;
    static constexpr int CommandOffset = 4;
    static constexpr int IndexOffset = 8;
    static constexpr int DataOffset = 12;
    static constexpr int DataSize = Size - DataOffset; // 51,188
};

// One record of either kind in its wire bytes. The buffer keeps its size for its whole life, so
// a thread can hold its last written record and send it again on RSD.
class TPeerRecord
{
public:
    explicit TPeerRecord(bool relay);

    bool IsRelay() const { return FRelay; }
    int Size() const { return FRelay ? TDataBuf_GW::Size : TDataBuf::Size; }
    int DataSize() const { return FRelay ? TDataBuf_GW::DataSize : TDataBuf::DataSize; }

    // The three letters of the command (what stands before the first NUL, at most three).
    QByteArray Command() const;
    qint32 Index() const;
    qint32 RelayNo() const; // 0 for a direct record
    const char *Data() const { return FBytes.constData() + DataOffset(); }
    char *Data() { return FBytes.data() + DataOffset(); }
    // The data area read as a NUL-terminated text.
    QByteArray Text() const;

    // Writes the header; a direct record ignores relayNo.
    void SetHeader(qint32 relayNo, const char *command, qint32 index);
    // The data area as a NUL-terminated text (cut at DataSize - 1 bytes); the rest is zeroed.
    void SetText(const QByteArray &text);
    // Zeroes the data area from byte 'from' on, so nothing of an earlier block travels again.
    void ZeroDataFrom(int from);

    QByteArray &Bytes() { return FBytes; }
    const QByteArray &Bytes() const { return FBytes; }

private:
    int DataOffset() const { return FRelay ? TDataBuf_GW::DataOffset : TDataBuf::DataOffset; }
    int HeaderOffset() const { return FRelay ? TDataBuf_GW::CommandOffset : TDataBuf::CommandOffset; }

    bool FRelay;
    QByteArray FBytes;
};

// Collects one whole record across partial reads.
class TRecordCollector
{
public:
    explicit TRecordCollector(int recordSize)
        : FSize(recordSize)
    {}
    // Takes as many of the n bytes as the record still needs; answers how many it took.
    int Feed(const char *data, int n);
    bool Complete() const { return FBuffer.size() == FSize; }
    // The whole record; the collector starts over.
    QByteArray Take();
    int Missing() const { return FSize - int(FBuffer.size()); }

private:
    int FSize;
    QByteArray FBuffer;
};

// CRC-32 of IEEE 802.3 / zlib, carried on across calls.
class TCrc32
{
public:
    void Add(const char *data, qint64 n);
    quint32 Value() const { return FValue; }
    // What was summed so far follows bytes whose CRC is prefix: the value becomes the CRC of
    // both, as if they had been summed in one pass (ownLength: the bytes summed here).
    void FollowPrefix(quint32 prefix, qint64 ownLength);

private:
    quint32 FValue = 0; // zlib's running value (already complemented)
};

// The CRC of the first bytes of a file, summed on a thread of its own: a resumed transfer checks
// the whole file without a pass over what was already there before its first block.
class TPrefixCrc
{
public:
    TPrefixCrc() = default;
    TPrefixCrc(const TPrefixCrc &) = delete;
    TPrefixCrc &operator=(const TPrefixCrc &) = delete;
    ~TPrefixCrc();

    // A sum still running for an earlier file is dropped first.
    void Start(const QString &fileName, qint64 length);
    bool Started() const { return FResult.valid(); }
    // Waits for the value; false when the file could not be read that far. Not started: 0, true.
    bool Take(quint32 &crc);
    // Drops a sum no file needs any more (the file was left before its end), without waiting for
    // the rest of its pass.
    void Reset();

private:
    std::future<std::pair<bool, quint32>> FResult;
    std::shared_ptr<std::atomic<bool>> FCancel;
};

// The CRC text the peers exchange: upper-case hexadecimal, padded to at least 6 digits; 0 (an
// empty or unreadable file) is the empty text.
QString CrcText(quint32 crc);
// The text back to a number; false when it is not hexadecimal of at most 8 digits.
bool ParseCrcText(const QByteArray &text, quint32 &crc);
// The CRC text of a file, read in blocks of 65,521 bytes. stopRequested, when set, is asked
// before each block: true ends the read, and the text is then of no use.
QString GetFileCRCText(const QString &fileName, const std::function<bool()> &stopRequested = {});
