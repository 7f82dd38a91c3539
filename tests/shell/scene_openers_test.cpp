// The game's scene openers: what the headless runner may ask for, refused
// before anything runs when the arguments name no scene.
#include "shell/scene_openers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Returns a pointer into the list itself, which the caller uses after the loop, so sceneOpeners()
// must hand out a list that outlives this call. The first entry with the command wins; an unknown
// command gives nullptr.
const SceneOpener* opener(const std::string& command) {
    for (const SceneOpener& o : sceneOpeners())
        if (o.command == command) return &o;
    return nullptr;
}

// Only check is called here; open is merely tested for presence, so no scene gets built.
TEST(SceneOpeners, CheckTheirArgumentsAsTheScenesAskForThem) {
    struct Case {
        const char* command;
        std::vector<std::string> args;
        const char* refusal;  // part of the reason; nullptr: accepted
    };
    // The category rows cover the upper limit (6 passes, 7 does not) and a word in place of a
    // number, which gets the same refusal as 7.
    const Case cases[] = {
        {"open-lesson", {"2", "iearnDrawing/2/1"}, nullptr},
        {"open-lesson", {"6", "iearnDrawing/6/6"}, nullptr},
        {"open-lesson", {"7", "iearnDrawing/2/1"}, "the category must be 1..6"},
        {"open-lesson", {"two", "iearnDrawing/2/1"}, "the category must be 1..6"},
        {"open-lesson", {"2"}, "expected a category and a lesson path"},
        {"open-lesson", {"2", "iearnDrawing/2/1", "x"}, "expected a category and a lesson path"},
        // The path names asset folders: only the shape the lesson list makes.
        {"open-lesson", {"2", "iearnDrawing/../../x"}, "iearnDrawing/C/L"},
        {"open-lesson", {"2", "iearnDrawing/2/10"}, "iearnDrawing/C/L"},
        {"open-lesson", {"2", "iearnDrawing/0/1"}, "iearnDrawing/C/L"},
        {"open-lesson", {"2", "colourAndFreeDrawing/2/1"}, "iearnDrawing/C/L"},
        {"open-menu", {}, nullptr},
        {"open-menu", {"HelloWorld"}, "expected 0 arguments, got 1"},
        {"open-gallery", {}, nullptr},
        {"open-gallery", {"2"}, "expected 0 arguments, got 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " with " + std::to_string(c.args.size()) + " argument(s)");
        const SceneOpener* o = opener(c.command);
        // ASSERT rather than EXPECT, since o is dereferenced next; a failure ends the whole test,
        // leaving the later rows unchecked.
        ASSERT_NE(o, nullptr);
        ASSERT_TRUE(o->check && o->open);
        // rfind with position 0 can match only at the very start, so 0 means a prefix and anything
        // else gives npos.
        EXPECT_EQ(o->usage.rfind(o->command, 0), 0u) << "the usage starts with the command";
        const std::string why = o->check(c.args);
        if (c.refusal) {
            EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
        } else {
            // An empty reason is how check says yes.
            EXPECT_EQ(why, "");
        }
    }
}

}  // namespace
