#include "engine/scene/director.h"
#include "engine/scene/view.h"

#include <mutex>
#include <vector>

#include "engine/actions/action_manager.h"
#include "engine/actions/scheduler.h"
#include "engine/base/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/io/background_writer.h"
#include "engine/io/texture_cache.h"
#include "engine/render/rasterizer.h"
#include "engine/scene/draw_context.h"

namespace eng {

namespace {
constexpr Size kDefaultDesignSize{1136, 640};
Director* gDirector = nullptr;
bool gTearingDown = false;
}  // namespace

struct Director::Posted {
    std::mutex mutex;
    std::vector<std::function<void()>> queue;
};

Director::Director()
    : actionManager_(std::make_unique<ActionManager>()),
      scheduler_(std::make_unique<Scheduler>()),
      eventDispatcher_(std::make_unique<EventDispatcher>()),
      posted_(std::make_unique<Posted>()) {}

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
        replaceScene(scene);
        return;
    }
    running_ = scene;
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
    if (incoming == running_) return;
    RefPtr<Scene> old = std::move(running_);
    if (old) {
        old->onExit();
        old->cleanup();
        old.reset();  // released at once: nothing of the old scene survives the switch
    }
    running_ = std::move(incoming);
    running_->onEnter();
    if (sceneChanged_) sceneChanged_(running_.get());
}

void Director::postToMainThread(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard<std::mutex> lock(posted_->mutex);
    posted_->queue.push_back(std::move(fn));
}

void Director::runPosted() {
    std::vector<std::function<void()>> q;
    {
        std::lock_guard<std::mutex> lock(posted_->mutex);
        q.swap(posted_->queue);
    }
    for (auto& fn : q) fn();
}

bool Director::tick(float dt) {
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
    ++frames_;
    return true;
}

void Director::drawScene() {
    Size design = getVisibleSize();
    int w = int(design.width + 0.5f), h = int(design.height + 0.5f);
    if (frame_.width != w || frame_.height != h) frame_ = Image(w, h);
    // Opaque black, unless the first thing drawn covers the frame anyway.
    const Color4B black{0, 0, 0, 255};
    frameCleared_ = renderTree(running_.get(), frame_, Affine::identity(), &black, &history_);
}

}  // namespace eng
