// Painting by touch: where a touch goes, how a stroke opens inside its
// region's clipping node, the three tools' segments, the eraser following the
// paper, the drawing sound, and what a frame shows of it.
#include <cstdlib>

#include "tests/colouring/colour_fixture.h"

#include "engine/scene/clipping_node.h"
#include "engine/scene/draw_node.h"

using namespace eng;
using namespace colourtest;

namespace {

// Tests below paint in regions 0 and 1 of this lesson, so a replacement has to offer at least two
// region pictures.
constexpr const char* kLesson = "iearnDrawing/2/1";

// --- routing of a touch that begins ---

TEST_F(ColourSceneTest, ATouchBeginsAStrokeOnlyOnARegionAndNeverThroughAWindow) {
    ColourAndFreeDrawingScene* s = run("ColourScene", kLesson);
    ASSERT_TRUE(s);
    ASSERT_GE(s->regionSprites.size(), 2u);
    tick();
    const Vec2 inRegion = pointInRegion(0);
    const Rect canvasBox = s->canvas->getBoundingBox();
    // Five units in from the lower-left corner of the canvas. The assertion after it guards the
    // choice: if region 0 had paint there, the "outside" case would test the wrong thing.
    const Vec2 paperCorner(canvasBox.getMinX() + 5, canvasBox.getMinY() + 5);
    ASSERT_EQ(regionAlpha(0, paperCorner), 0);

    struct Case {
        const char* what;
        Vec2 at;
        bool windowOver;  // a tool window lies over the whole canvas
        // The expected return value of onTouchBegan. The same flag decides whether a stroke, a
        // sparkle and a moved trail are expected, so a refused touch must leave all three alone.
        bool claimed;
    };
    const Case cases[] = {
        {"on a region", inRegion, false, true},
        {"on the paper outside every region", paperCorner, false, false},
        {"on a region under an open window", inRegion, true, false},
        {"beside the canvas", {canvasBox.getMaxX() + 20, canvasBox.getMidY()}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefPtr<Sprite> window;
        if (c.windowOver) {
            window = Sprite::create("colourAndFreeDrawing/crayonWindow_1.png");
            ASSERT_TRUE(window);
            // Centred on the touch point, so the touch surely lands on the window. The sprite gets
            // no name and no children, which leaves the tag as the mark of a tool window.
            window->setPosition(c.at);
            window->setTag(ColourAndFreeDrawingScene::kToolWindowTag);
            s->rootNode->addChild(window);
        }
        // Strokes pile up from case to case, so the checks compare with the count and the trail
        // position taken just before the touch.
        const size_t strokesBefore = s->strokes.size();
        const Vec2 trailBefore = s->trail->getPosition();
        // Twelve frames are two ticks of the 0.1 s sound timer, enough for it to pause the sound
        // wherever in its period this case begins.
        advance(12);  // the drawing sound is paused now
        ASSERT_TRUE(audio()->effect(s->drawSoundId)->paused);

        EXPECT_EQ(s->onTouchBegan(touchAt(c.at, c.at).get()), c.claimed);
        EXPECT_EQ(s->strokes.size(), strokesBefore + (c.claimed ? 1 : 0));
        // This also relies on the case before: the first case creates a sparkle, and if
        // onTouchEnded did not clear it, the second case would find one although its touch is
        // refused.
        EXPECT_EQ(s->sparkle != nullptr, c.claimed);
        if (c.claimed) {
            EXPECT_EQ(s->sparkle->getParent(), s->rootNode);
            EXPECT_EQ(s->sparkle->getLocalZOrder(), 10);
            EXPECT_EQ(s->sparkle->getPosition(), c.at);
            EXPECT_TRUE(s->sparkle->isAutoRemoveOnFinish());
            EXPECT_EQ(s->trail->getPosition(), c.at);
            s->onTouchEnded(touchAt(c.at, c.at).get());
        } else {
            EXPECT_EQ(s->trail->getPosition(), trailBefore) << "no trail";
        }
        EXPECT_TRUE(audio()->effect(s->drawSoundId)->paused) << "a touch down alone makes no sound";
        // Without the removal the window would still cover the canvas in the cases that follow.
        if (window) window->removeFromParent();
    }
}

TEST_F(ColourSceneTest, TheFirstRegionInOrderWithPaintUnderTheFingerTakesTheStroke) {
    // Three regions of one size: 1 is the left third, 2 the whole picture,
    // 3 the middle; a region whose box holds the point but whose picture is
    // clear there is passed over.
    picture("iearnDrawing/7/1/1.png", 300, 200, {0, 0, 1, 1});
    // The rectangle is the opaque part, with rows counted down. The picture itself stays 300 by
    // 200, so region 1's box also covers points where it is clear.
    picture("colourAndFreeDrawing/7/1/1.png", 300, 200, {0, 0, 100, 200});
    picture("colourAndFreeDrawing/7/1/2.png", 300, 200);
    picture("colourAndFreeDrawing/7/1/3.png", 300, 200, {100, 50, 100, 100});
    // The pictures have to be in place before the scene is made, because the number of region
    // sprites is checked right after run.
    ColourAndFreeDrawingScene* s = run("ColourScene", "iearnDrawing/7/1");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->regionSprites.size(), 3u);
    tick();
    // Picture pixel (x, y), rows down, as a world point.
    auto at = [&](float x, float y) { return s->regionSprites[0]->convertToWorldSpace({x, 200 - y}); };
    struct Case {
        Vec2 where;
        const char* region;  // nullptr: no region there
    };
    // Region 3 is opaque for x 100 to 200 and y 50 to 150. So (150, 100) lies on regions 2 and 3,
    // and the lower number wins, while (250, 20) lies on region 2 alone.
    const Case cases[] = {
        {at(50, 100), "1"},    // regions 1 and 2 are opaque: the first wins
        {at(150, 100), "2"},   // 1's box holds it but 1 is clear; 2 before 3
        {at(250, 20), "2"},
        {at(-5, 100), nullptr},  // off the pictures, still on the paper
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region ? c.region : "none");
        // The lookup is asked directly, without onTouchBegan, so no stroke has to be finished
        // between cases.
        Sprite* target = s->getTouchImg(touchAt(c.where, c.where).get());
        if (!c.region) {
            EXPECT_EQ(target, nullptr);
            // The checks below need a sprite and an expected name, and this case has neither.
            continue;
        }
        ASSERT_TRUE(target);
        EXPECT_EQ(target->getName(), c.region);
    }
}

TEST_F(ColourSceneTest, AStrokeOpensADrawNodeInTheClippingNodeOfItsRegion) {
    ColourAndFreeDrawingScene* s = run("ColourScene", kLesson);
    ASSERT_TRUE(s);
    tick();
    const Vec2 p1 = pointInRegion(0), p2 = pointInRegion(1);
    // Region 0 is touched twice and then region 1, which shows both that a clipping node is reused
    // and that another region gets its own.
    for (Vec2 p : {p1, p1, p2}) {
        ASSERT_TRUE(s->onTouchBegan(touchAt(p, p).get()));
        s->onTouchEnded(touchAt(p, p).get());
    }
    ASSERT_EQ(s->strokes.size(), 3u);
    // The node is found by "clipper" followed by the region's name. The cast gives null for a
    // missing child as well as for one of another type, so the assertion below covers both.
    auto* clipper1 = dynamic_cast<ClippingNode*>(s->canvas->getChildByName("clipper1"));
    auto* clipper2 = dynamic_cast<ClippingNode*>(s->canvas->getChildByName("clipper2"));
    ASSERT_TRUE(clipper1 && clipper2);
    EXPECT_EQ(s->strokes[0]->getParent(), clipper1);
    EXPECT_EQ(s->strokes[1]->getParent(), clipper1) << "one clipping node per region, kept";
    EXPECT_EQ(s->strokes[2]->getParent(), clipper2);
    // Two touches gave two children, so the stencil is not counted among the children of the
    // clipping node.
    EXPECT_EQ(clipper1->getChildrenCount(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        auto* c = i == 0 ? clipper1 : clipper2;
        SCOPED_TRACE(c->getName());
        EXPECT_FLOAT_EQ(c->getAlphaThreshold(), 0.4f);
        EXPECT_FALSE(c->isInverted());
        EXPECT_EQ(c->getPosition(), Vec2(0, 0));
        EXPECT_EQ(c->getLocalZOrder(), 0);
        auto* stencil = dynamic_cast<Sprite*>(c->getStencil());
        ASSERT_TRUE(stencil);
        Sprite* region = s->regionSprites[i].get();
        // The stencil must be a separate sprite that shares the texture and stands at the same
        // position, or the clip would not line up with the region it belongs to.
        EXPECT_NE(stencil, region) << "a new sprite of the region's picture";
        EXPECT_EQ(stencil->getTexture(), region->getTexture());
        EXPECT_EQ(stencil->getTextureRect().w, region->getTextureRect().w);
        EXPECT_EQ(stencil->getPosition(), region->getPosition());
        EXPECT_TRUE(stencil->isVisible());
    }
    EXPECT_FLOAT_EQ(s->strokes[0]->getLineWidth(), 2.0f);
}

TEST_F(ColourSceneTest, FreeDrawingPaintsInsideThePaperItself) {
    ColourAndFreeDrawingScene* s = run("FreeDrawingScene", "freeDrawing");
    ASSERT_TRUE(s);
    tick();
    const Rect box = s->canvas->getBoundingBox();
    // Thirty units in from the top-left corner; y grows upwards, so the top edge is getMaxY.
    const Vec2 p(box.getMinX() + 30, box.getMaxY() - 30);
    EXPECT_EQ(s->getTouchImg(touchAt(p, p).get()), s->canvas);
    ASSERT_TRUE(s->onTouchBegan(touchAt(p, p).get()));
    // With the canvas itself as the target, the naming rule yields "clipper" plus "canvas".
    auto* clipper = dynamic_cast<ClippingNode*>(s->canvas->getChildByName("clippercanvas"));
    ASSERT_TRUE(clipper);
    EXPECT_EQ(s->strokes.back()->getParent(), clipper);
    auto* stencil = dynamic_cast<Sprite*>(clipper->getStencil());
    ASSERT_TRUE(stencil);
    EXPECT_EQ(stencil->getTexture(), s->canvas->getTexture());
    EXPECT_FLOAT_EQ(clipper->getAlphaThreshold(), 0.4f);
}

// --- undo steps ---

TEST_F(ColourSceneTest, ATouchThatNeverMovesIsStillOneUndoStepAndForgetsTheRedoStack) {
    ColourAndFreeDrawingScene* s = run("ColourScene", kLesson);
    ASSERT_TRUE(s);
    tick();
    const Vec2 p = pointInRegion(0);
    // This makes the one stroke that is then moved to the redo stack by hand.
    stroke(p, p + Vec2(30, 0));
    ASSERT_EQ(s->strokes.size(), 1u);
    // Undone by hand as "prev" does: hidden, on the redo stack.
    RefPtr<DrawNode> undone = s->strokes.back();
    // The node is hidden but stays a child of its clipping node. The extra reference in undone
    // keeps it alive, so its parent can still be read after the scene has let go of it.
    undone->setVisible(false);
    s->undoneStrokes.push_back(undone);
    s->strokes.pop_back();

    down(p);
    tick();
    up(p);
    tick();
    // The count is one because the new stroke took the place of the undone one, which was popped
    // above and must not come back.
    ASSERT_EQ(s->strokes.size(), 1u);
    EXPECT_EQ(s->strokes.back()->getSegmentCount(), 0u) << "an empty stroke";
    EXPECT_NE(s->strokes.back(), undone);
    EXPECT_TRUE(s->undoneStrokes.empty());
    EXPECT_EQ(undone->getParent(), nullptr) << "the undone stroke is gone for good";
}

// --- the three tools ---

TEST_F(ColourSceneTest, EachToolDrawsItsSegmentWithItsRadiusAndColour) {
    ColourAndFreeDrawingScene* s = run("ColourScene", kLesson);
    ASSERT_TRUE(s);
    tick();
    const Vec2 a = pointInRegion(0), b = a + Vec2(4, 3);
    // Segments are recorded in the canvas's own space, so the world points are converted before
    // they are compared.
    const Vec2 localA = s->canvas->convertToNodeSpace(a), localB = s->canvas->convertToNodeSpace(b);

    // What the brush must draw for a given seed, from the same generator in the stated order.
    struct Brush {
        float radius;
        Color4F colour;
    };
    // Replays the generator for one brush segment: one number for the radius, then one each for
    // red, green, blue and alpha. The order matters, since swapping two draws would give each
    // channel the other's number.
    auto expectedBrush = [&](unsigned seed, int percent, Color4F base) {
        std::srand(seed);
        const int r = std::rand() % 600;
        // The random part adds 0 to 5.99 to the radius. At 100 percent the result runs from (800 +
        // 0) / 100 + 1 = 9 to (800 + 599) / 100 + 1 = 14.99, and at 0 percent from 1 to 6.99.
        Brush out{float((8.0 * percent + r) / 100.0 + 1.0), base};
        // Each channel moves by -0.050 to +0.049 in steps of 0.001 and is then held between 0 and
        // 1, so a channel that is already 1 can only fall or stay.
        for (float* c : {&out.colour.r, &out.colour.g, &out.colour.b, &out.colour.a})
            *c = std::clamp(*c + float(std::rand() % 100) / 1000.0f - 0.05f, 0.0f, 1.0f);
        return out;
    };

    struct Case {
        const char* what;
        Sprite* tool;
        int percent;
        // Colour numbers count from 1, so the table lookups below subtract 1.
        int colourNumber;  // crayon / brush colour, or paper colour for the eraser
        float radiusMin, radiusMax;
    };
    // The crayon's radius grows evenly with the slider: 1 at 0, 7 at 50 and 13 at 100. The eraser
    // is expected at 10 for both ends of the slider, so size does not affect it.
    const Case cases[] = {
        {"crayon at 0", s->crayonTool, 0, 15, 1.0f, 1.0f},
        {"crayon at 100", s->crayonTool, 100, 3, 13.0f, 13.0f},
        {"crayon at 50", s->crayonTool, 50, 1, 7.0f, 7.0f},
        {"brush at 0", s->brushTool, 0, 15, 1.0f, 6.99f},
        {"brush at 100", s->brushTool, 100, 4, 9.0f, 14.99f},
        {"eraser at 0", s->eraserTool, 0, 1, 10.0f, 10.0f},
        {"eraser at 100 on paper 3", s->eraserTool, 100, 3, 10.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Tool and colour are set straight on the scene, which leaves the tool windows out of this
        // test.
        s->currentTool = c.tool;
        sizeSlider()->setPercent(c.percent);
        if (c.tool == s->crayonTool) s->crayonColourNumber = c.colourNumber;
        if (c.tool == s->brushTool) s->brushColourNumber = c.colourNumber;
        if (c.tool == s->eraserTool) s->paperColourNumber = c.colourNumber;
        ASSERT_TRUE(s->onTouchBegan(touchAt(a, a).get()));
        DrawNode* d = s->strokes.back().get();
        // Recording has to be on before the first move, because the loop reads the latest recorded
        // segment after each one.
        d->setRecordSegments(true);

        // Many segments: the brush's must all lie in its ranges; each one is
        // checked against the generator's numbers drawn in the stated order.
        float rMin = 1e9f, rMax = -1e9f, offMin = 1e9f, offMax = -1e9f;
        for (unsigned seed = 1; seed <= 300; ++seed) {
            const Brush want = expectedBrush(seed, c.percent, s->brushColours[size_t(c.colourNumber - 1)]);
            // Computing the expected values used up numbers of this seed, so the generator is set
            // back just before the move. A call to rand added in between would shift the sequence
            // and break the match.
            std::srand(seed);
            // The first argument is where the finger is now and the second where it was, so the
            // segment runs from a to b. All 300 moves repeat the same segment.
            s->onTouchMoved(touchAt(b, a).get());
            const DrawNode::Segment& g = d->getRecordedSegments().back();
            EXPECT_EQ(g.a, localA);
            EXPECT_EQ(g.b, localB);
            rMin = std::min(rMin, g.radius);
            rMax = std::max(rMax, g.radius);
            if (c.tool == s->brushTool) {
                ASSERT_FLOAT_EQ(g.radius, want.radius) << "seed " << seed;
                const float got[4] = {g.color.r, g.color.g, g.color.b, g.color.a};
                const float exp[4] = {want.colour.r, want.colour.g, want.colour.b, want.colour.a};
                for (int ch = 0; ch < 4; ++ch) ASSERT_NEAR(got[ch], exp[ch], 1e-6f) << "seed " << seed << " channel " << ch;
                const Color4F& base = s->brushColours[size_t(c.colourNumber - 1)];
                // Alpha is left out here; it is compared with the expected value in the channel
                // loop above.
                for (float off : {g.color.r - base.r, g.color.g - base.g, g.color.b - base.b}) {
                    offMin = std::min(offMin, off);
                    offMax = std::max(offMax, off);
                }
            } else if (c.tool == s->crayonTool) {
                EXPECT_EQ(g.color, s->crayonColours[size_t(c.colourNumber - 1)]);
            } else {
                const Color3B& paper = s->paperColours[size_t(c.colourNumber - 1)];
                // The eraser paints with the opaque paper colour, whose bytes are scaled to the 0
                // to 1 range of a segment colour.
                EXPECT_EQ(g.color, (Color4F{paper.r / 255.0f, paper.g / 255.0f, paper.b / 255.0f, 1.0f}));
            }
        }
        EXPECT_GE(rMin, c.radiusMin);
        EXPECT_LE(rMax, c.radiusMax + 1e-4f);
        if (c.tool == s->brushTool) {
            EXPECT_LT(rMax - rMin, 6.0f);
            EXPECT_GT(rMax - rMin, 5.0f) << "the radius varies over its whole range";
            // Colour 4 is pure red and still reaches both ends: red can only go down, to -0.05,
            // while green and blue can only go up, to 0.049.
            EXPECT_NEAR(offMin, -0.05f, 0.002f);
            EXPECT_NEAR(offMax, 0.049f, 0.002f);
        }
        s->onTouchEnded(touchAt(b, b).get());
    }
    // Only the eraser strokes are registered, each with its segment ends.
    ASSERT_EQ(s->eraserStrokes.size(), 2u);
    // Strokes 0 to 4 belong to the three crayon and two brush cases, so the two eraser cases are
    // strokes 5 and 6.
    EXPECT_EQ(s->eraserStrokes[0], s->strokes[5]);
    EXPECT_EQ(s->eraserStrokes[1], s->strokes[6]);
    ASSERT_EQ(s->eraserStrokeStarts.size(), 2u);
    // One start and one end are kept per move, 300 for this stroke. They are what a later change
    // of paper colour redraws from.
    EXPECT_EQ(s->eraserStrokeStarts[1], std::vector<Vec2>(300, localA));
    EXPECT_EQ(s->eraserStrokeEnds[1], std::vector<Vec2>(300, localB));
}

TEST_F(ColourSceneTest, PureChannelsVaryOnlyInwards) {
    ColourAndFreeDrawingScene* s = run("ColourScene", kLesson);
    ASSERT_TRUE(s);
    tick();
    const Vec2 a = pointInRegion(0);
    s->currentTool = s->brushTool;
    s->brushColourNumber = 4;  // (255, 0, 0)
    ASSERT_TRUE(s->onTouchBegan(touchAt(a, a).get()));
    DrawNode* d = s->strokes.back().get();
    d->setRecordSegments(true);
    // A fixed seed makes the 400 random segments the same on each run with a given library.
    std::srand(7);
    for (int i = 0; i < 400; ++i) s->onTouchMoved(touchAt(a + Vec2(1, 0), a).get());
    // The extremes start at the base colour itself, so a brush that did not vary at all would fail
    // the checks at the end.
    float redMin = 1, greenMax = 0, alphaMin = 1;
    bool redBelow = false, greenAbove = false;
    for (const auto& g : d->getRecordedSegments()) {
        EXPECT_LE(g.color.r, 1.0f);
        EXPECT_GE(g.color.g, 0.0f);
        EXPECT_GE(g.color.b, 0.0f);
        redMin = std::min(redMin, g.color.r);
        greenMax = std::max(greenMax, g.color.g);
        alphaMin = std::min(alphaMin, g.color.a);
        redBelow |= g.color.r < 1.0f;
        greenAbove |= g.color.g > 0.0f;
    }
    // The limits follow from the offsets: 1 - 0.05 = 0.95 for red and alpha, 0 + 0.049 for green.
    // The tolerance allows the largest offset to miss by two steps of 0.001.
    EXPECT_NEAR(redMin, 0.95f, 0.002f);
    EXPECT_NEAR(greenMax, 0.049f, 0.002f);
    EXPECT_NEAR(alphaMin, 0.95f, 0.002f);
    EXPECT_TRUE(redBelow && greenAbove);
}

// --- what a frame shows ---

TEST_F(ColourSceneTest, PaintThatLeavesItsRegionOnlyShowsInsideIt) {
    ColourAndFreeDrawingScene* s = run("ColourScene", kLesson);
    ASSERT_TRUE(s);
    tick(40);  // the trail of nothing, the tool pulse: a settled frame
    const Vec2 start = pointInRegion(0);
    // Through the region and far beyond it, over the paper and other regions.
    const Vec2 end = start + Vec2(260, 0);
    s->trail->setVisible(false);  // the white ribbon would cover what is checked
    // Held as a copy, so the second rendering cannot change the picture it is compared with.
    const Image before = renderFrame("paint-before");
    s->currentTool = s->crayonTool;
    s->crayonColourNumber = 4;  // (250, 105, 0)
    sizeSlider()->setPercent(100);  // radius 13
    stroke(start, end, 40);
    const Image& after = renderFrame("paint-after");

    int painted = 0, outside = 0;
    for (float x = start.x; x <= end.x; x += 1) {
        // Offsets of 8 stay well within the crayon's radius of 13, so all three rows lie under the
        // stroke along its whole length.
        for (float dy : {-8.0f, 0.0f, 8.0f}) {
            const Vec2 p(x + 0.5f, start.y + dy + 0.5f);
            const uint8_t a = regionAlpha(0, p);
            const Color4B was = pixelAt(before, p.x, p.y), now = pixelAt(after, p.x, p.y);
            // Two kinds of pixel are judged: where the region is clear nothing may change, and
            // where it is opaque over pure white the exact crayon colour must show. Soft edges and
            // drawn lines blend, so they are skipped.
            if (a == 0) {
                ++outside;
                ASSERT_EQ(now, was) << "outside region 1 at " << p.x << "," << p.y;
            } else if (a == 255 && was == (Color4B{255, 255, 255, 255})) {
                ++painted;
                ASSERT_EQ(now, (Color4B{250, 105, 0, 255})) << "inside region 1 at " << p.x << "," << p.y;
            }
        }
    }
    // Guards against an empty success: with few samples of either kind the assertions in the loop
    // would prove nothing. About 260 columns in three rows are looked at.
    EXPECT_GT(painted, 30);
    EXPECT_GT(outside, 100);
}

TEST_F(ColourSceneTest, ANewPaperColourRecoloursEveryEraserStrokeHiddenOnesStayHidden) {
    ColourAndFreeDrawingScene* s = run("ColourScene", kLesson);
    ASSERT_TRUE(s);
    tick();
    s->trail->setVisible(false);
    s->currentTool = s->crayonTool;
    const Vec2 p1 = pointInRegion(0), p2 = pointInRegion(1);
    stroke(p1 - Vec2(0, 3), p1 + Vec2(0, 3));  // a crayon stroke under the eraser
    s->currentTool = s->eraserTool;
    stroke(p1 - Vec2(0, 3), p1 + Vec2(0, 3));
    stroke(p2, p2 + Vec2(2, 0));
    ASSERT_EQ(s->eraserStrokes.size(), 2u);
    // The second eraser stroke is undone (hidden) as "prev" does.
    s->eraserStrokes[1]->setVisible(false);
    // Recording is turned on only after the strokes are drawn, so whatever is recorded later comes
    // from the recolouring alone.
    for (const auto& e : s->eraserStrokes) e->setRecordSegments(true);
    const size_t segments0 = s->eraserStrokes[0]->getSegmentCount();
    const size_t segments1 = s->eraserStrokes[1]->getSegmentCount();
    ASSERT_GT(segments0, 0u);

    s->paperColourNumber = 4;  // (213, 255, 171)
    s->changePaperColour();
    EXPECT_EQ(s->canvas->getColor(), (Color3B{213, 255, 171}));
    const Color4F paper{213 / 255.0f, 1.0f, 171 / 255.0f, 1.0f};
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        DrawNode* e = s->eraserStrokes[k].get();
        // If the old segments were not cleared first, the count would double. The recorded count
        // must equal it too, which shows that the whole stroke was drawn anew.
        EXPECT_EQ(e->getSegmentCount(), k == 0 ? segments0 : segments1) << "cleared, then redrawn";
        ASSERT_EQ(e->getRecordedSegments().size(), e->getSegmentCount());
        for (size_t i = 0; i < e->getRecordedSegments().size(); ++i) {
            const auto& g = e->getRecordedSegments()[i];
            EXPECT_EQ(g.a, s->eraserStrokeStarts[k][i]);
            EXPECT_EQ(g.b, s->eraserStrokeEnds[k][i]);
            EXPECT_EQ(g.radius, 10.0f);
            EXPECT_EQ(g.color, paper);
        }
    }
    // The undone stroke is redrawn in the new colour but must stay hidden, or changing the paper
    // would undo the undo.
    EXPECT_FALSE(s->eraserStrokes[1]->isVisible());
    EXPECT_TRUE(s->eraserStrokes[0]->isVisible());
    EXPECT_EQ(s->eraserStrokes[0]->getParent()->getName(), "clipper1");
    EXPECT_EQ(s->eraserStrokes[1]->getParent()->getName(), "clipper2");

    // On the frame the erased spot is the new paper again, crayon and all.
    const Image& f = renderFrame("eraser-follows-paper");
    // p1 is the middle of both the crayon stroke and the eraser stroke over it.
    EXPECT_EQ(pixelAt(f, p1.x, p1.y), (Color4B{213, 255, 171, 255}));
}

// Cleared eraser strokes stay registered but are gone for good: a new paper
// colour must not make their pictures again (the memory of everything ever
// erased and cleared), while the shown ones still follow the paper.
TEST_F(ColourSceneTest, ANewPaperColourMakesNoPictureOfClearedEraserStrokes) {
    ColourAndFreeDrawingScene* s = run("ColourScene", kLesson);
    ASSERT_TRUE(s);
    tick();
    s->trail->setVisible(false);
    s->currentTool = s->eraserTool;
    const Vec2 p1 = pointInRegion(0), p2 = pointInRegion(1);
    for (int i = 0; i < 3; ++i) stroke(p1 + Vec2(0, float(i)), p1 + Vec2(40, float(i)));
    tick();  // kept in the region's picture: the strokes let their rasters go
    // Clears the three strokes through the real button, so they are detached from the canvas while
    // the eraser registry keeps them.
    tap(centreOf(s->rootNode->getChildByName("shade")->getChildByName("delete")));
    stroke(p2, p2 + Vec2(30, 0));
    tick();
    // Three cleared strokes and the one drawn afterwards, which is entry 3.
    ASSERT_EQ(s->eraserStrokes.size(), 4u);

    s->paperColourNumber = 3;  // (255, 226, 171)
    s->changePaperColour();
    tick();
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s->eraserStrokes[k]->getParent(), nullptr) << "cleared";
        EXPECT_EQ(s->eraserStrokes[k]->getRasterBytes(), 0u);
    }
    // Fifteen units along is the middle of the stroke of 30 that was drawn after the clear.
    EXPECT_EQ(pixelAt(renderFrame("cleared-eraser-paper"), p2.x + 15, p2.y), (Color4B{255, 226, 171, 255}))
        << "the shown eraser stroke is the new paper";
}

// --- the drawing sound ---

TEST_F(ColourSceneTest, TheDrawingSoundPausesAtTheFirstOrSecondTickAfterTheLastMove) {
    // The 0.1 s timer fires every sixth frame; a finger that stops at any
    // point between two ticks is silent after one or two of them.
    for (int phase = 0; phase < 6; ++phase) {
        SCOPED_TRACE(phase);
        ColourAndFreeDrawingScene* s = run("ColourScene", kLesson);
        ASSERT_TRUE(s);
        // Each pass starts one frame later, so the touch meets the timer at each of its six
        // possible phases.
        advance(1 + phase);
        const Vec2 p = pointInRegion(0);
        down(p);
        advance();
        Vec2 at = p;
        // Twenty frames span at least three ticks, so a timer that paused the sound in spite of
        // the moves would be caught.
        for (int i = 0; i < 20; ++i) {  // moving every frame: never paused
            at = at + Vec2(1, 0);
            moveTo(at);
            EXPECT_FALSE(audio()->effect(s->drawSoundId)->paused);
            advance();
            ASSERT_FALSE(audio()->effect(s->drawSoundId)->paused) << "frame " << i;
        }
        int silentAfter = 0;
        // The limit of 20 ends the loop even if the sound never pauses; the check for 12 then
        // reports it instead of the test hanging.
        while (!audio()->effect(s->drawSoundId)->paused && silentAfter < 20) {
            advance();
            ++silentAfter;
        }
        EXPECT_GE(silentAfter, 1);
        EXPECT_LE(silentAfter, 12) << "within two ticks";
        at = at + Vec2(1, 0);
        moveTo(at);
        EXPECT_FALSE(audio()->effect(s->drawSoundId)->paused) << "the next move resumes it";
        up(at);
        // The next pass needs a new scene whose timer starts from zero, otherwise the phases would
        // not be the ones counted here.
        Director::reset();
        AudioEngine::reset();
    }
}

// --- where the touch rules leave it open ---

TEST_F(ColourSceneTest, ACancelledTouchFinishesLikeALiftedOne) {
    ColourAndFreeDrawingScene* s = run("ColourScene", kLesson);
    ASSERT_TRUE(s);
    tick();
    const Vec2 p = pointInRegion(0);
    // The eraser is chosen because finishing its stroke leaves an entry in the registry, which
    // shows that a cancel runs the same finishing steps.
    s->currentTool = s->eraserTool;
    down(p);
    moveTo(p + Vec2(3, 0));
    ASSERT_TRUE(s->sparkle);
    // The scene drops its own pointer on cancel, so this reference keeps the effect alive for the
    // parent check.
    RefPtr<ParticleEffect> sparkle = s->sparkle;
    cancel(p + Vec2(3, 0));
    EXPECT_EQ(s->sparkle, nullptr);
    EXPECT_EQ(sparkle->getParent(), nullptr) << "no sparkle left behind";
    ASSERT_EQ(s->eraserStrokes.size(), 1u) << "the eraser stroke is registered";
    EXPECT_EQ(s->eraserStrokeStarts[0].size(), 1u);

    // A sticker being dragged is dropped where the finger was last.
    RefPtr<Sprite> sticker = Sprite::create("colourAndFreeDrawing/chartlet_1.png");
    ASSERT_TRUE(sticker);
    s->canvas->addChild(sticker);
    s->currentTool = s->crayonTool;
    down(p);
    // Set after the touch began, as if the sticker had been picked up, so that the following move
    // drags it.
    s->draggedSticker = sticker;
    moveTo(p + Vec2(20, 10));
    cancel(p + Vec2(20, 10));
    EXPECT_EQ(s->draggedSticker, nullptr);
    EXPECT_EQ(sticker->getPosition(), s->canvas->convertToNodeSpace(p + Vec2(20, 10)));
}

TEST_F(ColourSceneTest, SegmentsArrivingWithNoStrokeLeftAreDropped) {
    ColourAndFreeDrawingScene* s = run("ColourScene", kLesson);
    ASSERT_TRUE(s);
    tick();
    const Vec2 p = pointInRegion(0);
    s->currentTool = s->eraserTool;
    down(p);
    moveTo(p + Vec2(2, 0));
    // A second finger pressed "delete": every stroke is gone.
    for (const auto& d : s->strokes) d->removeFromParent();
    // Both steps copy what a clear does in the middle of a stroke: the nodes leave their parents,
    // then the list is emptied while the finger is still down.
    s->strokes.clear();
    moveTo(p + Vec2(4, 0));
    EXPECT_EQ(s->lastTouchPoint, p + Vec2(4, 0)) << "the finger still counts as moving";
    // The single start comes from the first move, made while the stroke still existed.
    EXPECT_EQ(s->strokeStarts.size(), 1u) << "the dropped segment is not recorded";
    up(p + Vec2(4, 0));
    // Lifting the eraser must register nothing, although one segment was recorded, because there
    // is no stroke left to attach it to.
    EXPECT_TRUE(s->eraserStrokes.empty());
    EXPECT_EQ(s->sparkle, nullptr);
}

}  // namespace
