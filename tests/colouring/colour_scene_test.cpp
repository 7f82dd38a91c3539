// Building the colouring and free-drawing scene: the node tree of both modes,
// the lesson picture and its regions, the starting values and colour tables,
// the drawing sound and its timer, the trail, the tool highlight and the buttons.
#include "tests/colouring/colour_fixture.h"

#include "engine/ui/button.h"

using namespace eng;
using namespace colourtest;

namespace {

// --- the node tree of both modes ---

TEST_F(ColourSceneTest, BothModesBuildTheirNodeTree) {
    struct Case {
        const char* mode;
        const char* lesson;
        // Chooses the branch of expectations below: with stickers the chartlet tool must exist and
        // the canvas be empty, without them the tool must be missing and region sprites loaded.
        bool stickers;
    };
    const Case cases[] = {
        {"FreeDrawingScene", "freeDrawing", true},
        {"ColourScene", "iearnDrawing/2/1", false},
    };
    // Both modes are built in one test, so each pass ends by resetting the Director and the audio
    // engine. Without that the second scene would start on top of what the first one left running.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ColourAndFreeDrawingScene* s = run(c.mode, c.lesson);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->modeName, c.mode);
        EXPECT_EQ(s->lessonPath, c.lesson);
        EXPECT_EQ(s->screenSize, Size(1136, 640));

        ASSERT_TRUE(s->rootNode);
        EXPECT_EQ(s->rootNode->getName(), "rootNode");
        EXPECT_EQ(s->rootNode->getParent(), s);
        Node* root = s->rootNode;
        // The members are plain shortcuts to children of rootNode, so each is compared by pointer
        // with the child found under its name.
        EXPECT_EQ(s->canvas, root->getChildByName("canvas"));
        EXPECT_EQ(s->crayonTool, root->getChildByName("crayon"));
        EXPECT_EQ(s->brushTool, root->getChildByName("brush"));
        EXPECT_EQ(s->paintBucketTool, root->getChildByName("paintBucket"));
        EXPECT_EQ(s->eraserTool, root->getChildByName("eraser"));
        EXPECT_EQ(s->sizeBar, root->getChildByName("sizeBar"));
        // The comparisons above also hold when both sides are null, for example when a node is
        // missing from the tree. This check is what proves that the nodes exist.
        ASSERT_TRUE(s->canvas && s->crayonTool && s->brushTool && s->paintBucketTool && s->eraserTool && s->sizeBar);
        EXPECT_EQ(s->currentTool, s->crayonTool);
        if (c.stickers) {
            ASSERT_TRUE(s->chartletTool);
            EXPECT_EQ(s->chartletTool, root->getChildByName("chartlet"));
            EXPECT_TRUE(s->regionSprites.empty()) << "free drawing loads no lesson picture";
            EXPECT_EQ(s->canvas->getChildrenCount(), 0u);
        } else {
            EXPECT_EQ(s->chartletTool, nullptr);
            EXPECT_EQ(root->getChildByName("chartlet"), nullptr) << "no sticker tool in colouring mode";
            EXPECT_FALSE(s->regionSprites.empty());
        }

        EXPECT_EQ(root->getChildByName("bg_1")->getLocalZOrder(), -2);
        // The cloud is recognised by the path of its texture, not by a node name. Its z order of
        // -1 puts it in front of bg_1 at -2 and behind children at 0.
        int clouds = 0;
        for (const auto& child : root->getChildren()) {
            auto* sprite = dynamic_cast<Sprite*>(child.get());
            if (sprite && sprite->getTexture() && sprite->getTexture()->getPath().find("cloud.png") != std::string::npos) {
                ++clouds;
                EXPECT_EQ(child->getLocalZOrder(), -1);
            }
        }
        EXPECT_EQ(clouds, 1);

        ASSERT_TRUE(s->trail);
        EXPECT_EQ(s->trail->getParent(), root);
        EXPECT_EQ(s->trail->getLocalZOrder(), 10);
        // The fade time matters to the trail test at the end of the file, which waits 30 frames
        // (0.5 s) and expects the ribbon to be gone after 0.3 s.
        EXPECT_FLOAT_EQ(s->trail->getFadeSeconds(), 0.3f);
        EXPECT_FLOAT_EQ(s->trail->getMinSegment(), 1.0f);
        EXPECT_FLOAT_EQ(s->trail->getStrokeWidth(), 20.0f);
        EXPECT_EQ(s->trail->getColor(), Color3B::white());
        ASSERT_TRUE(s->trail->getTexture());
        EXPECT_NE(s->trail->getTexture()->getPath().find("steak.png"), std::string::npos);
        EXPECT_EQ(s->sparkle, nullptr);
        EXPECT_EQ(s->draggedSticker, nullptr);
        // The timer's key is the name of the method it drives. The sound tests below either call
        // that method directly or let the scheduler do it.
        EXPECT_TRUE(s->isScheduled("dingshiqi"));
        Director::reset();
        AudioEngine::reset();
    }
}

TEST_F(ColourSceneTest, StartingValuesAndColourTables) {
    ColourAndFreeDrawingScene* s = run("FreeDrawingScene", "freeDrawing");
    ASSERT_TRUE(s);
    // Colour numbers count from 1 while the tables count from 0, so number 15 is entry [14], the
    // one marked as the starting one below.
    EXPECT_EQ(s->crayonColourNumber, 15);
    EXPECT_EQ(s->brushColourNumber, 15);
    EXPECT_EQ(s->paperColourNumber, 1);
    EXPECT_TRUE(s->strokes.empty());
    EXPECT_TRUE(s->undoneStrokes.empty());
    EXPECT_TRUE(s->eraserStrokes.empty());
    EXPECT_TRUE(s->eraserStrokeStarts.empty());
    EXPECT_TRUE(s->eraserStrokeEnds.empty());
    EXPECT_TRUE(s->strokeStarts.empty());
    EXPECT_TRUE(s->strokeEnds.empty());
    // Both points start equal. The first timer tick without a touch therefore sees a resting
    // finger and pauses the drawing sound.
    EXPECT_EQ(s->lastTouchPoint, Vec2(0, 0));
    EXPECT_EQ(s->tickTouchPoint, Vec2(0, 0));

    // Turns byte channels into the 0 to 1 range with full opacity, so 51 would become 0.2.
    auto rgb = [](int r, int g, int b) { return Color4F{r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; };
    struct Entry {
        const char* what;
        Color4F got, want;
    };
    const Entry entries[] = {
        {"crayon 1", s->crayonColours[0], rgb(255, 229, 69)},
        {"crayon 15 (the starting one)", s->crayonColours[14], rgb(38, 28, 38)},
        {"crayon 16", s->crayonColours[15], rgb(188, 189, 172)},
        {"brush 1", s->brushColours[0], rgb(255, 255, 0)},
        {"brush 15 (the starting one)", s->brushColours[14], rgb(91, 98, 103)},
        {"brush 16", s->brushColours[15], rgb(111, 74, 17)},
    };
    for (const Entry& e : entries) EXPECT_EQ(e.got, e.want) << e.what;
    EXPECT_EQ(s->paperColours[0], Color3B::white());
    EXPECT_EQ(s->paperColours[7], Color3B::black());
    EXPECT_EQ(s->paperColours[1], (Color3B{187, 244, 248}));

    // Whatever the name suggests, the conversion goes from byte channels to floats, alpha
    // included: 255 gives 1 and 51 gives 51 / 255 = 0.2.
    EXPECT_EQ(ColourAndFreeDrawingScene::col4FConversioncol4B({255, 51, 0, 255}), (Color4F{1, 0.2f, 0, 1}));
    EXPECT_EQ(ColourAndFreeDrawingScene::col4FConversioncol4B({0, 0, 0, 0}), (Color4F{0, 0, 0, 0}));
}

// --- the lesson picture ---

TEST_F(ColourSceneTest, NumberedPicturesStopAtTheFirstGap) {
    // Widths tell the files apart: outline i is 10 i wide, region j is 20 j.
    for (int n : {1, 2, 4}) {
        // Number 3 is left out on purpose. A loader that skipped over the gap would add a third
        // outline 40 wide and a third region 80 wide, and the counts of 2 below would fail.
        picture("iearnDrawing/7/1/" + std::to_string(n) + ".png", 10 * n, 30);
        // Regions lie in a parallel folder: the lesson path keeps its tail 7/1 and its first part
        // is exchanged for colourAndFreeDrawing.
        picture("colourAndFreeDrawing/7/1/" + std::to_string(n) + ".png", 20 * n, 40);
    }
    ColourAndFreeDrawingScene* s = run("ColourScene", "iearnDrawing/7/1");
    ASSERT_TRUE(s);
    // A bounding box is measured in the parent's space, so half of it is the canvas's own middle
    // only while the canvas is unscaled. The next test covers the scaled case with the content
    // size.
    const Size box = s->canvas->getBoundingBox().size;
    const Vec2 centre(box.width / 2, box.height / 2);

    // Outlines and regions share one parent and are told apart by z order: 2 is an outline,
    // everything else counts as a region and must turn out to be at 0.
    std::vector<Sprite*> outlines, regions;
    for (const auto& child : s->canvas->getChildren()) {
        auto* sprite = dynamic_cast<Sprite*>(child.get());
        ASSERT_TRUE(sprite);
        (child->getLocalZOrder() == 2 ? outlines : regions).push_back(sprite);
    }
    // The counts are asserted, not just expected, because the loops below index into both lists.
    ASSERT_EQ(outlines.size(), 2u);
    for (size_t i = 0; i < outlines.size(); ++i) {
        EXPECT_EQ(outlines[i]->getContentSize(), Size(10.0f * float(i + 1), 30)) << "outline " << i + 1;
        EXPECT_EQ(outlines[i]->getPosition(), centre);
        EXPECT_EQ(outlines[i]->getColor(), Color3B::black());
        EXPECT_TRUE(outlines[i]->isVisible());
    }
    ASSERT_EQ(regions.size(), 2u);
    ASSERT_EQ(s->regionSprites.size(), 2u);
    for (size_t j = 0; j < regions.size(); ++j) {
        Sprite* r = s->regionSprites[j].get();
        EXPECT_EQ(r, regions[j]) << "kept in file order";
        // Names follow the file numbers, so the sprite at index 0 is called "1".
        EXPECT_EQ(r->getName(), std::to_string(j + 1));
        EXPECT_EQ(r->getContentSize(), Size(20.0f * float(j + 1), 40));
        EXPECT_EQ(r->getPosition(), centre);
        // Regions are loaded but hidden. The frame test further down relies on this when it
        // expects no coloured pixel on the paper.
        EXPECT_FALSE(r->isVisible());
        EXPECT_EQ(r->getLocalZOrder(), 0);
    }
}

// The pictures are the canvas's children: they are centred in its own
// space, so a scaled canvas still has them in its middle.
TEST_F(ColourSceneTest, PicturesAreCentredOnAScaledCanvasToo) {
    picture("iearnDrawing/7/1/1.png", 10, 30);
    picture("colourAndFreeDrawing/7/1/1.png", 20, 40);
    ColourAndFreeDrawingScene* s = run("ColourScene", "iearnDrawing/7/1");
    ASSERT_TRUE(s);
    // run() has already placed the pictures once. Canvas and list are emptied so that the two
    // children counted below come from the second createImg() call alone, made under the new
    // scale.
    s->canvas->removeAllChildren();
    s->regionSprites.clear();
    // The two factors differ, so a mix-up of width and height or of the axes would show as well.
    s->canvas->setScale(0.5f, 0.8f);
    s->createImg();
    // The content size is in the canvas's own units and is not affected by its scale, which is
    // what the children's positions are measured in.
    const Size own = s->canvas->getContentSize();
    ASSERT_EQ(s->canvas->getChildrenCount(), 2u);
    for (const auto& child : s->canvas->getChildren())
        EXPECT_EQ(child->getPosition(), Vec2(own.width / 2, own.height / 2)) << child->getName();
    // Seen from outside, the outline's centre is the canvas's.
    const Rect canvasBox = s->canvas->getBoundingBox();
    // The two points start in different spaces: the picture's position goes through the canvas,
    // the middle of the canvas's box through the canvas's parent. Only in world space can they be
    // compared.
    const Vec2 outlineCentre = s->canvas->convertToWorldSpace(s->canvas->getChildren().front()->getPosition());
    const Vec2 canvasCentre = s->canvas->getParent()->convertToWorldSpace({canvasBox.getMidX(), canvasBox.getMidY()});
    EXPECT_NEAR(outlineCentre.x, canvasCentre.x, 0.01f);
    EXPECT_NEAR(outlineCentre.y, canvasCentre.y, 0.01f);
}

TEST_F(ColourSceneTest, ALessonWithoutPicturesStillBuilds) {
    struct Case {
        const char* lesson;
        const char* logged;  // nullptr: nothing to say
    };
    const Case cases[] = {
        {"iearnDrawing/7/9", nullptr},     // no such files at all
        {"iearnDrawing", "too short"},     // a cut-off path must not read past its end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lesson);
        // A new capture for each lesson, so a line logged for one cannot decide the result of
        // another.
        testsupport::LogCapture logs;
        ColourAndFreeDrawingScene* s = run("ColourScene", c.lesson);
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->regionSprites.empty());
        EXPECT_EQ(s->canvas->getChildrenCount(), 0u);
        if (c.logged) {
            EXPECT_TRUE(logs.any(c.logged)) << logs.dump();
        } else {
            // A missing picture number 1 is just the gap that ends the numbering, found at once,
            // so it must not be logged as an error.
            EXPECT_TRUE(logs.errors().empty()) << logs.dump();
        }
        Director::reset();
        AudioEngine::reset();
    }
}

TEST_F(ColourSceneTest, NoSceneFileNoScene) {
    // Replaces both search paths added by SetUp(). Only the empty temporary folder is left, so the
    // scene file cannot be found.
    FileUtils::getInstance()->setSearchPaths({dir.path()});
    testsupport::LogCapture logs;
    // createScene() is called directly because it must hand back a null pointer here, and nothing
    // is to be run.
    EXPECT_FALSE(ColourAndFreeDrawingScene::createScene("FreeDrawingScene", "freeDrawing"));
    EXPECT_TRUE(logs.any("ColourAndFreeDrawingScene.csb")) << logs.dump();
    // The drawing sound belongs to the creation of the scene, not to its entering, so a failed
    // creation has to leave no loop behind.
    EXPECT_TRUE(audio()->activeEffects().empty()) << "nothing keeps playing for a scene that was never made";
}

// --- the drawing sound and its timer ---

TEST_F(ColourSceneTest, DrawingSoundLoopsAndPausesWhileTheFingerRests) {
    ColourAndFreeDrawingScene* s = run("FreeDrawingScene", "freeDrawing");
    ASSERT_TRUE(s);
    // An id of 0 stands for no sound and would make the lookup below pointless.
    ASSERT_NE(s->drawSoundId, 0u);
    const HeadlessAudioBackend::Effect* sound = audio()->effect(s->drawSoundId);
    ASSERT_TRUE(sound);
    EXPECT_NE(sound->path.find("sounds/draw.mp3"), std::string::npos);
    EXPECT_TRUE(sound->loop);
    EXPECT_FLOAT_EQ(sound->pitch, 1.0f);
    EXPECT_FLOAT_EQ(sound->pan, 0.0f);
    EXPECT_FALSE(sound->paused) << "started playing";

    // The timer logic, tick by tick.
    struct Step {
        bool fingerMoves;  // a touch move to a new point before this tick
        bool pausedAfter;
    };
    const Step steps[] = {
        {false, true},   // (0, 0) both times: nothing moved since the start
        {true, false},   // moved: plays on, the point is remembered
        {false, true},   // resting since the last tick
        {true, false},
        {true, false},   // keeps moving
        {false, true},
    };
    // Moves go 305, 310, 315 and so on with y fixed. After the first move the last point is (305,
    // 300) and the remembered one still (0, 0), so the sound plays on; the next tick finds both
    // equal and pauses it.
    float x = 300;
    for (size_t i = 0; i < std::size(steps); ++i) {
        if (steps[i].fingerMoves) {
            x += 5;
            s->onTouchMoved(touchAt({x, 300}, {x - 5, 300}).get());
            EXPECT_FALSE(audio()->effect(s->drawSoundId)->paused) << "a move resumes the sound, step " << i;
            EXPECT_EQ(s->lastTouchPoint, Vec2(x, 300));
        }
        // The timer method is called by hand and the Director is not ticked in this test, so the
        // scheduled timer cannot add calls of its own between the steps.
        s->dingshiqi(0.1f);
        EXPECT_EQ(audio()->effect(s->drawSoundId)->paused, steps[i].pausedAfter) << "step " << i;
        // Each call must leave the two points equal, whether it paused or not. That is how the
        // next call notices that the finger has not moved since.
        EXPECT_EQ(s->tickTouchPoint, s->lastTouchPoint) << "step " << i;
        EXPECT_TRUE(audio()->effect(s->drawSoundId)->active) << "paused, never stopped";
    }
}

// Whatever replaces the scene, and also when it is dropped before it ever ran
// (a later replace in the same frame overtook it), its loop stops.
TEST_F(ColourSceneTest, TheDrawingSoundStopsWhenTheSceneLeaves) {
    // Each pass needs an engine of its own. TearDown() followed by SetUp() gives it one and keeps
    // the calls balanced with those the test framework makes before and after the test.
    for (bool entered : {true, false}) {
        SCOPED_TRACE(entered ? "replaced while running" : "overtaken before it ran");
        TearDown();
        SetUp();
        // An empty scene runs first so that there is something to replace. The fixture's run()
        // would make the colouring scene the running one at once, so it is not used here.
        Director::getInstance()->runWithScene(Scene::create());
        RefPtr<Scene> scene = ColourAndFreeDrawingScene::createScene("ColourScene", "iearnDrawing/1/1");
        ASSERT_TRUE(scene);
        auto* s = dynamic_cast<ColourAndFreeDrawingScene*>(scene->getChildren().front().get());
        // The id is copied because the layer goes away with its scene, while the sound is still
        // looked up afterwards.
        const unsigned id = s->drawSoundId;
        ASSERT_TRUE(audio()->effect(id) && audio()->effect(id)->active);
        Director::getInstance()->replaceScene(scene);
        // A replace takes effect at the next tick. With this tick the scene really enters; without
        // it the second replace comes first and the scene is dropped unseen.
        if (entered) tick();
        Director::getInstance()->replaceScene(Scene::create());
        // Lets go of the test's own reference, which would otherwise keep the scene alive and with
        // it the case of a scene that is dropped.
        scene = nullptr;
        tick(30);
        EXPECT_FALSE(audio()->effect(id)->active);
        // A looping sound has no natural end, so the stop must have been asked for explicitly.
        EXPECT_TRUE(audio()->effect(id)->stopped) << "stopped, not finished";
    }
}

TEST_F(ColourSceneTest, TheTimerRunsEveryTenthOfASecond) {
    ColourAndFreeDrawingScene* s = run("FreeDrawingScene", "freeDrawing");
    ASSERT_TRUE(s);
    // Frames are 1/60 s. The checks fall after 3, 7, 14 and 20 frames, that is about 0.05, 0.12,
    // 0.23 and 0.33 s, which puts exactly one timer call between each check and the next.
    tick(3);
    EXPECT_FALSE(audio()->effect(s->drawSoundId)->paused) << "no tick yet";
    tick(4);  // past 0.1 s
    EXPECT_TRUE(audio()->effect(s->drawSoundId)->paused);
    s->onTouchMoved(touchAt({400, 300}, {395, 300}).get());
    tick(7);  // one tick: the finger had moved
    EXPECT_FALSE(audio()->effect(s->drawSoundId)->paused);
    tick(6);  // the next: it had not
    EXPECT_TRUE(audio()->effect(s->drawSoundId)->paused);
}

// --- trail, sparkle and stickers follow the finger ---

TEST_F(ColourSceneTest, AMovingTouchCarriesTheTrailAndSparkleAndItsEndDropsTheSparkle) {
    ColourAndFreeDrawingScene* s = run("FreeDrawingScene", "freeDrawing");
    ASSERT_TRUE(s);
    // The sparkle is put in place by hand, so the move and end handlers are tested without going
    // through the start of a touch.
    s->sparkle = ParticleEffect::create("particle.plist");
    ASSERT_TRUE(s->sparkle);
    s->rootNode->addChild(s->sparkle, 10);
    s->onTouchMoved(touchAt({500, 320}, {490, 320}).get());
    EXPECT_EQ(s->trail->getPosition(), Vec2(500, 320));
    EXPECT_EQ(s->sparkle->getPosition(), Vec2(500, 320));
    // This reference keeps the effect alive after the layer drops it, so its parent can still be
    // checked and the effect used again below.
    RefPtr<ParticleEffect> was = s->sparkle;
    s->onTouchEnded(touchAt({500, 320}, {500, 320}).get());
    EXPECT_EQ(s->sparkle, nullptr);
    EXPECT_EQ(was->getParent(), nullptr);

    // A sparkle that removed itself already (a very long touch) is let go quietly.
    s->sparkle = was;
    // The effect has no parent any more at this point, so the handler must cope with a sparkle
    // that is already detached.
    s->onTouchEnded(touchAt({500, 320}, {500, 320}).get());
    EXPECT_EQ(s->sparkle, nullptr);
}

TEST_F(ColourSceneTest, ADraggedStickerFollowsTheFingerInCanvasSpace) {
    ColourAndFreeDrawingScene* s = run("FreeDrawingScene", "freeDrawing");
    ASSERT_TRUE(s);
    RefPtr<Sprite> sticker = Sprite::create("colourAndFreeDrawing/chartlet_1.png");
    ASSERT_TRUE(sticker);
    s->canvas->addChild(sticker);
    // Setting this member is what turns the following move into a sticker drag. The sticker is a
    // child of the canvas, so its position must be the touch converted to canvas space.
    s->draggedSticker = sticker;
    const Vec2 trailBefore = s->trail->getPosition();
    s->onTouchMoved(touchAt({600, 400}, {590, 400}).get());
    EXPECT_EQ(sticker->getPosition(), s->canvas->convertToNodeSpace({600, 400}));
    EXPECT_EQ(s->trail->getPosition(), trailBefore) << "a sticker drag is not a stroke";
    // The last touch point stays untouched, so for the timer the finger is still resting during a
    // sticker drag.
    EXPECT_EQ(s->lastTouchPoint, Vec2(0, 0));
    s->onTouchEnded(touchAt({610, 410}, {600, 400}).get());
    // The end of the touch places the sticker once more, at (610, 410), before letting go of it.
    // Otherwise it would stay at the point of the last move.
    EXPECT_EQ(sticker->getPosition(), s->canvas->convertToNodeSpace({610, 410}));
    EXPECT_EQ(s->draggedSticker, nullptr);
}

// --- tool highlight and buttons ---

TEST_F(ColourSceneTest, TheCurrentToolPulsesAndTheOthersRest) {
    ColourAndFreeDrawingScene* s = run("ColourScene", "iearnDrawing/2/1");
    ASSERT_TRUE(s);
    // The highlight is already running on the starting tool, before any tool has been chosen.
    EXPECT_EQ(s->crayonTool->getNumberOfRunningActions(), 1u);
    // One pulse takes 60 frames: up to 1.1 after 30 and back to 1.0 after 60.
    tick(30);  // half a second: at the top of the pulse
    EXPECT_NEAR(s->crayonTool->getScale(), 1.1f, 0.01f);
    EXPECT_FLOAT_EQ(s->brushTool->getScale(), 1.0f);
    tick(30);
    EXPECT_NEAR(s->crayonTool->getScale(), 1.0f, 0.01f);

    // Stops a quarter of the way into the next pulse, where the crayon is larger than 1.0. At the
    // end of a pulse the size check below would pass even if nothing restored the scale.
    tick(15);
    s->currentTool = s->eraserTool;
    // Brings the highlight in line with currentTool, which has to be set first. The scale is
    // expected to be back at once, with no frame in between.
    s->tempToolAction();
    EXPECT_EQ(s->crayonTool->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(s->crayonTool->getScale(), 1.0f) << "a calmed tool goes back to its size";
    EXPECT_EQ(s->eraserTool->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(s->paintBucketTool->getNumberOfRunningActions(), 0u);
}

TEST_F(ColourSceneTest, TheScenesButtonsClickOnlyWhenReleasedOnThem) {
    ColourAndFreeDrawingScene* s = run("FreeDrawingScene", "freeDrawing");
    ASSERT_TRUE(s);
    tick();
    EventDispatcher* input = Director::getInstance()->getEventDispatcher();
    Node* shade = s->rootNode->getChildByName("shade");
    ASSERT_TRUE(shade);
    struct Case {
        Node* parent;
        const char* name;
    };
    // The last three buttons are children of shade, not of rootNode, so each case names its parent
    // and the touch point is converted from that parent's space.
    const Case cases[] = {{s->rootNode, "return"}, {s->rootNode, "save"}, {shade, "next"}, {shade, "prev"},
                          {shade, "delete"}};
    // The play count is a running total for the whole test, so it must be 1 after the first button
    // and 5 after the last, and stay unchanged after each release elsewhere.
    size_t clicks = 0;
    for (const Case& c : cases) {
        Node* button = c.parent->getChildByName(c.name);
        ASSERT_TRUE(dynamic_cast<Button*>(button)) << c.name;
        const Rect box = button->getBoundingBox();
        const Vec2 at = c.parent->convertToWorldSpace({box.getMidX(), box.getMidY()});
        input->dispatchTouch(TouchPhase::Began, at);
        input->dispatchTouch(TouchPhase::Ended, at);
        EXPECT_EQ(audio()->countPlayed("sounds/btn.mp3"), ++clicks) << c.name;

        // Released far away: no click, nothing done.
        input->dispatchTouch(TouchPhase::Began, at);
        // The press began on the button, so only the place of release differs from the click
        // above. The point (5, 5) is near the lower left corner of the screen.
        input->dispatchTouch(TouchPhase::Moved, {5, 5});
        input->dispatchTouch(TouchPhase::Ended, {5, 5});
        EXPECT_EQ(audio()->countPlayed("sounds/btn.mp3"), clicks) << c.name;
    }
}

// --- what a frame shows ---

TEST_F(ColourSceneTest, AColouringFrameShowsTheBlackLinePictureOnWhitePaper) {
    ColourAndFreeDrawingScene* s = run("ColourScene", "iearnDrawing/2/1");
    ASSERT_TRUE(s);
    tick();
    const Image& f = renderFrame("colouring-2-1");
    // Inside the outline pictures' square on the canvas: only black lines
    // and white paper (the region pictures are invisible), some of each.
    const Rect canvasBox = s->canvas->getBoundingBox();
    // The box is used directly as frame coordinates, which holds as long as rootNode is neither
    // moved nor scaled against the screen.
    const Vec2 centre(canvasBox.getMidX(), canvasBox.getMidY());
    int black = 0, white = 0, other = 0;
    for (float y = centre.y - 140; y < centre.y + 140; y += 1)
        for (float x = centre.x - 150; x < centre.x + 150; x += 1) {
            // Greys between the two limits, such as (128, 128, 128) on a softened line edge, are
            // counted nowhere. The three counts therefore need not add up to the 300 x 280 pixels
            // looked at.
            Color4B p = pixelAt(f, x, y);
            if (p.r == p.g && p.g == p.b && p.r < 40) ++black;
            else if (p.r == 255 && p.g == 255 && p.b == 255) ++white;
            else if (!(p.r == p.g && p.g == p.b)) ++other;
        }
    EXPECT_GT(black, 500) << "the line picture is drawn in black";
    EXPECT_GT(white, 20000) << "on white paper";
    EXPECT_EQ(other, 0) << "no coloured pixel: region pictures stay hidden";
}

TEST_F(ColourSceneTest, AFreeDrawingFrameShowsBlankPaperAndTheStickerTool) {
    ColourAndFreeDrawingScene* s = run("FreeDrawingScene", "freeDrawing");
    ASSERT_TRUE(s);
    tick();
    const Image& f = renderFrame("free-drawing");
    // Samples every seventh pixel and keeps 20 away from the canvas's edges, so its border does
    // not count as paper.
    const Rect canvasBox = s->canvas->getBoundingBox();
    for (float y = canvasBox.getMinY() + 20; y < canvasBox.getMaxY() - 20; y += 7)
        for (float x = canvasBox.getMinX() + 20; x < canvasBox.getMaxX() - 20; x += 7)
            ASSERT_EQ(pixelAt(f, x, y), (Color4B{255, 255, 255, 255})) << "blank paper at " << x << "," << y;
    // The sticker tool is there; in colouring mode the same place shows what lies behind it.
    const Rect sticker = s->chartletTool->getBoundingBox();
    const Vec2 toolCentre(sticker.getMidX(), sticker.getMidY());
    // The colour is copied before the reset, because f is a reference to the Director's frame and
    // must not be read once the second scene has been built.
    const Color4B withTool = pixelAt(f, toolCentre.x, toolCentre.y);
    Director::reset();
    ASSERT_TRUE(run("ColourScene", "iearnDrawing/2/1"));
    tick();
    const Image& g = renderFrame("colouring-without-sticker-tool");
    EXPECT_NE(withTool, pixelAt(g, toolCentre.x, toolCentre.y));
}

TEST_F(ColourSceneTest, TheTrailIsDrawnOverTheLinePictureAndFades) {
    ColourAndFreeDrawingScene* s = run("ColourScene", "iearnDrawing/2/1");
    ASSERT_TRUE(s);
    tick();
    // renderFrame() returns a reference to the Director's frame, not a copy, so each picture is
    // read before the next one is drawn.
    const Image& before = renderFrame("trail-before");
    // The circle's bottom line crosses x = 568 a little above y = 200; find it.
    float lineY = -1;
    // y counts upwards, so the search starts below the circle and stops at the first dark pixel. A
    // result of -1 means that no line was found.
    for (float y = 150; y < 260 && lineY < 0; y += 1)
        if (pixelAt(before, 568, y).r < 40) lineY = y;
    ASSERT_GT(lineY, 0) << "the outline's bottom edge";

    s->sparkle = ParticleEffect::create("particle.plist");
    ASSERT_TRUE(s->sparkle);
    s->sparkle->setPosition(480, lineY);
    s->sparkle->setAutoRemoveOnFinish(true);
    s->rootNode->addChild(s->sparkle, 10);
    // The trail is reset before it jumps to the start point, so the ribbon begins at x = 480 and
    // not at wherever the trail was before.
    s->trail->reset();
    s->trail->setPosition(480, lineY);
    // Sixteen moves with a frame each take about 0.27 s. The ribbon passes x = 568 on the twelfth
    // and is only some four frames old there when the picture is taken, well inside the 0.3 s
    // fade.
    for (float x = 480; x <= 600; x += 8) {
        s->onTouchMoved(touchAt({x, lineY}, {x - 8, lineY}).get());
        tick();
    }
    const Image& during = renderFrame("trail-during");
    const Color4B under = pixelAt(during, 568, lineY);
    // The bare line was found by a red value below 40, so a value above 60 cannot be the line
    // alone.
    EXPECT_GT(under.r, 60) << "the white ribbon lies over the black line";

    s->onTouchEnded(touchAt({600, lineY}, {600, lineY}).get());
    // Half a second is longer than the 0.3 s fade, so even the newest piece of the ribbon has gone
    // and the black line shows again.
    tick(30);
    const Image& after = renderFrame("trail-after");
    EXPECT_LT(pixelAt(after, 568, lineY).r, 40) << "the ribbon has faded";
}

}  // namespace
