#pragma once
// Sound, voice clips and cameras are made by a module loaded the first time one of them is used
// (or ahead of that, on a thread, once a program is on screen): the multimedia libraries it
// needs, with the sound server's client, then cost a program's start nothing. The module
// (OrlinMedia.so) lies beside the program. Without it the program runs silent and sees no
// device; the reason is written to the program's error output once.

#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/VoiceClip.h"

#include <QString>

namespace platform {

// What the module makes, by a version of this table it was built with.
struct MediaMakers
{
    std::unique_ptr<SoundPlayer> (*soundPlayer)();
    std::unique_ptr<AudioStreams> (*audioStreams)();
    std::unique_ptr<Cameras> (*cameras)();
    std::unique_ptr<AudioRecorder> (*audioRecorder)();
    std::unique_ptr<ClipPlayer> (*clipPlayer)();
};

// Loads the module once, from whichever thread asks first; the others wait for it. Null when it
// cannot be loaded.
const MediaMakers *mediaMakers();
// Starts the loading on a thread of its own and returns.
void loadMediaAhead();
// The module's file: beside the running program.
QString mediaModulePath();

} // namespace platform
