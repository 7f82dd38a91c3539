#pragma once
// The web host: the game in a page. The frame is drawn into the page's canvas
// (stretched over it: exact fit), pointer events (mouse, fingers, pens) are
// the one touch, the main loop runs on the browser's animation frames, the
// page being hidden or shown is background and foreground, sound goes
// through Web Audio, and the writable folder lives in IndexedDB (host/web/pre.js).
#include <string>
#include <vector>

#include "engine/scene/application.h"
#include "engine/scene/scene.h"
#include "engine/scene/view.h"
#include "host/common/host_activity.h"
#include "host/common/single_touch.h"

namespace eng {
class Scene;
}

namespace host {

struct WebSettings {
    std::string dataDir = "/data";  // mounted on IndexedDB by pre.js
};

// How long one animation frame's work took, for the frame-time report.
struct WebFrameTime {
    int scene = 0;         // index into sceneNames()
    double tickMs = 0;     // Director::tick: actions, timers and drawing the frame
    double presentMs = 0;  // copying the frame onto the canvas
    // After the frame was handed over: decoding read-aheads and running file
    // jobs in what was left of the frame's budget (afterFrame()).
    double afterMs = 0;
    // From this frame's animation-frame callback to the next one's.
    double intervalMs = 0;
    double startMs = 0;  // the browser's clock when the callback began
};

class WebHost {
public:
    WebHost();
    // Starts the game and the main loop; false (with a log line) when the
    // page has no canvas or the game did not start.
    bool open(const WebSettings& settings);

    // Called from the page (web_library.js).
    void pointer(int phase, int kind, int id, float x, float y);
    void resize(float cssWidth, float cssHeight);
    void setHidden(bool hidden);
    // One animation frame; nowMs is the browser's clock when its callback began.
    void frame(double nowMs);
    // Called once the browser has the frame (a task after the animation
    // frame's): the background work the browser has no thread for, in what
    // is left of the frame's budget.
    void afterFrame();

    // Off at start: a long game would otherwise keep every frame's time.
    void recordFrameTimes(bool on) { recording_ = on; }
    const std::vector<WebFrameTime>& frameTimes() const { return times_; }
    const std::vector<std::string>& sceneNames() const { return sceneNames_; }
    const HostActivity& activity() const { return activity_; }

private:
    void enterBackground();
    void enterForeground();
    void present();
    int sceneIndex();

    eng::Application* app_ = nullptr;
    eng::RefPtr<eng::View> view_;
    SingleTouch touch_;
    HostActivity activity_;
    bool background_ = false;
    bool recording_ = false;
    double lastMs_ = -1;
    double frameStartMs_ = 0;  // the browser's clock when the last frame's callback began
    double writerStarvedSinceMs_ = -1;  // file jobs waiting, and no frame left room since then
    std::vector<WebFrameTime> times_;
    std::vector<std::string> sceneNames_;
    const eng::Scene* lastScene_ = nullptr;
    int lastSceneIndex_ = 0;
};

// The browser's language as a language code ("de_AT"); "en" when it has none.
std::string browserLanguage();

}  // namespace host
