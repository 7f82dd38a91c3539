/*
 * Works out the folders and paths a host needs from the environment, the running executable and
 * the file system. The std::filesystem queries report through an error_code, so a failed one leads
 * to a fallback, an empty string or a message and not to a filesystem exception. Environment
 * variables are read through a function the caller passes in.
 */
#include "host/common/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace host {

std::string defaultDataDir(const EnvLookup& env) {
    const char* xdg = env("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "drawing-school").string();
    std::string home;
    if (const char* h = env("HOME"); h && h[0] == '/') {
        home = h;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
        home = pw->pw_dir;
    }
    if (home.empty()) return {};
    return (fs::path(home) / ".local" / "share" / "drawing-school").string();
}

std::string findAssetBase(const std::string& executablePath) {
    std::error_code ec;
    auto holdsRes = [&](const fs::path& dir) { return fs::is_directory(dir / "res", ec); };
    auto withSlash = [](const fs::path& dir) {
        std::string s = dir.string();
        if (s.empty() || s.back() != '/') s += '/';
        return s;
    };
    if (!executablePath.empty()) {
        fs::path dir = fs::absolute(fs::path(executablePath), ec).parent_path();
        // Four rounds are the executable's own folder and three parents: for /src/build/bin/app
        // these are /src/build/bin, /src/build, /src and /. The root is its own parent, which ends
        // the climb early.
        for (int up = 0; up < 4 && !dir.empty(); ++up) {
            if (holdsRes(dir)) return withSlash(fs::weakly_canonical(dir, ec));
            if (dir == dir.parent_path()) break;
            dir = dir.parent_path();
        }
    }
    fs::path cwd = fs::current_path(ec);
    // The error has to be tested before holdsRes runs, because holdsRes writes to the same ec.
    if (!ec && holdsRes(cwd)) return withSlash(cwd);
    return {};
}

std::string executablePath(const char* argv0) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && !self.empty()) return self.string();
    return argv0 ? std::string(argv0) : std::string();
}

std::string absolutePath(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    // Normalising works on the text alone, so symbolic links are not followed and the path need
    // not exist: from /home/a, "../b/./c" becomes /home/b/c.
    return ec ? path : p.lexically_normal().string();
}

std::string prepareWritableFolder(const std::string& path) {
    std::error_code ec;
    if (fs::exists(path, ec) && !fs::is_directory(path, ec)) return "it is a file, not a folder";
    fs::create_directories(path, ec);
    if (ec) return ec.message();
    // Permissions alone do not tell (a read-only mount, or root ignoring them): try.
    std::string probe = (fs::path(path) / ".drawing-school-write-test-XXXXXX").string();
    // mkstemp writes the generated name over the six X, so it needs a writable buffer with a
    // closing zero. It creates a new file, so the probe cannot overwrite one that is already
    // there.
    std::vector<char> name(probe.begin(), probe.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    ::unlink(name.data());
    return {};
}

bool displayAvailable(const EnvLookup& env) {
    // A variable that is set but empty counts as not set.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        if (const char* v = env(name); v && v[0] != '\0') return true;
    return false;
}

}  // namespace host
