#include "engine/scene/director.h"

#include <mutex>
#include <vector>

#include "engine/actions/action_manager.h"
#include "engine/actions/scheduler.h"
#include "engine/base/log.h"
#include "engine/input/touch.h"
#include "engine/io/texture_cache.h"
#include "engine/render/rasterizer.h"
#include "engine/scene/draw_context.h"

namespace eng {

namespace {
constexpr Size kDefaultDesignSize{1136, 640};
Director* gDirector = nullptr;
bool gTearingDown = false;
}  // namespace

// --- GLView ---

RefPtr<GLView> GLView::createWithRect(const std::string& title, const Rect& rect, float frameZoom) {
    RefPtr<GLView> v(new (std::nothrow) GLView());
    if (!v) return nullptr;
    v->title_ = title;
    float zoom = frameZoom > 0 ? frameZoom : 1.0f;
    v->setFrameSize(rect.size.width * zoom, rect.size.height * zoom);
    return v;
}

void GLView::setFrameSize(float w, float h) {
    frameSize_ = {w, h};
    updateScale();
}

void GLView::setDesignResolutionSize(float w, float h, ResolutionPolicy) {
    if (w <= 0 || h <= 0) {
        logError("GLView", "design size %gx%g ignored", double(w), double(h));
        return;
    }
    designSize_ = {w, h};
    updateScale();
}

void GLView::updateScale() {
    // Exact fit: each axis stretched on its own, nothing cropped or boxed.
    scaleX_ = designSize_.width > 0 ? frameSize_.width / designSize_.width : 1.0f;
    scaleY_ = designSize_.height > 0 ? frameSize_.height / designSize_.height : 1.0f;
}

Vec2 GLView::screenToDesign(Vec2 screen) const {
    float sx = scaleX_ != 0 ? scaleX_ : 1.0f, sy = scaleY_ != 0 ? scaleY_ : 1.0f;
    return {screen.x / sx, designSize_.height - screen.y / sy};
}

Vec2 GLView::designToScreen(Vec2 design) const {
    return {design.x * scaleX_, (designSize_.height - design.y) * scaleY_};
}

// --- Director ---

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
    gTearingDown = true;
    delete d;
    gDirector = nullptr;
    gTearingDown = false;
}

void Director::setOpenGLView(const RefPtr<GLView>& view) { view_ = view; }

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
    runPosted();
    TextureCache::getInstance()->processCompletions();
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
    raster::clear(frame_, Color4B{0, 0, 0, 255});
    if (running_) renderTree(running_.get(), frame_);
}

// --- Application ---

namespace {
Application* gApplication = nullptr;
GLContextAttrs gContextAttrs;
}  // namespace

Application::Application() { gApplication = this; }
Application::~Application() {
    if (gApplication == this) gApplication = nullptr;
}
Application* Application::getInstance() { return gApplication; }
void Application::setGLContextAttrs(const GLContextAttrs& a) { gContextAttrs = a; }
GLContextAttrs Application::getGLContextAttrs() { return gContextAttrs; }

}  // namespace eng
