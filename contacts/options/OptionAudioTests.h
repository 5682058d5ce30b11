#pragma once
// The speaker and microphone tests of the options window. The speaker test loops a wave file
// through the playback device; the microphone test plays what the capture device hears and
// reports its level to the window as message 2026 (level and full scale by value). Each test
// runs on a worker thread that only touches the audio objects. Stopping closes the devices
// first, which wakes a worker waiting in a read or write, so the stop returns at once.

#include "transfer/VDAudioDevice.h"
#include "transfer/VDFile.h"
#include "transfer/VDThread.h"

#include <QString>

class QObject;

class TOptionAudioTests
{
public:
    static constexpr quint32 WM_OPTION_LEVEL = 0x0400 + 1002; // WM_USER + 1002
    static constexpr int BlockBytes = 960;

    // levelTarget receives the level messages and must outlive this object.
    TOptionAudioTests(platform::AudioStreams &streams, QObject *levelTarget);
    ~TOptionAudioTests();

    TVDAudioIn AudioIn;
    TVDAudioOut AudioOut;
    TVDFile TestFile;

    // Each answers the error box's text on failure and starts nothing; empty when running.
    QString StartPlay(const QString &fileName, int device, int volume);
    QString StartRecord(int inDevice, int inVolume, int outDevice, int outVolume);
    void StopPlay();
    void StopRecord();
    bool Playing() const { return FPlaying; }
    bool Recording() const { return FRecording; }

private:
    void RunPlay(TVDThreadComp *sender);
    void RunRecord(TVDThreadComp *sender);
    QString OpenPlayback(int device, int volume);

    TVDThreadComp FPlayThread, FRecordThread;
    QObject *FLevelTarget;
    qint64 FDataStart = 0;
    bool FPlaying = false, FRecording = false;
};
