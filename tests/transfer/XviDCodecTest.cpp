// The video codec: the YUY2 conversion against values worked out by hand, a sequence of moving
// pictures through encoder and decoder, and stream headers the decoder must refuse.

#include "transfer/XviDCodec.h"

#include "fakes/FakeCameras.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

// Converts a picture one row high and as wide as the list, so that no scaling mixes the pixels.
// The list needs an even length, because two neighbours share one U and one V.
QByteArray Yuy2Of(const QList<QColor> &pixels)
{
    QImage picture(int(pixels.size()), 1, QImage::Format_RGB888);
    for (int x = 0; x < pixels.size(); ++x)
        picture.setPixelColor(x, 0, pixels[x]);
    TYUVManager manager;
    EXPECT_TRUE(manager.BitmapToYUY2(picture, int(pixels.size()), 1));
    return manager.YUV();
}

TEST(YUVManager, PairsOfPixelsBecomeY0UY1V)
{
    // Black and white give a Y of 16 and 235 and the neutral 128 for U and V. Red then blue
    // averages to U (91 + 239) / 2 = 165 and V (239 + 110) / 2 = 174.5, where the expected 174
    // drops the half.
    struct Case
    {
        const char *name;
        QList<QColor> pixels;
        QList<int> yuy2;
    } cases[] = {
        {"black", {Qt::black, Qt::black}, {16, 128, 16, 128}},
        {"white", {Qt::white, Qt::white}, {235, 128, 235, 128}},
        {"pure red", {QColor(255, 0, 0), QColor(255, 0, 0)}, {81, 91, 81, 239}},
        // red U 91 V 239, blue Y 40 U 239 V 110: U and V are the pair's averages
        {"red then blue", {QColor(255, 0, 0), QColor(0, 0, 255)}, {81, 165, 40, 174}},
    };
    for (const Case &c : cases) {
        const QByteArray yuv = Yuy2Of(c.pixels);
        QList<int> got;
        // char may be signed, and 235 would then read as -21; the cast keeps the range 0 to 255.
        for (char b : yuv)
            got << quint8(b);
        EXPECT_EQ(got, c.yuy2) << c.name;
    }

    TYUVManager manager;
    EXPECT_FALSE(manager.BitmapToYUY2(QImage(), 4, 4));
    QImage one(1, 1, QImage::Format_RGB888);
    one.fill(Qt::white);
    ASSERT_TRUE(manager.BitmapToYUY2(one, 4, 2)) << "stretched to the size asked";
    // 4 by 2 pixels at 2 bytes each are 16 bytes: eb is the Y of white, 235, and 80 the neutral
    // 128.
    EXPECT_EQ(manager.YUV(), QByteArray::fromHex("eb80eb80eb80eb80eb80eb80eb80eb80"));
}

// Gives the likeness of two pictures in decibels, higher being closer. An error of 16 in each
// colour value has a mean square of 256 and gives about 24 dB. Both pictures must have the same
// size, since b is read by the rows and columns of a.
double Psnr(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int i = 0; i < x.width() * 3; ++i) {
            const double d = double(x.constScanLine(row)[i]) - double(y.constScanLine(row)[i]);
            sum += d * d;
        }
    const double mse = sum / (x.width() * x.height() * 3.0);
    // Equal pictures would divide by zero, so they get 99, a value above the limits tested here.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// An encoder and a decoder with the same settings, plus lists of what the decoder reports. The
// callbacks capture this, so an instance must not be copied or moved: the copy's decoder would go
// on filling the lists of the first.
struct CallCodecs
{
    CallCodecs()
    {
        for (TXviDCodec *codec : {&encoder, &decoder}) {
            codec->EncodeWidth = 320;
            codec->EncodeHeight = 240;
            codec->EncodeKeyInterval = 15;
        }
        decoder.OnDecodeFrame = [this](const QImage &picture) { decoded << picture; };
        decoder.OnDecodeStatus = [this](const QString &status) { statuses << status; };
    }
    TXviDCodec encoder, decoder;
    QList<QImage> decoded;
    QStringList statuses;
};

TEST(XviDCodec, MovingPicturesSurviveEncodingAndDecoding)
{
    CallCodecs c;
    ASSERT_TRUE(c.encoder.OpenEncoder());
    ASSERT_TRUE(c.decoder.OpenDecoder());
    QString types;
    double worst = 99;
    for (int n = 0; n < 30; ++n) {
        const QImage picture = FakeCameras::Pattern({320, 240}, n);
        QByteArray frame;
        const int size = c.encoder.EncodeFrame(picture, frame);
        ASSERT_GT(size, 0) << n;
        ASSERT_EQ(frame.size(), size);
        types += c.encoder.FrameType();
        // The receiver decodes each frame on its own, as the call sends them.
        c.decoder.ClearDecodeBuffer();
        c.decoder.DecodeAppend(frame);
        // Each append must deliver its picture at once. A decoder holding one back would be one
        // short here, and the comparison below would use the wrong picture.
        ASSERT_EQ(c.decoded.size(), n + 1) << n << " " << c.statuses.join('|').toStdString();
        worst = std::min(worst, Psnr(picture, c.decoded.last()));
    }
    EXPECT_EQ(types.front(), QLatin1Char('I'));
    // 30 frames at an interval of 15 give two key frames.
    EXPECT_EQ(types.count(QLatin1Char('I')), 2) << types.toStdString() << ": one key frame every 15";
    EXPECT_GT(worst, 24.0);
    EXPECT_EQ(c.decoder.DecodeWidth(), 320);
    EXPECT_EQ(c.decoder.DecodeHeight(), 240);
    EXPECT_TRUE(c.statuses.contains("Resize W:320, H:240"));

    // Opened again, the encoder starts over with a key frame.
    ASSERT_TRUE(c.encoder.OpenEncoder());
    QByteArray frame;
    EXPECT_GT(c.encoder.EncodeFrame(FakeCameras::Pattern({320, 240}, 40), frame), 0);
    EXPECT_EQ(c.encoder.FrameType(), QLatin1Char('I'));
    // A null picture and a closed encoder are told apart by their codes, -10 and -1.
    EXPECT_EQ(c.encoder.EncodeFrame(QImage(), frame), -10);
    c.encoder.CloseEncoder();
    EXPECT_EQ(c.encoder.EncodeFrame(FakeCameras::Pattern({320, 240}, 41), frame), -1);
}

// The first frame of a fresh encoder is a key frame, so the result brings the stream header with
// its size and can be decoded without earlier frames.
QByteArray KeyFrameOfSize(int width, int height)
{
    TXviDCodec encoder;
    encoder.EncodeWidth = width;
    encoder.EncodeHeight = height;
    EXPECT_TRUE(encoder.OpenEncoder());
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(Qt::darkCyan);
    QByteArray frame;
    EXPECT_GT(encoder.EncodeFrame(picture, frame), 0);
    return frame;
}

TEST(XviDCodec, StreamHeadersSizeThePictureWithinBounds)
{
    CallCodecs c;
    ASSERT_TRUE(c.decoder.OpenDecoder());
    c.decoder.DecodeAppend(KeyFrameOfSize(1936, 96));
    EXPECT_EQ(c.decoder.DecodeWidth(), 0) << "wider than the largest stream: refused";
    EXPECT_TRUE(c.decoded.isEmpty());
    EXPECT_TRUE(c.statuses.filter("too large").size() == 1) << c.statuses.join('|').toStdString();

    // A smaller stream after a larger one keeps the larger picture; a taller one grows it.
    c.decoder.DecodeAppend(KeyFrameOfSize(320, 240));
    c.decoder.DecodeAppend(KeyFrameOfSize(160, 120));
    EXPECT_EQ(QSize(c.decoder.DecodeWidth(), c.decoder.DecodeHeight()), QSize(320, 240));
    // Width and height grow separately: 96 by 320 after 320 by 240 keeps the width of 320 and
    // raises the height to 320.
    c.decoder.DecodeAppend(KeyFrameOfSize(96, 320));
    EXPECT_EQ(QSize(c.decoder.DecodeWidth(), c.decoder.DecodeHeight()), QSize(320, 320));
    // The three accepted streams gave one picture each; the refused one gave none.
    EXPECT_EQ(c.decoded.size(), 3);
    EXPECT_EQ(c.decoded.last().size(), QSize(320, 320));

    // These bytes hold no start code. No result is checked; the decoder only has to get through
    // them and still clear and close.
    c.decoder.DecodeAppend(QByteArray(64, '\xA5'));
    c.decoder.ClearDecodeBuffer();
    c.decoder.CloseDecoder();
    // 11 is the length of the text. Had the first call kept its bytes, the second would not have
    // taken the text afresh.
    EXPECT_EQ(c.decoder.DecodeAppend("after close"), 11);
    EXPECT_EQ(c.decoder.DecodeAppend("after close"), 11) << "a closed decoder keeps nothing";
}

// A stream header whose last byte has not come yet: the library reads it to its end in the
// padding past the input, takes its size and asks for the bytes again.
TEST(XviDCodec, AHeaderReadPastTheInputSizesOrRefusesAtOnce)
{
    // refusals is 0 or 1, so 1 - refusals is the number of pictures expected in the end. The
    // stream 1104 high is over the limit and leaves the picture size at 0 by 0.
    struct Case {
        QSize stream;
        QSize picture;
        int refusals;
    };
    for (const Case &k : {Case{{320, 240}, {320, 240}, 0}, Case{{64, 1104}, {0, 0}, 1}}) {
        CallCodecs c;
        ASSERT_TRUE(c.decoder.OpenDecoder());
        const QByteArray frame = KeyFrameOfSize(k.stream.width(), k.stream.height());
        // The header's last two bytes, after the picture size, come later.
        const QByteArray startCode("\x00\x00\x01", 3);
        // The length is passed because the literal holds zero bytes; without it the array would
        // end at the first one and be empty.
        const qsizetype header = frame.indexOf(QByteArray("\x00\x00\x01\x20", 4));
        ASSERT_GE(header, 0);
        // The next start code marks the end of the header, and the cut falls two bytes before it.
        // Searching from header + 4 skips the header's own code. If none follows, indexOf gives -1
        // and the check below stops the test.
        const qsizetype cut = frame.indexOf(startCode, header + 4) - 2;
        ASSERT_GT(cut, header + 4);
        c.decoder.DecodeAppend(frame.left(cut));
        EXPECT_EQ(QSize(c.decoder.DecodeWidth(), c.decoder.DecodeHeight()), k.picture) << k.stream.height();
        EXPECT_EQ(c.statuses.filter("too large").size(), k.refusals) << c.statuses.join('|').toStdString();
        EXPECT_TRUE(c.decoded.isEmpty());

        // The rest completes the accepted stream, which now gives its picture; the refused one
        // stays without, and the size does not change.
        c.decoder.DecodeAppend(frame.mid(cut));
        EXPECT_EQ(c.decoded.size(), 1 - k.refusals);
        EXPECT_EQ(QSize(c.decoder.DecodeWidth(), c.decoder.DecodeHeight()), k.picture);
    }
}

} // namespace
