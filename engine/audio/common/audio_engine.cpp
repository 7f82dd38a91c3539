/*
 * Passes music and effect requests to a replaceable backend, after resolving paths and bringing
 * volumes, pan and pitch into range. The engine keeps the volumes and a table of started effects,
 * so both can be applied again or cleaned up when the backend changes. Effects end on their own
 * inside the backend, so the table is pruned against it on each update and around some effect
 * calls. Control calls on ids that are not in the table do nothing.
 */
#include "engine/audio/audio_engine.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/audio/headless_audio.h"
#include "engine/base/log.h"
#include "engine/io/file_utils.h"

namespace eng {

namespace {
const char* kTag = "audio";

float clamp01(float v) {
    // Clamping would let NaN through, since its comparisons are all false. Infinity gives 0 too,
    // not 1.
    if (!std::isfinite(v)) return 0.0f;
    return std::clamp(v, 0.0f, 1.0f);
}

// A pointer rather than a static object, so that reset() can delete the engine and the next
// getInstance() builds a new one.
AudioEngine*& instance() {
    static AudioEngine* e = nullptr;
    return e;
}
}  // namespace

struct AudioEngine::Impl {
    struct EffectInfo {
        float gain = 1;
        bool paused = false;
    };
    std::map<unsigned, EffectInfo> effects;  // started and not known to be over
    unsigned nextId = 1;

    unsigned takeId() {
        unsigned id = nextId++;
        // Only reached when the unsigned counter wraps around.
        if (nextId == 0) nextId = 1;  // 0 stays "not played"
        return id;
    }
    // Forgets effects the backend has finished or stopped.
    void prune(const AudioBackend& b) {
        for (auto it = effects.begin(); it != effects.end();) {
            if (b.isEffectActive(it->first)) ++it;
            else it = effects.erase(it);
        }
    }
};

AudioEngine::AudioEngine() : impl_(std::make_unique<Impl>()), backend_(std::make_unique<HeadlessAudioBackend>()) {}

AudioEngine::~AudioEngine() {
    if (backend_) {
        backend_->stopMusic();
        for (auto& e : impl_->effects) backend_->stopEffect(e.first);
    }
}

AudioEngine* AudioEngine::getInstance() {
    if (!instance()) instance() = new AudioEngine();
    return instance();
}

void AudioEngine::reset() {
    // Pointers taken from getInstance() before this are no longer valid.
    delete instance();
    instance() = nullptr;
}

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    // The old backend is silenced while the table still lists its effects; clearing first would
    // lose their ids. The id counter runs on, so old ids do not soon name effects of the new
    // backend.
    if (backend_) {
        backend_->stopMusic();
        for (auto& e : impl_->effects) backend_->stopEffect(e.first);
    }
    impl_->effects.clear();
    backend_ = backend ? std::move(backend) : std::make_unique<HeadlessAudioBackend>();
    // The new backend has not seen the music volume yet; the effects volume is passed along with
    // each effect instead.
    backend_->setMusicVolume(musicVolume_);
    log(kTag, "audio backend: %s", backend_->name());
}

void AudioEngine::update(float dtSeconds) {
    backend_->update(dtSeconds);
    // Runs after the backend's own step, so effects that end in this step are forgotten at once.
    impl_->prune(*backend_);
}

// Returns an empty string after logging, which callers take as the sign to stop.
static std::string resolve(const std::string& path, const char* what) {
    if (path.empty()) {
        logError(kTag, "%s: no file given", what);
        return {};
    }
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (full.empty()) logError(kTag, "%s \"%s\": file not found", what, path.c_str());
    return full;
}

// --- background music ---

void AudioEngine::preloadBackgroundMusic(const std::string& path) {
    // The mixer streams music from the file; finding it is all there is to do.
    resolve(path, "background music");
}

void AudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    std::string full = resolve(path, "background music");
    // A missing file leaves the current music alone, as the backend has not been called yet.
    if (full.empty()) return;
    if (!backend_->playMusic(full, loop)) {
        logError(kTag, "background music \"%s\": cannot be played", path.c_str());
        return;
    }
    backend_->setMusicVolume(musicVolume_);
}

void AudioEngine::stopBackgroundMusic() { backend_->stopMusic(); }
void AudioEngine::pauseBackgroundMusic() { backend_->pauseMusic(); }
void AudioEngine::resumeBackgroundMusic() { backend_->resumeMusic(); }
bool AudioEngine::isBackgroundMusicPlaying() const { return backend_->isMusicPlaying(); }

void AudioEngine::setBackgroundMusicVolume(float volume) {
    musicVolume_ = clamp01(volume);
    backend_->setMusicVolume(musicVolume_);
}

// --- effects ---

void AudioEngine::preloadEffect(const std::string& path) {
    std::string full = resolve(path, "sound effect");
    if (full.empty()) return;
    if (!backend_->preloadEffect(full)) logError(kTag, "sound effect \"%s\": cannot be loaded", path.c_str());
}

void AudioEngine::unloadEffect(const std::string& path) {
    // Looked up without resolve(), so unloading a missing file logs nothing.
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (!full.empty()) backend_->unloadEffect(full);
    impl_->prune(*backend_);
}

unsigned AudioEngine::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    std::string full = resolve(path, "sound effect");
    if (full.empty()) return 0;
    float g = clamp01(gain);
    float p = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    // A pitch that is not a positive finite number falls back to 1, as recorded.
    float pitchOk = (std::isfinite(pitch) && pitch > 0) ? pitch : 1.0f;
    // The id is used up even if the backend then refuses the file, so ids may have gaps.
    unsigned id = impl_->takeId();
    if (!backend_->playEffect(id, full, loop, pitchOk, p, clamp01(effectsVolume_ * g))) {
        logError(kTag, "sound effect \"%s\": cannot be played", path.c_str());
        return 0;
    }
    impl_->prune(*backend_);
    // The gain is stored without the effects volume, so later volume changes can start from it. An
    // effect that is already over is not entered, though its id is still returned.
    if (backend_->isEffectActive(id)) impl_->effects[id] = Impl::EffectInfo{g, false};
    return id;
}

void AudioEngine::pauseEffect(unsigned id) {
    auto it = impl_->effects.find(id);
    if (it == impl_->effects.end()) return;
    it->second.paused = true;
    backend_->pauseEffect(id);
}

void AudioEngine::resumeEffect(unsigned id) {
    auto it = impl_->effects.find(id);
    if (it == impl_->effects.end()) return;
    it->second.paused = false;
    backend_->resumeEffect(id);
}

void AudioEngine::stopEffect(unsigned id) {
    // Erasing first tells whether the id is known, so the backend gets one stop per effect.
    if (impl_->effects.erase(id)) backend_->stopEffect(id);
}

void AudioEngine::pauseAllEffects() {
    // pauseEffect() changes entries but removes none, so the iteration stays valid.
    for (auto& e : impl_->effects) pauseEffect(e.first);
}

void AudioEngine::resumeAllEffects() {
    for (auto& e : impl_->effects) resumeEffect(e.first);
}

void AudioEngine::stopAllEffects() {
    // The table is emptied before the backend is told to stop anything; the moved-out copy
    // supplies the ids.
    auto effects = std::move(impl_->effects);
    impl_->effects.clear();
    for (auto& e : effects) backend_->stopEffect(e.first);
}

bool AudioEngine::isEffectActive(unsigned id) const {
    // The table may lag behind the backend until the next prune, so both are asked.
    return impl_->effects.count(id) && backend_->isEffectActive(id);
}

void AudioEngine::setEffectsVolume(float volume) {
    effectsVolume_ = clamp01(volume);
    // Computed from the stored gain each time: gain 0.8 at volume 0.5 plays at 0.4, and going to 0
    // and back to 1 restores 0.8.
    for (auto& e : impl_->effects) backend_->setEffectVolume(e.first, clamp01(effectsVolume_ * e.second.gain));
}

}  // namespace eng
