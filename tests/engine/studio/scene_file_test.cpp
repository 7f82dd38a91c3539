// Studio scene files: a fixture file builds the tree it describes; bad files
// and bad nodes are reported (naming file and node) and survived.
#include <gtest/gtest.h>

#include "engine/io/sprite_frame.h"
#include "engine/io/sprite_frame_cache.h"
#include "engine/scene/sprite.h"
#include "engine/studio/scene_file.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "tests/engine/input/furniture_fixture.h"

using namespace eng;
using namespace furniture_test;

namespace {

// Loads scene files written as JSON into a test asset store and checks the node tree that comes
// back together with the log lines produced on the way. Each test writes its file first, then
// calls loadSceneFile and inspects names, sizes, order and properties. Problems fall into two
// groups: a file that can't be used gives no tree, while a bad node or field leaves a tree with
// everything else in place. The pictures made in SetUp differ in size, so a node's content size
// tells which picture it took.
class SceneFileTest : public FurnitureTest {
protected:
    void SetUp() override {
        FurnitureTest::SetUp();
        assets.picture("pics/bg.png", 64, 32);
        assets.picture("pics/up.png", 40, 20);
        assets.picture("pics/down.png", 44, 22);
        assets.picture("pics/bar.png", 100, 10);
        assets.picture("pics/thumb.png", 12, 12);
    }
};

// Fields left out matter as much as those given: the root has no anchor, bg_1 no anchor or zOrder,
// shade no tag, and the test checks what each gets instead. The children's zOrder values are 0, 2,
// -1 and 0 in file order, so the sorted order differs from the written one. The "comment" key must
// pass without a log line.
const char* kFixture = R"({
  "comment": "every kind of node",
  "root": {
    "name": "Root", "size": [1136, 640],
    "children": [
      { "kind": "sprite", "name": "bg_1", "picture": "pics/bg.png", "position": [568, 320], "tag": 7 },
      { "kind": "button", "name": "go", "tag": 3, "normal": "pics/up.png", "pressed": "pics/down.png",
        "position": [100, 200], "zOrder": 2, "scale": [1.5, -1], "rotation": 30 },
      { "name": "shade", "position": [10, 20], "anchor": [0.5, 0.5], "size": [50, 60], "zOrder": -1,
        "visible": false,
        "children": [
          { "kind": "button", "name": "next", "normal": "pics/up.png", "enabled": false, "touchEnabled": false },
          { "kind": "slider", "name": "size", "bar": "pics/bar.png", "thumb": "pics/thumb.png", "percent": 30 }
        ] },
      { "kind": "sprite", "name": "tinted", "picture": "pics/bg.png", "color": [10, 20, 30], "opacity": 128,
        "anchor": [0, 1], "flipX": true, "globalZOrder": 4.5 }
    ]
  }
})";

TEST_F(SceneFileTest, FixtureBuildsTheTreeItDescribes) {
    assets.write("scene/Fixture.csb", kFixture);
    RefPtr<Node> root = loadSceneFile("scene/Fixture.csb");
    // Stops the test on a null tree, since each later check dereferences root.
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getName(), "Root");
    EXPECT_EQ(root->getContentSize(), Size(1136, 640));
    EXPECT_EQ(root->getAnchorPoint(), Vec2(0, 0));
    // An ASSERT, because kids[0] to kids[3] are indexed below.
    ASSERT_EQ(root->getChildrenCount(), 4u);
    // Drawing order follows zOrder, then file order.
    const auto& kids = root->getChildren();
    // shade is third in the file but has zOrder -1, so it comes first. bg_1 and tinted share 0 and
    // keep their file order, and go with 2 ends last.
    EXPECT_EQ(kids[0]->getName(), "shade");
    EXPECT_EQ(kids[1]->getName(), "bg_1");
    EXPECT_EQ(kids[2]->getName(), "tinted");
    EXPECT_EQ(kids[3]->getName(), "go");

    auto* bg = root->getChildByName<Sprite>("bg_1");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->getTag(), 7);
    EXPECT_EQ(bg->getPosition(), Vec2(568, 320));
    EXPECT_EQ(bg->getContentSize(), Size(64, 32));
    // The file gives bg_1 no anchor: a sprite then sits on its centre, while the plain root node
    // above has (0, 0).
    EXPECT_EQ(bg->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(bg->getLocalZOrder(), 0);
    EXPECT_NE(bg->getTexture(), nullptr);

    auto* go = root->getChildByName<Button>("go");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(root->getChildByTag(3), go);
    // The size is that of the normal picture, 40 by 20, without the 1.5 scale and not the pressed
    // picture's 44 by 22.
    EXPECT_EQ(go->getContentSize(), Size(40, 20));
    EXPECT_EQ(go->getLocalZOrder(), 2);
    EXPECT_FLOAT_EQ(go->getScaleX(), 1.5f);
    // A negative scale is a legal value and must arrive with its sign.
    EXPECT_FLOAT_EQ(go->getScaleY(), -1.0f);
    EXPECT_FLOAT_EQ(go->getRotation(), 30.0f);
    ASSERT_NE(go->getPressedPicture(), nullptr);
    EXPECT_EQ(go->getPressedPicture()->getContentSize(), Size(44, 22));
    EXPECT_EQ(go->getDisabledPicture(), nullptr);
    EXPECT_TRUE(go->isEnabled());

    Node* shade = root->getChildByName("shade");
    ASSERT_NE(shade, nullptr);
    // A node whose file entry has no tag reports -1.
    EXPECT_EQ(shade->getTag(), -1);
    EXPECT_FALSE(shade->isVisible());
    EXPECT_EQ(shade->getContentSize(), Size(50, 60));
    EXPECT_EQ(shade->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(shade->getLocalZOrder(), -1);
    auto* next = shade->getChildByName<Button>("next");
    ASSERT_NE(next, nullptr);
    // "enabled" and "touchEnabled" are separate fields, so each is checked through its own getter.
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(next->isTouchEnabled());
    auto* size = shade->getChildByName<Slider>("size");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->getPercent(), 30);
    // A slider takes its size from the bar, 100 by 10; the 12 by 12 thumb doesn't widen or
    // heighten it.
    EXPECT_EQ(size->getContentSize(), Size(100, 10));

    auto* tinted = root->getChildByName<Sprite>("tinted");
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(tinted->getColor(), (Color3B{10, 20, 30}));
    EXPECT_EQ(tinted->getOpacity(), 128);
    EXPECT_EQ(tinted->getAnchorPoint(), Vec2(0, 1));
    EXPECT_TRUE(tinted->isFlippedX());
    EXPECT_FLOAT_EQ(tinted->getGlobalZOrder(), 4.5f);

    // The slider is a grandchild of the root, so this passes only if the search goes below the
    // direct children.
    EXPECT_EQ(findNodeByName(root.get(), "size"), size);
    // A correct file must load silently: no log line may mention it, which also catches a valid
    // field wrongly reported as unknown.
    EXPECT_EQ(logs.count({"Fixture.csb"}), 0u) << logs.dump();
}

TEST_F(SceneFileTest, SpriteFramePicturesAndSheetsNamedInTheFile) {
    Image sheet(32, 32);
    auto tex = makeRef<Texture2D>(std::move(sheet));
    // The frame has to be in the cache before the load, as the first two nodes name no sheet to
    // fetch it from. It covers 16 by 8 of a 32 by 32 texture, so the sizes below show that the
    // frame's rectangle is used and not the whole texture.
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::create(tex, {0, 0, 16, 8}), "logo.png");
    assets.write("s.csb", R"({"root": {"children": [
        {"kind": "sprite", "name": "logo", "picture": {"frame": "logo.png"}},
        {"kind": "button", "name": "b", "normal": {"frame": "logo.png"}},
        {"kind": "sprite", "name": "missing", "picture": {"frame": "nope.png", "sheet": "sheets/none.plist"}}]}})");
    RefPtr<Node> root = loadSceneFile("s.csb");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getChildByName("logo")->getContentSize(), Size(16, 8));
    EXPECT_EQ(root->getChildByName("b")->getContentSize(), Size(16, 8));
    // Neither the frame nor its sheet exists here, yet the sprite must still be in the tree under
    // its name.
    ASSERT_NE(root->getChildByName<Sprite>("missing"), nullptr);
    EXPECT_GE(logs.count({"s.csb", "missing", "nope.png"}), 1u) << logs.dump();
}

// Whole-file failures: no tree, one log line naming the file.
TEST_F(SceneFileTest, UnusableFilesGiveNoTreeAndSayWhy) {
    struct Case {
        const char* what;
        const char* content;  // null: no file at all
        const char* expectInLog;
    };
    // The cases go from no file, through text that doesn't parse, to valid JSON of the wrong
    // shape. The last two groups have separate messages, so a maintainer can tell a syntax error
    // from a missing or mistyped "root".
    const std::vector<Case> cases = {
        {"missing file", nullptr, "not found"},
        {"not JSON", "{ this is not json", "not valid JSON"},
        {"empty file", "", "not valid JSON"},
        {"array at the top", "[1, 2]", "no \"root\""},
        {"no root", R"({"timeline": {}})", "no \"root\""},
        {"root not an object", R"({"root": "Root"})", "no \"root\""},
    };
    for (const auto& c : cases) {
        logs.clear();
        // Each case has a file name of its own, so the missing file can't be found through content
        // written by another case.
        std::string file = std::string("bad/") + c.what + ".csb";
        // Null skips the write, while the empty string is a non-null pointer and does create a
        // file, one with no content.
        if (c.content) assets.write(file, c.content);
        EXPECT_FALSE(loadSceneFile(file)) << c.what;
        // Exactly one line is wanted: a failure that is silent, or reported twice, fails here.
        EXPECT_EQ(logs.count({"studio: ", file, c.expectInLog}), 1u) << c.what << "\n" << logs.dump();
    }
}

// Node-level problems: the rest of the tree is built; the line names file and node.
TEST_F(SceneFileTest, BadNodesAreReportedAndTheRestIsKept) {
    struct Case {
        const char* what;
        // A std::string and not a char pointer, because the long name case joins its JSON at run
        // time.
        std::string node;                      // JSON of one child of the root
        std::vector<std::string> expectInLog;  // besides the file name
        // An ASSERT inside a check returns only from that lambda, so the loop still goes on to the
        // next case.
        std::function<void(Node* root)> check;
    };
    // Bad fields are meant to cost only themselves. In the long name case 100 letters are logged
    // as 61 plus three dots, 64 characters in all, and the closing quote in the expected text pins
    // the cut. A child that isn't an object has no name to log, so it appears by its index from
    // zero, as in Root/co/#0.
    const std::vector<Case> cases = {
        {"position of the wrong type", R"({"name": "p", "position": "here", "tag": 4})",
         {"Root/p", "position"},
         [](Node* r) {
             Node* n = r->getChildByName("p");
             ASSERT_NE(n, nullptr);
             EXPECT_EQ(n->getPosition(), Vec2(0, 0));
             EXPECT_EQ(n->getTag(), 4) << "the good fields stay";
         }},
        {"opacity out of range", R"({"name": "o", "opacity": 300})", {"Root/o", "opacity"},
         [](Node* r) { EXPECT_EQ(r->getChildByName("o")->getOpacity(), 255); }},
        {"colour too short", R"({"name": "c", "color": [1, 2]})", {"Root/c", "color"},
         [](Node* r) { EXPECT_EQ(r->getChildByName("c")->getColor(), Color3B::white()); }},
        // Finite as a double, infinite as the node's float.
        {"numbers beyond a float", R"({"name": "f", "position": [1e39, 2], "rotation": -1e39, "scale": 1e39})",
         {"Root/f", "position"},
         [](Node* r) {
             // The largest float is about 3.4e38, so 1e39 would turn into infinity when narrowed.
             // Position, rotation and scale must all keep their defaults instead, and the valid 2
             // in the position is dropped along with its bad neighbour.
             Node* n = r->getChildByName("f");
             EXPECT_EQ(n->getPosition(), Vec2(0, 0));
             EXPECT_EQ(n->getRotation(), 0.0f);
             EXPECT_EQ(n->getScaleX(), 1.0f);
         }},
        // A long name is cut in the node path of the line (the path is kept for every level).
        {"long name", R"({"name": ")" + std::string(100, 'n') + R"(", "tag": "x"})",
         {"Root/" + std::string(61, 'n') + "...\"", "tag"},
         [](Node* r) { EXPECT_NE(r->getChildByName(std::string(100, 'n')), nullptr) << "the name itself is whole"; }},
        {"tag not an integer", R"({"name": "t", "tag": 1.5})", {"Root/t", "tag"},
         [](Node* r) { EXPECT_EQ(r->getChildByName("t")->getTag(), -1); }},
        {"unknown kind", R"({"kind": "label", "name": "k", "children": [{"name": "inner"}]})",
         {"Root/k", "unknown kind"},
         [](Node* r) { EXPECT_NE(r->getChildByName("k")->getChildByName("inner"), nullptr); }},
        {"typo in a field", R"({"name": "y", "postion": [1, 2]})", {"Root/y", "postion"},
         [](Node* r) { EXPECT_NE(r->getChildByName("y"), nullptr); }},
        {"sprite without its picture file", R"({"kind": "sprite", "name": "s", "picture": "pics/gone.png",
           "position": [5, 6]})",
         {"Root/s", "pics/gone.png"},
         [](Node* r) {
             auto* s = r->getChildByName<Sprite>("s");
             ASSERT_NE(s, nullptr) << "kept, empty, so code that looks it up still finds it";
             // The position follows the bad picture in the JSON, and must be applied although the
             // picture failed to load.
             EXPECT_EQ(s->getPosition(), Vec2(5, 6));
             EXPECT_EQ(s->getTexture(), nullptr);
         }},
        {"sprite with no picture field", R"({"kind": "sprite", "name": "np"})", {"Root/np", "picture"},
         [](Node* r) { EXPECT_NE(r->getChildByName<Sprite>("np"), nullptr); }},
        {"picture of the wrong type", R"({"kind": "sprite", "name": "pw", "picture": 12})", {"Root/pw", "picture"},
         [](Node* r) { EXPECT_NE(r->getChildByName<Sprite>("pw"), nullptr); }},
        {"button without its pressed picture", R"({"kind": "button", "name": "b", "normal": "pics/up.png",
           "pressed": "pics/gone.png"})",
         {"Root/b", "pics/gone.png"},
         [](Node* r) {
             auto* b = r->getChildByName<Button>("b");
             ASSERT_NE(b, nullptr);
             // Losing the pressed picture must not cost the normal one, which still sets the size.
             EXPECT_EQ(b->getContentSize(), Size(40, 20));
             EXPECT_EQ(b->getPressedPicture(), nullptr);
         }},
        {"button without normal", R"({"kind": "button", "name": "bn"})", {"Root/bn", "normal"},
         [](Node* r) { EXPECT_EQ(r->getChildByName("bn")->getContentSize(), Size(0, 0)); }},
        {"slider percent out of range", R"({"kind": "slider", "name": "sl", "bar": "pics/bar.png",
           "percent": 250})",
         {"Root/sl", "percent"},
         [](Node* r) { EXPECT_EQ(r->getChildByName<Slider>("sl")->getPercent(), 100); }},
        {"children not an array", R"({"name": "ch", "children": {"name": "x"}})", {"Root/ch", "children"},
         [](Node* r) { EXPECT_EQ(r->getChildByName("ch")->getChildrenCount(), 0u); }},
        {"a child that is not an object", R"({"name": "co", "children": [3, {"name": "ok"}]})", {"Root/co/#0"},
         [](Node* r) { EXPECT_NE(r->getChildByName("co")->getChildByName("ok"), nullptr); }},
    };
    for (const auto& c : cases) {
        // Without this, a line left by an earlier case could satisfy the count below.
        logs.clear();
        // The node under test stands between two good siblings, so the checks show that loading
        // neither undoes what came before nor stops at the problem.
        std::string text = std::string(R"({"root": {"name": "Root", "children": [{"name": "before"}, )") + c.node +
                           R"(, {"name": "after"}]}})";
        assets.write("nodes.csb", text);
        RefPtr<Node> root = loadSceneFile("nodes.csb");
        ASSERT_TRUE(root) << c.what;
        EXPECT_NE(root->getChildByName("before"), nullptr) << c.what;
        EXPECT_NE(root->getChildByName("after"), nullptr) << c.what;
        std::vector<std::string> parts = c.expectInLog;
        parts.push_back("nodes.csb");
        // At least one line, not exactly one, since a node may have several bad fields, as the one
        // with position, rotation and scale does.
        EXPECT_GE(logs.count(parts), 1u) << c.what << "\n" << logs.dump();
        // Runs after the ASSERT on root, because the checks use the pointer without testing it.
        c.check(root.get());
    }
}

// A hostile file nested far deeper than any scene must not exhaust the stack.
TEST_F(SceneFileTest, AbsurdNestingIsRefusedBelowALimitAndTheTopIsKept) {
    // The text opens 100000 nested nodes and closes them again, so it is valid JSON. The parser
    // has to cope with that depth as well, since a root is expected back and not a parse failure.
    const int depth = 100000;
    std::string text = R"({"root": {"name": "Root", "children": [)";
    for (int i = 0; i < depth; ++i) text += R"({"name": "n", "children": [)";
    for (int i = 0; i < depth; ++i) text += "]}";
    text += "]}}";
    assets.write("deep.csb", text);
    RefPtr<Node> root = loadSceneFile("deep.csb");
    ASSERT_TRUE(root);
    int levels = 0;
    // Walks down in a loop, so the test itself uses no stack per level. Each step looks only at
    // the direct child, and the count is the number of levels really built.
    for (Node* n = root->getChildByName("n"); n; n = n->getChildByName("n")) ++levels;
    EXPECT_GT(levels, 100) << "ordinary depths are built";
    // Only bounds are checked, more than 100 and fewer than 100000, so the loader's limit can be
    // changed between them without touching this test.
    EXPECT_LT(levels, depth);
    EXPECT_GE(logs.count({"deep.csb", "nested deeper"}), 1u) << logs.dump();
}

}  // namespace
