// UserDefault's settings file ("settings.plist" in the writable folder, here a
// scratch folder in /tmp) with any content. Reading must give the stored
// integer or boolean or the default; a write must keep every other integer
// and boolean setting the file held (nothing lost), and read back.
#include <climits>
#include <cstdint>
#include <string>

#include "engine/io/file_utils.h"
#include "engine/io/plist.h"
#include "engine/io/user_default.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::installQuietLog();
    eng::FileUtils* fu = eng::FileUtils::getInstance();
    static bool once = (fu->setWritablePath(fuzz::Scratch::get().path()), true);
    (void)once;
    const std::string file = fuzz::Scratch::get().write("settings.plist", data, size);

    // The settings as the file states them, read independently.
    eng::Value root;
    std::string why;
    const bool parsed = eng::plist::parse(std::string(reinterpret_cast<const char*>(data), size), root, &why);
    const eng::ValueMap* map = parsed ? root.getMap() : nullptr;

    eng::UserDefault::reset();
    eng::UserDefault* ud = eng::UserDefault::getInstance();
    FUZZ_CHECK(ud->filePath() == file);
    fuzz::takeErrors();
    const char* keys[] = {"saveDraw", "new", "isDone"};
    for (const char* k : keys) {
        int i = ud->getIntegerForKey(k, -7);
        bool b = ud->getBoolForKey(k, true);
        const eng::Value* v = nullptr;
        if (map && map->count(k)) v = &map->at(k);
        int64_t want = 0;
        if (v && v->getType() == eng::Value::Type::Integer && v->asInt(want) && want >= INT_MIN && want <= INT_MAX)
            FUZZ_CHECK(i == int(want));
        else
            FUZZ_CHECK(i == -7);
        bool wantB = false;
        if (v && v->getType() == eng::Value::Type::Bool && v->asBool(wantB))
            FUZZ_CHECK(b == wantB);
        else
            FUZZ_CHECK(b == true);
    }
    // An unreadable file is reported once.
    if (!map) FUZZ_CHECK(fuzz::takeErrors() >= 1);

    // One write; every other setting survives it.
    ud->setIntegerForKey("saveDraw", 41);
    eng::UserDefault::reset();
    ud = eng::UserDefault::getInstance();
    FUZZ_CHECK(ud->getIntegerForKey("saveDraw", 0) == 41);
    if (map) {
        for (const auto& [key, v] : *map) {
            if (key == "saveDraw") continue;
            int64_t want = 0;
            bool wantB = false;
            if (v.getType() == eng::Value::Type::Integer && v.asInt(want) && want >= INT_MIN && want <= INT_MAX) {
                if (ud->getIntegerForKey(key.c_str(), -7) != int(want)) {
                    std::fprintf(stderr, "setting '%s' lost\n", key.c_str());
                    fuzz::fail("an integer setting was lost by a write");
                }
            } else if (v.getType() == eng::Value::Type::Bool && v.asBool(wantB)) {
                if (ud->getBoolForKey(key.c_str(), !wantB) != wantB) {
                    std::fprintf(stderr, "setting '%s' lost\n", key.c_str());
                    fuzz::fail("a boolean setting was lost by a write");
                }
            }
        }
    }
    // Nothing but the settings file is left in the folder (no temporary files).
    size_t entries = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(fuzz::Scratch::get().path(), ec)) {
        (void)e;
        ++entries;
    }
    FUZZ_CHECK(entries == 1);
    eng::UserDefault::reset();
    return 0;
}
