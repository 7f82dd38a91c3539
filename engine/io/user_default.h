#pragma once
// Stored settings: integers and booleans by key, kept in one file in the
// writable directory and replaced atomically on every write.
#include <map>
#include <string>

#include "engine/base/value.h"

namespace eng {

class UserDefault {
public:
    static UserDefault* getInstance();
    static void reset();  // forget the loaded state (next use reads the file again)

    int getIntegerForKey(const char* key, int defaultValue = 0);
    bool getBoolForKey(const char* key, bool defaultValue = false);
    void setIntegerForKey(const char* key, int value);
    void setBoolForKey(const char* key, bool value);
    void flush() {}  // every write is already on disk

    std::string filePath() const;

private:
    void load();
    void save();
    bool loaded_ = false;
    std::map<std::string, Value> values_;
};

}  // namespace eng
