/*
 * Sends only the row segments that the mirror driver reports as changed. OpenDriverImpl attaches
 * and maps the driver, and InitScreen sizes the reference picture and makes a full frame due.
 * DoCapture then builds either that full frame or the changes into FFrame, which FrameChangesImpl
 * turns into bytes. InitScreen drops FRegion and FullFrameRecord makes it again, so a full frame
 * has to come before any changes.
 */
#include "remote/Modules/rmtMirageEncoder.h"

#include "remote/Modules/ScreenImage.h"

#include <algorithm>

TRmtMirageScreenEncoder::TRmtMirageScreenEncoder(std::shared_ptr<platform::FrameSource> source,
                                                 std::unique_ptr<TMirrorMemory> memory, TGridUpdRegion::Clock clock)
    : TRmtAbstractScreenEncoder(source)
    , FPendingMemory(memory ? std::move(memory) : CreateFrameSourceMirror(source))
    , FClock(std::move(clock))
{}

TRmtMirageScreenEncoder::~TRmtMirageScreenEncoder()
{
    StopThread();
}

// The X11 mirror needs no settling time after attaching, so the waits of a display driver's mode
// change are left out.
bool TRmtMirageScreenEncoder::OpenDriverImpl()
{
    // Only InitScreen fills FScreen, so a non-empty one means that the driver is already open.
    if (!FScreen.empty())
        return true;
    FDriver = std::make_unique<TVideoDriver>(std::move(FPendingMemory));
    bool mapped = false;
    if (FDriver->ExistMirrorDriver()) {
        if (FDriver->IsAttached())
            FDriver->DetachDriver();
        mapped = FDriver->AttachDriver() && FDriver->MapMemory();
    }
    if (!mapped) {
        FDriver.reset();
        return false;
    }
    FDriver->Mask16 = FSettings.Mask16;
    FDriver->Mask32 = FSettings.Mask32;
    FDriver->LowMask16 = FSettings.LowMask16;
    FDriver->LowMask32 = FSettings.LowMask32;
    FDriver->LowColourOn = FSettings.LowColourOn;
    FDriver->Smooth = FSettings.Smooth;
    FDriver->ReducePercent = FSettings.ReducePercent;
    InitScreen();
    return true;
}

void TRmtMirageScreenEncoder::InitScreen()
{
    const QRect area = DesktopArea();
    FRect = FSettings.FullScreen ? area : (FSettings.Region & area);
    FRect.setWidth(std::max(FRect.width(), 1));
    // TGridUpdRegion indexes fixed arrays of MaxRows by row, so a taller area is cut here.
    FRect.setHeight(std::clamp(FRect.height(), 1, TGridUpdRegion::MaxRows));
    FRowSize = std::int64_t(FDriver->Bytes()) * FRect.width();
    // The rows lie bottom-up: with 3 rows of 4000 bytes, row 0 is at 8000, row 1 at 4000 and row 2
    // at 0. This is why Row0() is passed on together with a step of -FRowSize.
    FScreen.assign(FRowSize * FRect.height(), ScreenFormat::WhiteByte(FDriver->Bytes()));
    FDriver->SetCaptureRect(FRect.translated(-area.topLeft() * (FSettings.AllMonitors ? 1 : 0)));
    // The pending rows belong to the old size and must not be sent against the new picture.
    FRegion.reset();
    FFullRefreshDue = true;
}

bool TRmtMirageScreenEncoder::FormatChanged() const
{
    const QRect area = DesktopArea();
    const QRect wanted = FSettings.FullScreen ? area : (FSettings.Region & area);
    return !FInputDesktop || wanted.size() != FRect.size();
}

void TRmtMirageScreenEncoder::PutFormat(TRmtRecord &record) const
{
    TRmtRecord *res = record.NewRecord(QStringLiteral("res"));
    res->SetInteger(QStringLiteral("Width"), FRect.width());
    res->SetInteger(QStringLiteral("Height"), FRect.height());
    res->SetInteger(QStringLiteral("Bits"), FDriver->Bits());
    res->SetInteger(QStringLiteral("Bytes"), FDriver->Bytes());
}

std::unique_ptr<TRmtRecord> TRmtMirageScreenEncoder::FullFrameRecord()
{
    if (!FRegion) {
        FRegion = std::make_unique<TGridUpdRegion>(FClock);
        FRegion->ScanStep = std::clamp(FSettings.Blocks, 1, 12);
        FRegion->RefineStep = std::clamp(FSettings.RefineBlocks, 1, 12);
        FRegion->RefineDelay = FSettings.RefineDelay;
        FRegion->ByteLimit = std::max(FSettings.SizeLimit, 0);
    }
    // Change records come in desktop pixels.
    FRegion->SetClip(FRect.translated(-DesktopArea().topLeft()));
    FRegion->ResetLast();
    // Marking the whole clip gives each of its rows a range, so BuildFullRows passes over none.
    // ResetLast comes first, or a clip equal to the remembered rectangle would be skipped.
    FRegion->AddRect(FRegion->Clip());
    FDriver->UpdateIncrementalSimple(*FRegion);
    std::unique_ptr<TRmtRecord> record = FRegion->BuildFullRows(*FDriver, -FRowSize, Row0());
    // The format has to go out even when no row gave a block.
    if (!record)
        record = std::make_unique<TRmtRecord>();
    PutFormat(*record);
    return record;
}

std::unique_ptr<TRmtRecord> TRmtMirageScreenEncoder::ChangesRecord()
{
    // The last build emptied its rows, so a new rectangle inside the remembered one would be lost
    // without this.
    FRegion->ResetLast();
    FDriver->UpdateIncrementalSimple(*FRegion);
    return FRegion->BuildChanges(*FDriver, -FRowSize, Row0());
}

bool TRmtMirageScreenEncoder::DoCapture(int, bool)
{
    FFrame.reset();
    if (!FDriver)
        return false;
    if (FormatChanged()) {
        InitScreen();
        if (!FInputDesktop)
            return false; // nothing to read; the full frame follows once the screen reads again
    }
    if (!FFullRefreshDue) {
        FFrame = ChangesRecord();
        return false;
    }
    FFullRefreshDue = false;
    FFrame = FullFrameRecord();
    return true;
}

QByteArray TRmtMirageScreenEncoder::FrameChangesImpl()
{
    return FFrame ? FFrame->ToCodeString() : QByteArray();
}

QByteArray TRmtMirageScreenEncoder::FullPictureImpl()
{
    if (!FDriver)
        return {};
    // A region of its own leaves the pending changes and refine entries of FRegion alone;
    // BuildCopyRows uses only the clip's height.
    TGridUpdRegion fresh(FClock);
    fresh.SetClip(QRect(QPoint(0, 0), FRect.size()));
    std::unique_ptr<TRmtRecord> record = fresh.BuildCopyRows(*FDriver, -FRowSize, Row0());
    if (!record)
        record = std::make_unique<TRmtRecord>();
    PutFormat(*record);
    return record->ToCodeString();
}
