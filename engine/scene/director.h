#pragma once
// The scene driver: owns the running scene, the clock, the action manager,
// the scheduler and the frame the scene is drawn into.
#include <functional>
#include <memory>

#include "engine/render/image.h"
#include "engine/scene/draw_context.h"
#include "engine/scene/scene.h"
#include "engine/scene/view.h"

namespace eng {

class ActionManager;
class Scheduler;
class EventDispatcher;

class Director {
public:
    static Director* getInstance();
    // The instance if one exists and is not being torn down, else null
    // (for destructors that must not bring a director back to life).
    static Director* peekInstance();
    // Tears down the running scene and all state (tests start from scratch).
    static void reset();

    void setView(const RefPtr<View>& view);
    View* getView() const { return view_.get(); }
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

    // One frame: deliver background completions (texture loads, file saves), run actions then timers,
    // switch to a pending scene, draw into the frame. Returns false when stopped.
    bool tick(float dt);
    // Draws the running scene into the frame (without updating).
    void drawScene();
    const Image& getFrame() const { return frame_; }
    // Whether the last drawScene cleared the frame first (false: a picture of
    // the scene covered it all, so the clear was left out).
    bool wasFrameCleared() const { return frameCleared_; }
    // What the last frame drew: the next one draws again only what changed.
    const FrameHistory& getFrameHistory() const { return history_; }
    // Checks every frame drawn in parts against the same frame drawn whole
    // into a scratch picture; a difference logs one error line naming the
    // frame, the first differing pixel and the entries whose damage reaches
    // it. Off unless set here or by DS_FRAME_CHECK=1 in the environment
    // (tests, long runs); it doubles the drawing.
    void setFrameCheck(bool on) { frameCheck_ = on; }
    bool isFrameCheck() const { return frameCheck_; }
    // Frames the check compared, and found different, since the director was made.
    uint64_t getFrameChecks() const { return frameChecks_; }
    uint64_t getFrameCheckFailures() const { return frameCheckFailures_; }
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
    void checkFrame();

    RefPtr<View> view_;
    RefPtr<Scene> running_;
    RefPtr<Scene> next_;
    std::function<void(Scene*)> sceneChanged_;
    bool displayStats_ = false;
    bool animating_ = true;
    double animationInterval_ = 1.0 / 60;
    uint64_t frames_ = 0;
    Image frame_;
    bool frameCleared_ = false;
    FrameHistory history_;
    bool frameCheck_ = false;
    uint64_t frameChecks_ = 0, frameCheckFailures_ = 0;
    Image checkFrame_;  // the frame drawn whole, for the check
    std::unique_ptr<ActionManager> actionManager_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<EventDispatcher> eventDispatcher_;
    struct Posted;
    std::unique_ptr<Posted> posted_;
};

}  // namespace eng
