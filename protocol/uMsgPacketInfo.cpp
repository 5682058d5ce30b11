/*
 * Joins the frames of a message into one text and can rebuild it as single frames. The base class
 * collects frames that sameMsgMessage accepts; Combine then works on the complete set and fills
 * the result fields, which CreateCopy duplicates. Both hold the message's Lock while they work.
 */
#include "protocol/uMsgPacketInfo.h"

namespace {

// The sending window and the frame count are compared too: without them two long notes of one
// sender in one session would be joined into one text.
bool sameMsgMessage(const TMsgPacket &ref, const TMsgPacket &chunk)
{
    // KeyIndex is not compared, since each chunk is enciphered by its own call and may carry
    // another key.
    return chunk.MessageKind == ref.MessageKind && chunk.S2 == ref.S2 && chunk.SessionCode == ref.SessionCode &&
           chunk.SenderID == ref.SenderID && chunk.UniqueCode == ref.UniqueCode && chunk.ChunkCount == ref.ChunkCount;
}

} // namespace

TMsgPacketData::TMsgPacketData()
    : ChunkedMessage(sameMsgMessage)
{}

// Locking the source keeps a concurrent Combine from changing it halfway. A field added to the
// class must be added here too, or copies will lack it.
std::unique_ptr<TMsgPacketData> TMsgPacketData::CreateCopy(const TMsgPacketData &source)
{
    auto copy = std::make_unique<TMsgPacketData>();
    QMutexLocker locker(&source.Lock);
    copy->CopyChunksOf(source);
    copy->MessageKind = source.MessageKind;
    copy->S2 = source.S2;
    copy->UniqueCode = source.UniqueCode;
    copy->ChunkIndex = source.ChunkIndex;
    copy->ChunkCount = source.ChunkCount;
    copy->SessionCode = source.SessionCode;
    copy->SenderID = source.SenderID;
    copy->SenderName = source.SenderName;
    copy->ReserveDate = source.ReserveDate;
    copy->KeyIndex = source.KeyIndex;
    copy->CipherType = source.CipherType;
    copy->Header = source.Header;
    copy->BodyText = source.BodyText;
    copy->Text = source.Text;
    copy->Packet = source.Packet;
    copy->HeaderPacket = source.HeaderPacket;
    return copy;
}

// An incomplete message returns before anything is changed. makeHeaderPacket has an effect only
// together with makePacket.
bool TMsgPacketData::Combine(bool makePacket, bool makeHeaderPacket)
{
    QMutexLocker locker(&Lock);
    if (!Chunks.IsComplete())
        return false;
    const TMsgPacket &ref = Chunks.Reference();
    MessageKind = ref.MessageKind;
    S2 = ref.S2;
    UniqueCode = ref.UniqueCode;
    ChunkIndex = ref.ChunkIndex;
    ChunkCount = ref.ChunkCount;
    SessionCode = ref.SessionCode;
    SenderID = ref.SenderID;
    SenderName = ref.SenderName;
    ReserveDate = ref.ReserveDate;
    KeyIndex = ref.KeyIndex;
    CipherType = ref.CipherType;
    Text.clear();
    Packet.clear();
    HeaderPacket.clear();

    // Each slot is dereferenced unchecked, which the IsComplete test above makes possible. The
    // frames must have been read with decrypt set, as their deciphered texts are what is joined.
    for (const auto &slot : Chunks.Slots())
        Text += slot->Text;
    QByteArray headerText;
    if (Text.isEmpty() || !SplitMsgText(Text, headerText, BodyText))
        return false;
    // Starts from an empty record, because ParseMsgHeader would keep old values for lines that are
    // absent.
    Header = TMsgHeader();
    TMsgPacketBase::ParseMsgHeader(headerText, Header);

    if (makePacket) {
        // The stored frame keeps the reference frame's key: no new one is drawn.
        qint32 key = KeyIndex;
        const QByteArray body = TBasePacketBase::EncryptBody(Text, key, CipherType, true);
        Packet = TMsgPacketBase::MakeFrame(ref, 0, 1, key, body);
        if (makeHeaderPacket) {
            key = KeyIndex;
            // The blank line is put back so that SplitMsgText can split this frame too, with empty
            // content. The key is set again first because EncryptBody takes it by reference.
            const QByteArray headerBody = TBasePacketBase::EncryptBody(headerText + "\r\n\r\n", key, CipherType, true);
            HeaderPacket = TMsgPacketBase::MakeFrame(ref, 0, 1, key, headerBody);
        }
    }
    return true;
}
