// The audio facade over the headless backend: what plays, at what volume,
// paused or not, and when one-shot effects are over.
#include <gtest/gtest.h>

#include "engine/audio/audio_engine.h"
#include "engine/audio/headless_audio.h"
#include "tests/engine/input/furniture_fixture.h"

using namespace eng;
using namespace furniture_test;

namespace {

// Tests drive the AudioEngine singleton and then inspect what the headless backend recorded. Time
// passes only when a test calls seconds(), so lengths can be checked without real waiting.
class AudioTest : public FurnitureTest {
protected:
    void SetUp() override {
        // The base set-up runs first because it puts the asset folder on the search path, which is
        // how the relative names used below are found.
        FurnitureTest::SetUp();
        assets.write("sounds/half.wav", makeWav(0.5));
        assets.write("sounds/jingle.mp3", makeMp3(100));  // 100 * 1152 / 44100 = 2.612 s
        assets.write("sounds/noise.bin", "not a sound at all");
        audio = AudioEngine::getInstance();
        headless = dynamic_cast<HeadlessAudioBackend*>(audio->getBackend());
        // A fatal failure here makes gtest skip the test body, so no test dereferences a null
        // headless.
        ASSERT_NE(headless, nullptr) << "headless is the default backend";
    }
    // Advances the engine in steps of 1/60 s. int() cuts off the fraction, so the added 0.5 keeps
    // a product just under a whole number from losing a frame: 0.4 s gives 24 updates, 10 s gives
    // 600.
    void seconds(double s) {
        for (int i = 0; i < int(s * 60 + 0.5); ++i) audio->update(1.0f / 60);
    }
    AudioEngine* audio = nullptr;
    // Not owned: it points at the engine's backend as of SetUp. After a setBackend() call, ask the
    // engine for the current one instead.
    HeadlessAudioBackend* headless = nullptr;
};

// A negative length is the answer both for a file that is no known sound and for one that does not
// exist.
TEST_F(AudioTest, DurationsAreReadFromWavHeadersAndMp3Frames) {
    EXPECT_NEAR(HeadlessAudioBackend::readDurationSeconds(assets / "sounds/half.wav"), 0.5, 1e-3);
    // 115200 samples at 44100 Hz. makeMp3 puts an ID3v2 tag before the first frame, so the reader
    // has to get past it without counting it.
    EXPECT_NEAR(HeadlessAudioBackend::readDurationSeconds(assets / "sounds/jingle.mp3"), 100 * 1152 / 44100.0,
                1e-6);
    EXPECT_LT(HeadlessAudioBackend::readDurationSeconds(assets / "sounds/noise.bin"), 0);
    EXPECT_LT(HeadlessAudioBackend::readDurationSeconds(assets / "sounds/none.wav"), 0);
}

TEST_F(AudioTest, BackgroundMusicLoopsAtItsVolumeUntilStopped) {
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 1.0f);
    audio->playBackgroundMusic("sounds/jingle.mp3", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    // The backend receives the full path found through the search path, not the relative name the
    // caller passed.
    EXPECT_EQ(headless->music().path, assets / "sounds/jingle.mp3");
    EXPECT_TRUE(headless->music().loop);

    // Pairs of the volume set and the volume expected: values are clamped to 0..1, so 1.7 becomes
    // 1 and -2 becomes 0. The last pair leaves the music at volume 0 for the check after the loop.
    const std::vector<std::pair<float, float>> volumes = {{0.25f, 0.25f}, {0.0f, 0.0f}, {1.7f, 1.0f}, {-2.0f, 0.0f}};
    for (auto [set, expected] : volumes) {
        audio->setBackgroundMusicVolume(set);
        EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), expected) << set;
        EXPECT_FLOAT_EQ(headless->music().volume, expected) << set;
    }
    // Volume 0 is silence, not a stop: the music keeps running.
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    // Ten seconds is more than three passes of the 2.612 s jingle, so only looping music can still
    // be playing.
    seconds(10);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    // Paused music counts as not playing, whereas a paused effect still counts as active.
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

TEST_F(AudioTest, EffectKeepsItsParametersAndFollowsTheEffectsVolume) {
    // The last two arguments are the pan and the gain, read back below as e->pan and e->volume.
    unsigned id = audio->playEffect("sounds/jingle.mp3", false, 1.0f, -0.5f, 0.5f);
    ASSERT_NE(id, 0u);
    const auto* e = headless->effect(id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->path, assets / "sounds/jingle.mp3");
    EXPECT_FALSE(e->loop);
    EXPECT_FLOAT_EQ(e->pan, -0.5f);
    EXPECT_FLOAT_EQ(e->volume, 0.5f) << "gain times the effects volume";
    audio->setEffectsVolume(0);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.0f);
    EXPECT_FLOAT_EQ(headless->effect(id)->volume, 0.0f) << "applies to what already plays";
    unsigned silent = audio->playEffect("sounds/jingle.mp3");
    EXPECT_FLOAT_EQ(headless->effect(silent)->volume, 0.0f);
    audio->setEffectsVolume(1);
    // The gain is remembered apart from the effects volume. Had the volume 0 overwritten it, this
    // effect could not come back to 0.5 * 1, nor the other to its default gain of 1.
    EXPECT_FLOAT_EQ(headless->effect(id)->volume, 0.5f);
    EXPECT_FLOAT_EQ(headless->effect(silent)->volume, 1.0f);
    EXPECT_NE(id, silent);
}

TEST_F(AudioTest, OneShotEffectsEndAfterTheirLengthLoopsAndPausedOnesDoNot) {
    unsigned once = audio->playEffect("sounds/half.wav");
    unsigned looped = audio->playEffect("sounds/half.wav", true);
    unsigned paused = audio->playEffect("sounds/half.wav");
    // Paused before any time has passed, so its whole 0.5 s is still to come when it resumes.
    audio->pauseEffect(paused);
    EXPECT_TRUE(headless->effect(paused)->paused);
    // 24 updates, still short of the 0.5 s length; the next 12 bring the total to 0.6 s and past
    // it.
    seconds(0.4);
    EXPECT_TRUE(audio->isEffectActive(once));
    seconds(0.2);
    EXPECT_FALSE(audio->isEffectActive(once));
    EXPECT_TRUE(audio->isEffectActive(looped));
    EXPECT_TRUE(audio->isEffectActive(paused));
    audio->resumeEffect(paused);
    EXPECT_FALSE(headless->effect(paused)->paused);
    // Counted from the resume: 0.6 s covers the full 0.5 s the paused effect had left, while the
    // loop goes on.
    seconds(0.6);
    EXPECT_FALSE(audio->isEffectActive(paused));
    EXPECT_TRUE(audio->isEffectActive(looped));

    // A sound whose length cannot be read is over at once unless it loops.
    unsigned unknown = audio->playEffect("sounds/noise.bin");
    // The file exists, so the call returns a real id even though the sound is over at once. Id 0
    // is kept for files that are not found.
    EXPECT_NE(unknown, 0u);
    EXPECT_FALSE(audio->isEffectActive(unknown));
    unsigned unknownLoop = audio->playEffect("sounds/noise.bin", true);
    seconds(5);
    EXPECT_TRUE(audio->isEffectActive(unknownLoop));
}

TEST_F(AudioTest, PauseResumeAndStopByIdAndAll) {
    unsigned a = audio->playEffect("sounds/jingle.mp3", true);
    unsigned b = audio->playEffect("sounds/jingle.mp3", true);
    unsigned c = audio->playEffect("sounds/jingle.mp3", true);
    audio->pauseEffect(b);
    EXPECT_FALSE(headless->effect(a)->paused);
    EXPECT_TRUE(headless->effect(b)->paused);
    audio->pauseAllEffects();
    // b is left out because it was already paused on its own before the call for all.
    EXPECT_TRUE(headless->effect(a)->paused && headless->effect(c)->paused);
    audio->resumeAllEffects();
    // Resuming all also resumes b, which was paused by its own id: no separate memory of single
    // pauses survives.
    EXPECT_FALSE(headless->effect(a)->paused || headless->effect(b)->paused || headless->effect(c)->paused);
    audio->stopEffect(a);
    EXPECT_FALSE(audio->isEffectActive(a));
    // The backend can still look up a stopped effect by its id, with the stopped flag set,
    // although the engine no longer reports it as active.
    EXPECT_TRUE(headless->effect(a)->stopped);
    EXPECT_TRUE(audio->isEffectActive(b));
    audio->stopAllEffects();
    EXPECT_TRUE(headless->activeEffects().empty());
    // Ids of stopped effects are dead: using them does nothing.
    audio->resumeEffect(b);
    audio->pauseEffect(9999);
    EXPECT_FALSE(audio->isEffectActive(b));
}

TEST_F(AudioTest, MissingFilesPlayNothingAndAreLogged) {
    // 0 means "not played", so callers can keep the result and pass it on without checking it.
    EXPECT_EQ(audio->playEffect("sounds/missing.mp3"), 0u);
    audio->playBackgroundMusic("sounds/missing-music.mp3", true);
    audio->preloadEffect("sounds/missing-too.wav");
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // The backend holds no entry at all for a missing file, not even one that has already ended.
    EXPECT_TRUE(headless->effects().empty());
    EXPECT_EQ(logs.count({"sounds/missing.mp3", "not found"}), 1u) << logs.dump();
    EXPECT_EQ(logs.count({"sounds/missing-music.mp3", "not found"}), 1u);
    EXPECT_EQ(logs.count({"sounds/missing-too.wav", "not found"}), 1u);
    // Calls with the "not played" id are harmless.
    audio->stopEffect(0);
    audio->pauseEffect(0);
    EXPECT_FALSE(audio->isEffectActive(0));
}

// Little-endian bytes of a RIFF file built chunk by chunk.
struct Riff {
    // The bytes so far. Each method returns *this, so a chain can start from a temporary; reading
    // .d at its end copies the bytes before that temporary is destroyed.
    std::vector<uint8_t> d;
    Riff& tag(const char* t) {
        // Takes exactly four characters without the terminator, which is why "fmt " needs its
        // trailing space.
        d.insert(d.end(), t, t + 4);
        return *this;
    }
    Riff& u32(uint32_t v) {
        // Lowest byte first: u32(12) appends 0C 00 00 00.
        for (int i = 0; i < 4; ++i) d.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Riff& u16(uint16_t v) {
        d.push_back(uint8_t(v));
        d.push_back(uint8_t(v >> 8));
        return *this;
    }
    Riff& cut(size_t n) {
        d.resize(d.size() - n);
        return *this;
    }
};

// Damaged WAV files are bounded in every read and end in one line: a chunk
// size near 4 GB once wrapped the next chunk's position back to the start
// (a hang at the first click), a cut "fmt " chunk was read 2 bytes past the end.
TEST_F(AudioTest, DamagedWavFilesAreOneLineAndPlayNothing) {
    // Each case pairs the bytes with a piece of the expected message. In the first, the chunk's
    // contents start at 20, and 20 + 0xFFFFFFF8 is 12 in 32 bits: the start of the same chunk
    // again. In the second, the odd size is padded to 2^32, which wraps to 0 and would lead
    // straight to the "data" tag at 20.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* damage;
    } cases[] = {
        {"20 bytes, a chunk of 0xFFFFFFF8 bytes", Riff().tag("RIFF").u32(12).tag("WAVE").tag("junk").u32(0xFFFFFFF8).d,
         "ends before a \"data\" chunk"},
        {"an odd chunk of 0xFFFFFFFF bytes", Riff().tag("RIFF").u32(12).tag("WAVE").tag("LIST").u32(0xFFFFFFFF).tag("data").d,
         "ends before a \"data\" chunk"},
        // Its byte rate 0 sends the reader to the block size, beyond the end.
        {"32 bytes, the fmt chunk cut", Riff().tag("RIFF").u32(24).tag("WAVE").tag("fmt ").u32(16).u16(1).u16(2).u32(22050).u32(0).d,
         "\"fmt \" chunk is cut short"},
        {"a fmt chunk too small for its fields",
         Riff().tag("RIFF").u32(40).tag("WAVE").tag("fmt ").u32(8).u16(1).u16(2).u32(22050).tag("data").u32(4).u32(0).d,
         "\"fmt \" chunk is cut short"},
        {"data before any fmt", Riff().tag("RIFF").u32(20).tag("WAVE").tag("data").u32(4).u32(0).d, "no usable \"fmt \""},
        {"only the RIFF header", Riff().tag("RIFF").u32(4).tag("WAVE").d, "ends before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string damage;
        // The parser is checked on the bare bytes first, so a failure here is told apart from one
        // in the player below.
        EXPECT_LT(HeadlessAudioBackend::soundLengthSeconds(c.bytes.data(), c.bytes.size(), &damage), 0);
        EXPECT_NE(damage.find(c.damage), std::string::npos) << damage;

        // Through the player: one line naming the file, nothing plays, not
        // even as a loop, and the next sounds still do.
        const std::string name = std::string("sounds/damaged-") + std::to_string(&c - cases) + ".wav";
        assets.write(name, c.bytes);
        // Drops the lines of earlier cases, so the counts below cover this file alone.
        logs.clear();
        const unsigned once = audio->playEffect(name);
        // Unlike noise.bin, whose length is merely unknown, a damaged WAV must not stay active as
        // a loop. This second play must not add a second log line either.
        const unsigned looped = audio->playEffect(name, true);
        EXPECT_FALSE(audio->isEffectActive(once));
        EXPECT_FALSE(audio->isEffectActive(looped));
        EXPECT_EQ(logs.count({name, "is damaged", c.damage, "plays nothing"}), 1u) << logs.dump();
        EXPECT_EQ(logs.errors().size(), 1u) << logs.dump();
        EXPECT_TRUE(audio->isEffectActive(audio->playEffect("sounds/half.wav")));
    }
    // A sound cut inside its data is not damaged: it is as long as what it holds.
    std::vector<uint8_t> cut = makeWav(0.5);
    // 44 header bytes plus a tenth of a second: 22050 frames of 4 bytes make 88200 bytes per
    // second, so 8820 remain. The header still claims 0.5 s, but the bytes present decide.
    cut.resize(44 + 22050 * 4 / 10);
    std::string damage;
    EXPECT_NEAR(HeadlessAudioBackend::soundLengthSeconds(cut.data(), cut.size(), &damage), 0.1, 1e-3);
    EXPECT_EQ(damage, "");
}

TEST_F(AudioTest, ReplacingTheBackendStopsWhatPlayedAndKeepsTheVolumes) {
    audio->setBackgroundMusicVolume(0.3f);
    audio->setEffectsVolume(0.6f);
    audio->playBackgroundMusic("sounds/jingle.mp3", true);
    unsigned id = audio->playEffect("sounds/half.wav", true);
    // Ownership of the new backend goes to the engine. From here on the test asks for the backend
    // again and leaves the fixture's headless pointer alone.
    audio->setBackend(std::make_unique<HeadlessAudioBackend>());
    auto* fresh = dynamic_cast<HeadlessAudioBackend*>(audio->getBackend());
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(audio->isEffectActive(id));
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // The volume reaches the new backend before any music is started on it.
    EXPECT_FLOAT_EQ(fresh->music().volume, 0.3f);
    unsigned next = audio->playEffect("sounds/half.wav");
    // The default gain of 1 times the effects volume of 0.6 set on the earlier backend.
    EXPECT_FLOAT_EQ(fresh->effect(next)->volume, 0.6f);
}

}  // namespace
