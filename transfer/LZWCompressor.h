#pragma once
// A 12-bit LZW compressor on a small buffered-compressor base. Codes are the slots of a hashed
// string table of 4096 entries that stops growing at 4095 and is never reset; two codes take
// three bytes, and an odd last code ends in one byte with its low four bits in the high nibble.

#include <QByteArray>
#include <array>
#include <functional>
#include <stdexcept>

class QIODevice;

class ECompressorError : public std::runtime_error
{
public:
    // The identifier of the message in the program's resources.
    static constexpr int StringTooLong = 42262;

    ECompressorError(int ident, const char *message)
        : std::runtime_error(message)
        , Ident(ident)
    {}
    const int Ident;
};

// The base: an input and an output buffer of 4096 bytes, filled and drained through the read
// and write events unless a derived class reads and writes elsewhere.
class TCustomCompressor
{
public:
    static constexpr int BufferSize = 4096;

    using ProgressEvent = std::function<void(TCustomCompressor &)>;
    // Fills at most count bytes of buffer and sets count to the number filled; 0 at the end.
    using ReadEvent = std::function<void(TCustomCompressor &, char *buffer, int &count)>;
    using WriteEvent = std::function<void(TCustomCompressor &, const char *buffer, int count)>;

    TCustomCompressor() = default;
    virtual ~TCustomCompressor() = default;
    TCustomCompressor(const TCustomCompressor &) = delete;
    TCustomCompressor &operator=(const TCustomCompressor &) = delete;

    ProgressEvent OnProgress;
    ReadEvent OnRead;
    WriteEvent OnWrite;

    virtual void Compress() = 0;
    // Throws ECompressorError on a stream that decodes to an impossible string.
    virtual void Decompress() = 0;

protected:
    virtual void ProgressNotification();
    virtual void ReadData(char *buffer, int &count);
    virtual void WriteData(const char *buffer, int count);

    void ResetBuffers();
    // The next input byte; false at the end of the input.
    bool ReadByte(quint8 &byte);
    void WriteByte(quint8 byte);
    void FlushOutput();

private:
    std::array<char, BufferSize> inputBuffer_{};
    std::array<char, BufferSize> outputBuffer_{};
    int inputFill_ = 0;
    int inputPos_ = 0;
    int outputLength_ = 0;
};

// Reads its input device to the end and writes the result to its output device.
class TLZWCompressor : public TCustomCompressor
{
public:
    static constexpr int TableSize = 4096;
    static constexpr int MaxEntries = 4095;
    static constexpr quint16 NoPrefix = 0x7FFF;

    TLZWCompressor(QIODevice *input, QIODevice *output);

    void Compress() override;
    void Decompress() override;

    // Whole buffers in and out, for callers that hold the data in memory.
    static QByteArray CompressBytes(const QByteArray &data);
    static QByteArray DecompressBytes(const QByteArray &data);

protected:
    void ReadData(char *buffer, int &count) override;
    void WriteData(const char *buffer, int count) override;

private:
    struct Entry
    {
        bool Used = false;
        quint16 Prefix = NoPrefix;
        quint16 Suffix = NoPrefix;
        int Next = -1; // next entry of the same hash chain
    };

    void InitTable();
    void AddString(int prefix, quint8 c);
    int FindString(int prefix, quint8 c) const; // -1 when absent
    static int HashSlot(int prefix, quint8 c) { return (c ^ (prefix * 32)) & (TableSize - 1); }
    // Writes the string of code and returns its first byte.
    quint8 WriteString(int code);

    QIODevice *input_;
    QIODevice *output_;
    std::array<Entry, TableSize> table_;
    int entryCount_ = 0;
};
