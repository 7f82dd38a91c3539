// FileUtils::readValueMap / getValueMapFromFile on any file content, through
// a file in /tmp. Both must agree with the in-memory parser, and a refused
// file must leave a log line behind.
#include <cstdint>
#include <string>

#include "engine/io/file_utils.h"
#include "engine/io/plist.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::installQuietLog();
    const std::string path = fuzz::Scratch::get().write("in.plist", data, size);
    eng::FileUtils* fu = eng::FileUtils::getInstance();

    // The reference: the same bytes parsed in memory.
    eng::Value ref;
    std::string refError;
    const bool parsed = eng::plist::parse(std::string(reinterpret_cast<const char*>(data), size), ref, &refError);
    const bool isMap = parsed && ref.getMap();

    eng::ValueMap out{{"sentinel", eng::Value(1)}};
    std::string why;
    fuzz::takeErrors();
    const bool ok = fu->readValueMap(path, out, &why);
    FUZZ_CHECK(fuzz::takeErrors() == 0);  // the quiet variant stays quiet
    FUZZ_CHECK(ok == isMap);
    if (ok) {
        FUZZ_CHECK(fuzz::same(out, *ref.getMap()));
    } else {
        FUZZ_CHECK(!why.empty());
        FUZZ_CHECK(out.size() == 1 && out.count("sentinel"));  // untouched on failure
    }

    eng::ValueMap logged = fu->getValueMapFromFile(path);
    const long errors = fuzz::takeErrors();
    if (ok) {
        FUZZ_CHECK(fuzz::same(logged, out));
        FUZZ_CHECK(errors == 0);
    } else {
        FUZZ_CHECK(logged.empty());
        FUZZ_CHECK(errors == 1);
    }
    return 0;
}
