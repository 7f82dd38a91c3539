// The colouring scene's controls, driven by taps at their on-screen places:
// the tool windows (opening, closing, the busy rule, pages, picks), the size
// bar, stickers, and undo, redo and clear; and what the picks paint.
#include <algorithm>
#include <map>

#include "tests/colouring/colour_fixture.h"

#include "engine/scene/clipping_node.h"
#include "engine/scene/draw_node.h"
#include "catalogue/select_scene_2.h"
#include "engine/io/background_writer.h"
#include "engine/ui/button.h"
#include "shell/hello_world.h"

using namespace eng;
using namespace colourtest;

namespace {

constexpr const char* kLesson = "iearnDrawing/2/1";
const Vec2 kWindowRest(568, 260);  // (screen width / 2, screen height / 2 - 60)

class ToolWindowTest : public ColourSceneTest {
protected:
    // Looks among the direct children of the root node by name. A window that is still closing is
    // found too; the result is null once it has been removed.
    Sprite* window(const std::string& tool) const {
        return dynamic_cast<Sprite*>(layer->rootNode->getChildByName(tool + "Window"));
    }
    // A running action with tag 1 is the sign that the window is opening or closing, so this has
    // to match the tag the scene gives those animations.
    bool busy(Node* w) const { return w->getActionByTag(1) != nullptr; }
    void tapTool(Sprite* tool) { tap(centreOf(tool)); }
    // Taps a child of a window (a hit area, a sticker, a button) where it is on screen now.
    void tapItem(Node* w, const std::string& name) {
        // A failed assertion here leaves only this helper, and the calling test goes on without
        // the tap.
        Node* item = w->getChildByName(name);
        ASSERT_TRUE(item) << w->getName() << " has no \"" << name << "\"";
        // The item's position is in the window's space, so the window converts it. Doing this at
        // the moment of the tap makes it work while the window is moving or growing.
        tap(w->convertToWorldSpace(item->getPosition()));
    }
    // Opens a tool's window and lets its animation end.
    Sprite* openWindowOf(Sprite* tool) {
        tapTool(tool);
        // 0.35 s is longer than the animation, as the check for a window at rest below confirms.
        wait(0.35f);
        Sprite* w = window(tool->getName());
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. Callers therefore check the pointer themselves.
        EXPECT_TRUE(w && !busy(w)) << tool->getName();
        return w;
    }
    // Names of a window's children in child order.
    static std::vector<std::string> names(Node* w) {
        std::vector<std::string> out;
        for (const auto& c : w->getChildren()) out.push_back(c->getName());
        return out;
    }
    // Both ends are included: numbered(9, 16) gives the eight names "9" to "16".
    static std::vector<std::string> numbered(int first, int last) {
        std::vector<std::string> out;
        for (int i = first; i <= last; ++i) out.push_back(std::to_string(i));
        return out;
    }
};

// --- opening and closing ---

TEST_F(ToolWindowTest, EachToolOpensItsWindowWithItsContentAndCloseButton) {
    ColourAndFreeDrawingScene* s = run("FreeDrawingScene", "freeDrawing");
    ASSERT_TRUE(s);
    tick();
    struct Case {
        Sprite* tool;
        int items;            // hit areas or stickers
        // A width of 0 also selects the other branch of the item checks, where a picture and
        // visibility are expected.
        Size area;            // hit-area size; 0 for stickers
        bool pageButton;
    };
    const Case cases[] = {
        {s->crayonTool, 8, {110, 150}, true},
        {s->brushTool, 8, {110, 150}, true},
        {s->paintBucketTool, 8, {135, 140}, false},
        {s->chartletTool, 10, {0, 0}, true},
    };
    for (const Case& c : cases) {
        const std::string tool = c.tool->getName();
        SCOPED_TRACE(tool);
        // The window is looked at straight after the tap, while it is still small and near its
        // tool, and again once it has come to rest.
        tapTool(c.tool);
        Sprite* w = window(tool);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->getTag(), 10000);
        EXPECT_EQ(w->getParent(), s->rootNode);
        EXPECT_EQ(w->getLocalZOrder(), 0);
        // Only a part of the path is matched, so a folder in front of it does not matter.
        EXPECT_NE(w->getTexture()->getPath().find("colourAndFreeDrawing/" + tool + "Window_1.png"), std::string::npos);
        EXPECT_TRUE(busy(w)) << "opening";
        EXPECT_LT(w->getScale(), 0.2f) << "grows from nothing";
        EXPECT_LT((w->getPosition() - c.tool->getPosition()).length(), 60.0f) << "starts at its tool";
        wait(0.35f);
        EXPECT_FALSE(busy(w));
        EXPECT_EQ(w->getPosition(), kWindowRest);
        EXPECT_FLOAT_EQ(w->getScale(), 1.0f);

        const Size size = w->getContentSize();
        // The expected child order is the numbered items, then the page button where there is one,
        // and the close button last.
        std::vector<std::string> want = numbered(1, c.items);
        if (c.pageButton) want.push_back("windowNext");
        want.push_back("close");
        EXPECT_EQ(names(w), want);
        for (int i = 1; i <= c.items; ++i) {
            auto* item = dynamic_cast<Sprite*>(w->getChildByName(std::to_string(i)));
            ASSERT_TRUE(item);
            if (c.area.width > 0) {
                EXPECT_EQ(item->getTexture(), nullptr) << "no picture of its own";
                EXPECT_EQ(item->getContentSize(), c.area);
                // Hit areas are invisible yet still take taps, so the scene's hit test must not
                // skip hidden sprites. The swatches the child sees belong to the window's picture.
                EXPECT_FALSE(item->isVisible());
            } else {
                ASSERT_TRUE(item->getTexture());
                EXPECT_NE(item->getTexture()->getPath().find("colourAndFreeDrawing/chartlet_" + std::to_string(i) + ".png"),
                          std::string::npos);
                EXPECT_TRUE(item->isVisible());
            }
        }
        if (c.pageButton) {
            auto* page = dynamic_cast<Button*>(w->getChildByName("windowNext"));
            ASSERT_TRUE(page);
            EXPECT_EQ(page->getPosition(), Vec2(size.width - 30, size.height / 2));
            EXPECT_NE(page->getNormalPicture()->getTexture()->getPath().find("select_1/btn_1.png"), std::string::npos);
            EXPECT_NE(page->getPressedPicture()->getTexture()->getPath().find("select_1/btn_2.png"), std::string::npos);
        }
        auto* close = dynamic_cast<Button*>(w->getChildByName("close"));
        ASSERT_TRUE(close);
        EXPECT_EQ(close->getPosition(), Vec2(size.width - 48, size.height - 20));
        EXPECT_NE(close->getNormalPicture()->getTexture()->getPath().find("colourAndFreeDrawing/close_1.png"),
                  std::string::npos);

        tapItem(w, "close");
        EXPECT_TRUE(busy(w)) << "closing";
        // During the closing animation the window still counts as a tool window. Its tag goes only
        // when the node itself is removed.
        EXPECT_EQ(w->getTag(), 10000) << "keeps its tag until it is gone";
        wait(0.35f);
        EXPECT_EQ(window(tool), nullptr);
    }
}

TEST_F(ToolWindowTest, TheHitAreasSitAtTheirPlaces) {
    ColourAndFreeDrawingScene* s = run("ColourScene", kLesson);
    ASSERT_TRUE(s);
    tick();
    struct Case {
        Sprite* tool;
        // Four places fix a grid of two rows of four. The crayon areas are 166 apart: area 3 at
        // 120 + 2 * 166 = 452 and area 8 at 120 + 3 * 166 = 618 in the lower row. The paint
        // bucket's are 165 apart.
        Vec2 first, last;  // areas 1 and 8
        Vec2 third, fifth;
    };
    const Case cases[] = {
        {s->crayonTool, {120, 370}, {618, 180}, {452, 370}, {120, 180}},
        {s->paintBucketTool, {130, 360}, {625, 166}, {460, 360}, {130, 166}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool->getName());
        Sprite* w = openWindowOf(c.tool);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->getChildByName("1")->getPosition(), c.first);
        EXPECT_EQ(w->getChildByName("3")->getPosition(), c.third);
        EXPECT_EQ(w->getChildByName("5")->getPosition(), c.fifth);
        EXPECT_EQ(w->getChildByName("8")->getPosition(), c.last);
        tapItem(w, "close");
        wait(0.35f);
    }
}

TEST_F(ToolWindowTest, WhileAWindowMovesRequestsAreIgnoredButPicksStillCount) {
    ColourAndFreeDrawingScene* s = run("ColourScene", kLesson);
    ASSERT_TRUE(s);
    tick();
    // Opening: the tool and the close button do nothing yet.
    tapTool(s->crayonTool);
    // A few frames in, so the window is large enough to tap but its opening animation still runs;
    // the assertion below makes sure of that.
    tick(4);
    Sprite* crayon = window("crayon");
    ASSERT_TRUE(crayon && busy(crayon));
    // Three requests that would normally close this window or open another. All are ignored while
    // the window is busy.
    tapTool(s->crayonTool);
    tapItem(crayon, "close");
    tapTool(s->brushTool);
    EXPECT_EQ(window("brush"), nullptr);
    // A pick in the moving window takes effect; the window keeps opening.
    tapItem(crayon, "3");
    EXPECT_EQ(s->crayonColourNumber, 3);
    EXPECT_EQ(s->currentTool, s->crayonTool);
    EXPECT_NE(s->crayonTool->getTexture()->getPath().find("colourAndFreeDrawing/crayon_3.png"), std::string::npos);
    wait(0.35f);
    // The same node is still there at full size, so neither the requests nor the pick cut the
    // opening short.
    ASSERT_EQ(window("crayon"), crayon);
    EXPECT_FLOAT_EQ(crayon->getScale(), 1.0f);

    // Another tool: the open window closes while the other opens, both
    // tagged for a while, the closing one first in child order.
    tapTool(s->brushTool);
    Sprite* brush = window("brush");
    ASSERT_TRUE(brush);
    EXPECT_TRUE(busy(crayon) && busy(brush));
    // With two tagged windows present, openWindow returns the first in child order, which is the
    // older one that is closing. It returns the new window only after the old one has been
    // removed.
    EXPECT_EQ(s->openWindow(), crayon);
    wait(0.35f);
    EXPECT_EQ(window("crayon"), nullptr);
    EXPECT_EQ(s->openWindow(), brush);

    // Its own tool closes the open window.
    tapTool(s->brushTool);
    wait(0.35f);
    EXPECT_EQ(window("brush"), nullptr);
    EXPECT_EQ(s->openWindow(), nullptr);

    // The eraser closes any window and becomes the tool in hand.
    openWindowOf(s->paintBucketTool);
    tapTool(s->eraserTool);
    EXPECT_EQ(s->currentTool, s->eraserTool);
    // The running action marks the tool in hand. The crayon was picked earlier in this test, so
    // its count of 0 shows that its pulse was stopped.
    EXPECT_EQ(s->eraserTool->getNumberOfRunningActions(), 1u) << "the eraser pulses";
    EXPECT_EQ(s->crayonTool->getNumberOfRunningActions(), 0u);
    wait(0.35f);
    EXPECT_EQ(window("paintBucket"), nullptr);
}

// --- picks ---

TEST_F(ToolWindowTest, APickSetsItsColourAndOnlyColourPicksChangeTheTool) {
    ColourAndFreeDrawingScene* s = run("ColourScene", kLesson);
    ASSERT_TRUE(s);
    tick();
    struct Case {
        Sprite* tool;
        const char* area;
        // Pointers to members let one loop read the colour number and the expected tool for each
        // case from the same scene.
        int32_t ColourAndFreeDrawingScene::*number;
        Sprite* ColourAndFreeDrawingScene::*toolAfter;  // null member: unchanged
        const char* picture;
    };
    const Case cases[] = {
        {s->crayonTool, "5", &ColourAndFreeDrawingScene::crayonColourNumber, &ColourAndFreeDrawingScene::crayonTool,
         "colourAndFreeDrawing/crayon_5.png"},
        {s->brushTool, "2", &ColourAndFreeDrawingScene::brushColourNumber, &ColourAndFreeDrawingScene::brushTool,
         "colourAndFreeDrawing/brush_2.png"},
        {s->paintBucketTool, "6", &ColourAndFreeDrawingScene::paperColourNumber, nullptr,
         "colourAndFreeDrawing/paintBucket_6.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool->getName());
        // The eraser is put in hand first, so a change of tool is visible, and so is the paint
        // bucket leaving it unchanged.
        s->currentTool = s->eraserTool;
        Sprite* w = openWindowOf(c.tool);
        ASSERT_TRUE(w);
        // Created after the window has opened, so only lines logged by the pick itself are
        // counted.
        testsupport::LogCapture logs;
        tapItem(w, c.area);
        EXPECT_EQ(s->*c.number, std::stoi(c.area));
        // For the paint bucket the member pointer is null, and the eraser set above must still be
        // in hand.
        EXPECT_EQ(s->currentTool, c.toolAfter ? s->*c.toolAfter : s->eraserTool);
        EXPECT_NE(c.tool->getTexture()->getPath().find(c.picture), std::string::npos);
        EXPECT_EQ(logs.count({std::string("ColourAndFreeDrawingScene: ") + c.area}), 1u) << logs.dump();
        EXPECT_TRUE(busy(w)) << "a pick closes the window";
        wait(0.35f);
        EXPECT_EQ(window(c.tool->getName()), nullptr);
    }
    EXPECT_EQ(s->canvas->getColor(), (Color3B{255, 212, 236})) << "paper 6";

    // A tap in the window that misses every item does nothing.
    Sprite* w = openWindowOf(s->crayonTool);
    // The upper areas are 150 high around y 370 and end at 445, so a tap at y 460 passes above
    // them. The window must neither close nor pass the tap on as a pick.
    tap(w->convertToWorldSpace({380, 460}));
    EXPECT_FALSE(busy(w));
    // Still the 5 picked in the first case.
    EXPECT_EQ(s->crayonColourNumber, 5);
}

TEST_F(ToolWindowTest, PagesTurnBothWaysAndAWindowAlwaysOpensOnItsFirstPage) {
    ColourAndFreeDrawingScene* s = run("FreeDrawingScene", "freeDrawing");
    ASSERT_TRUE(s);
    tick();
    Sprite* w = openWindowOf(s->crayonTool);
    ASSERT_TRUE(w);
    const float width = w->getContentSize().width;
    tapItem(w, "windowNext");
    EXPECT_NE(w->getTexture()->getPath().find("colourAndFreeDrawing/crayonWindow_2.png"), std::string::npos);
    Node* page = w->getChildByName("windowPrev");
    ASSERT_TRUE(page);
    // The button for going back sits on the left edge and is the same arrow mirrored by a negative
    // x scale.
    EXPECT_EQ(page->getPosition(), Vec2(0, w->getContentSize().height / 2));
    EXPECT_FLOAT_EQ(page->getScaleX(), -1.0f);
    // The list is built as 9 to 16, "windowNext" and "close". Index 8, right after the eight
    // areas, is then changed to "windowPrev", since the second page has a button back instead of
    // one onwards.
    std::vector<std::string> want = numbered(9, 16);
    want.insert(want.end(), {"windowNext", "close"});
    want[8] = "windowPrev";
    EXPECT_EQ(names(w), want);

    tapItem(w, "windowPrev");
    EXPECT_NE(w->getTexture()->getPath().find("colourAndFreeDrawing/crayonWindow_1.png"), std::string::npos);
    ASSERT_TRUE(w->getChildByName("windowNext"));
    // Turning back must undo the move and the mirroring as well as the name.
    EXPECT_EQ(w->getChildByName("windowNext")->getPosition().x, width - 30);
    EXPECT_FLOAT_EQ(w->getChildByName("windowNext")->getScaleX(), 1.0f);
    EXPECT_TRUE(w->getChildByName("1") && w->getChildByName("8") && !w->getChildByName("9"));

    // The first area of the second page is colour 9.
    tapItem(w, "windowNext");
    tapItem(w, "9");
    EXPECT_EQ(s->crayonColourNumber, 9);
    EXPECT_NE(s->crayonTool->getTexture()->getPath().find("colourAndFreeDrawing/crayon_9.png"), std::string::npos);
    wait(0.35f);
    // The old window was removed after the pick, so w has to be taken anew before it is used
    // again.
    w = openWindowOf(s->crayonTool);
    EXPECT_EQ(names(w)[0], "1") << "reopened on the first page";
    EXPECT_NE(w->getTexture()->getPath().find("crayonWindow_1.png"), std::string::npos);
    tapItem(w, "close");
    wait(0.35f);

    // The sticker window swaps its stickers.
    w = openWindowOf(s->chartletTool);
    ASSERT_TRUE(w);
    tapItem(w, "windowNext");
    want = numbered(11, 19);
    // The sticker window keeps its two buttons when the page turns and adds the new stickers after
    // them, so here the buttons come first in child order.
    want.insert(want.begin(), {"windowPrev", "close"});
    EXPECT_EQ(names(w), want) << "stickers 1..10 gone, 11..19 added after the buttons";
    // Indexed from sticker 11, so sticker 15 is expected at centres[4], which is (118, 190).
    const Vec2 centres[9] = {{422, 387}, {171, 384}, {279, 151}, {585, 220}, {118, 190},
                             {402, 198}, {613, 373}, {310, 299}, {570, 120}};
    for (int k = 11; k <= 19; ++k) EXPECT_EQ(w->getChildByName(std::to_string(k))->getPosition(), centres[k - 11]) << k;
    EXPECT_NE(w->getTexture()->getPath().find("chartletWindow_1.png"), std::string::npos) << "one picture for both pages";
    tapItem(w, "windowPrev");
    want = numbered(1, 10);
    want.insert(want.begin(), {"windowNext", "close"});
    EXPECT_EQ(names(w), want);
}

TEST_F(ToolWindowTest, SizeBarEndsStepTheSizeByTen) {
    ColourAndFreeDrawingScene* s = run("ColourScene", kLesson);
    ASSERT_TRUE(s);
    tick();
    struct Case {
        int before;
        // Points near x 24 and x 462 hit the squares at the two ends of the bar; (4, 2) and (482,
        // 42) test their outer corners.
        Vec2 local;  // in the bar's space
        int after;
    };
    // Steps stop at the ends of the range: 5 goes to 0 rather than -5, and 95 to 100 rather than
    // 105. A tap at x 60 misses both the square and the slider and changes nothing.
    const Case cases[] = {
        {5, {24, 22}, 0},    {95, {462, 22}, 100}, {50, {24, 22}, 40}, {50, {462, 22}, 60},
        {0, {4, 2}, 0},      {100, {482, 42}, 100}, {50, {60, 22}, 50},  // between a square and the slider
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " at " + std::to_string(c.local.x));
        sizeSlider()->setPercent(c.before);
        tap(s->sizeBar->convertToWorldSpace(c.local));
        EXPECT_EQ(sizeSlider()->getPercent(), c.after);
        // The bar must use up the tap, so that no stroke starts beneath it.
        EXPECT_TRUE(s->strokes.empty());
    }
}

// --- undo, redo, clear ---

TEST_F(ToolWindowTest, UndoRedoAndClearWorkStrokeByStroke) {
    ColourAndFreeDrawingScene* s = run("ColourScene", kLesson);
    ASSERT_TRUE(s);
    tick();
    Node* shade = s->rootNode->getChildByName("shade");
    // Buttons are pressed by a real tap at their place on screen, so the routing of the touch is
    // tested along with the action.
    auto press = [&](const char* name) { tap(centreOf(shade->getChildByName(name))); };
    const Vec2 p1 = pointInRegion(0), p2 = pointInRegion(1);

    press("prev");  // nothing to undo or redo: nothing happens
    press("next");
    EXPECT_TRUE(s->strokes.empty() && s->undoneStrokes.empty());

    // The first stroke is an eraser stroke so that the registry has one entry, which must survive
    // the clear at the end.
    s->currentTool = s->eraserTool;
    stroke(p1, p1 + Vec2(3, 0), 2);
    s->currentTool = s->crayonTool;
    stroke(p2, p2 + Vec2(3, 0), 2);
    stroke(p1, p1 + Vec2(0, 3), 2);
    ASSERT_EQ(s->strokes.size(), 3u);
    // Copies of the references keep all three strokes alive, so their parents and visibility can
    // be read after the scene has dropped them.
    const std::vector<RefPtr<DrawNode>> made = s->strokes;

    press("prev");
    press("prev");
    EXPECT_EQ(s->strokes, std::vector<RefPtr<DrawNode>>({made[0]}));
    // Undoing moves strokes from the end of one list to the end of the other: 2 goes first, then
    // 1. Redo takes from the end again, so 1 comes back before 2.
    EXPECT_EQ(s->undoneStrokes, std::vector<RefPtr<DrawNode>>({made[2], made[1]})) << "most recently undone last";
    EXPECT_FALSE(made[1]->isVisible() || made[2]->isVisible());
    press("next");
    EXPECT_EQ(s->strokes, std::vector<RefPtr<DrawNode>>({made[0], made[1]}));
    EXPECT_TRUE(made[1]->isVisible());
    EXPECT_FALSE(made[2]->isVisible());

    // A new stroke after an undo: the undone one is gone for good.
    stroke(p2, p2 + Vec2(0, 3), 2);
    EXPECT_TRUE(s->undoneStrokes.empty());
    EXPECT_EQ(made[2]->getParent(), nullptr);
    press("next");
    EXPECT_EQ(s->strokes.size(), 3u);

    // Clear: every stroke goes; the paper, its clipping nodes and the eraser registry stay.
    press("prev");
    s->paperColourNumber = 3;
    s->changePaperColour();
    press("delete");
    EXPECT_TRUE(s->strokes.empty() && s->undoneStrokes.empty());
    for (const auto& d : made) EXPECT_EQ(d->getParent(), nullptr);
    EXPECT_TRUE(s->canvas->getChildByName("clipper1") && s->canvas->getChildByName("clipper2"));
    EXPECT_EQ(s->canvas->getChildByName("clipper1")->getChildrenCount(), 0u);
    EXPECT_EQ(s->canvas->getColor(), (Color3B{255, 226, 171}));
    // The cleared eraser stroke stays registered although it has no parent any more.
    EXPECT_EQ(s->eraserStrokes.size(), 1u);
    // Undo after a clear must not bring back a stroke or fail on the empty list.
    press("prev");
    EXPECT_TRUE(s->strokes.empty() && s->undoneStrokes.empty());
}

// --- stickers ---

TEST_F(ToolWindowTest, AStickerIsDraggedOntoThePaperClippedToItAndIsOneUndoStep) {
    ColourAndFreeDrawingScene* s = run("FreeDrawingScene", "freeDrawing");
    ASSERT_TRUE(s);
    tick();
    s->trail->setVisible(false);
    // An undone stroke, which the sticker makes unrecoverable.
    const Rect paper = s->canvas->getBoundingBox();
    // This stroke also creates the paper's clipping node, which is why the threshold of a stroke
    // is expected further down instead of that of a sticker.
    stroke({paper.getMidX(), paper.getMidY()}, {paper.getMidX() + 40, paper.getMidY()});
    tap(centreOf(s->rootNode->getChildByName("shade")->getChildByName("prev")));
    ASSERT_EQ(s->undoneStrokes.size(), 1u);
    tick();
    // Taken after the undo, so it shows the bare paper, and kept as a copy for the two comparisons
    // below.
    const Image blank = renderFrame("sticker-before");

    Sprite* w = openWindowOf(s->chartletTool);
    ASSERT_TRUE(w);
    Sprite* sticker = dynamic_cast<Sprite*>(w->getChildByName("3"));
    ASSERT_TRUE(sticker);
    // Worked out before the touch, because picking a sticker starts closing the window and its
    // items move with it.
    const Vec2 pick = w->convertToWorldSpace(sticker->getPosition());
    down(pick);
    advance();
    ASSERT_TRUE(s->draggedSticker);
    auto* clipper = dynamic_cast<ClippingNode*>(s->canvas->getChildByName("clippercanvas"));
    ASSERT_TRUE(clipper);
    EXPECT_EQ(clipper->getAlphaThreshold(), 0.4f) << "the stroke made it first";
    ASSERT_EQ(s->strokes.size(), 1u);
    // The sticker hangs under an empty draw node that is listed like a stroke. That is how one
    // "prev" can hide it without any special case for stickers.
    DrawNode* step = s->strokes.back().get();
    EXPECT_EQ(step->getParent(), clipper);
    EXPECT_EQ(s->draggedSticker->getParent(), step);
    EXPECT_EQ(s->draggedSticker->getTexture(), sticker->getTexture());
    EXPECT_EQ(s->draggedSticker->getPosition(), s->canvas->convertToNodeSpace(pick));
    EXPECT_TRUE(s->undoneStrokes.empty());
    EXPECT_TRUE(busy(w)) << "the window closes";

    // Dragged to the paper's top-left corner, half over its edge.
    const Vec2 drop(paper.getMinX() + 10, paper.getMaxY() - 10);
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
        // Ten equal steps from the pick to the drop point; the last has i / steps = 1 and ends
        // exactly on drop.
        moveTo(pick + (drop - pick) * (float(i) / steps));
        advance();
    }
    up(drop);
    // The window has to be gone before the frame is compared, or its own pixels could count as
    // changes.
    wait(0.35f);
    EXPECT_EQ(s->draggedSticker, nullptr);
    // The scene no longer points to the sticker after the drop, so it is fetched as the first
    // child of its undo step.
    RefPtr<Sprite> placed(dynamic_cast<Sprite*>(step->getChildren().front().get()));
    EXPECT_EQ(placed->getPosition(), s->canvas->convertToNodeSpace(drop));
    EXPECT_TRUE(s->strokes.size() == 1 && s->strokes[0].get() == step) << "moves drew no stroke";

    const Image& f = renderFrame("sticker-dropped");
    int changedInside = 0;
    for (int dy = -40; dy <= 40; ++dy)
        for (int dx = -40; dx <= 40; ++dx) {
            const Vec2 p(drop.x + float(dx) + 0.5f, drop.y + float(dy) + 0.5f);
            // Pixels within one unit of the left and top edges do not count as inside, and a
            // change is reported as a fault only beyond 1.5 units outside. The narrow band between
            // allows for blending along the edge.
            const bool inside = paper.containsPoint(p) && p.x > paper.getMinX() + 1 && p.y < paper.getMaxY() - 1;
            if (pixelAt(f, p.x, p.y) != pixelAt(blank, p.x, p.y)) {
                if (inside) ++changedInside;
                else if (paper.getMinX() - p.x > 1.5f || p.y - paper.getMaxY() > 1.5f)
                    ADD_FAILURE() << "sticker drawn off the paper at " << p.x << "," << p.y;
            }
        }
    EXPECT_GT(changedInside, 300) << "the sticker shows on the paper";

    tap(centreOf(s->rootNode->getChildByName("shade")->getChildByName("prev")));
    EXPECT_FALSE(step->isVisible());
    // Every fourth pixel of the same square must be back to the bare paper, so hiding the step has
    // hidden the sticker too.
    const Image& g = renderFrame("sticker-undone");
    for (int dy = -40; dy <= 40; dy += 4)
        for (int dx = -40; dx <= 40; dx += 4)
            ASSERT_EQ(pixelAt(g, drop.x + float(dx), drop.y + float(dy)), pixelAt(blank, drop.x + float(dx), drop.y + float(dy)));
}

TEST_F(ToolWindowTest, TheFirstStickerMakesThePapersClippingNodeWithThresholdZero) {
    ColourAndFreeDrawingScene* s = run("FreeDrawingScene", "freeDrawing");
    ASSERT_TRUE(s);
    tick();
    Sprite* w = openWindowOf(s->chartletTool);
    ASSERT_TRUE(w);
    const Vec2 pick = w->convertToWorldSpace(w->getChildByName("1")->getPosition());
    // Down and up with no move in between: picking the sticker alone is enough to create the
    // clipping node.
    down(pick);
    up(pick);
    auto* clipper = dynamic_cast<ClippingNode*>(s->canvas->getChildByName("clippercanvas"));
    ASSERT_TRUE(clipper);
    // A sticker that comes first makes the node with threshold 0, while a stroke that comes first
    // makes it with 0.4.
    EXPECT_EQ(clipper->getAlphaThreshold(), 0.0f);
    EXPECT_FALSE(clipper->isInverted());
    auto* stencil = dynamic_cast<Sprite*>(clipper->getStencil());
    ASSERT_TRUE(stencil);
    EXPECT_EQ(stencil->getTexture(), s->canvas->getTexture());
    // A stroke afterwards goes into the same node.
    wait(0.35f);
    const Rect paper = s->canvas->getBoundingBox();
    stroke({paper.getMidX(), paper.getMidY() - 100}, {paper.getMidX() + 20, paper.getMidY() - 100}, 2);
    // The node is found by name and kept as it is, so the later stroke does not change the
    // threshold to 0.4.
    EXPECT_EQ(s->strokes.back()->getParent(), clipper);
    EXPECT_EQ(clipper->getAlphaThreshold(), 0.0f);
}

// --- leaving ---

TEST_F(ToolWindowTest, ReturnStopsTheSoundAndLeadsToTheLessonListOrTheMenu) {
    struct Case {
        const char* mode;
        const char* lesson;
        int32_t category;  // 0: the main menu
    };
    const Case cases[] = {
        {"ColourScene", "iearnDrawing/3/2", 3},
        {"ColourScene", "iearnDrawing/6/4", 6},
        {"FreeDrawingScene", "freeDrawing", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lesson);
        ColourAndFreeDrawingScene* s = run(c.mode, c.lesson);
        ASSERT_TRUE(s);
        tick();
        // Read before the tap, because the scene is replaced and s must not be used afterwards.
        const unsigned sound = s->drawSoundId;
        tap(centreOf(s->rootNode->getChildByName("return")));
        tick();  // the replace takes effect
        // Either answer will do: the engine may have no record of the sound any more, or still
        // have one that is not active.
        EXPECT_FALSE(audio()->effect(sound) && audio()->effect(sound)->active) << "the drawing sound is stopped";
        Scene* now = Director::getInstance()->getRunningScene();
        ASSERT_TRUE(now && now->getChildrenCount() > 0);
        Node* first = now->getChildren().front().get();
        if (c.category) {
            auto* list = dynamic_cast<SelectScene_2*>(first);
            ASSERT_TRUE(list);
            EXPECT_EQ(list->categoryNumber, c.category);
        } else {
            EXPECT_TRUE(dynamic_cast<HelloWorld*>(first));
        }
        // The fixture's pointer refers to the scene that has just been left, so it is cleared
        // before the engine is reset for the next case.
        layer = nullptr;
        Director::reset();
        AudioEngine::reset();
    }
}

TEST_F(ToolWindowTest, SaveKeepsThePictureAndGoesToTheMenu) {
    // The store is pointed at the test's own folder before the scene runs, so the picture gets
    // number 1 and no other files are touched.
    FileUtils::getInstance()->setWritablePath(dir.path());
    ColourAndFreeDrawingScene* s = run("ColourScene", kLesson);
    ASSERT_TRUE(s);
    tick();
    stroke(pointInRegion(0), pointInRegion(0) + Vec2(20, 0));
    tap(centreOf(s->rootNode->getChildByName("save")));
    layer = nullptr;  // the scene goes
    // Each round first lets the background writer finish and then runs the scene on, so both the
    // written file and the change of scene have come through by the end.
    for (int i = 0; i < 60; ++i) {
        BackgroundWriter::getInstance()->waitForIdle();
        tick();
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "1.png")) << "the first picture of the store";
    Scene* now = Director::getInstance()->getRunningScene();
    ASSERT_TRUE(now && now->getChildrenCount() > 0);
    EXPECT_TRUE(dynamic_cast<HelloWorld*>(now->getChildren().front().get())) << "back in the menu";
}

// A child's quick double tap on "save": the scene leaves 0.2 s after the
// first, and the second must not keep the same picture a second time.
TEST_F(ToolWindowTest, ASecondSaveWhileLeavingKeepsNoSecondPicture) {
    FileUtils::getInstance()->setWritablePath(dir.path());
    ColourAndFreeDrawingScene* s = run("FreeDrawingScene", "freeDrawing");
    ASSERT_TRUE(s);
    tick();
    Node* save = s->rootNode->getChildByName("save");
    tap(centreOf(save));
    tap(centreOf(save));  // two frames later, well inside the 0.2 s
    layer = nullptr;
    // At sixty frames a second the 0.2 s delay is twelve frames, so twenty are enough for the
    // scene to leave and for a second picture to appear if one had been asked for.
    for (int i = 0; i < 20; ++i) {
        BackgroundWriter::getInstance()->waitForIdle();
        tick();
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "1.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "2.png")) << "the same drawing kept twice";
    Scene* now = Director::getInstance()->getRunningScene();
    ASSERT_TRUE(now && now->getChildrenCount() > 0);
    EXPECT_TRUE(dynamic_cast<HelloWorld*>(now->getChildren().front().get()));
}

TEST(LessonCategory, TheDigitAtPosition13OrCategory1WithALogLine) {
    struct Case {
        const char* path;
        int32_t category;
        bool damaged;
    };
    // "iearnDrawing/" is 13 characters long, so the digit is at index 13. The values 0 and 7 lie
    // just outside the range, and the last two paths end before that index.
    const Case cases[] = {
        {"iearnDrawing/3/2", 3, false}, {"iearnDrawing/1/6", 1, false}, {"iearnDrawing/6/1", 6, false},
        {"iearnDrawing/7/1", 1, true},  {"iearnDrawing/0/1", 1, true},  {"iearnDrawing/x/1", 1, true},
        {"iearnDrawing/", 1, true},     {"", 1, true},
    };
    for (const Case& c : cases) {
        testsupport::LogCapture logs;
        EXPECT_EQ(ColourAndFreeDrawingScene::lessonCategory(c.path), c.category) << c.path;
        // A good path must log nothing, so a false warning fails as well as a missing one.
        EXPECT_EQ(logs.count({"names no category 1..6"}), c.damaged ? 1u : 0u) << c.path;
    }
}

// --- what the picks paint, in pixels ---

// Of a colour table, the entries whose exact colour fills the most pixels of
// a rectangle of a picture (rows down).
int dominantEntry(const Image& picture, const Rect& box, const std::vector<Color4B>& table) {
    // One counter per table entry. Only exact matches count, so blended edge pixels add nothing.
    // The table must not be empty, and the box is not cut to the picture here, so it has to lie
    // inside it.
    std::vector<int> count(table.size(), 0);
    for (int y = int(box.getMinY()); y < int(box.getMaxY()); ++y)
        for (int x = int(box.getMinX()); x < int(box.getMaxX()); ++x) {
            const Color4B p = picture.at(x, y);
            for (size_t k = 0; k < table.size(); ++k)
                if (p == table[k]) ++count[k];
        }
    const auto best = std::max_element(count.begin(), count.end());
    // With fewer than 200 matching pixels the answer is 0, which equals no area's name. Otherwise
    // the index is raised by 1 to fit the colour numbers; in a tie the lower number wins.
    return *best < 200 ? 0 : int(best - count.begin()) + 1;
}

TEST_F(ToolWindowTest, EveryHitAreaLiesOnTheSwatchOfTheColourItPicks) {
    ColourAndFreeDrawingScene* s = run("ColourScene", kLesson);
    ASSERT_TRUE(s);
    tick();
    // Turns float channels into the nearest byte: 0.5 gives 127.5 + 0.5 = 128. Alpha is set to 255
    // so that entries compare equal to opaque pixels.
    auto bytes = [](const auto& table) {
        std::vector<Color4B> out;
        for (const auto& c : table) out.push_back({uint8_t(c.r * 255 + 0.5f), uint8_t(c.g * 255 + 0.5f), uint8_t(c.b * 255 + 0.5f), 255});
        return out;
    };
    // Paper colours are stored as bytes already and only need the alpha added.
    std::vector<Color4B> paper;
    for (const auto& c : s->paperColours) paper.push_back({c.r, c.g, c.b, 255});
    struct Case {
        Sprite* tool;
        bool secondPage;
        std::vector<Color4B> table;
    };
    const Case cases[] = {
        {s->crayonTool, false, bytes(s->crayonColours)}, {s->crayonTool, true, bytes(s->crayonColours)},
        {s->brushTool, false, bytes(s->brushColours)},   {s->brushTool, true, bytes(s->brushColours)},
        {s->paintBucketTool, false, paper},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool->getName() + (c.secondPage ? " page 2" : " page 1"));
        Sprite* w = openWindowOf(c.tool);
        ASSERT_TRUE(w);
        if (c.secondPage) tapItem(w, "windowNext");
        // Fetched after the page has been turned, because the second page of these windows is
        // another picture.
        const Image& picture = w->getTexture()->getImage();
        int areas = 0;
        for (const auto& item : w->getChildren()) {
            // What remains after the page and close buttons are the areas, whose names are the
            // colour numbers.
            if (dynamic_cast<Button*>(item.get())) continue;
            ++areas;
            // The area's box in picture pixels (rows down).
            const Rect b = item->getBoundingBox();
            // Window space counts y upwards and picture rows count down, so the top row is the
            // height minus the upper edge. In a picture 500 high, an area reaching up to y 445
            // starts at row 55.
            const Rect inPicture(b.getMinX(), float(picture.height) - b.getMaxY(), b.size.width, b.size.height);
            EXPECT_EQ(dominantEntry(picture, inPicture, c.table), std::stoi(item->getName()))
                << "area named " << item->getName();
        }
        // Without this count, a window with no areas would pass the loop unnoticed.
        EXPECT_EQ(areas, 8);
        tapItem(w, "close");
        wait(0.35f);
    }
}

TEST_F(ToolWindowTest, EveryCrayonAndBrushColourPickedThroughItsWindowPaintsInItsTableColour) {
    ColourAndFreeDrawingScene* s = run("FreeDrawingScene", "freeDrawing");
    ASSERT_TRUE(s);
    tick();
    s->trail->setVisible(false);
    // The largest size gives a radius of 13 for the crayon and at least 9 for the brush, so the
    // sampled centre is well covered.
    sizeSlider()->setPercent(100);
    struct Spot {
        Vec2 at;
        Color4F want;
        bool brush;
    };
    std::vector<Spot> spots;
    for (Sprite* tool : {s->crayonTool, s->brushTool}) {
        const bool brush = tool == s->brushTool;
        for (int n = 1; n <= 16; ++n) {
            SCOPED_TRACE(tool->getName() + " " + std::to_string(n));
            Sprite* w = openWindowOf(tool);
            ASSERT_TRUE(w);
            // A window opens on its first page each time, so the numbers above 8 need the page
            // turned again for each pick.
            if (n > 8) tapItem(w, "windowNext");
            tapItem(w, std::to_string(n));
            ASSERT_EQ(s->currentTool, tool);
            // The pick closes the window, and it has to be gone before the stroke, since a touch
            // on a window starts none.
            wait(0.35f);
            // One short stroke per colour: crayons in the upper row, brushes in the lower.
            const Vec2 at(220.0f + float(n - 1) * 45.0f, brush ? 200.0f : 460.0f);
            stroke(at - Vec2(6, 0), at + Vec2(6, 0), 4);
            spots.push_back({at, (brush ? s->brushColours : s->crayonColours)[size_t(n - 1)], brush});
        }
    }
    // One frame is rendered after all 32 strokes, which also shows that later strokes leave the
    // earlier spots alone.
    const Image& f = renderFrame("all-colours");
    for (const Spot& sp : spots) {
        const Color4B got = pixelAt(f, sp.at.x, sp.at.y);
        // The wanted values stay unrounded, which is why the crayon's tolerance is half a byte
        // step: it allows for rounding and nothing more.
        const float want[3] = {sp.want.r * 255, sp.want.g * 255, sp.want.b * 255};
        const float have[3] = {float(got.r), float(got.g), float(got.b)};
        // The crayon is exact; the brush varies each channel by up to 0.05 and
        // its alpha too, so over white paper it may lighten a little more.
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(have[ch], want[ch], sp.brush ? 20.0f : 0.5f)
                << (sp.brush ? "brush" : "crayon") << " spot at x " << sp.at.x << " channel " << ch;
    }
}

}  // namespace
