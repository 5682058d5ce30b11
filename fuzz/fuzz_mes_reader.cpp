// Reads arbitrary bytes as a MES frame, as a note's header lines and as a font line: the
// readers must return without crashing, and a frame they accept must read back the same.

#include "FuzzSupport.h"
#include "protocol/uMsgPacketInfo.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    loadSiteSettingsBeside((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    const TMsgPacketRecv recv(input, true);
    if (!recv.Frame.isEmpty()) {
        FUZZ_CHECK(input.startsWith(recv.Frame));
        FUZZ_CHECK(recv.Packet.SenderID.size() <= PacketLimits::FixedStringSize);
        TMsgPacketInfo info;
        if (auto done = info.AddPacket(recv.Packet)) {
            if (done->Combine(true, true)) {
                const TMsgPacketRecv stored(done->Packet, true);
                FUZZ_CHECK(stored.Frame == done->Packet);
                FUZZ_CHECK(stored.Packet.Text == done->Text || done->CipherType > 4);
            }
        }
    }

    TMsgHeader header;
    TMsgPacketBase::ParseMsgHeader(input, header);
    TBasePacketBase::GetIDList(header.RecvID, "; ");
    THeaderFont font;
    TMsgPacketBase::ParseFont(input, font);
    return 0;
}
