/*
 * Recognises one CRLF-terminated "RMC " line at the start of a buffer and turns it into
 * key-ordered token pairs. Scan checks the framing and token count without building anything, so
 * it can be rerun as bytes arrive. The constructor reruns Scan and splits the line only on
 * Complete, which guarantees the token positions it indexes.
 */
#include "protocol/RmcPacket.h"

#include "core/uType.h"

using PacketFrame::ReadResult;

namespace {

// The pair count token: plain digits, and no more pairs than a line of the longest length holds.
bool parseCount(QByteArrayView token, qint64 &count)
{
    // Seven digits at most keep the multiplication below far from overflow.
    if (token.isEmpty() || token.size() > 7)
        return false;
    count = 0;
    for (const char c : token) {
        if (c < '0' || c > '9')
            return false;
        count = count * 10 + (c - '0');
    }
    return count <= PacketLimits::MaxHeaderLine / 4;
}

} // namespace

ReadResult TRMCPacketRecv::Scan(QByteArrayView input, qsizetype &lineLength)
{
    lineLength = 0;
    const QByteArrayView prefix("RMC ");
    if (input.size() < prefix.size())
        return input == prefix.first(input.size()) ? ReadResult::Incomplete : ReadResult::Invalid;
    if (!input.startsWith(prefix))
        return ReadResult::Invalid;

    int spaces = 1;
    qsizetype tokenStart = prefix.size();
    qint64 count = -1;
    qsizetype cr = tokenStart;
    for (;; ++cr) {
        if (cr >= input.size())
            return ReadResult::Incomplete;
        if (cr > PacketLimits::MaxHeaderLine)
            return ReadResult::Invalid;
        const char c = input[cr];
        if (c != ' ' && c != '\r' && c != '\n')
            continue;
        // The fourth token is the count; it stays -1 until parsed, so shorter lines fail below.
        if (spaces == 3 && !parseCount(input.sliced(tokenStart, cr - tokenStart), count))
            return ReadResult::Invalid;
        if (c != ' ')
            break;
        ++spaces;
        tokenStart = cr + 1;
        if (count >= 0 && spaces > 2 * count + 4)
            return ReadResult::Invalid;
    }
    const qint64 tokens = spaces + 1;
    // One extra trailing token is allowed: a count of 2 needs 8 or 9 tokens.
    if (input[cr] != '\r' || count < 0 || (tokens != 2 * count + 4 && tokens != 2 * count + 5))
        return ReadResult::Invalid;
    if (cr + 1 >= input.size())
        return ReadResult::Incomplete;
    if (input[cr + 1] != '\n')
        return ReadResult::Invalid;
    lineLength = cr + 2;
    return ReadResult::Complete;
}

TRMCPacketRecv::TRMCPacketRecv(QByteArrayView lineText)
{
    qsizetype length = 0;
    if (Scan(lineText, length) != ReadResult::Complete)
        return;
    QByteArrayList tokens;
    SplitToList(lineText.first(length - 2).toByteArray(), " ", tokens);
    // Integer division drops that extra token: 8 and 9 tokens both give 2 pairs.
    const qsizetype count = (tokens.size() - 4) / 2;
    Items.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        Items.append({tokens[4 + 2 * i], tokens[5 + 2 * i]});
    Frame = lineText.first(length).toByteArray();
}
