#pragma once
// Recording fake of TransferServices: every call is noted as one line, the operation's name followed by
// its text arguments; operations with an int result answer from Results (1 when empty).

#include "RecordingCalls.h"
#include "transfer/TransferServices.h"

class RecordingTransfer : public TransferServices, public RecordingCalls
{
public:
    TFrm_SendFile *SendFileFindBySessionCode(const QByteArray &code) override
    {
        Record("SendFileFindBySessionCode", code);
        return nullptr;
    }
    TFrm_RecvFile *RecvFileFindBySessionCode(const QByteArray &code) override
    {
        Record("RecvFileFindBySessionCode", code);
        return nullptr;
    }
    int SendFileActiveSessionCount() override
    {
        Record("SendFileActiveSessionCount");
        return NextResult();
    }
    int RecvFileActiveSessionCount() override
    {
        Record("RecvFileActiveSessionCount");
        return NextResult();
    }
    int SendFileCloseByMSConnection(const QString &address, quint16 port) override
    {
        Record("SendFileCloseByMSConnection", address, port);
        return NextResult();
    }
    int RecvFileCloseByMSConnection(const QString &address, quint16 port) override
    {
        Record("RecvFileCloseByMSConnection", address, port);
        return NextResult();
    }
};
