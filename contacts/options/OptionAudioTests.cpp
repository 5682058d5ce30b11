/*
 * Runs the two device tests on worker threads while the caller only starts and stops them. A start
 * call opens the file or devices first and the thread last, then sets a flag that the matching
 * stop call checks. Both tests write to the one AudioOut, and OpenPlayback closes it before
 * reopening, so starting one test takes the device from the other. The flags belong to the
 * caller's side: a worker that ends by itself leaves its flag set until the stop call.
 */
#include "contacts/options/OptionAudioTests.h"

#include "platform/Messages.h"
#include "transfer/VDTrace.h"

#include <QFileInfo>

namespace {

QString Failure(const char *what, int code)
{
    return QStringLiteral("Error in open %1 (%2)").arg(QLatin1String(what)).arg(code);
}

} // namespace

TOptionAudioTests::TOptionAudioTests(platform::AudioStreams &streams, QObject *levelTarget)
    : AudioIn(streams)
    , AudioOut(streams)
    , FLevelTarget(levelTarget)
{
    AudioIn.AudioFormat.SetFormat(8000, 16, 1);
    AudioIn.CaptureCount = 3;
    AudioOut.AudioFormat.SetFormat(8000, 16, 1);
    AudioOut.RenderCount = 3;
    TestFile.Mode = vdmRead;
    for (TVDThreadComp *thread : {&FPlayThread, &FRecordThread})
        thread->CloseTimeout = 10000;
    FPlayThread.Priority = 0;
    FRecordThread.Priority = 15;
    FPlayThread.OnRun = [this](TVDThreadComp *sender, TVDThread *) { RunPlay(sender); };
    FRecordThread.OnRun = [this](TVDThreadComp *sender, TVDThread *) { RunRecord(sender); };
}

TOptionAudioTests::~TOptionAudioTests()
{
    // Both stops return at once when their flag is clear, so the devices are closed again below
    // for that case.
    StopPlay();
    StopRecord();
    AudioIn.Close();
    AudioOut.Close();
}

// Volume is set only after a successful open; an empty result means the device is ready.
QString TOptionAudioTests::OpenPlayback(int device, int volume)
{
    AudioOut.Close();
    AudioOut.DeviceID = device;
    if (!AudioOut.Open())
        return Failure("play device", AudioOut.GetLastError());
    AudioOut.SetVolume(volume);
    return {};
}

QString TOptionAudioTests::StartPlay(const QString &fileName, int device, int volume)
{
    StopPlay();
    TestFile.Close();
    TestFile.FileName = fileName;
    if (!TestFile.Open()) {
        // The code is read before any cleanup. A missing "sounds/ring.wav" is reported as
        // "ring.wav not found", while another code such as 5 gives "Error in open file (5)".
        const int code = TestFile.GetLastError();
        return code == VDERR_ERROR_IN_OPEN_FILE ? QFileInfo(fileName).fileName() + QStringLiteral(" not found")
                                                : Failure("file", code);
    }
    if (QString error = OpenPlayback(device, volume); !error.isEmpty()) {
        TestFile.Close();
        return error;
    }
    if (!FPlayThread.Open()) {
        const int code = FPlayThread.GetLastError();
        FPlayThread.Close();
        AudioOut.Close();
        TestFile.Close();
        return Failure("thread", code);
    }
    FPlaying = true;
    return {};
}

QString TOptionAudioTests::StartRecord(int inDevice, int inVolume, int outDevice, int outVolume)
{
    StopRecord();
    AudioIn.Close();
    AudioIn.DeviceID = inDevice;
    // Set before the open, and equal to the block size that RunRecord reads.
    AudioIn.CaptureSize = BlockBytes;
    if (!AudioIn.Open())
        return Failure("record device", AudioIn.GetLastError());
    AudioIn.SetVolume(inVolume);
    if (QString error = OpenPlayback(outDevice, outVolume); !error.isEmpty()) {
        AudioIn.Close();
        return error;
    }
    if (!FRecordThread.Open()) {
        const int code = FRecordThread.GetLastError();
        FRecordThread.Close();
        AudioOut.Close();
        AudioIn.Close();
        return Failure("thread", code);
    }
    FRecording = true;
    return {};
}

void TOptionAudioTests::StopPlay()
{
    if (!FPlaying)
        return;
    // The device first: a worker waiting for a free block wakes with an error and ends.
    AudioOut.Close();
    FPlayThread.Close();
    // The file is closed only after the thread, because RunPlay reads from it.
    TestFile.Close();
    FPlaying = false;
}

void TOptionAudioTests::StopRecord()
{
    if (!FRecording)
        return;
    // Both devices are closed before the thread, since the worker may be waiting in either the
    // read or the write.
    AudioIn.Close();
    AudioOut.Close();
    FRecordThread.Close();
    FRecording = false;
}

void TOptionAudioTests::RunPlay(TVDThreadComp *sender)
{
    const int dataStart = VDReadWaveHeaderFormat(TestFile, AudioOut.AudioFormat);
    if (dataStart < 0) {
        VDTrace(QStringLiteral("[ATW] ********************************"));
        VDTrace(QStringLiteral("[ATW] VDReadWaveHeaderFormat return -1"));
        VDTrace(QStringLiteral("[ATW] ********************************"));
        return;
    }
    QByteArray block(BlockBytes, '\0');
    bool wroteSinceStart = false;
    while (!sender->Terminated()) {
        const int read = TestFile.Read(block.data(), BlockBytes);
        if (read < 0)
            return;
        // A short read means the end of the data, and the incomplete block is not played. With
        // 2000 bytes of samples, two blocks of 960 are written, the last 80 bytes are dropped and
        // reading goes back to dataStart.
        if (read < BlockBytes) {
            // Sample data shorter than one block would loop here without ever playing.
            if (!wroteSinceStart || !TestFile.Seek(dataStart, TVDFile::soBeginning))
                return;
            wroteSinceStart = false;
            continue;
        }
        if (AudioOut.Write(block.constData(), BlockBytes) < 0)
            return;
        wroteSinceStart = true;
    }
}

void TOptionAudioTests::RunRecord(TVDThreadComp *sender)
{
    QByteArray block(BlockBytes, '\0');
    qint64 level = 0, fullScale = 0;
    auto post = [this, &level, &fullScale] {
        platform::PostMessage(FLevelTarget, WM_OPTION_LEVEL, qintptr(level), qintptr(fullScale));
    };
    for (;;) {
        // The first pass writes a block of silence; each later pass plays the block read in the
        // pass before it.
        if (AudioOut.Write(block.constData(), BlockBytes) < 0)
            break;
        if (sender->Terminated())
            break;
        const int read = AudioIn.Read(block.data(), BlockBytes);
        if (read < 0)
            break;
        if (!AudioIn.AudioFormat.GetPitch(level, fullScale, read, block.constData()))
            break;
        post();
    }
    // Sends the last values once more as the loop ends, or two zeros if nothing was measured.
    post();
}
