#pragma once

#include <QByteArray>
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
};
