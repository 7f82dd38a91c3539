#pragma once
// The scene driver: owns the running scene, the clock, the action manager,
// the scheduler and the frame the scene is drawn into.
#include <functional>
#include <memory>

#include "engine/render/image.h"
#include "engine/scene/scene.h"

namespace eng {

class ActionManager;
class Scheduler;
class EventDispatcher;

enum class ResolutionPolicy { ExactFit };

// The view: the host's surface and how the design area maps onto it.
class GLView : public Ref {
public:
    static RefPtr<GLView> createWithRect(const std::string& title, const Rect& rect, float frameZoom = 1.0f);
    void setFrameSize(float w, float h);
    Size getFrameSize() const { return frameSize_; }
    void setDesignResolutionSize(float w, float h, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return designSize_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Screen pixel (origin top left, y down) to design point (origin bottom left, y up).
    Vec2 screenToDesign(Vec2 screen) const;
    Vec2 designToScreen(Vec2 design) const;
    const std::string& getTitle() const { return title_; }

private:
    void updateScale();
    std::string title_;
    Size frameSize_{1136, 640};
    Size designSize_{1136, 640};
    float scaleX_ = 1, scaleY_ = 1;
};

class Director {
public:
    static Director* getInstance();
    // The instance if one exists and is not being torn down, else null
    // (for destructors that must not bring a director back to life).
    static Director* peekInstance();
    // Tears down the running scene and all state (tests start from scratch).
    static void reset();

    void setOpenGLView(const RefPtr<GLView>& view);
    GLView* getOpenGLView() const { return view_.get(); }
    Size getVisibleSize() const;
    Size getWinSize() const { return getVisibleSize(); }
    Vec2 getVisibleOrigin() const { return {0, 0}; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }
    void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
    double getAnimationInterval() const { return animationInterval_; }

    void runWithScene(const RefPtr<Scene>& scene);
    // Takes effect at the end of the current tick's updates (before drawing);
    // the old scene is left and released at once.
    void replaceScene(const RefPtr<Scene>& scene);
    // A replace was asked for and has not taken effect yet (it does at the
    // end of this tick's updates). The game asks before building another
    // scene, so a second press in the same frame builds nothing.
    bool isReplacePending() const { return next_ != nullptr; }
    Scene* getRunningScene() const { return running_.get(); }
    // Called whenever the running scene changes (the headless host reports it).
    void setSceneChangedCallback(std::function<void(Scene*)> cb) { sceneChanged_ = std::move(cb); }

    // While stopped, tick() neither updates nor draws.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }

    // One frame: deliver background completions, run actions then timers,
    // switch to a pending scene, draw into the frame. Returns false when stopped.
    bool tick(float dt);
    // Draws the running scene into the frame (without updating).
    void drawScene();
    const Image& getFrame() const { return frame_; }
    uint64_t getTotalFrames() const { return frames_; }

    ActionManager* getActionManager() const { return actionManager_.get(); }
    Scheduler* getScheduler() const { return scheduler_.get(); }
    EventDispatcher* getEventDispatcher() const { return eventDispatcher_.get(); }

    // Work to run on the main thread at the start of the next tick (thread-safe).
    void postToMainThread(std::function<void()> fn);

private:
    Director();
    ~Director();
    void setNextScene();
    void runPosted();

    RefPtr<GLView> view_;
    RefPtr<Scene> running_;
    RefPtr<Scene> next_;
    std::function<void(Scene*)> sceneChanged_;
    bool displayStats_ = false;
    bool animating_ = true;
    double animationInterval_ = 1.0 / 60;
    uint64_t frames_ = 0;
    Image frame_;
    std::unique_ptr<ActionManager> actionManager_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<EventDispatcher> eventDispatcher_;
    struct Posted;
    std::unique_ptr<Posted> posted_;
};

// The application object the host drives.
struct GLContextAttrs {
    int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8, depthBits = 24, stencilBits = 8;
};

// The one application object; the engine keeps it as the running application.
class Application {
public:
    Application();
    virtual ~Application();
    static Application* getInstance();
    virtual void initGLContextAttrs() {}
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    static void setGLContextAttrs(const GLContextAttrs& a);
    static GLContextAttrs getGLContextAttrs();
};

}  // namespace eng
