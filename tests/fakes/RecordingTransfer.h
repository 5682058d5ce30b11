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
    int SendFileWindowCount() override
    {
        Record("SendFileWindowCount");
        return NextResult();
    }
    int RecvFileWindowCount() override
    {
        Record("RecvFileWindowCount");
        return NextResult();
    }
    void CloseAllFileWindows() override { Record("CloseAllFileWindows"); }
};
