/*
 * Checks the arithmetic that lays out a skinned window frame, places its caption controls, decides
 * which part a point hits and converts the slider's grip position to a level and back. It works on
 * plain sizes and points, with no window shown. BuiltInAreas runs the layout and placement
 * functions and turns their results into the areas that HitTest takes, so the hit table also
 * depends on those functions being right.
 */
#include "core/SkinFrameGeometry.h"

#include <gtest/gtest.h>

using namespace SkinFrame;

namespace {

HitAreas BuiltInAreas(QSize client, int style)
{
    HitAreas areas;
    areas.Pieces = LayoutPieces(client, BuiltInPieceSizes(style));
    CaptionInput input;
    input.ClientWidth = client.width();
    input.ButtonSizes.fill(QSize(16, 17));
    input.ButtonVisible = {true, true, true, true};
    input.BarSize = QSize(19, 2);
    input.GripSize = QSize(7, 6);
    const CaptionPlacement placed = PlaceCaption(input);
    // PlaceCaption returns top-left points only, so the sizes are joined on here and must be the
    // same as those in the input.
    for (int b = 0; b < CaptionButtonCount; ++b)
        areas.Buttons[b] = QRect(placed.Buttons[b], QSize(16, 17));
    areas.TransparencyBar = QRect(placed.Bar, QSize(19, 2));
    areas.TransparencyGrip = QRect(placed.Grip, QSize(7, 6));
    areas.CaptionIcon = QRect(CaptionIconPos(27, QSize(16, 16)), QSize(16, 16));
    areas.CaptionLabel = QRect(CaptionLabelPos(27, true, areas.CaptionIcon), QSize(60, 12));
    areas.SizeGrip = QRect(client.width() - 15, client.height() - 15, 15, 15);
    return areas;
}

} // namespace

TEST(SkinFrameGeometry, PiecesTileTheWindowForEveryBottomStyle)
{
    const QSize client(369, 158);
    struct Case
    {
        int style;
        QRect lowerCentre, bottomBar;
    };
    // Styles 0 and 1 have a lower strip 5 pixels high from row 137, style 2 one of 25 from row
    // 117; both end right above the bottom pieces at row 142.
    for (const Case &c : {Case{0, QRect(3, 137, 363, 5), QRect(6, 143, 347, 13)},
                          Case{1, QRect(3, 137, 363, 5), QRect(6, 143, 347, 13)},
                          Case{2, QRect(3, 117, 363, 25), QRect(6, 143, 347, 13)}}) {
        SCOPED_TRACE(c.style);
        const PieceRects r = LayoutPieces(client, BuiltInPieceSizes(c.style));
        EXPECT_EQ(r[LeftTop], QRect(0, 0, 6, 27));
        EXPECT_EQ(r[RightTop], QRect(363, 0, 6, 27));
        EXPECT_EQ(r[CaptionBar], QRect(6, 3, 357, 24));
        EXPECT_EQ(r[Top], QRect(6, 0, 357, 27));
        EXPECT_EQ(r[LeftBottom], QRect(0, 142, 6, 16));
        EXPECT_EQ(r[RightBottom], QRect(353, 142, 16, 16));
        EXPECT_EQ(r[Bottom], QRect(6, 142, 347, 16));
        EXPECT_EQ(r[BottomBar], c.bottomBar);
        EXPECT_EQ(r[LeftUpper], QRect(0, 27, 3, 10));
        EXPECT_EQ(r[RightUpper], QRect(366, 27, 3, 11));
        EXPECT_EQ(r[CentreLower], c.lowerCentre);
        // The middle edges and the centre fill exactly what the upper and lower pieces leave.
        EXPECT_EQ(r[LeftMiddle].top(), 37);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1.
        EXPECT_EQ(r[LeftMiddle].bottom() + 1, r[LeftLower].top());
        EXPECT_EQ(r[RightMiddle].bottom() + 1, r[RightLower].top());
        EXPECT_EQ(r[Centre], QRect(3, 37, 363, r[LeftLower].top() - 37));
        EXPECT_EQ(r[LeftLower].bottom() + 1, r[LeftBottom].top());
    }
    EXPECT_EQ(PicturePiece(BottomBar, 0), QStringLiteral("BMP_FORM_BG_BOTTOMBAR_0"));
    EXPECT_EQ(PicturePiece(BottomBar, 1), QStringLiteral("BMP_FORM_BG_BOTTOMBAR"));
    EXPECT_EQ(PicturePiece(LeftLower, 1), QStringLiteral("BMP_FORM_BG_LEFT3_20"));
    EXPECT_EQ(PicturePiece(CentreLower, 2), QStringLiteral("BMP_FORM_BG_CENTER3_40"));
}

TEST(SkinFrameGeometry, CaptionButtonsAndSliderLineUpFromTheRight)
{
    CaptionInput input;
    input.ClientWidth = 300;
    input.ButtonSizes.fill(QSize(16, 17));
    input.BarSize = QSize(19, 2);
    input.GripSize = QSize(7, 6);
    struct Case
    {
        std::array<bool, CaptionButtonCount> visible;
        // The close button stays at 300 - 16 - 5 = 279 and each further visible button lies 19 to
        // the left, so all four end at 279 - 57 = 222. Hidden ones take no space. The bar starts
        // 39 left of the leftmost button: 222 - 39 = 183.
        int stayOnTopX, barX;
    };
    // Close only; close and stay-on-top; all four.
    for (const Case &c : {Case{{true, false, false, false}, 279, 240}, Case{{true, false, false, true}, 260, 221},
                          Case{{true, true, true, true}, 222, 183}}) {
        input.ButtonVisible = c.visible;
        const CaptionPlacement placed = PlaceCaption(input);
        EXPECT_EQ(placed.Buttons[CloseButton], QPoint(279, 7));
        if (c.visible[StayOnTopButton])
            EXPECT_EQ(placed.Buttons[StayOnTopButton], QPoint(c.stayOnTopX, 7));
        EXPECT_EQ(placed.Bar, QPoint(c.barX, 12));
        // The grip is centred on the bar's right end: half of its 7 pixels, rounded down to 3, is
        // taken off the x position.
        EXPECT_EQ(placed.Grip, QPoint(c.barX + 19 - 3, 10));
    }
    EXPECT_EQ(CaptionIconPos(27, QSize(16, 16)), QPoint(6, 6));
    EXPECT_EQ(CaptionLabelPos(27, true, QRect(6, 6, 16, 16)), QPoint(28, 10));
    // Without a visible icon its rectangle is ignored and the label moves to x = 4; with one it
    // starts 6 past the icon, at 6 + 16 + 6 = 28.
    EXPECT_EQ(CaptionLabelPos(27, false, QRect(6, 6, 16, 16)), QPoint(4, 10));
}

TEST(SkinFrameGeometry, HitTestTable)
{
    const QSize client(400, 300);
    const HitAreas areas = BuiltInAreas(client, 1);
    struct Case
    {
        QPoint at;
        bool gripVisible, maximized;
        int code;
    };
    // Overlapping areas show which one wins. At 400 x 300 the close button covers x 379 to 394, so
    // (385, 10) is client although it is on the caption; the bottom bar covers rows 285 to 297, so
    // row 290 is client while row 299 still sizes.
    const Case cases[] = {
        {{2, 2}, true, false, HitTopLeft},    {{200, 1}, true, false, HitTop},
        {{398, 1}, true, false, HitTopRight}, {{1, 150}, true, false, HitLeft},
        {{399, 150}, true, false, HitRight},  {{2, 298}, true, false, HitBottomLeft},
        {{200, 299}, true, false, HitBottom}, {{398, 298}, true, false, HitBottomRight},
        {{200, 15}, true, false, HitCaption}, {{385, 10}, true, false, HitClient}, // close button on the caption
        {{30, 12}, true, false, HitCaption},  {{10, 10}, true, false, HitSysMenu},
        {{200, 150}, true, false, HitClient}, {{200, 290}, true, false, HitClient}, // bottom bar over the edge
        {{2, 2}, false, false, HitClient},    {{200, 1}, false, false, HitClient},  // no size grip: no sizing
        {{398, 298}, true, true, HitClient},  {{1, 150}, true, true, HitClient},    // maximised: no sizing
        {{200, 15}, true, true, HitCaption},  {{-5, -5}, true, false, HitClient},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y() << " grip " << c.gripVisible << " max "
                                        << c.maximized);
        EXPECT_EQ(HitTest(c.at, areas, c.gripVisible, c.maximized), c.code);
    }
}

TEST(SkinFrameGeometry, SliderLevelsSurviveTheRoundTrip)
{
    // Built-in bar: 19 pixels wide at 100; grip 7 wide.
    const int barLeft = 100, barWidth = 19, half = 3;
    EXPECT_EQ(GripLeftForLevel(barLeft, barWidth, half, 0), 97);
    EXPECT_EQ(GripLeftForLevel(barLeft, barWidth, half, 200), 116);
    for (int level : {250, -5})
        EXPECT_EQ(NormalizeLevel(level), 200);
    // Every grip position gives a level that restores to the same position and opacity;
    // fully right is opaque.
    for (int left = 97; left <= 116; ++left) {
        // The grip has 20 positions for 201 levels, so several levels share a position. The trip
        // therefore starts from a position; starting from a level would often give a different
        // level back.
        const int level = LevelForGripLeft(barLeft, barWidth, half, left);
        EXPECT_EQ(GripLeftForLevel(barLeft, barWidth, half, level), left) << level;
    }
    EXPECT_EQ(LevelForGripLeft(barLeft, barWidth, half, 116), 200);
    EXPECT_EQ(LevelForGripLeft(barLeft, barWidth, half, 130), 200); // clamped
    // Left of the bar the level stops at 0, unlike NormalizeLevel, which turns -5 into 200.
    EXPECT_EQ(LevelForGripLeft(barLeft, barWidth, half, 50), 0);
}
