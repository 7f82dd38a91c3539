/*
 * Passes the audio engine's calls on to functions written in JavaScript, one for one. The C++ side
 * keeps no state: what is playing, paused or loaded is known only beyond those functions, and the
 * queries ask there each time. Truth values cross the border as ints, where anything but 0 means
 * true.
 */
#include "host/web/web_audio.h"

#include <string>

#include "engine/base/log.h"

// host/web/web_library.js
extern "C" {
// C linkage keeps these names unmangled, so they can be matched with the JavaScript library. The
// C++ compiler cannot compare the two halves: change a signature on both sides together.
int ds_audio_play_music(const char* path, int loop);
void ds_audio_stop_music();
void ds_audio_pause_music();
void ds_audio_resume_music();
int ds_audio_music_playing();
void ds_audio_music_volume(float volume);
int ds_audio_preload(const char* path);
void ds_audio_unload(const char* path);
int ds_audio_play_effect(unsigned id, const char* path, int loop, float pitch, float pan, float volume);
void ds_audio_pause_effect(unsigned id);
void ds_audio_resume_effect(unsigned id);
void ds_audio_stop_effect(unsigned id);
void ds_audio_effect_volume(unsigned id, float volume);
int ds_audio_effect_active(unsigned id);
}

namespace host {

namespace {

class WebAudioBackend : public eng::AudioBackend {
public:
    const char* name() const override { return "webaudio"; }

    bool playMusic(const std::string& fullPath, bool loop) override {
        // The pointer is good only while fullPath lives, so the text must be read during the call,
        // not later when decoding ends. The same goes for the other calls that pass a path.
        return ds_audio_play_music(fullPath.c_str(), loop) != 0;
    }
    void stopMusic() override { ds_audio_stop_music(); }
    void pauseMusic() override { ds_audio_pause_music(); }
    void resumeMusic() override { ds_audio_resume_music(); }
    bool isMusicPlaying() const override { return ds_audio_music_playing() != 0; }
    void setMusicVolume(float volume) override { ds_audio_music_volume(volume); }

    bool preloadEffect(const std::string& fullPath) override { return ds_audio_preload(fullPath.c_str()) != 0; }
    void unloadEffect(const std::string& fullPath) override { ds_audio_unload(fullPath.c_str()); }
    // The caller picks the id, and the later calls for this effect name it by that id alone.
    bool playEffect(unsigned id, const std::string& fullPath, bool loop, float pitch, float pan,
                    float volume) override {
        return ds_audio_play_effect(id, fullPath.c_str(), loop, pitch, pan, volume) != 0;
    }
    void pauseEffect(unsigned id) override { ds_audio_pause_effect(id); }
    void resumeEffect(unsigned id) override { ds_audio_resume_effect(id); }
    void stopEffect(unsigned id) override { ds_audio_stop_effect(id); }
    void setEffectVolume(unsigned id, float volume) override { ds_audio_effect_volume(id, volume); }
    bool isEffectActive(unsigned id) const override { return ds_audio_effect_active(id) != 0; }
};

}  // namespace

// The caller owns the object. A second one would drive the same JavaScript functions, not a
// separate player.
std::unique_ptr<eng::AudioBackend> createWebAudioBackend() { return std::make_unique<WebAudioBackend>(); }

}  // namespace host
