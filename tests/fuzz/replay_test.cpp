// Every fuzz harness over its seed corpus (what `fuzz/run.sh seeds` makes
// from the game's files) and its committed findings (fuzz/findings/NAME/):
// the same checks as a fuzzing run, in the normal and the sanitizer builds,
// in seconds. Each harness runs in a child process, as libFuzzer's fork mode
// does: a crash, a broken promise (abort) or an input running past its time
// fails the test and names the input.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "tests/fuzz/harnesses.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"

namespace fs = std::filesystem;

namespace {

// Seconds an input may take in the child (the fuzzing run's -timeout).
constexpr unsigned kSecondsPerInput = 20;

std::vector<std::string> harnessNames() {
    std::vector<std::string> names;
    for (size_t i = 0; i < kFuzzHarnessCount; ++i) names.push_back(kFuzzHarnesses[i].name);
    return names;
}

class FuzzReplay : public ::testing::TestWithParam<std::string> {
protected:
    // The seeds of every harness, made once for the binary.
    static const fs::path& seeds() {
        static testsupport::TempDir dir;
        static const fs::path made = [] {
            const fs::path out = fs::path(dir.path()) / "seeds";
            testsupport::ProgramRun r = testsupport::runProgram(
                {"/bin/bash", std::string(DS_SOURCE_DIR) + "/fuzz/run.sh", "seeds", out.string()}, dir.path());
            EXPECT_EQ(r.status, 0) << r.err;
            return out;
        }();
        return made;
    }

    static std::vector<fs::path> inputs(const std::string& name) {
        std::vector<fs::path> files;
        for (const fs::path& dir : {seeds() / name, fs::path(DS_SOURCE_DIR) / "fuzz" / "findings" / name}) {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(dir, ec))
                if (e.is_regular_file()) files.push_back(e.path());
        }
        std::sort(files.begin(), files.end());
        return files;
    }
};

TEST_P(FuzzReplay, SeedsAndFindingsPassTheHarness) {
    const std::string name = GetParam();
    const FuzzHarness* harness = nullptr;
    for (size_t i = 0; i < kFuzzHarnessCount; ++i)
        if (name == kFuzzHarnesses[i].name) harness = &kFuzzHarnesses[i];
    ASSERT_TRUE(harness);
    const std::vector<fs::path> files = inputs(name);
    ASSERT_FALSE(files.empty()) << "no seeds or findings for " << name;
    std::vector<std::string> contents;
    for (const fs::path& f : files) contents.push_back(testsupport::readFile(f));

    // The child says which input it starts, one index a line, before running it.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        for (size_t i = 0; i < contents.size(); ++i) {
            const std::string line = std::to_string(i) + "\n";
            if (write(fds[1], line.data(), line.size()) < 0) _exit(3);
            alarm(kSecondsPerInput);
            harness->run(reinterpret_cast<const uint8_t*>(contents[i].data()), contents[i].size());
            alarm(0);
        }
        fuzz::Scratch::removeOwn();  // _exit runs no destructors
        _exit(0);
    }
    close(fds[1]);
    std::string said;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);

    std::vector<size_t> begun;
    std::istringstream lines(said);
    for (std::string l; std::getline(lines, l);) begun.push_back(std::stoul(l));
    const size_t started = begun.size();
    const std::string culprit = begun.empty() ? "(none started)" : files[begun.back()].string();
    if (WIFSIGNALED(status)) {
        FAIL() << name << ": " << (WTERMSIG(status) == SIGALRM ? "ran past " + std::to_string(kSecondsPerInput) + " s"
                                                               : "died of signal " + std::to_string(WTERMSIG(status)))
               << " on " << culprit;
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << name << ": stopped on " << culprit;
    EXPECT_EQ(started, files.size()) << name << ": not every input ran";
}

INSTANTIATE_TEST_SUITE_P(Harness, FuzzReplay, ::testing::ValuesIn(harnessNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
