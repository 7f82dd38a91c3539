#pragma once
// The real program, headless, for the end-to-end tests that drive whole
// roads through it: a script in, the scene lines, the error lines and the
// shots out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/image_codec.h"
#include "tests/support/program_run.h"

namespace e2e {

namespace fs = std::filesystem;

inline fs::path programPath() { return fs::path(DS_BINARY_DIR) / "drawing-school"; }

// Writes the script into `scratch` and runs it with its shots in `shots` and
// the game's writable folder `data`. `more` are further arguments,
// `environment` the program's whole environment (none by default).
inline testsupport::ProgramRun runHeadless(const std::string& script, const fs::path& scratch, const fs::path& shots,
                                           const fs::path& data, std::vector<std::string> more = {},
                                           double timeoutSeconds = 0,
                                           const std::vector<std::string>* environment = nullptr) {
    const fs::path scriptPath = scratch / "script.txt";
    std::ofstream(scriptPath) << script;
    std::vector<std::string> args = {programPath().string(), "--headless", "--script", scriptPath.string(),
                                     "--out", shots.string(), "--data-dir", data.string()};
    args.insert(args.end(), more.begin(), more.end());
    return testsupport::runProgram(std::move(args), scratch, environment, timeoutSeconds);
}

inline std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

// The "scene: NAME" lines in order, as the names.
inline std::vector<std::string> scenes(const std::string& out) {
    std::vector<std::string> names;
    for (const std::string& line : linesStartingWith(out, "scene: ")) names.push_back(line.substr(7));
    return names;
}

// What went wrong on the way: the game's error lines ("E/TAG: ...") and the
// sanitizers' reports.
inline std::vector<std::string> troubleLines(const std::string& err) {
    std::vector<std::string> found = linesStartingWith(err, "E/");
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.find("ERROR: AddressSanitizer") != std::string::npos ||
            line.find("ERROR: LeakSanitizer") != std::string::npos || line.find("runtime error:") != std::string::npos)
            found.push_back(line);
    return found;
}

inline eng::Image loadShot(const fs::path& path) {
    eng::Image img;
    std::string why;
    if (!eng::codec::loadFile(path.string(), img, &why)) ADD_FAILURE() << path << ": " << why;
    return img;
}

// A test that runs the real program headless: a scratch folder of its own
// (the script, the game's writable folder dir/data), removed when the test
// passed, and its shots kept under build/<preset>/test-frames/KIND/TEST for a
// person to look at.
class HeadlessProgramTest : public ::testing::Test {
protected:
    explicit HeadlessProgramTest(std::string kind) : kind_(std::move(kind)) {}
    void SetUp() override {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = fs::temp_directory_path() / ("ds-" + kind_ + "-" + std::to_string(::getpid()) + "-" + test);
        fs::remove_all(dir);
        fs::create_directories(dir);
        shots = fs::path(DS_BINARY_DIR) / "test-frames" / kind_ / test;
        fs::remove_all(shots);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }
    testsupport::ProgramRun runScript(const std::string& script) {
        return runHeadless(script, dir, shots, dir / "data");
    }
    eng::Image shot(const std::string& name) { return loadShot(shots / name); }

    fs::path dir, shots;

private:
    std::string kind_;
};

}  // namespace e2e
