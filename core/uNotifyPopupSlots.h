#pragma once
// The geometry rules of the notification pop-ups, free of windows: which slot a new pop-up
// takes and how one grows and shrinks. Coordinates follow the desktop's convention that a
// rectangle's bottom is one past its last row.

#include <functional>
#include <vector>

class QTimer;
class QWidget;

struct TNotifySlotChoice
{
    int Slot = 0;
    int Evict = -1; // index into the other pop-ups (oldest first) to destroy, or -1
};

// otherSlots: the slots of the pop-ups already open, oldest first. Capacity is the work-area
// bottom divided by the pop-up height; when more pop-ups would be open than that, the oldest
// gives up its slot. Otherwise the lowest free slot from 0 to the capacity, 0 when none is free.
TNotifySlotChoice ChooseNotifySlot(int workAreaBottom, int fullHeight, const std::vector<int> &otherSlots);

struct TNotifyFrame
{
    int Top = 0;
    int Height = 0;
    bool operator==(const TNotifyFrame &) const = default;
};

constexpr int NotifyStep = 5;

// One step of growing (bottom edge fixed): 5 pixels, the last step up to fullHeight.
TNotifyFrame NotifyGrowStep(TNotifyFrame frame, int fullHeight);
// One step of shrinking (bottom edge fixed): 5 pixels while 6 or more remain, else to 0.
TNotifyFrame NotifyShrinkStep(TNotifyFrame frame);

// What a pop-up does after one tick of its height animation.
struct TNotifyGrowTick
{
    bool Place = false; // the frame changed: move the window
    bool Stop = false;  // stop the timer
    bool Close = false; // close the pop-up
    int Interval = 0;   // the timer's next interval; 0 keeps it
};

// One tick of the height animation, phase 0 growing, 1 shown, 2 shrinking: grow to fullHeight,
// then stay for shownInterval, then shrink away at growInterval when autoClose (else stay).
TNotifyGrowTick NotifyGrowTick(int &phase, TNotifyFrame &frame, int fullHeight, bool autoClose, int shownInterval,
                               int growInterval);
// Carries a tick out on the pop-up's timer and window; place moves the window to its frame.
void ApplyNotifyGrowTick(const TNotifyGrowTick &tick, QTimer &timer, QWidget &popup,
                         const std::function<void()> &place);
