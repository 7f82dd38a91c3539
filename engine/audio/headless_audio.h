#pragma once
// The backend without a device: plays nothing, keeps what a device would play.
// Time passes only through update(dt) (the host's frames): a non-looping
// effect finishes once its real duration has passed, read from the file's
// header (WAV) or by counting its frames (MP3). When the duration cannot be
// read, a non-looping effect counts as finished at once; a looping one plays
// until it is stopped. A damaged WAV plays nothing and is logged once.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/audio_engine.h"

namespace eng {

class HeadlessAudioBackend : public AudioBackend {
public:
    struct Music {
        std::string path;       // full path; "" when none was played
        bool loop = false;
        bool playing = false;   // started and not stopped (paused counts as playing)
        bool paused = false;
        float volume = 1.0f;
        double positionSeconds = 0;
    };
    struct Effect {
        unsigned id = 0;
        std::string path;       // full path
        bool loop = false;
        float pitch = 1, pan = 0, volume = 1;
        bool paused = false;
        bool active = true;     // false once finished or stopped
        bool stopped = false;   // stopped by a call (not finished by itself)
        double durationSeconds = -1;  // < 0: unknown
        double positionSeconds = 0;
    };

    const char* name() const override { return "headless"; }
    bool playMusic(const std::string& fullPath, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override;
    void setMusicVolume(float volume) override;
    bool preloadEffect(const std::string& fullPath) override;
    void unloadEffect(const std::string& fullPath) override;
    bool playEffect(unsigned id, const std::string& fullPath, bool loop, float pitch, float pan,
                    float volume) override;
    void pauseEffect(unsigned id) override;
    void resumeEffect(unsigned id) override;
    void stopEffect(unsigned id) override;
    void setEffectVolume(unsigned id, float volume) override;
    bool isEffectActive(unsigned id) const override;
    void update(float dtSeconds) override;

    // --- inspection (tests) ---
    const Music& music() const { return music_; }
    // Every effect started since the backend was made, in order (finished ones too).
    const std::vector<Effect>& effects() const { return effects_; }
    const Effect* effect(unsigned id) const;
    // Effects still playing or paused.
    std::vector<const Effect*> activeEffects() const;
    // How many effects of this path (asset or full path suffix) were started.
    size_t countPlayed(const std::string& pathSuffix) const;
    const std::vector<std::string>& preloaded() const { return preloaded_; }
    void clearHistory();

    // Length of a WAV or MP3 file in seconds; < 0 when it cannot be read. A
    // damaged WAV (its chunks break the file's own structure) logs one line.
    static double readDurationSeconds(const std::string& fullPath);
    // The same for bytes in memory; `damage` gets why a damaged WAV is
    // damaged ("" otherwise). Every read is bounded by `size`.
    static double soundLengthSeconds(const uint8_t* data, size_t size, std::string* damage = nullptr);

private:
    static constexpr double kDamaged = -2;
    // True with the length (< 0: unknown) unless the file is damaged (logged).
    static bool lengthOf(const std::string& fullPath, double& seconds);
    // The file's length, read once; kDamaged for a damaged file.
    double cachedLength(const std::string& fullPath);
    Effect* find(unsigned id);
    Music music_;
    std::vector<Effect> effects_;
    std::vector<std::string> preloaded_;
    std::map<std::string, double> durations_;
};

}  // namespace eng
