/*
 * Packs a TFileUpDownRecord into the file server's fixed-size record and back, placing each field
 * by offset so that neither struct padding nor the host's byte order matters.
 */
#include "transfer/FileUpDownRecord.h"

#include <QtEndian>

namespace {

constexpr int CommandAt = 0, Text30At = 4, Text100At = 34, SizeLowAt = 136, SizeHighAt = 140;

void putText(QByteArray &record, int at, int length, const QByteArray &text)
{
    // As many bytes are replaced as are put in, so the record keeps its length. A text that fills
    // its field gets no terminator.
    const QByteArray cut = text.left(length);
    record.replace(at, cut.size(), cut);
}

QByteArray getText(const QByteArray &record, int at, int length)
{
    const QByteArray field = record.mid(at, length);
    const qsizetype zero = field.indexOf('\0');
    return zero < 0 ? field : field.left(zero);
}

} // namespace

QByteArray TFileUpDownRecord::ToBytes() const
{
    QByteArray record(Bytes, '\0');
    auto *p = reinterpret_cast<uchar *>(record.data());
    qToLittleEndian<qint32>(Command, p + CommandAt);
    putText(record, Text30At, 30, Text30);
    putText(record, Text100At, 100, Text100);
    // A size of 0x100000002 goes out as low word 2 and high word 1.
    qToLittleEndian<quint32>(quint32(Size & 0xFFFFFFFFu), p + SizeLowAt);
    qToLittleEndian<quint32>(quint32(Size >> 32), p + SizeHighAt);
    return record;
}

TFileUpDownRecord TFileUpDownRecord::FromBytes(const QByteArray &bytes)
{
    TFileUpDownRecord r;
    // Too few bytes give a default record, whose Command 0 matches none of the named commands.
    if (bytes.size() < Bytes)
        return r;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    r.Command = qFromLittleEndian<qint32>(p + CommandAt);
    r.Text30 = getText(bytes, Text30At, 30);
    r.Text100 = getText(bytes, Text100At, 100);
    r.Size = quint64(qFromLittleEndian<quint32>(p + SizeLowAt)) | quint64(qFromLittleEndian<quint32>(p + SizeHighAt))
                                                                      << 32;
    return r;
}
