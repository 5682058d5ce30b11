#pragma once
// What the file-transfer windows offer to the layers below them.

#include <QByteArray>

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

class TFrm_SendFile;
class TFrm_RecvFile;

class TransferServices
{
public:
    virtual ~TransferServices() = default;

    // The open send-file window of that transfer session; null for an empty code or none.
    virtual TFrm_SendFile *SendFileFindBySessionCode(const QByteArray &code) = 0;
    // The same for receive-file windows.
    virtual TFrm_RecvFile *RecvFileFindBySessionCode(const QByteArray &code) = 0;
    // The open send-file windows (hidden one-to-many ones included) and receive-file windows.
    virtual int SendFileWindowCount() = 0;
    virtual int RecvFileWindowCount() = 0;
    // Closes every send-file and receive-file window.
    virtual void CloseAllFileWindows() = 0;
};
