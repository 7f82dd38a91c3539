#pragma once
// The monkey: seeded random touches for a stretch of virtual time, over
// whatever scene is running, to find what a child's random fingers break.
//
// Most touches go to what the running scene shows: its controls (enabled
// widgets, "return" among them) and its pictures (the wheel's cards, the
// tools, the stickers), at a random point of each; the rest are taps and
// drags anywhere, scribbles, waits, odd input a host can deliver (a touch
// off the screen, a move or a lift without a touch, a second touch before
// the first was lifted, a long hold, quick taps on one spot) and trips to
// the background. A scene the monkey has stayed in for a minute of virtual
// time is left through its "return", "cancel" or "close", so it wanders
// through every scene instead of staying in one.
//
// The same seed repeats the same run: the monkey seeds the process's rand()
// with it too (the game draws its own randomness from there).
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "engine/base/math.h"
#include "engine/input/touch.h"
#include "engine/scene/scene.h"

namespace host {

// The monkey's hands on the game: the runner's own steps.
class MonkeyHands {
public:
    virtual ~MonkeyHands() = default;
    // One touch phase at a design point, then one frame.
    virtual void touch(eng::TouchPhase phase, eng::Vec2 at) = 0;
    virtual void frame() = 0;
    virtual void background() = 0;
    virtual void foreground() = 0;
    // Changes of the running scene so far (a scene replaced by another of
    // the same class counts too).
    virtual int64_t sceneChanges() const = 0;
    // Writes the current frame into the output folder (false if it cannot).
    virtual bool shot(const std::string& name) = 0;
};

// Something of the running scene a finger can aim at.
struct MonkeyTarget {
    eng::Rect box;         // in design points, cut to the screen
    bool control = false;  // an enabled widget that takes touches
    std::string name;
};

// The visible controls and pictures of the scene that lie (partly) on the
// screen, depth first in child order; nodes as large as the screen (layers,
// backgrounds) are no target, a touch anywhere reaches them.
std::vector<MonkeyTarget> monkeyTargets(eng::Node* scene);

struct MonkeyReport {
    int64_t frames = 0;
    int64_t taps = 0, drags = 0, odd = 0, trips = 0, waits = 0, escapes = 0;
    std::map<std::string, int64_t> entries;  // scene class -> times entered
};

// Runs the monkey for `frames` frames (touches and waits together) and
// writes, every ten minutes of virtual time and at its end, a line
// "monkey: T s, resident N kB, pictures P kB" (the process's resident
// memory, and of it the decoded pictures the texture cache keeps) and the frame
// as the shot "monkey-T.png" (for a person to look at where it got to),
// then one line "monkey: seed S, ..." with what it did and the scenes it
// entered.
MonkeyReport runMonkey(uint32_t seed, int64_t frames, MonkeyHands& hands, std::ostream& out);

// The process's resident memory in kB (0 where it cannot be read).
int64_t residentKilobytes();

}  // namespace host
