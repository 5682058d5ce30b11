/*
 * Packs bytes into 12-bit codes and unpacks them again. The base class moves single bytes through
 * two fixed buffers and calls the virtual ReadData and WriteData when one runs empty or full.
 * Compress and Decompress each reset buffers and table first, so one object can run repeatedly. A
 * code is the slot where a string landed, so both directions must add the same strings in the same
 * order; changing the hash or the probing changes the stream format.
 */
#include "transfer/LZWCompressor.h"

#include <QBuffer>
#include <QIODevice>

void TCustomCompressor::ProgressNotification()
{
    if (OnProgress)
        OnProgress(*this);
}

void TCustomCompressor::ReadData(char *buffer, int &count)
{
    if (OnRead)
        OnRead(*this, buffer, count);
    else
        count = 0;
}

void TCustomCompressor::WriteData(const char *buffer, int count)
{
    if (OnWrite)
        OnWrite(*this, buffer, count);
}

void TCustomCompressor::ResetBuffers()
{
    inputFill_ = inputPos_ = outputLength_ = 0;
}

// count goes out as the room available and comes back as the amount filled; the clamp keeps a
// handler's answer inside the buffer. Progress is reported once per refill that brought data, not
// at the end of the input.
bool TCustomCompressor::ReadByte(quint8 &byte)
{
    if (inputPos_ >= inputFill_) {
        int count = BufferSize;
        ReadData(inputBuffer_.data(), count);
        inputFill_ = qBound(0, count, BufferSize);
        inputPos_ = 0;
        if (inputFill_ == 0)
            return false;
        ProgressNotification();
    }
    byte = quint8(inputBuffer_[size_t(inputPos_++)]);
    return true;
}

// A full buffer leaves only when the next byte arrives, so the last bytes stay here until
// FlushOutput.
void TCustomCompressor::WriteByte(quint8 byte)
{
    if (outputLength_ == BufferSize)
        FlushOutput();
    outputBuffer_[size_t(outputLength_++)] = char(byte);
}

void TCustomCompressor::FlushOutput()
{
    if (outputLength_ > 0)
        WriteData(outputBuffer_.data(), outputLength_);
    outputLength_ = 0;
}

TLZWCompressor::TLZWCompressor(QIODevice *input, QIODevice *output)
    : input_(input)
    , output_(output)
{}

void TLZWCompressor::ReadData(char *buffer, int &count)
{
    const qint64 n = input_ ? input_->read(buffer, count) : 0;
    count = n > 0 ? int(n) : 0;
}

void TLZWCompressor::WriteData(const char *buffer, int count)
{
    if (output_)
        output_->write(buffer, count);
}

// The 256 single bytes land without collisions: NoPrefix times 32 leaves 0xFE0 in twelve bits, so
// byte 0x41 gets code 0xFE0 ^ 0x41 = 0xFA1.
void TLZWCompressor::InitTable()
{
    table_.fill(Entry{});
    entryCount_ = 0;
    for (int c = 0; c < 256; ++c)
        AddString(NoPrefix, quint8(c));
}

void TLZWCompressor::AddString(int prefix, quint8 c)
{
    if (entryCount_ >= MaxEntries)
        return; // the table stays frozen once full
    int slot = HashSlot(prefix, c);
    // A colliding entry joins the end of the chain it met: 101 slots on, then one by one, wrapping
    // at 4096. Entries never move during a run, so a code once given keeps its meaning.
    if (table_[size_t(slot)].Used) {
        int last = slot;
        while (table_[size_t(last)].Next != -1)
            last = table_[size_t(last)].Next;
        // Fewer than 4096 entries are ever used, so a free slot exists.
        int probe = (last + 101) & (TableSize - 1);
        while (table_[size_t(probe)].Used)
            probe = (probe + 1) & (TableSize - 1);
        table_[size_t(last)].Next = probe;
        slot = probe;
    }
    table_[size_t(slot)] = Entry{true, quint16(prefix), c, -1};
    ++entryCount_;
}

int TLZWCompressor::FindString(int prefix, quint8 c) const
{
    int slot = HashSlot(prefix, c);
    // Chains can merge but never loop: every link points to a slot filled later.
    while (slot != -1 && table_[size_t(slot)].Used) {
        const Entry &e = table_[size_t(slot)];
        if (e.Prefix == prefix && e.Suffix == c)
            return slot;
        slot = e.Next;
    }
    return -1;
}

void TLZWCompressor::Compress()
{
    ResetBuffers();
    InitTable();
    quint8 c = 0;
    if (!ReadByte(c))
        return; // nothing in, nothing out
    int w = FindString(NoPrefix, c);
    int pendingHalf = -1; // low four bits of an odd code, waiting for the next code
    // Codes 0xFA1 and 0xFA2 leave as FA 1F A2: the first keeps back its low 1, which the second
    // puts in front of its own top four bits.
    const auto emitCode = [&](int code) {
        if (pendingHalf < 0) {
            WriteByte(quint8(code >> 4));
            pendingHalf = code & 0x0F;
        } else {
            WriteByte(quint8((pendingHalf << 4) | (code >> 8)));
            WriteByte(quint8(code & 0xFF));
            pendingHalf = -1;
        }
    };
    while (ReadByte(c)) {
        // w stands for the longest match so far. When w followed by c is unknown, that longer
        // string is stored, w goes out and matching restarts at c, which InitTable made findable.
        const int found = FindString(w, c);
        if (found != -1) {
            w = found;
            continue;
        }
        AddString(w, c);
        emitCode(w);
        w = FindString(NoPrefix, c);
    }
    emitCode(w);
    if (pendingHalf >= 0)
        WriteByte(quint8(pendingHalf << 4));
    FlushOutput();
}

quint8 TLZWCompressor::WriteString(int code)
{
    std::array<quint8, BufferSize> reversed;
    int length = 0;
    for (;;) {
        // At most 3,839 strings join the single bytes, so a stream from Compress never decodes to
        // a string above 3,840 bytes. The limit also ends a loop of prefixes in a damaged stream.
        if (length == BufferSize)
            throw ECompressorError(ECompressorError::StringTooLong, "LZW: decoded string longer than 4096 bytes");
        const Entry &e = table_[size_t(code)];
        reversed[size_t(length++)] = quint8(e.Suffix);
        if (e.Prefix == NoPrefix || e.Prefix >= TableSize)
            break;
        code = e.Prefix;
    }
    for (int i = length - 1; i >= 0; --i)
        WriteByte(reversed[size_t(i)]);
    return reversed[size_t(length - 1)];
}

void TLZWCompressor::Decompress()
{
    ResetBuffers();
    InitTable();
    int pendingHalf = -1;
    const auto readCode = [&](int &code) {
        quint8 a = 0, b = 0;
        if (pendingHalf < 0) {
            if (!ReadByte(a) || !ReadByte(b))
                return false;
            code = (a << 4) | (b >> 4);
            pendingHalf = b & 0x0F;
        } else {
            if (!ReadByte(a))
                return false;
            code = (pendingHalf << 8) | a;
            pendingHalf = -1;
        }
        return true;
    };
    int previous = 0;
    if (!readCode(previous))
        return;
    quint8 previousFirst = WriteString(previous);
    int k = 0;
    while (readCode(k)) {
        quint8 first = 0;
        if (table_[size_t(k)].Used) {
            first = WriteString(k);
        } else {
            // The code the compressor defined just before emitting it: the previous string
            // followed by its own first byte.
            WriteString(previous);
            WriteByte(previousFirst);
            first = previousFirst;
        }
        // The input AAA has the codes 0xFA1 and 0x461. The second arrives before its slot is
        // filled; this call then fills exactly that slot, which keeps the table in step with the
        // compressor's.
        AddString(previous, first);
        previous = k;
        previousFirst = first;
    }
    FlushOutput();
}

namespace {

// An ECompressorError thrown by the run passes through, so the caller gets no partial output.
QByteArray RunOnBytes(const QByteArray &data, void (TLZWCompressor::*run)())
{
    QByteArray in = data, out;
    QBuffer input(&in), output(&out);
    input.open(QIODevice::ReadOnly);
    output.open(QIODevice::WriteOnly);
    TLZWCompressor compressor(&input, &output);
    (compressor.*run)();
    return out;
}

} // namespace

QByteArray TLZWCompressor::CompressBytes(const QByteArray &data)
{
    return RunOnBytes(data, &TLZWCompressor::Compress);
}

QByteArray TLZWCompressor::DecompressBytes(const QByteArray &data)
{
    return RunOnBytes(data, &TLZWCompressor::Decompress);
}
