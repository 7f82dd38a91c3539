// The SDL2_mixer backend really plays: with SDL's disk driver the mixed output
// lands in a file, which must hold the sound's samples.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine/audio/audio_engine.h"
#include "engine/audio/sdl_audio.h"
#include "tests/engine/input/furniture_fixture.h"

using namespace eng;
using namespace furniture_test;

namespace {

// These tests run in real time: the mixer plays while the test sleeps, and the disk file is judged
// once the engine has been reset.
class SdlAudioTest : public FurnitureTest {
protected:
    void SetUp() override {
        FurnitureTest::SetUp();
        assets.write("sounds/tone.wav", makeWav(0.3));
        // Inside the test's own asset folder, so no test reads samples that another one left
        // behind.
        diskFile = assets / "mixed.raw";
        // Set before SDL's audio starts; the test runner's default is "dummy".
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", diskFile.c_str(), 1);
        // The disk driver waits this many milliseconds after each buffer instead of the buffer's
        // playing time, so output may run faster than real time.
        setenv("SDL_DISKAUDIODELAY", "5", 1);
    }
    void TearDown() override {
        AudioEngine::reset();  // closes the device before the folder goes
        // The environment belongs to the whole process, so the runner's default goes back for the
        // tests that follow.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        FurnitureTest::TearDown();
    }
    // Largest absolute 16-bit sample written to the disk file so far.
    int loudestSample() const {
        // A missing or empty file gives 0. An upper bound on the result therefore also passes when
        // nothing was written; only a lower bound proves output.
        std::ifstream in(diskFile, std::ios::binary);
        int loudest = 0;
        int16_t s = 0;
        while (in.read(reinterpret_cast<char*>(&s), sizeof s)) loudest = std::max(loudest, std::abs(int(s)));
        return loudest;
    }
    static void waitSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }
    std::string diskFile;
};

TEST_F(SdlAudioTest, EffectSamplesReachTheDevice) {
    auto backend = createSdlAudioBackend();
    // The factory returns an empty pointer when the device cannot be opened, and the log then
    // tells why.
    ASSERT_TRUE(backend) << logs.dump();
    EXPECT_STREQ(backend->name(), "sdl2_mixer");
    EXPECT_EQ(logs.count({"driver \"disk\""}), 1u) << logs.dump();
    AudioEngine* audio = AudioEngine::getInstance();
    // The engine owns the backend from here; the local pointer is empty after the move.
    audio->setBackend(std::move(backend));

    unsigned id = audio->playEffect("sounds/tone.wav", false, 1.0f, 0.0f, 1.0f);
    ASSERT_NE(id, 0u) << logs.dump();
    EXPECT_TRUE(audio->isEffectActive(id));
    waitSeconds(0.8);
    EXPECT_FALSE(audio->isEffectActive(id)) << "a 0.3 s sound is over after 0.8 s";
    // Must come before loudestSample(), or samples still buffered would be missing from the file.
    // TearDown resets again, so reset() has to bear two calls in a row.
    AudioEngine::reset();  // flush and close the disk file
    // The source wave swings between -12000 and 12000, so 3000 is far from silence yet leaves room
    // for a quieter mix.
    EXPECT_GT(loudestSample(), 3000) << "the square wave was mixed into the output";
}

// The game's own sounds are MP3: the mixer must decode them, not only WAV.
TEST_F(SdlAudioTest, TheGamesMp3ClickReachesTheDevice) {
    // btn.mp3 is not among the files made by the fixture; it comes from the source tree's res
    // folder.
    FileUtils::getInstance()->addSearchPath(std::string(DS_SOURCE_DIR) + "/res");
    auto backend = createSdlAudioBackend();
    ASSERT_TRUE(backend) << logs.dump();
    AudioEngine* audio = AudioEngine::getInstance();
    audio->setBackend(std::move(backend));
    unsigned id = audio->playEffect("sounds/btn.mp3");
    ASSERT_NE(id, 0u) << logs.dump();
    waitSeconds(0.5);
    EXPECT_FALSE(audio->isEffectActive(id)) << "the 0.09 s click is over";
    AudioEngine::reset();
    EXPECT_GT(loudestSample(), 1000) << "the decoded click was mixed into the output";
}

TEST_F(SdlAudioTest, SilencedPausedAndStoppedEffects) {
    auto backend = createSdlAudioBackend();
    ASSERT_TRUE(backend) << logs.dump();
    AudioEngine* audio = AudioEngine::getInstance();
    audio->setBackend(std::move(backend));

    // Set before the first sound starts, since even a brief louder start would show in the peak
    // checked at the end.
    audio->setEffectsVolume(0);
    unsigned looped = audio->playEffect("sounds/tone.wav", true);
    ASSERT_NE(looped, 0u);
    audio->pauseEffect(looped);
    EXPECT_TRUE(audio->isEffectActive(looped)) << "paused is not over";
    audio->resumeEffect(looped);
    // Longer than the 0.3 s tone, so a sound that did not loop would be over.
    waitSeconds(0.5);
    EXPECT_TRUE(audio->isEffectActive(looped)) << "a looping sound goes on";
    audio->stopAllEffects();
    EXPECT_FALSE(audio->isEffectActive(looped));

    audio->setBackgroundMusicVolume(0);
    audio->playBackgroundMusic("sounds/tone.wav", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying()) << "volume 0 is silence, not a stop";
    waitSeconds(0.2);
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    AudioEngine::reset();
    // The file collects the whole test, so this one peak covers both the looped effect and the
    // music.
    EXPECT_LT(loudestSample(), 50) << "everything played at volume 0";
}

}  // namespace
