// The changed-rows path on a fake driver ring: row bookkeeping, scan order, the ring's wrap and
// overflow, byte limits, full-colour refinement on an injected clock, and the encoder's records
// decoded by a viewer.

#include "remote/Modules/ScreenDecoder.h"
#include "remote/Modules/rmtMirageEncoder.h"
#include "remote/Modules/rmtScreenCapture.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Stands in for the mirror driver's shared memory, so that the code from change records to encoded
// blocks runs on plain vectors. Rectangles enter either through the ring, which the driver reads
// into the region, or straight through AddRect; BuildChanges then compares nothing real but the
// painted frame and the rows in Rig, and returns a record whose block offsets Rows turns back into
// row numbers. Time comes from Rig's Now, which moves when a test sets it. The last two tests
// leave the fake aside and run a whole capture on a scripted screen, with a decoder as the viewer.
// Rig attaches, maps and sets the capture rectangle and clip before a test adds changes.
class FakeRing : public TMirrorMemory
{
public:
    FakeRing(int width, int height)
        : Size(width, height)
        , Ring(MirrorRing::Bytes, 0)
        , FrameBuffer(std::size_t(4) * width * height, 0x40)
    {}
    // The memory exists but is not attached, and attaching and mapping succeed, so the driver can
    // go through its own start with nothing installed.
    bool Exists() override { return true; }
    bool IsAttached() override { return false; }
    bool Attach() override { return true; }
    void Detach() override {}
    bool Map() override { return true; }
    void Unmap() override {}
    const std::uint8_t *Changes() const override { return Ring.data(); }
    const std::uint8_t *Frame() const override { return FrameBuffer.data(); }
    int Bits() const override { return 32; }
    QSize ScreenSize() const override { return Size; }
    std::int64_t Written() const override { return WrittenCount; }

    // The counter is the first four bytes of the ring, and the driver reads it from there.
    void SetCount(std::uint32_t count) { std::memcpy(Ring.data(), &count, 4); }
    // Type 11 counts as a change, and so does the 18 used below; 10 does not.
    void Put(int index, const QRect &rect, std::uint32_t type = 11)
    {
        MirrorRing::PutRecord(Ring.data(), index, type, rect);
    }
    // Writes pixels top row first, four bytes each, without clipping: the rectangle must lie
    // inside the screen.
    void Paint(const QRect &rect, std::uint32_t colour)
    {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                std::memcpy(&FrameBuffer[4 * (std::size_t(y) * Size.width() + x)], &colour, 4);
    }

    QSize Size;
    std::vector<std::uint8_t> Ring, FrameBuffer;
    // Stays at -1 except in the overflow test, which also runs with a real total.
    std::int64_t WrittenCount = -1;
};

// A driver over a fake ring, a region and the reference rows a viewer holds (bottom-up).
struct Rig
{
    // Ring is a plain pointer to an object that Driver owns, and it is declared first so that it
    // is set before Driver takes it over. The reference starts at 0xFF, a value that no pixel
    // painted here has, so a painted row can't pass for one the viewer already holds.
    explicit Rig(int width = 64, int height = 16)
        : Ring(new FakeRing(width, height))
        , Driver(std::unique_ptr<TMirrorMemory>(Ring))
        , Region([this] { return Now; })
        , Reference(std::size_t(4) * width * height, 0xFF)
        , RowSize(4 * width)
    {
        Driver.AttachDriver();
        Driver.MapMemory();
        Driver.SetCaptureRect(QRect(0, 0, width, height));
        Region.SetClip(QRect(0, 0, width, height));
    }
    // Changed rows go reduced to 4 bits a channel and are refined after 100 ms.
    void LowColour()
    {
        // The mask keeps the upper four bits of each channel: 0x00123456 goes out as 0x00103050.
        Driver.LowColourOn = true;
        Driver.LowMask32 = 0x00F0F0F0;
        Region.RefineDelay = 100;
        Ring->Paint(QRect(0, 0, 64, 16), 0x00123456);
    }
    // Screen row 0 is the last row in memory, at byte 256 x 15 = 3840 for 64 x 16 pixels; the
    // negative row size passed to BuildChanges steps from there to the next screen row.
    std::uint8_t *Row0() { return Reference.data() + RowSize * (Ring->Size.height() - 1); }
    std::unique_ptr<TRmtRecord> Changes() { return Region.BuildChanges(Driver, -RowSize, Row0()); }
    // The screen rows of the blocks of a record, in order.
    // (An offset is column bytes minus row x row size.)
    QList<int> Rows(TRmtRecord *record)
    {
        QList<int> rows;
        // No record means nothing to send, which reads as an empty list.
        if (!record)
            return rows;
        TRmtArray *at = record->GetArray(QStringLiteral("at"));
        // With rows of 256 bytes, row 2 has offsets from -512 to -257. Taking them from 255 gives
        // 767 to 512, and both divide down to 2, so the column doesn't matter.
        for (qsizetype i = 0; i < at->GetCount(); ++i)
            rows.append(int((RowSize - 1 - at->GetInteger(i)) / RowSize));
        return rows;
    }

    FakeRing *Ring;
    TVideoDriver Driver;
    // The region's clock reads this field, so setting it is how time passes.
    std::int64_t Now = 0;
    TGridUpdRegion Region;
    std::vector<std::uint8_t> Reference;
    std::int64_t RowSize;
};

} // namespace

TEST(GridRegion, RectanglesBecomeRowColumnRanges)
{
    Rig rig;
    TGridUpdRegion &region = rig.Region;
    // Ranges widen to multiples of 4 and the end is exclusive: 5..9 becomes 4..12. An end of 0
    // marks an unchanged row, as for row 4.
    region.AddRect(QRect(5, 2, 4, 2)); // columns 5..9
    EXPECT_EQ(region.Change(2).First, 4);
    EXPECT_EQ(region.Change(2).End, 12);
    EXPECT_EQ(region.Change(4).End, 0);
    region.AddRect(QRect(6, 2, 2, 1)); // inside the last one
    EXPECT_EQ(region.Change(2).End, 12);
    // Columns 10..20 become 8..20. Row 3 already had 4..12 and ends with 4..20, while row 5 was
    // untouched and starts at 8.
    region.AddRect(QRect(10, 3, 10, 3)); // overlapping: widens row 3, adds rows 4 and 5
    EXPECT_EQ(region.Change(3).First, 4);
    EXPECT_EQ(region.Change(3).End, 20);
    EXPECT_EQ(region.Change(5).First, 8);
    region.AddRect(QRect(-10, 14, 100, 10)); // clipped to the picture
    EXPECT_EQ(region.Change(15).First, 0);
    EXPECT_EQ(region.Change(15).End, 64);
    region.AddRect(QRect(70, 0, 4, 4)); // outside
    EXPECT_EQ(region.Change(0).End, 0);
}

TEST(GridRegion, PhaseOrdersAndScanSteps)
{
    EXPECT_EQ(TGridUpdRegion::PhaseOrder(4), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(TGridUpdRegion::PhaseOrder(12), (std::vector<int>{0, 6, 9, 3, 11, 5, 8, 2, 7, 1, 10, 4}));
    // Each order must be a permutation of 0 to step - 1; with a phase left out, its rows would
    // never be sent.
    for (int step = 1; step <= 12; ++step) {
        std::vector<int> order = TGridUpdRegion::PhaseOrder(step);
        std::sort(order.begin(), order.end());
        for (int i = 0; i < step; ++i)
            EXPECT_EQ(order[i], i) << "step " << step;
    }

    // Byte limit 0: one producing pass a frame, phases 0, 2, 1, 3.
    Rig rig;
    // With step 4, a phase takes the rows whose number leaves that remainder: phase 0 takes 0 and
    // 4, phase 2 takes 2 and 6. Four frames therefore empty the region, and a fifth call returns
    // no record.
    rig.Region.ScanStep = 4;
    rig.Ring->Paint(QRect(0, 0, 64, 8), 0x00123456);
    rig.Region.AddRect(QRect(0, 0, 64, 8));
    const QList<QList<int>> expected = {{0, 4}, {2, 6}, {1, 5}, {3, 7}};
    for (const QList<int> &rows : expected) {
        auto record = rig.Changes();
        EXPECT_EQ(rig.Rows(record.get()), rows);
    }
    EXPECT_FALSE(rig.Region.ChangesPending());
    EXPECT_EQ(rig.Changes(), nullptr);

    // Scan step 1: one pass sends every changed row whatever the limit.
    Rig one;
    one.Ring->Paint(QRect(0, 0, 64, 5), 0x00654321);
    one.Region.AddRect(QRect(0, 0, 64, 5));
    EXPECT_EQ(one.Rows(one.Changes().get()), (QList<int>{0, 1, 2, 3, 4}));

    // A byte limit above what the first pass produced allows the next passes in the same frame.
    Rig limited;
    limited.Region.ScanStep = 2;
    // The four rows come to 1024 bytes raw, far below the limit, so phase 1 with rows 1 and 3
    // follows phase 0 in the same record.
    limited.Region.ByteLimit = 100000;
    limited.Ring->Paint(QRect(0, 0, 64, 4), 0x00ABCDEF);
    limited.Region.AddRect(QRect(0, 0, 64, 4));
    EXPECT_EQ(limited.Rows(limited.Changes().get()), (QList<int>{0, 2, 1, 3}));
}

TEST(GridRegion, RingWrapsAndOverflows)
{
    Rig rig;
    for (int i = 0; i < 19999; ++i)
        rig.Ring->Put(i, QRect(0, 15, 4, 1), 10); // not a change type
    // The count is the index of the next record to be written, so records 0 to 19998 are read here
    // and index 19999 is next.
    rig.Ring->SetCount(19999);
    rig.Driver.UpdateIncrementalSimple(rig.Region);
    EXPECT_FALSE(rig.Region.ChangesPending());

    // Index 19999 is the last slot, so the next record lands in slot 0. From 19999 up to count 3
    // the driver must read slots 19999, 0, 1 and 2, which name rows 1 to 4.
    rig.Ring->Put(19999, QRect(0, 1, 4, 1));
    rig.Ring->Put(0, QRect(0, 2, 4, 1), 18);
    rig.Ring->Put(1, QRect(0, 3, 4, 1));
    rig.Ring->Put(2, QRect(0, 4, 4, 1));
    rig.Ring->Put(3, QRect(0, 9, 4, 1)); // beyond the count: not read yet
    rig.Ring->SetCount(3);
    rig.Driver.UpdateIncrementalSimple(rig.Region);
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(rig.Region.Change(row).End != 0, row >= 1 && row <= 4) << "row " << row;

    // More changes than the ring holds between two reads: everything goes again.
    for (const auto &[count, written] : {std::pair{25000u, std::int64_t(-1)}, std::pair{5u, std::int64_t(20010)}}) {
        Rig over;
        // The starting total has to be in place before the memory is mapped again, so that the
        // driver measures from it. In the second case 20010 records since 0 exceed the 20000
        // slots, although the count of 5 alone looks harmless.
        over.Ring->WrittenCount = written < 0 ? -1 : 0;
        over.Driver.MapMemory();
        over.Ring->WrittenCount = written;
        over.Ring->SetCount(count);
        over.Driver.UpdateIncrementalSimple(over.Region);
        for (int row = 0; row < 16; ++row)
            EXPECT_EQ(over.Region.Change(row).End, 64) << "count " << count << " row " << row;
    }
}

TEST(GridRegion, ReducedRowsAreRefinedAfterTheDelay)
{
    Rig rig;
    rig.LowColour();
    TRmtScreenDecoder viewer;
    {
        TRmtRecord res;
        // The decoder needs a picture format before it can take blocks; here it is written by
        // hand, as no encoder is involved.
        TRmtRecord *format = res.NewRecord(QStringLiteral("res"));
        format->SetInteger(QStringLiteral("Width"), 64);
        format->SetInteger(QStringLiteral("Height"), 16);
        format->SetInteger(QStringLiteral("Bits"), 32);
        format->SetInteger(QStringLiteral("Bytes"), 4);
        viewer.Decode(&res);
    }
    auto apply = [&](std::unique_ptr<TRmtRecord> record) {
        if (record)
            viewer.Decode(record.get());
        return rig.Rows(record.get());
    };
    // Reads the third pixel of a row, 8 bytes in, from the viewer's bottom-up picture. The top
    // byte is masked off because it carries no colour.
    auto shows = [&](int row, std::uint32_t colour) {
        std::uint32_t pixel;
        std::memcpy(&pixel, viewer.Image()->Pixels() + viewer.Image()->Row0Offset() - row * rig.RowSize + 8, 4);
        return (pixel & 0x00FFFFFF) == colour;
    };

    rig.Region.AddRect(QRect(0, 0, 64, 1));
    EXPECT_EQ(apply(rig.Changes()), QList<int>{0});
    EXPECT_TRUE(shows(0, 0x00103050)) << "sent reduced first";
    EXPECT_EQ(rig.Region.Refine(0).Mark, 1);

    // Row 0 has waited 150 ms, more than the delay of 100 but less than the 200 that apply while
    // changes go on, so row 5 goes out alone.
    rig.Now = 150; // changes go on: twice the delay
    rig.Region.AddRect(QRect(0, 5, 64, 1));
    EXPECT_EQ(apply(rig.Changes()), QList<int>{5});
    rig.Now = 250; // quiet again: row 0 is due, row 5 waits for its own delay
    EXPECT_EQ(apply(rig.Changes()), QList<int>{0});
    EXPECT_TRUE(shows(0, 0x00123456));
    // Row 5 was sent at 150, and exactly 100 ms later it is still expected in reduced colour.
    EXPECT_FALSE(shows(5, 0x00123456));
    rig.Now = 400;
    EXPECT_EQ(apply(rig.Changes()), QList<int>{5});
    EXPECT_TRUE(shows(5, 0x00123456));
    EXPECT_FALSE(rig.Region.RefinePending());
}

TEST(GridRegion, ChangesOverARefinedRowCancelOrSplitIt)
{
    Rig rig;
    rig.LowColour();
    // Leaves columns 8..24 of rows 0 and 1 sent in reduced colour and waiting for refinement.
    rig.Region.AddRect(QRect(8, 0, 16, 2));
    rig.Changes();
    rig.Driver.LowColourOn = false; // the next changes go in full colour
    rig.Region.ResetLast();
    rig.Region.AddRect(QRect(0, 0, 32, 1)); // covers row 0's pending range
    // Columns 12..16 lie inside 8..24, which leaves 8..12 and 16..24 still to refine; the mark
    // becomes 2.
    rig.Region.AddRect(QRect(12, 1, 4, 1)); // only the middle of row 1's
    // Well short of the 100 ms delay, so the marks change through the new rectangles and not
    // because a refinement fell due.
    rig.Now = 10;
    rig.Changes();
    EXPECT_EQ(rig.Region.Refine(0).Mark, 0);
    EXPECT_EQ(rig.Region.Refine(1).Mark, 2);
}

TEST(MirageEncoder, DamagedRowsOnlyAndTheViewerKeepsUp)
{
    QImage screen(96, 40, QImage::Format_RGB32);
    screen.fill(qRgb(20, 40, 60));
    auto source = std::make_shared<platform::ScriptedFrameSource>(screen);
    source->setTracksChanges(true);
    TRmtScreenCapture capture(source);
    capture.SetEncoderClassName(QStringLiteral("Mirage Mirror Driver"));
    capture.CaptureFrame();
    // Makes sure that the encoder asked for by name is the one in use; the rest of the test would
    // otherwise say nothing about it.
    ASSERT_NE(dynamic_cast<TRmtMirageScreenEncoder *>(capture.Encoder()), nullptr);
    TRmtScreenDecoder viewer;
    auto first = TRmtRecord::FromCode(capture.FrameChanges());
    EXPECT_FALSE(first->GetNull(QStringLiteral("res")));
    EXPECT_FALSE(first->GetNull(QStringLiteral("pu")));
    viewer.Decode(first.get());

    const QRect drawn[] = {QRect(3, 2, 10, 2), QRect(50, 20, 8, 1), QRect(80, 35, 16, 3)};
    for (const QRect &rect : drawn) {
        // The painter is a temporary and ends with the statement, so the drawing is finished
        // before the frame is captured.
        QPainter(&source->frame()).fillRect(rect, qRgb(200, 10, 10));
        // The source has to be told what changed; the encoder works from these rectangles.
        source->markChanged(rect);
    }
    capture.CaptureFrame();
    auto changes = TRmtRecord::FromCode(capture.FrameChanges());
    ASSERT_TRUE(changes);
    // The format goes out with the first record and is not repeated with plain changes.
    EXPECT_TRUE(changes->GetNull(QStringLiteral("res")));
    EXPECT_EQ(changes->GetArray(QStringLiteral("di"))->GetCount(), 2 + 1 + 3) << "one block per changed row";
    viewer.Decode(changes.get());
    EXPECT_EQ(viewer.Image()->Picture().convertToFormat(QImage::Format_RGB32), source->frame());

    // A viewer that joins now has seen none of the earlier records, so the full frame must be
    // enough by itself.
    TRmtScreenDecoder late;
    auto init = TRmtRecord::FromCode(capture.FullFrame());
    late.Decode(init.get());
    EXPECT_EQ(late.Image()->Picture().convertToFormat(QImage::Format_RGB32), source->frame());
}

TEST(MirageEncoder, ARegionTakesItsOwnRows)
{
    QImage screen(96, 40, QImage::Format_RGB32);
    screen.fill(qRgb(20, 40, 60));
    auto source = std::make_shared<platform::ScriptedFrameSource>(screen);
    source->setTracksChanges(true);
    TRmtScreenCapture capture(source);
    capture.SetEncoderClassName(QStringLiteral("Mirage Mirror Driver"));
    // Covers columns 8 to 55 and rows 10 to 29. It is set before the first capture, so the
    // viewer's picture starts at that size.
    capture.SetRegion(QRect(8, 10, 48, 20));
    capture.CaptureFrame();
    TRmtScreenDecoder viewer;
    viewer.Decode(TRmtRecord::FromCode(capture.FrameChanges()).get());
    EXPECT_EQ(viewer.Width(), 48);

    QPainter(&source->frame()).fillRect(QRect(0, 12, 96, 3), qRgb(9, 200, 9)); // crosses the region
    QPainter(&source->frame()).fillRect(QRect(0, 35, 96, 3), qRgb(9, 9, 200)); // below it
    source->markChanged(QRect(0, 12, 96, 3));
    source->markChanged(QRect(0, 35, 96, 3));
    capture.CaptureFrame();
    auto changes = TRmtRecord::FromCode(capture.FrameChanges());
    ASSERT_TRUE(changes);
    // Rows 12 to 14 fall inside the region and give three blocks; rows 35 to 37 lie below it and
    // give none.
    EXPECT_EQ(changes->GetArray(QStringLiteral("di"))->GetCount(), 3);
    viewer.Decode(changes.get());
    EXPECT_EQ(viewer.Image()->Picture().convertToFormat(QImage::Format_RGB32), source->frame().copy(8, 10, 48, 20));
}
