#pragma once
// The changed-rows encoder. Its change ring and row bookkeeping are not here yet: opening it fails,
// so a capture asking for it falls back to the band encoder.

#include "remote/Modules/rmtScreenEncoder.h"

class TRmtMirageScreenEncoder : public TRmtAbstractScreenEncoder
{
public:
    using TRmtAbstractScreenEncoder::TRmtAbstractScreenEncoder;
    ~TRmtMirageScreenEncoder() override { StopThread(); }

protected:
    bool DoCapture(int, bool) override { return false; }
    bool CaptureOnCallerImpl() override { return DoCapture(0, false); }
    QByteArray FrameChangesImpl() override { return {}; }
    QByteArray FullPictureImpl() override { return {}; }
    bool OpenDriverImpl() override { return false; }
};
