/*
 * Looks up static Java methods by class, name and signature and calls them with string arguments.
 * A lookup checks the signature before it touches the VM, then passes the class reference, method
 * id and argument count to a method object that makes the calls. Exceptions raised by a lookup, an
 * argument or the call itself are cleared and logged, so the caller sees only null or an empty
 * string.
 */
#include "engine/jni/jni_bridge.h"

#include <new>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/modified_utf8.h"

namespace eng {

namespace {

constexpr const char* kTag = "jni";

// A Java string as a native one; "" for null.
std::string nativeString(JNIEnv* env, jstring s) {
    if (!s) return {};
    const char* chars = env->GetStringUTFChars(s, nullptr);
    if (!chars) {
        clearJavaException(env);  // out of memory in the VM
        return {};
    }
    // The VM's buffer is valid only until it is released below, so the text is converted into a
    // string of our own first.
    std::string out = fromModifiedUtf8(chars);
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

class JniMethod : public NativeMethod {
public:
    JniMethod(JNIEnv* env, jclass cls, jmethodID id, int arity, bool returnsString, std::string what)
        : env_(env), class_(cls), id_(id), arity_(arity), returnsString_(returnsString), what_(std::move(what)) {}
    ~JniMethod() override { env_->DeleteLocalRef(class_); }

    std::string call(const std::vector<std::string>& args) override {
        if (int(args.size()) != arity_) {
            logError(kTag, "%s takes %d string argument(s), was given %zu; not called", what_.c_str(), arity_,
                     args.size());
            return {};
        }
        // The array the call reads its arguments from; made holds the same references so that
        // every way out can delete them.
        std::vector<jvalue> values(args.size());
        std::vector<jstring> made;
        made.reserve(args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            jstring s = env_->NewStringUTF(toModifiedUtf8(args[i]).c_str());
            // Null comes with an exception pending. If the third argument fails, the two strings
            // already made are deleted and the method is not called.
            if (!s) {
                logError(kTag, "cannot make argument %zu of %s: %s", i + 1, what_.c_str(),
                         clearJavaException(env_).c_str());
                release(made);
                return {};
            }
            made.push_back(s);
            values[i].l = s;
        }
        std::string result;
        if (returnsString_) {
            auto r = static_cast<jstring>(env_->CallStaticObjectMethodA(class_, id_, values.data()));
            // Most JNI functions must not be called while an exception is pending, so the result
            // is read only without one; DeleteLocalRef is among the few still allowed.
            if (!env_->ExceptionCheck()) result = nativeString(env_, r);
            if (r) env_->DeleteLocalRef(r);
        } else {
            env_->CallStaticVoidMethodA(class_, id_, values.data());
        }
        if (env_->ExceptionCheck()) {
            // The host's failure stays in the host: the caller goes on.
            logError(kTag, "%s threw %s", what_.c_str(), clearJavaException(env_).c_str());
            result.clear();
        }
        // Local references otherwise last until native code returns to Java, so repeated calls in
        // one frame would pile them up.
        release(made);
        return result;
    }

private:
    void release(const std::vector<jstring>& refs) {
        for (jstring s : refs) env_->DeleteLocalRef(s);
    }

    JNIEnv* env_;
    jclass class_;  // local reference, ours
    jmethodID id_;
    int arity_;
    bool returnsString_;
    std::string what_;
};

}  // namespace

std::string clearJavaException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return {};
    jthrowable t = env->ExceptionOccurred();
    // Cleared before the lookups below, which may not run with it pending; t still refers to the
    // exception.
    env->ExceptionClear();
    std::string text = "an exception";
    if (!t) return text;
    jclass throwable = env->FindClass("java/lang/Throwable");
    // Looked up on Throwable, yet the call is virtual, so a subclass's own toString supplies the
    // text.
    jmethodID toString = throwable ? env->GetMethodID(throwable, "toString", "()Ljava/lang/String;") : nullptr;
    if (toString) {
        auto s = static_cast<jstring>(env->CallObjectMethod(t, toString));
        if (!env->ExceptionCheck()) text = nativeString(env, s);
        if (s) env->DeleteLocalRef(s);
    }
    // Describing must not leave an exception of its own behind.
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (throwable) env->DeleteLocalRef(throwable);
    env->DeleteLocalRef(t);
    return text;
}

std::unique_ptr<JniBridge> JniBridge::forEnvironment(JNIEnv* env) {
    JavaVM* vm = nullptr;
    if (!env || env->GetJavaVM(&vm) != JNI_OK || !vm) {
        logError(kTag, "no Java VM for the environment %p; host calls will find nothing", static_cast<void*>(env));
        return nullptr;
    }
    return std::unique_ptr<JniBridge>(new (std::nothrow) JniBridge(vm));
}

JNIEnv* JniBridge::environment() const {
    if (!vm_) return nullptr;
    void* env = nullptr;
    // GetEnv does not attach a thread, and an environment belongs to one thread, so it is asked
    // for on each lookup and not stored in the bridge.
    if (vm_->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) return nullptr;
    return static_cast<JNIEnv*>(env);
}

std::unique_ptr<NativeMethod> JniBridge::findStaticMethod(const std::string& className, const std::string& methodName,
                                                          const std::string& signature) {
    const std::string what = className + "." + methodName + signature;
    bool returnsString = false;
    const int arity = nativeSignatureArity(signature, &returnsString);
    if (arity < 0) {
        logError(kTag, "%s: only String parameters and a V or String return can be called", what.c_str());
        return nullptr;
    }
    JNIEnv* env = environment();
    if (!env) {
        logError(kTag, "%s: this thread is not attached to the Java VM", what.c_str());
        return nullptr;
    }
    // The name is passed on unchanged, so it must use slashes, as in java/lang/Throwable.
    jclass cls = env->FindClass(className.c_str());
    if (!cls) {
        log(kTag, "no class for %s: %s", what.c_str(), clearJavaException(env).c_str());
        return nullptr;
    }
    jmethodID id = env->GetStaticMethodID(cls, methodName.c_str(), signature.c_str());
    if (!id) {
        log(kTag, "no static method %s: %s", what.c_str(), clearJavaException(env).c_str());
        env->DeleteLocalRef(cls);
        return nullptr;
    }
    std::unique_ptr<NativeMethod> m(new (std::nothrow) JniMethod(env, cls, id, arity, returnsString, what));
    // The method object owns cls once built; if its allocation failed, the reference is still ours
    // to delete.
    if (!m) env->DeleteLocalRef(cls);
    return m;
}

}  // namespace eng
