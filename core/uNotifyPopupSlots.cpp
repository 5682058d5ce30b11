/*
 * Picks the stack slot for a new pop-up and advances its height animation, as plain arithmetic on
 * slots and frames. On a timer tick, NotifyGrowTick updates phase and frame and returns what is to
 * be done; ApplyNotifyGrowTick then does it to the real timer and window.
 */
#include "core/uNotifyPopupSlots.h"

#include <QTimer>
#include <QWidget>
#include <algorithm>

TNotifySlotChoice ChooseNotifySlot(int workAreaBottom, int fullHeight, const std::vector<int> &otherSlots)
{
    TNotifySlotChoice choice;
    if (otherSlots.empty())
        return choice;
    // A pop-up without height (no picture) must not divide by zero.
    const int capacity = workAreaBottom / std::max(1, fullHeight);
    // Includes the new pop-up. Bottom 1040 and height 117 give a capacity of 8, so a ninth pop-up
    // evicts index 0.
    const int openCount = int(otherSlots.size()) + 1;
    if (capacity < openCount) {
        choice.Evict = 0;
        choice.Slot = otherSlots.front();
        return choice;
    }
    for (int slot = 0; slot <= capacity; ++slot) {
        if (std::find(otherSlots.begin(), otherSlots.end(), slot) == otherSlots.end()) {
            choice.Slot = slot;
            return choice;
        }
    }
    return choice;
}

TNotifyFrame NotifyGrowStep(TNotifyFrame frame, int fullHeight)
{
    if (frame.Height + NotifyStep < fullHeight) {
        frame.Top -= NotifyStep;
        frame.Height += NotifyStep;
    } else {
        // From height 115 towards 117 the top rises by just 2, keeping the bottom edge still.
        frame.Top -= fullHeight - frame.Height;
        frame.Height = fullHeight;
    }
    return frame;
}

TNotifyFrame NotifyShrinkStep(TNotifyFrame frame)
{
    if (frame.Height > NotifyStep) {
        frame.Top += NotifyStep;
        frame.Height -= NotifyStep;
    } else {
        frame.Top += frame.Height;
        frame.Height = 0;
    }
    return frame;
}

TNotifyGrowTick NotifyGrowTick(int &phase, TNotifyFrame &frame, int fullHeight, bool autoClose, int shownInterval,
                               int growInterval)
{
    TNotifyGrowTick tick;
    switch (phase) {
    case 0:
        // Full height is noticed one tick after it is reached; the long interval starts then.
        if (frame.Height >= fullHeight) {
            phase = 1;
            tick.Interval = shownInterval;
        } else {
            frame = NotifyGrowStep(frame, fullHeight);
            tick.Place = true;
        }
        break;
    case 1:
        if (autoClose) {
            phase = 2;
            tick.Interval = growInterval;
        } else {
            tick.Stop = true;
        }
        break;
    default:
        // Likewise, height 0 is placed first and the close follows on the next tick.
        if (frame.Height <= 0) {
            tick.Stop = true;
            tick.Close = true;
        } else {
            frame = NotifyShrinkStep(frame);
            tick.Place = true;
        }
        break;
    }
    return tick;
}

void ApplyNotifyGrowTick(const TNotifyGrowTick &tick, QTimer &timer, QWidget &popup, const std::function<void()> &place)
{
    if (tick.Interval)
        timer.setInterval(tick.Interval);
    if (tick.Stop)
        timer.stop();
    if (tick.Place)
        place();
    // Comes last, once timer and frame are settled.
    if (tick.Close)
        popup.close();
}
