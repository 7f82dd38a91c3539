#pragma once
// Stored settings: integers and booleans by key, kept in one file in the
// writable directory and replaced atomically on every write (at once, or by
// the background writer).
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
    // The value holds at once and the file is replaced before the call returns.
    void setIntegerForKey(const char* key, int value);
    void setBoolForKey(const char* key, bool value);
    // The value holds at once for every reader in this process; the file is
    // replaced by the background writer, after every file asked for before
    // and before any asked for after (see background_writer.h). For writes in
    // the middle of a frame, where waiting for the disk would show.
    void setIntegerForKeyInBackground(const char* key, int value);
    void setBoolForKeyInBackground(const char* key, bool value);
    // Waits until the settings written in the background are on disk.
    void flush();

    std::string filePath() const;

private:
    void load();
    void save();
    void saveInBackground();
    bool loaded_ = false;
    std::map<std::string, Value> values_;
};

}  // namespace eng
