// The child's road (tests/e2e/road/road.txt) in the real desktop window: the
// program under Xvfb, sound into SDL's disk driver, driven by xdotool with
// the road's own taps and drags at window coordinates, in real time. Each
// scene line is waited for before the road goes on; at the end the window is
// shot at three sizes and must show the whole picture stretched over it,
// without bars. Skipped, saying why, where Xvfb, xdotool or ImageMagick's
// import is missing (scripts/setup-deps.sh installs them). The window's
// shots are kept under build/<preset>/test-frames/window-road.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "host/headless/script.h"
#include "tests/e2e/headless_run.h"
#include "tests/e2e/road.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr float kDesignW = 1136, kDesignH = 640;
// Real time is slower in the sanitizer build; a scene that has not come by
// then is not coming.
constexpr double kSceneTimeoutSeconds = 60;

std::string findInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string d; std::getline(dirs, d, ':');) {
        const fs::path p = fs::path(d) / name;
        if (!d.empty() && ::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

std::string number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

class WindowRoad : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"}) {
            std::string found = findInPath(tool);
            if (found.empty())
                GTEST_SKIP() << tool << " is not installed (scripts/setup-deps.sh installs xvfb, xdotool and "
                             << "imagemagick): the road in the real window is not tried";
            tools[tool] = found;
        }
        shots = fs::path(DS_BINARY_DIR) / "test-frames" / "window-road";
        fs::remove_all(shots);
        fs::create_directories(shots);
        scratch = dir.path();
        startDisplay();
    }

    // A display of our own: Xvfb picks a free number and writes it to fd 3
    // once it accepts clients.
    void startDisplay() {
        const std::string displayFile = (scratch / "display").string();
        xvfb = std::make_unique<testsupport::StartedProgram>(
            std::vector<std::string>{tools["Xvfb"], "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten",
                                     "tcp"},
            scratch / "xvfb", baseEnvironment(), displayFile);
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < deadline && xvfb->running()) {
            const std::string n = testsupport::readFile(displayFile);
            if (!n.empty() && n.back() == '\n') {
                display = ":" + n.substr(0, n.size() - 1);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "Xvfb did not start: " << xvfb->err();
    }

    static std::vector<std::string> baseEnvironment() {
        std::vector<std::string> env = {"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")};
        // The sanitizer build's settings reach the program as they reach the
        // test; what the system's libraries keep until the end is not a leak
        // of the game's.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
        const char* lsan = std::getenv("LSAN_OPTIONS");
        env.push_back("LSAN_OPTIONS=" + std::string(lsan ? lsan + std::string(":") : "") + "suppressions=" +
                      (fs::path(DS_SOURCE_DIR) / "tests/e2e/system_leaks.supp").string());
        return env;
    }
    std::vector<std::string> displayEnvironment() const {
        std::vector<std::string> env = baseEnvironment();
        env.push_back("DISPLAY=" + display);
        return env;
    }

    testsupport::ProgramRun xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), tools["xdotool"]);
        const std::vector<std::string> env = displayEnvironment();
        testsupport::ProgramRun r = testsupport::runProgram(std::move(args), scratch, &env, 120);
        EXPECT_EQ(r.status, 0) << "xdotool: " << r.err;
        return r;
    }

    void startGame() {
        std::vector<std::string> env = displayEnvironment();
        env.push_back("HOME=" + (scratch / "home").string());
        env.push_back("SDL_AUDIODRIVER=disk");
        env.push_back("SDL_DISKAUDIOFILE=" + (scratch / "audio.raw").string());
        game = std::make_unique<testsupport::StartedProgram>(
            std::vector<std::string>{e2e::programPath().string(), "--data-dir", (scratch / "data").string()},
            scratch / "game", env);
        const testsupport::ProgramRun found = xdotool({"search", "--sync", "--name", "^Drawing School$"});
        std::istringstream ids(found.out);
        ids >> window;
        ASSERT_FALSE(window.empty()) << "no window: " << game->err();
        size = {kDesignW, kDesignH};
    }

    // Window pixels of a design point (y up) at the window's size.
    std::vector<std::string> at(eng::Vec2 p) const {
        const float x = p.x * size.width / kDesignW, y = (kDesignH - p.y) * size.height / kDesignH;
        return {"mousemove", "--window", window, number(std::round(x)), number(std::round(y))};
    }

    // The road's commands as one chain of xdotool steps, in real time: a
    // frame is 1/60 s; a tap holds the button for a few frames.
    void drive(const std::string& legScript) {
        const host::ParsedScript parsed = host::parseScript(legScript);
        if (!parsed.ok) {
            ASSERT_EQ(parsed.error.line, 0) << "the road: " << parsed.error.message;  // only comments: nothing to do
            return;
        }
        std::vector<std::string> chain;
        auto add = [&](std::vector<std::string> words) { chain.insert(chain.end(), words.begin(), words.end()); };
        const std::string frame = number(1.0 / 60);
        auto flush = [&] {
            if (!chain.empty()) xdotool(chain);
            chain.clear();
        };
        for (const host::ScriptCommand& c : parsed.commands) {
            switch (c.kind) {
                case host::CommandKind::Wait: add({"sleep", number(double(c.frames) / 60)}); break;
                case host::CommandKind::Tap:
                    add(at(c.from));
                    add({"mousedown", "1", "sleep", "0.05", "mouseup", "1", "sleep", frame});
                    break;
                case host::CommandKind::Down:
                    add(at(c.from));
                    add({"mousedown", "1", "sleep", frame});
                    break;
                case host::CommandKind::Move:
                    add(at(c.from));
                    add({"sleep", frame});
                    break;
                case host::CommandKind::Up:
                    add(at(c.from));
                    add({"mouseup", "1", "sleep", frame});
                    break;
                case host::CommandKind::Drag: {
                    add(at(c.from));
                    add({"mousedown", "1", "sleep", frame});
                    const int64_t steps = std::max<int64_t>(c.frames, 1);
                    for (int64_t i = 1; i <= steps; ++i) {
                        add(at(c.from + (c.to - c.from) * (float(i) / float(steps))));
                        add({"sleep", frame});
                    }
                    add({"mouseup", "1", "sleep", frame});
                    break;
                }
                case host::CommandKind::Shot:
                    flush();
                    screenshot(c.name);
                    break;
                case host::CommandKind::KeepData: {
                    flush();
                    std::error_code ec;
                    fs::copy(scratch / "data", shots / c.name, fs::copy_options::recursive, ec);
                    EXPECT_FALSE(ec) << "keep-data " << c.name << ": " << ec.message();
                    break;
                }
                default:
                    ADD_FAILURE() << "road line " << c.line << ": not a touch a window can be given";
            }
        }
        flush();
    }

    void screenshot(const std::string& name) {
        const std::vector<std::string> env = displayEnvironment();
        const testsupport::ProgramRun r =
            testsupport::runProgram({tools["import"], "-window", window, (shots / name).string()}, scratch, &env, 60);
        EXPECT_EQ(r.status, 0) << "import: " << r.err;
    }

    // Waits for the game's next scene line; it must name `scene`.
    void waitForScene(const std::string& scene) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(kSceneTimeoutSeconds);
        for (;;) {
            const std::vector<std::string> seen = e2e::scenes(game->out());
            if (seen.size() > scenesSeen) {
                ASSERT_EQ(seen[scenesSeen], scene) << "scene " << scenesSeen + 1 << " of the road";
                ++scenesSeen;
                return;
            }
            ASSERT_LT(Clock::now(), deadline) << "no scene " << scene << " after " << kSceneTimeoutSeconds
                                              << " s; the scenes so far: " << game->out() << game->err();
            ASSERT_TRUE(game->running()) << "the game ended on the way to " << scene << ": " << game->err();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void resize(int w, int h) {
        xdotool({"windowsize", "--sync", window, std::to_string(w), std::to_string(h)});
        size = {float(w), float(h)};
    }

    testsupport::TempDir dir;
    fs::path scratch, shots;
    std::map<std::string, std::string> tools;
    std::unique_ptr<testsupport::StartedProgram> xvfb, game;
    std::string display, window;
    eng::Size size;
    size_t scenesSeen = 0;
};

eng::Color4B pixel(const eng::Image& img, int x, int y) { return img.at(x, y); }
bool close(eng::Color4B a, eng::Color4B b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The window shows `reference` (a design-size frame) stretched over its
// whole size, each axis on its own: every pixel on the window's edges is
// picture (not a black bar), and at the reference's sharp edges (where a
// wrong scale or offset shows at once) the window has the same colour at
// the mapped point, give or take a pixel of smoothing.
void expectExactFit(const eng::Image& shot, const eng::Image& reference, int w, int h, const std::string& what) {
    ASSERT_EQ(shot.width, w) << what;
    ASSERT_EQ(shot.height, h) << what;
    int black = 0;
    for (int x = 0; x < w; ++x)
        for (int y : {0, 1, h - 2, h - 1}) black += close(pixel(shot, x, y), {0, 0, 0, 255}, 12);
    for (int y = 0; y < h; ++y)
        for (int x : {0, 1, w - 2, w - 1}) black += close(pixel(shot, x, y), {0, 0, 0, 255}, 12);
    EXPECT_EQ(black, 0) << what << ": black pixels on the window's edges (bars)";

    int edges = 0, matched = 0;
    for (int y = 4; y < reference.height - 4; y += 6)
        for (int x = 4; x < reference.width - 4; x += 6) {
            const eng::Color4B c = pixel(reference, x, y);
            int contrast = 0;
            for (int d : {-3, 3})
                for (const eng::Color4B n : {pixel(reference, x + d, y), pixel(reference, x, y + d)})
                    contrast = std::max({contrast, std::abs(n.r - c.r), std::abs(n.g - c.g), std::abs(n.b - c.b)});
            if (contrast < 120) continue;
            ++edges;
            const int sx = int(float(x) * float(w) / kDesignW), sy = int(float(y) * float(h) / kDesignH);
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const int px = std::clamp(sx + dx, 0, w - 1), py = std::clamp(sy + dy, 0, h - 1);
                    found = close(pixel(shot, px, py), c, 60);
                }
            matched += found;
        }
    ASSERT_GT(edges, 200) << what << ": the reference has too few sharp edges to tell";
    EXPECT_GT(matched, edges * 85 / 100) << what << ": " << matched << " of " << edges
                                         << " sharp edges of the picture where exact fit puts them";
}

TEST_F(WindowRoad, TheRoadByMouseInTheRealWindowThenTheWholePictureAtThreeSizes) {
    const e2e::Road road = e2e::loadRoad();
    startGame();
    for (const e2e::RoadLeg& leg : road.legs) {
        drive(leg.script);
        if (HasFatalFailure()) return;
        if (!leg.scene.empty()) waitForScene(leg.scene);
        if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(game->running()) << game->err();

    // The saves and the delete reached the disk as they did headless.
    const std::vector<std::string> one = {"1.png", "settings.plist"}, none = {"settings.plist"},
                                   two = {"2.png", "settings.plist"};
    EXPECT_EQ(e2e::kept(shots / "11-saved").files, one);
    EXPECT_EQ(e2e::kept(shots / "13-deleted").files, none);
    const e2e::Kept saved = e2e::kept(shots / "16-saved"), end = e2e::kept(scratch / "data");
    EXPECT_EQ(saved.files, two);
    EXPECT_TRUE(saved.isNew);
    EXPECT_EQ(end.files, two);
    EXPECT_EQ(end.saveDraw, 2);
    EXPECT_FALSE(end.isNew) << "the gallery was opened";

    // The road ends in the gallery, whose picture stands still. At the
    // design size the window shows the frame pixel for pixel: the free
    // drawing's heart, apple and line where the road put them; at the other
    // sizes the same picture, stretched.
    xdotool({"windowmove", "--sync", window, "0", "0"});
    screenshot("window-1136x640.png");
    const eng::Image native = e2e::loadShot(shots / "window-1136x640.png");
    ASSERT_EQ(native.width, int(kDesignW));
    ASSERT_EQ(native.height, int(kDesignH));
    auto design = [&](float x, float y) { return pixel(native, int(x), int(kDesignH) - 1 - int(y)); };
    auto red = [](eng::Color4B c) { return c.r > 200 && c.g < 130 && c.b < 160; };
    EXPECT_TRUE(red(design(330, 470))) << "the heart";
    EXPECT_TRUE(red(design(800, 200))) << "the apple";
    EXPECT_TRUE(close(design(450, 275), {38, 28, 38, 255}, 4)) << "the crayon's line";
    expectExactFit(native, native, int(kDesignW), int(kDesignH), "window-1136x640.png");
    for (const auto& [w, h] : {std::pair{800, 600}, {1280, 800}}) {
        resize(w, h);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the next frames at the new size
        const std::string name = "window-" + std::to_string(w) + "x" + std::to_string(h) + ".png";
        screenshot(name);
        expectExactFit(e2e::loadShot(shots / name), native, w, h, name);
    }

    EXPECT_EQ(game->stop(SIGTERM), 0) << game->err();
    EXPECT_EQ(e2e::troubleLines(game->err()), std::vector<std::string>{});
    EXPECT_EQ(e2e::scenes(game->out()), road.scenes());
    // Sound went out: the music and the clicks, not silence; and nothing so
    // loud that the mix clips (16-bit stereo samples at full scale; the road
    // gives a handful where a click meets the music's peak).
    const std::string audio = testsupport::readFile(scratch / "audio.raw");
    size_t loud = 0, clipped = 0;
    for (size_t i = 0; i + 1 < audio.size(); i += 2) {
        const int sample = std::abs(int(int16_t(uint16_t(uint8_t(audio[i]) | uint8_t(audio[i + 1]) << 8))));
        loud += sample > 1000;
        clipped += sample >= 32767;
    }
    EXPECT_GT(loud, 1000u) << "the disk driver heard " << audio.size() << " bytes, " << loud << " loud samples";
    EXPECT_LT(clipped, audio.size() / 2 / 100000) << clipped << " samples at full scale: the sound is too loud";
}

}  // namespace
