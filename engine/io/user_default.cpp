#include "engine/io/user_default.h"

#include <climits>
#include <memory>

#include "engine/base/log.h"
#include "engine/io/background_writer.h"
#include "engine/io/file_utils.h"
#include "engine/io/plist.h"

namespace eng {

namespace {
constexpr const char* kTag = "UserDefault";
constexpr const char* kFileName = "settings.plist";

std::unique_ptr<UserDefault>& instance() {
    static std::unique_ptr<UserDefault> p;
    return p;
}
}  // namespace

UserDefault* UserDefault::getInstance() {
    auto& p = instance();
    if (!p) p = std::make_unique<UserDefault>();
    return p.get();
}

void UserDefault::reset() { instance().reset(); }

std::string UserDefault::filePath() const { return FileUtils::getInstance()->getWritablePath() + kFileName; }

// A missing file is the first run; anything unreadable counts as "every key
// absent", and the next write replaces the file whole.
void UserDefault::load() {
    if (loaded_) return;
    loaded_ = true;
    values_.clear();
    std::string path = filePath();
    FileUtils* fu = FileUtils::getInstance();
    if (fu->fullPathForFilename(path).empty()) return;
    auto text = fu->getStringFromFile(path);  // logs its own failure
    if (!text) return;
    Value root;
    std::string why;
    if (!plist::parse(*text, root, &why)) {
        logError(kTag, "ignoring settings file '%s': %s", path.c_str(), why.c_str());
        return;
    }
    const ValueMap* map = root.getMap();
    if (!map) {
        logError(kTag, "ignoring settings file '%s': the root is not a dictionary", path.c_str());
        return;
    }
    // Only integers and booleans are settings; anything else is dropped, so a
    // key of the wrong type reads as absent.
    std::string dropped;
    for (const auto& [key, v] : *map) {
        if (v.getType() == Value::Type::Bool || v.getType() == Value::Type::Integer)
            values_.emplace(key, v);
        else
            dropped += (dropped.empty() ? "'" : ", '") + key + "'";
    }
    if (!dropped.empty())
        logError(kTag, "settings file '%s': ignoring keys that are neither integer nor boolean: %s", path.c_str(),
                 dropped.c_str());
}

void UserDefault::save() {
    // A background write still queued holds older values: it must not land after this one.
    BackgroundWriter::getInstance()->waitForIdle();
    std::string xml = plist::write(Value(ValueMap(values_.begin(), values_.end())));
    FileUtils::writeFileAtomically(filePath(), xml.data(), xml.size());  // logs its own failure
}

void UserDefault::saveInBackground() {
    // The whole file as it is now; the job sees only these values.
    BackgroundWriter::getInstance()->post(
        [xml = plist::write(Value(ValueMap(values_.begin(), values_.end()))), path = filePath()] {
            return FileUtils::writeFileAtomically(path, xml.data(), xml.size());  // logs its own failure
        });
}

void UserDefault::flush() { BackgroundWriter::getInstance()->waitForIdle(); }

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    if (!key) return defaultValue;
    load();
    auto it = values_.find(key);
    if (it == values_.end() || it->second.getType() != Value::Type::Integer) return defaultValue;
    int64_t v = 0;
    it->second.asInt(v);
    if (v < INT_MIN || v > INT_MAX) return defaultValue;
    return int(v);
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    if (!key) return defaultValue;
    load();
    auto it = values_.find(key);
    bool v = defaultValue;
    if (it == values_.end() || !it->second.asBool(v)) return defaultValue;
    return v;
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    if (!key) {
        logError(kTag, "setIntegerForKey without a key");
        return;
    }
    load();
    values_[key] = Value(value);
    save();
}

void UserDefault::setIntegerForKeyInBackground(const char* key, int value) {
    if (!key) {
        logError(kTag, "setIntegerForKeyInBackground without a key");
        return;
    }
    load();
    values_[key] = Value(value);
    saveInBackground();
}

void UserDefault::setBoolForKeyInBackground(const char* key, bool value) {
    if (!key) {
        logError(kTag, "setBoolForKeyInBackground without a key");
        return;
    }
    load();
    values_[key] = Value(value);
    saveInBackground();
}

void UserDefault::setBoolForKey(const char* key, bool value) {
    if (!key) {
        logError(kTag, "setBoolForKey without a key");
        return;
    }
    load();
    values_[key] = Value(value);
    save();
}

}  // namespace eng
