/*
 * Reads and writes the fields of fixed-size records, rebuilds records from partial reads, and
 * computes file CRCs. For a resumed file, TPrefixCrc::Start sums the bytes already there on
 * another thread while a TCrc32 can sum the new ones. TPrefixCrc::Take then yields the prefix
 * value, and FollowPrefix joins the two.
 */
#include "transfer/PeerRecords.h"
#include "transfer/Crc32.h"

#include <QFile>
#include <QtEndian>
#include <cstring>
#include <zlib.h>

TPeerRecord::TPeerRecord(bool relay)
    : FRelay(relay)
    , FBytes(relay ? TDataBuf_GW::Size : TDataBuf::Size, '\0')
{}

QByteArray TPeerRecord::Command() const
{
    const char *p = FBytes.constData() + HeaderOffset();
    return QByteArray(p, int(qstrnlen(p, 3)));
}

qint32 TPeerRecord::Index() const
{
    return qFromLittleEndian<qint32>(FBytes.constData() + HeaderOffset() + 4);
}

qint32 TPeerRecord::RelayNo() const
{
    return FRelay ? qFromLittleEndian<qint32>(FBytes.constData() + TDataBuf_GW::RelayNoOffset) : 0;
}

QByteArray TPeerRecord::Text() const
{
    return QByteArray(Data(), int(qstrnlen(Data(), size_t(DataSize()))));
}

// All four command bytes are cleared first, so a NUL follows even a three-letter command and
// nothing of an earlier one remains.
void TPeerRecord::SetHeader(qint32 relayNo, const char *command, qint32 index)
{
    char *p = FBytes.data();
    if (FRelay)
        qToLittleEndian<qint32>(relayNo, p + TDataBuf_GW::RelayNoOffset);
    char *c = p + HeaderOffset();
    std::memset(c, 0, 4);
    std::memcpy(c, command, qstrnlen(command, 3));
    qToLittleEndian<qint32>(index, c + 4);
}

void TPeerRecord::SetText(const QByteArray &text)
{
    // Stopping one byte short leaves ZeroDataFrom at least the last byte to clear, so the text
    // always ends in a NUL.
    const int n = int(qMin<qsizetype>(text.size(), DataSize() - 1));
    std::memcpy(Data(), text.constData(), size_t(n));
    ZeroDataFrom(n);
}

void TPeerRecord::ZeroDataFrom(int from)
{
    if (from < DataSize())
        std::memset(Data() + from, 0, size_t(DataSize() - from));
}

// With 51,000 of 51,200 bytes held and 1,000 arriving, this takes 200; the other 800 belong to the
// next record and must be fed again after Take().
int TRecordCollector::Feed(const char *data, int n)
{
    const int take = qMin(n, Missing());
    FBuffer.append(data, take);
    return take;
}

QByteArray TRecordCollector::Take()
{
    QByteArray record;
    record.swap(FBuffer);
    FBuffer.reserve(FSize);
    return record;
}

void TCrc32::Add(const char *data, qint64 n)
{
    FValue = Crc32Update(FValue, data, n);
}

// crc32_combine shifts the prefix by the length of the second part, so ownLength must be exactly
// the number of bytes given to Add. A prefix of 0, the CRC of no bytes, leaves the value
// unchanged.
void TCrc32::FollowPrefix(quint32 prefix, qint64 ownLength)
{
    FValue = quint32(crc32_combine(prefix, FValue, z_off_t(ownLength)));
}

TPrefixCrc::~TPrefixCrc()
{
    Reset();
}

void TPrefixCrc::Reset()
{
    if (!FResult.valid())
        return;
    // The flag must be set before the wait: the thread looks at it before each block of up to 1
    // MiB, so only the block in progress is waited for.
    FCancel->store(true);
    FResult.wait();
    FResult = {};
}

void TPrefixCrc::Start(const QString &fileName, qint64 length)
{
    Reset();
    FCancel = std::make_shared<std::atomic<bool>>(false);
    // The captures are by value because the thread runs on after Start returns.
    FResult = std::async(std::launch::async, [fileName, length, cancel = FCancel]() -> std::pair<bool, quint32> {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return {false, 0};
        TCrc32 crc;
        QByteArray block(1 << 20, Qt::Uninitialized);
        qint64 done = 0;
        while (done < length) {
            if (cancel->load())
                return {false, 0};
            // A file shorter than length runs out here and fails the sum, while length 0 skips the
            // loop and gives CRC 0.
            const qint64 n = file.read(block.data(), qMin<qint64>(block.size(), length - done));
            if (n <= 0)
                return {false, 0};
            crc.Add(block.constData(), n);
            done += n;
        }
        return {true, crc.Value()};
    });
}

bool TPrefixCrc::Take(quint32 &crc)
{
    crc = 0;
    if (!FResult.valid())
        return true;
    // get() leaves the future invalid, so a second Take() answers like one never started: 0 and
    // true.
    const auto [ok, value] = FResult.get();
    crc = value;
    return ok;
}

QString CrcText(quint32 crc)
{
    if (crc == 0)
        return QString();
    // 0x1A2B becomes 001A2B, while 0xCBF43926 keeps its eight digits.
    return QStringLiteral("%1").arg(crc, 6, 16, QLatin1Char('0')).toUpper();
}

bool ParseCrcText(const QByteArray &text, quint32 &crc)
{
    if (text.isEmpty()) {
        crc = 0;
        return true;
    }
    if (text.size() > 8)
        return false;
    bool ok = false;
    crc = text.toUInt(&ok, 16);
    return ok;
}

QString GetFileCRCText(const QString &fileName, const std::function<bool()> &stopRequested)
{
    QFile file(fileName);
    TCrc32 crc;
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray block(65521, '\0');
        for (;;) {
            if (stopRequested && stopRequested())
                return QString();
            const qint64 n = file.read(block.data(), block.size());
            if (n <= 0)
                break;
            crc.Add(block.constData(), n);
        }
    }
    return CrcText(crc.Value());
}
