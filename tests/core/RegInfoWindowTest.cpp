/*
 * Checks how TRegInfo turns the values stored under a form's class name into window placement,
 * transparency and stay-on-top state, and what it stores for them. Each test writes through Key()
 * and reads through TRegInfo, or the other way round, so the stored format and the fallbacks are
 * pinned separately. Refused values are seen twice: in the fallback the form gets and, for some,
 * in the error log.
 */
#include "RegInfoFixture.h"

#include <QWidget>
#include <QtEndian>

namespace {

// Q_OBJECT gives the class its own meta-object name; without it className() would answer QWidget.
// The value names below end in this class name, so renaming it means changing them too.
class TFrm_Sample : public QWidget
{
    Q_OBJECT
};

// Packs the four edges into 16 bytes, int32 little-endian: 100 becomes 64000000.
QByteArray rectBytes(qint32 left, qint32 top, qint32 right, qint32 bottom)
{
    QByteArray bytes(16, '\0');
    const qint32 values[] = {left, top, right, bottom};
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<qint32>(values[i], bytes.data() + 4 * i);
    return bytes;
}

using RegInfoWindow = RegInfoFixture;
const QRect Desktop(0, 0, 1920, 1080);

} // namespace

TEST_F(RegInfoWindow, PlacementFromTheStoredRectangle)
{
    struct Case
    {
        const char *what;
        std::optional<QByteArray> stored;
        // Tells whether a 16-byte value was found, not whether its rectangle was used: one past
        // the right edge still gives true, yet the form is centred at (1920 - 400) / 2 = 760 and
        // (1080 - 300) / 2 = 390.
        bool expectedResult;
        QRect expectedGeometry;
        bool expectedMaximized;
    } cases[] = {
        {"nothing stored: centred", std::nullopt, false, QRect(760, 390, 400, 300), false},
        {"maximised", rectBytes(-1, -1, 0, 0), true, QRect(760, 390, 400, 300), true},
        {"inside", rectBytes(100, 50, 600, 450), true, QRect(100, 50, 500, 400), false},
        {"up to the edges", rectBytes(0, 0, 1920, 1080), true, QRect(0, 0, 1920, 1080), false},
        {"one pixel past the right edge", rectBytes(1000, 50, 1921, 450), true, QRect(760, 390, 400, 300), false},
        {"above the desktop", rectBytes(100, -1, 600, 450), true, QRect(760, 390, 400, 300), false},
        {"turned inside out", rectBytes(600, 450, 100, 50), true, QRect(760, 390, 400, 300), false},
        {"too short", QByteArray(12, '\0'), false, QRect(760, 390, 400, 300), false},
        {"too long", rectBytes(100, 50, 600, 450) + "xxxx", false, QRect(760, 390, 400, 300), false},
    };
    for (const Case &c : cases) {
        auto reg = Key();
        // Clears the previous case's value, which the case without stored bytes would otherwise
        // read.
        reg->deleteValue("FP_TFrm_Sample");
        if (c.stored)
            reg->writeBinary("FP_TFrm_Sample", *c.stored);
        TFrm_Sample form;
        EXPECT_EQ(TRegInfo::GetFormPosition(form, 400, 300, Desktop), c.expectedResult) << c.what;
        EXPECT_EQ(form.geometry(), c.expectedGeometry) << c.what;
        EXPECT_EQ(form.isMaximized(), c.expectedMaximized) << c.what;
    }
    EXPECT_TRUE(ErrorLog().contains("GetFormPosition - ")); // the long value

    // Odd sizes round toward zero; the desktop's origin is not added.
    TFrm_Sample odd;
    // 1519 / 2 gives 759 and 779 / 2 gives 389; adding the origin would move x to -1161.
    TRegInfo::GetFormPosition(odd, 401, 301, QRect(-1920, 0, 1920, 1080));
    EXPECT_EQ(odd.pos(), QPoint(759, 389));
}

TEST_F(RegInfoWindow, SavedRectangleBytes)
{
    TFrm_Sample form;
    form.setGeometry(10, 20, 300, 200);
    TRegInfo::SetFormPosition(form);
    // left 10, top 20, right 310, bottom 220, each int32 little-endian
    EXPECT_EQ(Key()->readBinary("FP_TFrm_Sample"), QByteArray::fromHex("0a000000"
                                                                       "14000000"
                                                                       "36010000"
                                                                       "dc000000"));

    form.setWindowState(Qt::WindowMaximized);
    TRegInfo::SetFormPosition(form);
    // A maximised form is stored as -1, -1, 0, 0, the same marker the placement test reads back as
    // maximised.
    EXPECT_EQ(Key()->readBinary("FP_TFrm_Sample").toHex(), "ffffffffffffffff0000000000000000");
}

TEST_F(RegInfoWindow, TransparencyAndStayOnTop)
{
    TFrm_Sample form;
    EXPECT_EQ(TRegInfo::GetFormTransparent(form), 200);
    EXPECT_FALSE(TRegInfo::GetFormStayOnTop(form));

    struct Case
    {
        qint32 stored;
        int read;
    } stored[] = {{250, 200}, {-1, 200}, {0, 0}, {150, 150}, {200, 200}};
    // Values outside 0 to 200 read as 200 and are not clamped to the nearer end: -1 does not
    // become 0.
    for (const Case &c : stored) {
        Key()->writeInteger("FT_TFrm_Sample", c.stored);
        EXPECT_EQ(TRegInfo::GetFormTransparent(form), c.read) << c.stored;
    }
    struct Written
    {
        int level;
        qint32 stored;
    } written[] = {{300, 200}, {-5, 200}, {120, 120}};
    for (const Written &c : written) {
        TRegInfo::SetFormTransparent(form, c.level);
        EXPECT_EQ(Key()->readInteger("FT_TFrm_Sample"), c.stored) << c.level;
    }

    TRegInfo::SetFormStayOnTop(form, true);
    EXPECT_TRUE(TRegInfo::GetFormStayOnTop(form));
    EXPECT_EQ(Key()->readInteger("FS_TFrm_Sample"), 1);

    // A value of the wrong type gives the default too, but is also logged.
    Key()->writeString("FT_TFrm_Sample", "opaque");
    EXPECT_EQ(TRegInfo::GetFormTransparent(form), 200);
    EXPECT_TRUE(ErrorLog().contains("GetFormTransparent - "));
}

#include "RegInfoWindowTest.moc"
