#pragma once
// The native-call bridge: how the game reaches static methods of the host's
// activity class by class path, method name and JNI signature. On a phone
// the bridge is JNI (engine/jni); desktop and headless hosts install their
// own that answers the same methods without a Java runtime. The game only
// sees this interface, so every host call goes through the same two steps:
// find the method, then call it.
//
// Signatures the bridges take: any number of java.lang.String parameters and
// a return of V or Ljava/lang/String; ("()V", "(Ljava/lang/String;)V",
// "()Ljava/lang/String;"). Main thread only.
#include <memory>
#include <string>
#include <vector>

namespace eng {

// A static method found by the bridge. Destroying it releases whatever the
// lookup holds on to (JNI local references).
class NativeMethod {
public:
    virtual ~NativeMethod() = default;
    // Calls the method with one string per String parameter, in order. Gives
    // the returned string for a String-returning method, "" for a void one
    // and on failure (a wrong argument count, an exception in the host: logged).
    virtual std::string call(const std::vector<std::string>& args) = 0;
};

class NativeBridge {
public:
    virtual ~NativeBridge() = default;
    virtual const char* name() const = 0;
    // Null when the class, or a static method of that name and signature in
    // it, is not there; the bridge leaves nothing pending behind (no Java
    // exception) and the caller logs what it could not do.
    virtual std::unique_ptr<NativeMethod> findStaticMethod(const std::string& className,
                                                           const std::string& methodName,
                                                           const std::string& signature) = 0;
};

// The host installs its bridge once it can answer calls; null removes it.
// Without a bridge every lookup finds nothing. Returns the previous one.
std::unique_ptr<NativeBridge> setNativeBridge(std::unique_ptr<NativeBridge> bridge);
NativeBridge* getNativeBridge();

// The parameter count of a signature the bridges take, or -1 for any other
// signature. returnsString tells a String return from V.
int nativeSignatureArity(const std::string& signature, bool* returnsString = nullptr);

}  // namespace eng
