#pragma once
// The page's log: lines go to the browser's console after the frame, not
// inside it. A console call is slow (several milliseconds with developer
// tools or a test driver attached), and a scene's first frame logs a few.
// The lines wait in a queue in the page (web_library.js, dsLog), in order;
// it is written out after the frame (the after-frame task), when it grows
// past a bound, before anything else is printed, when the page is hidden
// or left, and on an abort or an uncaught error.
#include <iosfwd>
#include <memory>

namespace host {

// Sends the engine's log (eng::log) to the queue, as stderr lines, and the
// program's output lines (eng::printLine) as stdout lines.
void queueLogLines();
// Writes the queued lines out now.
void flushLogLines();

// A stream whose lines join the same queue, as stdout (fd 1) or stderr (fd 2)
// lines: the headless runner's output, in order with the log.
std::unique_ptr<std::ostream> queuedLineStream(int fd);

}  // namespace host
