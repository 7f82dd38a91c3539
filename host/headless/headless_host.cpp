#include "host/headless/headless_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/audio/audio_engine.h"
#include "engine/audio/headless_audio.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/touch.h"
#include "engine/io/file_utils.h"
#include "engine/io/image_codec.h"
#include "engine/io/texture_cache.h"
#include "engine/io/background_writer.h"
#include "engine/scene/application.h"
#include "engine/scene/director.h"
#include "host/common/host_bridge.h"
#include "host/common/launch.h"
#include "host/common/paths.h"
#include "host/common/scene_info.h"
#include "host/headless/monkey.h"
#include "host/headless/script.h"
#include "shell/app_shell.h"
#include "shell/scene_openers.h"

namespace host {

namespace {

// What the headless host answers to getLanguage: the same on every machine.
constexpr const char* kHeadlessLanguage = "en";

using Clock = std::chrono::steady_clock;

const SceneOpener* findOpener(const std::string& command) {
    for (const SceneOpener& o : sceneOpeners())
        if (o.command == command) return &o;
    return nullptr;
}

// The game's openers as the script reader takes them.
std::vector<ExtraCommand> openerCommands() {
    std::vector<ExtraCommand> out;
    for (const SceneOpener& o : sceneOpeners()) out.push_back({o.command, o.usage, o.check});
    return out;
}

class ScriptRunner : public MonkeyHands {
public:
    // `frameTimes` may be null: no frame is timed then. `sceneChanges` counts
    // the changes of the running scene (kept by the caller's callback).
    ScriptRunner(eng::Application* app, const std::string& outDir, std::FILE* frameTimes, bool paced,
                 std::function<void()> afterFrame, const int64_t& sceneChanges, std::ostream& out, std::ostream& err)
        : app_(app), outDir_(outDir), frameTimes_(frameTimes), paced_(paced), afterFrame_(std::move(afterFrame)),
          sceneChanges_(sceneChanges), out_(out), err_(err) {}

    // 0 when every command ran; 2 when a line turned out malformed on the way
    // (a tap-node name that is not there); 1 for any other failure.
    int run(const std::vector<ScriptCommand>& commands) {
        for (const ScriptCommand& c : commands) {
            if (!runOne(c)) return status_;
        }
        return 0;
    }

    // The frame times go to the file once the script has ended (or failed):
    // formatting and writing them per frame would be part of the frames
    // measured, and the web build would optimise that code in the middle of
    // them. A failed write is told when the file is closed.
    void writeFrameTimes() {
        if (!frameTimes_) return;
        for (const TimedFrame& t : timed_) std::fprintf(frameTimes_, "%s %.3f\n", sceneNames_[t.scene].c_str(), t.ms);
        timed_.clear();
    }

private:
    // The work a frame does before its tick (a touch, opening a lesson)
    // counts as part of that frame, as it would in a real host.
    void beginFrame() {
        if (!frameStarted_) frameStart_ = Clock::now();
        frameStarted_ = true;
    }

    // Virtual time passes for the sounds also while the loop is stopped. A
    // picture asked for in the background takes one frame of virtual time,
    // however long its decoding takes on this machine: it is delivered by the
    // next tick, so a run is the same on every machine (the wait is not part
    // of the frame's time). Read-aheads get the frame's idle time only.
    void frame() override {
        beginFrame();
        const bool drawn = director_->tick(float(kScriptFrameSeconds));
        const Clock::time_point end = Clock::now();
        frameStarted_ = false;
        eng::AudioEngine::getInstance()->update(float(kScriptFrameSeconds));
        // Pictures read ahead are decoded in a real frame's idle time: while
        // some are on their way (or always, paced), a frame lasts its 1/60 s
        // of wall time and gives them the rest (on one core they would get
        // nothing else).
        eng::TextureCache* cache = eng::TextureCache::getInstance();
        cache->startReadAheads();  // the frame is measured: they may take the core now
        const auto period =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kScriptFrameSeconds));
        if (cache->hasBackgroundLoads()) {
            const auto left = frameStart_ + period - Clock::now();
            if (left > Clock::duration::zero())
                cache->waitForBackgroundLoads(std::chrono::duration_cast<std::chrono::microseconds>(left));
        }
        if (paced_) std::this_thread::sleep_until(frameStart_ + period);
        // A stopped loop draws nothing: no frame to report.
        if (frameTimes_ && drawn) {
            const double ms = std::chrono::duration<double, std::milli>(end - frameStart_).count() + lateMs_;
            recordFrameTime(ms);
        }
        cache->waitForRequestedLoads();
        // Files being written (a saved drawing) are done by the next tick too,
        // so a run goes the same way however long the disk takes here.
        eng::BackgroundWriter::getInstance()->waitForIdle();
        if (afterFrame_) afterFrame_();
#if !DS_THREADS
        // Without threads (the web build) the waits above did the decoding
        // and writing on this thread: in a page that work would run after the
        // frame or in the next tick. What of it ran past the end of this
        // frame's 1/60 s (or of the frame, when it took longer) delays the
        // next frame, so it counts as part of that one.
        lateMs_ = std::max(0.0, std::chrono::duration<double, std::milli>(Clock::now() -
                                                                        std::max(end, frameStart_ + period)).count());
#endif
    }

    void touch(eng::TouchPhase phase, eng::Vec2 at) override {
        beginFrame();
        director_->getEventDispatcher()->dispatchTouch(phase, at, 0);
        frame();
    }

    void background() override { app_->applicationDidEnterBackground(); }
    void foreground() override { app_->applicationWillEnterForeground(); }
    int64_t sceneChanges() const override { return sceneChanges_; }
    bool shot(const std::string& name) override {
        ScriptCommand c;
        c.kind = CommandKind::Shot;
        c.line = line_;
        c.name = name;
        return shot(c);
    }

    void tap(eng::Vec2 at) {
        touch(eng::TouchPhase::Began, at);
        touch(eng::TouchPhase::Ended, at);
    }

    // The running scene's name is worked out once per scene, not per frame.
    void recordFrameTime(double ms) {
        if (sceneNames_.empty() || namedChanges_ != sceneChanges_) {
            sceneNames_.push_back(sceneClassName(director_->getRunningScene()));
            namedChanges_ = sceneChanges_;
        }
        timed_.push_back({sceneNames_.size() - 1, ms});
    }

    bool fail(const ScriptCommand& c, const std::string& what, int status = 1) {
        err_ << "drawing-school: script line " << c.line << ": " << what << "\n";
        status_ = status;
        return false;
    }

    bool runOne(const ScriptCommand& c) {
        line_ = c.line;
        switch (c.kind) {
            case CommandKind::Wait:
                for (int64_t i = 0; i < c.frames; ++i) frame();
                return true;
            case CommandKind::Down: touch(eng::TouchPhase::Began, c.from); return true;
            case CommandKind::Move: touch(eng::TouchPhase::Moved, c.from); return true;
            case CommandKind::Up: touch(eng::TouchPhase::Ended, c.from); return true;
            case CommandKind::Tap: tap(c.from); return true;
            case CommandKind::Drag: {
                touch(eng::TouchPhase::Began, c.from);
                // At least one move, so a zero-length drag still moves the finger.
                const int64_t steps = c.frames > 0 ? c.frames : 1;
                for (int64_t i = 1; i <= steps; ++i) {
                    const float t = float(double(i) / double(steps));
                    touch(eng::TouchPhase::Moved, c.from + (c.to - c.from) * t);
                }
                touch(eng::TouchPhase::Ended, c.to);
                return true;
            }
            case CommandKind::TapNode: {
                eng::Scene* scene = director_->getRunningScene();
                eng::Node* node = findVisibleNodeByName(scene, c.name);
                if (!node) {
                    return fail(c, "tap-node: no visible node named '" + shortened(c.name) + "' in the running scene" +
                                       (scene ? " (" + sceneClassName(scene) + ")" : ""),
                                2);
                }
                const eng::Rect box = worldBoundingBox(*node);
                tap({box.getMidX(), box.getMidY()});
                return true;
            }
            case CommandKind::Shot: return shot(c);
            case CommandKind::KeepData: return keepData(c);
            case CommandKind::Background: background(); return true;
            case CommandKind::Foreground: foreground(); return true;
            case CommandKind::Monkey: runMonkey(c.seed, c.frames, *this, out_); return true;
            case CommandKind::Open: {
                beginFrame();
                const SceneOpener* opener = findOpener(c.name);
                eng::RefPtr<eng::Scene> scene = opener ? opener->open(c.args) : nullptr;
                if (!scene) {
                    std::string what = c.name;
                    for (const std::string& a : c.args) what += " " + shortened(a);
                    return fail(c, what + ": the scene cannot be built");
                }
                director_->replaceScene(scene);
                frame();  // the replace takes effect at the end of this frame
                return true;
            }
        }
        return fail(c, "unhandled command");
    }

    bool shot(const ScriptCommand& c) {
        // Before the first tick nothing has been drawn yet.
        if (director_->getFrame().empty()) director_->drawScene();
        const eng::Image& frame = director_->getFrame();
        if (frame.width != int(kDesignWidth) || frame.height != int(kDesignHeight)) {
            return fail(c, "shot: the frame is " + std::to_string(frame.width) + " x " +
                               std::to_string(frame.height) + ", not 1136 x 640");
        }
        const std::string path = (std::filesystem::path(outDir_) / c.name).string();
        if (!eng::codec::savePng(frame, path)) return fail(c, "shot: cannot write " + path);
        return true;
    }

    // The writable folder as the game sees it, copied whole; an earlier copy
    // of the same name is replaced.
    bool keepData(const ScriptCommand& c) {
        namespace fs = std::filesystem;
        const fs::path from = eng::FileUtils::getInstance()->getWritablePath(), to = fs::path(outDir_) / c.name;
        std::error_code ec;
        fs::remove_all(to, ec);
        if (!ec) fs::copy(from, to, fs::copy_options::recursive, ec);
        if (ec) return fail(c, "keep-data: cannot copy " + from.string() + " to " + to.string() + ": " + ec.message());
        return true;
    }

    eng::Director* director_ = eng::Director::getInstance();
    eng::Application* app_;
    std::string outDir_;
    std::FILE* frameTimes_;
    bool paced_;
    std::function<void()> afterFrame_;
    const int64_t& sceneChanges_;
    std::ostream& out_;
    std::ostream& err_;
    int status_ = 1;
    int line_ = 0;  // of the command running
    bool frameStarted_ = false;
    Clock::time_point frameStart_;
    double lateMs_ = 0;  // without threads: the last frame's work after it ran this far past its time
    struct TimedFrame {
        size_t scene;  // into sceneNames_
        double ms;
    };
    std::vector<TimedFrame> timed_;
    std::vector<std::string> sceneNames_;  // one per scene run, in order
    int64_t namedChanges_ = 0;             // sceneChanges_ when sceneNames_'s last name was taken
};

}  // namespace

int runHeadless(const HeadlessSettings& settings, std::ostream& out, std::ostream& err) {
    // A file, or a pipe (`--script <(...)`, /dev/stdin); not a folder, nor a
    // device that never ends.
    std::error_code ec;
    const std::filesystem::file_status kind = std::filesystem::status(settings.scriptPath, ec);
    if (std::filesystem::exists(kind) && !std::filesystem::is_regular_file(kind) && !std::filesystem::is_fifo(kind)) {
        err << "drawing-school: cannot read the script " << settings.scriptPath << ": "
            << (std::filesystem::is_directory(kind) ? "it is a folder" : "it is not a file") << "\n";
        return 2;
    }
    std::ifstream in(settings.scriptPath, std::ios::binary);
    std::stringstream text;
    // Copying an empty file counts as a failure; the parser says it is empty.
    if (!in || (in.peek() != std::ifstream::traits_type::eof() && !(text << in.rdbuf()))) {
        err << "drawing-school: cannot read the script " << settings.scriptPath << "\n";
        return 2;
    }
    const ParsedScript script = parseScript(text.str(), openerCommands());
    if (!script.ok) {
        err << "drawing-school: " << settings.scriptPath;
        if (script.error.line > 0) err << " line " << script.error.line;
        err << ": " << script.error.message << "\n";
        return 2;
    }
    // Both folders are checked before anything runs: a shot or a saved
    // drawing that cannot be written would otherwise be found half-way.
    const std::pair<const char*, const std::string*> folders[] = {{"output", &settings.outDir},
                                                                  {"data", &settings.dataDir}};
    for (const auto& [what, dir] : folders) {
        if (std::string why = prepareWritableFolder(*dir); !why.empty()) {
            err << "drawing-school: the " << what << " folder " << *dir << " cannot be used: " << why << "\n";
            return 2;
        }
    }

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> frameTimes(nullptr, std::fclose);
    if (!settings.frameTimesPath.empty()) {
        frameTimes.reset(std::fopen(settings.frameTimesPath.c_str(), "w"));
        if (!frameTimes) {
            err << "drawing-school: cannot write the frame times to " << settings.frameTimesPath << "\n";
            return 1;
        }
    }

    eng::AudioEngine::getInstance()->setBackend(std::make_unique<eng::HeadlessAudioBackend>());
    int64_t sceneChanges = 0;
    eng::Director::getInstance()->setSceneChangedCallback([&out, &sceneChanges](eng::Scene* scene) {
        ++sceneChanges;
        out << "scene: " << sceneClassName(scene) << std::endl;
    });
    // Host calls open nothing here; each is one line for the script's reader.
    eng::setNativeBridge(std::make_unique<HostBridge>(HostActivity(kHeadlessLanguage, nullptr),
                                                      [&out](const HostBridge::Call& c) {
                                                          out << hostCallLine(c) << std::endl;
                                                      }));
    LaunchSettings launch;
    launch.dataDir = settings.dataDir;
    eng::Application* app = launchGame(launch);
    int status = 1;
    if (app) {
        // What the launch logged goes before the first frame, as a page's
        // first after-frame task follows main().
        if (settings.afterFrame) settings.afterFrame();
        ScriptRunner runner(app, settings.outDir, frameTimes.get(), settings.paced, settings.afterFrame, sceneChanges,
                            out, err);
        status = runner.run(script.commands);
        runner.writeFrameTimes();
    } else {
        err << "drawing-school: the game did not start\n";
    }
    // Let background decoding finish before the process tears down.
    eng::TextureCache::getInstance()->waitForBackgroundLoads();
    // And drawings being saved reach the disk.
    eng::BackgroundWriter::getInstance()->waitForIdle();
    // The bridge and the scene callback write to out, which belongs to the
    // caller, and the callback counts into a local.
    eng::setNativeBridge(nullptr);
    eng::Director::getInstance()->setSceneChangedCallback(nullptr);
    if (const eng::Director* d = eng::Director::getInstance(); d->isFrameCheck())
        out << "frame check: " << d->getFrameChecks() << " frames drawn in parts compared, "
            << d->getFrameCheckFailures() << " differ" << std::endl;
    if (frameTimes) {
        std::FILE* f = frameTimes.release();
        const bool written = !std::ferror(f);
        if (std::fclose(f) != 0 || !written) {
            err << "drawing-school: cannot write the frame times to " << settings.frameTimesPath << "\n";
            if (status == 0) status = 1;
        }
    }
    return status;
}

}  // namespace host
