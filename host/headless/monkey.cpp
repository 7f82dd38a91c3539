#include "host/headless/monkey.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <random>

#include "engine/io/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "engine/ui/widget.h"
#include "host/common/scene_info.h"
#include "shell/app_shell.h"

namespace host {

namespace {

const eng::Rect kScreen(0, 0, kDesignWidth, kDesignHeight);
constexpr int64_t kFramesPerSecond = 60;
// Memory is reported this often (ten minutes of virtual time).
constexpr int64_t kReportFrames = 600 * kFramesPerSecond;
// A scene the monkey has been in this long is left by its way out.
constexpr int64_t kStuckFrames = 60 * kFramesPerSecond;

bool coversScreen(const eng::Rect& box) {
    return box.getMinX() <= 0 && box.getMinY() <= 0 && box.getMaxX() >= kDesignWidth &&
           box.getMaxY() >= kDesignHeight;
}

eng::Rect cutToScreen(const eng::Rect& r) {
    const float x0 = std::max(r.getMinX(), 0.0f), y0 = std::max(r.getMinY(), 0.0f);
    const float x1 = std::min(r.getMaxX(), kDesignWidth), y1 = std::min(r.getMaxY(), kDesignHeight);
    return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

void collect(eng::Node* node, std::vector<MonkeyTarget>& out) {
    if (!node || !node->isVisible()) return;
    const eng::Size& size = node->getContentSize();
    if (size.width > 0 && size.height > 0) {
        const eng::Rect box = worldBoundingBox(*node);
        auto* widget = dynamic_cast<eng::Widget*>(node);
        const bool control = widget && widget->isEnabled() && widget->isTouchEnabled();
        const bool picture = !widget && dynamic_cast<eng::Sprite*>(node);
        if ((control || picture) && !coversScreen(box) && box.intersectsRect(kScreen)) {
            const eng::Rect onScreen = cutToScreen(box);
            if (onScreen.size.width > 0 && onScreen.size.height > 0)
                out.push_back({onScreen, control, node->getName()});
        }
    }
    for (const eng::RefPtr<eng::Node>& child : node->getChildren()) collect(child.get(), out);
}

class Monkey {
public:
    Monkey(uint32_t seed, int64_t frames, MonkeyHands& hands, std::ostream& out)
        : seed_(seed), random_(seed), budget_(frames), hands_(hands), out_(out) {}

    MonkeyReport run() {
        // The game's own randomness (clouds, paper pieces) comes from rand().
        std::srand(seed_);
        noteScene();
        while (report_.frames < budget_) step();
        if (held_) touch(eng::TouchPhase::Ended, last_);  // leave no finger down
        // The report for the end, unless the last ten minutes just gave it
        // (the lift above may come a frame after it).
        if (report_.frames / kFramesPerSecond != reportedAt_) reportMemory();
        out_ << "monkey: seed " << seed_ << ", " << report_.frames / kFramesPerSecond << " s, " << report_.taps
             << " taps, " << report_.drags << " drags, " << report_.odd << " odd touches, " << report_.trips
             << " trips to the background, " << report_.waits << " waits, " << report_.escapes
             << " ways out taken; scenes entered:";
        for (const auto& [name, count] : report_.entries) out_ << " " << name << " " << count;
        out_ << std::endl;
        return report_;
    }

private:
    // --- randomness ---
    // Uniform in [0, n): the top bits of a 32-bit draw, so every n is fair enough.
    uint32_t below(uint32_t n) { return n == 0 ? 0 : uint32_t((uint64_t(random_()) * n) >> 32); }
    float between(float lo, float hi) { return lo + (hi - lo) * float(random_() >> 8) / float(1u << 24); }
    bool chance(float p) { return between(0, 1) < p; }
    eng::Vec2 anywhere() { return {between(0, kDesignWidth), between(0, kDesignHeight)}; }
    eng::Vec2 inside(const eng::Rect& r) {
        return {between(r.getMinX(), r.getMaxX()), between(r.getMinY(), r.getMaxY())};
    }
    int64_t seconds(float lo, float hi) { return std::max<int64_t>(1, int64_t(between(lo, hi) * kFramesPerSecond)); }

    // --- the game ---
    void noteScene() {
        const int64_t changes = hands_.sceneChanges();
        if (changes == seenChanges_) return;
        seenChanges_ = changes;
        sceneSince_ = report_.frames;
        ++report_.entries[sceneClassName(eng::Director::getInstance()->getRunningScene())];
    }
    bool out() const { return report_.frames >= budget_; }
    void frame() {
        hands_.frame();
        ++report_.frames;
        afterFrame();
    }
    void touch(eng::TouchPhase phase, eng::Vec2 at) {
        hands_.touch(phase, at);
        held_ = phase == eng::TouchPhase::Began || (held_ && phase == eng::TouchPhase::Moved);
        last_ = at;
        ++report_.frames;
        afterFrame();
    }
    void afterFrame() {
        noteScene();
        if (report_.frames % kReportFrames == 0) reportMemory();
    }
    void wait(int64_t frames) {
        for (int64_t i = 0; i < frames && !out(); ++i) frame();
    }
    void reportMemory() {
        const int64_t t = report_.frames / kFramesPerSecond;
        reportedAt_ = t;
        // The decoded pictures the cache keeps (up to its budget) beside the
        // whole: growth that is the cache filling up is not a leak.
        const eng::TextureCacheStats pictures = eng::TextureCache::getInstance()->getStats();
        out_ << "monkey: " << t << " s, resident " << residentKilobytes() << " kB, pictures " << pictures.bytes / 1024
             << " kB" << std::endl;
        hands_.shot("monkey-" + std::to_string(t) + ".png");
    }

    std::vector<MonkeyTarget> targets(bool controls) {
        std::vector<MonkeyTarget> all = monkeyTargets(eng::Director::getInstance()->getRunningScene());
        std::vector<MonkeyTarget> kept;
        for (MonkeyTarget& t : all)
            if (t.control == controls) kept.push_back(std::move(t));
        return kept;
    }
    // A point on a random target of the kind, else anywhere.
    eng::Vec2 aim(bool controls) {
        const std::vector<MonkeyTarget> ts = targets(controls);
        if (ts.empty()) return anywhere();
        return inside(ts[below(uint32_t(ts.size()))].box);
    }

    // --- what a finger does ---
    void tap(eng::Vec2 at) {
        ++report_.taps;
        touch(eng::TouchPhase::Began, at);
        // Mostly a quick tap; sometimes the finger rests a little.
        if (chance(0.3f)) wait(seconds(0.05f, 0.4f));
        if (!out()) touch(eng::TouchPhase::Ended, at);
    }
    // Down at `from`, then through one to four random points, each reached
    // by a move a frame, then up.
    void drag(eng::Vec2 from) {
        ++report_.drags;
        touch(eng::TouchPhase::Began, from);
        eng::Vec2 at = from;
        const uint32_t legs = 1 + below(4);
        for (uint32_t leg = 0; leg < legs && !out(); ++leg) {
            const eng::Vec2 to = chance(0.3f) ? aim(chance(0.5f)) : anywhere();
            const int64_t steps = seconds(0.03f, 0.8f);
            for (int64_t i = 1; i <= steps && !out(); ++i)
                touch(eng::TouchPhase::Moved, at + (to - at) * (float(i) / float(steps)));
            at = to;
        }
        if (!out()) touch(eng::TouchPhase::Ended, at);
    }
    // Input a host can deliver that the game's own controls never ask for.
    void odd() {
        ++report_.odd;
        switch (below(7)) {
            case 0: {  // off the screen (a mouse held beyond the window's edge)
                const eng::Vec2 p(between(-300, kDesignWidth + 300), between(-300, kDesignHeight + 300));
                if (chance(0.5f)) tap(p);
                else drag(p);
                return;
            }
            case 1: touch(eng::TouchPhase::Moved, anywhere()); return;  // a move without a touch
            case 2: touch(eng::TouchPhase::Ended, anywhere()); return;  // a lift without a touch
            case 3:                                                     // a second touch before the first is lifted
                touch(eng::TouchPhase::Began, aim(true));
                if (!out()) touch(eng::TouchPhase::Began, chance(0.5f) ? aim(true) : anywhere());
                if (!out()) touch(eng::TouchPhase::Ended, last_);
                return;
            case 4:  // a long hold, still
                touch(eng::TouchPhase::Began, chance(0.5f) ? aim(true) : anywhere());
                wait(seconds(1, 5));
                if (!out()) touch(eng::TouchPhase::Ended, last_);
                return;
            case 5: {  // quick taps on one spot, one a frame
                const eng::Vec2 p = aim(true);
                for (int i = 0; i < 4 && !out(); ++i) tap(p);
                return;
            }
            default:  // a touch taken away: the desktop host cancels it when the app leaves the screen
                touch(eng::TouchPhase::Began, aim(chance(0.5f)));
                wait(seconds(0.05f, 0.5f));
                trip();
                return;
        }
    }
    // The app leaves the screen for a while and comes back. A finger still
    // down is cancelled first, as the desktop host does.
    void trip() {
        ++report_.trips;
        if (held_ && !out()) touch(eng::TouchPhase::Cancelled, last_);
        hands_.background();
        wait(seconds(0.1f, 3));
        hands_.foreground();
    }
    // Leaves a scene the monkey has stayed in too long, by a control that
    // goes back; without one, by any control.
    bool escape() {
        if (report_.frames - sceneSince_ < kStuckFrames) return false;
        std::vector<MonkeyTarget> ways;
        const std::vector<MonkeyTarget> controls = targets(true);
        for (const MonkeyTarget& t : controls)
            if (t.name == "return" || t.name == "cancel" || t.name == "close") ways.push_back(t);
        const std::vector<MonkeyTarget>& from = ways.empty() ? controls : ways;
        if (from.empty()) return false;
        ++report_.escapes;
        sceneSince_ = report_.frames;  // tries again a minute later if this did not lead out
        const eng::Rect& box = from[below(uint32_t(from.size()))].box;
        tap({box.getMidX(), box.getMidY()});
        return true;
    }

    void step() {
        if (escape()) return;
        const uint32_t roll = below(100);
        if (roll < 42) tap(aim(true));
        else if (roll < 56) tap(aim(false));
        else if (roll < 74) drag(chance(0.5f) ? aim(chance(0.3f)) : anywhere());
        else if (roll < 80) tap(anywhere());
        else if (roll < 85) odd();
        else if (roll < 86) trip();
        else {
            ++report_.waits;
            wait(seconds(0.1f, 4));
        }
        // A short pause between touches, as a child's hand comes back.
        if (chance(0.6f)) wait(below(20));
    }

    uint32_t seed_;
    std::mt19937 random_;
    int64_t budget_;
    MonkeyHands& hands_;
    std::ostream& out_;
    MonkeyReport report_;
    int64_t seenChanges_ = -1;
    int64_t sceneSince_ = 0;
    int64_t reportedAt_ = -1;  // second of the last memory report
    bool held_ = false;
    eng::Vec2 last_;
};

}  // namespace

std::vector<MonkeyTarget> monkeyTargets(eng::Node* scene) {
    std::vector<MonkeyTarget> out;
    collect(scene, out);
    return out;
}

MonkeyReport runMonkey(uint32_t seed, int64_t frames, MonkeyHands& hands, std::ostream& out) {
    return Monkey(seed, frames, hands, out).run();
}

int64_t residentKilobytes() {
    // /proc/self/statm: total and resident size, in pages.
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long long total = 0, resident = 0;
    const bool read = std::fscanf(f, "%lld %lld", &total, &resident) == 2;
    std::fclose(f);
    const long page = ::sysconf(_SC_PAGESIZE);
    return read && page > 0 ? int64_t(resident) * page / 1024 : 0;
}

}  // namespace host
