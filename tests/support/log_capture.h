#pragma once
// Keeps the log lines logged while it lives (from any thread) instead of
// printing them, then puts the previous sink back. A test that captures
// lines takes them over from the error-line guard: it checks them itself.
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/log.h"

namespace testsupport {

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

    std::vector<Line> lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    std::vector<Line> errors() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Line> out;
        for (const auto& l : lines_)
            if (l.level == eng::LogLevel::Error) out.push_back(l);
        return out;
    }
    // Lines (any level) whose "tag: text" contains every one of the parts.
    size_t count(const std::vector<std::string>& parts) const {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t n = 0;
        for (const auto& l : lines_) {
            const std::string whole = l.tag + ": " + l.text;
            bool all = true;
            for (const auto& p : parts) all = all && whole.find(p) != std::string::npos;
            n += all;
        }
        return n;
    }
    bool any(const std::string& part) const { return count({part}) > 0; }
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

}  // namespace testsupport
