// Files as voice-engine streams and the wave header reader, against headers written out by hand.

#include "VDTraceCatcher.h"
#include "transfer/VDFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Shifting puts the low byte first whatever the machine's own byte order: 44 becomes 2c 00 00 00.
QByteArray Le32(quint32 v)
{
    return QByteArray(1, char(v)) + char(v >> 8) + char(v >> 16) + char(v >> 24);
}

// "fmt " body of 16 bytes: PCM, 2 channels, 22050 Hz, 88200 bytes/s, align 4, 16 bits.
const QByteArray FmtBody = QByteArray::fromHex("0100" "0200" "22560000" "88580100" "0400" "1000");

// The size counts the body alone, not the 8 bytes of id and size, so a chunk adds 8 plus its body
// to the offsets expected below. No pad byte is added, so bodies should have an even length.
QByteArray Chunk(const char *id, const QByteArray &body)
{
    return QByteArray(id, 4) + Le32(quint32(body.size())) + body;
}

// The size field covers "WAVE" and the chunks, hence the 4, but neither itself nor "RIFF".
QByteArray Riff(const QByteArray &chunks)
{
    return "RIFF" + Le32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

// The QFile closes and flushes when the function returns, so the path can be opened at once. The
// clip exists only as long as dir does.
QString WriteTemp(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("clip.wav"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}

int ReadHeader(const QByteArray &bytes, TVDAudioFormat &format)
{
    // Declared before the file so that the file is destroyed, and with it closed, before the
    // folder is removed.
    QTemporaryDir dir;
    TVDFile file;
    file.Mode = vdmRead;
    file.FileName = WriteTemp(dir, bytes);
    EXPECT_TRUE(file.Open());
    return VDReadWaveHeaderFormat(file, format);
}

} // namespace

TEST(VDWaveHeader, CanonicalFileGivesFortyFourAndItsFormat)
{
    const QByteArray samples = QByteArray::fromHex("0100feff02000300");
    // Written out byte by byte: RIFF, size 44, WAVE, "fmt " 16, the format, "data" 8.
    const QByteArray wave = QByteArray::fromHex("52494646" "2c000000" "57415645"
                                                "666d7420" "10000000" "0100020022560000885801000400"
                                                "1000"
                                                "64617461" "08000000") +
                            samples;
    ASSERT_EQ(wave.size(), 52);
    QTemporaryDir dir;
    TVDFile file;
    file.Mode = vdmRead;
    file.FileName = WriteTemp(dir, wave);
    ASSERT_TRUE(file.Open());
    TVDAudioFormat format;
    // A 16-byte format body carries no cbSize, so this 9 would still be there if the reader did
    // not clear the field.
    format.cbSize = 9;
    // 12 bytes of RIFF header, 8 + 16 of format and 8 of data header make 44, the offset of the
    // first sample. The file is left positioned there, so the first read below needs no seek.
    ASSERT_EQ(VDReadWaveHeaderFormat(file, format), 44);
    EXPECT_EQ(format.wFormatTag, 1);
    EXPECT_EQ(format.nChannels, 2);
    EXPECT_EQ(format.nSamplesPerSec, 22050u);
    EXPECT_EQ(format.nAvgBytesPerSec, 88200u);
    EXPECT_EQ(format.nBlockAlign, 4);
    EXPECT_EQ(format.wBitsPerSample, 16);
    EXPECT_EQ(format.cbSize, 0);

    // The speaker test's loop: read the samples, and when a piece comes back short seek back.
    char piece[960];
    // Only 8 bytes are left, and a short read is no error: it returns what there is.
    EXPECT_EQ(file.Read(piece, 960), 8);
    EXPECT_EQ(QByteArray(piece, 8), samples);
    ASSERT_TRUE(file.Seek(44, TVDFile::soBeginning));
    EXPECT_EQ(file.Read(piece, 960), 8);
    EXPECT_EQ(QByteArray(piece, 8), samples);
}

TEST(VDWaveHeader, ChunksBeforeTheData)
{
    VDTraceCatcher trace;
    const QByteArray fmt18 = FmtBody + QByteArray(2, '\0');
    // The expected value is the offset just past the data chunk's header, or -1. The first case
    // adds up to 12 + 26 + 12 + 8 = 58. Surplus format bytes and a fact chunk are stepped over,
    // while a LIST chunk makes the reader give up.
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int expected;
    } cases[] = {
        {"fact before data", Riff(Chunk("fmt ", fmt18) + Chunk("fact", Le32(4000)) + Chunk("data", {})),
         12 + (8 + 18) + (8 + 4) + 8},
        {"fmt of 1000 bytes", Riff(Chunk("fmt ", FmtBody + QByteArray(984, '\x5a')) + Chunk("data", {})),
         12 + 8 + 1000 + 8},
        {"fact of 600 bytes", Riff(Chunk("fmt ", FmtBody) + Chunk("fact", QByteArray(600, '\x01')) + Chunk("data", {})),
         12 + 24 + 608 + 8},
        {"LIST before data", Riff(Chunk("fmt ", FmtBody) + Chunk("LIST", "INFO") + Chunk("data", {})), -1},
        {"not RIFF", "RIFX" + Riff(Chunk("fmt ", FmtBody)).mid(4), -1},
        {"not WAVE", "RIFF" + Le32(20) + "AVI " + Chunk("fmt ", FmtBody), -1},
        {"too short", QByteArray("RIFF"), -1},
        {"ends inside fmt", Riff(Chunk("fmt ", FmtBody)).left(30), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TVDAudioFormat format;
        EXPECT_EQ(ReadHeader(c.bytes, format), c.expected);
        if (c.expected > 0) {
            EXPECT_EQ(format.nSamplesPerSec, 22050u);
            EXPECT_EQ(format.wBitsPerSample, 16);
        }
    }
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDWaveHeaderFormat] VDReadWaveHeaderFormat Invalid ChunkID")));
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDWaveHeaderFormat] VDReadWaveHeaderFormat return 58")));
}

TEST(VDFile, OpenRefusesWhatItCannotServe)
{
    VDTraceCatcher trace;
    QTemporaryDir dir;
    // Each case has one thing wrong: the refused modes come with a usable path, the bad paths with
    // a usable mode. Reading does not create a missing file, and writing creates the file but not
    // its folder.
    struct Case
    {
        const char *name;
        TVDMode mode;
        QString path;
        int code;
    } cases[] = {
        {"no name", vdmRead, QString(), VDERR_INVALID_FILENAME},
        {"no mode", vdmNone, dir.filePath(QStringLiteral("a")), VDERR_CAN_NOT_SUPPORT_NONE_MODE},
        {"read and write", vdmReadWrite, dir.filePath(QStringLiteral("a")), VDERR_CAN_NOT_SUPPORT_READ_WRITE_MODE},
        {"missing for reading", vdmRead, dir.filePath(QStringLiteral("missing")), VDERR_ERROR_IN_OPEN_FILE},
        {"folder that does not exist", vdmWrite, dir.filePath(QStringLiteral("no/such.wav")), VDERR_ERROR_IN_CREATE_FILE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TVDFile file;
        file.Mode = c.mode;
        file.FileName = c.path;
        EXPECT_FALSE(file.Open());
        EXPECT_EQ(file.GetLastError(), c.code);
        EXPECT_EQ(file.State(), TVDObject::vdsClosed);
    }
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDFile] TVDFile.DoOpen Error=VDERR_ERROR_IN_CREATE_FILE(") +
                          dir.filePath(QStringLiteral("no/such.wav"))));
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDFile] TVDFile.DoOpen Error=VDERR_CAN_NOT_SUPPORT_READ_WRITE_MODE")));
}

TEST(VDFile, WriteModeCreatesAndKeepsTheRest)
{
    VDTraceCatcher trace;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.raw"));
    {
        // This file is never closed by hand: leaving the block destroys it, and its ten bytes have
        // to be on disk for the second open.
        TVDFile file;
        file.Mode = vdmWrite;
        file.FileName = path;
        ASSERT_TRUE(file.Open());
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(QFile(path).size(), 0);
        EXPECT_EQ(file.Write("0123456789", 10), 10);
        char byte;
        EXPECT_EQ(file.Read(&byte, 1), -1);
        EXPECT_EQ(file.GetLastError(), VDERR_NOT_READABLE);
    }
    TVDFile file;
    file.Mode = vdmWrite;
    file.FileName = path;
    ASSERT_TRUE(file.Open());
    // Opening for writing keeps the contents and starts at offset 0, so "ab" replaces "01". The
    // seek then lands on offset 9, where "Z" replaces the "9", giving "ab2345678Z".
    EXPECT_EQ(file.Write("ab", 2), 2);
    ASSERT_TRUE(file.Seek(-1, TVDFile::soEnd));
    EXPECT_EQ(file.Write("Z", 1), 1);
    // The position is 10 after the last write, so this would land at -90, before the start, and is
    // refused.
    EXPECT_FALSE(file.Seek(-100, TVDFile::soCurrent));
    EXPECT_EQ(file.GetLastError(), VDERR_ERROR_IN_FILESEEK);
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDFile] TVDFile.Seek Error=VDERR_ERROR_IN_FILESEEK -1")));
    // Closed before a second handle reads the file, so that the writes are in it by then.
    ASSERT_TRUE(file.Close());
    QFile check(path);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("ab2345678Z"));

    TVDFile reader;
    reader.Mode = vdmRead;
    reader.FileName = path;
    ASSERT_TRUE(reader.Open());
    EXPECT_EQ(reader.Write("x", 1), -1);
    EXPECT_EQ(reader.GetLastError(), VDERR_NOT_WRITABLE);
}
