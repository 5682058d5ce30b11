/*
 * Checks how a picture is turned into a window shape by leaving out the pixels of one colour.
 * RectsFromGraphic gives one rectangle for each unbroken run in a row, and RegionFromGraphic gives
 * the area they cover, so the tests compare the first as an exact list and the second by area.
 */
#include "core/BitmapRgn2.h"

#include <gtest/gtest.h>

namespace {

// A picture drawn from rows of text: '#' opaque (grey), '.' magenta.
QImage picture(const QStringList &rows)
{
    // The first row sets the width, so all rows must be equally long. An empty list gives a null
    // image.
    QImage image(rows.isEmpty() ? 0 : int(rows.first().size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < rows[y].size(); ++x)
            image.setPixel(x, y, rows[y][x] == QLatin1Char('.') ? qRgb(255, 0, 255) : qRgb(128, 128, 128));
    }
    return image;
}

TEST(BitmapRgn2, RowRunsBecomeRectangles)
{
    const struct
    {
        const char *name;
        QStringList rows;
        QList<QRect> rects;
    } cases[] = {
        {"no magenta", {QStringLiteral("###"), QStringLiteral("###")}, {QRect(0, 0, 3, 1), QRect(0, 1, 3, 1)}},
        {"all magenta", {QStringLiteral("..."), QStringLiteral("...")}, {}},
        {"hole in the middle", {QStringLiteral("##.##")}, {QRect(0, 0, 2, 1), QRect(3, 0, 2, 1)}},
        {"magenta at both ends", {QStringLiteral(".###.")}, {QRect(1, 0, 3, 1)}},
        {"runs not merged across rows",
         {QStringLiteral("#.."), QStringLiteral("#.#")},
         {QRect(0, 0, 1, 1), QRect(0, 1, 1, 1), QRect(2, 1, 1, 1)}},
    };
    for (const auto &c : cases) {
        const QImage image = picture(c.rows);
        EXPECT_EQ(RectsFromGraphic(image, TransparentSkinColor), c.rects) << c.name;
        QRegion expected;
        for (const QRect &r : c.rects)
            expected += r;
        // QRegion may join rectangles, as with the two full rows of the first case, so an empty
        // difference is tested rather than equal lists.
        EXPECT_TRUE(RegionFromGraphic(image).xored(expected).isEmpty()) << c.name; // same area
    }
    EXPECT_TRUE(RegionFromGraphic(QImage()).isEmpty());
}

TEST(BitmapRgn2, ColoursCompareExactlyAndAlphaIsIgnored)
{
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 255, 0));   // magenta, transparent alpha: still magenta
    image.setPixel(1, 0, qRgba(255, 1, 255, 255)); // one step off magenta: opaque
    image.setPixel(2, 0, qRgba(0, 0, 0, 0));       // black with no alpha: opaque, as in a bitmap
    EXPECT_EQ(RectsFromGraphic(image, TransparentSkinColor), QList<QRect>{QRect(1, 0, 2, 1)});
    // With black as the key, the last pixel drops out although its alpha is 0 and that of qRgb is
    // 255.
    EXPECT_EQ(RectsFromGraphic(image, qRgb(0, 0, 0)), QList<QRect>{QRect(0, 0, 2, 1)});
}

TEST(BitmapRgn2, TallPictureBuildsPastTheFirstThousandRectangles)
{
    QImage image(40, 1500, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    // One corner pixel shortens the last run to 39 columns. There are still 1500 rectangles, and
    // the bounding box stays 40 wide because of the other rows.
    image.setPixel(39, 1499, qRgb(255, 0, 255));
    const QRegion region = RegionFromGraphic(image);
    EXPECT_EQ(RectsFromGraphic(image, TransparentSkinColor).size(), 1500);
    EXPECT_EQ(region.boundingRect(), QRect(0, 0, 40, 1500));
    EXPECT_TRUE(region.contains(QPoint(38, 1499)));
    EXPECT_FALSE(region.contains(QPoint(39, 1499)));
}

} // namespace
