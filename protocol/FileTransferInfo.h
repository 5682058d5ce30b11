#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// One entry of a transfer session's file list, as the list rows carry it.
struct TFileTransferInfo
{
    qint64 Index = 0;
    qint64 ParentIndex = 0;
    QByteArray Type;     // at most 2 bytes
    QByteArray FileName; // at most 261 bytes
    qint64 Size = 0;
    qint64 TransferSize = 0;
    // What a transfer between two messengers keeps per entry: the full local path (the sender's
    // source, the receiver's target), the state shown in the lists, the CRC text the sender
    // gave, and two values the transfer keeps for the windows.
    QString Path;
    qint32 FileState = 0;
    QByteArray CRC;
    qint32 Reserved1 = 0;
    qint32 Reserved2 = 0;
};
