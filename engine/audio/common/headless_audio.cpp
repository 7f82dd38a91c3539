#include "engine/audio/headless_audio.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "engine/base/log.h"

namespace eng {

namespace {

std::vector<uint8_t> readFile(const std::string& path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::vector<uint8_t> data;
    char buf[65536];
    while (in && data.size() < limit) {
        in.read(buf, std::streamsize(std::min(sizeof buf, limit - data.size())));
        data.insert(data.end(), buf, buf + in.gcount());
    }
    return data;
}

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// RIFF/WAVE: the data chunk's byte count over the format's bytes per second.
// Every field is read only after checking that the chunk holds it and the
// file holds the chunk's part read; chunk positions are 64-bit, so a size
// near 4 GB moves past the end instead of wrapping back to the start.
// `damage` is set for a RIFF/WAVE file that breaks its own structure.
double wavDuration(const uint8_t* d, size_t n, std::string& damage) {
    if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) return -1;
    // The fmt fields used: channels (2), sample rate (4), byte rate (4), block size (2).
    constexpr uint64_t kFmtUsed = 14;
    uint64_t byteRate = 0;
    uint64_t pos = 12;
    while (pos + 8 <= n) {
        const uint32_t size = le32(d + pos + 4);
        const uint64_t body = pos + 8;
        if (std::memcmp(d + pos, "fmt ", 4) == 0) {
            if (size < kFmtUsed || body + kFmtUsed > n) {
                damage = "its \"fmt \" chunk is cut short";
                return -1;
            }
            byteRate = le32(d + body + 8);
            if (byteRate == 0) {
                // Some writers leave it empty; rebuild it from the block layout.
                byteRate = uint64_t(le32(d + body + 4)) * le16(d + body + 12);
            }
        } else if (std::memcmp(d + pos, "data", 4) == 0) {
            if (byteRate == 0) {
                damage = "no usable \"fmt \" chunk comes before its data";
                return -1;
            }
            // A streamed file may claim more data than it holds.
            const uint64_t bytes = std::min<uint64_t>(size, n - body);
            return double(bytes) / double(byteRate);
        }
        pos = body + uint64_t(size) + (size & 1);
    }
    damage = "it ends before a \"data\" chunk";
    return -1;
}

// MPEG audio: the sum of the frames' sample counts over the sample rate.
double mp3Duration(const uint8_t* d, size_t n) {
    size_t pos = 0;
    if (n >= 10 && std::memcmp(d, "ID3", 3) == 0) {
        size_t tag = (size_t(d[6] & 0x7f) << 21) | (size_t(d[7] & 0x7f) << 14) | (size_t(d[8] & 0x7f) << 7) |
                     size_t(d[9] & 0x7f);
        pos = 10 + tag + ((d[5] & 0x10) ? 10 : 0);
    }
    static const int kBitrates[2][3][15] = {
        // MPEG-1: layer I, II, III
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        // MPEG-2 and 2.5
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    double seconds = 0;
    int frames = 0;
    while (pos + 4 <= n) {
        const uint8_t* h = d + pos;
        if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0) {
            ++pos;  // not a frame header: look further (junk between frames)
            continue;
        }
        int versionBits = (h[1] >> 3) & 3;   // 3 = MPEG-1, 2 = MPEG-2, 0 = MPEG-2.5
        int layerBits = (h[1] >> 1) & 3;     // 3 = I, 2 = II, 1 = III
        int bitrateIndex = h[2] >> 4;
        int rateIndex = (h[2] >> 2) & 3;
        int padding = (h[2] >> 1) & 1;
        if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
            ++pos;
            continue;
        }
        int v = versionBits == 3 ? 0 : (versionBits == 2 ? 1 : 2);
        int layer = 3 - layerBits;  // 0 = I, 1 = II, 2 = III
        int bitrate = kBitrates[v == 0 ? 0 : 1][layer][bitrateIndex] * 1000;
        int rate = kRates[v][rateIndex];
        int samples = layer == 0 ? 384 : (layer == 1 || v == 0) ? 1152 : 576;
        size_t length = layer == 0 ? size_t((12 * bitrate / rate + padding) * 4)
                                   : size_t(samples / 8 * bitrate / rate + padding);
        if (length < 4) {
            ++pos;
            continue;
        }
        seconds += double(samples) / rate;
        ++frames;
        pos += length;
    }
    return frames > 0 ? seconds : -1;
}

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

double HeadlessAudioBackend::soundLengthSeconds(const uint8_t* data, size_t size, std::string* damage) {
    std::string why;
    const double w = wavDuration(data, size, why);
    if (damage) *damage = why;
    if (w >= 0 || !why.empty()) return w;
    return mp3Duration(data, size);
}

double HeadlessAudioBackend::readDurationSeconds(const std::string& fullPath) {
    double seconds = 0;
    return lengthOf(fullPath, seconds) ? seconds : -1;
}

bool HeadlessAudioBackend::lengthOf(const std::string& fullPath, double& seconds) {
    // Sounds of this game are short; a huge file is not worth reading whole.
    std::vector<uint8_t> d = readFile(fullPath, size_t(64) << 20);
    std::string damage;
    seconds = d.empty() ? -1 : soundLengthSeconds(d.data(), d.size(), &damage);
    if (damage.empty()) return true;
    logError("audio", "sound \"%s\" is damaged (%s): it plays nothing", fullPath.c_str(), damage.c_str());
    return false;
}

// --- music ---

bool HeadlessAudioBackend::playMusic(const std::string& fullPath, bool loop) {
    float volume = music_.volume;
    music_ = Music{};
    music_.path = fullPath;
    music_.loop = loop;
    music_.playing = true;
    music_.volume = volume;
    return true;
}

void HeadlessAudioBackend::stopMusic() {
    music_.playing = false;
    music_.paused = false;
}

void HeadlessAudioBackend::pauseMusic() {
    if (music_.playing) music_.paused = true;
}

void HeadlessAudioBackend::resumeMusic() { music_.paused = false; }
bool HeadlessAudioBackend::isMusicPlaying() const { return music_.playing && !music_.paused; }
void HeadlessAudioBackend::setMusicVolume(float volume) { music_.volume = volume; }

// --- effects ---

double HeadlessAudioBackend::cachedLength(const std::string& fullPath) {
    auto it = durations_.find(fullPath);
    if (it != durations_.end()) return it->second;
    // Read once per file, so a damaged one is said once.
    double seconds = 0;
    return durations_[fullPath] = lengthOf(fullPath, seconds) ? seconds : kDamaged;
}

bool HeadlessAudioBackend::preloadEffect(const std::string& fullPath) {
    cachedLength(fullPath);
    preloaded_.push_back(fullPath);
    return true;
}

void HeadlessAudioBackend::unloadEffect(const std::string& fullPath) {
    // Unloading a sound stops what plays from it, as the mixer must.
    for (auto& e : effects_)
        if (e.active && e.path == fullPath) {
            e.active = false;
            e.stopped = true;
        }
    durations_.erase(fullPath);
}

bool HeadlessAudioBackend::playEffect(unsigned id, const std::string& fullPath, bool loop, float pitch, float pan,
                                      float volume) {
    const double duration = cachedLength(fullPath);
    Effect e;
    e.id = id;
    e.path = fullPath;
    e.loop = loop;
    e.pitch = pitch;
    e.pan = pan;
    e.volume = volume;
    e.durationSeconds = duration < 0 ? -1 : duration;
    // Without a known length a one-shot sound is taken as over at once; a
    // damaged file plays nothing, looped or not.
    if ((!loop && duration <= 0) || duration == kDamaged) e.active = false;
    effects_.push_back(e);
    return true;
}

HeadlessAudioBackend::Effect* HeadlessAudioBackend::find(unsigned id) {
    for (auto it = effects_.rbegin(); it != effects_.rend(); ++it)
        if (it->id == id) return &*it;
    return nullptr;
}

const HeadlessAudioBackend::Effect* HeadlessAudioBackend::effect(unsigned id) const {
    return const_cast<HeadlessAudioBackend*>(this)->find(id);
}

void HeadlessAudioBackend::pauseEffect(unsigned id) {
    if (Effect* e = find(id); e && e->active) e->paused = true;
}

void HeadlessAudioBackend::resumeEffect(unsigned id) {
    if (Effect* e = find(id); e && e->active) e->paused = false;
}

void HeadlessAudioBackend::stopEffect(unsigned id) {
    if (Effect* e = find(id); e && e->active) {
        e->active = false;
        e->stopped = true;
        e->paused = false;
    }
}

void HeadlessAudioBackend::setEffectVolume(unsigned id, float volume) {
    if (Effect* e = find(id)) e->volume = volume;
}

bool HeadlessAudioBackend::isEffectActive(unsigned id) const {
    const Effect* e = effect(id);
    return e && e->active;
}

void HeadlessAudioBackend::update(float dtSeconds) {
    if (dtSeconds <= 0) return;
    if (music_.playing && !music_.paused) music_.positionSeconds += dtSeconds;
    for (auto& e : effects_) {
        if (!e.active || e.paused) continue;
        e.positionSeconds += dtSeconds;
        if (e.loop || e.durationSeconds < 0) continue;
        if (e.positionSeconds >= e.durationSeconds) e.active = false;
    }
}

std::vector<const HeadlessAudioBackend::Effect*> HeadlessAudioBackend::activeEffects() const {
    std::vector<const Effect*> out;
    for (const auto& e : effects_)
        if (e.active) out.push_back(&e);
    return out;
}

size_t HeadlessAudioBackend::countPlayed(const std::string& pathSuffix) const {
    return size_t(std::count_if(effects_.begin(), effects_.end(),
                                [&](const Effect& e) { return endsWith(e.path, pathSuffix); }));
}

void HeadlessAudioBackend::clearHistory() {
    effects_.erase(std::remove_if(effects_.begin(), effects_.end(), [](const Effect& e) { return !e.active; }),
                   effects_.end());
    preloaded_.clear();
}

}  // namespace eng
