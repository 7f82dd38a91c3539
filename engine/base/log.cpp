/*
 * Formats tagged lines and hands each to the installed sink, or to stderr when there is none;
 * plain output lines take a similar route to stdout. log and logError format first, then go
 * through logLevel, which applies the threshold. One mutex guards both sinks and the threshold and
 * is held while a sink runs, so a sink must not log, print or change these settings itself.
 */
#include "engine/base/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace eng {

namespace {
// Function-local statics are built on first use, so logging already works from other files' static
// initialisers.
std::mutex& logMutex() { static std::mutex m; return m; }
LogSink& sink() { static LogSink s; return s; }
LogLevel& threshold() { static LogLevel l = LogLevel::Debug; return l; }
PrintSink& printSink() { static PrintSink s; return s; }

std::string format(const char* fmt, va_list ap) {
    va_list copy;
    // The measuring pass consumes its argument list, so it runs on a copy and leaves ap for the
    // real write.
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n < 0) return fmt;
    std::vector<char> buf(size_t(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, ap);
    return std::string(buf.data(), size_t(n));
}
}  // namespace

void logLevel(LogLevel level, const char* tag, const std::string& line) {
    std::lock_guard<std::mutex> lock(logMutex());
    if (level < threshold()) return;
    if (sink()) {
        sink()(level, tag, line);
        return;
    }
    std::fprintf(stderr, "%s\n", logLineText(level, tag, line).c_str());
}

std::string logLineText(LogLevel level, const std::string& tag, const std::string& line) {
    // Indexed by the enum's value, so the order must follow LogLevel.
    static const char* names[] = {"D", "I", "E"};
    return std::string(names[int(level)]) + "/" + tag + ": " + line;
}

void log(const char* tag, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string line = format(fmt, ap);
    va_end(ap);
    logLevel(LogLevel::Debug, tag, line);
}

void logError(const char* tag, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string line = format(fmt, ap);
    va_end(ap);
    logLevel(LogLevel::Error, tag, line);
}

LogSink setLogSink(LogSink s) {
    std::lock_guard<std::mutex> lock(logMutex());
    LogSink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

void setLogThreshold(LogLevel level) {
    std::lock_guard<std::mutex> lock(logMutex());
    threshold() = level;
}

void printLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(logMutex());
    if (printSink()) {
        printSink()(line);
        return;
    }
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

PrintSink setPrintSink(PrintSink s) {
    std::lock_guard<std::mutex> lock(logMutex());
    PrintSink old = std::move(printSink());
    printSink() = std::move(s);
    return old;
}

}  // namespace eng
