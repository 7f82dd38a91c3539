/*
 * Answers the game's requests for the language and for opening links. HostActivity keeps a
 * language code and an opener callback, both set at construction; languageFromEnvironment and
 * openInBrowser have the right shape to supply them. openInBrowser goes through startOpener, which
 * checks the scheme before spawning, and leaves the child to a waiting thread.
 */
#include "host/common/host_activity.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

#include "engine/base/log.h"

extern char** environ;

namespace host {

const char* const kStorePageUrl =
    "https://play.google.com/store/apps/details?id=org.tumblenook.drawingschool";

HostActivity::HostActivity(std::string languageCode, UrlOpener opener)
    : language_(std::move(languageCode)), opener_(std::move(opener)) {}

void HostActivity::openPlayStroreUrl() const {
    eng::log("host", "open the store page");
    // Calling an empty std::function would throw, so without an opener the request is only logged.
    if (opener_) opener_(kStorePageUrl);
}

void HostActivity::openURL(const std::string& url) const {
    eng::log("host", "open URL %s", url.c_str());
    if (opener_) opener_(url);
}

std::string languageFromEnvironment(const std::function<const char*(const char*)>& env) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = env(name);
        if (!v || !*v) continue;
        std::string s(v);
        s = s.substr(0, s.find_first_of(".@"));
        // "C.UTF-8" is cut to "C" and gives "en"; this ends the search, even if a later variable
        // names a language.
        if (s.empty() || s == "C" || s == "POSIX") return "en";
        return s;
    }
    return "en";
}

bool isWebAddress(const std::string& url) { return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0; }

pid_t startOpener(const std::string& url, const char* opener) {
    if (!isWebAddress(url)) {
        eng::logError("host", "not opening '%s': only http and https addresses are opened", url.c_str());
        return -1;
    }
    char* argv[] = {const_cast<char*>(opener), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number instead of setting errno, so err goes to strerror.
    if (int err = posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ); err != 0) {
        eng::logError("host", "cannot start %s for %s: %s", opener, url.c_str(), std::strerror(err));
        return -1;
    }
    return pid;
}

void openInBrowser(const std::string& url) {
    const pid_t pid = startOpener(url, "xdg-open");
    if (pid < 0) return;
    // Reap it without holding up the main loop.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}

}  // namespace host
