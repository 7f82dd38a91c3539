#pragma once
// The host activity's services, as the game's platform bridge asks for them
// (the static methods of the phone's activity class, same names). Each host
// owns one; the game cannot include host headers, so the bridge reaches these
// through whatever registry the engine offers for host calls.
#include <sys/types.h>

#include <functional>
#include <string>

namespace host {

class HostActivity {
public:
    using UrlOpener = std::function<void(const std::string& url)>;
    HostActivity(std::string languageCode, UrlOpener opener);

    // "getLanguage" ()Ljava/lang/String;
    std::string getLanguage() const { return language_; }
    // "openPlayStroreUrl" ()V: the store page of this app, for rating.
    void openPlayStroreUrl() const;
    // "openURL" (Ljava/lang/String;)V
    void openURL(const std::string& url) const;

private:
    std::string language_;
    UrlOpener opener_;
};

// The store listing of this app, opened for rating.
extern const char* const kStorePageUrl;

// The language code of the user's locale ("de_AT.UTF-8" -> "de_AT"); "en" when
// the locale is unset or "C"/"POSIX". Looks at LC_ALL, LC_MESSAGES, LANG in turn.
std::string languageFromEnvironment(const std::function<const char*(const char*)>& env);

// True for an http or https address: the only links a host opens.
bool isWebAddress(const std::string& url);

// Starts `opener` (found on PATH) with the web address as its one argument,
// without a shell: nothing in the address is ever read as a command. Gives
// the process id for the caller to reap, or -1 (logged) when the address is
// not http or https or the opener cannot be started.
pid_t startOpener(const std::string& url, const char* opener);

// Opens a web address in the desktop's browser: startOpener with xdg-open,
// reaped in the background so the main loop does not wait for it.
void openInBrowser(const std::string& url);

}  // namespace host
