/*
 * Routes the game's static method calls to a HostActivity. findStaticMethod matches class, name
 * and signature and hands out a HostMethod; calling that checks the argument count and enters
 * answer, which records the call, tells the observer and only then acts. Each HostMethod refers
 * back to its bridge, so the bridge must outlive it and stay at the same address.
 */
#include "host/common/host_bridge.h"

#include <new>

#include "engine/base/log.h"

#include "platform/platform_system.h"

namespace host {

namespace {

struct Entry {
    const char* method;
    const char* signature;
};

// The static methods of the activity class, with their signatures.
constexpr Entry kMethods[] = {
    {kGetLanguageMethod, kGetLanguageSignature},
    {kOpenStoreMethod, kOpenStoreSignature},
    {kOpenUrlMethod, kOpenUrlSignature},
};

}  // namespace

class HostMethod : public eng::NativeMethod {
public:
    HostMethod(HostBridge& bridge, std::string method, int arity)
        : bridge_(bridge), method_(std::move(method)), arity_(arity) {}
    std::string call(const std::vector<std::string>& args) override {
        // As the phone's bridge does: a call with the wrong arguments is not made.
        if (int(args.size()) != arity_) {
            eng::logError("host", "%s takes %d string argument(s), was given %zu; not called", method_.c_str(),
                          arity_, args.size());
            // answer is not reached, so a refused call is neither recorded nor shown to the
            // observer.
            return {};
        }
        return bridge_.answer(method_, args);
    }

private:
    HostBridge& bridge_;
    std::string method_;
    int arity_;
};

HostBridge::HostBridge(HostActivity activity, CallObserver observer)
    : activity_(std::move(activity)), observer_(std::move(observer)) {}

std::unique_ptr<eng::NativeMethod> HostBridge::findStaticMethod(const std::string& className,
                                                                const std::string& methodName,
                                                                const std::string& signature) {
    if (className != AppActivityClassName) return nullptr;
    for (const Entry& e : kMethods) {
        // Name and signature must both match; the signature then fixes the argument count that
        // call insists on.
        if (methodName == e.method && signature == e.signature)
            return std::unique_ptr<eng::NativeMethod>(
                new (std::nothrow) HostMethod(*this, methodName, eng::nativeSignatureArity(signature)));
    }
    return nullptr;
}

std::string HostBridge::answer(const std::string& method, const std::vector<std::string>& args) {
    // Only the first argument is kept; a call without arguments records an empty string.
    Call c{method, args.empty() ? std::string() : args.front()};
    calls_.push_back(c);
    if (observer_) observer_(c);
    if (method == kGetLanguageMethod) return activity_.getLanguage();
    if (method == kOpenStoreMethod) activity_.openPlayStroreUrl();
    else if (method == kOpenUrlMethod) activity_.openURL(c.argument);
    // Methods that return nothing also end here, with an empty string as their result.
    return {};
}

std::string hostCallLine(const HostBridge::Call& call) {
    // Method "m" with argument "a" gives "host: m a"; an empty argument leaves no trailing space.
    return "host: " + call.method + (call.argument.empty() ? "" : " " + call.argument);
}

}  // namespace host
