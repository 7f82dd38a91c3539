#pragma once
// Small helpers for tests that touch files and the log: a scratch folder that
// is removed afterwards, file writing, and a log sink that keeps the lines.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/log.h"

namespace iotest {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "ds-io-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data())) path_ = buf.data();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Absolute path of a name inside the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Writes a file (making its folders); returns its absolute path.
    std::string write(const std::string& name, const std::string& content) const {
        std::string full = *this / name;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary) << content;
        return full;
    }

    std::vector<std::string> listNames(const std::string& sub = "") const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(sub.empty() ? path_ : *this / sub, ec))
            names.push_back(e.path().filename().string());
        return names;
    }

private:
    std::string path_;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Collects log lines while alive; restores the previous sink afterwards.
class LogCapture {
public:
    struct Line {
        eng::LogLevel level;
        std::string tag, text;
    };
    LogCapture() {
        previous_ = eng::setLogSink([this](eng::LogLevel l, const std::string& tag, const std::string& text) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back({l, tag, text});
        });
    }
    ~LogCapture() { eng::setLogSink(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> errors() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Line> out;
        for (const auto& l : lines_)
            if (l.level == eng::LogLevel::Error) out.push_back(l);
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }
    // All lines joined, for failure messages.
    std::string dump() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string s;
        for (const auto& l : lines_) s += "[" + l.tag + "] " + l.text + "\n";
        return s;
    }

private:
    mutable std::mutex mutex_;
    eng::LogSink previous_;
    std::vector<Line> lines_;
};

}  // namespace iotest
