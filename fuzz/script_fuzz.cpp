// The headless host's script parser (host::parseScript) on any text. A script
// is either refused whole, naming a line, or every command is within bounds:
// finite design points, a bounded frame count, and a shot name that stays in
// the output folder; the whole script asks for at most 24 hours.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_common.h"
#include "host/headless/script.h"

namespace {
bool finite(eng::Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Lines end at LF, CR LF or a lone CR.
    size_t lines = 1;
    for (size_t i = 0; i < text.size(); ++i)
        lines += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
    host::ParsedScript s = host::parseScript(text);
    if (!s.ok) {
        FUZZ_CHECK(s.commands.empty());
        // Line 0 is the script as a whole (one without any command).
        FUZZ_CHECK(s.error.line >= 0 && size_t(s.error.line) <= lines);
        FUZZ_CHECK(!s.error.message.empty());
        return 0;
    }
    const int64_t maxFrames = std::llround(host::kScriptMaxSeconds / host::kScriptFrameSeconds);
    FUZZ_CHECK(!s.commands.empty());
    int64_t total = 0;
    int last = 0;
    for (const host::ScriptCommand& c : s.commands) {
        FUZZ_CHECK(c.line > last && size_t(c.line) <= lines);
        last = c.line;
        FUZZ_CHECK(c.frames >= 0 && c.frames <= maxFrames);
        total += c.frames;
        FUZZ_CHECK(total <= maxFrames);
        FUZZ_CHECK(finite(c.from) && finite(c.to));
        if (c.kind == host::CommandKind::Shot) {
            FUZZ_CHECK(!c.name.empty() && c.name.find('/') == std::string::npos && c.name[0] != '.');
            FUZZ_CHECK(c.name.find('\0') == std::string::npos);
            FUZZ_CHECK(c.name.size() > 4 && c.name.compare(c.name.size() - 4, 4, ".png") == 0);
            FUZZ_CHECK(c.name.size() <= host::kShotNameMaxBytes);
        }
        if (c.kind == host::CommandKind::TapNode) FUZZ_CHECK(!c.name.empty());
    }
    return 0;
}
