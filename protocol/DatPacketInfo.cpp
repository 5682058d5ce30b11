/*
 * Joins the chunks of a DAT message once all are there and hands out copies of the message or its
 * chunk records. Combine, CreateCopy and ChunkRecords each hold Lock while they read the chunks.
 */
#include "protocol/DatPacketInfo.h"

#include "protocol/BasPacket.h"

namespace {

// ChunkIndex and KeyIndex are left out because they may differ between chunks of one message.
bool sameDatMessage(const TDatPacket &ref, const TDatPacket &chunk)
{
    return chunk.TypeCode == ref.TypeCode && chunk.PlugInID == ref.PlugInID && chunk.SessionText == ref.SessionText &&
           chunk.UniqueID == ref.UniqueID && chunk.SenderID == ref.SenderID && chunk.ChunkCount == ref.ChunkCount;
}

} // namespace

TDatPacketData::TDatPacketData()
    : ChunkedMessage(sameDatMessage)
{}

std::unique_ptr<TDatPacketData> TDatPacketData::CreateCopy(const TDatPacketData &source)
{
    auto copy = std::make_unique<TDatPacketData>();
    // Only the source needs locking: no one else can reach the new copy yet.
    QMutexLocker locker(&source.Lock);
    copy->CopyChunksOf(source);
    copy->Header = source.Header;
    copy->Text = source.Text;
    copy->RawText = source.RawText;
    return copy;
}

bool TDatPacketData::Combine()
{
    QMutexLocker locker(&Lock);
    // Past this check every slot is filled, so the loop below may dereference each one.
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

QList<TDatPacket> TDatPacketData::ChunkRecords() const
{
    QMutexLocker locker(&Lock);
    QList<TDatPacket> records;
    for (const auto &slot : Chunks.Slots())
        records.append(slot ? *slot : TDatPacket());
    return records;
}
