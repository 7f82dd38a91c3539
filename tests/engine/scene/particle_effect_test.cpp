// Particle effects: reading the file, the motion of a particle, emission and
// its end, self-removal, repeatability under srand(), and the pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "engine/scene/particle_effect.h"
#include "tests/engine/scene/scene_fixture.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"

using namespace eng;
using namespace scenetest;

namespace {

// The step for each tick. At 60 frames a second, a rate of 60 is one birth per frame and 0.25 s is
// 15 frames, which is how the counts below are worked out.
constexpr float kFrame = 1.0f / 60.0f;

// Wraps the keys in a complete property list. The body is pasted in unescaped, so it must already
// be valid XML.
std::string plistOf(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

using testsupport::LogCapture;

// Adds to the scene fixture a folder for effect files and their picture. Tests about reading write
// a file and load it by name; tests about motion and pixels change a ParticleConfig from still()
// and pass it to make(), then add the effect to the scene themselves.
class ParticleTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Makes bare names such as "fx.plist" and "dot.png" resolve to the test's own folder.
        FileUtils::getInstance()->addSearchPath(dir.path());
        Image img(4, 4);
        for (auto& b : img.pixels) b = 255;
        // A fatal failure in SetUp() keeps the test body from running, so no test goes on without
        // its picture.
        ASSERT_TRUE(codec::savePng(img, dir / "dot.png"));
    }
    // Returns the bare name and not a path, so the result can go straight to
    // ParticleEffect::create(), which looks it up through the search path.
    std::string write(const std::string& name, const std::string& body) {
        dir.write(name, plistOf(body));
        return name;
    }
    // One still, opaque particle type: easy to see and to count.
    static ParticleConfig still() {
        // At 60 births a second and a life of half a second about 30 particles live at once, so
        // the cap of 100 is not reached unless a test changes these values.
        ParticleConfig c;
        c.texture = "dot.png";
        c.life = 0.5f;
        c.maxParticles = 100;
        c.emissionRate = 60;
        c.startSize = 10;
        return c;
    }
    // The texture is plain white, so the drawn colour is the particle's own. EXPECT is used
    // because the ASSERT macros need a function that returns void.
    RefPtr<ParticleEffect> make(const ParticleConfig& c) {
        RefPtr<ParticleEffect> e = ParticleEffect::createWithConfig(c, solidTexture(32, 32, kWhite));
        EXPECT_TRUE(e);
        return e;
    }
    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) Director::getInstance()->tick(kFrame);
    }
    testsupport::TempDir dir;
};

TEST_F(ParticleTest, ReadsTheDocumentedKeys) {
    std::string f = write("fx.plist",
                          "<key>texture</key><string>dot.png</string>"
                          "<key>duration</key><real>2.5</real>"
                          "<key>maxParticles</key><integer>7</integer>"
                          "<key>life</key><real>0.4</real>"
                          "<key>angle</key><real>45</real>"
                          "<key>gravityY</key><real>-60</real>"
                          "<key>positionVarianceX</key><real>6</real>"
                          "<key>startColor</key><array><real>1</real><real>0.5</real><real>0</real><real>1</real></array>"
                          "<key>endColor</key><array><real>0</real><real>0</real><real>1</real><real>0</real></array>"
                          "<key>positionType</key><string>relative</string>"
                          "<key>blendAdditive</key><true/>");
    RefPtr<ParticleEffect> e = ParticleEffect::create(f);
    ASSERT_TRUE(e);
    const ParticleConfig& c = e->getConfig();
    EXPECT_EQ(c.texture, "dot.png");
    EXPECT_FLOAT_EQ(c.durationSeconds, 2.5f);
    EXPECT_EQ(c.maxParticles, 7);
    // The file sets no emissionRate, so the rate is derived: 7 particles over 0.4 s is 17.5 a
    // second, which keeps the cap just filled.
    EXPECT_FLOAT_EQ(c.effectiveEmissionRate(), 7 / 0.4f) << "default rate: maxParticles / life";
    EXPECT_FLOAT_EQ(c.angle, 45);
    EXPECT_EQ(c.gravity, Vec2(0, -60));
    // The file gives one axis each of gravity and position variance; the other stays 0.
    EXPECT_EQ(c.positionVariance, Vec2(6, 0));
    EXPECT_EQ(c.startColor, (Color4F{1, 0.5f, 0, 1}));
    EXPECT_TRUE(c.hasEndColor);
    EXPECT_EQ(c.endColor, (Color4F{0, 0, 1, 0}));
    EXPECT_TRUE(c.positionRelative);
    EXPECT_TRUE(c.blendAdditive);
    // Untouched keys keep the documented defaults.
    EXPECT_FLOAT_EQ(c.startSize, 16);
    EXPECT_FLOAT_EQ(c.endSize, -1);
    EXPECT_FALSE(c.hasRotationEnd);
}

TEST_F(ParticleTest, BadFilesGiveNoEffectAndSayWhy) {
    struct Case {
        const char* name;
        std::string body;  // empty: the file is not written
        // A piece of text that must turn up in the log: the file's name, the missing key or the
        // picture's name.
        const char* logged;
    };
    const Case cases[] = {
        {"missing.plist", "", "missing.plist"},
        {"notexture.plist", "<key>life</key><real>1</real>", "no \"texture\""},
        {"nopicture.plist", "<key>texture</key><string>nowhere.png</string>", "nowhere.png"},
    };
    for (const Case& c : cases) {
        if (!c.body.empty()) write(c.name, c.body);
        // A fresh capture for each case, so a message from an earlier one can't satisfy this
        // check.
        LogCapture log;
        EXPECT_FALSE(ParticleEffect::create(c.name)) << c.name;
        EXPECT_TRUE(log.any(c.logged)) << c.name;
    }
    // Written directly, because write() would add the closing tags and turn this into a
    // well-formed file.
    dir.write("broken.plist", "<plist><dict><key>texture</key>");
    LogCapture log;
    EXPECT_FALSE(ParticleEffect::create("broken.plist"));
    EXPECT_TRUE(log.any("broken.plist"));
}

// Each known key is wrong in its own way: text for a number, a count of zero, a negative rate, a
// colour with one component, an unknown word. The effect still loads, and a bad key costs no more
// than its own value.
TEST_F(ParticleTest, WrongValuesKeepDefaultsAndUnknownKeysAreLogged) {
    std::string f = write("odd.plist",
                          "<key>texture</key><string>dot.png</string>"
                          "<key>life</key><string>long</string>"
                          "<key>maxParticles</key><integer>0</integer>"
                          "<key>emissionRate</key><real>-3</real>"
                          "<key>startColor</key><array><real>1</real></array>"
                          "<key>positionType</key><string>sideways</string>"
                          "<key>lifeSpan</key><real>3</real>");
    LogCapture log;
    RefPtr<ParticleEffect> e = ParticleEffect::create(f);
    ASSERT_TRUE(e);
    const ParticleConfig& c = e->getConfig();
    EXPECT_FLOAT_EQ(c.life, 1);
    EXPECT_EQ(c.maxParticles, 50);
    // Derived from two defaults, 50 particles over a life of 1 s, since the negative rate was
    // refused.
    EXPECT_FLOAT_EQ(c.effectiveEmissionRate(), 50);
    EXPECT_EQ(c.startColor, Color4F::white());
    EXPECT_FALSE(c.positionRelative);
    // The quotes are part of the search text: without them, "life" would also be found in the line
    // about "lifeSpan".
    for (const char* key : {"\"life\"", "\"maxParticles\"", "\"emissionRate\"", "\"startColor\"", "\"positionType\"",
                            "\"lifeSpan\""})
        EXPECT_TRUE(log.any(key)) << key;
}

TEST_F(ParticleTest, TheGamesSparkleFileLoads) {
    // Reads the real resource from the source tree, so the build must define DS_SOURCE_DIR.
    FileUtils::getInstance()->addSearchPath(std::string(DS_SOURCE_DIR) + "/res");
    LogCapture log;
    RefPtr<ParticleEffect> e = ParticleEffect::create("particle.plist");
    ASSERT_TRUE(e);
    // An empty log means the file has no unknown key and no refused value, as both are logged.
    EXPECT_TRUE(log.lines().empty()) << log.dump();
    EXPECT_GT(e->getConfig().durationSeconds, 0) << "the sparkle stops by itself";
}

TEST_F(ParticleTest, AParticleMovesByItsSpeedAndGravity) {
    ParticleConfig c = still();
    c.emissionRate = 60;  // one birth in the first frame
    // With a cap of one, index 0 is the same particle in both frames.
    c.maxParticles = 1;
    c.life = 10;
    c.angle = 0;
    c.speed = 60;
    c.gravity = {0, -120};
    RefPtr<ParticleEffect> e = make(c);
    e->setPosition(100, 200);
    scene->addChild(e);
    tick();
    ASSERT_EQ(e->getParticleCount(), 1u);
    // A particle does not move in the frame of its birth; its first step comes with the next tick.
    EXPECT_EQ(e->getParticles()[0].position, Vec2(100, 200)) << "born at the emitter";
    tick();
    // v += g dt, then p += v dt.
    const ParticleEffect::Particle& p = e->getParticles()[0];
    // Gravity changes the speed before the speed moves the particle. One frame gives y speed -120
    // / 60 = -2 and then y = 200 - 2 / 60; moving first would leave y at 200.
    EXPECT_NEAR(p.velocity.x, 60, 1e-4);
    EXPECT_NEAR(p.velocity.y, -2, 1e-4);
    EXPECT_NEAR(p.position.x, 101, 1e-4);
    EXPECT_NEAR(p.position.y, 200 - 2.0f / 60, 1e-4);
}

TEST_F(ParticleTest, EmitsAtItsRateUpToTheCap) {
    ParticleConfig c = still();
    c.life = 10;
    c.emissionRate = 30;
    c.maxParticles = 12;
    RefPtr<ParticleEffect> e = make(c);
    scene->addChild(e);
    // The rate of 30 is half a birth per frame. If the fraction were dropped each time, nothing
    // would ever be born. A life of 10 s keeps deaths out of the count.
    tick(20);  // a third of a second: 10 births (fractions carry over)
    EXPECT_EQ(e->getParticleCount(), 10u);
    tick(60);
    EXPECT_EQ(e->getParticleCount(), 12u) << "births beyond the cap are skipped";
}

TEST_F(ParticleTest, AHugeRateFillsTheCapWithoutStallingTheFrame) {
    // More births fall due in one frame than a float can count down one by one.
    ParticleConfig c = still();
    c.life = 10;
    // About 1.7e10 births fall due per frame. Above 16777216 a float no longer changes when 1 is
    // subtracted, so a loop counting down that way would not end.
    c.emissionRate = 1e12f;
    c.maxParticles = 12;
    RefPtr<ParticleEffect> e = make(c);
    scene->addChild(e);
    tick();
    EXPECT_EQ(e->getParticleCount(), 12u);
    // Later frames owe births too while the cap is already full, and must get through as quickly.
    tick(3);
    EXPECT_EQ(e->getParticleCount(), 12u);
}

// Follows one effect through three stages: emitting, emptying and finished. The separate holder
// lets the test see whether the effect is still attached, and both settings must finish alike.
TEST_F(ParticleTest, EndsAfterItsDurationAndRemovesItselfWhenAsked) {
    for (bool autoRemove : {true, false}) {
        ParticleConfig c = still();
        c.durationSeconds = 0.25f;
        c.life = 0.2f;
        RefPtr<ParticleEffect> e = make(c);
        e->setAutoRemoveOnFinish(autoRemove);
        RefPtr<Node> holder = Node::create();
        scene->addChild(holder);
        holder->addChild(e);
        tick(10);
        EXPECT_TRUE(e->isActive());
        EXPECT_GT(e->getParticleCount(), 0u);
        tick(6);  // 16 frames > 0.25 s: no more births
        EXPECT_FALSE(e->isActive());
        EXPECT_FALSE(e->isFinished()) << "the last particles still live";
        EXPECT_EQ(e->getParent(), holder.get());
        // Births stop at about frame 15 and a life of 0.2 s is 12 frames, so the last particle is
        // gone by about frame 27; this checks at frame 29.
        tick(13);  // the last birth was at most 0.25 s ago; life 0.2 s
        EXPECT_TRUE(e->isFinished());
        EXPECT_EQ(e->getParticleCount(), 0u);
        if (autoRemove) {
            EXPECT_EQ(e->getParent(), nullptr);
            EXPECT_EQ(holder->getChildrenCount(), 0u);
        } else {
            EXPECT_EQ(e->getParent(), holder.get());
        }
        // Clears the scene for the second pass, taking along the effect that did not remove
        // itself.
        holder->removeFromParent();
    }
}

// The effect takes itself out of the tree during its own update, and that drops the last reference
// while its code may still be running. Emission and life are 3 frames each, so 20 frames are
// ample.
TEST_F(ParticleTest, SelfRemovalSurvivesTheLastReferenceGoing) {
    ParticleConfig c = still();
    c.durationSeconds = 0.05f;
    c.life = 0.05f;
    {
        RefPtr<ParticleEffect> e = make(c);
        e->setAutoRemoveOnFinish(true);
        scene->addChild(e);
    }  // only the tree holds it now
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    tick(20);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

// The emitter jumps between two births, which separates the two position types: a free particle
// keeps its world position, a relative one keeps its offset from the emitter.
TEST_F(ParticleTest, MovingTheEmitterMovesTheBirthsAndFreeParticlesStay) {
    for (bool relative : {false, true}) {
        ParticleConfig c = still();
        c.life = 10;
        c.emissionRate = 60;
        c.positionRelative = relative;
        RefPtr<ParticleEffect> e = make(c);
        e->setPosition(100, 100);
        scene->addChild(e);
        tick();
        ASSERT_EQ(e->getParticleCount(), 1u);
        e->setPosition(500, 300);
        tick();
        ASSERT_EQ(e->getParticleCount(), 2u);
        render();
        // The newborn is at the emitter either way; the older one stays in
        // the world when free and follows the emitter when relative.
        EXPECT_TRUE(pixelNear(500.5f, 300.5f, kWhite, 0)) << "relative " << relative;
        // White at the old place is expected just for free particles. A relative one was born at
        // offset zero, so it now lies under the newborn at the new place.
        EXPECT_EQ(pixelNear(100.5f, 100.5f, kWhite, 0), !relative) << "relative " << relative;
        // Otherwise this pass's particles would still be on the screen in the next one.
        e->removeFromParent();
    }
}

TEST_F(ParticleTest, DrawsEachParticleAsItsPictureInItsColourAndSize) {
    ParticleConfig c = still();
    c.life = 10;
    c.startSize = 20;
    c.startColor = {1, 0, 0, 1};
    c.maxParticles = 1;
    RefPtr<ParticleEffect> e = make(c);
    e->setPosition(300, 300);
    scene->addChild(e);
    tick();
    render();
    // A size of 20 reaches 10 from the centre: 6.5 away is covered, 12.5 away is not.
    EXPECT_TRUE(pixelNear(300.5f, 300.5f, kRed, 0));
    EXPECT_TRUE(pixelNear(306.5f, 306.5f, kRed, 0));
    EXPECT_TRUE(pixelNear(312.5f, 300.5f, kBlack, 0)) << "diameter 20";

    // Half way through its life it is half way to its end size and colour.
    ParticleConfig fading = c;
    fading.life = 1;
    fading.endSize = 10;
    // Set by hand because this config does not come from a file, where the endColor key sets it.
    fading.hasEndColor = true;
    fading.endColor = {0, 0, 1, 0};
    e->removeFromParent();
    RefPtr<ParticleEffect> f = make(fading);
    f->setPosition(300, 300);
    scene->addChild(f);
    tick(31);  // born in the first frame: 0.5 s old
    ASSERT_EQ(f->getParticleCount(), 1u);
    EXPECT_NEAR(f->getParticles()[0].size(), 15, 0.01);
    render();
    Color4B mid = pixelAt(300.5f, 300.5f);
    // Halfway, red, blue and alpha are each 0.5, so over black a channel is 0.5 * 0.5 * 255, about
    // 64. The size is (20 + 10) / 2 = 15, so the pixel 9.5 from the centre stays black.
    EXPECT_NEAR(mid.r, 64, 2) << str(mid);  // (0.5 red, 0.5 blue) at alpha 0.5 over black
    EXPECT_NEAR(mid.b, 64, 2) << str(mid);
    EXPECT_TRUE(pixelNear(309.5f, 300.5f, kBlack, 0)) << "size 15 now";
}

TEST_F(ParticleTest, AdditiveBlendingAddsToWhatIsBelow) {
    RefPtr<Sprite> ground = Sprite::createWithTexture(solidTexture(100, 100, {0, 0, 200, 255}));
    ground->setPosition(300, 300);
    // Added before the effect with the same z-order, so it is drawn beneath it.
    scene->addChild(ground);
    ParticleConfig c = still();
    c.life = 10;
    c.startColor = {1, 0, 0, 1};
    c.maxParticles = 1;
    c.blendAdditive = true;
    RefPtr<ParticleEffect> e = make(c);
    e->setPosition(300, 300);
    scene->addChild(e);
    tick();
    render();
    EXPECT_TRUE(pixelNear(300.5f, 300.5f, {255, 0, 200, 255}, 0)) << "red added onto blue";
    c.blendAdditive = false;
    // The first effect must go, or its red would still be in the picture when normal blending is
    // checked.
    e->removeFromParent();
    RefPtr<ParticleEffect> n = make(c);
    n->setPosition(300, 300);
    scene->addChild(n);
    tick();
    render();
    EXPECT_TRUE(pixelNear(300.5f, 300.5f, kRed, 0)) << "normal blending covers";
}

// Spreads life, angle, speed, place and colour, so the particles depend on the random numbers in
// several ways. Positions are compared exactly, without a tolerance.
TEST_F(ParticleTest, RepeatsExactlyAfterTheSameSeed) {
    ParticleConfig c = still();
    c.life = 2;
    c.lifeVariance = 0.5f;
    c.angleVariance = 180;
    c.speed = 40;
    c.speedVariance = 20;
    c.positionVariance = {6, 6};
    c.startColorVariance = {0.2f, 0.2f, 0.2f, 0};
    auto run = [&](unsigned seed) {
        // Seeding comes before the effect is made, so random numbers drawn at creation or later
        // belong to the same sequence.
        std::srand(seed);
        RefPtr<ParticleEffect> e = make(c);
        scene->addChild(e);
        // 40 frames are about 0.67 s, less than the shortest life of 1.5 s, so no particle has
        // died and the list holds each birth so far.
        tick(40);
        std::vector<Vec2> where;
        for (const auto& p : e->getParticles()) where.push_back(p.position);
        e->removeFromParent();
        return where;
    };
    // The runs happen from left to right, and each seeds anew, so the second starts where the
    // first did. The different result for seed 8 shows that the seed matters; fixed positions
    // would pass the equality check too.
    std::vector<Vec2> a = run(7), b = run(7), other = run(8);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
}

}  // namespace
