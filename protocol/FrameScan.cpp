#include "protocol/FrameScan.h"

#include "protocol/BasPacket.h"
#include "protocol/RmcPacket.h"

using PacketFrame::ReadResult;

namespace FrameScan {

namespace {

int tokenCountOf(QByteArrayView kind)
{
    using PacketFrame::IsKind;
    if (IsKind(kind, "BAS"))
        return PacketKinds::BasTokens;
    if (IsKind(kind, "MES"))
        return PacketKinds::MesTokens;
    if (IsKind(kind, "DAT"))
        return PacketKinds::DatTokens;
    if (IsKind(kind, "BOT"))
        return PacketKinds::BotTokens;
    if (IsKind(kind, "ISP") || IsKind(kind, "ICP"))
        return PacketKinds::EnvelopeTokens;
    return 0;
}

bool isFrameName(QByteArrayView three)
{
    for (const char *kind : FrameKinds)
        if (three == QByteArrayView(kind))
            return true;
    return false;
}

bool isPrefixOfName(QByteArrayView tail)
{
    for (const char *kind : FrameKinds)
        if (QByteArrayView(kind).startsWith(tail))
            return true;
    return QByteArrayView("RMC").startsWith(tail);
}

} // namespace

Probe ProbeFrame(QByteArrayView data)
{
    Probe probe;
    if (data.size() < 3) {
        probe.State = isPrefixOfName(data) ? ReadResult::Incomplete : ReadResult::Invalid;
        return probe;
    }
    const QByteArrayView kind = data.first(3);
    if (PacketFrame::IsKind(kind, "RMC")) {
        probe.State = TRMCPacketRecv::Scan(data, probe.Length);
        return probe;
    }
    const int tokens = tokenCountOf(kind);
    if (tokens == 0)
        return probe;
    probe.State = PacketFrame::Scan(data, kind, tokens, probe.Length);
    return probe;
}

qsizetype ResyncSkip(QByteArrayView data)
{
    // Walk forward to the next line start or frame name: each byte is looked at once, however
    // the garbage is made.
    for (qsizetype i = 1; i < data.size(); ++i) {
        if (i >= 2 && data[i - 2] == '\r' && data[i - 1] == '\n')
            return i;
        if (i + 3 <= data.size() && isFrameName(data.sliced(i, 3)))
            return i;
    }
    // Nothing to resume at: keep only a tail that may begin a name.
    qsizetype keep = std::min<qsizetype>(2, data.size() - 1);
    while (keep > 0 && !isPrefixOfName(data.last(keep)))
        --keep;
    return data.size() - keep;
}

namespace {

bool holdsSeparator(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (c == ' ' || c == '\r' || c == '\n')
            return true;
    return false;
}

bool holdsLineEnd(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (c == '\r' || c == '\n')
            return true;
    return false;
}

} // namespace

bool UnchangedHeader(const QByteArray &buffer, Progress &progress)
{
    // An open header line that only grew by token bytes is still incomplete, until it outgrows
    // the longest header allowed.
    if (progress.HeaderOpen && progress.Scanned <= buffer.size() &&
        buffer.size() <= PacketLimits::MaxEnvelopeHeaderLine &&
        !holdsSeparator(QByteArrayView(buffer).sliced(progress.Scanned))) {
        progress.Scanned = buffer.size();
        return true;
    }
    return false;
}

void NoteScan(const QByteArray &buffer, Progress &progress, bool found)
{
    progress.Scanned = found ? 0 : buffer.size();
    // The name and its space are there and no line has ended: a header line still arriving.
    progress.HeaderOpen = !found && buffer.size() >= 4 && !holdsLineEnd(buffer);
}

void MoveRead(QByteArray &buffer, QByteArray &read)
{
    if (buffer.isEmpty()) {
        buffer = std::move(read);
        read = QByteArray();
        return;
    }
    // What TakeFrames left starts where a frame may: its own probe tells the frame's size.
    const Probe probe = ProbeFrame(buffer);
    const qsizetype missing = probe.Length - buffer.size();
    if (probe.State == ReadResult::Incomplete && missing > 0 && missing < read.size()) {
        buffer.append(QByteArrayView(read).first(missing));
        read.remove(0, missing); // drops the front of bytes held only here: nothing moves
        return;
    }
    buffer.append(read);
    read = QByteArray();
}

bool TakeFrame(QByteArray &buffer, QByteArray &frame, Progress &progress)
{
    if (UnchangedHeader(buffer, progress))
        return false;
    const bool found = TakeFrame(buffer, frame);
    NoteScan(buffer, progress, found);
    return found;
}

bool FindFrame(QByteArrayView buffer, qsizetype &start, qsizetype &length)
{
    while (start < buffer.size()) {
        const QByteArrayView rest = buffer.sliced(start);
        const Probe probe = ProbeFrame(rest);
        if (probe.State == ReadResult::Complete) {
            length = probe.Length;
            return true;
        }
        if (probe.State == ReadResult::Incomplete)
            return false;
        start += ResyncSkip(rest);
    }
    return false;
}

bool TakeFrame(QByteArray &buffer, QByteArray &frame)
{
    qsizetype start = 0, length = 0;
    const bool found = FindFrame(buffer, start, length);
    if (found) {
        frame = QByteArrayView(buffer).sliced(start, length).toByteArray();
        start += length;
    }
    buffer.remove(0, start);
    return found;
}

} // namespace FrameScan
