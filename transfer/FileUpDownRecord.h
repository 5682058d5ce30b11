#pragma once
// The 144-byte record of the file server, in both directions, little-endian:
//   0 Command (signed 32 bits)   4 Text30   34 Text100   134 two filler bytes
//   136 SizeLow (32 bits)        140 SizeHigh (32 bits)
// A text is 8-bit, cut at its field's length and zero-terminated only when shorter; bytes after
// the terminator and the filler carry no meaning (written as zeros, ignored when read).

#include <QByteArray>

struct TFileUpDownRecord
{
    static constexpr int Bytes = 144;
    static constexpr qint32 CommandLogin = 1;
    static constexpr qint32 CommandUpload = 0x10000;
    static constexpr qint32 CommandUploaded = 0x10001;

    qint32 Command = 0;
    QByteArray Text30;  // login: account; upload: remote folder ("attach\")
    QByteArray Text100; // login: password; upload: remote file name; answer: stored path
    quint64 Size = 0;

    QByteArray ToBytes() const;
    // bytes must hold at least Bytes bytes; the rest is not looked at.
    static TFileUpDownRecord FromBytes(const QByteArray &bytes);
};
