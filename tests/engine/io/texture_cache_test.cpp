#include "engine/io/texture_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "engine/io/file_utils.h"
#include "engine/io/image_codec.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"

using eng::FileUtils;
using eng::RefPtr;
using eng::Texture2D;
using eng::TextureCache;
using testsupport::LogCapture;
using testsupport::TempDir;

namespace {

class TextureCacheTest : public testsupport::IoTest {
protected:
    void SetUp() override {
        IoTest::SetUp();
        FileUtils::getInstance()->addSearchPath(tmp / "res");
    }
    TextureCache* cache() { return TextureCache::getInstance(); }

    // An opaque w x h picture at res/<name>; returns its full path.
    std::string picture(const std::string& name, int w, int h) {
        eng::Image img(w, h);
        for (size_t i = 0; i < img.pixels.size(); i += 4) {
            img.pixels[i] = uint8_t(i * 7);
            img.pixels[i + 1] = 40;
            img.pixels[i + 2] = 200;
            img.pixels[i + 3] = 255;
        }
        std::string full = tmp / ("res/" + name);
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        EXPECT_TRUE(eng::codec::savePng(img, full)) << full;
        return full;
    }

    // One tick's worth of delivery once the worker has caught up.
    void deliver() {
        cache()->waitForBackgroundLoads();
        cache()->processCompletions();
    }

    TempDir tmp;
};

TEST_F(TextureCacheTest, SyncLoadIsCachedByFullPath) {
    std::string full = picture("a.png", 5, 3);
    RefPtr<Texture2D> t = cache()->addImage("a.png");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getPixelsWide(), 5);
    EXPECT_EQ(t->getPixelsHigh(), 3);
    EXPECT_EQ(t->getPath(), full);
    EXPECT_EQ(cache()->addImage("a.png"), t);
    EXPECT_EQ(cache()->addImage(full), t) << "the same file by another name is the same texture";
    EXPECT_EQ(cache()->getTextureForKey("a.png"), t.get());
    EXPECT_EQ(cache()->getTextureForKey(full), t.get());
    EXPECT_EQ(cache()->getTextureForKey("b.png"), nullptr);
}

TEST_F(TextureCacheTest, SyncFailureIsNullWithALineNamingTheFile) {
    tmp.write("res/broken.png", "this is not a picture");
    tmp.write("res/empty.png", "");
    for (const char* name : {"missing.png", "broken.png", "empty.png"}) {
        LogCapture log;
        EXPECT_FALSE(cache()->addImage(name)) << name;
        auto errors = log.errors();
        ASSERT_GE(errors.size(), 1u) << name;
        EXPECT_NE(errors.back().text.find(name), std::string::npos) << errors.back().text;
        EXPECT_EQ(cache()->getTextureForKey(name), nullptr);
    }
}

TEST_F(TextureCacheTest, RemovingTexturesKeepsThemAliveForHolders) {
    picture("a.png", 2, 2);
    picture("b.png", 2, 2);
    RefPtr<Texture2D> a = cache()->addImage("a.png");
    RefPtr<Texture2D> b = cache()->addImage("b.png");
    cache()->removeTextureForKey("a.png");
    EXPECT_EQ(cache()->getTextureForKey("a.png"), nullptr);
    EXPECT_EQ(cache()->getTextureForKey("b.png"), b.get());
    EXPECT_EQ(a->getPixelsWide(), 2);  // still usable by whoever holds it
    EXPECT_NE(cache()->addImage("a.png"), a) << "reloaded after removal";
    cache()->removeAllTextures();
    EXPECT_EQ(cache()->getTextureForKey("a.png"), nullptr);
    EXPECT_EQ(cache()->getTextureForKey("b.png"), nullptr);
}

TEST_F(TextureCacheTest, RemovingATextureByItselfDropsOnlyThatOne) {
    picture("a.png", 2, 2);
    picture("b.png", 3, 3);
    RefPtr<Texture2D> a = cache()->addImage("a.png");
    RefPtr<Texture2D> b = cache()->addImage("b.png");
    ASSERT_EQ(cache()->getTextureCount(), 2u);
    const RefPtr<Texture2D> stranger = eng::makeRef<Texture2D>(eng::Image(1, 1), a->getPath());
    cache()->removeTexture(stranger.get());  // same key, another texture: not the cache's
    cache()->removeTexture(nullptr);
    EXPECT_EQ(cache()->getTextureCount(), 2u);
    cache()->removeTexture(a.get());
    EXPECT_EQ(cache()->getTextureForKey("a.png"), nullptr);
    EXPECT_EQ(cache()->getTextureForKey("b.png"), b.get());
    EXPECT_EQ(cache()->getTextureCount(), 1u);
    EXPECT_EQ(a->getPixelsWide(), 2);  // the holder's reference stays good
}

struct Arrival {
    RefPtr<Texture2D> texture;
    std::thread::id thread;
};

TEST_F(TextureCacheTest, BackgroundLoadsCompleteOnTheMainThreadOnly) {
    picture("a.png", 4, 6);
    tmp.write("res/broken.png", "junk");
    std::vector<std::pair<std::string, Arrival>> arrived;
    auto request = [&](const std::string& name) {
        cache()->addImageAsync(name, [&arrived, name](Texture2D* t) {
            arrived.push_back({name, {RefPtr<Texture2D>(t), std::this_thread::get_id()}});
        });
    };
    LogCapture log;
    request("a.png");
    request("missing.png");
    request("broken.png");
    request("a.png");  // a second request for the same file
    cache()->waitForBackgroundLoads();
    EXPECT_TRUE(arrived.empty()) << "nothing may arrive outside processCompletions";
    cache()->processCompletions();

    ASSERT_EQ(arrived.size(), 4u);
    int nulls = 0;
    for (const auto& [name, a] : arrived) {
        EXPECT_EQ(a.thread, std::this_thread::get_id()) << name;
        if (name == "a.png") {
            ASSERT_TRUE(a.texture) << name;
            EXPECT_EQ(a.texture->getPixelsWide(), 4);
            EXPECT_EQ(a.texture.get(), cache()->getTextureForKey("a.png"));
        } else {
            EXPECT_FALSE(a.texture) << name;
            ++nulls;
        }
    }
    EXPECT_EQ(nulls, 2);
    std::string lines = log.dump();
    EXPECT_NE(lines.find("missing.png"), std::string::npos) << lines;
    EXPECT_NE(lines.find("broken.png"), std::string::npos) << lines;

    // Already cached: still delivered by the next tick, not during the request.
    arrived.clear();
    request("a.png");
    EXPECT_TRUE(arrived.empty());
    cache()->processCompletions();
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].second.texture.get(), cache()->getTextureForKey("a.png"));
}

TEST_F(TextureCacheTest, ManyRequestsAllArriveOnce) {
    const int kFiles = 12;
    for (int i = 0; i < kFiles; ++i) picture("p" + std::to_string(i) + ".png", 8 + i, 8);
    std::vector<int> counts(kFiles, 0);
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < kFiles; ++i)
            cache()->addImageAsync("p" + std::to_string(i) + ".png", [&counts, i](Texture2D* t) {
                ASSERT_TRUE(t);
                EXPECT_EQ(t->getPixelsWide(), 8 + i);
                ++counts[size_t(i)];
            });
    // Deliver while the worker is still busy, as the ticks of the game do.
    for (int spin = 0; spin < 100000; ++spin) {
        cache()->processCompletions();
        bool all = true;
        for (int c : counts) all = all && c == 3;
        if (all) break;
        std::this_thread::yield();
    }
    deliver();
    EXPECT_EQ(counts, std::vector<int>(kFiles, 3));
}

TEST_F(TextureCacheTest, CompletionsMayRequestMoreOrRemoveTextures) {
    picture("a.png", 2, 2);
    picture("b.png", 3, 3);
    int arrivedB = 0;
    Texture2D* seenA = nullptr;
    cache()->addImageAsync("a.png", [&](Texture2D* t) {
        seenA = t;
        cache()->removeAllTextures();  // the texture handed to us must stay valid
        EXPECT_EQ(t->getPixelsWide(), 2);
        cache()->addImageAsync("b.png", [&](Texture2D* tb) { arrivedB += tb ? 1 : 100; });
    });
    deliver();
    EXPECT_TRUE(seenA);
    deliver();
    EXPECT_EQ(arrivedB, 1);
}

TEST_F(TextureCacheTest, ResetWithLoadsInFlightIsSafe) {
    for (int i = 0; i < 6; ++i) picture("p" + std::to_string(i) + ".png", 64, 64);
    int oldArrivals = 0;
    for (int i = 0; i < 6; ++i)
        cache()->addImageAsync("p" + std::to_string(i) + ".png", [&](Texture2D*) { ++oldArrivals; });
    TextureCache::reset();  // the old requests die with the old cache

    int newArrivals = 0;
    cache()->addImageAsync("p0.png", [&](Texture2D* t) { newArrivals += t ? 1 : 100; });
    deliver();
    EXPECT_EQ(oldArrivals, 0);
    EXPECT_EQ(newArrivals, 1);
}

TEST_F(TextureCacheTest, CompletionThatResetsTheCacheStopsTheDeliveryRound) {
    picture("a.png", 2, 2);
    picture("b.png", 2, 2);
    int calls = 0;
    cache()->addImageAsync("a.png", [&](Texture2D*) {
        ++calls;
        TextureCache::reset();
    });
    cache()->addImageAsync("b.png", [&](Texture2D*) { ++calls; });
    cache()->waitForBackgroundLoads();
    cache()->processCompletions();  // must not touch the destroyed cache
    cache()->processCompletions();  // a fresh, empty cache
    EXPECT_EQ(calls, 1);
}

// Budget: before a picture comes in, the least recently used pictures nobody
// else holds go; a held picture never does, even past the budget.
TEST_F(TextureCacheTest, BudgetDropsTheLeastRecentlyUsedPicturesNobodyHolds) {
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png"}) picture(name, 10, 10);  // 400 bytes each
    cache()->setBudget(1200);
    auto held = [&](const char* name) { return cache()->getTextureForKey(name) != nullptr; };
    cache()->addImage("a.png");
    cache()->addImage("b.png");
    cache()->addImage("c.png");
    EXPECT_EQ(cache()->getStats().bytes, 1200u);
    ASSERT_TRUE(held("a.png"));  // a used again: b is now the least recent
    cache()->addImage("d.png");
    EXPECT_FALSE(held("b.png"));
    EXPECT_TRUE(held("a.png") && held("c.png") && held("d.png"));
    EXPECT_EQ(cache()->getStats().count, 3u);

    // All three in use: the fourth goes in over the budget, nothing is dropped.
    RefPtr<Texture2D> ha = cache()->addImage("a.png"), hc = cache()->addImage("c.png"),
                      hd = cache()->addImage("d.png");
    RefPtr<Texture2D> hb = cache()->addImage("b.png");
    ASSERT_TRUE(hb);
    EXPECT_EQ(cache()->getStats().bytes, 1600u);
    EXPECT_EQ(cache()->getStats().peakBytes, 1600u);

    // Let go of a, c, d (b is still held): e needs two of them to go, oldest first.
    ha.reset(), hc.reset(), hd.reset();
    cache()->addImage("e.png");
    const eng::TextureCacheStats st = cache()->getStats();
    EXPECT_EQ(st.bytes, 1200u);
    EXPECT_EQ(st.count, 3u);
    EXPECT_TRUE(held("b.png") && held("d.png") && held("e.png"));
    EXPECT_EQ(hb->getPixelsWide(), 10);

    cache()->removeTextureForKey("e.png");
    EXPECT_EQ(cache()->getStats().bytes, 800u);
    cache()->setBudget(0);  // what nobody holds goes at once
    EXPECT_EQ(cache()->getStats().bytes, 400u) << "b is held";
    cache()->removeAllTextures();
    EXPECT_EQ(cache()->getStats().bytes, 0u);
    EXPECT_EQ(cache()->getStats().peakBytes, 1600u);
}

// Read-ahead: decoded in the background, found by addImage without decoding
// again; silent for missing and broken files (their real request logs).
TEST_F(TextureCacheTest, ReadAheadIsFoundReadyAndSilent) {
    picture("a.png", 6, 4);
    picture("b.png", 3, 3);
    tmp.write("res/broken.png", "junk");
    LogCapture log;
    cache()->prefetch({"a.png", "missing.png", "a.png", "broken.png", "b.png"});
    deliver();
    EXPECT_TRUE(log.lines().empty()) << log.dump();
    EXPECT_EQ(cache()->getStats().count, 2u);
    RefPtr<Texture2D> a = cache()->addImage("a.png");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getPixelsWide(), 6);
    EXPECT_EQ(cache()->getStats().decodedOnDemand, 0u);
    cache()->prefetch({"a.png", "b.png"});  // cached: nothing to do
    EXPECT_FALSE(cache()->hasBackgroundLoads());
    EXPECT_FALSE(cache()->addImage("broken.png"));
    EXPECT_EQ(cache()->getStats().decodedOnDemand, 1u);
    EXPECT_NE(log.dump().find("broken.png"), std::string::npos) << "the real request logs";
}

// A picture asked for while its read-ahead is still queued or decoding is
// decoded at once: the same picture, whatever the worker's timing; a request
// that joins a read-ahead gets its completion.
TEST_F(TextureCacheTest, APictureNeededBeforeItsReadAheadIsDecodedAtOnce) {
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i) {
        names.push_back("p" + std::to_string(i) + ".png");
        picture(names.back(), 40 + i, 30);
    }
    cache()->prefetch(names);
    Texture2D* joined = nullptr;
    cache()->addImageAsync(names[20], [&](Texture2D* t) { joined = t; });
    RefPtr<Texture2D> last = cache()->addImage(names.back());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->getPixelsWide(), 40 + 23);
    EXPECT_EQ(last->getImage().at(1, 0).g, 40);
    deliver();
    EXPECT_EQ(cache()->getTextureForKey(names.back()), last.get()) << "the worker's copy did not replace it";
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->getPixelsWide(), 60);
    EXPECT_EQ(cache()->getStats().count, names.size());
}

// Waiting for the requested pictures is enough to have them delivered by the
// next tick, whatever read-aheads are still queued; a request that joined a
// read-ahead is one of them.
TEST_F(TextureCacheTest, WaitingForRequestsLeavesReadAheadsAlone) {
    std::vector<std::string> names;
    for (int i = 0; i < 16; ++i) {
        names.push_back("r" + std::to_string(i) + ".png");
        picture(names.back(), 30 + i, 20);
    }
    picture("wanted.png", 5, 5);
    cache()->prefetch(names);
    std::vector<int> widths;
    cache()->addImageAsync(names[3], [&](Texture2D* t) { widths.push_back(t ? t->getPixelsWide() : -1); });
    cache()->addImageAsync("wanted.png", [&](Texture2D* t) { widths.push_back(t ? t->getPixelsWide() : -1); });
    cache()->waitForRequestedLoads();
    cache()->processCompletions();
    EXPECT_EQ(widths, (std::vector<int>{33, 5}));
    cache()->waitForRequestedLoads();  // nothing requested: returns at once
    deliver();
    EXPECT_EQ(cache()->getStats().count, names.size() + 1);
}

// A read-ahead never pushes the cache over its budget; a request always gets in.
TEST_F(TextureCacheTest, ReadAheadThatDoesNotFitIsDropped) {
    picture("a.png", 10, 10);
    picture("b.png", 10, 10);
    cache()->setBudget(400);
    RefPtr<Texture2D> a = cache()->addImage("a.png");
    cache()->prefetch({"b.png"});
    deliver();
    EXPECT_EQ(cache()->getTextureForKey("b.png"), nullptr);
    EXPECT_TRUE(cache()->addImage("b.png"));
    EXPECT_EQ(cache()->getStats().bytes, 800u);
}

}  // namespace
