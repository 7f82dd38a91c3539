// The splash, in virtual time with the real assets: what it builds, the show
// that the logo timeline's "123" starts (the paper bursts, the wobbling name,
// the two voice-overs), the background loading, when the scene leaves for the
// menu, and the splash's sprite frames dropped after it has gone.
#include "shell/loading_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "engine/actions/actions.h"
#include "engine/io/sprite_frame_cache.h"
#include "engine/scene/sprite.h"
#include "shell/hello_world.h"
#include "tests/shell/shell_fixture.h"

namespace shelltest {
namespace {


float sineInOut(float t) { return -(std::cos(eng::kPi * t) - 1) / 2; }

class SplashTest : public ShellTest {
protected:
    void TearDown() override {
        EXPECT_EQ(logs.errors().size(), expectedErrors) << logs.dump();
        ShellTest::TearDown();
    }
    // Makes the splash as the start-up sequence does and runs its first frame.
    // `splash` is not held: the scene must be free to go when it is replaced.
    LoadingLayer* start() {
        eng::RefPtr<LoadingLayer> s = LoadingLayer::create();
        EXPECT_TRUE(s);
        if (!s) return nullptr;
        director()->runWithScene(s);
        splash = s.get();
        step();
        return splash;
    }
    // One frame; `frame` counts them from the first (frame 1 is t = 0).
    void step() {
        ++frame;
        tick();
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) step();
    }
    bool stillSplash() const { return running() == splash; }
    // Frames until the show starts (the "123" event schedules the bursts).
    int runToTheEvent() {
        while (frame < 200 && !splash->isScheduled(LoadingLayer::kBurstTimer)) step();
        EXPECT_TRUE(splash->isScheduled(LoadingLayer::kBurstTimer)) << "no \"123\" within 200 frames";
        return frame;
    }
    // Background decoding finishes now (its completion comes with the next tick).
    void finishDecoding() { eng::TextureCache::getInstance()->waitForBackgroundLoads(); }
    eng::Node* tumble() const { return splash->boxNode->getChildByName("Tumble"); }
    static std::string pictureOf(const eng::Sprite* s) {
        return s && s->getTexture() ? s->getTexture()->getPath() : std::string();
    }
    // Frame at which each effect of this path started.
    std::vector<int> effectFrames(const std::string& suffix) const {
        std::vector<int> out;
        for (const auto& [id, f] : effectStart) {
            const auto* e = audio()->effect(id);
            if (e && e->path.size() >= suffix.size() &&
                e->path.compare(e->path.size() - suffix.size(), suffix.size(), suffix) == 0)
                out.push_back(f);
        }
        return out;
    }
    // Notes the frame of every effect that started since the last call.
    void noteEffects() {
        for (const auto& e : audio()->effects())
            if (!effectStart.count(e.id)) effectStart[e.id] = frame;
    }

    LoadingLayer* splash = nullptr;
    int frame = 0;
    size_t expectedErrors = 0;
    std::map<unsigned, int> effectStart;
};

TEST_F(SplashTest, BuildsTheLogoShowAndStartsTheJingle) {
    ASSERT_TRUE(start());
    EXPECT_EQ(splash->burstCount, 0);
    EXPECT_FALSE(splash->loadingFinished);
    EXPECT_FALSE(splash->animationEnded);
    EXPECT_EQ(splash->requestedCount, 0);
    EXPECT_EQ(splash->loadedCount, 0);
    EXPECT_TRUE(splash->imageFiles.empty());
    EXPECT_EQ(splash->atlasBases, std::vector<std::string>{"moregame/moregame"});
    EXPECT_TRUE(splash->loadStartPending);
    EXPECT_TRUE(splash->hasDataToLoad);

    ASSERT_EQ(splash->getChildrenCount(), 1u);
    eng::Node* root = splash->getChildren().front().get();
    EXPECT_EQ(root->getName(), "LoadingLayer") << "the root of Loading/LoadingLayer.csb";
    EXPECT_EQ(root->getLocalZOrder(), 0);
    ASSERT_TRUE(splash->boxNode);
    EXPECT_EQ(splash->boxNode, root->getChildByName("Box"));
    EXPECT_EQ(splash->outerBoxNode, splash->boxNode->getChildByName("OuterBoxNode"));
    ASSERT_TRUE(tumble());
    EXPECT_FALSE(tumble()->isVisible());

    auto* timeline = dynamic_cast<eng::ActionTimeline*>(splash->boxNode->getActionByTag(eng::Action::kInvalidTag));
    ASSERT_TRUE(timeline) << "the logo timeline runs on \"Box\"";
    EXPECT_TRUE(timeline->isPlaying());
    EXPECT_EQ(timeline->getStartFrame(), 0);
    EXPECT_EQ(timeline->getEndFrame(), 90);
    EXPECT_FALSE(timeline->isLooping());
    EXPECT_TRUE(splash->isScheduled(LoadingLayer::kShowTimer));

    const auto& preloaded = audio()->preloaded();
    ASSERT_EQ(preloaded.size(), 2u);
    EXPECT_NE(preloaded[0].find("Loading/sound/lumiyuzi.mp3"), std::string::npos);
    EXPECT_NE(preloaded[1].find("Loading/sound/tumble nook.mp3"), std::string::npos);
    const auto jingle = played("Loading/sound/gb.mp3");
    ASSERT_EQ(jingle.size(), 1u);
    EXPECT_FALSE(jingle[0].loop);
    EXPECT_EQ(jingle[0].pitch, 1.0f);
    EXPECT_EQ(jingle[0].pan, 0.0f);
    EXPECT_EQ(jingle[0].volume, 1.0f);
    EXPECT_EQ(audio()->effects().size(), 1u) << "nothing else yet";
}

TEST_F(SplashTest, FourBurstsOfTwentyPiecesFlyFromTheBoxToTheirLandingPoints) {
    ASSERT_TRUE(start());
    const int event = runToTheEvent();
    ASSERT_TRUE(splash->outerBoxNode);

    struct Piece {
        eng::RefPtr<eng::Sprite> sprite;
        int born;
        std::vector<Vec2> path;  // position at the end of each frame from birth, while in the tree
        std::vector<float> globalZ;
    };
    std::vector<Piece> pieces;
    std::set<const eng::Node*> seen;
    std::vector<int> burstFrames;
    for (int i = 0; i < 150; ++i) {
        step();
        size_t before = pieces.size();
        for (const auto& c : splash->outerBoxNode->getChildren()) {
            if (seen.insert(c.get()).second) {
                auto* s = dynamic_cast<eng::Sprite*>(c.get());
                ASSERT_TRUE(s);
                pieces.push_back({s, frame, {}, {}});
            }
        }
        if (pieces.size() != before) {
            burstFrames.push_back(frame - event);
            EXPECT_EQ(pieces.size() - before, 20u) << "a burst is 20 pieces";
        }
        for (Piece& p : pieces) {
            if (p.sprite->getParent()) {
                p.path.push_back(p.sprite->getPosition());
                p.globalZ.push_back(p.sprite->getGlobalZOrder());
            }
        }
    }
    EXPECT_EQ(burstFrames, (std::vector<int>{6, 12, 18, 24}));
    ASSERT_EQ(pieces.size(), 80u);
    EXPECT_FALSE(splash->isScheduled(LoadingLayer::kBurstTimer)) << "the timer stopped itself";
    EXPECT_EQ(splash->burstCount, 0);
    EXPECT_EQ(splash->outerBoxNode->getChildrenCount(), 0u) << "every piece removed itself on landing";

    const std::set<std::string> pictures = {"Loading/Zhi1.png", "Loading/Zhi2.png", "Loading/Zhi3.png",
                                            "Loading/Zhi4.png"};
    for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE("piece " + std::to_string(i));
        const Piece& p = pieces[i];
        const std::string path = pictureOf(p.sprite.get());
        EXPECT_TRUE(pictures.count(path.substr(path.find("Loading/")))) << path;
        const float scale = p.sprite->getScaleX();
        EXPECT_TRUE(std::set<float>({0.4f, 0.5f, 0.6f, 0.7f, 0.8f}).count(scale)) << scale;
        EXPECT_EQ(p.sprite->getScaleY(), scale);
        ASSERT_GE(p.path.size(), 2u);
        EXPECT_EQ(p.path[0], Vec2(568, 340)) << "made at the box's opening";
        EXPECT_EQ(p.path[1], Vec2(568, 340)) << "the first step of the jump is t = 0";
        // Frame k after birth is step k of the 1.5 s flight, elapsed (k - 1) / 60:
        // it lands on step 91, when it is removed (the last frame it is seen is 90).
        EXPECT_EQ(p.path.size(), 91u);

        // The landing point is where the removed piece was left.
        const Vec2 land = p.sprite->getPosition();
        EXPECT_GE(land.x, 218);
        EXPECT_LE(land.x, 917);
        EXPECT_EQ(land.x, std::floor(land.x)) << "an integer from 218 on";
        EXPECT_GE(land.y, 640.0f / 9 - 1e-3f);
        EXPECT_LE(land.y, 199 + 640.0f / 9 + 1e-3f);
        // Halfway through (step 46) the eased time is exactly 1/2: the hop is
        // at its full height above the chord.
        const Vec2 mid = p.path[46];
        EXPECT_NEAR(mid.x, (568 + land.x) / 2, 1e-2f);
        const float height = mid.y - (340 + land.y) / 2;
        EXPECT_GE(height, 160 - 1e-2f);
        EXPECT_LE(height, 259 + 1e-2f);
        EXPECT_NEAR(height, std::round(height), 1e-2f) << "rand % 100 + 640 / 4";
        // Every step on the sine-eased parabola of one jump.
        for (size_t k = 1; k < p.path.size(); k += 7) {
            const float e = sineInOut(float(k - 1) / 90.0f);
            const Vec2 want(568 + (land.x - 568) * e, 340 + height * 4 * e * (1 - e) + (land.y - 340) * e);
            EXPECT_NEAR(p.path[k].x, want.x, 0.05f) << "step " << k;
            EXPECT_NEAR(p.path[k].y, want.y, 0.05f) << "step " << k;
        }
        // Spun to 1500 degrees; the orbit left it seen from behind.
        EXPECT_EQ(p.sprite->getRotation(), 1500);
        EXPECT_NEAR(p.sprite->getCameraView().a, -1, 1e-4f);
        EXPECT_NEAR(p.sprite->getCameraView().d, std::cos(eng::kPi / 4), 1e-4f);
        // Above everything after 0.7 s (step 43 has elapsed 42 frames).
        EXPECT_EQ(p.globalZ[41], 0) << "step 41: 0.67 s";
        EXPECT_EQ(p.globalZ[44], 10000) << "step 44: 0.72 s";
    }
}

// The pieces' random numbers, in the order the show draws them.
struct Draw {
    int picture;
    bool tinted;
    eng::Color3B tint;
    float scale;
    float height, x, y;
};
std::vector<Draw> expectedDraws(unsigned seed, int n) {
    std::srand(seed);
    std::vector<Draw> out;
    for (int i = 0; i < n; ++i) {
        Draw d{};
        d.picture = std::rand() % 4 + 1;
        d.tinted = double(std::rand()) / (double(RAND_MAX) + 1.0) < 0.9;
        if (d.tinted) {
            d.tint.r = uint8_t(120 + std::rand() % 130);
            d.tint.g = uint8_t(120 + std::rand() % 130);
            d.tint.b = uint8_t(120 + std::rand() % 100);
        }
        d.scale = float(std::rand() % 5 + 4) / 10;
        d.height = float(std::rand() % 100) + 160;
        d.x = float(std::rand() % 700) + 218;
        d.y = float(std::rand() % 200) + 640.0f / 9;
        out.push_back(d);
    }
    return out;
}

TEST_F(SplashTest, PiecesTakeTheirRandomNumbersInOrderAndAboutOneInTenKeepsItsColours) {
    ASSERT_TRUE(start());
    splash->boxNode->stopAllActions();  // no show of its own: the bursts are made here
    constexpr unsigned kSeed = 777;
    const std::vector<Draw> want = expectedDraws(kSeed, 20);
    std::srand(kSeed);
    splash->createZhi(0.096f);
    const auto& kids = splash->outerBoxNode->getChildren();
    ASSERT_EQ(kids.size(), 20u);
    std::vector<eng::RefPtr<eng::Sprite>> first;
    for (const auto& k : kids) first.push_back(eng::refCast<eng::Sprite>(k));
    for (size_t i = 0; i < 20; ++i) {
        SCOPED_TRACE("piece " + std::to_string(i));
        eng::Sprite* s = first[i].get();
        ASSERT_TRUE(s);
        char name[32];
        std::snprintf(name, sizeof name, "Loading/Zhi%d.png", want[i].picture);
        EXPECT_NE(pictureOf(s).find(name), std::string::npos) << pictureOf(s);
        EXPECT_EQ(s->getColor(), want[i].tinted ? want[i].tint : eng::Color3B::white());
        EXPECT_EQ(s->getScaleX(), want[i].scale);
    }
    // Their flights end where the numbers say (x, y) after the said hop.
    steps(1 + 91);
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(first[i]->getParent(), nullptr);
        EXPECT_NEAR(first[i]->getPositionX(), want[i].x, 1e-3f) << i;
        EXPECT_NEAR(first[i]->getPositionY(), want[i].y, 1e-3f) << i;
    }

    // Many pieces: the tints keep to their ranges; about one in ten is left as drawn.
    std::srand(kSeed);
    int tinted = 0, plain = 0;
    for (int burst = 0; burst < 100; ++burst) {
        splash->createZhi(0.096f);
        for (const auto& k : splash->outerBoxNode->getChildren()) {
            const eng::Color3B c = k->getColor();
            if (c == eng::Color3B::white()) {
                ++plain;
                continue;
            }
            ++tinted;
            EXPECT_GE(c.r, 120);
            EXPECT_LE(c.r, 249);
            EXPECT_GE(c.g, 120);
            EXPECT_LE(c.g, 249);
            EXPECT_GE(c.b, 120);
            EXPECT_LE(c.b, 219);
        }
        splash->outerBoxNode->removeAllChildren();
    }
    ASSERT_EQ(tinted + plain, 2000);
    // 10 % of 2000 is 200, with a spread of about 13.
    EXPECT_GT(plain, 150);
    EXPECT_LT(plain, 250);
}

TEST_F(SplashTest, TheNameWobblesFrom1Point7SecondsAndIsSpokenAt1Point8And3Point0) {
    eng::TextureCache::getInstance()->holdCompletions(true);  // the splash stays for two cycles
    ASSERT_TRUE(start());
    const int event = runToTheEvent();
    noteEffects();
    eng::Node* name = tumble();
    ASSERT_TRUE(name);
    std::vector<bool> visible;
    std::vector<float> rotation, scale;
    for (int i = 1; i <= 102 + 2 * 174 + 10; ++i) {
        step();
        noteEffects();
        visible.push_back(name->isVisible());
        rotation.push_back(name->getRotation());
        scale.push_back(name->getScaleX());
    }
    // Frame event + k is visible[k - 1]. The call-back at 1.7 s (102 frames).
    EXPECT_FALSE(visible[100]);
    EXPECT_TRUE(visible[101]);
    // The wobble starts in the frame of the call-back (event + 102, t = 0).
    const size_t w = 101;
    EXPECT_NEAR(scale[w], 0.3f, 1e-4f);
    // One cycle: scale to 1 in 1.2 s, +10, back, -10, back (0.3 s each), 0.5 s still.
    const struct {
        int at;  // frames into the cycle
        float scale, rotation;
    } cycle[] = {{36, 0.65f, 0}, {72, 1, 0}, {81, 1, 5}, {90, 1, 10}, {108, 1, 0},
                 {126, 1, -10}, {144, 1, 0}, {160, 1, 0}, {174, 1, 0}};
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cycle) {
            const size_t k = w + size_t(round * 174 + c.at);
            SCOPED_TRACE("round " + std::to_string(round) + ", frame " + std::to_string(c.at));
            if (round == 0 || c.at >= 72) {
                EXPECT_NEAR(scale[k], c.scale, 1e-3f);
            }
            EXPECT_NEAR(rotation[k], c.rotation, 1e-2f);
        }
    }
    EXPECT_EQ(effectFrames("Loading/sound/tumble nook.mp3"), std::vector<int>{event + 108});
    EXPECT_EQ(effectFrames("Loading/sound/lumiyuzi.mp3"), std::vector<int>{event + 180});
    EXPECT_EQ(splash->getTag(), 10);
}

TEST_F(SplashTest, TheNameIsNotSpokenAgainOnceTheTagSaysSo) {
    eng::TextureCache::getInstance()->holdCompletions(true);  // the splash stays past 6 s
    ASSERT_TRUE(start());
    splash->setTag(10);
    runToTheEvent();
    steps(300);
    EXPECT_TRUE(played("tumble nook.mp3").empty());
    EXPECT_TRUE(played("lumiyuzi.mp3").empty());
    EXPECT_EQ(splash->getTag(), 10);
}

// Frame n of the run is at n / 60 s, as in the headless runner: the 6 s
// timer, scheduled when the scene is built, fires on frame 360.
struct LeaveCase {
    const char* what;
    int eventBefore;    // the show starts just before this frame; -1: the timeline's own "123"
    int releaseBefore;  // held completions are let through before this frame; -1: not held
    int leavesOn;       // the frame whose tick replaces the splash
};

TEST_F(SplashTest, LeavesAtSixSecondsOrAtTheArrivalOfTheSheet) {
    const LeaveCase cases[] = {
        {"the timeline's show, loading done at 5.6 s", -1, -1, 360},
        // 1.7 + 2.9 s after the show starts on frame 18 loading starts, on frame 294 (4.9 s).
        {"show at 0.3 s, loading done at 4.9 s", 18, -1, 360},
        {"a slow load, arriving at 7 s", -1, 420, 420},
        // Loading starts on frame 390 + 276 (11.1 s); the sheet arrives with the next.
        {"show at 6.5 s, loading starts after the mark", 390, -1, 667},
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        frame = 0;
        eng::TextureCache::getInstance()->holdCompletions(c.releaseBefore >= 0);
        ASSERT_TRUE(start());
        if (c.eventBefore >= 0) splash->boxNode->stopAllActions();  // the show starts on the test's cue
        int requests = 0, leftOn = -1, endedOn = -1;
        while (frame < 60 * 14) {
            if (frame + 1 == c.eventBefore) splash->onFrameEvent(eng::FrameEvent{62, "123"});
            if (frame + 1 == c.releaseBefore) eng::TextureCache::getInstance()->holdCompletions(false);
            step();
            if (!stillSplash()) {
                leftOn = frame;
                break;
            }
            requests = splash->requestedCount;
            if (requests == 1) finishDecoding();  // decoding is quick next to the show
            if (endedOn < 0 && splash->animationEnded) endedOn = frame;
        }
        EXPECT_EQ(requests, 1) << "loading was asked for once";
        EXPECT_EQ(leftOn, c.leavesOn);
        if (c.leavesOn > 360) {
            EXPECT_EQ(endedOn, 360) << "the 6 s mark only marked the time";
        }
        EXPECT_TRUE(runningLayer<HelloWorld>());
    }
}

TEST_F(SplashTest, LoadingIsAskedForOnceAtTheEndOfTheFirstWobble) {
    eng::TextureCache::getInstance()->holdCompletions(true);  // so the splash stays for later cycles
    ASSERT_TRUE(start());
    const int event = runToTheEvent();
    // 1.7 s to the wobble, 2.9 s of its first cycle: 276 frames after the event.
    while (frame < event + 275) {
        step();
        ASSERT_EQ(splash->requestedCount, 0) << "frame " << frame;
    }
    steps(2);
    EXPECT_EQ(splash->requestedCount, 1);
    EXPECT_FALSE(splash->loadStartPending);
    steps(2 * 174);
    EXPECT_EQ(splash->requestedCount, 1) << "later cycles ask for nothing";
    EXPECT_TRUE(stillSplash());
    EXPECT_TRUE(splash->animationEnded);
    EXPECT_FALSE(splash->loadingFinished);
}

TEST_F(SplashTest, TheSplashsFramesGoWithItAndTheSheetsFramesStay) {
    ASSERT_TRUE(start());
    eng::SpriteFrameCache* frames = eng::SpriteFrameCache::getInstance();
    for (const char* f : {"box_front.png", "box_back.png", "flap_left.png", "flap_right.png", "shadow.png",
                          "tumble.png"})
        EXPECT_TRUE(frames->getSpriteFrameByName(f)) << f;
    EXPECT_FALSE(frames->getSpriteFrameByName("moregame_1.png")) << "not before it is loaded";
    // Looked at while the splash still runs: the menu's scene file reads the
    // same sheet itself once it is built.
    bool sawTheSheet = false;
    for (int i = 0; i < 60 * 7 && stillSplash(); ++i) {
        step();
        if (!stillSplash()) break;
        if (splash->requestedCount == 1) finishDecoding();
        if (splash->loadingFinished && !sawTheSheet) {
            sawTheSheet = true;
            for (const char* f : {"moregame_1.png", "moregame_2.png", "game_1.png", "game_4.png"})
                EXPECT_TRUE(frames->getSpriteFrameByName(f)) << f << " came with the loaded sheet";
        }
    }
    EXPECT_TRUE(sawTheSheet) << "loading finished before the splash left";
    ASSERT_TRUE(runningLayer<HelloWorld>());
    for (const char* f : {"box_front.png", "box_back.png", "flap_left.png", "flap_right.png", "shadow.png",
                          "tumble.png"})
        EXPECT_FALSE(frames->getSpriteFrameByName(f)) << f << " is gone with the splash";
}

TEST_F(SplashTest, ASheetArrivingAfterTheSplashHasGoneChangesNothing) {
    eng::TextureCache::getInstance()->holdCompletions(true);
    ASSERT_TRUE(start());
    const int event = runToTheEvent();
    steps(event + 277 - frame);
    ASSERT_EQ(splash->requestedCount, 1);
    finishDecoding();
    // Something else takes over before the sheet is delivered.
    eng::RefPtr<eng::Scene> other = eng::Scene::create();
    director()->replaceScene(other);
    step();
    ASSERT_EQ(running(), other.get());
    eng::TextureCache::getInstance()->holdCompletions(false);
    steps(5);
    EXPECT_EQ(running(), other.get()) << "the sheet's arrival does not bring the menu";
    EXPECT_TRUE(eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("moregame_1.png"))
        << "the sheet is still added";
}

TEST_F(SplashTest, WithoutItsShowTheSplashStillLoadsAndLeaves) {
    // A logo timeline that never says "123": the figure's sequence, which
    // starts the loading, would never run.
    testsupport::writeFile(tmp / "assets/Loading/Box.csb",
                           R"({"timeline": {"duration": 90, "tracks": [], "events": [{"frame": 30, "event": "other"}]}})");
    eng::FileUtils::getInstance()->addSearchPath(tmp / "assets", true);
    ASSERT_TRUE(start());
    expectedErrors = 1;
    EXPECT_EQ(logs.count({"LoadingLayer", "the timeline has no \"123\" event in frames 0..90; loading starts at once"}), 1u);
    EXPECT_EQ(splash->requestedCount, 1);
    EXPECT_FALSE(splash->loadStartPending);
    finishDecoding();
    while (frame < 400 && stillSplash()) step();
    EXPECT_EQ(frame, 360);
    EXPECT_TRUE(runningLayer<HelloWorld>());
    EXPECT_TRUE(played("Loading/sound/tumble nook.mp3").empty()) << "no show, no voices";
}

TEST_F(SplashTest, ASheetThatCannotBeDecodedStillLetsTheSplashLeave) {
    // The loader delivers a failed picture as a null texture: it still counts,
    // or a damaged install would keep the child on the splash for ever.
    testsupport::writeFile(tmp / "assets/moregame/moregame.png", "not a picture");
    eng::FileUtils::getInstance()->addSearchPath(tmp / "assets", true);
    ASSERT_TRUE(start());
    bool finished = false;
    while (frame < 60 * 8 && stillSplash()) {
        step();
        if (!stillSplash()) break;
        if (splash->requestedCount == 1) finishDecoding();
        if (splash->loadingFinished && !finished) {
            finished = true;
            EXPECT_EQ(splash->loadedCount, 1);
            EXPECT_FALSE(eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("moregame_1.png"))
                << "no frames of a sheet whose picture is not there";
        }
    }
    EXPECT_TRUE(finished) << "the failed picture counts as arrived";
    EXPECT_EQ(frame, 360) << "it leaves at the 6 s mark, as with a good sheet";
    EXPECT_TRUE(runningLayer<HelloWorld>());
    expectedErrors = logs.errors().size();
    EXPECT_GE(expectedErrors, 1u);
    for (const auto& e : logs.errors()) EXPECT_NE(e.text.find("moregame/moregame.png"), std::string::npos) << e.text;
}

}  // namespace
}  // namespace shelltest
