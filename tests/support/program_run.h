#pragma once
// Starts a program without a shell (arguments reach it exactly as given),
// waits for it, and returns its exit status and what it wrote. The streams go
// to files in a scratch folder, so a large output cannot block the child.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "tests/support/files.h"

extern char** environ;

namespace testsupport {

struct ProgramRun {
    int status = -1;  // exit code; -1 when it could not start or did not exit normally
    std::string out, err;
    bool timedOut = false;
};

// args[0] is the program's path; its stdout and stderr are kept in
// <scratch>/stdout and <scratch>/stderr. `environment` (NAME=VALUE entries)
// replaces the caller's when given. A program still running after
// `timeoutSeconds` (0: no limit) is killed and reported with status -1 and
// `timedOut`: a test of something that must end never hangs the run.
inline ProgramRun runProgram(std::vector<std::string> args, const std::filesystem::path& scratch,
                             const std::vector<std::string>* environment = nullptr, double timeoutSeconds = 0) {
    ProgramRun r;
    if (args.empty()) {
        ADD_FAILURE() << "runProgram: no program given";
        return r;
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envCopy = environment ? *environment : std::vector<std::string>{};
    std::vector<char*> envp;
    for (std::string& e : envCopy) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string outPath = (scratch / "stdout").string(), errPath = (scratch / "stderr").string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int err = posix_spawn(&pid, args[0].c_str(), &fa, nullptr, argv.data(), environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&fa);
    EXPECT_EQ(err, 0) << "cannot start " << args[0];
    if (err != 0) return r;
    int raw = 0;
    if (timeoutSeconds > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
        while (waitpid(pid, &raw, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &raw, 0);
                r.timedOut = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    } else {
        waitpid(pid, &raw, 0);
    }
    r.status = !r.timedOut && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readFile(outPath);
    r.err = readFile(errPath);
    return r;
}

// A program left running while the test talks to it (a display server, the
// game in a window): its streams go to files in `scratch` as with
// runProgram, `extraFile` (when given) is opened for writing as descriptor 3.
// The destructor kills it if it is still running.
class StartedProgram {
public:
    StartedProgram(std::vector<std::string> args, const std::filesystem::path& scratch,
                   const std::vector<std::string>& environment, const std::string& extraFile = {})
        : outPath_(scratch / "stdout"), errPath_(scratch / "stderr") {
        std::filesystem::create_directories(scratch);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envCopy = environment;
        std::vector<char*> envp;
        for (std::string& e : envCopy) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!extraFile.empty())
            posix_spawn_file_actions_addopen(&fa, 3, extraFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = posix_spawn(&pid_, args[0].c_str(), &fa, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        EXPECT_EQ(err, 0) << "cannot start " << args[0];
        if (err != 0) pid_ = 0;
    }
    ~StartedProgram() {
        if (running()) stop(SIGKILL, 5);
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    bool running() {
        if (pid_ == 0 || exited_) return false;
        int raw = 0;
        if (waitpid(pid_, &raw, WNOHANG) == pid_) finish(raw);
        return !exited_;
    }
    // Sends the signal and waits up to `timeoutSeconds` (then kills it);
    // the exit status, -1 when it did not exit normally.
    int stop(int signal = SIGTERM, double timeoutSeconds = 10) {
        if (!running()) return status_;
        kill(pid_, signal);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
        while (running()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(pid_, SIGKILL);
                int raw = 0;
                waitpid(pid_, &raw, 0);
                finish(raw);
                status_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return status_;
    }
    std::string out() const { return readFile(outPath_); }
    std::string err() const { return readFile(errPath_); }

private:
    void finish(int raw) {
        exited_ = true;
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    pid_t pid_ = 0;
    bool exited_ = false;
    int status_ = -1;
    std::filesystem::path outPath_, errPath_;
};

}  // namespace testsupport
