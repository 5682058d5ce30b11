// The media module's one export: its makers, for the loader in the programs.
#include "platform/MediaModule.h"
#include "platform/media/QtMedia.h"

extern "C" __attribute__((visibility("default"))) const platform::MediaMakers *orlin_media_makers()
{
    static const platform::MediaMakers makers{&platform::makeQtSoundPlayer, &platform::makeQtAudioStreams,
                                              &platform::makeQtCameras, &platform::makeQtAudioRecorder,
                                              &platform::makeQtClipPlayer};
    return &makers;
}
