#include "protocol/DatPacketInfo.h"

#include "protocol/BasPacket.h"

namespace {

bool sameDatMessage(const TDatPacket &ref, const TDatPacket &chunk)
{
    return chunk.TypeCode == ref.TypeCode && chunk.PlugInID == ref.PlugInID && chunk.SessionText == ref.SessionText &&
           chunk.UniqueID == ref.UniqueID && chunk.SenderID == ref.SenderID && chunk.ChunkCount == ref.ChunkCount;
}

} // namespace

std::unique_ptr<TDatPacketData> TDatPacketData::CreateCopy(const TDatPacketData &source)
{
    auto copy = std::make_unique<TDatPacketData>();
    QMutexLocker locker(&source.Lock);
    for (const auto &slot : source.Chunks.Slots()) {
        if (!slot)
            continue;
        TDatPacket chunk = *slot;
        copy->Chunks.Add(chunk, sameDatMessage);
    }
    copy->Header = source.Header;
    copy->Text = source.Text;
    copy->RawText = source.RawText;
    return copy;
}

bool TDatPacketData::AddPacket(TDatPacket &chunk)
{
    QMutexLocker locker(&Lock);
    return Chunks.Add(chunk, sameDatMessage);
}

bool TDatPacketData::IsComplete() const
{
    QMutexLocker locker(&Lock);
    return Chunks.IsComplete();
}

bool TDatPacketData::Combine()
{
    QMutexLocker locker(&Lock);
    if (!Chunks.IsComplete())
        return false;
    Header = Chunks.Reference();
    Header.Text.clear();
    Header.Body.clear();
    RawText.clear();
    for (const auto &slot : Chunks.Slots())
        RawText += slot->Text;
    // A single chunk was made local text when it was read.
    Text = Chunks.Slots().size() == 1 ? RawText : PacketFrame::Utf8ToLocal(RawText);
    return true;
}

void TDatPacketData::Clear()
{
    QMutexLocker locker(&Lock);
    Chunks.Clear();
}

qint32 TDatPacketData::RefIndex() const
{
    QMutexLocker locker(&Lock);
    return Chunks.RefIndex();
}

QByteArray TDatPacketData::SenderKey() const
{
    QMutexLocker locker(&Lock);
    return Chunks.IsEmpty() ? QByteArray() : Chunks.Reference().SenderID;
}

qsizetype TDatPacketData::HeldBytes() const
{
    QMutexLocker locker(&Lock);
    return Chunks.HeldBytes();
}

QList<TDatPacket> TDatPacketData::ChunkRecords() const
{
    QMutexLocker locker(&Lock);
    QList<TDatPacket> records;
    for (const auto &slot : Chunks.Slots())
        records.append(slot ? *slot : TDatPacket());
    return records;
}

TDatPacketInfo::TDatPacketInfo(ReassemblyClock clock, ReassemblyLimits limits)
    : Messages(std::move(clock), limits)
{}

std::unique_ptr<TDatPacketData> TDatPacketInfo::AddPacket(TDatPacket chunk)
{
    return Messages.Add(std::move(chunk));
}

void TDatPacketInfo::Clear()
{
    Messages.Clear();
}

int TDatPacketInfo::Count() const
{
    return Messages.Count();
}
