#include "host/headless/script.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using host::CommandKind;
using host::ScriptCommand;
using host::parseScript;

struct GoodCase {
    const char* text;
    std::vector<ScriptCommand> expected;  // kind, line, frames, from, to, name, seed
};

ScriptCommand cmd(CommandKind k, int line, int64_t frames = 0, eng::Vec2 from = {}, eng::Vec2 to = {},
                  std::string name = {}, uint32_t seed = 0) {
    ScriptCommand c;
    c.seed = seed;
    c.kind = k;
    c.line = line;
    c.frames = frames;
    c.from = from;
    c.to = to;
    c.name = std::move(name);
    return c;
}

TEST(ScriptParser, ParsesEveryCommand) {
    const GoodCase cases[] = {
        {"wait 1", {cmd(CommandKind::Wait, 1, 60)}},
        {"wait 0", {cmd(CommandKind::Wait, 1, 0)}},
        {"wait 0.5\n", {cmd(CommandKind::Wait, 1, 30)}},
        // Rounded to the nearest frame: 0.01 s is 0.6 frames.
        {"wait 0.01", {cmd(CommandKind::Wait, 1, 1)}},
        {"wait 0.005", {cmd(CommandKind::Wait, 1, 0)}},
        {"down 10 20\nmove 11.5 -3\nup 1136 640",
         {cmd(CommandKind::Down, 1, 0, {10, 20}), cmd(CommandKind::Move, 2, 0, {11.5f, -3}),
          cmd(CommandKind::Up, 3, 0, {1136, 640})}},
        {"  tap   568\t320  ", {cmd(CommandKind::Tap, 1, 0, {568, 320})}},
        {"drag 0 0 100 50 0.25", {cmd(CommandKind::Drag, 1, 15, {0, 0}, {100, 50})}},
        {"tap-node return", {cmd(CommandKind::TapNode, 1, 0, {}, {}, "return")}},
        // A node name may hold spaces: the whole rest of the line is the name.
        {"tap-node  my button ", {cmd(CommandKind::TapNode, 1, 0, {}, {}, "my button")}},
        {"shot first.png", {cmd(CommandKind::Shot, 1, 0, {}, {}, "first.png")}},
        {"keep-data after-save", {cmd(CommandKind::KeepData, 1, 0, {}, {}, "after-save")}},
        {"background\nforeground", {cmd(CommandKind::Background, 1), cmd(CommandKind::Foreground, 2)}},
        {"monkey 7 1.5", {cmd(CommandKind::Monkey, 1, 90, {}, {}, {}, 7)}},
        {"monkey 4294967295 0", {cmd(CommandKind::Monkey, 1, 0, {}, {}, {}, 4294967295u)}},
        // Windows line ends and comments between commands keep line numbers right.
        {"# start\r\nwait 1\r\n\r\n# tap\r\ntap 1 2\r\n",
         {cmd(CommandKind::Wait, 2, 60), cmd(CommandKind::Tap, 5, 0, {1, 2})}},
        // So do the old Mac's lone CRs, and a mixture.
        {"# start\rwait 1\r\rtap 1 2\r", {cmd(CommandKind::Wait, 2, 60), cmd(CommandKind::Tap, 4, 0, {1, 2})}},
        {"wait 1\r\ntap 1 2\rup 3 4\n", {cmd(CommandKind::Wait, 1, 60), cmd(CommandKind::Tap, 2, 0, {1, 2}),
                                          cmd(CommandKind::Up, 3, 0, {3, 4})}},
        // An editor's UTF-8 byte-order mark before the first command.
        {"\xEF\xBB\xBFwait 1\n", {cmd(CommandKind::Wait, 1, 60)}},
        {"\xEF\xBB\xBF# note\nwait 1\n", {cmd(CommandKind::Wait, 2, 60)}},
        // 24 hours in all is still allowed.
        {"wait 43200\nwait 43200", {cmd(CommandKind::Wait, 1, 2592000), cmd(CommandKind::Wait, 2, 2592000)}},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.text);
        host::ParsedScript p = parseScript(c.text);
        ASSERT_TRUE(p.ok) << "line " << p.error.line << ": " << p.error.message;
        ASSERT_EQ(p.commands.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const ScriptCommand& got = p.commands[i];
            const ScriptCommand& want = c.expected[i];
            EXPECT_EQ(got.kind, want.kind) << i;
            EXPECT_EQ(got.line, want.line) << i;
            EXPECT_EQ(got.frames, want.frames) << i;
            EXPECT_EQ(got.from, want.from) << i;
            EXPECT_EQ(got.to, want.to) << i;
            EXPECT_EQ(got.name, want.name) << i;
            EXPECT_EQ(got.seed, want.seed) << i;
        }
    }
}

struct BadCase {
    std::string_view text;  // may hold a NUL byte
    int line;
    const char* messagePart;
};

TEST(ScriptParser, ReportsTheFirstMalformedLine) {
    const BadCase cases[] = {
        {"jump 1 2", 1, "unknown command 'jump'"},
        {"wait 1\n\nwiat 2", 3, "unknown command 'wiat'"},
        {"WAIT 1", 1, "unknown command"},
        {"wait", 1, "expected 1 argument, got 0"},
        {"wait 1 2", 1, "expected 1 argument, got 2"},
        {"wait abc", 1, "'abc' is not a number"},
        {"wait 1s", 1, "'1s' is not a number"},
        {"wait -1", 1, "must not be negative"},
        {"wait nan", 1, "not a number"},
        {"wait inf", 1, "not a number"},
        {"wait 1e9", 1, "at most 86400"},
        {"tap 1", 1, "expected 2 arguments, got 1"},
        {"down 1 2 3", 1, "expected 2 arguments, got 3"},
        {"move x 2", 1, "'x' is not a number"},
        {"up 1 2,", 1, "'2,' is not a number"},
        {"tap 1e39 2", 1, "'1e39' is out of range"},  // finite, but not as a float
        {"drag 0 0 10 -4e38 1", 1, "'-4e38' is out of range"},
        {"drag 0 0 10 10", 1, "expected 5 arguments, got 4"},
        {"drag 0 0 10 10 -0.5", 1, "must not be negative"},
        {"tap-node", 1, "missing argument"},
        {"tap-node   ", 1, "missing argument"},
        {"shot", 1, "missing argument"},
        {"shot a.jpg", 1, "must end in .png"},
        {"shot .png", 1, "must not start with '.'"},
        {"shot ../escape.png", 1, "plain file name"},
        {"shot /tmp/abs.png", 1, "plain file name"},
        {"shot dir\\x.png", 1, "plain file name"},
        {"shot a.png b.png", 1, "one file name"},
        {std::string_view("shot a\0.png", 11), 1, "NUL"},  // the path would end at the NUL
        {"keep-data", 1, "missing argument"},
        {"keep-data ../up", 1, "plain file name"},
        {"keep-data .hidden", 1, "must not start with '.'"},
        {"keep-data a b", 1, "one folder name"},
        {"background now", 1, "expected 0 arguments, got 1"},
        {"open-menu", 1, "unknown command 'open-menu'"},  // no opener given to this parse
        {"monkey 300", 1, "expected 2 arguments, got 1"},
        {"monkey -1 300", 1, "SEED must be a whole number"},
        {"monkey 1.5 300", 1, "SEED must be a whole number"},
        {"monkey 4294967296 300", 1, "SEED must be a whole number"},
        {"monkey 1 -300", 1, "must not be negative"},
        {"monkey 1 90000", 1, "at most 86400"},
        {"monkey 1 80000\nmonkey 2 7000", 2, "more than 24 hours"},
        // A trailing comment is not a comment: only whole lines are.
        {"wait 1 # one second", 1, "expected 1 argument, got 4"},
        {"tap 1 2\nwait 1\nforeground\ntap 3", 4, "tap: expected 2 arguments"},
        // A script must ask for something; line 0 is the script as a whole.
        {"", 0, "the script is empty"},
        {"\n \r\n\t", 0, "the script is empty"},
        {"\xEF\xBB\xBF", 0, "the script is empty"},
        {"# only a comment\n\n   \n\t# indented comment\n", 0, "only comments and blank lines"},
        // A byte-order mark anywhere else is not one.
        {"wait 1\n\xEF\xBB\xBFwait 1", 2, "unknown command"},
        // The total is bounded like a single wait, at the line that passes it.
        {"wait 86400\ntap 1 2", 2, "more than 24 hours of virtual time"},
        {"wait 80000\ndrag 0 0 1 1 6400\nshot a.png", 2, "more than 24 hours"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.text);
        host::ParsedScript p = parseScript(c.text);
        EXPECT_FALSE(p.ok);
        EXPECT_TRUE(p.commands.empty()) << "a bad script yields no commands at all";
        EXPECT_EQ(p.error.line, c.line);
        EXPECT_NE(p.error.message.find(c.messagePart), std::string::npos) << p.error.message;
    }
}

// Commands others offer (the game's scene openers) are parsed with the
// script: their words reach the command's check, whose refusal names the
// line and the usage, and the rest of the script still counts.
TEST(ScriptParser, OffersExtraCommandsAndChecksTheirArguments) {
    std::vector<std::vector<std::string>> asked;
    const std::vector<host::ExtraCommand> extra = {
        {"open-thing", "open-thing N",
         [&asked](const std::vector<std::string>& args) -> std::string {
             asked.push_back(args);
             return args.size() == 1 && args[0] == "3" ? "" : "N must be 3";
         }},
        {"open-other", "open-other", nullptr},  // no check: anything goes
    };
    host::ParsedScript p = parseScript("wait 1\nopen-thing  3\nopen-other a b\n", extra);
    ASSERT_TRUE(p.ok) << p.error.message;
    ASSERT_EQ(p.commands.size(), 3u);
    EXPECT_EQ(p.commands[1].kind, CommandKind::Open);
    EXPECT_EQ(p.commands[1].name, "open-thing");
    EXPECT_EQ(p.commands[1].args, std::vector<std::string>{"3"});
    EXPECT_EQ(p.commands[1].line, 2);
    EXPECT_EQ(p.commands[2].args, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(asked, std::vector<std::vector<std::string>>{{"3"}});

    p = parseScript("wait 1\nopen-thing 4\n", extra);
    EXPECT_FALSE(p.ok);
    EXPECT_TRUE(p.commands.empty());
    EXPECT_EQ(p.error.line, 2);
    EXPECT_EQ(p.error.message, "open-thing: N must be 3 (usage: open-thing N)");
    // The runner's own words come first; an extra cannot take one over.
    p = parseScript("wait 1\n", {{"wait", "wait", [](const std::vector<std::string>&) { return std::string("no"); }}});
    ASSERT_TRUE(p.ok) << p.error.message;
    EXPECT_EQ(p.commands[0].kind, CommandKind::Wait);
    EXPECT_EQ(p.commands[0].frames, 60);
    // Each opened scene counts as a frame toward the 24-hour bound.
    p = parseScript("wait 86400\nopen-other\n", extra);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.error.line, 2);
}

// Text of any size from the script is quoted short in messages.
TEST(ScriptParser, MessagesCutHugeWordsAndRefuseHugeShotNames) {
    const std::string huge(3 << 20, 'x');
    struct Case {
        std::string text;
        const char* part;
    } cases[] = {
        {huge, "unknown command 'xxxx"},
        {"wait " + huge, "wait: 'xxxx"},
        {"shot " + huge + ".png", "is 3145732 bytes long; a file name holds at most 255"},
        {"shot " + std::string(252, 'a') + ".png", "is 256 bytes long"},
    };
    for (const Case& c : cases) {
        host::ParsedScript p = parseScript(c.text);
        ASSERT_FALSE(p.ok);
        EXPECT_NE(p.error.message.find(c.part), std::string::npos) << p.error.message.substr(0, 200);
        EXPECT_LT(p.error.message.size(), 200u) << p.error.message.substr(0, 200);
    }
    EXPECT_TRUE(parseScript("shot " + std::string(251, 'a') + ".png").ok) << "255 bytes are allowed";

    EXPECT_EQ(host::shortened("short name"), "short name");
    const std::string cut = host::shortened(std::string(100, 'n'));
    EXPECT_EQ(cut, std::string(60, 'n') + "... (100 bytes)");
    // Never in the middle of a character: 59 bytes, then two-byte letters.
    std::string accents(59, 'a');
    for (int i = 0; i < 30; ++i) accents += "\xC3\xA9";
    EXPECT_EQ(host::shortened(accents), std::string(59, 'a') + "... (119 bytes)");
}

}  // namespace
