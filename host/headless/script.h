#pragma once
// The headless host's touch script: one command a line.
//
//   # comment                      blank lines are ignored too
//   wait SECONDS                   advance time frame by frame (1/60 s each)
//   down X Y | move X Y | up X Y   one touch phase at a design point, then one frame
//   tap X Y                        down, one frame, up, one frame
//   drag X1 Y1 X2 Y2 SECONDS       down, a move every frame along the line, up
//   tap-node NAME                  tap the centre of the first visible node named NAME
//   shot NAME.png                  write the current frame into the output folder
//   background | foreground        the two lifecycle notifications
//   open-lesson C PATH             open the lesson hub of lesson PATH (iearnDrawing/C/L) of
//                                  category C directly, as the lesson list would, then one frame
//   open-menu                      open the main menu at once, as the loading scene does when it
//                                  ends, then one frame
//   open-gallery                   open the gallery (PhotoScene) as the menu's "photo" button
//                                  would, then one frame
//
// While it runs, the host prints "scene: CLASSNAME" at every scene change and
// "host: METHOD ARGUMENT" ("host: METHOD" without one) for every call the game
// makes to the host activity (getLanguage, openPlayStroreUrl, openURL).
//
// With --frame-times FILE the runner writes one line per drawn frame,
// "SCENECLASS MILLISECONDS": the running scene's class after the frame and the
// wall time of the frame's touch handling (or lesson opening) plus its tick.
//
// Parsing is pure (text in, commands or the first error out), so a bad script
// fails before anything has run. Lines may end in LF, CR LF or CR alone; a
// UTF-8 byte-order mark at the start is passed over. A script without any
// command (empty, or only comments and blank lines) is refused, and so is one
// whose commands add up to more than 24 hours of virtual time.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/math.h"

namespace host {

enum class CommandKind { Wait, Down, Move, Up, Tap, Drag, TapNode, Shot, Background, Foreground, OpenLesson, OpenMenu,
                         OpenGallery };

struct ScriptCommand {
    CommandKind kind = CommandKind::Wait;
    int line = 0;           // 1-based line in the script
    int64_t frames = 0;     // wait and drag: SECONDS as whole frames (rounded)
    eng::Vec2 from;         // touch point; drag start
    eng::Vec2 to;           // drag end
    std::string name;       // tap-node: node name; shot: file name; open-lesson: lesson path
    int category = 0;       // open-lesson: 1..6
};

struct ScriptError {
    int line = 0;
    std::string message;
};

struct ParsedScript {
    std::vector<ScriptCommand> commands;
    bool ok = true;
    ScriptError error;  // the first malformed line, when !ok
};

inline constexpr double kScriptFrameSeconds = 1.0 / 60.0;
// A longer wait is surely a typo, and keeps the frame count far from overflow.
// The same bound holds for the whole script.
inline constexpr double kScriptMaxSeconds = 24 * 3600.0;
// A shot's file name, in bytes (the file system's limit).
inline constexpr size_t kShotNameMaxBytes = 255;

ParsedScript parseScript(std::string_view text);

// Text from the script as a message quotes it: whole when short, else its
// first bytes (cut between characters), "..." and its length, so a name of
// megabytes does not flood the terminal.
std::string shortened(std::string_view text);

}  // namespace host
