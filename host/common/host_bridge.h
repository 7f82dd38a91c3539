#pragma once
// The native-call bridge of the desktop and headless hosts: the game's host
// calls land on a HostActivity without a Java runtime. Methods are found as
// the phone's bridge finds them, by class path, name and JNI signature, so a
// call the phone would not find is not found here either.
#include <functional>
#include <string>
#include <vector>

#include "engine/base/native_bridge.h"
#include "host/common/host_activity.h"

namespace host {

class HostBridge : public eng::NativeBridge {
public:
    struct Call {
        std::string method;
        std::string argument;  // "" for a method without one
        bool operator==(const Call&) const = default;
    };
    // Told of each call before the activity acts on it.
    using CallObserver = std::function<void(const Call&)>;

    explicit HostBridge(HostActivity activity, CallObserver observer = {});
    const char* name() const override { return "host"; }
    std::unique_ptr<eng::NativeMethod> findStaticMethod(const std::string& className, const std::string& methodName,
                                                        const std::string& signature) override;

    // Every call answered so far, in order.
    const std::vector<Call>& calls() const { return calls_; }
    const HostActivity& activity() const { return activity_; }

private:
    friend class HostMethod;
    std::string answer(const std::string& method, const std::vector<std::string>& args);

    HostActivity activity_;
    CallObserver observer_;
    std::vector<Call> calls_;
};

// The line the headless host prints for a call: "host: METHOD ARGUMENT"
// ("host: METHOD" without an argument).
std::string hostCallLine(const HostBridge::Call& call);

}  // namespace host
