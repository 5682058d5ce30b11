#pragma once
// TGridUpdRegion: changed rectangles kept as one column range per row, sent in an interleaved row
// order under a byte limit; rows sent in reduced colour come again in full colour once the screen
// has been quiet for the refine delay.

#include "remote/Lib/RmtContainers.h"

#include <QRect>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class TVideoDriver;

class TUpdateRegionBase
{
public:
    virtual ~TUpdateRegionBase() = default;
    virtual void AddRect(const QRect &) {}
    virtual void ResetLast() {}
};

class TGridUpdRegion : public TUpdateRegionBase
{
public:
    static constexpr int MaxRows = 4096;
    // The rows a pass of step n visits first, then second ... (phase offsets from the first row).
    static const std::vector<int> &PhaseOrder(int step);

    using Clock = std::function<std::int64_t()>; // milliseconds
    explicit TGridUpdRegion(Clock clock = {});

    void Reset();
    void SetClip(const QRect &clip);
    QRect Clip() const { return FClip; }
    void AddRect(const QRect &rect) override;
    void ResetLast() override { FLastSet = false; }

    std::unique_ptr<TRmtRecord> BuildChanges(TVideoDriver &driver, std::int64_t step, std::uint8_t *row0);
    std::unique_ptr<TRmtRecord> BuildFullRows(TVideoDriver &driver, std::int64_t step, std::uint8_t *row0);
    std::unique_ptr<TRmtRecord> BuildCopyRows(TVideoDriver &driver, std::int64_t step, std::uint8_t *row0);

    int ByteLimit = 0;
    int ScanStep = 1;
    int RefineStep = 1;
    int RefineDelay = 0;

    struct Columns
    {
        std::uint16_t First = 0, End = 0;
        std::uint8_t Mark = 0; // touched for a change, state for a refine entry
    };
    // The pending columns of a row (End 0: none) and its refine entry, for inspection.
    Columns Change(int row) const { return FChange[row]; }
    Columns Refine(int row) const { return FRefine[row]; }
    bool ChangesPending() const { return FChangesPending; }
    bool RefinePending() const { return FRefinePending; }
    int ScanPhase() const { return FScanPhase; }

private:
    struct Out;
    void Send(Out &out, const QByteArray &block, std::int64_t offset);
    int NextPhase(int step, int phase) const;
    void MoveReducedToRefine(int first, int end, std::int64_t now);
    void AfterBuild();

    Clock FClock;
    QRect FClip;
    bool FChangesPending = false;
    bool FRefinePending = false;
    std::int64_t FRefineStart = 0;
    std::array<Columns, MaxRows> FChange{};
    std::array<std::uint8_t, MaxRows> FReduced{};
    std::array<Columns, MaxRows> FRefine{};
    std::array<std::int64_t, MaxRows> FRowTime{};
    int FChangedFirst = 0, FChangedEnd = 0;
    int FRefineFirst = 0, FRefineEnd = 0;
    int FScanPhase = 0, FRefinePhase = 0;
    int FLastFirstColumn = 0, FLastEndColumn = 0, FLastFirstRow = 0, FLastEndRow = 0;
    bool FLastSet = false;
};
