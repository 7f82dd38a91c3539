// The headless host's script parser (host::parseScript) on any text. A script
// is either refused whole, naming a line, or every command is within bounds:
// finite design points, a bounded frame count, and a shot name that stays in
// the output folder.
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
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    host::ParsedScript s = host::parseScript(text);
    if (!s.ok) {
        FUZZ_CHECK(s.commands.empty());
        FUZZ_CHECK(s.error.line >= 1 && size_t(s.error.line) <= lines);
        FUZZ_CHECK(!s.error.message.empty());
        return 0;
    }
    const int64_t maxFrames = std::llround(host::kScriptMaxSeconds / host::kScriptFrameSeconds);
    int last = 0;
    for (const host::ScriptCommand& c : s.commands) {
        FUZZ_CHECK(c.line > last && size_t(c.line) <= lines);
        last = c.line;
        FUZZ_CHECK(c.frames >= 0 && c.frames <= maxFrames);
        FUZZ_CHECK(finite(c.from) && finite(c.to));
        if (c.kind == host::CommandKind::Shot) {
            FUZZ_CHECK(!c.name.empty() && c.name.find('/') == std::string::npos && c.name[0] != '.');
            FUZZ_CHECK(c.name.find('\0') == std::string::npos);
            FUZZ_CHECK(c.name.size() > 4 && c.name.compare(c.name.size() - 4, 4, ".png") == 0);
        }
        if (c.kind == host::CommandKind::TapNode) FUZZ_CHECK(!c.name.empty());
    }
    return 0;
}
