// The screen decoder on records as the host writes them: format and palette, every block field,
// exact value types, the placement of offsets in the bottom-up picture, and hostile sizes.

#include "CodecTestSupport.h"
#include "remote/Lib/RmtContainers.h"
#include "remote/Lib/RmtZLib.h"
#include "remote/Modules/BlockLZ.h"
#include "remote/Modules/ScreenPlayback.h"

#include <gtest/gtest.h>

namespace {

const QString Res = QStringLiteral("res");

void setFormat(TRmtRecord &record, int width, int height, int bytes)
{
    TRmtRecord *res = record.NewRecord(Res);
    res->SetInteger(QStringLiteral("Width"), width);
    res->SetInteger(QStringLiteral("Height"), height);
    res->SetInteger(QStringLiteral("Bits"), 8 * std::max(bytes, 1));
    res->SetInteger(QStringLiteral("Bytes"), bytes);
}

// A decoder holding a white width x height picture of 32-bit pixels.
std::unique_ptr<TRmtScreenDecoder> whiteScreen(int width, int height, int bytes = 4)
{
    auto decoder = std::make_unique<TRmtScreenDecoder>();
    TRmtRecord record;
    setFormat(record, width, height, bytes);
    EXPECT_TRUE(decoder->Decode(&record));
    return decoder;
}

void addScrItem(TRmtArray &items, int at, const QByteArray &field, const QByteArray &data, bool cf = false)
{
    TRmtRecord *item = items.NewRecord(items.GetCount());
    item->SetInteger(QStringLiteral("at"), at);
    if (cf)
        item->SetInteger(QStringLiteral("cf"), 1);
    item->SetString(QString::fromLatin1(field), data);
}

QByteArray pixels(const TRmtScreenDecoder &decoder)
{
    const TRmtScreenImage *image = decoder.Image();
    return QByteArray(reinterpret_cast<const char *>(image->Pixels()), image->ImageSize());
}

QByteArray fill(int units, char byte)
{
    return qbytes(hex("F4")) + char(units) + byte;
}

} // namespace

TEST(ScreenDecoder, FormatAndPalette)
{
    TRmtScreenDecoder decoder;
    TRmtRecord paletteOnly;
    paletteOnly.SetString(QStringLiteral("pal"), ScreenFormat::HostPalette16());
    EXPECT_TRUE(decoder.Decode(&paletteOnly)) << "a palette before any format";
    EXPECT_EQ(decoder.Image(), nullptr);
    EXPECT_FALSE(decoder.Decode(nullptr));

    // Bytes 0 with an odd width: two pixels a byte, the odd one dropped.
    TRmtRecord format;
    setFormat(format, 7, 3, 0);
    EXPECT_TRUE(decoder.Decode(&format));
    ASSERT_NE(decoder.Image(), nullptr);
    EXPECT_EQ(decoder.Image()->RowSize(), 3);
    EXPECT_EQ(decoder.Image()->ImageSize(), 9);
    EXPECT_EQ(pixels(decoder), QByteArray(9, '\xFF'));

    // A palette of the peer replaces the host palette of the picture.
    QByteArray palette = ScreenFormat::HostPalette16();
    palette.replace(4 + 4 * 15, 3, "\x10\x20\x30");
    TRmtRecord withPalette;
    withPalette.SetString(QStringLiteral("pal"), palette);
    EXPECT_TRUE(decoder.Decode(&withPalette));
    EXPECT_EQ(decoder.Image()->Picture().pixel(0, 0), qRgb(0x10, 0x20, 0x30));

    // Fields of another type count as absent.
    TRmtRecord wrongTypes;
    wrongTypes.SetString(Res, "x");
    wrongTypes.SetText(QStringLiteral("pal"), QStringLiteral("x"));
    wrongTypes.NewRecord(QStringLiteral("scr"));
    EXPECT_FALSE(decoder.Decode(&wrongTypes));
}

TEST(ScreenDecoder, RefusedFormatsKeepTheOldPicture)
{
    const auto decoder = whiteScreen(2, 2);
    const TRmtScreenImage *before = decoder->Image();
    const struct
    {
        int width, height, bytes;
    } refused[] = {{2, 2, 5},         {2, 2, -1},        {0, 2, 4},        {2, 0, 4},       {16385, 2, 4},
                   {2, 16385, 4},     {-5, -5, 4},
                   // More pixels than the largest desktops have, at any pixel size.
                   {16384, 16384, 4}, {16384, 16384, 0}, {8193, 8192, 1}, {16384, 4097, 1}};
    for (const auto &r : refused) {
        TRmtRecord record;
        setFormat(record, r.width, r.height, r.bytes);
        EXPECT_EQ(errorOf([&] { decoder->Decode(&record); }).left(22), QStringLiteral("Screen format refused:"))
            << r.width << "x" << r.height << " code " << r.bytes;
        EXPECT_EQ(decoder->Image(), before);
        EXPECT_EQ(decoder->Width(), 2);
    }
}

TEST(ScreenDecoder, TheLargestDesktopsFitAndANewFormatReplacesThePicture)
{
    // 8192 x 8192 pixels, and the widest side with as many pixels.
    for (const auto &[width, height] : {std::pair{8192, 8192}, std::pair{16384, 4096}}) {
        const auto decoder = whiteScreen(width, height, 1);
        ASSERT_NE(decoder->Image(), nullptr);
        EXPECT_EQ(decoder->Image()->ImageSize(), std::int64_t(width) * height);
    }
    const auto decoder = whiteScreen(4, 2);
    TRmtRecord smaller;
    setFormat(smaller, 2, 1, 4);
    EXPECT_TRUE(decoder->Decode(&smaller));
    EXPECT_EQ(decoder->Image()->ImageSize(), 8);
    EXPECT_EQ(pixels(*decoder), QByteArray(8, '\xFF'));
}

TEST(ScreenDecoder, ScrItemsPlainCompressedAndZipped)
{
    const auto decoder = whiteScreen(4, 2);
    TRmtRecord record;
    TRmtArray *items = record.NewArray(QStringLiteral("scr"));
    addScrItem(*items, 0, "img", fill(1, 0x11));
    addScrItem(*items, 4, "img", BlockLZ::BlockLZPackString(fill(1, 0x22)), true);
    addScrItem(*items, 8, "zip", ZCompress_str(fill(1, 0x33), TRmtCompressLevel::cDefault));
    items->SetInteger(3, 7); // not a record: skipped
    addScrItem(*items, 12, "img", qbytes(hex("FD 01 44444444")));
    EXPECT_TRUE(decoder->Decode(&record));
    EXPECT_EQ(pixels(*decoder).toHex(), QByteArray("11111111222222223333333344444444") + QByteArray(32, 'f'));

    // Without "cf" compressed bytes are taken as run code as they are, and fail as such.
    TRmtRecord uncompressedFlag;
    addScrItem(*uncompressedFlag.NewArray(QStringLiteral("scr")), 0, "img",
               BlockLZ::BlockLZPackString(qbytes(repeat(0x12345678, 40))));
    EXPECT_EQ(errorOf([&] { decoder->Decode(&uncompressedFlag); }), QStringLiteral("Error decompressing image"));

    TRmtRecord empty;
    empty.NewArray(QStringLiteral("scr"));
    EXPECT_FALSE(decoder->Decode(&empty));
}

TEST(ScreenDecoder, RowBlocksCountFromScreenRowZero)
{
    // 2 x 3 pixels of 32 bits: screen row 0 is the last 8 bytes in memory.
    const auto decoder = whiteScreen(2, 3);
    TRmtRecord record;
    TRmtArray *at = record.NewArray(QStringLiteral("at"));
    at->SetInteger(0, 0);
    at->SetInteger(1, -8);
    TRmtArray *blocks = record.NewArray(QStringLiteral("di"));
    blocks->SetString(0, qbytes(hex("00 0200 0100 FA02 11")));
    blocks->SetString(1, qbytes(hex("00 0200 0100 FA01 22")));
    TRmtArray *ignored = record.NewArray(QStringLiteral("diff"));
    ignored->SetString(0, fill(2, 0x33));
    EXPECT_TRUE(decoder->Decode(&record));
    EXPECT_EQ(pixels(*decoder).toHex(), QByteArray(16, 'f') + "22222222ffffffff" + "1111111111111111");
    const QImage picture = decoder->Image()->Picture();
    EXPECT_EQ(picture.pixel(1, 0), qRgb(0x11, 0x11, 0x11)) << "screen row 0 is the top of the picture";
    EXPECT_EQ(picture.pixel(0, 1), qRgb(0x22, 0x22, 0x22));

    TRmtRecord diff;
    diff.NewArray(QStringLiteral("at"))->SetInteger(0, -16);
    diff.NewArray(QStringLiteral("put"))->SetString(0, fill(6, 0x44));
    EXPECT_TRUE(decoder->Decode(&diff));
    EXPECT_EQ(pixels(*decoder), QByteArray(24, '\x44'));
}

TEST(ScreenDecoder, BlocksNeverLeaveThePicture)
{
    const auto decoder = whiteScreen(2, 2); // 16 bytes, screen row 0 at byte 8
    const struct
    {
        const char *name;
        void (TRmtScreenDecoder::*put)(std::int64_t, const QByteArray &);
        std::int64_t offset;
        QByteArray data;
    } cases[] = {
        {"a run code past the end", &TRmtScreenDecoder::PutBlock, 8, fill(3, 1)},
        {"a run code before the start", &TRmtScreenDecoder::PutBlock, -4, fill(1, 1)},
        {"an offset past the end", &TRmtScreenDecoder::PutBlock, 20, fill(1, 1)},
        // Room counts from where the block starts, not from row 0.
        {"a row code over the last row in memory", &TRmtScreenDecoder::PutDiff, 0, fill(3, 1)},
        {"a row code starting before the picture", &TRmtScreenDecoder::PutDiff, -12, fill(1, 1)},
        {"a typed block over the last row in memory", &TRmtScreenDecoder::PutDelta, 4,
         qbytes(hex("00 0200 0100 FA02 11"))},
        {"a typed block starting before the picture", &TRmtScreenDecoder::PutDelta, -9,
         qbytes(hex("00 0200 0100 FA01 11"))},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(errorOf([&] { ((*decoder).*c.put)(c.offset, c.data); }), QStringLiteral("Error decompressing image"))
            << c.name;
    }

    // Blocks before a failed one stay applied, those after it are not.
    TRmtRecord record;
    TRmtArray *items = record.NewArray(QStringLiteral("scr"));
    addScrItem(*items, 0, "img", fill(1, 0x55));
    addScrItem(*items, 4, "img", fill(9, 0x66));
    addScrItem(*items, 12, "img", fill(1, 0x77));
    EXPECT_EQ(errorOf([&] { decoder->Decode(&record); }), QStringLiteral("Error decompressing image"));
    EXPECT_EQ(pixels(*decoder).left(4), QByteArray(4, '\x55'));
    EXPECT_EQ(pixels(*decoder).right(4), QByteArray(4, '\xFF'));

    // A compressed item may not announce more than twice the picture plus 64 bytes.
    TRmtRecord huge;
    addScrItem(*huge.NewArray(QStringLiteral("scr")), 0, "img", BlockLZ::BlockLZPackString(QByteArray(97, 0)), true);
    EXPECT_EQ(errorOf([&] { decoder->Decode(&huge); }), QStringLiteral("Error decompressing image"));
    TRmtRecord zipped;
    addScrItem(*zipped.NewArray(QStringLiteral("scr")), 0, "zip",
               ZCompress_str(QByteArray(97, 0), TRmtCompressLevel::cDefault));
    EXPECT_NE(errorOf([&] { decoder->Decode(&zipped); }).indexOf(QStringLiteral("output larger than")), -1);
}

TEST(ScreenDecoder, PicturesOfEveryPixelSize)
{
    // 3 x 2 pixels; the first pixel of screen row 0 set through the row offset 0 (with 4-bit pixels
    // the odd third pixel of a row has no bytes).
    const struct
    {
        int bytes;
        QByteArray firstPixel;
        QRgb colour;
    } cases[] = {
        {0, qbytes(hex("9F")), qRgb(255, 0, 0)},       {1, qbytes(hex("00")), qRgb(0, 0, 128)},
        {2, qbytes(hex("00F8")), qRgb(255, 0, 0)},     {3, qbytes(hex("FF0000")), qRgb(0, 0, 255)},
        {4, qbytes(hex("00FF0000")), qRgb(0, 255, 0)}, // a whole unit: copied, not trailing
    };
    for (const auto &c : cases) {
        const auto decoder = whiteScreen(3, 2, c.bytes);
        const std::int64_t n = c.firstPixel.size();
        const QByteArray code = (n == 4 ? qbytes(hex("FD")) : qbytes(hex("00"))) + char(n == 4 ? 1 : n) + c.firstPixel;
        decoder->PutDiff(0, code);
        const QImage picture = decoder->Image()->Picture();
        EXPECT_EQ(picture.pixel(0, 0), c.colour) << c.bytes;
        EXPECT_EQ(picture.pixel(1, 1), qRgb(255, 255, 255)) << c.bytes;
    }

    // Aligned rows are painted straight from the buffer.
    const auto aligned = whiteScreen(3, 2, 4);
    EXPECT_EQ(aligned->Image()->MemoryImage().constBits(), aligned->Image()->Pixels());
}

TEST(ScreenPlayback, ScreenDataAsTheHostWritesIt)
{
    TRmtScreenPlayback playback;
    EXPECT_FALSE(playback.DecodeScreen({}));
    const QByteArray init = QByteArray("RE=2;res:RE=4;Width:I=2;Height:I=1;Bits:I=32;Bytes:I=4;"
                                       "scr:AR=1;RE=2;at:I=;img:S=3\"") +
                            qbytes(hex("F4 02 11")) + "\";";
    EXPECT_TRUE(playback.DecodeScreen(init));
    ASSERT_NE(playback.Image(), nullptr);
    EXPECT_EQ(playback.Image()->Picture().pixel(1, 0), qRgb(0x11, 0x11, 0x11));
    EXPECT_THROW(playback.DecodeScreen("RE=1;res:"), ERmtInfo);
}
