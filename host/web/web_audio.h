#pragma once
// The engine's audio backend on the browser's Web Audio API. The files are
// read from the packed assets and decoded by the browser (MP3 and WAV); the
// decoding is asynchronous, so an effect or music asked for before its file
// is decoded starts as soon as it is (and not at all if it was stopped
// meanwhile). The JavaScript half is host/web/web_library.js ("dsAudio").
#include <memory>

#include "engine/audio/audio_engine.h"

namespace host {

std::unique_ptr<eng::AudioBackend> createWebAudioBackend();

}  // namespace host
