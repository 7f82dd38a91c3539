// eng::plist::parse on any bytes. A document it accepts must survive a
// write and a second parse unchanged: the settings file is rewritten from
// what was read, so a value that does not come back is a setting lost.
#include <cstdint>
#include <string>

#include "engine/io/plist.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::installQuietLog();
    const std::string xml(reinterpret_cast<const char*>(data), size);
    eng::Value v(int64_t(12345));
    std::string error;
    if (!eng::plist::parse(xml, v, &error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(v == eng::Value(int64_t(12345)));  // untouched on failure
        return 0;
    }
    FUZZ_CHECK(!v.isNull());
    const std::string again = eng::plist::write(v);
    eng::Value back;
    std::string error2;
    if (!eng::plist::parse(again, back, &error2)) {
        std::fprintf(stderr, "re-parse failed: %s\n%s\n", error2.c_str(), again.c_str());
        fuzz::fail("a written document does not parse");
    }
    if (!fuzz::same(v, back)) {
        std::fprintf(stderr, "round trip changed the value:\n%s\n", again.c_str());
        fuzz::fail("write + parse changed the value");
    }
    return 0;
}
