#pragma once
// Runs the game without a window or a sound device, in virtual time: one frame
// is one Director tick of 1/60 s, driven by a touch script.
#include <functional>
#include <iosfwd>
#include <string>

namespace host {

struct HeadlessSettings {
    std::string scriptPath;
    std::string outDir;     // shots go here (created when missing)
    std::string dataDir;    // the game's writable folder
    // When set, one line a frame: "SCENECLASS MILLISECONDS", the class of the
    // scene drawn and the wall time of the frame's touch handling and tick.
    std::string frameTimesPath;
    // Every frame lasts its 1/60 s of wall time, as a display paces a real
    // run; without it a frame lasts that long only while pictures are being
    // read ahead. Run back to back, frames of a busy machine share their core
    // in the scheduler's slices of several milliseconds, which then show in
    // the frame times; paced, the runner sleeps between frames as the game
    // does and gets its core back at once.
    bool paced = false;
    // Called once a frame, after its measured part, where a page runs its
    // work after the frame (the web build's log lines go out there); what it
    // takes past the frame's 1/60 s counts as the web runner's other waits do.
    std::function<void()> afterFrame;
};

// Exit status: 0 when the whole script ran, 2 when the script cannot be read,
// is empty or malformed, or the output or data folder cannot be written
// (nothing has run then), or a tap-node name is not found when its line is
// reached, 1 when another command failed while running (a shot not written,
// the frame times not written). "scene: CLASSNAME" goes to out
// at every change of the running scene; messages go to err.
int runHeadless(const HeadlessSettings& settings, std::ostream& out, std::ostream& err);

}  // namespace host
