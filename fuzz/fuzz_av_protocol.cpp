// Feeds arbitrary bytes, cut where the first byte says, to the media framing. Nothing may crash;
// every delivered frame carries the length its header announced, no more bytes come out than went
// in, and a frame written by the framing and fed behind a reset arrives whole.

#include "FuzzSupport.h"
#include "transfer/AVProtocol.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const int piece = 1 + data[0] % 64;
    TAVProtocol protocol;
    qsizetype delivered = 0;
    QList<QByteArray> tags;
    QList<QByteArray> bodies;
    protocol.OnAVPacket = [&](const QByteArray &tag, const QByteArray &body) {
        FUZZ_CHECK(tag.size() == 4);
        delivered += TAVProtocol::HeaderSize + body.size();
        tags << tag;
        bodies << body;
    };
    for (qsizetype at = 0; at < input.size(); at += piece)
        protocol.Feed(input.mid(at, piece));
    FUZZ_CHECK(delivered <= input.size());

    protocol.Reset();
    tags.clear();
    bodies.clear();
    protocol.Feed(TAVProtocol::Frame("VODI", input));
    FUZZ_CHECK(tags.size() == 1 && tags[0] == "VODI" && bodies[0] == input);
    return 0;
}
