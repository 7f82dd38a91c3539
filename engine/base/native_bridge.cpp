/*
 * Holds the single process-wide bridge and checks signatures against the shapes a bridge takes.
 */
#include "engine/base/native_bridge.h"

#include <string_view>

namespace eng {

namespace {
std::unique_ptr<NativeBridge>& slot() {
    static std::unique_ptr<NativeBridge> bridge;
    return bridge;
}
constexpr std::string_view kStringType = "Ljava/lang/String;";
}  // namespace

std::unique_ptr<NativeBridge> setNativeBridge(std::unique_ptr<NativeBridge> bridge) {
    // Moved out first, so the assignment below does not destroy the old bridge before the caller
    // receives it.
    std::unique_ptr<NativeBridge> old = std::move(slot());
    slot() = std::move(bridge);
    return old;
}

NativeBridge* getNativeBridge() { return slot().get(); }

int nativeSignatureArity(const std::string& signature, bool* returnsString) {
    std::string_view s(signature);
    if (s.empty() || s.front() != '(') return -1;
    s.remove_prefix(1);
    int arity = 0;
    while (s.starts_with(kStringType)) {
        s.remove_prefix(kStringType.size());
        ++arity;
    }
    if (s.empty() || s.front() != ')') return -1;
    s.remove_prefix(1);
    // The whole remainder must match, so trailing text gives -1. "(Ljava/lang/String;)V" gives 1,
    // with returnsString set to false.
    bool isString = s == kStringType;
    if (!isString && s != "V") return -1;
    if (returnsString) *returnsString = isString;
    return arity;
}

}  // namespace eng
