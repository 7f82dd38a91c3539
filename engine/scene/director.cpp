/*
 * Drives the running scene one frame at a time: work posted from other threads and background
 * completions come first, then actions and timers, then a pending scene switch, then the drawing.
 * While a scene runs, a replacement waits in next_ until that switch point. The frame image and
 * its history persist between draws, which lets renderTree repaint just the parts that changed;
 * the optional check draws the scene whole into a second image and compares the bytes. One
 * instance sits behind gDirector, made on first use and destroyed by reset. Only the posted queue
 * is locked here, so the other state belongs to the ticking thread.
 */
#include "engine/scene/director.h"
#include "engine/scene/view.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include <cxxabi.h>

#include "engine/actions/action_manager.h"
#include "engine/actions/scheduler.h"
#include "engine/base/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/io/background_writer.h"
#include "engine/io/texture_cache.h"
#include "engine/render/rasterizer.h"
#include "engine/scene/draw_context.h"
#include "engine/scene/sprite.h"
#include "engine/render/texture.h"

namespace eng {

namespace {
constexpr Size kDefaultDesignSize{1136, 640};
Director* gDirector = nullptr;
// True just while reset deletes the director. gDirector is still set then, so peekInstance needs
// this flag to answer null.
bool gTearingDown = false;
}  // namespace

// State shared between threads: queue is touched only with mutex held.
struct Director::Posted {
    std::mutex mutex;
    std::vector<std::function<void()>> queue;
};

Director::Director()
    : actionManager_(std::make_unique<ActionManager>()),
      scheduler_(std::make_unique<Scheduler>()),
      eventDispatcher_(std::make_unique<EventDispatcher>()),
      posted_(std::make_unique<Posted>()) {
    // Unset, empty or exactly "0" leaves the check off; any other text turns it on, even "false".
    const char* check = std::getenv("DS_FRAME_CHECK");
    frameCheck_ = check && *check && std::strcmp(check, "0") != 0;
}

// Defaulted here because unique_ptr must see the complete manager types and Posted to delete them,
// and the header only declares them.
Director::~Director() = default;

Director* Director::getInstance() {
    if (!gDirector) gDirector = new Director();
    return gDirector;
}

Director* Director::peekInstance() { return gTearingDown ? nullptr : gDirector; }

void Director::reset() {
    if (!gDirector) return;
    Director* d = gDirector;
    // Leave the scene while the managers still exist, so its nodes can stop
    // their actions and timers in the usual way.
    RefPtr<Scene> old = std::move(d->running_);
    d->next_.reset();
    if (old) {
        old->onExit();
        old->cleanup();
        old.reset();
    }
    // Emptied before the flag below goes up, so destructors of whatever the managers let go can
    // still reach the director through peekInstance.
    d->actionManager_->removeAll();
    d->scheduler_->removeAll();
    d->eventDispatcher_->removeAllEventListeners();
    // Files being written still reach the disk; their completions belong to the old world.
    BackgroundWriter::getInstance()->dropCompletions();
    gTearingDown = true;
    delete d;
    gDirector = nullptr;
    gTearingDown = false;
}

void Director::setView(const RefPtr<View>& view) { view_ = view; }

Size Director::getVisibleSize() const {
    // Without a view (tests, tools) the design canvas is still the default one.
    return view_ ? view_->getDesignResolutionSize() : kDefaultDesignSize;
}

void Director::runWithScene(const RefPtr<Scene>& scene) {
    if (!scene) {
        logError("Director", "runWithScene: no scene given");
        return;
    }
    if (running_) {
        logError("Director", "runWithScene: a scene is already running; replacing it");
        // The running scene stays until the next tick reaches its switch point; this call only
        // queues the new one. The two methods test running_ in opposite ways, so handing over to
        // each other ends after one hop.
        replaceScene(scene);
        return;
    }
    running_ = scene;
    // running_ is set first, so code in onEnter already gets this scene from getRunningScene.
    running_->onEnter();
    if (sceneChanged_) sceneChanged_(running_.get());
}

void Director::replaceScene(const RefPtr<Scene>& scene) {
    if (!scene) {
        logError("Director", "replaceScene: no scene given");
        return;
    }
    if (!running_) {
        runWithScene(scene);
        return;
    }
    // A later replace in the same tick wins; the earlier one is never shown.
    next_ = scene;
}

void Director::setNextScene() {
    RefPtr<Scene> incoming = std::move(next_);
    if (!incoming) return;
    // Asking for the scene already running uses up the request without an exit and a second enter.
    if (incoming == running_) return;
    RefPtr<Scene> old = std::move(running_);
    if (old) {
        old->onExit();
        old->cleanup();
        old.reset();  // released at once: nothing of the old scene survives the switch
    }
    running_ = std::move(incoming);
    // A replaceScene made from onEnter or the callback lands in next_ again and waits for the
    // following tick, as tick tests next_ once.
    running_->onEnter();
    if (sceneChanged_) sceneChanged_(running_.get());
}

void Director::postToMainThread(std::function<void()> fn) {
    // Calling an empty std::function would throw later, in runPosted.
    if (!fn) return;
    std::lock_guard<std::mutex> lock(posted_->mutex);
    posted_->queue.push_back(std::move(fn));
}

void Director::runPosted() {
    std::vector<std::function<void()>> q;
    {
        std::lock_guard<std::mutex> lock(posted_->mutex);
        // Taken in one swap and run after the lock is gone, so a function may post again without
        // deadlock; what it posts runs in the next tick.
        q.swap(posted_->queue);
    }
    for (auto& fn : q) fn();
}

bool Director::tick(float dt) {
    // Posted work and completions stay queued while stopped.
    if (!animating_) return false;
    scheduler_->beginFrame();
    runPosted();
    TextureCache::getInstance()->processCompletions();
    BackgroundWriter::getInstance()->deliverCompletions();
    actionManager_->update(dt);
    scheduler_->update(dt);
    // Scene switches requested by handlers above happen here, between the
    // updates and the drawing, so no handler ever runs on a released scene.
    if (next_) setNextScene();
    drawScene();
    // Counted after drawing, so a failed check in the first tick reports frame 0.
    ++frames_;
    return true;
}

void Director::drawScene() {
    Size design = getVisibleSize();
    int w = int(design.width + 0.5f), h = int(design.height + 0.5f);
    // Replaced only when the size changes: otherwise the previous pixels must remain, since a
    // partial repaint builds on them.
    if (frame_.width != w || frame_.height != h) frame_ = Image(w, h);
    // Opaque black, unless the first thing drawn covers the frame anyway.
    const Color4B black{0, 0, 0, 255};
    frameCleared_ = renderTree(running_.get(), frame_, Affine::identity(), &black, &history_);
    if (frameCheck_) checkFrame();
}

namespace {
// "Sprite \"name\" #12 (picture.png) in Layer \"x\"": enough to find the node.
std::string describeNode(Node* n) {
    auto one = [](Node* m) {
        int status = 0;
        char* d = abi::__cxa_demangle(typeid(*m).name(), nullptr, nullptr, &status);
        std::string s = status == 0 && d ? d : typeid(*m).name();
        // __cxa_demangle returns malloc memory, hence free, which accepts null too. If demangling
        // fails, the raw type name is used.
        std::free(d);
        if (s.rfind("eng::", 0) == 0) s = s.substr(5);
        if (!m->getName().empty()) s += " \"" + m->getName() + "\"";
        if (m->getTag() != -1) s += " tag " + std::to_string(m->getTag());
        return s;
    };
    std::string s = one(n) + " #" + std::to_string(n->getSerial());
    if (auto* sp = dynamic_cast<Sprite*>(n); sp && sp->getTexture()) s += " (" + sp->getTexture()->getPath() + ")";
    if (n->getParent()) s += " in " + one(n->getParent());
    return s;
}

// Right and bottom edges are excluded: with x = 0 and w = 10, column 9 is inside and column 10 is
// not.
bool inside(const IntRect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }
}  // namespace

void Director::checkFrame() {
    // A frame that was drawn whole has no partial repaint to verify.
    if (!running_ || history_.lastDrewWhole()) return;
    if (checkFrame_.width != frame_.width || checkFrame_.height != frame_.height)
        checkFrame_ = Image(frame_.width, frame_.height);
    const Color4B black{0, 0, 0, 255};
    renderTree(running_.get(), checkFrame_, Affine::identity(), &black, nullptr);
    ++frameChecks_;
    const size_t rowBytes = size_t(frame_.width) * 4;
    int fx = -1, fy = -1;
    size_t differing = 0;
    for (int y = 0; y < frame_.height; ++y) {
        const uint8_t *a = frame_.row(y), *b = checkFrame_.row(y);
        // Equal rows are settled by one compare; only differing rows are searched pixel by pixel,
        // at 4 bytes each.
        if (std::memcmp(a, b, rowBytes) == 0) continue;
        for (int x = 0; x < frame_.width; ++x)
            if (std::memcmp(a + 4 * x, b + 4 * x, 4) != 0) {
                // fx stays -1 until the first mismatch in row order, so a negative fx after the
                // loops means the images agree.
                if (fx < 0) fx = x, fy = y;
                ++differing;
            }
    }
    if (fx < 0) return;
    ++frameCheckFailures_;
    bool repainted = false;
    // Tells two cases apart: a pixel in a repainted rectangle was painted differently, while one
    // outside them all was not repainted although its content differs.
    for (const IntRect& r : history_.lastDamage()) repainted = repainted || inside(r, fx, fy);
    // The entries of this frame whose damage reaches the pixel.
    std::string reaching;
    {
        DrawContext ctx(checkFrame_);
        running_->visit(ctx, Affine::identity());
        ctx.inspectQueue([&](Node* n, bool known, const DrawDamage& d) {
            // An entry that cannot state its damage is listed regardless, because it cannot be
            // ruled out.
            if (known && !inside(d.pixels, fx, fy)) return;
            reaching += (reaching.empty() ? "" : "; ") + describeNode(n) + (known ? "" : " (cannot say)");
        });
    }
    const uint8_t *a = frame_.row(fy) + size_t(fx) * 4, *b = checkFrame_.row(fy) + size_t(fx) * 4;
    logError("Director",
             "frame check: frame %llu drawn in parts differs from it drawn whole at pixel (%d, %d): %d,%d,%d,%d "
             "instead of %d,%d,%d,%d (%zu pixels differ), %s; damage reaching it: %s",
             (unsigned long long)frames_, fx, fy, a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3], differing,
             repainted ? "in a repainted rectangle" : "in no repainted rectangle",
             reaching.empty() ? "none" : reaching.c_str());
}

}  // namespace eng
