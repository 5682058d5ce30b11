/*
 * Fills and converts PCM wave formats, measures the loudness of a buffer, and gives the audio
 * devices their shared volume and closing steps. Volume goes through the line levels of FStreams,
 * which is null for an object built without streams; the helpers then trace and answer 0 or false.
 * Closing runs reset, close and a bounded wait in that order, and records an error code at the
 * first step that fails.
 */
#include "transfer/VDAudio.h"

#include "transfer/VDTrace.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>

void TVDAudioFormat::Assign(const TVDAudioFormat &source)
{
    wFormatTag = source.wFormatTag;
    nChannels = source.nChannels;
    nSamplesPerSec = source.nSamplesPerSec;
    nAvgBytesPerSec = source.nAvgBytesPerSec;
    nBlockAlign = source.nBlockAlign;
    wBitsPerSample = source.wBitsPerSample;
    cbSize = source.cbSize;
}

void TVDAudioFormat::SetFormat(quint32 samplesPerSec, quint16 bitsPerSample, quint16 channels)
{
    wFormatTag = 1;
    nSamplesPerSec = samplesPerSec;
    wBitsPerSample = bitsPerSample;
    nChannels = channels;
    // 8000 samples a second, 16 bits and one channel give 8000 * 1 * 16 / 8 = 16000 bytes a second
    // and a block align of 2.
    nAvgBytesPerSec = samplesPerSec * channels * bitsPerSample / 8;
    nBlockAlign = quint16(channels * bitsPerSample / 8);
    cbSize = 0;
}

platform::PcmFormat TVDAudioFormat::ToPcm() const
{
    return {int(nSamplesPerSec), int(wBitsPerSample), int(nChannels)};
}

bool TVDAudioFormat::GetPitch(qint64 &level, qint64 &fullScale, int length, const void *buffer) const
{
    const auto *bytes = static_cast<const uchar *>(buffer);
    const int width = wBitsPerSample / 8;
    // Must come before the division by width below, as fewer than 8 bits would make width 0.
    if (wBitsPerSample != 8 && wBitsPerSample != 16 && wBitsPerSample != 32) {
        VDTraceFramed("[TVDAudioFormat]",
                      QStringLiteral("[TVDAudioFormat] TVDAudioFormat.GetPitch invalid BitsPerSample(%1)")
                          .arg(wBitsPerSample));
        return false;
    }
    const int count = length / width;
    if (count <= 0 || !buffer)
        return false; // less than one sample: nothing to measure, and no division by zero
    // The sum is 64 bits wide, since a few loud 32-bit samples already exceed an int. 16-bit
    // samples 100 and -300 give 400 / 2 = 200.
    qint64 sum = 0;
    for (int i = 0; i < count; ++i) {
        const uchar *p = bytes + i * width;
        // 8-bit PCM is unsigned with silence at 128, so the distance from 128 is the amplitude;
        // the wider formats are signed.
        if (width == 1)
            sum += std::abs(int(p[0]) - 128);
        else if (width == 2)
            sum += std::abs(int(qFromLittleEndian<qint16>(p)));
        else
            sum += std::llabs(qint64(qFromLittleEndian<qint32>(p)));
    }
    level = sum / count;
    fullScale = width == 1 ? 128 : width == 2 ? 32768 : 2147483647;
    return true;
}

quint32 TVDAudio::LevelToVolume(int level)
{
    // Level 4 becomes 100 and is returned as 0x6400, which VolumeToLevel reads back as 100 / 25 =
    // 4. Level 11 would be 275 and is held at 255; a negative level becomes 0.
    const int w = std::clamp(level * 25, 0, 255);
    return quint32(w) << 8;
}

quint32 TVDAudio::MixerGetVolume(platform::AudioDirection direction)
{
    quint16 value = 0;
    if (!FStreams) {
        VDTraceFmt("[VDAudio] TVDAudio.MixerGetVolume mixerOpen return %d", -1);
        return 0;
    }
    if (!FStreams->lineVolume(direction, value)) {
        VDTraceFmt("[VDAudio] TVDAudio.MixerGetVolume mixerGetControlDetails return %d", -1);
        return 0;
    }
    return value;
}

bool TVDAudio::MixerSetVolume(platform::AudioDirection direction, quint32 value)
{
    if (!FStreams) {
        VDTraceFmt("[VDAudio] TVDAudio.MixerSetVolume mixerOpen return %d", -1);
        return false;
    }
    // Only the low 16 bits are passed on; the largest value from LevelToVolume, 0xFF00, fits.
    if (!FStreams->setLineVolume(direction, quint16(value))) {
        VDTraceFmt("[VDAudio] TVDAudio.MixerSetVolume mixerSetControlDetails return %d", -1);
        return false;
    }
    return true;
}

void TVDAudio::WaitFailed(TVDEvent::TWaitResult result, const char *operation)
{
    const int code = VDWaitErrorCode(result);
    SetErrorOnce(code);
    const char *name = code == VDERR_ABANDONED ? "VDERR_ABANDONED" : code == VDERR_TIMEOUT ? "VDERR_TIMEOUT" : "VDERR_WAIT_ERROR";
    VDTraceFmt("%s Error=%s", operation, name);
}

bool TVDAudio::CloseDevice(const std::function<bool()> &reset, const std::function<bool()> &close, TVDEvent &closed,
                           const TDeviceClose &names)
{
    if (!reset()) {
        SetErrorOnce(names.ResetCode);
        VDTraceFmt("%s %d", names.ResetText, names.ResetCode);
        return false;
    }
    if (!close()) {
        SetErrorOnce(names.CloseCode);
        VDTraceFmt("%s %d", names.CloseText, names.CloseCode);
        return false;
    }
    // A successful close() is not the end: the device reports it through the closed event. On a
    // timeout the false result makes CloseSession keep the device instead of releasing it.
    const TVDEvent::TWaitResult result = closed.WaitFor(BlockWaitMs());
    if (result != TVDEvent::wrSignaled) {
        WaitFailed(result, names.Operation);
        return false;
    }
    return true;
}
