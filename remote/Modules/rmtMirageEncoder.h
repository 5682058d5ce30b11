#pragma once
// The changed-rows encoder: a mirror driver reports which screen rectangles changed and keeps the
// pixels; only those row segments are coded, as typed blocks against the reference picture. On
// X11 the driver is the frame source's damage reports and its shared-memory image.

#include "remote/Modules/dfmVideoDriver.h"
#include "remote/Modules/rmtGridUpdRegion.h"
#include "remote/Modules/rmtScreenEncoder.h"

class TRmtMirageScreenEncoder : public TRmtAbstractScreenEncoder
{
public:
    // memory null: the mirror of the frame source.
    TRmtMirageScreenEncoder(std::shared_ptr<platform::FrameSource> source,
                            std::unique_ptr<TMirrorMemory> memory = nullptr, TGridUpdRegion::Clock clock = {});
    ~TRmtMirageScreenEncoder() override;
    TRmtRecord *FrameResult() const { return FFrame.get(); }
    TGridUpdRegion *Region() const { return FRegion.get(); }

protected:
    bool DoCapture(int pause, bool initial) override;
    bool CaptureOnCallerImpl() override { return DoCapture(0, false); }
    QByteArray FrameChangesImpl() override;
    QByteArray FullPictureImpl() override;
    bool OpenDriverImpl() override;

private:
    bool FormatChanged() const;
    void InitScreen();
    void PutFormat(TRmtRecord &record) const;
    std::unique_ptr<TRmtRecord> FullFrameRecord();
    std::unique_ptr<TRmtRecord> ChangesRecord();
    std::uint8_t *Row0() { return FScreen.data() + FRowSize * (FRect.height() - 1); }

    std::unique_ptr<TVideoDriver> FDriver;
    std::unique_ptr<TMirrorMemory> FPendingMemory;
    TGridUpdRegion::Clock FClock;
    std::unique_ptr<TGridUpdRegion> FRegion;
    std::vector<std::uint8_t> FScreen; // bottom-up reference rows
    std::int64_t FRowSize = 0;
    QRect FRect;
    bool FFullRefreshDue = true;
    std::unique_ptr<TRmtRecord> FFrame;
};
