// Feeds arbitrary bytes through the frame scanner as a connection would receive them, in reads
// of varying size, and hands every frame found to the reader of its kind, envelopes unwrapped
// and data and note frames put through reassembly.

#include "FuzzSupport.h"
#include "core/uType.h"
#include "protocol/BasPacket.h"
#include "protocol/BotPacket.h"
#include "protocol/DatPacketInfo.h"
#include "protocol/FrameScan.h"
#include "protocol/LineSegments.h"
#include "protocol/RmcPacket.h"
#include "protocol/uMsgPacketInfo.h"

#include <cstddef>
#include <cstdint>

namespace {

// Small bounds, so that the stores' dropping paths are reached too.
ReassemblyLimits fuzzLimits()
{
    ReassemblyLimits limits;
    limits.MaxPerSender = 3;
    limits.MaxMessages = 6;
    limits.MaxHeldBytes = 64 * 1024;
    return limits;
}

struct Receiver
{
    qint64 now = 0;
    TDatPacketInfo dat{[this] { return now; }, fuzzLimits()};
    TMsgPacketInfo mes{[this] { return now; }, fuzzLimits()};

    void handle(QByteArray frame)
    {
        // Envelopes are opened in a loop, never deeper than the bound.
        for (int depth = 0; depth <= FrameScan::MaxEnvelopeDepth; ++depth) {
            const FrameScan::Probe probe = FrameScan::ProbeFrame(frame);
            FUZZ_CHECK(probe.State == PacketFrame::ReadResult::Complete && probe.Length == frame.size());
            const QByteArray kind = frame.left(3);
            if (kind == "ICP" || kind == "ISP") {
                const TIcpPacketRecv icp(frame, true);
                const TIspPacketRecv isp(frame, true);
                const QByteArray inner = kind == "ICP" ? icp.Text : isp.Text;
                FUZZ_CHECK(!(kind == "ICP" ? icp.Frame : isp.Frame).isEmpty());
                QByteArray buffer = inner, next;
                if (!FrameScan::TakeFrame(buffer, next))
                    return;
                frame = next;
                continue;
            }
            handleLeaf(frame);
            return;
        }
    }

    // The fields the receive threads hand to the handlers are those of the plain split.
    static void checkLineSegments(const QByteArray &text)
    {
        for (qsizetype from = 0;;) {
            const qsizetype end = IndexOfLineEnd(text, from);
            if (end < 0)
                return;
            QByteArrayList expected;
            SplitToList(text.mid(from, end - from), " ", expected);
            const TLineSegments segments = TLineSegments::Split(text, from, end);
            FUZZ_CHECK(segments.toList() == expected);
            for (qsizetype i = 0; i < segments.size(); ++i) {
                const QByteArray decoded = DecodeDOP(expected.at(i));
                FUZZ_CHECK(segments.Decoded(i) == decoded && segments.DecodedView(i) == decoded);
                FUZZ_CHECK(segments.Escaped(i) == expected.at(i).contains('%'));
                FUZZ_CHECK(segments.Decoded(i).constData()[decoded.size()] == '\0');
            }
            from = end + 2;
        }
    }

    void handleLeaf(const QByteArray &frame)
    {
        const QByteArray kind = frame.left(3);
        if (kind == "BAS") {
            const TBasPacketRecv bas(frame, true);
            FUZZ_CHECK(bas.Frame == frame);
            const TBasPacketRecv text(frame, true, TBasPacketRecv::Keep::TextOnly);
            FUZZ_CHECK(text.FrameLength == frame.size() && text.Text == bas.Text);
            // The receive threads read a frame the scan found without checking its header again.
            const TBasPacketRecv scanned = TBasPacketRecv::FromScannedFrame(frame, true);
            FUZZ_CHECK(scanned.FrameLength == frame.size() && scanned.Text == bas.Text &&
                       scanned.KeyIndex == bas.KeyIndex && scanned.CipherType == bas.CipherType);
            QByteArray kept(frame.size(), Qt::Uninitialized); // the buffer a receive thread keeps
            kept.truncate(TBasPacketRecv::ScannedFrameText(frame, true, kept.data()));
            FUZZ_CHECK(kept == bas.Text);
            if (bas.Text.startsWith("RMC"))
                TRMCPacketRecv rmc(bas.Text);
            checkLineSegments(text.Text);
        } else if (kind == "BOT") {
            const TBotPacketRecv bot(frame, true);
            FUZZ_CHECK(bot.Frame == frame && bot.Packet.Service.size() <= PacketLimits::FixedStringSize);
            const TBotPacketRecv copy = TBotPacketRecv::CreateCopy(bot);
        } else if (kind == "DAT") {
            const TDatPacketRecv recv(frame, true);
            FUZZ_CHECK(recv.Frame == frame);
            if (auto done = dat.AddPacket(recv.Packet)) {
                if (done->Combine())
                    TDatPacketData::CreateCopy(*done);
            }
        } else if (kind == "MES") {
            const TMsgPacketRecv recv(frame, true);
            FUZZ_CHECK(recv.Frame == frame);
            if (auto done = mes.AddPacket(recv.Packet)) {
                if (done->Combine(true, true))
                    FUZZ_CHECK(!TMsgPacketRecv(done->Packet, false).Frame.isEmpty());
            }
        } else if (kind == "RMC") {
            FUZZ_CHECK(TRMCPacketRecv(frame).Frame == frame);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    loadSiteSettingsBeside((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte sets the size of the reads the stream arrives in.
    const qsizetype readSize = 1 + data[0] % 64 * 16;
    const QByteArray stream(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    Receiver receiver;
    QByteArray buffer, frame;
    // The receive threads' way, in place with the scan remembered, must find the same frames.
    QByteArray inPlace;
    FrameScan::Progress progress;
    QByteArrayList frames, framesInPlace;
    for (qsizetype pos = 0; pos < stream.size(); pos += readSize) {
        buffer += stream.mid(pos, readSize);
        receiver.now += 1000;
        while (FrameScan::TakeFrame(buffer, frame)) {
            frames.append(frame);
            receiver.handle(frame);
        }
        // Each read moved in as the receive threads move it, cut where a frame it completes ends.
        QByteArray read = stream.mid(pos, readSize);
        do {
            FrameScan::MoveRead(inPlace, read);
            FrameScan::TakeFrames(inPlace, progress, [&](QByteArrayView found) {
                framesInPlace.append(found.toByteArray());
                return true;
            });
        } while (!read.isEmpty());
        FUZZ_CHECK(buffer.size() <= stream.size() && inPlace.size() <= stream.size());
    }
    FUZZ_CHECK(framesInPlace == frames);
    return 0;
}
