#pragma once
// Speex coding of PCM blocks in the voice engine's object model. The encoder takes PCM by Write
// and hands the encoded frames out by Read; the decoder the other way round. Both hold a
// reference to the Speex library table while they exist.

#include "transfer/VDAudio.h"
#include "transfer/VDAudioDLL.h"

#include <vector>

class TVDEncodeAudio : public TVDAudio
{
public:
    const char *ClassName() const override { return "TVDEncodeAudio"; }
};

class TVDDecodeAudio : public TVDAudio
{
public:
    const char *ClassName() const override { return "TVDDecodeAudio"; }
};

// What the encoder and decoder share: the library reference, the bit buffer and the output.
class TVDSpeexCoder
{
protected:
    TVDSpeexCoder();
    ~TVDSpeexCoder();
    bool InitBits(const TVDAudioDLLTable &dll);
    void FreeCoder(const TVDAudioDLLTable *dll, void (*destroy)(void *));
    // Copies the output out and empties it; -1 when length is smaller than what is there.
    int TakeOutput(void *buffer, int length);
    static bool SupportedWidth(int bits) { return bits == 8 || bits == 16 || bits == 32; }

    bool FHasRef = false;
    void *FCoder = nullptr;
    SpeexBits FBits{};
    bool FBitsReady = false;
    int FFrameCount = 0;
    std::vector<float> FFrame;
    std::vector<char> FOutput;
    int FOutputLength = 0;
};

class TVDEncodeSpeex : public TVDEncodeAudio, private TVDSpeexCoder
{
public:
    TVDEncodeSpeex();
    ~TVDEncodeSpeex() override;
    const char *ClassName() const override { return "TVDEncodeSpeex"; }

    int Mode = 0; // 0 narrowband, 1 wideband, 2 ultra-wideband
    int EncodeMemorySize = 0;
    int FrameCount() const { return FFrameCount; }
    int Quality() const { return FQuality; }
    void SetQuality(int quality);

protected:
    bool DoOpen() override;
    bool DoClose() override;
    int DoRead(void *buffer, int length) override;
    int DoWrite(const void *buffer, int length) override;

private:
    int FQuality = 3;
    int FFrameBytes = 0;
};

class TVDDecodeSpeex : public TVDDecodeAudio, private TVDSpeexCoder
{
public:
    TVDDecodeSpeex();
    ~TVDDecodeSpeex() override;
    const char *ClassName() const override { return "TVDDecodeSpeex"; }

    int Mode = 0;
    int Enhance = 1;
    int DecodeMemorySize = 0;
    int FrameCount() const { return FFrameCount; }

protected:
    bool DoOpen() override;
    bool DoClose() override;
    int DoRead(void *buffer, int length) override;
    int DoWrite(const void *buffer, int length) override;
};
