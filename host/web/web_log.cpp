/*
 * Feeds the page's line queue from two sides: sinks that pass on the engine's finished lines, and
 * a stream that gathers characters until a newline completes one.
 */
#include "host/web/web_log.h"

#include <ostream>
#include <streambuf>
#include <string>

#include "engine/base/log.h"

// host/web/web_library.js
extern "C" {
void ds_web_log_line(int fd, const char* text);
void ds_web_log_flush();
}

namespace host {

namespace {

// Whole lines to the queue; a last line without its newline goes when the
// stream ends.
class LineQueueBuffer : public std::streambuf {
public:
    explicit LineQueueBuffer(int fd) : fd_(fd) {}
    ~LineQueueBuffer() override {
        if (!line_.empty()) ds_web_log_line(fd_, line_.c_str());
    }

protected:
    // No put area is set, so every character written comes through here: "ab\n" takes three calls
    // and queues "ab". Flushing the stream sends nothing, since sync() is not overridden.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (traits_type::to_char_type(c) == '\n') {
            ds_web_log_line(fd_, line_.c_str());
            line_.clear();
        } else {
            line_.push_back(traits_type::to_char_type(c));
        }
        return c;
    }

private:
    int fd_;
    std::string line_;
};

class LineQueueStream : public std::ostream {
public:
    // The base is built before buffer_, so it starts with a null buffer; rdbuf() then attaches the
    // real one and clears the error state the null one set.
    explicit LineQueueStream(int fd) : std::ostream(nullptr), buffer_(fd) { rdbuf(&buffer_); }

private:
    LineQueueBuffer buffer_;
};

}  // namespace

void queueLogLines() {
    eng::setLogSink([](eng::LogLevel level, const std::string& tag, const std::string& line) {
        ds_web_log_line(2, eng::logLineText(level, tag, line).c_str());
    });
    eng::setPrintSink([](const std::string& line) { ds_web_log_line(1, line.c_str()); });
}

void flushLogLines() { ds_web_log_flush(); }

std::unique_ptr<std::ostream> queuedLineStream(int fd) { return std::make_unique<LineQueueStream>(fd); }

}  // namespace host
