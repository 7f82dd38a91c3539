#pragma once
// The game's calls to the host activity: the store page of this app (for
// rating) and the maker's developer page. Every call is fire-and-forget and
// goes through the native-call bridge (engine/base/native_bridge.h); a method
// the host lacks is logged as "get java method error." and the caller goes on.
#include <string>

// The host activity every call goes to (package path and class, slash-separated).
inline constexpr const char* AppActivityClassName = "org/drawingschool/app/AppActivity";

// The maker's developer page in the store: the build setting
// DS_DEVELOPER_PAGE_URL (a CMake cache variable).
extern const char* const developerPageUrl;

// The host methods and their JNI signatures.
inline constexpr const char* kGetLanguageMethod = "getLanguage";
inline constexpr const char* kGetLanguageSignature = "()Ljava/lang/String;";
inline constexpr const char* kOpenStoreMethod = "openPlayStroreUrl";
inline constexpr const char* kOpenStoreSignature = "()V";
inline constexpr const char* kOpenUrlMethod = "openURL";
inline constexpr const char* kOpenUrlSignature = "(Ljava/lang/String;)V";

class PlatformSystem {
public:
    // The one instance, made on first use: making it asks the host for its
    // language once (nothing depends on the answer).
    static PlatformSystem* getInstance();
    // The store page of this app, for rating; needs no instance.
    static void onAdvice();
    // Opens the developer page, whatever address is given.
    void onURL(std::string url);

    // The instance if it has been made, else null (makes none).
    static PlatformSystem* peekInstance();
    // Drops the instance, so that a test starts from none; the game never calls it.
    static void reset();

private:
    PlatformSystem();
};
