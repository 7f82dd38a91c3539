/*
 * Runs a table of command lines through parseHostOptions and checks either the options that come
 * out or the error. A row with no error text must match in every option; a row with one is checked
 * for that text alone. The rows cover the windowed and the headless form, options given in another
 * order, missing values, and options that belong to the other form.
 */
#include "host/common/options.h"

#include <gtest/gtest.h>

namespace {

// The last three fields have defaults, so a row names them only when it needs them. In a row with
// errorPart set, the expected options are not compared.
struct Case {
    std::vector<std::string> args;
    const char* errorPart;  // nullptr: accepted
    bool headless;
    const char* script;
    const char* out;
    const char* data;
    const char* frameTimes = "";
    bool firstFrame = false;
    bool paced = false;
};

// An empty value counts as a missing one: --script followed by "" gives the same error as --script
// at the end of the line.
TEST(HostOptions, AcceptsTheTwoFormsAndRejectsTheRest) {
    const Case cases[] = {
        {{}, nullptr, false, "", "", ""},
        {{"--data-dir", "/d"}, nullptr, false, "", "", "/d"},
        {{"--headless", "--script", "s.txt", "--out", "o"}, nullptr, true, "s.txt", "o", ""},
        {{"--out", "o", "--data-dir", "d", "--script", "s", "--headless"}, nullptr, true, "s", "o", "d"},
        {{"--headless", "--out", "o"}, "needs --script", true, "", "o", ""},
        {{"--headless", "--script", "s"}, "needs --out", true, "s", "", ""},
        {{"--headless", "--script"}, "--script needs a value", true, "", "", ""},
        {{"--script", "s", "--out", "o"}, "only used with --headless", false, "s", "o", ""},
        {{"--headless", "--script", "", "--out", "o"}, "--script needs a value", true, "", "", ""},
        {{"--headless", "--script", "s", "--out", "o", "--frame-times", "t.txt"}, nullptr, true, "s", "o", "", "t.txt"},
        {{"--headless", "--script", "s", "--out", "o", "--frame-times"}, "--frame-times needs a value", true, "", "", ""},
        {{"--frame-times", "t.txt"}, "only used with --headless", false, "", "", ""},
        {{"--headless", "--paced", "--script", "s", "--out", "o"}, nullptr, true, "s", "o", "", "", false, true},
        {{"--paced"}, "only used with --headless", false, "", "", ""},
        {{"--first-frame"}, nullptr, false, "", "", "", "", true},
        {{"--headless", "--script", "s", "--out", "o", "--first-frame"}, "only used without --headless", true, "", "", ""},
        {{"--fullscreen"}, "unknown argument '--fullscreen'", false, "", "", ""},
        {{"extra"}, "unknown argument 'extra'", false, "", "", ""},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        host::OptionsResult r = host::parseHostOptions(c.args);
        if (!c.errorPart) {
            // Fatal, because the options mean little once a line that should pass was refused.
            ASSERT_EQ(r.error, "");
            EXPECT_EQ(r.options.headless, c.headless);
            EXPECT_EQ(r.options.scriptPath, c.script);
            EXPECT_EQ(r.options.outDir, c.out);
            EXPECT_EQ(r.options.dataDir, c.data);
            EXPECT_EQ(r.options.frameTimesPath, c.frameTimes);
            EXPECT_EQ(r.options.firstFrame, c.firstFrame);
            EXPECT_EQ(r.options.paced, c.paced);
        } else {
            // Only a part of the message is compared, so its other wording may change freely.
            EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
        }
    }
}

}  // namespace
