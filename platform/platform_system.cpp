#include "platform/platform_system.h"

#include <new>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/native_bridge.h"

#ifndef DS_DEVELOPER_PAGE_URL
#error "DS_DEVELOPER_PAGE_URL must be defined by the build (CMake cache variable of that name)"
#endif

const char* const developerPageUrl = DS_DEVELOPER_PAGE_URL;

namespace {

constexpr const char* kTag = "PlatformSystem";

PlatformSystem*& instance() {
    static PlatformSystem* p = nullptr;
    return p;
}

// One host call: find the static method of the activity class, then call it.
// "" when the method is missing or returns nothing.
std::string callHost(const char* method, const char* signature, const std::vector<std::string>& args = {}) {
    eng::NativeBridge* bridge = eng::getNativeBridge();
    std::unique_ptr<eng::NativeMethod> m =
        bridge ? bridge->findStaticMethod(AppActivityClassName, method, signature) : nullptr;
    if (!m) {
        eng::logError(kTag, "get java method error.");
        return {};
    }
    return m->call(args);
}

}  // namespace

PlatformSystem::PlatformSystem() {
    // Asked once, kept nowhere: no part of the game depends on the language.
    const std::string language = callHost(kGetLanguageMethod, kGetLanguageSignature).substr(0, 2);
    eng::log(kTag, "host language \"%s\"", language.c_str());
}

PlatformSystem* PlatformSystem::getInstance() {
    if (!instance()) instance() = new (std::nothrow) PlatformSystem();
    return instance();
}

PlatformSystem* PlatformSystem::peekInstance() { return instance(); }

void PlatformSystem::reset() {
    delete instance();
    instance() = nullptr;
}

void PlatformSystem::onAdvice() { callHost(kOpenStoreMethod, kOpenStoreSignature); }

void PlatformSystem::onURL(std::string url) {
    // Every caller gets the developer page, whatever it passed.
    url = developerPageUrl;
    callHost(kOpenUrlMethod, kOpenUrlSignature, {url});
}
