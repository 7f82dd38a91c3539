// The committed scene files, sprite sheets and pictures under res/: every
// scene holds the children its code looks up (name, kind, tag), every picture
// it names loads, and the layouts keep the promises the code relies on (the
// wheel's front window, the loading scene's paper parent, the timeline event).
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/io/image_codec.h"
#include "engine/io/plist.h"
#include "engine/io/sprite_frame_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "engine/studio/scene_file.h"
#include "engine/studio/timeline_reader.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "tests/support/engine_fixture.h"

using namespace eng;

namespace {

enum class Kind { Node, Sprite, Button, Slider };

struct Child {
    std::string path;  // names from the root, "/"-separated
    Kind kind;
    int tag = -1;      // checked when not -1
};

struct SceneCase {
    std::string file;
    std::vector<Child> children;
};

const std::vector<SceneCase> kScenes = {
    {"hello/HelloScene.csb",
     {{"iearnDrawing", Kind::Button}, {"freeDrawing", Kind::Button}, {"moregame", Kind::Button},
      {"praise", Kind::Button}, {"email", Kind::Button}, {"photo", Kind::Button},
      {"link", Kind::Button}, {"music", Kind::Button}, {"bg_1", Kind::Sprite}}},
    {"select_1/SelectScene_1.csb",
     {{"return", Kind::Button}, {"prev", Kind::Button}, {"next", Kind::Button}, {"node", Kind::Node},
      {"node/category_1", Kind::Sprite, 101}, {"node/category_2", Kind::Sprite, 102},
      {"node/category_3", Kind::Sprite, 103}, {"node/category_4", Kind::Sprite, 104},
      {"node/category_5", Kind::Sprite, 105}, {"node/category_6", Kind::Sprite, 106},
      {"bg_1", Kind::Sprite}}},
    {"select_2/SelectScene_2.csb",
     {{"return", Kind::Button}, {"lesson_1", Kind::Button, 1}, {"lesson_2", Kind::Button, 2},
      {"lesson_3", Kind::Button, 3}, {"lesson_4", Kind::Button, 4}, {"lesson_5", Kind::Button, 5},
      {"lesson_6", Kind::Button, 6}, {"bg_1", Kind::Sprite}}},
    {"commentsWindow/CommentsLayer.csb",
     {{"cancel", Kind::Button}, {"rate", Kind::Button}, {"title_1", Kind::Sprite}}},
    {"iearnDrawing/IearnDrawingScene.csb",
     {{"return", Kind::Button}, {"demonstration", Kind::Button}, {"drawing", Kind::Button},
      {"coloring", Kind::Button}, {"bg_1", Kind::Sprite}}},
    {"colourAndFreeDrawing/ColourAndFreeDrawingScene.csb",
     {{"return", Kind::Button}, {"save", Kind::Button}, {"shade", Kind::Sprite},
      {"shade/next", Kind::Button}, {"shade/prev", Kind::Button}, {"shade/delete", Kind::Button},
      {"canvas", Kind::Sprite}, {"crayon", Kind::Sprite}, {"brush", Kind::Sprite},
      {"paintBucket", Kind::Sprite}, {"eraser", Kind::Sprite}, {"chartlet", Kind::Sprite},
      {"sizeBar", Kind::Node}, {"sizeBar/size", Kind::Slider}, {"bg_1", Kind::Sprite}}},
    {"Loading/LoadingLayer.csb",
     {{"Box", Kind::Node}, {"Box/OuterBoxNode", Kind::Node}, {"Box/Tumble", Kind::Sprite}}},
};

Node* childAt(Node* root, const std::string& path) {
    Node* n = root;
    size_t from = 0;
    while (n && from <= path.size()) {
        size_t slash = path.find('/', from);
        std::string name = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        n = n->getChildByName(name);
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    return n;
}

bool isKind(Node* n, Kind k) {
    switch (k) {
        case Kind::Sprite: return dynamic_cast<Sprite*>(n) != nullptr;
        case Kind::Button: return dynamic_cast<Button*>(n) != nullptr;
        case Kind::Slider: return dynamic_cast<Slider*>(n) != nullptr;
        case Kind::Node:
            return !dynamic_cast<Sprite*>(n) && !dynamic_cast<Button*>(n) && !dynamic_cast<Slider*>(n);
    }
    return false;
}

// Every picture-showing node of the tree has a picture (a missing file leaves
// it 0 x 0); returns the names of those that do not.
void collectEmpty(Node* n, const std::string& at, std::vector<std::string>& out) {
    bool shows = dynamic_cast<Sprite*>(n) || dynamic_cast<Button*>(n) || dynamic_cast<Slider*>(n);
    if (shows && (n->getContentSize().width <= 0 || n->getContentSize().height <= 0)) out.push_back(at);
    for (const auto& c : n->getChildren()) collectEmpty(c.get(), at + "/" + c->getName(), out);
}

class ResTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        FileUtils::getInstance()->addSearchPath(std::string(DS_SOURCE_DIR) + "/res");
        previous = setLogSink([this](LogLevel level, const std::string& tag, const std::string& line) {
            if (level != LogLevel::Debug) problems.push_back(tag + ": " + line);
        });
    }
    void TearDown() override {
        setLogSink(previous);
        EngineTest::TearDown();
    }
    std::string problemText() const {
        std::string s;
        for (const auto& p : problems) s += p + "\n";
        return s;
    }
    std::vector<std::string> problems;
    LogSink previous;
};

TEST_F(ResTest, EverySceneHoldsTheChildrenItsCodeLooksUpAndAllItsPictures) {
    for (const auto& sc : kScenes) {
        SCOPED_TRACE(sc.file);
        problems.clear();
        RefPtr<Node> root = loadSceneFile(sc.file);
        ASSERT_TRUE(root);
        for (const auto& c : sc.children) {
            Node* n = childAt(root.get(), c.path);
            ASSERT_NE(n, nullptr) << c.path;
            EXPECT_TRUE(isKind(n, c.kind)) << c.path;
            if (c.tag != -1) {
                EXPECT_EQ(n->getTag(), c.tag) << c.path;
            }
        }
        std::vector<std::string> empty;
        collectEmpty(root.get(), root->getName(), empty);
        EXPECT_TRUE(empty.empty()) << "without picture: " << empty.front();
        EXPECT_TRUE(problems.empty()) << problemText();
    }
}

// Mean brightness (premultiplied R + G + B) of a sprite's picture area.
double brightness(const Sprite* s) {
    const Image& img = s->getTexture()->getImage();
    const IntRect& r = s->getTextureRect();
    double sum = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            Color4B c = img.at(x, y);
            sum += c.r + c.g + c.b;
        }
    return r.w * r.h > 0 ? sum / (double(r.w) * r.h) : 0;
}

void collectButtons(Node* n, const std::string& at, std::vector<std::pair<std::string, Button*>>& out) {
    if (auto* b = dynamic_cast<Button*>(n)) out.push_back({at, b});
    for (const auto& c : n->getChildren()) collectButtons(c.get(), at + "/" + c->getName(), out);
}

// Every button of every scene has a pressed picture of its own size that is
// visibly darker, so a press shows at once.
TEST_F(ResTest, EveryButtonLooksPressedWhenPressed) {
    for (const auto& sc : kScenes) {
        SCOPED_TRACE(sc.file);
        RefPtr<Node> root = loadSceneFile(sc.file);
        ASSERT_TRUE(root);
        std::vector<std::pair<std::string, Button*>> buttons;
        collectButtons(root.get(), root->getName(), buttons);
        for (const auto& [at, b] : buttons) {
            SCOPED_TRACE(at);
            // The prompt's full-screen touch blocker is a button nobody means to press.
            if (b->getName() == "blocker") continue;
            const Sprite* normal = b->getNormalPicture();
            const Sprite* pressed = b->getPressedPicture();
            ASSERT_TRUE(normal && pressed) << "no pressed picture";
            EXPECT_EQ(normal->getContentSize(), pressed->getContentSize());
            EXPECT_LT(brightness(pressed), 0.95 * brightness(normal)) << "the pressed picture is not darker";
        }
    }
}

// The complete example of docs/scene-files.md loads over res/ without a
// single problem, so the document shows a file that really works.
TEST_F(ResTest, TheDocumentedExampleLoadsCleanly) {
    auto doc = FileUtils::getInstance()->getStringFromFile(std::string(DS_SOURCE_DIR) + "/docs/scene-files.md");
    ASSERT_TRUE(doc);
    const size_t section = doc->find("## A complete example");
    ASSERT_NE(section, std::string::npos);
    const size_t from = doc->find("```json\n", section);
    ASSERT_NE(from, std::string::npos);
    const size_t to = doc->find("```", from + 8);
    ASSERT_NE(to, std::string::npos);
    RefPtr<Node> root = loadSceneFromString(doc->substr(from + 8, to - from - 8), "docs example");
    ASSERT_TRUE(root) << problemText();
    std::vector<std::string> empty;
    collectEmpty(root.get(), root->getName(), empty);
    EXPECT_TRUE(empty.empty()) << "without picture: " << empty.front();
    EXPECT_TRUE(problems.empty()) << problemText();
    EXPECT_TRUE(dynamic_cast<Slider*>(childAt(root.get(), "sizeBar/size")));
}

// A button is a picture to press: all of it (its shadow included) lies on the
// 1136 x 640 screen, in every scene file.
TEST_F(ResTest, EveryButtonLiesInsideTheScreen) {
    for (const auto& sc : kScenes) {
        SCOPED_TRACE(sc.file);
        RefPtr<Node> root = loadSceneFile(sc.file);
        ASSERT_TRUE(root);
        std::vector<Node*> todo{root.get()};
        while (!todo.empty()) {
            Node* n = todo.back();
            todo.pop_back();
            for (const auto& c : n->getChildren()) todo.push_back(c.get());
            if (!dynamic_cast<Button*>(n)) continue;
            const Size& cs = n->getContentSize();
            const Rect box = n->getNodeToWorldTransform().applyRect(Rect(0, 0, cs.width, cs.height));
            EXPECT_TRUE(box.getMinX() >= 0 && box.getMinY() >= 0 && box.getMaxX() <= 1136 && box.getMaxY() <= 640)
                << n->getName() << " spans x " << box.getMinX() << ".." << box.getMaxX() << ", y " << box.getMinY()
                << ".." << box.getMaxY();
        }
    }
}

// The wheel: before any turn card 101 is the only one in the front window
// (518 < world x < 618); after k turns of -17 degrees ("next") it is 101 + k,
// standing upright.
TEST_F(ResTest, WheelBringsExactlyOneCardIntoTheFrontWindowPerTurn) {
    RefPtr<Node> root = loadSceneFile("select_1/SelectScene_1.csb");
    ASSERT_TRUE(root);
    Node* wheel = root->getChildByName("node");
    ASSERT_TRUE(wheel);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        wheel->setRotation(-17.0f * k);
        std::vector<int> inFront;
        for (const auto& c : wheel->getChildren()) {
            float x = wheel->convertToWorldSpace(c->getPosition()).x;
            if (x > 518 && x < 618) inFront.push_back(c->getTag());
        }
        ASSERT_EQ(inFront.size(), 1u);
        EXPECT_EQ(inFront[0], 101 + k);
        // and it stands upright there: its bottom edge is level on screen
        Node* front = wheel->getChildByTag(101 + k);
        Vec2 left = front->convertToWorldSpace(Vec2(0, 0));
        Vec2 right = front->convertToWorldSpace(Vec2(front->getContentSize().width, 0));
        EXPECT_NEAR(left.y, right.y, 0.5);
        EXPECT_LT(left.x, right.x);
    }
}

// The paper pieces are placed in OuterBoxNode's space at screen points, so
// that space must be the screen's; "Tumble" starts hidden.
TEST_F(ResTest, LoadingSceneKeepsThePaperParentAtScreenSpace) {
    RefPtr<Node> root = loadSceneFile("Loading/LoadingLayer.csb");
    ASSERT_TRUE(root);
    Node* box = root->getChildByName("Box");
    ASSERT_TRUE(box);
    Node* outer = box->getChildByName("OuterBoxNode");
    ASSERT_TRUE(outer);
    Vec2 p = outer->convertToWorldSpace(Vec2(568, 340));
    EXPECT_NEAR(p.x, 568, 0.01);
    EXPECT_NEAR(p.y, 340, 0.01);
    ASSERT_TRUE(box->getChildByName("Tumble"));
    EXPECT_FALSE(box->getChildByName("Tumble")->isVisible());
}

// Box.csb: the event "123" lies within frames 0..90, and every track names a
// node of Box's subtree (an unknown name would silently animate nothing).
TEST_F(ResTest, LogoTimelineReportsItsEventWithinTheFramesPlayed) {
    RefPtr<Node> root = loadSceneFile("Loading/LoadingLayer.csb");
    ASSERT_TRUE(root);
    Node* box = root->getChildByName("Box");
    ASSERT_TRUE(box);
    RefPtr<ActionTimeline> t = loadTimeline("Loading/Box.csb");
    ASSERT_TRUE(t);
    int found = -1;
    for (const auto& e : t->getData().events)
        if (e.event == "123") found = e.frameIndex;
    EXPECT_GE(found, 0);
    EXPECT_LE(found, 90);
    for (const auto& track : t->getData().tracks)
        EXPECT_NE(findNodeByName(box, track.nodeName), nullptr) << track.nodeName;
    EXPECT_TRUE(problems.empty()) << problemText();
}

TEST_F(ResTest, SpriteSheetsAddEveryFrameTheyList) {
    struct Sheet { const char* plist; std::vector<const char*> frames; };
    const std::vector<Sheet> sheets = {
        {"moregame/moregame.plist", {"moregame_1.png", "moregame_2.png", "game_1.png", "game_4.png"}},
        {"Loading/Plist.plist",
         {"box_front.png", "box_back.png", "flap_left.png", "flap_right.png", "shadow.png", "tumble.png"}},
    };
    for (const auto& s : sheets) {
        SCOPED_TRACE(s.plist);
        problems.clear();
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(s.plist);
        for (const char* f : s.frames) EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName(f), nullptr) << f;
        EXPECT_TRUE(problems.empty()) << problemText();
    }
}

// The numbered picture families and fixed paths the code builds at run time.
TEST_F(ResTest, EveryPictureAndSoundTheCodeNamesExists) {
    std::vector<std::string> paths = {
        "cloud.png", "bg.png", "return_1.png", "return_2.png", "steak.png", "particle.plist",
        "select_1/btn_1.png", "select_1/btn_2.png", "photo/delete_1.png", "photo/delete_2.png",
        "hello/bubble.png", "hello/new_1.png", "hello/new_2.png", "hello/music_1_1.png",
        "hello/music_1_2.png", "hello/music_2_1.png", "hello/music_2_2.png",
        "iearnDrawing/pen.png", "iearnDrawing/drawing/window.png", "gameSave/tumbleNook.png",
        "commentsWindow/title.jpg", "colourAndFreeDrawing/close_1.png", "colourAndFreeDrawing/close_2.png",
        "colourAndFreeDrawing/crayonWindow_1.png", "colourAndFreeDrawing/crayonWindow_2.png",
        "colourAndFreeDrawing/brushWindow_1.png", "colourAndFreeDrawing/brushWindow_2.png",
        "colourAndFreeDrawing/paintBucketWindow_1.png", "colourAndFreeDrawing/chartletWindow_1.png",
        "moregame/moregame.png", "moregame/moregame.plist", "Loading/Plist.plist", "Loading/Box.csb",
        "sounds/btn.mp3", "sounds/bg.mp3", "sounds/draw.mp3", "sounds/photo.mp3",
        "Loading/sound/gb.mp3", "Loading/sound/tumble nook.mp3", "Loading/sound/lumiyuzi.mp3",
    };
    for (int i = 1; i <= 4; ++i) paths.push_back("Loading/Zhi" + std::to_string(i) + ".png");
    for (int i = 1; i <= 6; ++i) paths.push_back("select_1/text_" + std::to_string(i) + ".png");
    for (int i = 1; i <= 16; ++i) {
        paths.push_back("colourAndFreeDrawing/crayon_" + std::to_string(i) + ".png");
        paths.push_back("colourAndFreeDrawing/brush_" + std::to_string(i) + ".png");
    }
    for (int i = 1; i <= 8; ++i) paths.push_back("colourAndFreeDrawing/paintBucket_" + std::to_string(i) + ".png");
    for (int i = 1; i <= 19; ++i) paths.push_back("colourAndFreeDrawing/chartlet_" + std::to_string(i) + ".png");
    for (const auto& p : paths) EXPECT_TRUE(FileUtils::getInstance()->isFileExist(p)) << p;
}

// The tool windows' hit areas (110 x 150, or 135 x 140 for the paper) and
// the page and close buttons must lie on the window picture.
TEST_F(ResTest, ToolWindowsHoldTheirHitAreasAndButtons) {
    for (const char* name : {"crayonWindow", "brushWindow", "paintBucketWindow", "chartletWindow"}) {
        SCOPED_TRACE(name);
        RefPtr<Sprite> w = Sprite::create(std::string("colourAndFreeDrawing/") + name + "_1.png");
        ASSERT_TRUE(w);
        Size s = w->getContentSize();
        bool paper = std::string(name) == "paintBucketWindow";
        for (int i = 1; i <= 8; ++i) {
            int c = i % 4 ? i % 4 : 4, r = (8 - i) / 4;
            float cx = paper ? c * 165 - 35 : c * 166 - 46, cy = paper ? r * 194 + 166 : r * 190 + 180;
            float hw = paper ? 67.5f : 55, hh = paper ? 70 : 75;
            EXPECT_GE(cx - hw, 0) << i;
            EXPECT_LE(cx + hw, s.width) << i;
            EXPECT_GE(cy - hh, 0) << i;
            EXPECT_LE(cy + hh, s.height) << i;
        }
        // page button at (width - 30, height / 2), close at (width - 48, height - 20)
        EXPECT_GT(s.width - 30, 618 + 55);
        EXPECT_GT(s.height - 20, 370 + 75);
    }
}

// The colour tables of the colouring scene (0..255 RGB), numbers 1..16 (paper 1..8).
const int kCrayon[16][3] = {{255, 229, 69}, {255, 173, 8}, {246, 142, 68}, {250, 105, 0},
                            {170, 15, 41}, {254, 67, 101}, {154, 205, 236}, {0, 168, 175},
                            {16, 127, 201}, {112, 61, 111}, {64, 103, 31}, {101, 165, 18},
                            {162, 189, 21}, {99, 59, 28}, {38, 28, 38}, {188, 189, 172}};
const int kBrush[16][3] = {{255, 255, 0}, {255, 174, 0}, {255, 108, 0}, {255, 0, 0},
                           {190, 0, 0}, {255, 0, 114}, {162, 0, 255}, {90, 0, 240},
                           {0, 24, 255}, {0, 186, 255}, {0, 255, 252}, {0, 255, 174},
                           {0, 255, 6}, {203, 255, 64}, {91, 98, 103}, {111, 74, 17}};
const int kPaper[8][3] = {{255, 255, 255}, {187, 244, 248}, {255, 226, 171}, {213, 255, 171},
                          {196, 196, 196}, {255, 212, 236}, {220, 197, 255}, {0, 0, 0}};

// The swatch under each hit area shows the colour that hit area picks: the
// colour tables of the colouring scene, numbers 1..16 (paper 1..8).
TEST_F(ResTest, WindowSwatchesShowTheColoursTheirHitAreasPick) {
    struct Case { std::string picture; const int (*colours)[3]; int first; bool paperGrid; int dy; };
    // dy: where in the hit area the swatch shows its plain colour (the crayon's
    // upper body, the splat's middle, the sheet's middle)
    const std::vector<Case> cases = {
        {"crayonWindow_1.png", kCrayon, 0, false, 40}, {"crayonWindow_2.png", kCrayon, 8, false, 40},
        {"brushWindow_1.png", kBrush, 0, false, -10}, {"brushWindow_2.png", kBrush, 8, false, -10},
        {"paintBucketWindow_1.png", kPaper, 0, true, -10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        Image img;
        std::string err;
        ASSERT_TRUE(codec::loadFile(std::string(DS_SOURCE_DIR) + "/res/colourAndFreeDrawing/" + c.picture, img, &err)) << err;
        for (int i = 1; i <= 8; ++i) {
            int col = i % 4 ? i % 4 : 4, r = (8 - i) / 4;
            int cx = c.paperGrid ? col * 165 - 35 : col * 166 - 46;
            int cy = (c.paperGrid ? r * 194 + 166 : r * 190 + 180) + c.dy;
            const uint8_t* p = img.row(img.height - 1 - cy) + size_t(cx) * 4;  // rows top-down
            const int* want = c.colours[c.first + i - 1];
            EXPECT_EQ(p[3], 255) << i;
            EXPECT_NEAR(p[0], want[0], 2) << i;
            EXPECT_NEAR(p[1], want[1], 2) << i;
            EXPECT_NEAR(p[2], want[2], 2) << i;
        }
    }
}

// Each tool picture shows the colour of its number: a patch of pixels in
// exactly that table colour, and more of them than any other picture of the
// family has (so a wrong or swapped colour fails).
TEST_F(ResTest, ToolPicturesShowTheColourOfTheirNumber) {
    struct Family { const char* prefix; const int (*colours)[3]; int count; };
    const Family families[] = {{"crayon_", kCrayon, 16}, {"brush_", kBrush, 16}, {"paintBucket_", kPaper, 8}};
    for (const auto& f : families) {
        SCOPED_TRACE(f.prefix);
        // hits[n][m]: pixels of picture n + 1 in colour m + 1
        std::vector<std::vector<int>> hits(size_t(f.count), std::vector<int>(size_t(f.count), 0));
        for (int n = 0; n < f.count; ++n) {
            std::string file = std::string(DS_SOURCE_DIR) + "/res/colourAndFreeDrawing/" + f.prefix +
                               std::to_string(n + 1) + ".png";
            Image img;
            std::string err;
            ASSERT_TRUE(codec::loadFile(file, img, &err)) << file << ": " << err;
            for (size_t i = 0; i + 3 < img.pixels.size(); i += 4) {
                const uint8_t* p = &img.pixels[i];
                if (p[3] != 255) continue;
                for (int m = 0; m < f.count; ++m)
                    if (std::abs(p[0] - f.colours[m][0]) <= 2 && std::abs(p[1] - f.colours[m][1]) <= 2 &&
                        std::abs(p[2] - f.colours[m][2]) <= 2)
                        ++hits[size_t(n)][size_t(m)];
            }
        }
        for (int n = 0; n < f.count; ++n) {
            EXPECT_GE(hits[size_t(n)][size_t(n)], 150) << f.prefix << n + 1 << " shows too little of its colour";
            for (int m = 0; m < f.count; ++m) {
                if (m != n) {
                    EXPECT_GT(hits[size_t(n)][size_t(n)], hits[size_t(m)][size_t(n)])
                        << f.prefix << m + 1 << " shows colour " << n + 1 << " more than " << f.prefix << n + 1;
                }
            }
        }
    }
}

// particle.plist parses, and every key of docs/particles.md it sets has the
// documented type (a typo'd key would be ignored by the effect and go unseen).
TEST_F(ResTest, ParticleFileUsesOnlyDocumentedKeysWithTheirTypes) {
    auto text = FileUtils::getInstance()->getStringFromFile("particle.plist");
    ASSERT_TRUE(text);
    Value root;
    std::string error;
    ASSERT_TRUE(plist::parse(*text, root, &error)) << error;
    ASSERT_TRUE(root.getMap());
    const std::vector<std::string> numbers = {
        "duration", "maxParticles", "emissionRate", "life", "lifeVariance", "angle", "angleVariance",
        "speed", "speedVariance", "gravityX", "gravityY", "positionVarianceX", "positionVarianceY",
        "startSize", "startSizeVariance", "endSize", "endSizeVariance", "rotationStart",
        "rotationStartVariance", "rotationEnd", "rotationEndVariance"};
    const std::vector<std::string> colours = {"startColor", "startColorVariance", "endColor", "endColorVariance"};
    for (const auto& [key, value] : *root.getMap()) {
        SCOPED_TRACE(key);
        bool isNumberKey = std::find(numbers.begin(), numbers.end(), key) != numbers.end();
        bool isColourKey = std::find(colours.begin(), colours.end(), key) != colours.end();
        if (isNumberKey) {
            EXPECT_TRUE(value.isNumber());
        } else if (isColourKey) {
            ASSERT_TRUE(value.getVector());
            EXPECT_EQ(value.getVector()->size(), 4u);
            for (const auto& c : *value.getVector()) {
                double v = -1;
                EXPECT_TRUE(c.asNumber(v) && v >= 0 && v <= 1);
            }
        } else if (key == "texture") {
            ASSERT_TRUE(value.getString());
            EXPECT_TRUE(FileUtils::getInstance()->isFileExist(*value.getString()));
        } else if (key == "positionType") {
            ASSERT_TRUE(value.getString());
            EXPECT_TRUE(*value.getString() == "free" || *value.getString() == "relative");
        } else if (key == "blendAdditive") {
            bool b;
            EXPECT_TRUE(value.asBool(b));
        } else {
            ADD_FAILURE() << "undocumented key";
        }
    }
    EXPECT_TRUE(root.getMap()->count("texture"));
}

}  // namespace
