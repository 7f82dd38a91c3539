/*
 * Turns the text of a touch script into a list of checked commands, or into one message with the
 * line it belongs to. parseScript cuts the text into lines and hands each to parseLine, which
 * finds the first word in a fixed table, or among the caller's extra commands, and fills in a
 * ScriptCommand. framesRun then gives the command's cost, which counts against a bound on the
 * whole script. The helpers report by string: empty means accepted, anything else is the message.
 * Results own their strings, so the script text may go once parsing is over.
 */
#include "host/headless/script.h"

#include <cmath>
#include <map>

#include "engine/base/number_text.h"

namespace host {

namespace {

// The words are views into s and hold only as long as its text does. Runs of blanks count as one
// separator.
std::vector<std::string_view> splitWords(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        // Trailing blanks leave i == start at the end of the text; without the test they would add
        // an empty word.
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Infinities and NaN are refused here, so the range checks further on may rely on ordinary
// comparisons. On failure out keeps its value.
bool parseNumber(std::string_view word, double& out) {
    double v = 0;
    if (!eng::parseDouble(word, v) || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// The count picks the way parseLine reads the arguments. A count above 5 would overrun its array
// of values.
struct Syntax {
    CommandKind kind;
    int numbers;          // count of numeric arguments; -1: one text argument
    const char* usage;
};

const std::map<std::string_view, Syntax>& syntaxTable() {
    static const std::map<std::string_view, Syntax> table = {
        {"wait", {CommandKind::Wait, 1, "wait SECONDS"}},
        {"down", {CommandKind::Down, 2, "down X Y"}},
        {"move", {CommandKind::Move, 2, "move X Y"}},
        {"up", {CommandKind::Up, 2, "up X Y"}},
        {"tap", {CommandKind::Tap, 2, "tap X Y"}},
        {"drag", {CommandKind::Drag, 5, "drag X1 Y1 X2 Y2 SECONDS"}},
        {"tap-node", {CommandKind::TapNode, -1, "tap-node NAME"}},
        {"shot", {CommandKind::Shot, -1, "shot NAME.png"}},
        {"keep-data", {CommandKind::KeepData, -1, "keep-data NAME"}},
        {"background", {CommandKind::Background, 0, "background"}},
        {"foreground", {CommandKind::Foreground, 0, "foreground"}},
        {"monkey", {CommandKind::Monkey, 2, "monkey SEED SECONDS"}},
    };
    return table;
}

// Shots and kept folders land in the output folder and nowhere else.
std::string checkPlainName(std::string_view name, const char* what) {
    const std::string w = what;
    if (name.size() > kShotNameMaxBytes)
        return "the " + w + " name is " + std::to_string(name.size()) + " bytes long; a file name holds at most " +
               std::to_string(kShotNameMaxBytes);
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return "the " + w + " name must be a plain file name, without folders";
    // front() needs a non-empty name; parseLine turns a missing argument away before it gets here.
    // The test also rules out "." and "..", which are folders.
    if (name.front() == '.') return "the " + w + " name must not start with '.'";
    // A NUL byte would end the path early.
    if (name.find('\0') != std::string_view::npos) return "the " + w + " name must not hold a NUL byte";
    return {};
}

std::string checkShotName(std::string_view name) {
    if (std::string e = checkPlainName(name, "shot"); !e.empty()) return e;
    // The length test has to come first: with a name of three bytes size() - 4 would wrap round
    // and substr would throw.
    if (name.size() <= 4 || name.substr(name.size() - 4) != ".png") return "the shot name must end in .png";
    return {};
}

// A command someone else offers: the words after it go to its check.
std::string parseExtra(const std::vector<std::string_view>& words, const ExtraCommand& extra, int lineNo,
                       ScriptCommand& cmd) {
    cmd.kind = CommandKind::Open;
    cmd.line = lineNo;
    cmd.name = extra.word;
    // Copied into strings, because the words only point into the script text and the command
    // outlives it.
    for (size_t i = 1; i < words.size(); ++i) cmd.args.emplace_back(words[i]);
    // An extra command without a check takes any arguments.
    const std::string why = extra.check ? extra.check(cmd.args) : std::string();
    if (why.empty()) return {};
    return extra.word + ": " + why + " (usage: " + extra.usage + ")";
}

// text must be trimmed and not empty, so that words[0] exists and stands at the very start of
// text.
std::string parseLine(std::string_view text, int lineNo, const std::vector<ExtraCommand>& extra, ScriptCommand& cmd) {
    std::vector<std::string_view> words = splitWords(text);
    auto it = syntaxTable().find(words[0]);
    // The runner's own words are looked up first, so an extra command with the same word is never
    // reached.
    if (it == syntaxTable().end()) {
        for (const ExtraCommand& e : extra)
            if (e.word == words[0]) return parseExtra(words, e, lineNo, cmd);
        return "unknown command '" + shortened(words[0]) + "'";
    }
    const Syntax& syn = it->second;
    cmd.kind = syn.kind;
    cmd.line = lineNo;
    const std::string usage = std::string(" (usage: ") + syn.usage + ")";

    if (syn.numbers < 0) {
        // The argument is the rest of the line, not the second word, so a node name may hold
        // blanks: "tap-node big button" gives "big button". Shots and kept folders insist on a
        // single word below.
        std::string_view rest = trim(text.substr(words[0].size()));
        if (rest.empty()) return std::string(words[0]) + ": missing argument" + usage;
        if (syn.kind == CommandKind::Shot) {
            if (words.size() != 2) return "shot: expected one file name" + usage;
            if (std::string e = checkShotName(rest); !e.empty()) return "shot: " + e;
        }
        if (syn.kind == CommandKind::KeepData) {
            if (words.size() != 2) return "keep-data: expected one folder name" + usage;
            if (std::string e = checkPlainName(rest, "folder"); !e.empty()) return "keep-data: " + e;
        }
        cmd.name = std::string(rest);
        return {};
    }

    if (int(words.size()) - 1 != syn.numbers) {
        return std::string(words[0]) + ": expected " + std::to_string(syn.numbers) + " argument" +
               (syn.numbers == 1 ? "" : "s") + ", got " + std::to_string(words.size() - 1) + usage;
    }
    // Five is the largest count in the table (drag).
    double v[5] = {};
    for (int i = 0; i < syn.numbers; ++i) {
        if (!parseNumber(words[size_t(i) + 1], v[i]))
            return std::string(words[0]) + ": '" + shortened(words[size_t(i) + 1]) + "' is not a number" + usage;
        // Points are floats: a larger number would arrive as infinity.
        if (!std::isfinite(float(v[i])))
            return std::string(words[0]) + ": '" + shortened(words[size_t(i) + 1]) + "' is out of range" + usage;
    }
    // Rounds to the nearest frame: 0.5 s gives 30 frames, 0.01 s (0.6 of a frame) gives 1 and
    // 0.005 s (0.3) gives 0. The bounds are tested before the rounding, which keeps the result far
    // inside int64_t.
    auto toFrames = [&](double seconds) -> std::string {
        if (seconds < 0) return std::string(words[0]) + ": SECONDS must not be negative";
        if (seconds > kScriptMaxSeconds) return std::string(words[0]) + ": SECONDS must be at most 86400";
        cmd.frames = std::llround(seconds / kScriptFrameSeconds);
        return {};
    };
    switch (syn.kind) {
        case CommandKind::Wait:
            return toFrames(v[0]);
        case CommandKind::Drag:
            cmd.from = {float(v[0]), float(v[1])};
            cmd.to = {float(v[2]), float(v[3])};
            return toFrames(v[4]);
        case CommandKind::Monkey:
            // Tested before the cast, since converting a double outside uint32_t's range is
            // undefined. A double holds every whole number in this range exactly, so no seed is
            // altered.
            if (v[0] < 0 || v[0] > 4294967295.0 || v[0] != std::floor(v[0]))
                return "monkey: SEED must be a whole number from 0 to 4294967295" + usage;
            cmd.seed = uint32_t(v[0]);
            return toFrames(v[1]);
        case CommandKind::Down:
        case CommandKind::Move:
        case CommandKind::Up:
        case CommandKind::Tap:
            cmd.from = {float(v[0]), float(v[1])};
            return {};
        default:
            return {};
    }
}

// The frames a command runs, for the bound on the whole script.
int64_t framesRun(const ScriptCommand& c) {
    switch (c.kind) {
        case CommandKind::Wait:
        case CommandKind::Monkey: return c.frames;
        // A drag makes at least one move even at 0 seconds, so it costs 3 frames; one of 0.5 s
        // costs 30 + 2 = 32.
        case CommandKind::Drag: return (c.frames > 0 ? c.frames : 1) + 2;  // down, the moves, up
        case CommandKind::Tap:
        case CommandKind::TapNode: return 2;
        case CommandKind::Background:
        case CommandKind::Foreground:
        case CommandKind::Shot:
        case CommandKind::KeepData: return 0;
        default: return 1;
    }
}

}  // namespace

std::string shortened(std::string_view text) {
    constexpr size_t kShown = 60;
    // The 20 bytes of slack keep the shortened form from being longer than the text: 81 bytes
    // become 60 and a tail of 14.
    if (text.size() <= kShown + 20) return std::string(text);
    size_t cut = kShown;
    // Back to the first byte of a UTF-8 character (continuation bytes are 10xxxxxx).
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

ParsedScript parseScript(std::string_view text, const std::vector<ExtraCommand>& extra) {
    ParsedScript out;
    // Drops the commands read so far, so a refused script never hands over its first half.
    auto refuse = [&](int line, std::string message) {
        out.commands.clear();
        out.ok = false;
        out.error = {line, std::move(message)};
        return out;
    };
    // Editors on some systems start a UTF-8 file with a byte-order mark.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    const int64_t maxFrames = std::llround(kScriptMaxSeconds / kScriptFrameSeconds);
    int64_t totalFrames = 0;
    int lineNo = 0;
    size_t pos = 0;
    // With <= a last line without a line end is still read; pos then becomes size() + 1 and the
    // loop stops.
    while (pos <= text.size()) {
        // A line ends at LF, CR LF or a lone CR.
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // CR LF is passed as one end, or each such line would count twice and the line numbers in
        // messages would be off.
        pos = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
        ++lineNo;
        line = trim(line);
        if (line.empty() || line.front() == '#') continue;
        ScriptCommand cmd;
        if (std::string err = parseLine(line, lineNo, extra, cmd); !err.empty())
            return refuse(lineNo, std::move(err));
        totalFrames += framesRun(cmd);
        // Exactly 24 hours (5184000 frames) passes. After "wait 86400" a shot still fits, as it
        // costs nothing, but a tap is refused.
        if (totalFrames > maxFrames)
            return refuse(lineNo, "the script would run for more than 24 hours of virtual time by this line");
        out.commands.push_back(std::move(cmd));
    }
    if (out.commands.empty())
        return refuse(0, text.find_first_not_of(" \t\r\n") == std::string_view::npos
                             ? "the script is empty: nothing to run"
                             : "the script has only comments and blank lines: nothing to run");
    return out;
}

}  // namespace host
