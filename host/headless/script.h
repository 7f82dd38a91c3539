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
//   keep-data NAME                 copy the game's writable folder as it is now (saved drawings,
//                                  stored settings) into the output folder's NAME
//   background | foreground        the two lifecycle notifications
//   open-... ARGUMENTS             the game's scene openers (shell/scene_openers.h): the scene
//                                  it names at once, then one frame. The game offers
//     open-lesson C PATH           the lesson hub of lesson PATH (iearnDrawing/C/L) of category
//                                  C, as the lesson list opens it
//     open-menu                    the main menu, as the loading scene opens it when it ends
//     open-gallery                 the gallery (PhotoScene), as the menu's "photo" button opens it
//                                  Their arguments are checked with the rest of the script.
//   monkey SEED SECONDS            random touches for SECONDS of virtual time (host/headless/monkey.h);
//                                  SEED (a whole number 0..4294967295) repeats a run
//
// While it runs, the host prints "scene: CLASSNAME" at every scene change and
// "host: METHOD ARGUMENT" ("host: METHOD" without one) for every call the game
// makes to the host activity (getLanguage, openPlayStroreUrl, openURL).
//
// With --frame-times FILE the runner writes one line per drawn frame,
// "SCENECLASS MILLISECONDS": the running scene's class after the frame and the
// wall time of the frame's touch handling (or lesson opening) plus its tick.
// With --paced every frame lasts its 1/60 s of wall time, as a display paces
// it, so that the times of a busy machine are not cut by the scheduler.
//
// Parsing is pure (text in, commands or the first error out), so a bad script
// fails before anything has run. Lines may end in LF, CR LF or CR alone; a
// UTF-8 byte-order mark at the start is passed over. A script without any
// command (empty, or only comments and blank lines) is refused, and so is one
// whose commands add up to more than 24 hours of virtual time.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/math.h"

namespace host {

enum class CommandKind { Wait, Down, Move, Up, Tap, Drag, TapNode, Shot, Background, Foreground, Open, Monkey,
                         KeepData };

struct ScriptCommand {
    CommandKind kind = CommandKind::Wait;
    int line = 0;           // 1-based line in the script
    int64_t frames = 0;     // wait, drag and monkey: SECONDS as whole frames (rounded)
    eng::Vec2 from;         // touch point; drag start
    eng::Vec2 to;           // drag end
    std::string name;       // tap-node: node name; shot, keep-data: file name; open: the opener's command
    std::vector<std::string> args;  // open: the words after the command
    uint32_t seed = 0;      // monkey
};

// A command someone else offers (the game's scene openers): its word, how it
// is used, and why given arguments will not do ("" when they will).
struct ExtraCommand {
    std::string word;
    std::string usage;
    std::function<std::string(const std::vector<std::string>& args)> check;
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
// A shot's or kept folder's name, in bytes (the file system's limit).
inline constexpr size_t kShotNameMaxBytes = 255;

// extra: the commands beside the runner's own (an open-* word each).
ParsedScript parseScript(std::string_view text, const std::vector<ExtraCommand>& extra = {});

// Text from the script as a message quotes it: whole when short, else its
// first bytes (cut between characters), "..." and its length, so a name of
// megabytes does not flood the terminal.
std::string shortened(std::string_view text);

}  // namespace host
