/*
 * Plays music and sound effects through SDL_mixer. Callers address effects by id: playEffect loads
 * or reuses the file's chunk, takes a free channel and records the id in owner_, and later calls
 * turn the id back into a channel through channelOf. Chunks stay cached by path until unloadEffect
 * or destruction, while one music track is held at a time. The factory calls open() before handing
 * the backend out, and the destructor undoes it.
 */
#include "engine/audio/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/base/log.h"

namespace eng {

namespace {

const char* kTag = "audio";

// Clamped before scaling because SDL_mixer takes a negative volume as a query and changes nothing.
// 0.5 gives 64 of 128.
int mixVolume(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

// pan -1 .. 1: the far side is turned down, the near side stays full.
void applyPan(int channel, float pan) {
    // With pan 0.5 the left side gets lround(127.5) = 128 and the right 255. pan must already lie
    // in -1..1 for both results to fit a Uint8.
    float left = pan > 0 ? 1.0f - pan : 1.0f;
    float right = pan < 0 ? 1.0f + pan : 1.0f;
    Mix_SetPanning(channel, Uint8(std::lround(left * 255)), Uint8(std::lround(right * 255)));
}

class SdlAudioBackend : public AudioBackend {
public:
    ~SdlAudioBackend() override {
        // open() cleans up after its own failures, so there is nothing to release unless it
        // succeeded.
        if (!opened_) return;
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        for (auto& c : chunks_) Mix_FreeChunk(c.second);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool open(int frequency, int channels) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            logError(kTag, "SDL audio cannot start: %s", SDL_GetError());
            return false;
        }
        int formats = Mix_Init(MIX_INIT_MP3);
        if (!(formats & MIX_INIT_MP3)) logError(kTag, "SDL_mixer has no MP3 support: %s", Mix_GetError());
        // The 2 is stereo output and 1024 the buffer in sample frames, about 23 ms at 44100 Hz;
        // `channels` is how many sounds can be mixed at once.
        if (Mix_OpenAudio(frequency, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            logError(kTag, "audio device cannot be opened: %s", Mix_GetError());
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        opened_ = true;
        owner_.assign(size_t(Mix_AllocateChannels(channels)), 0);
        log(kTag, "SDL_mixer open on driver \"%s\" with %zu channels", SDL_GetCurrentAudioDriver(), owner_.size());
        return true;
    }

    const char* name() const override { return "sdl2_mixer"; }

    bool playMusic(const std::string& fullPath, bool loop) override {
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        // Replaces the freed pointer even when loading fails (null), so neither the next call nor
        // the destructor frees it twice.
        music_ = Mix_LoadMUS(fullPath.c_str());
        if (!music_) {
            logError(kTag, "music \"%s\": %s", fullPath.c_str(), Mix_GetError());
            return false;
        }
        // Music counts plays, so 1 means once; Mix_PlayChannel counts repeats, so once is 0 there.
        if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) {
            logError(kTag, "music \"%s\": %s", fullPath.c_str(), Mix_GetError());
            return false;
        }
        Mix_VolumeMusic(mixVolume(musicVolume_));
        return true;
    }
    void stopMusic() override { Mix_HaltMusic(); }
    void pauseMusic() override { Mix_PauseMusic(); }
    void resumeMusic() override { Mix_ResumeMusic(); }
    // Mix_PlayingMusic stays true while the music is paused, hence the second test.
    bool isMusicPlaying() const override { return Mix_PlayingMusic() && !Mix_PausedMusic(); }
    void setMusicVolume(float volume) override {
        // Remembered so that playMusic can apply it to the next track.
        musicVolume_ = volume;
        Mix_VolumeMusic(mixVolume(volume));
    }

    bool preloadEffect(const std::string& fullPath) override { return chunk(fullPath) != nullptr; }

    void unloadEffect(const std::string& fullPath) override {
        auto it = chunks_.find(fullPath);
        if (it == chunks_.end()) return;
        // A chunk must not be freed while a channel plays it.
        for (size_t ch = 0; ch < owner_.size(); ++ch)
            if (Mix_GetChunk(int(ch)) == it->second) {
                Mix_HaltChannel(int(ch));
                owner_[ch] = 0;
            }
        Mix_FreeChunk(it->second);
        chunks_.erase(it);
    }

    bool playEffect(unsigned id, const std::string& fullPath, bool loop, float /*pitch: not supported*/,
                    float pan, float volume) override {
        Mix_Chunk* c = chunk(fullPath);
        if (!c) return false;
        // -1 picks the first free channel; when all are busy the call fails rather than cutting
        // off a playing sound.
        int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
        if (ch < 0) {
            logError(kTag, "effect \"%s\": no free channel (%s)", fullPath.c_str(), Mix_GetError());
            return false;
        }
        if (size_t(ch) >= owner_.size()) owner_.resize(size_t(ch) + 1, 0);
        // Replaces the id of the effect that finished here, which from then on is found on no
        // channel.
        owner_[size_t(ch)] = id;
        Mix_Volume(ch, mixVolume(volume));
        applyPan(ch, pan);
        return true;
    }

    void pauseEffect(unsigned id) override {
        if (int ch = channelOf(id); ch >= 0) Mix_Pause(ch);
    }
    void resumeEffect(unsigned id) override {
        if (int ch = channelOf(id); ch >= 0) Mix_Resume(ch);
    }
    void stopEffect(unsigned id) override {
        if (int ch = channelOf(id); ch >= 0) {
            Mix_HaltChannel(ch);
            owner_[size_t(ch)] = 0;
        }
    }
    void setEffectVolume(unsigned id, float volume) override {
        if (int ch = channelOf(id); ch >= 0) Mix_Volume(ch, mixVolume(volume));
    }
    bool isEffectActive(unsigned id) const override { return channelOf(id) >= 0; }

private:
    // The returned chunk stays owned by chunks_. A failed load is not cached, so the next request
    // tries the file, and logs, again.
    Mix_Chunk* chunk(const std::string& fullPath) {
        auto it = chunks_.find(fullPath);
        if (it != chunks_.end()) return it->second;
        Mix_Chunk* c = Mix_LoadWAV(fullPath.c_str());
        if (!c) {
            logError(kTag, "effect \"%s\": %s", fullPath.c_str(), Mix_GetError());
            return nullptr;
        }
        chunks_[fullPath] = c;
        return c;
    }

    // The channel still playing (or paused on) this effect; -1 when it has
    // finished or its channel was reused. A finished channel reads as not
    // playing, so no callback from the mixer's thread is needed.
    int channelOf(unsigned id) const {
        // 0 marks a channel without an owner, so it cannot serve as an effect id.
        if (id == 0) return -1;
        for (size_t ch = 0; ch < owner_.size(); ++ch)
            if (owner_[ch] == id) return Mix_Playing(int(ch)) ? int(ch) : -1;
        return -1;
    }

    bool opened_ = false;
    Mix_Music* music_ = nullptr;
    float musicVolume_ = 1.0f;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::vector<unsigned> owner_;  // effect id per channel (0 = none)
};

}  // namespace

std::unique_ptr<AudioBackend> createSdlAudioBackend(int frequency, int channels) {
    auto b = std::make_unique<SdlAudioBackend>();
    if (!b->open(frequency, channels)) return nullptr;
    return b;
}

}  // namespace eng
