#pragma once
// The Qt Multimedia implementations of sound, voice clips and cameras, inside the media module.

#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/VoiceClip.h"

namespace platform {

std::unique_ptr<SoundPlayer> makeQtSoundPlayer();
std::unique_ptr<AudioStreams> makeQtAudioStreams();
std::unique_ptr<Cameras> makeQtCameras();
std::unique_ptr<AudioRecorder> makeQtAudioRecorder();
std::unique_ptr<ClipPlayer> makeQtClipPlayer();

} // namespace platform
