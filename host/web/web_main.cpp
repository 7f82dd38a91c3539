// The game in a browser: main() starts the web host and returns, leaving the
// main loop to the browser's animation frames. The page (index.html) calls
// it once the assets and the saved files are loaded.
//
// The page may instead run a headless touch script (the same runner and
// script format as `drawing-school --headless`), in virtual time: that is how
// the browser test compares the web build's frames with the desktop's.
#include <emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "host/common/scene_info.h"
#include "host/headless/headless_host.h"
#include "host/web/web_host.h"
#include "host/web/web_log.h"
#include "shell/app_shell.h"

// web_library.js
extern "C" char* ds_web_packed_files(const char* folder);
extern "C" int ds_web_packed_size(const char* path);
extern "C" int ds_web_packed_copy(uint8_t* into, int size);

namespace {

host::WebHost* gHost = nullptr;

void onAnimationFrame(void*) { gHost->frame(emscripten_get_now()); }

// The assets are packed under /app/res; the game finds them as "res". They
// do not change while the page runs: their list is handed to FileUtils once,
// so looking up a picture costs no call into JavaScript's file system.
void enterAppFolder() {
    if (chdir("/app") != 0) {
        std::cerr << "drawing-school: the packed assets (/app) are missing\n";
        return;
    }
    char* listed = ds_web_packed_files(kAssetFolder);
    if (!listed) {
        std::cerr << "drawing-school: no packed asset folder '" << kAssetFolder << "' in /app\n";
        return;
    }
    std::vector<std::string> files;
    std::istringstream lines(listed);
    for (std::string name; std::getline(lines, name);)
        if (!name.empty()) files.push_back(name);
    std::free(listed);
    // Their bytes are in the page's memory already: copied from there, a read
    // is two calls into JavaScript instead of the file system's five or more.
    eng::FileUtils::getInstance()->setFolderIndex(
        kAssetFolder, files, [](const std::string& fullPath, size_t maxBytes, std::vector<uint8_t>& out) {
            const int size = ds_web_packed_size(fullPath.c_str());
            if (size < 0) return false;
            out.resize(std::min(size_t(size), maxBytes));
            return ds_web_packed_copy(out.data(), int(out.size())) == int(out.size());
        });
}

// The first local time a page asks for runs emscripten's JavaScript that
// reads the browser's time zone (tzset, localtime: compiled on their first
// call, Date objects made): 0.6-1 ms, which fell in the frame of the lesson
// list's first tap (its date line). Asked once at start, it costs no frame.
void readTimeZone() {
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
}

}  // namespace

// Called by web_library.js.
extern "C" {

EMSCRIPTEN_KEEPALIVE void ds_web_pointer(int phase, int kind, int id, float x, float y) {
    if (gHost) gHost->pointer(phase, kind, id, x, y);
}

EMSCRIPTEN_KEEPALIVE void ds_web_resize(float cssWidth, float cssHeight) {
    if (gHost) gHost->resize(cssWidth, cssHeight);
}

EMSCRIPTEN_KEEPALIVE void ds_web_visibility(int hidden) {
    if (gHost) gHost->setHidden(hidden != 0);
}

// Once the browser has the frame (web_library.js, ds_web_ask_after_frame).
EMSCRIPTEN_KEEPALIVE void ds_web_after_frame() {
    if (gHost) gHost->afterFrame();
}

// For the page (and the browser test).

EMSCRIPTEN_KEEPALIVE void ds_web_record_frame_times(int on) {
    if (gHost) gHost->recordFrameTimes(on != 0);
}

// {"scenes": [names], "frames": [[scene, tickMs, presentMs, afterMs, intervalMs], ...]}
// (intervalMs 0 for the last frame and one before a pause)
EMSCRIPTEN_KEEPALIVE const char* ds_web_frame_report() {
    static std::string report;
    std::ostringstream o;
    o << "{\"scenes\":[";
    if (gHost) {
        const auto& names = gHost->sceneNames();
        for (size_t i = 0; i < names.size(); ++i) o << (i ? "," : "") << '"' << names[i] << '"';
    }
    o << "],\"frames\":[";
    if (gHost) {
        const auto& times = gHost->frameTimes();
        for (size_t i = 0; i < times.size(); ++i)
            o << (i ? "," : "") << '[' << times[i].scene << ',' << times[i].tickMs << ',' << times[i].presentMs << ','
              << times[i].afterMs << ',' << times[i].intervalMs << ']';
    }
    o << "]}";
    report = o.str();
    return report.c_str();
}

// The class name of the running scene ("" before the first one).
EMSCRIPTEN_KEEPALIVE const char* ds_web_scene() {
    static std::string name;
    name = host::sceneClassName(eng::Director::getInstance()->getRunningScene());
    return name.c_str();
}

// The design rectangle (x, y, width, height) of the first visible node named
// `name` in the running scene, as the headless runner's tap-node finds it;
// null when there is none. For the page's automation (the browser test).
EMSCRIPTEN_KEEPALIVE const float* ds_web_find_node(const char* name) {
    static float rect[4];
    eng::Node* node = host::findVisibleNodeByName(eng::Director::getInstance()->getRunningScene(), name);
    if (!node) return nullptr;
    const eng::Rect box = host::worldBoundingBox(*node);
    rect[0] = box.origin.x;
    rect[1] = box.origin.y;
    rect[2] = box.size.width;
    rect[3] = box.size.height;
    return rect;
}

// Runs a touch script file in virtual time, shots into outDir, the game's
// files into outDir/data, each frame's time into frameTimes when it is not
// empty (as --frame-times does), every frame lasting its 1/60 s when paced
// (as --paced does); the exit status of `drawing-school --headless`.
// Only on a page whose main() has not run (one game per page).
EMSCRIPTEN_KEEPALIVE int ds_web_run_script(const char* scriptPath, const char* outDir, const char* frameTimes,
                                           int paced) {
    if (gHost) {
        std::cerr << "drawing-school: a script cannot run beside the game on the same page\n";
        return 1;
    }
    enterAppFolder();
    readTimeZone();
    host::HeadlessSettings s;
    s.scriptPath = scriptPath;
    s.outDir = outDir;
    s.dataDir = std::string(outDir) + "/data";
    s.frameTimesPath = frameTimes ? frameTimes : "";
    s.paced = paced != 0;
    // The runner's lines ("scene: ...") and the log wait for the frame's end,
    // as the game's do in a page, and come out in order.
    host::queueLogLines();
    s.afterFrame = host::flushLogLines;
    int status;
    {
        const auto out = host::queuedLineStream(1);
        const auto err = host::queuedLineStream(2);
        status = host::runHeadless(s, *out, *err);
    }
    host::flushLogLines();
    return status;
}

}  // extern "C"

int main() {
    host::queueLogLines();
    enterAppFolder();
    readTimeZone();
    static host::WebHost webHost;
    if (!webHost.open(host::WebSettings{})) return 1;
    gHost = &webHost;
    // 0 frames per second: on the browser's animation frames.
    emscripten_set_main_loop_arg(onAnimationFrame, nullptr, 0, false);
    return 0;
}
