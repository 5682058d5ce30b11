// The host module's capture, viewer admission and send cycle.
//
// A viewer asks with "desk"; once admitted it joins group "idesk", gets the whole picture ("init")
// at the end of the batch and moves to group "desk", where every send cycle brings it the changes
// ("next") and the pointer ("cur"). A viewer that leaves lets go of every key it held here.
#include "remote/Modules/rmtpDesktopHost.h"

#include "core/LogThread.h"
#include "remote/Lib/PortalClient.h"
#include "remote/Modules/rmtScreenCapture.h"
#include "remote/Modules/rmtpDesktopConst.h"

#include <atomic>

using namespace rmtpDesktop;

namespace {

// One colour depth setting as ConfigureCapture passes it on: a code and the masks for 16-bit and
// 32-bit pixels.
struct ColourRow
{
    int Code;
    std::uint32_t Mask16, Mask32; // 0 = none
};

// Indexed by TrdColorLimit.
constexpr ColourRow ColourRows[] = {
    {1, 0xCF38CF38, 0x00E0E0E0}, {2, 0, 0x80F8F8F8},          {0, 0x8E308E30, 0x00C0C0C0},
    {4, 0x8E308E30, 0x00C0C0C0}, {4, 0xCF38CF38, 0x00E0E0E0}, {4, 0xEFBCEFBC, 0x00F0F0F0},
    {4, 0xFFF0FFF0, 0x00F8F8F8}, {4, 0, 0x00FCFCFC},          {4, 0, 0x00FEFEFE},
    {4, 0, 0},
};

// Milliseconds between frames, indexed by the distance from rdFrames50: 20 ms gives 50 frames a
// second, 1000 ms gives one. The entries must keep the order of the enumerators, and so must the
// two tables below.
constexpr int MinIntervals[] = {20, 25, 40, 50, 100, 125, 200, 250, 500, 1000}; // rdFrames50 .. rdFrames1
constexpr int FixedSleeps[] = {10, 20, 40, 50, 80, 100, 200, 250, 400, 500};    // rdFrameSleep10 .. 500
constexpr int SizeLimitKB[] = {0, 1, 2, 4, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256, 384, 512};

} // namespace

TRmtPDesktopHost::TRmtPDesktopHost(TRmtPDesktopHostServices services)
    : Services(std::move(services))
{}

TRmtPDesktopHost::~TRmtPDesktopHost()
{
    SetFileTransfer(nullptr);
    CaptureStop();
}

// Without access control or without a client everybody may view. Otherwise a user passes as an
// allowed user while FAllowView is set, or as a super user while FAllowViewSuper is set.
// CanControl follows the same pattern with its own two flags.
bool TRmtPDesktopHost::CanView(const QString &user) const
{
    TAbsPortalClient *client = Client();
    return !AccessControl || !client || (FAllowView && client->IsAllowedUser(user)) ||
           (FAllowViewSuper && client->IsSuperUser(user));
}

bool TRmtPDesktopHost::CanControl(const QString &user) const
{
    TAbsPortalClient *client = Client();
    return !AccessControl || !client || (FAllowControl && client->IsAllowedUser(user)) ||
           (FAllowControlSuper && client->IsSuperUser(user));
}

// Puts the user into the initial group without asking for access; HandleUserJoinedMyGroup still
// checks CanView when the join is reported.
void TRmtPDesktopHost::OpenDesktopFor(const QString &user, QObject *sender)
{
    if (Client())
        Client()->AddUserToGroup(sender, user, GroupInitial);
}

void TRmtPDesktopHost::CloseDesktopFor(const QString &user, QObject *sender)
{
    if (Client())
        Client()->RemoveUserFromGroup(sender, user, GroupDesk);
}

// --- capture ---

void TRmtPDesktopHost::CaptureStart()
{
    std::lock_guard guard(FCaptureLock);
    // A running capture is kept as it is, so a second call changes nothing; new settings need
    // CaptureRestart. With all four permissions off no capture is made.
    if (FCapture || !(FAllowView || FAllowControl || FAllowViewSuper || FAllowControlSuper) || !Services.CreateCapture)
        return;
    // Zero marks that no frame was taken yet, which lets the first SendPrepare go without waiting.
    FLastFrame = 0;
    // A rate outside both ranges below keeps this 16 ms minimum. The fixed-sleep rates set the
    // minimum to 0, so only one of the two ways of waiting is in use.
    FMinInterval = 16;
    FFixedSleep = 0;
    if (FFrameRate >= rdFrames50 && FFrameRate <= rdFrames1)
        FMinInterval = MinIntervals[FFrameRate - rdFrames50];
    else if (FFrameRate >= rdFrameSleep10 && FFrameRate <= rdFrameSleep500) {
        FMinInterval = 0;
        FFixedSleep = FixedSleeps[FFrameRate - rdFrameSleep10];
    }
    auto capture = Services.CreateCapture();
    if (!capture)
        return;
    // Configured before it is stored, so FCapture never holds a half-configured capture if a
    // setter throws.
    ConfigureCapture(*capture);
    FCapture = std::move(capture);
}

void TRmtPDesktopHost::ConfigureCapture(TRmtScreenCapture &capture)
{
    // A value beyond the table falls back to the 8-bit row.
    const ColourRow &colour = ColourRows[FColorLimit <= rdColor32bit ? FColorLimit : rdColor8bit];
    capture.SetColourLimit(colour.Code);
    capture.SetMask16(colour.Mask16);
    capture.SetMask32(colour.Mask32);
    std::uint32_t low16 = 0, low32 = 0;
    if (FColorLowLimit >= rd_Color6bit && FColorLowLimit <= rd_ColorHigh21bit) {
        // rd_Color6bit .. rd_Color21bit and their smoothed twins take the masks of rdColor6bit ...
        const int step = (FColorLowLimit - rd_Color6bit) % 6;
        low16 = ColourRows[rdColor6bit + step].Mask16;
        low32 = ColourRows[rdColor6bit + step].Mask32;
    }
    capture.SetLowMask16(low16);
    capture.SetLowMask32(low32);
    capture.SetSmooth(FColorLowLimit > rd_Color21bit);
    // The low colour step is used only if it is coarser than the main one: 0x00C0C0C0 under
    // 0x00E0E0E0 turns it on, equal masks leave it off. With no main mask any low mask counts.
    capture.SetLowColourOn(low32 && colour.Mask32 ? low32 < colour.Mask32 : low32 != 0);
    capture.SetReducePercent(FColorReducePercent);
    capture.SetCaptureLayered(FLayered);
    const int blocks = FBlocks + 1;
    capture.SetBlocks(blocks);
    // For rdBlocks1 the number follows the main blocks, doubled and held between 4 and 12: 1 block
    // gives 4, 3 give 6, 8 give 12. Other settings are used directly, plus one.
    capture.SetRefineBlocks(FRefineBlocks == rdBlocks1 ? std::clamp(blocks * 2, 4, 12) : FRefineBlocks + 1);
    capture.SetSizeLimit(SizeLimitKB[FSizeLimit <= rdBlock512KB ? FSizeLimit : 0] * 1024);
    // A negative setting means no delay, 0 the default of 500, and other values are multiplied by
    // 1000, so 2 gives 2000.
    capture.SetRefineDelay(FRefineDelay < 0 ? 0 : FRefineDelay == 0 ? 500 : FRefineDelay * 1000);
    if (FFullScreen)
        capture.SetFullScreen(true);
    else
        capture.SetRegion(CaptureRegion);
    capture.SetMouseDriverOn(FMouseDriver);
    capture.SetAllMonitors(FAllMonitors);
    capture.SetEncoderClassName(FEncoderClassName);
}

void TRmtPDesktopHost::CaptureStop()
{
    std::lock_guard guard(FCaptureLock);
    FCapture.reset();
}

// With viewers active the restart is only noted; SendPrepare picks the note up and SendExecute
// restarts after that cycle's message. CaptureStop and CaptureStart take FCaptureLock again on the
// same thread, so it has to be a recursive lock.
void TRmtPDesktopHost::CaptureRestart()
{
    std::lock_guard guard(FCaptureLock);
    if (HasActiveUsers()) {
        FRestartPending = true;
        return;
    }
    CaptureStop();
    CaptureStart();
}

void TRmtPDesktopHost::ClearActiveUsers()
{
    CaptureStop();
    TRmtPModule::ClearActiveUsers();
}

void TRmtPDesktopHost::HandleStart(QObject *, TRmtValue *)
{
    CaptureStart();
}

// --- admission ---

void TRmtPDesktopHost::HandleReceiveStart(QObject *)
{
    FNewViewers.clear();
    FAdmitted.clear();
}

// Without GConfirmAllLogins the request counts as allowed, though AccessAnswered still checks the
// user's rights. If confirmation is required but nobody can be asked, it is refused.
void TRmtPDesktopHost::RequestDesk(const QString &user)
{
    if (!GConfirmAllLogins)
        return AccessAnswered(user, true, true);
    if (!Services.AskAccess)
        return AccessAnswered(user, false, true);
    // The question may be answered while this batch is still handled or long after it.
    auto inBatch = std::make_shared<std::atomic_bool>(true);
    std::weak_ptr<int> alive = FAlive;
    // The callback shares the flag with this call: an answer given inside AskAccess still reads
    // true, a later one reads false. The weak pointer keeps an answer that comes after the host is
    // gone from touching it.
    Services.AskAccess(user, [this, alive, inBatch, user](bool allowed) {
        if (!alive.expired())
            AccessAnswered(user, allowed, inBatch->load());
    });
    inBatch->store(false);
}

void TRmtPDesktopHost::AccessAnswered(const QString &user, bool allowed, bool inBatch)
{
    try {
        if (!allowed) {
            if (Services.ShowWallpaper)
                Services.ShowWallpaper(true);
            return;
        }
        if (!CanView(user) || !DoQueryAccess(nullptr, user))
            return;
        // An answer during the batch waits in FAdmitted for HandleReceiveDone. A late one has no
        // batch end to wait for, so the user joins at once.
        if (!inBatch) {
            if (Client())
                Client()->AddUserToGroup(nullptr, user, GroupInitial);
        } else if (!FAdmitted.contains(user)) {
            FAdmitted << user;
        }
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TRmtPDesktopHost.AccessAnswered > ") + QString::fromUtf8(e.what()));
    }
}

void TRmtPDesktopHost::HandleReceiveDone(QObject *sender)
{
    try {
        if (!FNewViewers.isEmpty() && Client()) {
            // The active viewers get their changes first, then the newcomers get the whole
            // picture. Only after that do the newcomers move to the desk group, so a viewer has a
            // full picture before changes arrive.
            SendScreenToGroup(sender, false);
            SendScreenToGroup(sender, true);
            for (const QString &user : std::as_const(FNewViewers)) {
                // Joins the new group before leaving the old one. In the other order the viewer
                // would be active in neither when the leave is handled, and HandleUserLeftMyGroup
                // would report a departure.
                Client()->AddUserToGroup(sender, user, GroupDesk);
                Client()->RemoveUserFromGroup(sender, user, GroupInitial);
            }
        }
        if (Client())
            for (const QString &user : std::as_const(FAdmitted))
                Client()->AddUserToGroup(sender, user, GroupInitial);
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TRmtPDesktopHost.HandleReceiveDone > ") + QString::fromUtf8(e.what()));
    }
    FNewViewers.clear();
    FAdmitted.clear();
}

// The right to view is checked again here, since a join can also come from OpenDesktopFor or from
// a late answer. DoUserJoined is called at the initial group only; the later move to the desk
// group just marks the viewer active.
void TRmtPDesktopHost::HandleUserJoinedMyGroup(QObject *sender, const QString &group, const QString &user)
{
    if (!CanView(user))
        return;
    if (group == GroupInitial) {
        if (!FNewViewers.contains(user))
            FNewViewers << user;
        FInitialViewers.insert(user);
        if (!IsActiveUser(user))
            DoUserJoined(sender, user);
    } else if (group == GroupDesk) {
        SetViewerActive(user, true);
    }
}

void TRmtPDesktopHost::HandleUserLeftMyGroup(QObject *sender, const QString &group, const QString &user)
{
    if (group == GroupInitial) {
        FInitialViewers.remove(user);
        if (!IsActiveUser(user))
            DoUserLeft(sender, user);
    } else if (group == GroupDesk) {
        // Reported only if the viewer was active until now, so a repeated leave is not announced
        // twice.
        if (SetViewerActive(user, false))
            DoUserLeft(sender, user);
    }
}

bool TRmtPDesktopHost::IsAdmitted(const QString &user) const
{
    return CanView(user) && (IsActiveUser(user) || FInitialViewers.contains(user));
}

// Returns whether the state changed. The user's state is set before the lock block, so
// HasActiveUsers there already counts without a viewer who has just left.
bool TRmtPDesktopHost::SetViewerActive(const QString &user, bool active)
{
    const bool changed = IsActiveUser(user) != active;
    SetActiveUser(user, active);
    {
        std::lock_guard guard(FCaptureLock);
        if (!active && changed && FCapture) {
            // Whatever this viewer held is let go now, not only when the last viewer goes.
            if (!HasActiveUsers()) {
                FDesktopActive = false;
                FCapture->DropEncoder();
            } else {
                FCapture->ReleaseModifiers();
                FDesktopActive = true;
            }
        } else {
            FDesktopActive = true;
        }
    }
    // Called after the lock block, and on each call, also when nothing changed.
    if (OnDeskTopActiveChanged)
        OnDeskTopActiveChanged(this);
    return changed;
}

// --- sending ---

void TRmtPDesktopHost::SendScreenToGroup(QObject *sender, bool initial)
{
    QByteArray screen, cursor;
    {
        std::lock_guard guard(FCaptureLock);
        // The order of the tests matters: TryBeginSend is asked last and only for changes to
        // active viewers. The full picture for newcomers does not ask it.
        if (!FCapture || !(initial || (HasActiveUsers() && Client()->TryBeginSend())))
            return;
        FLastFrame = Services.Now();
        FCapture->CaptureFrame();
        FCapture->ReadPointer();
        // Data is taken under the lock, after the frame and the pointer have been read; the
        // message is built and sent without it.
        screen = initial ? FCapture->FullFrame() : FCapture->FrameChanges();
        cursor = initial ? FCapture->FullPointer() : FCapture->PointerChanges();
    }
    auto call = std::make_unique<TRmtFunctionInfo>(MsgDesk);
    if (!screen.isEmpty())
        call->SetString(initial ? FieldInit : FieldNext, screen);
    if (!cursor.isEmpty())
        call->SetString(FieldCursor, cursor);
    // A message without any field is not sent.
    if (call->GetFieldCount() > 0)
        Client()->SendToGroup(sender, initial ? GroupInitial : GroupDesk, std::move(call));
}

// First step of a send cycle. Clearing FPrepared makes sure that SendExecute cannot send the
// previous cycle's data if SendPrepare returns early.
bool TRmtPDesktopHost::SendCheck(QObject *)
{
    std::lock_guard guard(FCaptureLock);
    FPrepared = false;
    FRestartAfterSend = false;
    return HasActiveUsers() && FCapture;
}

void TRmtPDesktopHost::SendPrepare(QObject *)
{
    std::lock_guard guard(FCaptureLock);
    if (!HasActiveUsers() || !FCapture)
        return;
    FPrepared = true;
    FPreparedNext.clear();
    FPreparedCursor.clear();
    // Moves the noted restart into this cycle. One requested later is noted afresh and waits for
    // the next cycle.
    FRestartAfterSend = FRestartPending;
    FRestartPending = false;
    if (FLastFrame != 0) {
        // A fixed sleep is always taken in full; a minimum interval only waits for what is left of
        // it: with 40 ms wanted and 15 ms passed, it sleeps 25. The capture lock is held
        // meanwhile, so other callers that need it wait too.
        if (FFixedSleep > 0) {
            Services.Sleep(FFixedSleep);
        } else if (FMinInterval > 0) {
            const std::int64_t passed = Services.Now() - FLastFrame;
            if (passed < FMinInterval)
                Services.Sleep(int(FMinInterval - passed));
        }
    }
    FLastFrame = Services.Now();
    FCapture->CaptureFrame();
    FPreparedNext = FCapture->FrameChanges();
    FCapture->ReadPointer();
    FPreparedCursor = FCapture->PointerChanges();
}

void TRmtPDesktopHost::SendExecute(QObject *sender)
{
    std::lock_guard guard(FCaptureLock);
    if (!FPrepared || !Client())
        return;
    // With neither picture nor pointer changes there is no desk message to build, and SendNow is
    // called instead.
    if (FPreparedNext.isEmpty() && FPreparedCursor.isEmpty()) {
        Client()->SendNow(sender);
    } else {
        auto call = std::make_unique<TRmtFunctionInfo>(MsgDesk);
        if (!FPreparedNext.isEmpty())
            call->SetString(FieldNext, FPreparedNext);
        if (!FPreparedCursor.isEmpty())
            call->SetString(FieldCursor, FPreparedCursor);
        Client()->SendToGroup(sender, GroupDesk, std::move(call));
    }
    // Done after the prepared data went out. The new capture starts with FLastFrame at 0, so the
    // next cycle takes its frame without waiting.
    if (FRestartAfterSend) {
        CaptureStop();
        CaptureStart();
    }
}
