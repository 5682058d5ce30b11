#pragma once
// Finding frames in a connection's byte stream: which frame starts the buffer, whether it is
// complete, and how much garbage to drop before the next possible frame. Every step moves
// forward through the buffer without recursion, and nothing waits for more than a frame's
// bounded length, so malformed input can neither stall a connection nor exhaust memory.

#include "protocol/BasePacketBase.h"

#include <array>

namespace FrameScan {

// The frame kinds the stream is searched for, in table order. RMC lines are not among them.
inline constexpr std::array<const char *, 6> FrameKinds = {"BAS", "MES", "DAT", "BOT", "ISP", "ICP"};

// Envelopes carry a whole frame, and the inner frame may be an envelope again: a reader goes no
// deeper than this.
inline constexpr int MaxEnvelopeDepth = 4;

struct Probe
{
    PacketFrame::ReadResult State = PacketFrame::ReadResult::Invalid;
    // Of a complete frame or RMC line; of an incomplete frame, the size it will have, once its
    // header line is there (0 before).
    qsizetype Length = 0;
};

// The frame or RMC line at the start of data.
Probe ProbeFrame(QByteArrayView data);

// For data that does not start with a readable frame: how many bytes to drop so that it starts
// at the next frame name or line (at least one byte). A tail that may be the beginning of a
// frame name is kept.
qsizetype ResyncSkip(QByteArrayView data);

// What a stream reader remembers between calls of TakeFrame: how far the buffer was scanned and
// whether it then held an unfinished header line. Bytes appended to such a header that hold no
// space, CR or LF cannot change the outcome, so they are not scanned again: a header that drips
// in one byte at a time costs time in proportion to its length, not its square.
struct Progress
{
    qsizetype Scanned = 0;
    bool HeaderOpen = false;
};

// Moves the bytes of a new read into buffer, which TakeFrames has left, copying as few of them as
// it can. An empty buffer takes the read over whole. A buffer that holds the start of a frame
// whose header tells its size, which the read completes with bytes to spare, receives only the
// frame's missing bytes, and read keeps the rest for the next call: once TakeFrames has taken
// that frame, buffer is empty again and takes the rest over without a copy. Otherwise read is
// appended whole. Cutting a read in two finds the frames appending it whole would.
void MoveRead(QByteArray &buffer, QByteArray &read);

// Takes the next complete frame or RMC line from the start of buffer into frame, dropping what
// can never be one. False when buffer holds no complete frame yet; what may still become one
// stays in buffer. progress belongs to buffer: the caller only appends to buffer between calls.
bool TakeFrame(QByteArray &buffer, QByteArray &frame, Progress &progress);
bool TakeFrame(QByteArray &buffer, QByteArray &frame);

// Hands every complete frame at the front of buffer to take, in order, as a view into buffer that
// is valid during the call, then drops the frames and the garbage between them from buffer in one
// step: a read of many small frames costs one move of the rest, not one per frame, and no frame is
// copied. take returns false to stop; what it has been handed is dropped even when it throws, so a
// frame never runs twice.
template <typename Take>
void TakeFrames(QByteArray &buffer, Progress &progress, Take &&take);

// The next complete frame of buffer at or after start: start moves to it (past the garbage before
// it), length is its size. False when none is complete yet; start then points where one may begin.
bool FindFrame(QByteArrayView buffer, qsizetype &start, qsizetype &length);
// Whether progress says buffer cannot hold a new frame since the last scan (and notes the scan).
bool UnchangedHeader(const QByteArray &buffer, Progress &progress);
// Notes in progress how the scan of what buffer now holds ended: at a frame taken (found), or
// with no complete frame left.
void NoteScan(const QByteArray &buffer, Progress &progress, bool found);

template <typename Take>
void TakeFrames(QByteArray &buffer, Progress &progress, Take &&take)
{
    if (UnchangedHeader(buffer, progress))
        return;
    qsizetype start = 0, length = 0;
    bool stopped = false;
    struct Drop
    {
        QByteArray &buffer;
        Progress &progress;
        qsizetype &start;
        bool &stopped;
        ~Drop()
        {
            buffer.remove(0, start);
            NoteScan(buffer, progress, stopped);
        }
    } drop{buffer, progress, start, stopped};
    while (FindFrame(buffer, start, length)) {
        const QByteArrayView frame = QByteArrayView(buffer).sliced(start, length);
        start += length;
        stopped = true; // until take returns: a throw leaves the state of a frame taken
        if (!take(frame))
            return;
        stopped = false;
    }
}

} // namespace FrameScan
