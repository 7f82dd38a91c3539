// The headless player's sound-length reader (WAV chunks, MP3 frames) on any
// bytes: in memory, every read within the bytes (the sanitizers see any
// other), a bounded walk, and an answer that is a length or a refusal; as a
// file, a damaged one is said in a line.
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/audio/headless_audio.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::installQuietLog();
    std::string damage;
    const double seconds = eng::HeadlessAudioBackend::soundLengthSeconds(data, size, &damage);
    FUZZ_CHECK(!std::isnan(seconds));
    if (seconds >= 0) {
        FUZZ_CHECK(std::isfinite(seconds));
        FUZZ_CHECK(damage.empty());
    }
    // Only a RIFF/WAVE file can be damaged; anything else is just not a sound.
    if (!damage.empty()) FUZZ_CHECK(size >= 12);

    const std::string file = fuzz::Scratch::get().write("sound.wav", data, size);
    fuzz::takeErrors();
    const double fromFile = eng::HeadlessAudioBackend::readDurationSeconds(file);
    const long errors = fuzz::takeErrors();
    FUZZ_CHECK(fromFile == seconds || (std::isnan(fromFile) && std::isnan(seconds)));
    FUZZ_CHECK(errors == (damage.empty() ? 0 : 1));
    return 0;
}
