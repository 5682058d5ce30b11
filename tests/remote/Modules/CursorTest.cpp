// The host's pointer as the viewer follows it: position with its mover, visibility, stock shapes
// and custom bitmaps from the peer, bounded in size.

#include "DesktopTestSupport.h"
#include "remote/Lib/RmtContainers.h"
#include "remote/Lib/RmtStream.h"
#include "remote/Modules/ScreenPlayback.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// One value of a cursor record. The type held in the variant picks the setter in cursorRecord, so
// an int, a bool and a QString become differently typed fields.
struct Field
{
    const char *name;
    std::variant<int, bool, QString> value;
};

// Builds the coded bytes that DecodeCursor takes. Fields that are not listed stay out of the
// record, so a step can show a pointer without giving it a position, or move it without naming a
// user.
QByteArray cursorRecord(std::initializer_list<Field> fields)
{
    TRmtRecord record;
    for (const Field &f : fields) {
        const QString name = QString::fromLatin1(f.name);
        if (const int *i = std::get_if<int>(&f.value))
            record.SetInteger(name, *i);
        else if (const bool *b = std::get_if<bool>(&f.value))
            record.SetBoolean(name, *b);
        else
            record.SetText(name, std::get<QString>(f.value));
    }
    return record.ToCodeString();
}

// An empty array still gives a stream field, only without bytes. The monochrome case uses this to
// say that there is no colour image.
QByteArray customCursor(int hotX, int hotY, const QByteArray &colour, const QByteArray &mask)
{
    TRmtRecord record;
    record.SetInteger(QStringLiteral("HX"), hotX);
    record.SetInteger(QStringLiteral("HY"), hotY);
    for (const auto &[name, bytes] : {std::pair{"I", colour}, std::pair{"M", mask}}) {
        auto stream = std::make_unique<TRmtByteStream>();
        stream->GetByteStream()->Assign(bytes);
        record.SetAsObject(QString::fromLatin1(name), std::move(stream));
    }
    return record.ToCodeString();
}

// RGB32 keeps no transparency, so a clear pixel in a decoded pointer can only come from its mask.
QImage solid(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST(Cursor, PositionVisibilityAndMover)
{
    TRmtScreenPlayback playback;
    EXPECT_FALSE(playback.DecodeCursor({}));
    const QString kim = QStringLiteral("kim"), lee = QStringLiteral("lee");
    // The steps share one playback, so each expected result depends on the steps before it and the
    // order matters. A position without "U" counts as a different mover: the same place 11,20
    // reports a change once after kim.
    const struct
    {
        const char *name;
        QByteArray record;
        bool changed;
    } steps[] = {
        {"a hidden pointer moving", cursorRecord({{"X", 10}, {"Y", 20}}), false},
        {"showing it", cursorRecord({{"V", true}}), true},
        {"showing it again", cursorRecord({{"V", true}}), false},
        {"a move", cursorRecord({{"X", 11}, {"Y", 20}}), true},
        {"the same place", cursorRecord({{"X", 11}, {"Y", 20}}), false},
        {"another user put it at the same place", cursorRecord({{"X", 11}, {"Y", 20}, {"U", kim}}), true},
        {"the same user, the same place", cursorRecord({{"X", 11}, {"Y", 20}, {"U", kim}}), false},
        {"moved by other means", cursorRecord({{"X", 11}, {"Y", 20}}), true},
        {"moved by lee", cursorRecord({{"X", 12}, {"Y", 20}, {"U", lee}}), true},
        {"hiding it", cursorRecord({{"V", false}}), true},
    };
    for (const auto &s : steps)
        EXPECT_EQ(playback.DecodeCursor(s.record), s.changed) << s.name;
    // The last step carried only "V", so the place and the mover are still those of lee's step,
    // 12,20.
    EXPECT_EQ(playback.CursorX(), 12);
    EXPECT_EQ(playback.CursorY(), 20);
    EXPECT_EQ(playback.LastMover(), lee);
    EXPECT_FALSE(playback.CursorVisible());
}

TEST(Cursor, StockAndCustomShapes)
{
    TRmtScreenPlayback playback;
    EXPECT_TRUE(playback.DecodeCursor(cursorRecord({{"C", 22}})));
    // The number is sent as 22 and kept as -22. Zero is left for a custom pointer, as checked
    // further down.
    EXPECT_EQ(playback.StandardCursor(), -22);
    EXPECT_TRUE(playback.StandardCursorInUse());
    EXPECT_EQ(playback.Cursor().shape(), Qt::SizeAllCursor);
    EXPECT_FALSE(playback.DecodeCursor(cursorRecord({{"C", 22}}))) << "the same stock pointer again";
    EXPECT_TRUE(playback.DecodeCursor(cursorRecord({{"C", 4}})));
    EXPECT_EQ(playback.Cursor().shape(), Qt::IBeamCursor);

    const struct
    {
        int n;
        Qt::CursorShape shape;
    } stock[] = {{0, Qt::ArrowCursor}, {1, Qt::BlankCursor},      {5, Qt::SizeAllCursor},
                 {11, Qt::WaitCursor}, {13, Qt::ForbiddenCursor}, {21, Qt::PointingHandCursor}};
    for (const auto &s : stock)
        EXPECT_EQ(TRmtScreenPlayback::StockCursorShape(s.n), s.shape) << s.n;
    EXPECT_EQ(TRmtScreenPlayback::StockCursorShape(23), std::nullopt);

    // A custom pointer: colour where the mask is clear, the screen where it is set over black.
    QImage mask = solid(4, 4, qRgb(0, 0, 0));
    // The one set mask pixel lies over black, so (0,0) must come out clear. At (1,0) the mask is
    // clear and the colour black is kept; comparing with qRgb also checks that this pixel is
    // opaque.
    mask.setPixel(0, 0, qRgb(255, 255, 255));
    EXPECT_TRUE(playback.DecodeCursor(customCursor(1, 2, bitmapFile(solid(4, 4, qRgb(0, 0, 0))), bitmapFile(mask))));
    EXPECT_FALSE(playback.StandardCursorInUse());
    EXPECT_EQ(playback.StandardCursor(), 0);
    EXPECT_EQ(playback.HotSpotX(), 1);
    EXPECT_EQ(playback.HotSpotY(), 2);
    const QCursor cursor = playback.Cursor();
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), QPoint(1, 2));
    const QImage shape = cursor.pixmap().toImage();
    EXPECT_EQ(qAlpha(shape.pixel(0, 0)), 0);
    EXPECT_EQ(shape.pixel(1, 0), qRgb(0, 0, 0));

    // A monochrome pointer: no colour image, AND mask above XOR mask.
    QImage andXor = solid(2, 4, qRgb(0, 0, 0));
    // The 2x4 picture holds two 2x2 halves. Row 2 is the first row of the lower half, so this
    // pixel belongs to (0,0) of the pointer: AND 0, then XOR white, gives white.
    andXor.setPixel(0, 2, qRgb(255, 255, 255));
    EXPECT_TRUE(playback.DecodeCursor(customCursor(0, 0, {}, bitmapFile(andXor))));
    EXPECT_EQ(playback.Cursor().pixmap().toImage().pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(playback.Cursor().pixmap().size(), QSize(2, 2));
}

TEST(Cursor, OversizedPointerBitmapsAreRefused)
{
    TRmtScreenPlayback playback;
    // A stock pointer is set first so that a refused bitmap can be seen to leave it in place: -3
    // and the cross must survive every case.
    ASSERT_TRUE(playback.DecodeCursor(cursorRecord({{"C", 3}})));
    const QByteArray fine = bitmapFile(solid(32, 32, qRgb(1, 2, 3)));
    // Each case spoils one image and keeps the other one good, so that a refusal can be put down
    // to a single cause. The third keeps a valid 32x32 bitmap at the front and fails by its length
    // alone.
    const struct
    {
        const char *name;
        QByteArray colour;
        QByteArray mask;
    } refused[] = {
        {"a colour image wider than 256", bitmapFile(solid(257, 1, 0)), fine},
        {"a mask taller than 256", fine, bitmapFile(solid(1, 257, 0))},
        {"more than 1 MiB", fine, fine + QByteArray(1024 * 1024, '\0')},
        {"no bitmap at all", QByteArray("not a bitmap"), fine},
    };
    for (const auto &r : refused) {
        EXPECT_FALSE(playback.DecodeCursor(customCursor(0, 0, r.colour, r.mask))) << r.name;
        EXPECT_EQ(playback.StandardCursor(), -3) << r.name;
        EXPECT_EQ(playback.Cursor().shape(), Qt::CrossCursor) << r.name;
    }
    // The same playback still takes a good pair, so a refusal does not block later pointers.
    EXPECT_TRUE(playback.DecodeCursor(customCursor(0, 0, fine, fine)));
}
