#pragma once
// The audio player: one background music and any number of sound effects.
// Paths are asset paths (resolved through FileUtils); MP3 and WAV. The host
// picks the backend (SDL2_mixer on the desktop); until it does, the headless
// backend is used, which plays nothing but keeps the state a device would.
//
// Volumes are 0..1 (values outside are clamped). An effect's loudness is the
// effects volume times its gain. Effect ids start at 1; 0 means "not played".
#include <memory>
#include <string>

namespace eng {

// What a backend does; the facade keeps the volumes and hands out the ids.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;

    // fullPath is resolved; false when the file cannot be played.
    virtual bool playMusic(const std::string& fullPath, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual bool isMusicPlaying() const = 0;
    virtual void setMusicVolume(float volume) = 0;

    virtual bool preloadEffect(const std::string& fullPath) = 0;
    virtual void unloadEffect(const std::string& fullPath) = 0;
    // volume = effects volume x gain, already clamped to 0..1.
    virtual bool playEffect(unsigned id, const std::string& fullPath, bool loop, float pitch, float pan,
                            float volume) = 0;
    virtual void pauseEffect(unsigned id) = 0;
    virtual void resumeEffect(unsigned id) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void setEffectVolume(unsigned id, float volume) = 0;
    // Playing or paused (not finished, not stopped).
    virtual bool isEffectActive(unsigned id) const = 0;

    // Frame time; backends that keep their own clock ignore it.
    virtual void update(float dtSeconds) {}
};

class AudioEngine {
public:
    static AudioEngine* getInstance();
    // Back to a fresh headless player (tests).
    static void reset();

    // Replaces the backend; what the old one played stops. Null selects headless.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend* getBackend() const { return backend_.get(); }
    // The host calls this once per frame (the headless backend counts time by it).
    void update(float dtSeconds);

    // --- background music ---
    void preloadBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path, bool loop = false);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    // 1 at start. 0 keeps the music running, silently.
    float getBackgroundMusicVolume() const { return musicVolume_; }
    void setBackgroundMusicVolume(float volume);

    // --- effects ---
    void preloadEffect(const std::string& path);
    void unloadEffect(const std::string& path);
    // pitch 1 = as recorded; pan -1 (left) .. 0 (centre) .. 1 (right); gain 0..1.
    // Returns the effect's id, 0 when the file cannot be played (logged).
    unsigned playEffect(const std::string& path, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f);
    void pauseEffect(unsigned id);
    void resumeEffect(unsigned id);
    void stopEffect(unsigned id);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    bool isEffectActive(unsigned id) const;
    // 1 at start; applies to playing effects at once.
    float getEffectsVolume() const { return effectsVolume_; }
    void setEffectsVolume(float volume);

private:
    AudioEngine();
    ~AudioEngine();
    friend struct std::default_delete<AudioEngine>;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<AudioBackend> backend_;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
};

}  // namespace eng
