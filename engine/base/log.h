#pragma once
// The debug log: tagged lines, written to stderr on the desktop. Tests may
// install a sink to see what was logged. Beside it, the program's own output
// lines (stdout), which a host may take the same way.
#include <functional>
#include <string>

namespace eng {

enum class LogLevel { Debug, Info, Error };

// printf-style; one call is one line (a trailing newline is not needed).
void log(const char* tag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void logError(const char* tag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void logLevel(LogLevel level, const char* tag, const std::string& line);

// A line as the log writes it to stderr: "D/tag: line" (D, I or E), no newline.
std::string logLineText(LogLevel level, const std::string& tag, const std::string& line);

using LogSink = std::function<void(LogLevel, const std::string& tag, const std::string& line)>;
// Replaces the sink (an empty function restores stderr); returns the previous one.
LogSink setLogSink(LogSink sink);
// Lines below this level are dropped before they reach the sink.
void setLogThreshold(LogLevel level);

// One line of the program's output, untagged (the lesson list's date line):
// to stdout, flushed at once, unless a host installed a sink for them (the
// web page queues them with the log's lines until its frame is shown, since
// a console call costs the frame up to milliseconds).
void printLine(const std::string& line);
using PrintSink = std::function<void(const std::string& line)>;
// Replaces the sink (an empty function restores stdout); returns the previous one.
PrintSink setPrintSink(PrintSink sink);

}  // namespace eng
