#pragma once
// The native-call bridge of a phone: static methods of Java classes, reached
// through the Java runtime's own interface (JNI) on the calling thread's
// environment. The thread must be attached to the VM (the host's main thread
// is); a thread that is not finds nothing. A found method holds a local
// reference to its class until it is destroyed, so it is used at once, on
// the thread that found it.
#include <jni.h>

#include "engine/base/native_bridge.h"

namespace eng {

class JniBridge : public NativeBridge {
public:
    explicit JniBridge(JavaVM* vm) : vm_(vm) {}
    // The bridge of the VM that env belongs to (the environment the host's
    // native initialisation hook is given); null when env is null or the VM
    // cannot be found.
    static std::unique_ptr<JniBridge> forEnvironment(JNIEnv* env);
    const char* name() const override { return "jni"; }
    // FindClass + GetStaticMethodID; a failed lookup's pending exception
    // (NoClassDefFoundError, NoSuchMethodError) is cleared.
    std::unique_ptr<NativeMethod> findStaticMethod(const std::string& className, const std::string& methodName,
                                                   const std::string& signature) override;
    // The calling thread's environment; null when it is not attached.
    JNIEnv* environment() const;

private:
    JavaVM* vm_;
};

// Clears a pending Java exception and gives its description ("" when none
// was pending).
std::string clearJavaException(JNIEnv* env);

}  // namespace eng
