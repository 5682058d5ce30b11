#pragma once
// What the file-transfer windows offer to the layers below them.

#include "protocol/FileTransferInfo.h"

#include <QByteArray>
#include <QString>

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
    // Send-file and receive-file windows that hold a message-server session.
    virtual int SendFileActiveSessionCount() = 0;
    virtual int RecvFileActiveSessionCount() = 0;
    // Close the send-file / receive-file windows whose session runs on that message server; how many.
    virtual int SendFileCloseByMSConnection(const QString &address, quint16 port) = 0;
    virtual int RecvFileCloseByMSConnection(const QString &address, quint16 port) = 0;
};
