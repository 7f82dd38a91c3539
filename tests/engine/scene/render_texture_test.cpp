// Off-screen pictures: a node tree drawn where it stands into a transparent
// texture, shown as a node, and saved as an RGBA PNG in the writable folder
// from the background writer, atomically, with the callback on the main thread.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/base/log.h"
#include "engine/io/background_writer.h"
#include "engine/scene/render_texture.h"
#include "tests/engine/scene/scene_fixture.h"
#include "tests/support/log_capture.h"

using namespace eng;
using namespace scenetest;
namespace fs = std::filesystem;

namespace {

const std::thread::id mainThread = std::this_thread::get_id();

class RenderTextureTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        FileUtils::reset();
        dir = fs::path(DS_BINARY_DIR) / "test-tmp" / ("render-texture-" + std::string(testName()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        FileUtils::getInstance()->setWritablePath(dir.string());
    }
    void TearDown() override {
        BackgroundWriter::getInstance()->waitForIdle();
        SceneTest::TearDown();
        FileUtils::reset();
        fs::remove_all(dir);
    }
    static const char* testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    // A w x h sprite of one premultiplied colour, anchored at its bottom-left corner.
    static RefPtr<Sprite> block(int w, int h, Color4B premul, Vec2 at) {
        RefPtr<Sprite> s = Sprite::createWithTexture(solidTexture(w, h, premul));
        s->setAnchorPoint({0, 0});
        s->setPosition(at);
        return s;
    }

    // The texture pixel whose centre is nearest to design point (x, y).
    static Color4B texel(const RenderTexture& rt, float x, float y) {
        return rt.getImage().at(int(x), rt.getPixelsHigh() - 1 - int(y));
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    void tick() { Director::getInstance()->tick(1.0f / 60); }

    fs::path dir;
};

TEST_F(RenderTextureTest, KeepsItsFormatsStartsTransparentAndRefusesBadSizes) {
    RefPtr<RenderTexture> rt = RenderTexture::create(40, 20, PixelFormat::RGBA8888, DepthStencilFormat::Depth24Stencil8);
    ASSERT_TRUE(rt);
    EXPECT_EQ(rt->getDepthStencilFormat(), DepthStencilFormat::Depth24Stencil8);
    EXPECT_EQ(rt->getPixelFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(rt->getContentSize(), Size(40, 20));
    EXPECT_EQ(rt->getImage().width, 40);
    EXPECT_EQ(rt->getImage().height, 20);
    EXPECT_TRUE(std::all_of(rt->getImage().pixels.begin(), rt->getImage().pixels.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(RenderTexture::create(8, 8)->getDepthStencilFormat(), DepthStencilFormat::None);
    for (auto [w, h] : {std::pair{0, 10}, {10, -1}, {100000, 10}}) {
        testsupport::LogCapture log;
        EXPECT_FALSE(RenderTexture::create(w, h)) << w << " x " << h;
        EXPECT_EQ(log.count({"RenderTexture: cannot make a render texture of"}), 1u) << log.dump();
    }
}

// What is drawn is the node with its children, where the running scene would
// put them (the parents' transforms included), hidden children left out; the
// pass never clears, so a second pass adds to the first.
TEST_F(RenderTextureTest, DrawsANodeWithItsDescendantsWhereTheyStand) {
    RefPtr<Node> parent = Node::create();
    parent->setPosition(10, 4);
    scene->addChild(parent);
    RefPtr<Node> layer = Node::create();
    layer->setPosition(5, 2);
    parent->addChild(layer);
    layer->addChild(block(4, 4, kRed, {0, 0}));            // world 15..19 x 6..10
    RefPtr<Sprite> hidden = block(4, 4, kGreen, {10, 0});  // would be at 25..29
    hidden->setVisible(false);
    layer->addChild(hidden);
    RefPtr<Sprite> inner = block(2, 2, kBlue, {1, 1});     // a grandchild, over the red
    layer->getChildren().front()->addChild(inner);
    RefPtr<Sprite> outside = block(4, 4, kWhite, {40, 0});  // not under the drawn node
    parent->addChild(outside);

    RefPtr<RenderTexture> rt = RenderTexture::create(64, 32);
    rt->begin();
    rt->drawNode(layer.get());
    rt->end();
    EXPECT_EQ(texel(*rt, 15.5f, 6.5f), kRed);
    EXPECT_EQ(texel(*rt, 16.5f, 7.5f), kBlue);
    EXPECT_EQ(texel(*rt, 26.5f, 7.5f), Color4B{}) << "a hidden child is not drawn";
    EXPECT_EQ(texel(*rt, 55.5f, 6.5f), Color4B{}) << "only the node given and its descendants";
    EXPECT_EQ(texel(*rt, 2.5f, 20.5f), Color4B{}) << "nothing covers it: transparent";

    rt->begin();
    rt->drawNode(outside.get());
    rt->end();
    EXPECT_EQ(texel(*rt, 15.5f, 6.5f), kRed) << "begin() keeps what was there";
    EXPECT_EQ(texel(*rt, 51.5f, 6.5f), kWhite);

    // Out of turn: logged, nothing drawn, the pass state unchanged.
    testsupport::LogCapture log;
    rt->drawNode(layer.get());
    rt->end();
    rt->begin();
    rt->begin();
    EXPECT_TRUE(rt->isDrawing());
    rt->end();
    EXPECT_FALSE(rt->isDrawing());
    EXPECT_EQ(log.errors().size(), 3u) << log.dump();
}

TEST_F(RenderTextureTest, ShowsItsPictureAsANode) {
    RefPtr<RenderTexture> rt = RenderTexture::create(20, 10);
    RefPtr<Node> content = block(10, 10, kGreen, {0, 0});
    rt->begin();
    rt->drawNode(content.get());
    rt->end();
    rt->setIgnoreAnchorPointForPosition(true);
    rt->setAnchorPoint({0, 0});
    rt->setPosition(100, 50);
    scene->addChild(rt);
    render();
    EXPECT_TRUE(pixelNear(105, 55, kGreen));
    EXPECT_TRUE(pixelNear(115, 55, kBlack)) << "the transparent half lets the frame show";
    EXPECT_TRUE(pixelNear(95, 55, kBlack));
}

// The file is the picture as it was when asked for, with straight alpha and
// an alpha channel even where every pixel is opaque; it appears complete
// under its name, and the callback comes from a tick, after the file is in place.
TEST_F(RenderTextureTest, SavesTheRequestedMomentAsAnRgbaPng) {
    RefPtr<RenderTexture> rt = RenderTexture::create(16, 8);
    RefPtr<Node> half = block(8, 8, Color4B{128, 0, 0, 128}, {0, 0});
    rt->begin();
    rt->drawNode(half.get());
    rt->end();
    RefPtr<RenderTexture> full = RenderTexture::create(4, 4);
    full->clear(kBlue);
    const Image asked = rt->getImage();

    std::vector<std::pair<bool, std::string>> calls;
    auto record = [&](bool ok, const std::string& path) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        EXPECT_TRUE(fs::exists(path)) << "the callback comes once the file is in place";
        calls.emplace_back(ok, path);
    };
    ASSERT_TRUE(rt->saveToFile("1.png", ImageFormat::PNG, true, record));
    ASSERT_TRUE(full->saveToFile("2.png", ImageFormat::PNG, true, record));
    rt->clear(kWhite);  // after the request: not in the file
    rt.reset();         // nor must the texture stay alive for the write
    BackgroundWriter::getInstance()->waitForIdle();
    EXPECT_TRUE(calls.empty()) << "callbacks only from the tick";
    EXPECT_EQ(BackgroundWriter::getInstance()->getPendingCount(), 2u);
    tick();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(true, (dir / "1.png").string()));
    EXPECT_EQ(calls[1], std::make_pair(true, (dir / "2.png").string()));
    EXPECT_EQ(BackgroundWriter::getInstance()->getPendingCount(), 0u);
    EXPECT_EQ(names(), (std::vector<std::string>{"1.png", "2.png"})) << "no temporary file left";

    for (const char* name : {"1.png", "2.png"}) {
        std::ifstream in(dir / name, std::ios::binary);
        std::vector<char> head(26);
        in.read(head.data(), 26);
        EXPECT_EQ(head[25], 6) << name << " is RGBA";
    }
    Image back;
    std::string error;
    ASSERT_TRUE(codec::loadFile((dir / "1.png").string(), back, &error)) << error;
    ASSERT_EQ(back.width, 16);
    ASSERT_EQ(back.height, 8);
    EXPECT_EQ(back.pixels, asked.pixels);
    EXPECT_EQ(back.at(3, 3), (Color4B{128, 0, 0, 128}));
    EXPECT_EQ(back.at(12, 3), Color4B{}) << "transparent where nothing was drawn";
}

TEST_F(RenderTextureTest, RefusesNamesOutsideTheWritableFolderAndOtherFormats) {
    RefPtr<RenderTexture> rt = RenderTexture::create(4, 4);
    struct Case {
        std::string name;
        ImageFormat format;
    };
    const Case cases[] = {
        {"../1.png", ImageFormat::PNG}, {"sub/1.png", ImageFormat::PNG}, {"/tmp/1.png", ImageFormat::PNG},
        {".png", ImageFormat::PNG},     {".hidden.png", ImageFormat::PNG}, {"1.jpg", ImageFormat::PNG},
        {"1.png", ImageFormat::JPEG},   {"", ImageFormat::PNG},           {std::string("1\0.png", 6), ImageFormat::PNG},
    };
    int called = 0;
    testsupport::LogCapture log;
    for (const Case& c : cases) {
        log.clear();
        EXPECT_FALSE(rt->saveToFile(c.name, c.format, true, [&](bool, const std::string&) { ++called; })) << c.name;
        EXPECT_EQ(log.count({"RenderTexture: cannot save"}), 1u) << c.name << log.dump();
    }
    rt->begin();
    EXPECT_FALSE(rt->saveToFile("1.png")) << "not while a pass is open";
    rt->end();
    BackgroundWriter::getInstance()->waitForIdle();
    tick();
    EXPECT_EQ(called, 0);
    EXPECT_TRUE(names().empty());
}

// A write that cannot be done (here the folder's path runs through a file,
// which stops root as well) reports false once, names the file and leaves nothing.
TEST_F(RenderTextureTest, AFailedWriteIsReportedAndLeavesNothing) {
    std::ofstream(dir / "plain") << "a file, not a folder";
    FileUtils::getInstance()->setWritablePath((dir / "plain" / "drawings").string());
    RefPtr<RenderTexture> rt = RenderTexture::create(4, 4);
    testsupport::LogCapture log;
    std::vector<bool> results;
    ASSERT_TRUE(rt->saveToFile("1.png", ImageFormat::PNG, true, [&](bool ok, const std::string&) { results.push_back(ok); }));
    BackgroundWriter::getInstance()->waitForIdle();
    tick();
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(names(), std::vector<std::string>{"plain"});
    EXPECT_EQ(log.count({"drawings/1.png"}), 1u) << log.dump();
}

// Saves still in flight when the world is torn down reach the disk; their
// callbacks, which belong to that world, are dropped.
TEST_F(RenderTextureTest, ResetWaitsForTheWriteAndDropsTheCallback) {
    RefPtr<RenderTexture> rt = RenderTexture::create(300, 200);
    int called = 0;
    ASSERT_TRUE(rt->saveToFile("7.png", ImageFormat::PNG, true, [&](bool, const std::string&) { ++called; }));
    scene.reset();
    Director::reset();
    EXPECT_TRUE(fs::exists(dir / "7.png"));
    EXPECT_EQ(BackgroundWriter::getInstance()->getPendingCount(), 0u);
    scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    tick();
    EXPECT_EQ(called, 0);
}

}  // namespace
