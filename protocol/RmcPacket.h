#pragma once
// RMC lines: a plain line of value pairs with no length, empty line or body. The client only
// reads them.

#include "protocol/BasePacketBase.h"

#include <QList>

struct TRmcPacket
{
    QByteArray SessionCode; // first token of a pair
    QByteArray Code;        // second token of a pair
};

class TRMCPacketBase : public TBasePacketBase
{
public:
    QList<TRmcPacket> Items; // in line order
    QByteArray Frame;        // the consumed line with its CR LF; empty when there was no line
};

class TRMCPacketRecv : public TRMCPacketBase
{
public:
    // Tokens are taken as they stand, without decoding.
    explicit TRMCPacketRecv(QByteArrayView lineText);

    // Checks the RMC line at the start of input: "RMC", two tokens, the pair count n and n pairs,
    // perhaps one more token. lineLength is set to the line with its CR LF when it is complete.
    static PacketFrame::ReadResult Scan(QByteArrayView input, qsizetype &lineLength);
};
