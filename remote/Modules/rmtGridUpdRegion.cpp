/*
 * Keeps the changed columns of each row and turns them into records of coded row blocks. AddRect
 * widens one range per row, and BuildChanges sends the ranges in interleaved passes until the byte
 * limit stops it. Rows that the driver coded in reduced colour move from FChange to FRefine, from
 * where a later build sends them in full colour. BuildFullRows sends whole rows instead. ResetLast
 * has to be called between a build and the next AddRect, because the build empties rows that the
 * remembered rectangle still claims to cover.
 */
#include "remote/Modules/rmtGridUpdRegion.h"

#include "remote/Modules/dfmVideoDriver.h"

#include <algorithm>
#include <chrono>

namespace {

std::int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The blocks of one build: the record is made on the first block.
struct TGridUpdRegion::Out
{
    const char *Field;
    std::unique_ptr<TRmtRecord> Record;
    TRmtArray *Blocks = nullptr;
    TRmtArray *Offsets = nullptr;
    std::int64_t Bytes = 0;
};

// Gives the order of the passes of an interleaved scan, each entry being a permutation of 0 to
// step - 1 that begins with 0. With step 4 the order 0, 2, 1, 3 sends rows 0, 4, 8, then 2, 6, 10,
// then 1, 5, 9, then 3, 7, 11, so a scan that stops early has still touched the whole height.
// Steps outside 1 to 12 are clamped.
const std::vector<int> &TGridUpdRegion::PhaseOrder(int step)
{
    static const std::vector<int> orders[] = {
        {0},
        {0, 1},
        {0, 1, 2},
        {0, 2, 1, 3},
        {0, 2, 4, 1, 3},
        {0, 3, 5, 1, 4, 2},
        {0, 3, 5, 1, 6, 2, 4},
        {0, 4, 6, 2, 7, 3, 1, 5},
        {0, 4, 6, 2, 8, 1, 5, 3, 7},
        {0, 5, 2, 7, 9, 4, 1, 6, 3, 8},
        {0, 5, 8, 2, 10, 4, 7, 1, 6, 3, 9},
        {0, 6, 9, 3, 11, 5, 8, 2, 7, 1, 10, 4},
    };
    return orders[std::clamp(step, 1, 12) - 1];
}

TGridUpdRegion::TGridUpdRegion(Clock clock)
    : FClock(clock ? std::move(clock) : Clock(SteadyMilliseconds))
{}

// Drops all pending rows and also puts both steps back to 1, so they must be set again afterwards;
// the clip, ByteLimit and RefineDelay stay.
void TGridUpdRegion::Reset()
{
    FChangesPending = FRefinePending = false;
    FChange.fill({});
    FReduced.fill(0);
    FRefine.fill({});
    FRowTime.fill(0);
    FChangedFirst = FChangedEnd = FRefineFirst = FRefineEnd = 0;
    FScanPhase = FRefinePhase = 0;
    ScanStep = RefineStep = 1;
    FLastSet = false;
}

// Rows and columns are counted from the clip's corner, and entries already held are not shifted
// when it moves.
void TGridUpdRegion::SetClip(const QRect &clip)
{
    FClip = clip;
}

int TGridUpdRegion::NextPhase(int step, int phase) const
{
    const std::vector<int> &order = PhaseOrder(step);
    const auto at = std::find(order.begin(), order.end(), phase);
    // The last phase leads back to the front, and so does a phase the step does not have, such as
    // one left over from a larger step.
    return at == order.end() || at + 1 == order.end() ? order.front() : *(at + 1);
}

void TGridUpdRegion::AddRect(const QRect &rect)
{
    const int clipLeft = FClip.left(), clipTop = FClip.top();
    const int clipRight = clipLeft + FClip.width(), clipBottom = clipTop + FClip.height();
    const int left = rect.left(), top = rect.top(), right = left + rect.width(), bottom = top + rect.height();
    if (right <= clipLeft || left >= clipRight || bottom <= clipTop || top >= clipBottom)
        return;
    const int firstRow = std::max(top - clipTop, 0);
    const int endRow = std::min({bottom, clipBottom, clipTop + MaxRows}) - clipTop;
    // Columns widen to multiples of 4 from the clip's left edge: with the clip at 0, a rectangle
    // from 10 to 19 becomes 8 to 20. The cap keeps the end within 16 bits.
    const int firstColumn = left > clipLeft ? (left - clipLeft) / 4 * 4 : 0;
    const int endColumn = std::min((std::min(right, clipRight) - clipLeft + 3) / 4 * 4, 0xFFFF);
    if (firstRow >= endRow || firstColumn >= endColumn)
        return;
    if (FChangesPending) {
        FChangedFirst = std::min(FChangedFirst, firstRow);
        FChangedEnd = std::max(FChangedEnd, endRow);
    } else {
        FChangedFirst = firstRow;
        FChangedEnd = endRow;
        FScanPhase = 0;
        FChangesPending = true;
    }
    // A rectangle inside the last one adds nothing, as its rows are covered already. This holds
    // only while those rows are unsent, hence ResetLast.
    if (FLastSet && firstColumn >= FLastFirstColumn && endColumn <= FLastEndColumn && firstRow >= FLastFirstRow &&
        endRow <= FLastEndRow)
        return;
    FLastFirstColumn = firstColumn;
    FLastEndColumn = endColumn;
    FLastFirstRow = firstRow;
    FLastEndRow = endRow;
    FLastSet = true;
    for (int row = firstRow; row < endRow; ++row) {
        Columns &c = FChange[row];
        if (c.End == 0) {
            c.First = std::uint16_t(firstColumn);
            c.End = std::uint16_t(endColumn);
        } else {
            // A row has one range only: 8 to 20 joined with 100 to 120 gives 8 to 120, gap
            // included.
            c.First = std::min<std::uint16_t>(c.First, std::uint16_t(firstColumn));
            c.End = std::max<std::uint16_t>(c.End, std::uint16_t(endColumn));
        }
        c.Mark = 1;
    }
}

void TGridUpdRegion::Send(Out &out, const QByteArray &block, std::int64_t offset)
{
    if (block.isEmpty())
        return;
    // The record is made on the first non-empty block, so a build with nothing to send returns
    // null. Blocks and Offsets point into it and grow together: entry n of one belongs to entry n
    // of the other.
    if (!out.Record) {
        out.Record = std::make_unique<TRmtRecord>();
        out.Blocks = out.Record->NewArray(QString::fromLatin1(out.Field));
        out.Offsets = out.Record->NewArray(QStringLiteral("at"));
    }
    out.Blocks->SetString(out.Blocks->GetCount(), block);
    out.Offsets->SetInteger(out.Offsets->GetCount(), std::int32_t(offset));
    out.Bytes += block.size();
}

void TGridUpdRegion::MoveReducedToRefine(int first, int end, std::int64_t now)
{
    if (!FRefinePending) {
        FRefineFirst = first;
        FRefineEnd = end;
        FRefineStart = now;
        FRefinePhase = 0;
        FRefinePending = true;
    } else {
        FRefineFirst = std::min(FRefineFirst, first);
        FRefineEnd = std::max(FRefineEnd, end);
    }
    for (int row = first; row < end; ++row) {
        if (!FReduced[row])
            continue;
        Columns &refine = FRefine[row];
        const Columns change = FChange[row];
        if (refine.Mark == 0) {
            refine.First = change.First;
            refine.End = change.End;
            FRowTime[row] = now;
        } else {
            refine.First = std::min(refine.First, change.First);
            refine.End = std::max(refine.End, change.End);
        }
        refine.Mark = 1;
        FChange[row] = {};
        FReduced[row] = 0;
    }
}

void TGridUpdRegion::AfterBuild()
{
    FChangesPending = false;
    for (int row = FChangedFirst; row < FChangedEnd && !FChangesPending; ++row)
        FChangesPending = FChange[row].End != 0;
    FRefinePending = false;
    for (int row = FRefineFirst; row < FRefineEnd && !FRefinePending; ++row)
        FRefinePending = FRefine[row].Mark != 0;
}

std::unique_ptr<TRmtRecord> TGridUpdRegion::BuildChanges(TVideoDriver &driver, std::int64_t step, std::uint8_t *row0)
{
    const std::int64_t now = FClock();
    const bool changesAtStart = FChangesPending;
    Out out{"di"};

    // Rows changed again since they were sent reduced: refine only what the new change leaves out.
    if (FRefinePending) {
        for (int row = FRefineFirst; row < FRefineEnd; ++row) {
            Columns &refine = FRefine[row];
            Columns &change = FChange[row];
            if (refine.Mark == 0 || change.Mark == 0 || change.End == 0)
                continue;
            // A change is weighed against the refine entry once, until AddRect touches the row
            // again. A refine range of 0 to 40 stays whole beside a change of 60 to 80, is marked
            // 2 for a change of 20 to 60, and is dropped for a change of 0 to 60, which sends
            // those columns anyway.
            change.Mark = 0;
            if (refine.End <= change.First || refine.First >= change.End)
                refine.Mark = 1;
            else if (refine.First < change.First || refine.End > change.End)
                refine.Mark = 2;
            else
                refine = {};
        }
    }

    int reducedFirst = MaxRows, reducedEnd = 0;
    if (FChangesPending) {
        int remaining = 0;
        for (int row = FChangedFirst; row < FChangedEnd; ++row)
            remaining += FChange[row].End != 0;
        const int scanStep = std::clamp(ScanStep, 1, 12);
        // The limit is looked at before each pass only, and passes that send nothing do not count.
        for (int pass = 0; remaining > 0 && ByteLimit >= out.Bytes && pass < 2 * scanStep; ++pass) {
            for (int row = FChangedFirst + FScanPhase; row < FChangedEnd && remaining > 0; row += scanStep) {
                Columns &change = FChange[row];
                if (change.End == 0)
                    continue;
                QByteArray block;
                // This goes in as permission and comes back saying whether the row was sent in
                // reduced colour. Such a row keeps its range until MoveReducedToRefine takes it
                // over.
                bool reduce = true;
                std::int64_t offset = 0;
                driver.CaptureDirect(row, change.First, block, reduce, offset, row0, step, change.End);
                Send(out, block, offset);
                if (reduce) {
                    FReduced[row] = 1;
                    reducedFirst = std::min(reducedFirst, row);
                    reducedEnd = std::max(reducedEnd, row + 1);
                } else {
                    change = {};
                }
                --remaining;
            }
            // The phase outlives the build: if a scan of step 4 stops after phases 0 and 2, the
            // next build goes on with 1.
            FScanPhase = NextPhase(scanStep, FScanPhase);
        }
    }

    if (FRefinePending) {
        // The wait doubles while the screen is busy. With a RefineDelay of 500 and now at 10000,
        // rows from before 9500 qualify on a quiet screen, but only those from before 9000 if
        // changes were pending or rows were just reduced. No entry is older than FRefineStart, so
        // testing it first can spare the whole scan.
        const std::int64_t cutOff = now - (reducedEnd > 0 || changesAtStart ? 2 : 1) * std::int64_t(RefineDelay);
        const bool overLimit = ByteLimit > 0 && out.Bytes > ByteLimit;
        if (FRefineStart < cutOff && !overLimit) {
            std::int64_t bytes = ByteLimit == 0 ? 0 : out.Bytes;
            const int refineStep = std::clamp(RefineStep, 1, 12);
            bool stop = false;
            for (int pass = 0; pass < refineStep && !stop && bytes <= ByteLimit; ++pass) {
                for (int row = FRefineFirst + FRefinePhase; row < FRefineEnd && !stop; row += refineStep) {
                    Columns &refine = FRefine[row];
                    if (refine.Mark == 0 || FRowTime[row] >= cutOff)
                        continue;
                    const Columns change = FChange[row];
                    auto sendPart = [&](int first, int end) {
                        if (first >= end)
                            return;
                        QByteArray block;
                        bool reduce = false;
                        std::int64_t offset = 0;
                        driver.CaptureDirect(row, first, block, reduce, offset, row0, step, end);
                        Send(out, block, offset);
                        bytes += block.size();
                    };
                    if (refine.Mark == 1 || change.End == 0) {
                        sendPart(refine.First, refine.End);
                    } else {
                        // Only the columns outside the pending change go: refine 0 to 80 with
                        // change 20 to 40 sends 0 to 20 and 40 to 80. sendPart skips a side that
                        // is empty.
                        sendPart(refine.First, std::min(refine.End, change.First));
                        sendPart(std::max(refine.First, change.End), refine.End);
                    }
                    refine = {};
                    stop = ByteLimit > 0 && bytes > ByteLimit;
                }
                // A pass cut short moves the phase on too; the rows it left keep their mark and
                // come up when the phase returns.
                FRefinePhase = NextPhase(refineStep, FRefinePhase);
            }
        }
    }

    // This has to follow the refine passes, which still read FChange to leave out the columns just
    // sent reduced.
    if (reducedEnd > 0)
        MoveReducedToRefine(reducedFirst, reducedEnd, now);
    AfterBuild();
    return std::move(out.Record);
}

std::unique_ptr<TRmtRecord> TGridUpdRegion::BuildFullRows(TVideoDriver &driver, std::int64_t step, std::uint8_t *row0)
{
    Out out{"pu"};
    int reducedFirst = MaxRows, reducedEnd = 0;
    for (int row = FChangedFirst; row < FChangedEnd; ++row) {
        if (FChange[row].End == 0)
            continue;
        QByteArray block;
        bool reduce = true;
        std::int64_t offset = 0;
        driver.CaptureRow(row, step, block, reduce, offset, row0);
        Send(out, block, offset);
        if (reduce) {
            // The whole row waits for its full colours.
            FChange[row].First = 0;
            FChange[row].End = std::uint16_t(std::min(FClip.width(), 0xFFFF));
            FReduced[row] = 1;
            reducedFirst = std::min(reducedFirst, row);
            reducedEnd = std::max(reducedEnd, row + 1);
        }
    }
    // The ranges to be moved are still in FChange, so this must come before it is cleared.
    if (reducedEnd > 0)
        MoveReducedToRefine(reducedFirst, reducedEnd, FClock());
    FChange.fill({});
    FChangesPending = false;
    AfterBuild();
    return std::move(out.Record);
}

// Codes the rows of the clip up to MaxRows, changed or not, with no byte limit and without
// touching the pending rows or the refine entries.
std::unique_ptr<TRmtRecord> TGridUpdRegion::BuildCopyRows(TVideoDriver &driver, std::int64_t step, std::uint8_t *row0)
{
    Out out{"pu"};
    const int rows = std::min(FClip.height(), int(MaxRows));
    for (int row = 0; row < rows; ++row) {
        QByteArray block;
        std::int64_t offset = 0;
        driver.CaptureRowCopy(row, step, block, offset, row0);
        Send(out, block, offset);
    }
    return std::move(out.Record);
}
