// Reads arbitrary bytes as a stored note frame of the old history, deciphering, and converts
// them as a stored packet: neither may crash, read past the input or accept a frame that does
// not start the input.

#include "FuzzSupport.h"
#include "converter/PacketConversion.h"
#include "converter/uMsgPacket78.h"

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
    const Packet78::TMsgPacketRecv recv(input, true);
    if (recv.IsValid()) {
        FUZZ_CHECK(input.startsWith(recv.Packet));
        FUZZ_CHECK(recv.KeyIndex >= 0 && recv.KeyIndex < 500);
        FUZZ_CHECK(recv.S5.size() <= 255 && recv.S6.size() <= 255);
        FUZZ_CHECK(recv.CipherText.size() == recv.Packet.size() - recv.Packet.indexOf("\r\n") - 4);
    } else {
        FUZZ_CHECK(recv.Packet.isEmpty() && recv.CipherText.isEmpty() && recv.Body.isEmpty());
    }
    QByteArray converted;
    if (PacketConversion::Convert(input, converted) == PacketConversion::Result::Converted)
        FUZZ_CHECK(converted.startsWith("MES "));
    return 0;
}
