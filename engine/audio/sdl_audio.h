#pragma once
// Real playback through SDL2_mixer (the desktop host's choice). Effects play on
// mixer channels; pitch is not supported by the mixer and is ignored; pan uses
// the channel's panning; loudness is the channel volume.
#include <memory>

#include "engine/audio/audio_engine.h"

namespace eng {

// Opens the audio device (SDL's audio subsystem + Mix_OpenAudio); null, with a
// log line, when that fails, so the host can keep the headless backend.
std::unique_ptr<AudioBackend> createSdlAudioBackend(int frequency = 44100, int channels = 32);

}  // namespace eng
